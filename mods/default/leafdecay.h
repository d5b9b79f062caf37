#pragma once
// Leaf decay: registering trunk/leaf sets and the decay timers.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct LeafDecay {};

}  // namespace tessera::default_
