#pragma once
// The tools and the hand.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Tools {};

}  // namespace tessera::default_
