// The terrain sets as the generator lays them out: generated chunks at a fixed seed hold, at
// each column's surface, the top block of the biome that the biome query names there, and
// the snow of the snowy biomes on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/content/registry.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/world/world.h"
#include "mods/default/tests/mapgen/terrain_sets.h"

namespace tessera {
namespace {

using default_test::registries;

TEST(TerrainGeneration, SurfacesHoldTheTopBlockOfTheQueriedBiome) {
    TestGame g({.packages = {"default"}, .mg_name = "biomes", .seed = 42});
    MapGenerator& mapgen = g.server().mapgen();
    const MapgenRegistry& r = registries(g);
    const World& world = g.server().world();
    auto at = [&](int x, int y, int z) { return world.get_node({x, y, z}).name; };

    // What the ore and decoration rules may put in place of a top block: clay blobs in the
    // sea-floor sand, the forced single-block rules (bare savanna dirt, tundra moss, corals,
    // kelp) and the roots of the emergent jungle tree.
    const std::set<std::string> later_rules = {
        "default:clay",          "default:dry_dirt",      "default:permafrost_with_moss",
        "default:coral_green",   "default:coral_pink",    "default:coral_cyan",
        "default:coral_brown",   "default:coral_orange",  "default:coral_skeleton",
        "default:sand_with_kelp", "default:jungletree"};

    // Chunks of sea level far apart, for many climates at this seed.
    const Pos places[] = {{-960, 0, 720}, {1440, 0, -1440}, {720, 0, 0},   {-720, 0, 240},
                          {-960, 0, -1440}, {0, 0, -720},  {960, 0, -1440}, {480, 0, -720}};
    std::set<std::string> seen;
    int checked = 0, matched = 0, dusted = 0;
    for (const Pos& place : places) {
        const Pos minp = mapgen.chunk_min(place);
        g.emerge(minp, minp);
        const GeneratedChunk& chunk = mapgen.last_chunk();
        ASSERT_EQ(chunk.minp, minp);
        for (int z = chunk.minp.z; z <= chunk.maxp.z; ++z)
            for (int x = chunk.minp.x; x <= chunk.maxp.x; ++x) {
                const size_t column = chunk.column_index(x, z);
                const int y = chunk.heightmap[column];
                // Skip columns whose surface a cave opened, or that end outside the chunk.
                if (y != mapgen.get_surface_height(x, z) || y >= chunk.maxp.y) continue;
                if (at(x, y + 1, z) == "default:river_water_source") continue;  // riverbed
                const std::optional<BiomeId> id = mapgen.get_biome_data({x, y, z}).biome;
                ASSERT_TRUE(id);
                EXPECT_EQ(chunk.biomemap[column], *id);
                const BiomeDef& biome = r.registered_biomes()[*id];
                if (biome.node_top.empty()) continue;
                const std::string top = at(x, y, z);
                ++checked;
                if (top == biome.node_top) {
                    ++matched;
                    seen.insert(biome.name);
                } else {
                    EXPECT_TRUE(later_rules.count(top))
                        << biome.name << " at " << x << "," << y << "," << z << " has " << top;
                }
                // Dust lies on dry land wherever nothing stands on the top block; under a
                // crown reaching over the column it lies on the crown.
                if (!biome.node_dust.empty() && y >= 1 && y + 1 < chunk.maxp.y) {
                    int cover = y + 1;
                    while (cover < chunk.maxp.y && at(x, cover, z) == "air") ++cover;
                    EXPECT_NE(at(x, cover, z), "air") << biome.name << " at " << x << "," << z;
                    if (at(x, y + 1, z) == biome.node_dust) ++dusted;
                }
            }
    }
    EXPECT_GT(matched, checked * 95 / 100);
    EXPECT_GE(seen.size(), 20u);
    for (const char* expected : {"desert", "cold_desert", "savanna", "rainforest", "taiga",
                                 "grassland_dunes", "deciduous_forest_shore"})
        EXPECT_EQ(seen.count(expected), 1u) << expected;
    EXPECT_GT(dusted, 0);
}

// Where a cave opens a land column's top cell, the dust lies on the ground the cave left, one
// cell lower than the column's surface: on the ice sheet, whose dust is the snow block of its
// top layer, that column then looks undusted beside its neighbours (at seed 12345 the column
// -3536,1448 has its surface at 8, the cave takes 8, and the dust fills it again). Every dry
// ice-sheet column of the chunk carries the dust above its ground.
TEST(TerrainGeneration, DustLiesOnTheGroundACaveLeft) {
    TestGame g({.packages = {"default"}, .mg_name = "biomes", .seed = 12345});
    MapGenerator& mapgen = g.server().mapgen();
    const MapgenRegistry& r = registries(g);
    const World& world = g.server().world();
    auto at = [&](int x, int y, int z) { return world.get_node({x, y, z}).name; };
    const Pos minp = mapgen.chunk_min({-3536, 0, 1448});
    g.emerge(minp, minp);
    const GeneratedChunk& chunk = mapgen.last_chunk();
    ASSERT_EQ(chunk.minp, minp);
    const size_t opened = chunk.column_index(-3536, 1448);
    EXPECT_EQ(mapgen.get_surface_height(-3536, 1448), 8);
    EXPECT_EQ(chunk.heightmap[opened], 7);  // the ground after the caves
    EXPECT_EQ(at(-3536, 8, 1448), "default:snowblock");
    EXPECT_EQ(at(-3536, 9, 1448), "air");
    int columns = 0;
    for (int z = chunk.minp.z; z <= chunk.maxp.z; ++z)
        for (int x = chunk.minp.x; x <= chunk.maxp.x; ++x) {
            const size_t column = chunk.column_index(x, z);
            const int y = chunk.heightmap[column];
            if (chunk.biomemap[column] == BIOME_NONE || y < 1 || y + 1 >= chunk.maxp.y) continue;
            if (r.registered_biomes()[chunk.biomemap[column]].name != "icesheet") continue;
            ++columns;
            // The highest block stands above the ground: the dust, or on a tree's crown.
            int top = chunk.maxp.y - 1;
            while (top > y && at(x, top, z) == "air") --top;
            EXPECT_GT(top, y) << x << "," << z;
            EXPECT_EQ(at(x, top, z), "default:snowblock") << x << "," << top << "," << z;
        }
    EXPECT_GT(columns, 0);
}

// Over 12,000 x 12,000 blocks at a fixed seed, read from the noises alone: hills and mountains
// lift the land so that every land, shore, highland and ocean biome lies at the surface
// somewhere (and every under biome below -256), the highest peaks reach 150 to 250, and a new
// player still starts on dry land.
TEST(TerrainGeneration, ASurveyFindsEveryBiomeAndPeaksOf150To250) {
    TestGame g({.packages = {"default"}, .mg_name = "biomes", .seed = 42});
    const MapGenerator& mapgen = g.server().mapgen();
    const MapgenRegistry& r = registries(g);
    std::set<std::string> surface, under;
    int peak = -1000;
    constexpr int STEP = 24, HALF = 6000;
    for (int z = -HALF; z < HALF; z += STEP)
        for (int x = -HALF; x < HALF; x += STEP) {
            const int y = *mapgen.get_surface_height(x, z);
            peak = std::max(peak, y);
            if (auto b = mapgen.get_biome_data({x, y, z}).biome) surface.insert(r.registered_biomes()[*b].name);
            if (auto b = mapgen.get_biome_data({x, -300, z}).biome) under.insert(r.registered_biomes()[*b].name);
        }
    for (const BiomeDef& b : r.registered_biomes())
        EXPECT_EQ((b.y_max <= -256 ? under : surface).count(b.name), 1u) << b.name;
    EXPECT_GE(peak, 150);
    EXPECT_LE(peak, 250);

    const Vec3 spawn = mapgen.spawn_point();
    const int sx = static_cast<int>(spawn.x), sz = static_cast<int>(spawn.z);
    ASSERT_TRUE(mapgen.get_spawn_level(sx, sz));
    EXPECT_EQ(static_cast<int>(spawn.y), *mapgen.get_spawn_level(sx, sz));
    EXPECT_GE(*mapgen.get_surface_height(sx, sz), mapgen.params().water_level);
}

// The game's trees go on across chunk borders: leaves continue from the last column of a chunk
// into the next about as often as across a plane inside a chunk.
TEST(TerrainGeneration, CrownsGoOnAcrossChunkBorders) {
    TestGame g({.packages = {"default"}, .mg_name = "biomes", .seed = 42});
    MapGenerator& mapgen = g.server().mapgen();
    const World& world = g.server().world();
    auto leaf = [&](Pos p) {
        const std::string n = world.get_node(p).name;
        return n.ends_with("leaves") || n.ends_with("needles");
    };
    int border = 0, border_on = 0, inside = 0, inside_on = 0;
    for (const Pos place : {Pos{480, 0, -720}, Pos{-960, 0, -480}}) {
        const Pos west = mapgen.chunk_min(place), east = west + Pos{80, 0, 0};
        g.emerge(west, west);
        g.emerge(east, east);
        for (int z = west.z; z < west.z + 80; ++z)
            for (int y = west.y; y < west.y + 80; ++y)
                for (int plane : {west.x + 79, west.x + 39}) {
                    if (!leaf({plane, y, z})) continue;
                    const bool on = leaf({plane + 1, y, z});
                    (plane == west.x + 79 ? border : inside) += 1;
                    (plane == west.x + 79 ? border_on : inside_on) += on;
                }
    }
    ASSERT_GT(border, 50);
    ASSERT_GT(inside, 50);
    EXPECT_GT(border_on * inside, border * inside_on * 3 / 4);
}

}  // namespace
}  // namespace tessera
