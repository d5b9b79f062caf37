#pragma once
// Inside the terrain-set files (mapgen*.cpp): the table registrations that the TerrainSets
// members call. Not for other packages.
#include <filesystem>
#include <string>
#include <string_view>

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

void register_biome_table(MapgenRegistry& r);                 // mapgen_biomes.cpp
void register_mgv6_ore_table(MapgenRegistry& r);              // mapgen_ores.cpp
void register_ore_table(MapgenRegistry& r);                   // mapgen_ores.cpp
void register_mgv6_decoration_table(MapgenRegistry& r);       // mapgen_decorations.cpp
// Schematic rules read their files from `schematics`; the emergent jungle tree needs
// chunks of at least 5 sections.
void register_decoration_table(MapgenRegistry& r, const std::filesystem::path& schematics,
                               int chunksize);                // mapgen_decorations.cpp

}  // namespace tessera::default_
