#pragma once
// Stone, soils, sand, gravel, clay, snow and ice.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct TerrainNodes {};

}  // namespace tessera::default_
