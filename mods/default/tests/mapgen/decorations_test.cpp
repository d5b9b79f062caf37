// The decoration rules of both sets: every field of every rule in registration order, the
// chunk-size rule of the emergent jungle tree, the biome lists, and the schematic files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/mapgen/registries.h"
#include "engine/world/schematic_format.h"
#include "engine/host/game.h"
#include "mods/default/tests/mapgen/terrain_sets.h"

namespace tessera {
namespace {

using default_test::full;
using default_test::load_default;
using default_test::registries;

// Short names that keep each rule of the tables on one line. expect_rule and the schematic tests
// use them too.
constexpr DecorationType SIMPLE = DecorationType::Simple;
constexpr DecorationType SCHEMATIC = DecorationType::Schematic;

// The expected noise of a rule. Spread is a single number here, since the rules use the same one
// on all three axes; expect_rule compares it with x, y and z in turn.
struct NoiseCase {
    double offset, scale, spread;
    int32_t seed;
    int octaves;
    double persistence;
    uint32_t flags;
};

// A rule has either a fixed fill ratio or a noise, and the presence of the noise decides which one
// is compared. Rows are written with fill() or noise() below, so that only one of the two is ever
// given.
struct DensityCase {
    float fill_ratio = 0;
    std::optional<NoiseCase> noise;
};

// The ratio is held as a float, so fill(0.1) stands for 0.1 rounded to float and is compared in
// that form.
DensityCase fill(float ratio) { return {ratio, std::nullopt}; }
// The flags can be left out because nearly every rule uses the defaults. Only rule 40, the marram
// grass, passes its own.
DensityCase noise(double offset, double scale, double spread, int32_t seed, int octaves,
                  double persistence, uint32_t flags = NOISE_DEFAULTS) {
    return {0, NoiseCase{offset, scale, spread, seed, octaves, persistence, flags}};
}

// The less common fields, with the values expected when a rule leaves them out, so {} in a row
// still checks them all. Rows name the members they set, and C++ requires those names in the order
// declared here: moving a member can stop rows such as {.offset = 1, .centred_x = true} from
// compiling.
struct Further {
    int height = 1, height_max = 0;
    int offset = 0;
    bool forced = false;
    bool centred_x = false, centred_z = false;
    bool random_rotation = false;
    // The neighbour condition: block names without prefix, and the number that goes with them.
    // Rows that set one set the other as well, as the logs do with 8; without a condition the list
    // is empty and the number is -1.
    std::vector<std::string> spawn_by;
    int num_spawn_by = -1;
    int param2 = 0, param2_max = 0;
};

// One expected rule. Rows fill the members by position, so their order here is the column order of
// both tables. The number counts from 1 and tells apart the rules with an empty name (1, 41 and 42
// of the general set). Blocks are written without the package prefix, while the rule's own name is
// written in full.
struct DecorationCase {
    int number;
    std::string name;
    DecorationType type;
    std::vector<std::string> place_on;
    int sidelen;
    DensityCase density;
    std::vector<std::string> biomes;
    int y_min, y_max;
    std::vector<std::string> what;  // block kinds, or the schematic file
    Further further;
};

// Puts the package prefix on every name and keeps the order, which counts when the lists are
// compared. An empty list stays empty, so a rule without spawn_by matches a row without it.
std::vector<std::string> full_list(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(full(n));
    return out;
}

// clang-format off
// number  name  kind  placed on  square side  density  biomes  heights  block or file  further
const DecorationCase MGV6[] = {
    {1, "default:papyrus", SIMPLE, {"dirt_with_grass"}, 16, noise(-0.3, 0.7, 100, 354, 3, 0.7), {}, 1, 1, {"papyrus"}, {.height = 2, .height_max = 4, .spawn_by = {"water_source"}, .num_spawn_by = 1}},
    {2, "default:cactus", SIMPLE, {"desert_sand"}, 16, noise(-0.012, 0.024, 100, 230, 3, 0.6), {}, 1, 30, {"cactus"}, {.height = 3, .height_max = 4}},
    {3, "default:grass_1", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_1"}, {}},
    {4, "default:grass_2", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_2"}, {}},
    {5, "default:grass_3", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_3"}, {}},
    {6, "default:grass_4", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_4"}, {}},
    {7, "default:grass_5", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_5"}, {}},
    {8, "default:dry_shrub", SIMPLE, {"desert_sand", "dirt_with_snow"}, 16, noise(0, 0.035, 100, 329, 3, 0.6), {}, 1, 30, {"dry_shrub"}, {.param2 = 4}},
};
// clang-format on

// clang-format off
const DecorationCase GENERAL[] = {
    {1, "", SIMPLE, {"dry_dirt_with_dry_grass"}, 4, noise(-1.5, -1.5, 200, 329, 4, 1), {"savanna"}, 1, 31000, {"dry_dirt"}, {.offset = -1, .forced = true}},
    {2, "default:apple_tree", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0.024, 0.015, 250, 2, 3, 0.66), {"deciduous_forest"}, 1, 31000, {"apple_tree.qdf"}, {.centred_x = true, .centred_z = true, .random_rotation = true}},
    {3, "default:apple_log", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0.0012, 0.0007, 250, 2, 3, 0.66), {"deciduous_forest"}, 1, 31000, {"apple_log.qdf"}, {.offset = 1, .centred_x = true, .random_rotation = true, .spawn_by = {"dirt_with_grass"}, .num_spawn_by = 8}},
    {4, "default:emergent_jungle_tree", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80, noise(0, 0.0025, 250, 2685, 3, 0.7), {"rainforest"}, 1, 32, {"emergent_jungle_tree.qdf"}, {.offset = -4, .centred_x = true, .centred_z = true, .random_rotation = true}},
    {5, "default:jungle_tree", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80, fill(0.1), {"rainforest"}, 1, 31000, {"jungle_tree.qdf"}, {.centred_x = true, .centred_z = true, .random_rotation = true}},
    {6, "default:jungle_tree(swamp)", SCHEMATIC, {"dirt"}, 16, noise(0, -0.1, 200, 354, 1, 0.5), {"rainforest_swamp"}, -1, 0, {"jungle_tree.qdf"}, {.centred_x = true, .centred_z = true, .random_rotation = true}},
    {7, "default:jungle_log", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80, fill(0.005), {"rainforest"}, 1, 31000, {"jungle_log.qdf"}, {.offset = 1, .centred_x = true, .random_rotation = true, .spawn_by = {"dirt_with_rainforest_litter"}, .num_spawn_by = 8}},
    {8, "default:pine_tree", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16, noise(0.01, 0.048, 250, 2, 3, 0.66), {"taiga", "coniferous_forest"}, 4, 31000, {"pine_tree.qdf"}, {.centred_x = true, .centred_z = true}},
    {9, "default:small_pine_tree", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16, noise(0.01, -0.048, 250, 2, 3, 0.66), {"taiga", "coniferous_forest"}, 4, 31000, {"small_pine_tree.qdf"}, {.centred_x = true, .centred_z = true}},
    {10, "default:pine_log", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 80, fill(0.0018), {"taiga", "coniferous_forest"}, 4, 31000, {"pine_log.qdf"}, {.offset = 1, .centred_x = true, .random_rotation = true, .spawn_by = {"dirt_with_snow", "dirt_with_coniferous_litter"}, .num_spawn_by = 8}},
    {11, "default:acacia_tree", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16, noise(0, 0.004, 300, 2, 3, 0.66), {"savanna"}, 1, 31000, {"acacia_tree.qdf"}, {.centred_x = true, .centred_z = true, .random_rotation = true}},
    {12, "default:acacia_log", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16, noise(0, 0.001, 250, 2, 3, 0.66), {"savanna"}, 1, 31000, {"acacia_log.qdf"}, {.offset = 1, .centred_x = true, .random_rotation = true, .spawn_by = {"dry_dirt_with_dry_grass"}, .num_spawn_by = 8}},
    {13, "default:aspen_tree", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0, -0.015, 250, 2, 3, 0.66), {"deciduous_forest"}, 1, 31000, {"aspen_tree.qdf"}, {.centred_x = true, .centred_z = true}},
    {14, "default:apple_tree(swamp)", SCHEMATIC, {"dirt_with_grass"}, 16, noise(-0.004, 0.01, 300, 24, 3, 0.66), {"grassland"}, 1, 31000, {"aspen_tree.qdf"}, {.centred_x = true, .centred_z = true}},
    {15, "default:aspen_log", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0, -0.0008, 250, 2, 3, 0.66), {"deciduous_forest"}, 1, 31000, {"aspen_log.qdf"}, {.offset = 1, .centred_x = true, .random_rotation = true, .spawn_by = {"dirt_with_grass"}, .num_spawn_by = 8}},
    {16, "default:large_cactus", SCHEMATIC, {"desert_sand"}, 16, noise(-0.0003, 0.0009, 200, 230, 3, 0.6), {"desert"}, 4, 31000, {"large_cactus.qdf"}, {.centred_x = true, .centred_z = true, .random_rotation = true}},
    {17, "default:cactus", SIMPLE, {"desert_sand"}, 16, noise(-0.0003, 0.0009, 200, 230, 3, 0.6), {"desert"}, 4, 31000, {"cactus"}, {.height = 2, .height_max = 5}},
    {18, "default:papyrus_on_dirt", SCHEMATIC, {"dirt"}, 16, noise(-0.3, 0.7, 200, 354, 3, 0.7), {"rainforest_swamp"}, 0, 0, {"papyrus_on_dirt.qdf"}, {}},
    {19, "default:papyrus_on_dry_dirt", SCHEMATIC, {"dry_dirt"}, 16, noise(-0.3, 0.7, 200, 354, 3, 0.7), {"savanna_shore"}, 0, 0, {"papyrus_on_dry_dirt.qdf"}, {}},
    {20, "default:bush", SCHEMATIC, {"dirt_with_grass"}, 16, noise(-0.004, 0.01, 100, 137, 3, 0.7), {"deciduous_forest"}, 1, 31000, {"bush.qdf"}, {.centred_x = true, .centred_z = true}},
    {21, "default:blueberry_bush", SCHEMATIC, {"dirt_with_grass", "dirt_with_snow"}, 16, noise(-0.004, 0.01, 100, 697, 3, 0.7), {"grassland", "snowy_grassland"}, 1, 31000, {"blueberry_bush.qdf"}, {.offset = 1, .centred_x = true, .centred_z = true}},
    {22, "default:acacia_bush", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16, noise(-0.004, 0.01, 100, 90155, 3, 0.7), {"savanna"}, 1, 31000, {"acacia_bush.qdf"}, {.centred_x = true, .centred_z = true}},
    {23, "default:pine_bush", SCHEMATIC, {"dirt_with_snow"}, 16, noise(-0.004, 0.01, 100, 137, 3, 0.7), {"taiga", "snowy_grassland"}, 4, 31000, {"pine_bush.qdf"}, {.centred_x = true, .centred_z = true}},
    {24, "default:pine_tree(snow)", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16, noise(-0.004, 0.01, 200, 137, 3, 0.7), {"snowy_grassland"}, 13, 31000, {"pine_tree.qdf"}, {.centred_x = true, .centred_z = true}},
    {25, "default:grass_5", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6), {"grassland", "deciduous_forest"}, 1, 31000, {"grass_5"}, {}},
    {26, "default:grass_4", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6), {"grassland", "deciduous_forest"}, 1, 31000, {"grass_4"}, {}},
    {27, "default:grass_3", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6), {"grassland", "deciduous_forest"}, 1, 31000, {"grass_3"}, {}},
    {28, "default:grass_2", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6), {"grassland", "deciduous_forest"}, 1, 31000, {"grass_2"}, {}},
    {29, "default:grass_1", SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6), {"grassland", "deciduous_forest"}, 1, 31000, {"grass_1"}, {}},
    {30, "default:dry_grass_5", SIMPLE, {"dry_dirt_with_dry_grass"}, 16, noise(0.01, 0.05, 200, 329, 3, 0.6), {"savanna"}, 1, 31000, {"dry_grass_5"}, {}},
    {31, "default:dry_grass_4", SIMPLE, {"dry_dirt_with_dry_grass"}, 16, noise(0.03, 0.03, 200, 329, 3, 0.6), {"savanna"}, 1, 31000, {"dry_grass_4"}, {}},
    {32, "default:dry_grass_3", SIMPLE, {"dry_dirt_with_dry_grass"}, 16, noise(0.05, 0.01, 200, 329, 3, 0.6), {"savanna"}, 1, 31000, {"dry_grass_3"}, {}},
    {33, "default:dry_grass_2", SIMPLE, {"dry_dirt_with_dry_grass"}, 16, noise(0.07, -0.01, 200, 329, 3, 0.6), {"savanna"}, 1, 31000, {"dry_grass_2"}, {}},
    {34, "default:dry_grass_1", SIMPLE, {"dry_dirt_with_dry_grass"}, 16, noise(0.09, -0.03, 200, 329, 3, 0.6), {"savanna"}, 1, 31000, {"dry_grass_1"}, {}},
    {35, "default:fern_3", SIMPLE, {"dirt_with_coniferous_litter"}, 16, noise(0, 0.2, 100, 14936, 3, 0.7), {"coniferous_forest"}, 6, 31000, {"fern_3"}, {}},
    {36, "default:fern_2", SIMPLE, {"dirt_with_coniferous_litter"}, 16, noise(0, 0.2, 100, 801, 3, 0.7), {"coniferous_forest"}, 6, 31000, {"fern_2"}, {}},
    {37, "default:fern_1", SIMPLE, {"dirt_with_coniferous_litter"}, 16, noise(0, 0.2, 100, 5, 3, 0.7), {"coniferous_forest"}, 6, 31000, {"fern_1"}, {}},
    {38, "default:junglegrass", SIMPLE, {"dirt_with_rainforest_litter"}, 80, fill(0.1), {"rainforest"}, 1, 31000, {"junglegrass"}, {}},
    {39, "default:dry_shrub", SIMPLE, {"desert_sand", "sand", "silver_sand"}, 16, noise(0, 0.02, 200, 329, 3, 0.6), {"desert", "sandstone_desert", "cold_desert"}, 2, 31000, {"dry_shrub"}, {.param2 = 4}},
    {40, "default:marram_grass", SIMPLE, {"sand"}, 4, noise(-0.7, 4, 16, 513337, 1, 0, NOISE_ABSVALUE | NOISE_EASED), {"coniferous_forest_dunes", "grassland_dunes"}, 4, 6, {"marram_grass_1", "marram_grass_2", "marram_grass_3"}, {}},
    {41, "", SIMPLE, {"permafrost_with_stones"}, 4, noise(-0.8, 2, 100, 53995, 3, 1), {"tundra"}, 2, 50, {"permafrost_with_moss"}, {.offset = -1, .forced = true}},
    {42, "", SIMPLE, {"permafrost_with_moss", "permafrost_with_stones", "stone", "gravel"}, 4, noise(0, 1, 100, 172555, 3, 1), {"tundra", "tundra_beach"}, 1, 50, {"snow"}, {}},
    {43, "default:corals", SIMPLE, {"sand"}, 4, noise(-4, 4, 50, 7013, 3, 0.7), {"desert_ocean", "savanna_ocean", "rainforest_ocean"}, -8, -2, {"coral_green", "coral_pink", "coral_cyan", "coral_brown", "coral_orange", "coral_skeleton"}, {.offset = -1, .forced = true}},
    {44, "default:kelp", SIMPLE, {"sand"}, 16, noise(-0.04, 0.1, 200, 87112, 3, 0.7), {"taiga_ocean", "snowy_grassland_ocean", "grassland_ocean", "coniferous_forest_ocean", "deciduous_forest_ocean", "sandstone_desert_ocean", "cold_desert_ocean"}, -10, -5, {"sand_with_kelp"}, {.offset = -1, .forced = true, .param2 = 48, .param2_max = 96}},
};
// clang-format on

void expect_rule(const DecorationDef& d, const DecorationCase& c,
                 const std::filesystem::path& schematics) {
    // Names the rule in every failure below. The number is needed because some rules have no name,
    // and others differ only by a digit, such as the grasses.
    SCOPED_TRACE("rule " + std::to_string(c.number) + " \"" + c.name + "\"");
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.deco_type, c.type);
    EXPECT_EQ(d.place_on, full_list(c.place_on));
    EXPECT_EQ(d.sidelen, c.sidelen);
    // The row decides which kind of density to expect. For a noise rule the fill ratio isn't
    // looked at; for a fill rule the noise has to be absent.
    if (c.density.noise) {
        // The next line reads through this value, so the check must leave the function when it
        // fails. It leaves only expect_rule, and the caller's loop goes on to the next rule. The
        // macro also needs the function to return void.
        ASSERT_TRUE(d.noise_params);
        const NoiseParams& np = *d.noise_params;
        const NoiseCase& n = *c.density.noise;
        // These are exact comparisons of doubles. A value such as 0.7 that had passed through a
        // float on its way would no longer be equal.
        EXPECT_EQ(np.offset, n.offset);
        EXPECT_EQ(np.scale, n.scale);
        EXPECT_EQ(np.spread.x, n.spread);
        EXPECT_EQ(np.spread.y, n.spread);
        EXPECT_EQ(np.spread.z, n.spread);
        EXPECT_EQ(np.seed, n.seed);
        EXPECT_EQ(np.octaves, n.octaves);
        EXPECT_EQ(np.persistence, n.persistence);
        EXPECT_EQ(np.flags, n.flags);
    } else {
        EXPECT_FALSE(d.noise_params);
        EXPECT_EQ(d.fill_ratio, c.density.fill_ratio);
    }
    // Biome names have no package prefix, so they are compared as written. Order counts here too.
    // In the v6 table every list is empty, which matches a set without biomes.
    EXPECT_EQ(d.biomes, c.biomes);
    EXPECT_EQ(d.y_min, c.y_min);
    EXPECT_EQ(d.y_max, c.y_max);
    const Further& f = c.further;
    EXPECT_EQ(d.place_offset_y, f.offset);
    EXPECT_EQ(d.flags.force_placement, f.forced);
    EXPECT_EQ(d.flags.place_center_x, f.centred_x);
    EXPECT_EQ(d.flags.place_center_z, f.centred_z);
    // No row of either table has a column for these flags, so they must be off for every rule. A
    // rule that needs one of them needs a new member in Further first.
    EXPECT_FALSE(d.flags.place_center_y);
    EXPECT_FALSE(d.flags.all_floors || d.flags.all_ceilings || d.flags.liquid_surface);
    EXPECT_EQ(d.spawn_by, full_list(f.spawn_by));
    EXPECT_EQ(d.num_spawn_by, f.num_spawn_by);
    // Only the fields of the rule's own kind are compared: block list, height and param2 for
    // single blocks; file, rotation and replacements for schematics.
    if (c.type == SIMPLE) {
        EXPECT_EQ(d.decoration, full_list(c.what));
        EXPECT_EQ(d.height, f.height);
        EXPECT_EQ(d.height_max, f.height_max);
        EXPECT_EQ(d.param2, f.param2);
        EXPECT_EQ(d.param2_max, f.param2_max);
    } else {
        // A schematic row holds exactly one entry in "what", the file name, and front() needs it
        // to be there. Comparing as paths goes by their parts, so a doubled separator makes no
        // difference.
        EXPECT_EQ(std::filesystem::path(d.schematic), schematics / c.what.front());
        EXPECT_NE(d.schematic_data, nullptr);
        // There are just two cases: random rotation or none. The pines and aspens, for example,
        // are expected at R0.
        EXPECT_EQ(d.rotation, f.random_rotation ? Rotation::Random : Rotation::R0);
        EXPECT_TRUE(d.replacements.empty());
    }
}

std::filesystem::path schematics_folder(TestGame& g) {
    return g.game().package_folder("default") / "schematics";
}

TEST(DecorationsV6, EightSingleBlockRulesWithoutBiomes) {
    auto g = load_default("v6");
    const std::vector<DecorationDef>& rules = registries(*g).registered_decorations();
    // Guards the indexing below. Rule numbers start at 1, so rule 8 is found at index 7, and a
    // shorter list would be read past its end.
    ASSERT_EQ(rules.size(), std::size(MGV6));
    for (const DecorationCase& c : MGV6)
        expect_rule(rules[c.number - 1], c, schematics_folder(*g));
}

TEST(DecorationsGeneral, FortyFourRulesInRegistrationOrder) {
    // The chunk size of 5 is given because the number of rules depends on it: here all 44 are
    // registered and number - 1 is the index of each. With 4, as in the next test, one is left
    // out.
    auto g = load_default("biomes", 5);
    const std::vector<DecorationDef>& rules = registries(*g).registered_decorations();
    ASSERT_EQ(rules.size(), std::size(GENERAL));
    for (const DecorationCase& c : GENERAL)
        expect_rule(rules[c.number - 1], c, schematics_folder(*g));
    int simple = 0, schematic = 0;
    // The conditional picks one of the two counters itself, not a copy, so the increment lands in
    // the right one.
    for (const DecorationDef& d : rules) ++(d.deco_type == SIMPLE ? simple : schematic);
    EXPECT_EQ(simple, 22);
    EXPECT_EQ(schematic, 22);
}

// Shows that the small chunk size drops that single rule and leaves the order and fields of the
// other 43 as they were.
TEST(DecorationsGeneral, SmallChunksLeaveOutOnlyTheEmergentJungleTree) {
    auto g = load_default("biomes", 4);
    const std::vector<DecorationDef>& rules = registries(*g).registered_decorations();
    ASSERT_EQ(rules.size(), std::size(GENERAL) - 1);
    // Counts the registered rules apart from the table, since the numbers no longer fit after the
    // gap. Rule 3 is still at index 2, but rule 4 is skipped, so rule 5 is found at index 3.
    size_t i = 0;
    for (const DecorationCase& c : GENERAL) {
        if (c.name == "default:emergent_jungle_tree") continue;
        expect_rule(rules[i++], c, schematics_folder(*g));
    }
}

TEST(DecorationsGeneral, BiomeListsNameTwentySixBiomesOfTheSet) {
    auto g = load_default("biomes");
    const MapgenRegistry& r = registries(*g);
    std::set<std::string> named;
    // Gathers the biome names over all rules. An empty list isn't allowed in this set, so each
    // rule has to say where it grows, unlike the rules of v6.
    for (const DecorationDef& d : r.registered_decorations()) {
        EXPECT_FALSE(d.biomes.empty()) << d.name;
        named.insert(d.biomes.begin(), d.biomes.end());
    }
    // The 43 biomes divide into these 26, the 12 under biomes and the 5 named at the end of this
    // test, which no rule mentions. A rule for a new biome changes this count.
    EXPECT_EQ(named.size(), 26u);
    for (const std::string& b : named) {
        // A misspelt biome in a rule shows up here, as the registry has no id for it.
        EXPECT_TRUE(r.get_biome_id(b)) << b;
        EXPECT_EQ(b.find("_under"), std::string::npos) << b;
    }
    for (const char* never : {"icesheet", "icesheet_ocean", "tundra_highland", "tundra_ocean",
                              "deciduous_forest_shore"})
        EXPECT_EQ(named.count(never), 0u) << never;
}

// --- the schematic files ---------------------------------------------------------------------

std::optional<Schematic> read_schematic(const std::filesystem::path& path) {
    // Binary mode, so that no platform changes line-end bytes inside the data before it is
    // decoded.
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives no value, and the callers stop on that with ASSERT_TRUE
    // before they read from the schematic.
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return decode_schematic(bytes.str());
}

TEST(DecorationSchematics, NineteenFilesThatSuitTheirPlacements) {
    auto g = load_default("biomes");
    const std::filesystem::path folder = schematics_folder(*g);
    // Rules by file name, without the folder. Where rules share a file the later one replaces the
    // earlier. The pointers lead into the registry's list, so the game g must live as long as the
    // map is used.
    std::map<std::string, const DecorationDef*> by_file;
    for (const DecorationDef& d : registries(*g).registered_decorations())
        if (d.deco_type == SCHEMATIC)
            by_file[std::filesystem::path(d.schematic).filename().string()] = &d;
    // 22 schematic rules use 19 files, because three are used twice: jungle_tree.qdf by rules 5
    // and 6, pine_tree.qdf by 8 and 24, and aspen_tree.qdf by 13 and 14.
    ASSERT_EQ(by_file.size(), 19u);

    const Registry& reg = g->server().registry();
    for (const auto& [file, rule] : by_file) {
        SCOPED_TRACE(file);
        const std::optional<Schematic> s = read_schematic(folder / file);
        ASSERT_TRUE(s);
        // Reads the file again on its own and compares it with what the rule holds, so the data in
        // use is the whole file, unchanged.
        EXPECT_EQ(*s, *rule->schematic_data);
        // Centring is exact on an odd side.
        if (rule->flags.place_center_x) {
            // A side of 5 has a middle cell with two on each side of it; a side of 4 has none. The
            // check applies only to an axis the rule centres on: logs are centred on x alone, so
            // their z side may be even.
            EXPECT_EQ(s->size.x % 2, 1);
        }
        if (rule->flags.place_center_z) {
            EXPECT_EQ(s->size.z % 2, 1);
        }
        // Every block a file names must be registered in the game, so renaming a block means
        // changing the files that use it too.
        for (const std::string& n : s->names) EXPECT_NE(reg.find_node(n), nullptr) << n;
    }
    // This 32 is the number of layers in the schematic. The 32 in the table's rule 4 is something
    // else, the highest place the rule applies. The lookup adds a null entry for an unknown key,
    // so the file names here and below must be among the 19.
    EXPECT_EQ(by_file["emergent_jungle_tree.qdf"]->schematic_data->size.y, 32);
    // Fallen logs lie on the ground: one layer, one cell above the surface.
    for (const char* log : {"apple_log.qdf", "jungle_log.qdf", "pine_log.qdf", "acacia_log.qdf",
                            "aspen_log.qdf"})
        EXPECT_EQ(by_file[log]->schematic_data->size.y, 1) << log;
}

// The papyrus files keep the surface block at their bottom layer and stand papyrus on it.
TEST(DecorationSchematics, PapyrusStandsOnTheSurfaceBlock) {
    auto g = load_default("biomes");
    for (const char* file : {"papyrus_on_dirt.qdf", "papyrus_on_dry_dirt.qdf"}) {
        SCOPED_TRACE(file);
        const std::optional<Schematic> s = read_schematic(schematics_folder(*g) / file);
        ASSERT_TRUE(s);
        // Both files are a single column of cells. The lines below look only at x = 0 and z = 0,
        // which covers the whole schematic only if both sides are 1.
        ASSERT_EQ(s->size.x, 1);
        ASSERT_EQ(s->size.z, 1);
        // The mask takes the probability out of the byte, so any other bit set in it doesn't
        // disturb the comparison. "Never" means the cell isn't written, which is how the dirt
        // already in the world stays in place.
        EXPECT_EQ(s->probs[s->index(0, 0, 0)] & SCHEMATIC_PROB_MASK, SCHEMATIC_PROB_NEVER);
        // Starts at level 1, as level 0 is the cell left alone. Each cell holds an id that points
        // into the file's own list of names, hence the double lookup.
        for (int y = 1; y < s->size.y; ++y)
            EXPECT_EQ(s->names[s->ids[s->index(0, y, 0)]], "default:papyrus") << "level " << y;
    }
}

}  // namespace
}  // namespace tessera
