#pragma once
// Torches on floors, walls and ceilings.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Torches {};

}  // namespace tessera::default_
