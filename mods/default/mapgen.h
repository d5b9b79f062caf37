#pragma once
// Terrain sets: the mapgen_* aliases and the biomes, ore rules and decoration rules handed to
// the map generator, one set chosen by the generator's kind while the package loads.
// Part of the `default` table (see default.h).
#include <functional>

namespace tessera::default_ {

struct TerrainSets {
    // Each registers its whole table with the map generator, in table order. The selection
    // made while the package loads is their only caller, after emptying the registries.
    std::function<void()> register_biomes;            // 43 biomes, every kind but "v6"
    std::function<void()> register_mgv6_ores;         // 27 ore rules of "v6"
    std::function<void()> register_ores;              // 33 ore rules of every other kind
    std::function<void()> register_mgv6_decorations;  // 8 decoration rules of "v6"
    // 44 decoration rules of every other kind; 43 (no emergent jungle tree) when the
    // map-generator setting `chunksize` is below 5.
    std::function<void()> register_decorations;
};

}  // namespace tessera::default_
