#pragma once
// Ores and mineral blocks.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

// The ores and storage blocks add no fields to the table.
struct OreNodes {};

}  // namespace tessera::default_
