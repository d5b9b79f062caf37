/*
 * Builds a world ready for map generation and reads the result back for the tests. The constructor
 * registers block kinds, then aliases, then configures the generator, so a test adds biomes, ores
 * and decorations through r() afterwards and calls generate() with any cell of the wanted chunk.
 * at(), hash() and census() then read the world those calls filled: hash() is for comparing
 * chunks, census() for asking which kinds turned up.
 */
#pragma once
// The map generator's test fixture: a world of a few plain block kinds (stone, soils, sand,
// liquids, plants, a trunk and leaves) with the mapgen_* aliases pointing at them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"

namespace tessera::mapgen_test {

// The order counts: hash() reads block ids, so reordering or adding kinds can change the golden
// hashes the tests compare with.
constexpr const char* FIXTURE_NODES[] = {
    "test:stone", "test:dirt",  "test:grass",  "test:sand",   "test:desert_stone", "test:desert_sand",
    "test:snow",  "test:ore",   "test:ore2",   "test:clay",   "test:cobble",       "test:mossy",
    "test:stair", "test:ice",   "test:trunk",  "test:leaves", "test:gravel",       "test:strata"};

// Members are built in the order they are declared. world needs reg and log, and gen needs world,
// so they must keep this order.
struct Gen {
    Registry reg;
    Logger log{LogLevel::Info};
    World world{reg, log};
    MapGenerator gen{world, log};

    explicit Gen(int64_t seed = 1, std::string mg_name = "biomes") {
        // Capture starts before the first registration, so that tests can ask log for warnings
        // from any later step.
        log.set_capture(true);
        reg.set_current_package("test");
        for (const char* n : FIXTURE_NODES) {
            NodeDef d;
            d.name = n;
            reg.register_node(d);
        }
        // Not walkable, so a height found by looking for walkable ground is the bed and not the
        // liquid's surface.
        for (const char* n : {"test:water", "test:river_water", "test:lava"}) {
            NodeDef d;
            d.name = n;
            d.drawtype = "liquid";
            d.walkable = false;
            d.buildable_to = true;
            d.liquidtype = LiquidType::Source;
            reg.register_node(d);
        }
        for (const char* n : {"test:plant", "test:tall", "test:kelp", "test:near_water"}) {
            NodeDef d;
            d.name = n;
            d.drawtype = "plantlike";
            d.walkable = false;
            d.buildable_to = true;
            reg.register_node(d);
        }
        // The aliases below carry no package prefix, so they are registered after the package is
        // cleared.
        reg.set_current_package("");
        for (auto [a, t] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"mapgen_stone", "test:stone"},
                 {"mapgen_water_source", "test:water"},
                 {"mapgen_river_water_source", "test:river_water"},
                 {"mapgen_dirt", "test:dirt"},
                 {"mapgen_dirt_with_grass", "test:grass"},
                 {"mapgen_sand", "test:sand"},
                 {"mapgen_cobble", "test:cobble"},
                 {"mapgen_mossycobble", "test:mossy"},
                 {"mapgen_stair_cobble", "test:stair"},
                 {"mapgen_lava_source", "test:lava"},
                 {"mapgen_desert_stone", "test:desert_stone"},
                 {"mapgen_desert_sand", "test:desert_sand"},
                 {"mapgen_gravel", "test:gravel"},
                 {"mapgen_tree", "test:trunk"},
                 {"mapgen_leaves", "test:leaves"}})
            reg.register_alias(a, t);
        MapgenParams p;
        p.mg_name = std::move(mg_name);
        p.seed = seed;
        gen.configure(p);
    }

    MapgenRegistry& r() { return gen.registries(); }
    std::string at(Pos p) const { return world.get_node(p).name; }
    Pos chunk(Pos cell) const { return gen.chunk_min(cell); }
    void generate(Pos cell) { gen.generate_chunk(chunk(cell)); }

    // A hash of every cell of the chunk holding `cell`.
    uint64_t hash(Pos cell) const {
        const Pos lo = gen.chunk_min(cell);
        const int n = gen.chunk_cells();
        uint64_t h = 1469598103934665603ull;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const MapNode m = world.get_raw(lo + Pos{x, y, z});
                    // Xor and then multiply makes the result depend on the order of the cells, so
                    // the same blocks in other places give another hash.
                    h = (h ^ m.id) * 1099511628211ull;
                    h = (h ^ m.param2) * 1099511628211ull;
                }
        return h;
    }

    // Counts of block kinds over the chunk holding `cell`.
    std::map<std::string, int> census(Pos cell) const {
        std::map<std::string, int> counts;
        const Pos lo = gen.chunk_min(cell);
        const int n = gen.chunk_cells();
        // Air counts as well, and a kind that is missing has no entry rather than a zero.
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) ++counts[at(lo + Pos{x, y, z})];
        return counts;
    }
};

}  // namespace tessera::mapgen_test
