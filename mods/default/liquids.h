#pragma once
// Water, river water, lava and corals.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct LiquidNodes {};

}  // namespace tessera::default_
