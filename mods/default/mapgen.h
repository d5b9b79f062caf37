#pragma once
// Terrain sets: aliases, biomes, ores and decorations per map-generator kind.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct TerrainSets {};

}  // namespace tessera::default_
