#pragma once
// Ladders, fences, glass, brick, lamps and cloud.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct MiscNodes {};

}  // namespace tessera::default_
