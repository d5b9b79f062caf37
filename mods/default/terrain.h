#pragma once
// Stone, soils, sand, gravel, clay, snow and ice.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

// These kinds add no fields to the table: their one rule (snow turning dirt with grass below
// into dirt with snow) is their construct callback.
struct TerrainNodes {};

}  // namespace tessera::default_
