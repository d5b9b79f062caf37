#pragma once
// The tools and the hand.
// Part of the `default` table (see default.h).
//
// The hand (the item of the empty name) digs whatever the wielded item has no capabilities
// for; the 24 tools are pickaxes (`cracky`), shovels (`crumbly`), axes (`choppy`) and swords
// (`snappy`) of six materials; "default:key" opens owned blocks whose lock it fits. The
// platform turns the capabilities into dig times, wear and damage (engine/content/dig.h).

namespace tessera::default_ {

struct Tools {};

}  // namespace tessera::default_
