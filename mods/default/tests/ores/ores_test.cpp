/*
 * Checks the ores and storage blocks of the default package: their definitions, what they drop,
 * which picks dig them and how the mese block lights a room. A shared table holds the expected
 * fields, and one test walks through it with a single game. The digging tests feed block groups
 * into the dig calculation, first with hand-built capabilities and then with those of the real
 * pickaxes. The light test builds a closed room and reads light levels as the block in its middle
 * changes. Each test creates its own game, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/dig.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/tests/terrain/sandbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

using default_test::node;

// One expected row. The fields are filled by position, so a new field or a changed order has to be
// carried through the whole table.
struct OreCase {
    const char* name;
    const char* description;
    const char* texture;
    Groups groups;
    const char* drop;  // nullptr: the block itself
    bool metal;        // metal sounds, else stone
    bool ground;
    int light;
};

// name  description  texture  groups  drop  metal ground light
// clang-format off
const OreCase kCases[] = {
    {"default:stone_with_coal", "Coal Ore", "default_stone.png^default_mineral_coal.png",
     {{"cracky", 3}}, "default:coal_lump", false, true, 0},
    {"default:coalblock", "Coal Block", "default_coal_block.png", {{"cracky", 3}}, nullptr, false,
     false, 0},
    {"default:stone_with_iron", "Iron Ore", "default_stone.png^default_mineral_iron.png",
     {{"cracky", 2}}, "default:iron_lump", false, true, 0},
    {"default:steelblock", "Steel Block", "default_steel_block.png", {{"cracky", 1}, {"level", 2}},
     nullptr, true, false, 0},
    {"default:stone_with_copper", "Copper Ore", "default_stone.png^default_mineral_copper.png",
     {{"cracky", 2}}, "default:copper_lump", false, true, 0},
    {"default:copperblock", "Copper Block", "default_copper_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, true, false, 0},
    {"default:stone_with_tin", "Tin Ore", "default_stone.png^default_mineral_tin.png",
     {{"cracky", 2}}, "default:tin_lump", false, true, 0},
    {"default:tinblock", "Tin Block", "default_tin_block.png", {{"cracky", 1}, {"level", 2}},
     nullptr, true, false, 0},
    {"default:bronzeblock", "Bronze Block", "default_bronze_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, true, false, 0},
    {"default:stone_with_mese", "Mese Ore", "default_stone.png^default_mineral_mese.png",
     {{"cracky", 1}}, "default:mese_crystal", false, true, 0},
    {"default:mese", "Mese Block", "default_mese_block.png", {{"cracky", 1}, {"level", 2}},
     nullptr, false, true, 3},
    {"default:stone_with_gold", "Gold Ore", "default_stone.png^default_mineral_gold.png",
     {{"cracky", 2}}, "default:gold_lump", false, true, 0},
    {"default:goldblock", "Gold Block", "default_gold_block.png", {{"cracky", 1}}, nullptr, true,
     false, 0},
    {"default:stone_with_diamond", "Diamond Ore", "default_stone.png^default_mineral_diamond.png",
     {{"cracky", 1}}, "default:diamond", false, true, 0},
    {"default:diamondblock", "Diamond Block", "default_diamond_block.png",
     {{"cracky", 1}, {"level", 3}}, nullptr, false, false, 0},
};
// clang-format on

TEST(OreCatalogue, EveryKindHasTheFieldsOfItsRow) {
    TestGame g({.packages = {"default"}});
    for (const OreCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const NodeDef& def = node(g, c.name);
        EXPECT_EQ(g.server().registry().owner_of(c.name), "default");
        EXPECT_EQ(def.description, c.description);
        // Must hold before tiles[0] is read; as an assertion it ends the test instead of indexing
        // an empty list.
        ASSERT_EQ(def.tiles.size(), 1u);
        EXPECT_EQ(def.tiles[0].name, c.texture);
        EXPECT_EQ(def.groups, c.groups);
        EXPECT_EQ(def.sounds, c.metal ? node_sound_metal_defaults() : node_sound_stone_defaults());
        EXPECT_EQ(def.is_ground_content, c.ground);
        EXPECT_EQ(def.light_source, c.light);
        // The paramtype follows from the light column: the mese block with light 3 expects
        // "light", and the rows with 0 expect an empty string.
        EXPECT_EQ(def.paramtype, c.light > 0 ? "light" : "");
        EXPECT_EQ(def.drawtype, "normal");
        EXPECT_TRUE(def.walkable);
        EXPECT_EQ(def.paramtype2, "");
        EXPECT_FALSE(def.group("flammable"));

        SequenceRandom rng;
        const auto drops = g.drops(c.name, rng);
        ASSERT_EQ(drops.size(), 1u);
        // A null drop column means the block's own name is expected, so coalblock drops
        // default:coalblock while stone_with_coal drops default:coal_lump. The whole string is
        // compared, so only the bare item name passes.
        EXPECT_EQ(drops[0].to_string(), c.drop ? c.drop : c.name);
    }
}

// Pickaxe-like capabilities digging cracky 1 to 3 up to a maximum level.
ToolCapabilities pick(int maxlevel) {
    ToolCapabilities caps;
    // Times for the ratings 1, 2 and 3 are all present, so among cracky blocks only maxlevel
    // decides the outcome of these tests.
    caps.groupcaps["cracky"] = GroupCap{{{1, 4.0}, {2, 2.0}, {3, 1.0}}, 20, maxlevel};
    return caps;
}

// The level group sets the bar. Steelblock has level 2, so it yields to a pick of level 2 but not
// 0; goldblock has no level and yields to both; diamondblock has level 3 and needs the pick of
// level 3.
TEST(OreDigging, StorageBlockLevelsDecideWhichPicksDigThem) {
    TestGame g({.packages = {"default"}});
    struct Case {
        const char* name;
        bool level2_pick;  // digs with a maximum level of 2
        bool level0_pick;
    };
    const Case cases[] = {
        {"default:steelblock", true, false},    {"default:copperblock", true, false},
        {"default:tinblock", true, false},      {"default:bronzeblock", true, false},
        {"default:mese", true, false},          {"default:goldblock", true, true},
        {"default:diamondblock", false, false}, {"default:stone_with_diamond", true, true},
    };
    for (const Case& c : cases) {
        const Groups& groups = node(g, c.name).groups;
        EXPECT_EQ(get_dig_params(groups, pick(2)).diggable, c.level2_pick) << c.name;
        EXPECT_EQ(get_dig_params(groups, pick(0)).diggable, c.level0_pick) << c.name;
        // Needs no column in the table, because a maximum level of 3 covers the highest level used
        // by these blocks.
        EXPECT_TRUE(get_dig_params(groups, pick(3)).diggable) << c.name;
    }
}

TEST(OreDigging, TheBasePickaxesDigTheStorageBlocksByTheirLevels) {
    TestGame g({.packages = {"default"}});
    const Registry& reg = g.server().registry();
    // Goldblock has no level group, yet it belongs in this list because the expected results for
    // the six pickaxes below are the same as for the level 2 blocks.
    const char* level2_blocks[] = {"default:steelblock", "default:copperblock",
                                   "default:tinblock",   "default:bronzeblock",
                                   "default:goldblock",  "default:mese"};
    // Looks up the capabilities through the registry from the item name, so the real tool
    // definitions are tested. The parameter named pick hides the function of that name inside the
    // lambda.
    auto digs = [&](const char* pick, const char* block) {
        return get_dig_params(node(g, block).groups,
                              effective_tool_capabilities(ItemStack(pick), reg))
            .diggable;
    };
    for (const char* pick : {"default:pick_bronze", "default:pick_steel"}) {
        for (const char* block : level2_blocks) EXPECT_TRUE(digs(pick, block)) << pick << block;
        // Diamondblock shares the rating cracky 1 with the blocks above, so the refusal comes from
        // its level 3 and not from the rating.
        EXPECT_FALSE(digs(pick, "default:diamondblock")) << pick;
    }
    for (const char* pick : {"default:pick_mese", "default:pick_diamond"}) {
        for (const char* block : level2_blocks) EXPECT_TRUE(digs(pick, block)) << pick << block;
        EXPECT_TRUE(digs(pick, "default:diamondblock")) << pick;
    }
    // Neither digs any block rated cracky 1.
    for (const char* pick : {"default:pick_wood", "default:pick_stone"}) {
        for (const char* block : level2_blocks) EXPECT_FALSE(digs(pick, block)) << pick << block;
        // The two ores have no level group, so a refusal here shows that the rating alone is out
        // of reach for these picks.
        for (const char* block : {"default:diamondblock", "default:stone_with_mese",
                                  "default:stone_with_diamond"})
            EXPECT_FALSE(digs(pick, block)) << pick << block;
    }
}

TEST(OreLight, AMeseBlockGlowsInADarkRoom) {
    TestGame g({.packages = {"default"}, .mg_name = "singlenode"});
    g.emerge({-8, -8, -8}, {8, 8, 8});
    // Fills a solid cube of 7 cells a side and then hollows out 5, leaving a stone shell one cell
    // thick. In the reverse order the stone would fill the room again.
    g.fill({-3, -3, -3}, {3, 3, 3}, "default:stone");
    g.fill({-2, -2, -2}, {2, 2, 2}, "air");
    Server& s = g.server();
    // Computed once, after the room is finished. No recompute follows the later set_node calls, so
    // the readings after them also show that changing a block updates the light around it.
    s.lighting().recompute_light({-8, -8, -8}, {8, 8, 8});
    // The second argument is the time of day, 0.5 being noon, so a zero proves that no daylight
    // gets through the shell. Without this baseline the readings below could not be credited to
    // the block.
    ASSERT_EQ(s.lighting().get_node_light({1, 0, 0}, 0.5), 0);

    ASSERT_TRUE(s.world().set_node({0, 0, 0}, Node{"default:mese"}));
    // The block's own cell has its light source value, and each step away costs one: 3, 2, 1. The
    // cell at x = 2 is the last air cell before the wall.
    EXPECT_EQ(s.lighting().get_node_light({0, 0, 0}, 0.5), 3);
    EXPECT_EQ(s.lighting().get_node_light({1, 0, 0}, 0.5), 2);
    EXPECT_EQ(s.lighting().get_node_light({2, 0, 0}, 0.5), 1);

    // A storage block that does not shine keeps the room dark.
    ASSERT_TRUE(s.world().set_node({0, 0, 0}, Node{"default:diamondblock"}));
    // This cell read 2 a moment ago, so the zero also shows that the light of the replaced mese
    // block is taken away again.
    EXPECT_EQ(s.lighting().get_node_light({1, 0, 0}, 0.5), 0);
}

}  // namespace
}  // namespace tessera
