// The ore rules of both sets: every field of every rule in registration order, the shared
// blob and stratum noises, and where the bands of a mineral meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mapgen/registries.h"
#include "mods/default/tests/mapgen/terrain_sets.h"

namespace tessera {
namespace {

using default_test::full;
using default_test::load_default;
using default_test::registries;

// Compares the ore rules of a loaded game with hand-written tables, one row per rule. Each row
// carries its place in the registry counted from 1, so a test first asserts the number of rules,
// then hands ores[number - 1] and the row to the helper for blobs, scatter ores or strata. Rows
// use short block names, which get their package prefix just before the comparison, while biome
// names are compared as written. The last test needs no table: it counts the registered rules that
// cover two neighbouring heights.
std::vector<std::string> full_list(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(full(n));
    return out;
}

// Compares exactly, with no tolerance, so a row must hold the very numbers that were registered.
// One spread stands for all three axes: a noise stretched along y alone fails here. Persistence is
// left to the caller, and the blob check compares it itself.
void expect_noise(const NoiseParams& np, double offset, double scale, double spread,
                  int32_t seed, int octaves) {
    EXPECT_EQ(np.offset, offset);
    EXPECT_EQ(np.scale, scale);
    EXPECT_EQ(np.spread.x, spread);
    EXPECT_EQ(np.spread.y, spread);
    EXPECT_EQ(np.spread.z, spread);
    EXPECT_EQ(np.seed, seed);
    EXPECT_EQ(np.octaves, octaves);
}

// The number counts through the whole set, not within this table: the general set's first blob is
// number 6, since five strata come before it. Hosts and biomes are compared as ordered lists, so
// the same names in another order fail.
struct BlobCase {
    int number;
    const char* ore;
    std::vector<std::string> hosts;
    int y_min, y_max;
    int32_t seed;
    std::vector<std::string> biomes;  // empty: all
};

// There is no biome column, since the check expects scatter rules to be free of biome limits. A
// mineral has one row per height band, and bands may leave gaps: gold in the v6 set has nothing
// from -39 to 1024.
struct ScatterCase {
    int number;
    const char* ore;
    int per_side;  // one cluster per side³ cells
    int ores, size;
    int y_min, y_max;
};

// Offset and scale describe the noise and also fix y_min and y_max, so they can't be changed
// alone: moving the offset from 28 to 30 moves the band from 10..46 to 12..48.
struct StratumCase {
    int number;
    const char* ore;
    const char* host;
    int y_min, y_max, thickness;
    double offset, scale;
    const char* biome;
};

// clang-format off
// number  ore  hosts  y_min  y_max  seed
const BlobCase MGV6_BLOBS[] = {
    {1, "clay", {"sand"}, -15, 0, -316, {}},
    {2, "sand", {"stone", "desert_stone"}, -31, 0, 2316, {}},
    {3, "dirt", {"stone"}, -31, 31000, 17676, {}},
    {4, "gravel", {"stone"}, -31000, 31000, 766, {}},
};
// clang-format on

// clang-format off
// number  ore  one cluster per side³  ores per cluster  cluster size  y_min  y_max
const ScatterCase MGV6_SCATTER[] = {
    {5, "stone_with_coal", 8, 9, 3, 1025, 31000},
    {6, "stone_with_coal", 8, 8, 3, -31000, 256},
    {7, "stone_with_coal", 24, 27, 6, -31000, 0},
    {8, "stone_with_iron", 9, 12, 3, 1025, 31000},
    {9, "stone_with_iron", 7, 5, 3, -31000, 32},
    {10, "stone_with_iron", 24, 27, 6, -31000, -32},
    {11, "stone_with_copper", 9, 5, 3, 1025, 31000},
    {12, "stone_with_copper", 12, 4, 3, -63, -12},
    {13, "stone_with_copper", 9, 5, 3, -31000, -64},
    {14, "stone_with_tin", 10, 5, 3, 1025, 31000},
    {15, "stone_with_tin", 13, 4, 3, -127, -32},
    {16, "stone_with_tin", 10, 5, 3, -31000, -128},
    {17, "stone_with_gold", 13, 5, 3, 1025, 31000},
    {18, "stone_with_gold", 15, 3, 2, -127, -40},
    {19, "stone_with_gold", 13, 5, 3, -31000, -128},
    {20, "stone_with_mese", 14, 5, 3, 1025, 31000},
    {21, "stone_with_mese", 18, 3, 2, -127, -40},
    {22, "stone_with_mese", 14, 5, 3, -31000, -128},
    {23, "stone_with_diamond", 15, 4, 3, 1025, 31000},
    {24, "stone_with_diamond", 17, 4, 3, -199, -100},
    {25, "stone_with_diamond", 15, 4, 3, -31000, -200},
    {26, "mese", 36, 3, 2, 1025, 31000},
    {27, "mese", 36, 3, 2, -31000, -256},
};
// clang-format on

// clang-format off
// number  ore  host  y_min  y_max  thickness  noise offset  noise scale  biome
const StratumCase STRATA[] = {
    {1, "silver_sandstone", "stone", 10, 46, 4, 28, 16, "cold_desert"},
    {2, "silver_sandstone", "stone", 6, 42, 2, 24, 16, "cold_desert"},
    {3, "desert_sandstone", "desert_stone", 10, 46, 4, 28, 16, "desert"},
    {4, "desert_sandstone", "desert_stone", 6, 42, 2, 24, 16, "desert"},
    {5, "sandstone", "desert_stone", 3, 39, 2, 21, 16, "desert"},
};
// clang-format on

// clang-format off
// number  ore  hosts  y_min  y_max  seed  biomes
const BlobCase BLOBS[] = {
    {6, "clay", {"sand"}, -15, 0, -316, {}},
    {7, "silver_sand", {"stone"}, -31000, 31000, 2316, {}},
    {8, "dirt", {"stone"}, -31, 31000, 17676, {"taiga", "snowy_grassland", "grassland", "coniferous_forest", "deciduous_forest", "deciduous_forest_shore", "rainforest", "rainforest_swamp"}},
    {9, "gravel", {"stone"}, -31000, 31000, 766, {}},
};
// clang-format on

// clang-format off
// number  ore  one cluster per side³  ores per cluster  cluster size  y_min  y_max
const ScatterCase SCATTER[] = {
    {10, "stone_with_coal", 8, 9, 3, 1025, 31000},
    {11, "stone_with_coal", 8, 8, 3, -31, 256},
    {12, "stone_with_coal", 12, 30, 4, -31000, -32},
    {13, "stone_with_tin", 10, 5, 3, 1025, 31000},
    {14, "stone_with_tin", 13, 4, 3, -31, -16},
    {15, "stone_with_tin", 10, 5, 3, -31000, -32},
    {16, "stone_with_copper", 9, 5, 3, 1025, 31000},
    {17, "stone_with_copper", 12, 4, 3, -31, -12},
    {18, "stone_with_copper", 9, 5, 3, -31000, -32},
    {19, "stone_with_iron", 9, 12, 3, 1025, 31000},
    {20, "stone_with_iron", 7, 5, 3, -31, 32},
    {21, "stone_with_iron", 12, 28, 5, -31000, -32},
    {22, "stone_with_gold", 13, 5, 3, 1025, 31000},
    {23, "stone_with_gold", 15, 3, 2, -31, 12},
    {24, "stone_with_gold", 12, 5, 3, -31000, -32},
    {25, "stone_with_mese", 14, 5, 3, 1025, 31000},
    {26, "stone_with_mese", 18, 3, 2, -49, -32},
    {27, "stone_with_mese", 13, 5, 3, -31000, -50},
    {28, "stone_with_diamond", 15, 4, 3, 1025, 31000},
    {29, "stone_with_diamond", 15, 4, 3, -51, -44},
    {30, "stone_with_diamond", 14, 5, 3, -31000, -52},
    {31, "mese", 36, 3, 2, 1025, 31000},
    {32, "mese", 24, 3, 2, -64, -50},
    {33, "mese", 22, 5, 3, -31000, -65},
};
// clang-format on

void expect_blob(const OreDef& o, const BlobCase& c) {
    // The same expectations run for each row, so a failure's own line can't tell which rule broke;
    // the trace adds that.
    SCOPED_TRACE("rule " + std::to_string(c.number) + ", blob of " + c.ore);
    EXPECT_EQ(o.ore_type, OreType::Blob);
    EXPECT_EQ(o.ore, full(c.ore));
    EXPECT_EQ(o.wherein, full_list(c.hosts));
    EXPECT_EQ(o.y_min, c.y_min);
    EXPECT_EQ(o.y_max, c.y_max);
    // Every blob of both sets shares this shape but for the seed.
    EXPECT_EQ(o.clust_scarcity, 16 * 16 * 16);
    EXPECT_EQ(o.clust_size, 5);
    EXPECT_EQ(o.noise_threshold, 0.0f);
    // The noise is optional and is dereferenced below. ASSERT leaves only this helper, so the test
    // goes on with its next row; the macro is also why the helper must return void.
    ASSERT_TRUE(o.noise_params);
    expect_noise(*o.noise_params, 0.5, 0.2, 5, c.seed, 1);
    EXPECT_EQ(o.noise_params->persistence, 0.0);
    EXPECT_EQ(o.biomes, c.biomes);
}

void expect_scatter(const OreDef& o, const ScatterCase& c) {
    SCOPED_TRACE("rule " + std::to_string(c.number) + ", scatter of " + c.ore);
    EXPECT_EQ(o.ore_type, OreType::Scatter);
    EXPECT_EQ(o.ore, full(c.ore));
    // The braces pick the overload of full that returns a list; without them it would return a
    // single string, which can't be compared with wherein.
    EXPECT_EQ(o.wherein, full({"stone"}));
    // Scarcity is a volume in cells: a side of 8 gives 512 and a side of 36 gives 46656, so a
    // larger side means a rarer ore.
    EXPECT_EQ(o.clust_scarcity, c.per_side * c.per_side * c.per_side);
    EXPECT_EQ(o.clust_num_ores, c.ores);
    EXPECT_EQ(o.clust_size, c.size);
    EXPECT_EQ(o.y_min, c.y_min);
    EXPECT_EQ(o.y_max, c.y_max);
    EXPECT_TRUE(o.biomes.empty());
}

void expect_stratum(const OreDef& o, const StratumCase& c) {
    SCOPED_TRACE("rule " + std::to_string(c.number) + ", stratum of " + c.ore);
    EXPECT_EQ(o.ore_type, OreType::Stratum);
    EXPECT_EQ(o.ore, full(c.ore));
    EXPECT_EQ(o.wherein, full({c.host}));
    EXPECT_EQ(o.y_min, c.y_min);
    EXPECT_EQ(o.y_max, c.y_max);
    EXPECT_EQ(o.stratum_thickness, c.thickness);
    EXPECT_EQ(o.clust_scarcity, 1);
    ASSERT_TRUE(o.noise_params);
    // One field for all five (same seed, spread and octaves): the layers run parallel.
    expect_noise(*o.noise_params, c.offset, c.scale, 128, 90122, 1);
    EXPECT_FALSE(o.np_stratum_thickness);
    EXPECT_EQ(o.biomes, std::vector<std::string>{c.biome});
    // The band reaches 2 cells beyond the noise's range.
    EXPECT_EQ(o.y_min, c.offset - c.scale - 2);
    // For rule 1, 28 - 16 - 2 = 10 and 28 + 16 + 2 = 46. These two checks don't read the row's
    // heights, so they also catch a band that was changed alike in rule and row but no longer fits
    // its noise.
    EXPECT_EQ(o.y_max, c.offset + c.scale + 2);
}

TEST(OresV6, TwentySevenRulesBlobsThenScatterOres) {
    auto g = load_default("v6");
    // This refers into the game's registry, so g has to outlive every use of ores.
    const std::vector<OreDef>& ores = registries(*g).registered_ores();
    // Both counts must hold before a row's number is used as an index. The first catches a rule
    // added without a row (4 blobs and 23 scatter rows here); the second also notices when a rule
    // and its row vanish together.
    ASSERT_EQ(ores.size(), std::size(MGV6_BLOBS) + std::size(MGV6_SCATTER));
    ASSERT_EQ(ores.size(), 27u);
    for (const BlobCase& c : MGV6_BLOBS) expect_blob(ores[c.number - 1], c);
    for (const ScatterCase& c : MGV6_SCATTER) expect_scatter(ores[c.number - 1], c);
}

TEST(OresGeneral, ThirtyThreeRulesStrataBlobsThenScatterOres) {
    auto g = load_default("biomes");
    const std::vector<OreDef>& ores = registries(*g).registered_ores();
    ASSERT_EQ(ores.size(), std::size(STRATA) + std::size(BLOBS) + std::size(SCATTER));
    ASSERT_EQ(ores.size(), 33u);
    for (const StratumCase& c : STRATA) expect_stratum(ores[c.number - 1], c);
    for (const BlobCase& c : BLOBS) expect_blob(ores[c.number - 1], c);
    for (const ScatterCase& c : SCATTER) expect_scatter(ores[c.number - 1], c);
}

// The middle and deep bands of coal, tin, copper, iron and gold meet at -31 and -32: no
// height between gets nothing, none gets both.
TEST(OresGeneral, MiddleAndDeepBandsMeetWithoutGapOrOverlap) {
    auto g = load_default("biomes");
    const std::vector<OreDef>& ores = registries(*g).registered_ores();
    // Mese and diamond are left out because their middle and deep bands meet lower down: mese at
    // -49 and -50, diamond at -51 and -52.
    for (const char* mineral :
         {"stone_with_coal", "stone_with_tin", "stone_with_copper", "stone_with_iron",
          "stone_with_gold"}) {
        SCOPED_TRACE(mineral);
        int at_minus_31 = 0, at_minus_32 = 0;
        for (const OreDef& o : ores) {
            if (o.ore != full(mineral)) continue;
            // For coal, -31 lies only in rule 11 (-31 to 256) and -32 only in rule 12 (-31000 to
            // -32), while rule 10 starts at 1025 and counts for neither. A middle band widened to
            // -32 would make the second count 2; a deep band lowered to -33 would make it 0.
            if (o.y_min <= -31 && -31 <= o.y_max) ++at_minus_31;
            if (o.y_min <= -32 && -32 <= o.y_max) ++at_minus_32;
        }
        EXPECT_EQ(at_minus_31, 1);
        EXPECT_EQ(at_minus_32, 1);
    }
}

}  // namespace
}  // namespace tessera
