#pragma once
// Ores and mineral blocks.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct OreNodes {};

}  // namespace tessera::default_
