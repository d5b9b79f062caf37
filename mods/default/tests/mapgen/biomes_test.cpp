// The 43 biomes of the general set: every field of every row, and the rules the table obeys
// (climates as columns without gap, oceans, rivers, caves and dungeons).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/mapgen/registries.h"
#include "mods/default/tests/mapgen/terrain_sets.h"

namespace tessera {
namespace {

using default_test::full;
using default_test::load_default;
using default_test::registries;

// "" stays empty (a field left out); any other name gets the package prefix.
std::string block(const char* name) { return *name ? full(name) : std::string(); }

// The size test has to come first. For "taiga" and "_under" the subtraction 5 - 6 would wrap round
// to a huge position, and compare throws on a position past the end.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One expected row. Block names stand without the package prefix, which block() adds before
// comparing. A layer the biome leaves out is "" with depth 0, as the top of tundra_highland is.
// Both ends of the height band belong to it, so grassland_dunes with 4 and 5 is two cells high.
struct BiomeCase {
    const char* name;
    int heat, humidity, y_min, y_max, blend;
    const char* dust;
    const char* top;
    int depth_top;
    const char* filler;
    int depth_filler;
    const char* riverbed;
    int depth_riverbed;
};

// clang-format off
// In registration order.
// name  heat  humidity  y_min  y_max  blend  dust  top (depth)  filler (depth)  riverbed (depth)
const BiomeCase BIOMES[] = {
    {"icesheet", 0, 73, -8, 31000, 0, "snowblock", "snowblock", 1, "snowblock", 3, "gravel", 2},
    {"icesheet_ocean", 0, 73, -255, -9, 0, "snowblock", "sand", 1, "sand", 3, "", 0},
    {"icesheet_under", 0, 73, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"tundra_highland", 0, 40, 47, 31000, 0, "snow", "", 0, "", 0, "gravel", 2},
    {"tundra", 0, 40, 2, 46, 4, "", "permafrost_with_stones", 1, "permafrost", 1, "gravel", 2},
    {"tundra_beach", 0, 40, -3, 1, 1, "", "gravel", 1, "gravel", 2, "gravel", 2},
    {"tundra_ocean", 0, 40, -255, -4, 1, "", "sand", 1, "sand", 3, "gravel", 2},
    {"tundra_under", 0, 40, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"taiga", 25, 70, 4, 31000, 0, "snow", "dirt_with_snow", 1, "dirt", 3, "sand", 2},
    {"taiga_ocean", 25, 70, -255, 3, 1, "snow", "sand", 1, "sand", 3, "sand", 2},
    {"taiga_under", 25, 70, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"snowy_grassland", 20, 35, 4, 31000, 0, "snow", "dirt_with_snow", 1, "dirt", 1, "sand", 2},
    {"snowy_grassland_ocean", 20, 35, -255, 3, 1, "snow", "sand", 1, "sand", 3, "sand", 2},
    {"snowy_grassland_under", 20, 35, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"grassland", 50, 35, 6, 31000, 0, "", "dirt_with_grass", 1, "dirt", 1, "sand", 2},
    {"grassland_dunes", 50, 35, 4, 5, 1, "", "sand", 1, "sand", 2, "sand", 2},
    {"grassland_ocean", 50, 35, -255, 3, 0, "", "sand", 1, "sand", 3, "sand", 2},
    {"grassland_under", 50, 35, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"coniferous_forest", 45, 70, 6, 31000, 0, "", "dirt_with_coniferous_litter", 1, "dirt", 3, "sand", 2},
    {"coniferous_forest_dunes", 45, 70, 4, 5, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"coniferous_forest_ocean", 45, 70, -255, 3, 0, "", "sand", 1, "sand", 3, "sand", 2},
    {"coniferous_forest_under", 45, 70, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"deciduous_forest", 60, 68, 1, 31000, 0, "", "dirt_with_grass", 1, "dirt", 3, "sand", 2},
    {"deciduous_forest_shore", 60, 68, -1, 0, 0, "", "dirt", 1, "dirt", 3, "sand", 2},
    {"deciduous_forest_ocean", 60, 68, -255, -2, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"deciduous_forest_under", 60, 68, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"desert", 92, 16, 4, 31000, 0, "", "desert_sand", 1, "desert_sand", 1, "sand", 2},
    {"desert_ocean", 92, 16, -255, 3, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"desert_under", 92, 16, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"sandstone_desert", 60, 0, 4, 31000, 0, "", "sand", 1, "sand", 1, "sand", 2},
    {"sandstone_desert_ocean", 60, 0, -255, 3, 0, "", "sand", 1, "sand", 3, "sand", 2},
    {"sandstone_desert_under", 60, 0, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"cold_desert", 40, 0, 4, 31000, 0, "", "silver_sand", 1, "silver_sand", 1, "sand", 2},
    {"cold_desert_ocean", 40, 0, -255, 3, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"cold_desert_under", 40, 0, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"savanna", 89, 42, 1, 31000, 0, "", "dry_dirt_with_dry_grass", 1, "dry_dirt", 1, "sand", 2},
    {"savanna_shore", 89, 42, -1, 0, 0, "", "dry_dirt", 1, "dry_dirt", 3, "sand", 2},
    {"savanna_ocean", 89, 42, -255, -2, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"savanna_under", 89, 42, -31000, -256, 0, "", "", 0, "", 0, "", 0},
    {"rainforest", 86, 65, 1, 31000, 0, "", "dirt_with_rainforest_litter", 1, "dirt", 3, "sand", 2},
    {"rainforest_swamp", 86, 65, -1, 0, 0, "", "dirt", 1, "dirt", 3, "sand", 2},
    {"rainforest_ocean", 86, 65, -255, -2, 1, "", "sand", 1, "sand", 3, "sand", 2},
    {"rainforest_under", 86, 65, -31000, -256, 0, "", "", 0, "", 0, "", 0},
};
// clang-format on

class Biomes : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test and runs this first, so every test of the
    // fixture reads a game of its own, loaded with the "biomes" set.
    void SetUp() override { game_ = load_default("biomes"); }
    const std::vector<BiomeDef>& biomes() { return registries(*game_).registered_biomes(); }
    // Looks a biome up by name. The id from the registry serves as the index into
    // registered_biomes(), so ids and registration order have to agree.
    const BiomeDef& biome(const std::string& name) {
        auto id = registries(*game_).get_biome_id(name);
        // An unknown name ends the test with a message naming it. Without this the next line would
        // index with an id that isn't there.
        if (!id) throw std::runtime_error("no biome " + name);
        return biomes()[*id];
    }

    std::unique_ptr<TestGame> game_;
};

TEST_F(Biomes, EveryRowInOrderWithItsBandAndSurfaceLayers) {
    // This must stop the test when it fails, since the loop uses one index for both lists and
    // would run past the end of a shorter registry.
    ASSERT_EQ(biomes().size(), std::size(BIOMES));
    for (size_t i = 0; i < std::size(BIOMES); ++i) {
        const BiomeCase& c = BIOMES[i];
        const BiomeDef& b = biomes()[i];
        SCOPED_TRACE(c.name);
        // Biome names carry no package prefix, unlike the block names below, so this one is
        // compared without block(). Comparing by position also pins the registration order.
        EXPECT_EQ(b.name, c.name);
        EXPECT_EQ(b.heat_point, c.heat);
        EXPECT_EQ(b.humidity_point, c.humidity);
        EXPECT_EQ(b.y_min, c.y_min);
        EXPECT_EQ(b.y_max, c.y_max);
        EXPECT_EQ(b.vertical_blend, c.blend);
        EXPECT_EQ(b.node_dust, block(c.dust));
        EXPECT_EQ(b.node_top, block(c.top));
        EXPECT_EQ(b.depth_top, c.depth_top);
        EXPECT_EQ(b.node_filler, block(c.filler));
        EXPECT_EQ(b.depth_filler, c.depth_filler);
        EXPECT_EQ(b.node_riverbed, block(c.riverbed));
        EXPECT_EQ(b.depth_riverbed, c.depth_riverbed);
        // Standing water is the generator's own everywhere.
        EXPECT_EQ(b.node_water, "");
    }
}

// Every biome is checked here, not just the six listed. One that isn't in the map must have all
// four fields empty or zero, so a layer added to a seventh biome fails as surely as one missing
// from the six.
TEST_F(Biomes, OnlySixBiomesHaveStoneWaterTopOrRiverWaterOfTheirOwn) {
    struct Layers {
        const char* stone;
        const char* water_top;
        int depth_water_top;
        const char* river_water;
    };
    const std::map<std::string, Layers> expected = {
        {"icesheet", {"cave_ice", "ice", 10, "ice"}},
        {"icesheet_ocean", {"", "ice", 10, ""}},
        {"desert", {"desert_stone", "", 0, ""}},
        {"desert_ocean", {"desert_stone", "", 0, ""}},
        {"sandstone_desert", {"sandstone", "", 0, ""}},
        {"sandstone_desert_ocean", {"sandstone", "", 0, ""}},
    };
    for (const BiomeDef& b : biomes()) {
        SCOPED_TRACE(b.name);
        auto it = expected.find(b.name);
        const Layers none{"", "", 0, ""};
        // A misspelt key in the map can't hide: the real biome would then be held against "none"
        // and fail on the layers it does have.
        const Layers& e = it == expected.end() ? none : it->second;
        EXPECT_EQ(b.node_stone, block(e.stone));
        EXPECT_EQ(b.node_water_top, block(e.water_top));
        EXPECT_EQ(b.depth_water_top, e.depth_water_top);
        EXPECT_EQ(b.node_river_water, block(e.river_water));
    }
}

// Sorts the biomes by the ending of their name, so a new biome has to follow the naming: "_ocean"
// for water in caves, "_under" for water and lava, and anything else for no cave liquid at all.
TEST_F(Biomes, OceansFloodTheirCavesAndUnderBiomesHoldWaterOrLava) {
    int oceans = 0, unders = 0;
    for (const BiomeDef& b : biomes()) {
        SCOPED_TRACE(b.name);
        if (ends_with(b.name, "_ocean")) {
            ++oceans;
            EXPECT_EQ(b.node_cave_liquid, full({"water_source"}));
        } else if (ends_with(b.name, "_under")) {
            ++unders;
            EXPECT_EQ(b.node_cave_liquid, full({"water_source", "lava_source"}));
            // The row test expects -31000 for the same field, so the two tests together also hold
            // MAPGEN_Y_MIN to that number. The top at -256 lies one below the -255 where the
            // oceans start.
            EXPECT_EQ(b.y_min, MAPGEN_Y_MIN);
            EXPECT_EQ(b.y_max, -256);
        } else {
            EXPECT_TRUE(b.node_cave_liquid.empty());
        }
    }
    // One ocean and one under biome for each of the 12 climates, which leaves 43 - 24 = 19 biomes
    // in the last branch. The counts also show that the first two branches were really taken.
    EXPECT_EQ(oceans, 12);
    EXPECT_EQ(unders, 12);
}

TEST_F(Biomes, DungeonsAreCobbleButInIceAndTheTwoSandDeserts) {
    struct Dungeon {
        std::string wall, alternative, stair;
    };
    const std::map<std::string, Dungeon> special = {
        {"icesheet", {"default:ice", "", "stairs:stair_ice"}},
        {"desert", {"default:desert_stone", "", "stairs:stair_desert_stone"}},
        {"desert_ocean", {"default:desert_stone", "", "stairs:stair_desert_stone"}},
        {"sandstone_desert", {"default:sandstonebrick", "", "stairs:stair_sandstone_block"}},
        {"sandstone_desert_ocean",
         {"default:sandstonebrick", "", "stairs:stair_sandstone_block"}},
    };
    // What a biome gets unless it is listed above. It is the only one of these sets with a second
    // wall block; the special ones must have an empty alternative.
    const Dungeon cobble{"default:cobble", "default:mossycobble", "stairs:stair_cobble"};
    int cobble_biomes = 0;
    for (const BiomeDef& b : biomes()) {
        SCOPED_TRACE(b.name);
        auto it = special.find(b.name);
        const Dungeon& e = it == special.end() ? cobble : it->second;
        if (it == special.end()) ++cobble_biomes;
        EXPECT_EQ(b.node_dungeon, e.wall);
        EXPECT_EQ(b.node_dungeon_alt, e.alternative);
        EXPECT_EQ(b.node_dungeon_stair, e.stair);
    }
    // 43 biomes less the 5 special ones. A key in the map that matches no biome would raise this
    // to 39.
    EXPECT_EQ(cobble_biomes, 38);
    // The special stone stops at the ocean floor: desert and desert_ocean have desert stone
    // dungeons, but the biome under them goes back to cobble.
    EXPECT_EQ(biome("desert_under").node_dungeon, "default:cobble");
}

// The biomes of one climate share its point, and their bands cover every height exactly once,
// so each climate is one column of stacked biomes.
TEST_F(Biomes, EachClimateCoversEveryHeightOnce) {
    // Keyed by heat and humidity together, because heat alone isn't enough: deciduous_forest and
    // sandstone_desert both have 60, with humidity 68 and 0. The points are small whole numbers,
    // exact in a float, so equal climates meet in one key.
    std::map<std::pair<float, float>, std::vector<std::pair<int, int>>> climates;
    for (const BiomeDef& b : biomes())
        climates[{b.heat_point, b.humidity_point}].push_back({b.y_min, b.y_max});
    ASSERT_EQ(climates.size(), 12u);
    for (auto& [point, bands] : climates) {
        SCOPED_TRACE("heat " + std::to_string(point.first) + ", humidity " +
                     std::to_string(point.second));
        // Pairs sort by their first member, so the bands now run from the lowest up, whatever
        // order they were registered in. The checks of the ends and the neighbours below depend on
        // it.
        std::sort(bands.begin(), bands.end());
        EXPECT_EQ(bands.front().first, MAPGEN_Y_MIN);
        EXPECT_EQ(bands.back().second, MAPGEN_Y_MAX);
        // Each band must start one above the end of the band below. For tundra the ends -256, -4,
        // 1 and 46 are followed by the starts -255, -3, 2 and 47. A gap or an overlap both break
        // the equality.
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ(bands[i].first, bands[i - 1].second + 1);
        // The icesheet has the fewest with three bands (land, ocean, under), and tundra the most
        // with five.
        EXPECT_GE(bands.size(), 3u);
        EXPECT_LE(bands.size(), 5u);
    }
}

TEST_F(Biomes, OceanBlendsRiverbedsAndSnow) {
    for (const char* name : {"grassland_ocean", "coniferous_forest_ocean", "sandstone_desert_ocean",
                             "icesheet_ocean"})
        EXPECT_EQ(biome(name).vertical_blend, 0) << name;
    // The four oceans above have no blend and the other eight blend by exactly 1, which accounts
    // for all 12.
    int blended_oceans = 0;
    for (const BiomeDef& b : biomes())
        if (ends_with(b.name, "_ocean") && b.vertical_blend == 1) ++blended_oceans;
    EXPECT_EQ(blended_oceans, 8);

    // The cold rivers run over gravel. All four tundra biomes above the under band are here, its
    // ocean too, but of the icesheet only the land.
    const std::set<std::string> gravel_rivers = {"icesheet", "tundra_highland", "tundra",
                                                 "tundra_beach", "tundra_ocean"};
    for (const BiomeDef& b : biomes()) {
        SCOPED_TRACE(b.name);
        // These have no riverbed block at all, so the checks of block and depth after this are
        // skipped for them. The row test holds their depth at 0.
        if (b.name == "icesheet_ocean" || ends_with(b.name, "_under")) {
            EXPECT_EQ(b.node_riverbed, "");
            continue;
        }
        EXPECT_EQ(b.node_riverbed, gravel_rivers.count(b.name) ? "default:gravel" : "default:sand");
        EXPECT_EQ(b.depth_riverbed, 2);
    }

    // Collects every biome with dust and compares the whole map at once, so a biome dusted by
    // mistake fails just like one that lost its dust.
    std::map<std::string, std::string> dusted;
    for (const BiomeDef& b : biomes())
        if (!b.node_dust.empty()) dusted[b.name] = b.node_dust;
    const std::map<std::string, std::string> expected = {
        {"icesheet", "default:snowblock"},   {"icesheet_ocean", "default:snowblock"},
        {"tundra_highland", "default:snow"}, {"taiga", "default:snow"},
        {"taiga_ocean", "default:snow"},     {"snowy_grassland", "default:snow"},
        {"snowy_grassland_ocean", "default:snow"}};
    EXPECT_EQ(dusted, expected);
}

// Not on the fixture, because that loads the "biomes" set and this test needs a game with "v6".
TEST(BiomesV6, NoBiomeUnderV6) {
    auto g = load_default("v6");
    EXPECT_TRUE(registries(*g).registered_biomes().empty());
}

}  // namespace
}  // namespace tessera
