#pragma once
// Inside the terrain-set files (mapgen*.cpp): the table registrations that the TerrainSets
// members call. Not for other packages.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/noise.h"

namespace tessera {
class MapgenRegistry;
}

namespace tessera::default_ {

// Table rows name the base package's block kinds without their prefix ("sand"); a name with a
// colon ("stairs:stair_cobble") is taken whole.
inline std::string mapgen_node(std::string_view name) {
    if (name.find(':') != std::string_view::npos) return std::string(name);
    return "default:" + std::string(name);
}

template <class Names>
std::vector<std::string> mapgen_nodes(const Names& names) {
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(mapgen_node(n));
    return out;
}

// Every rule of the sets spreads its noise alike in x, y and z; what is not given here keeps
// the generator's default.
inline NoiseParams mapgen_noise(double offset, double scale, double spread, int32_t seed,
                                int octaves) {
    NoiseParams np;
    np.offset = offset;
    np.scale = scale;
    np.spread = Vec3{spread, spread, spread};
    np.seed = seed;
    np.octaves = octaves;
    return np;
}

void register_biome_table(MapgenRegistry& r);                 // mapgen_biomes.cpp
void register_mgv6_ore_table(MapgenRegistry& r);              // mapgen_ores.cpp
void register_ore_table(MapgenRegistry& r);                   // mapgen_ores.cpp
void register_mgv6_decoration_table(MapgenRegistry& r);       // mapgen_decorations.cpp
// Schematic rules read their files from `schematics`; the emergent jungle tree needs
// chunks of at least 5 sections.
void register_decoration_table(MapgenRegistry& r, const std::filesystem::path& schematics,
                               int chunksize);                // mapgen_decorations.cpp

}  // namespace tessera::default_
