/*
 * Covers how a block's param2 value is turned and mirrored, how door halves swap names under
 * mirroring, and which item a player is asked for when a block has to be supplied. The rotation
 * checks go from single turns through the mirror lists to complete rows of rotation_table, which
 * combine both. The supply checks use the whole game for real blocks and a small game with made-up
 * nodes for the different kinds of drop.
 */
#include <gtest/gtest.h>

#include "engine/content/drops.h"
#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::add_node;
using testing::game_with;
using testing::id;
using testing::package_of;
using testing::whole_game;

TEST(Rotation, FourQuarterTurnsAreTheIdentity) {
    // The second number is how many values the mode has: 24 for facedir and 6 for wallmounted.
    for (const auto& [mode, size] : {std::pair{"facedir", 24}, std::pair{"wallmounted", 6}}) {
        for (int v = 0; v < size; ++v) {
            const std::vector<int> turned = HandleSchematics::get_param2_rotated(mode, v);
            // At least four, not exactly four: a facedir result carries a fifth value, a
            // wallmounted one does not. Index 3 is read below, so a shorter result has to end the
            // test.
            ASSERT_GE(turned.size(), 4u);
            EXPECT_EQ(turned[0], v);
            // the value of r = 3 turned once more gives the value of r = 0
            EXPECT_EQ(HandleSchematics::get_param2_rotated(mode, turned[3])[1], v) << mode << v;
        }
    }
    // Values 20 to 23 turn downwards, 20, 23, 22, 21, while 0 to 3 turn upwards. A plain addition
    // within the group of four would be wrong here.
    EXPECT_EQ(HandleSchematics::get_param2_rotated("facedir", 20)[1], 23);
    EXPECT_EQ(HandleSchematics::get_param2_rotated("facedir", 7),
              (std::vector<int>{7, 12, 9, 18, 1}));
    // The four side values run in the cycle 2, 5, 3, 4 and back to 2, not in numeric order.
    EXPECT_EQ(HandleSchematics::get_param2_rotated("wallmounted", 2),
              (std::vector<int>{2, 5, 3, 4}));
    // A mode other than the two above leaves the value alone and repeats it for each of the four
    // turns.
    EXPECT_EQ(HandleSchematics::get_param2_rotated("degrotate", 9), (std::vector<int>{9, 9, 9, 9}));
}

TEST(Rotation, TheMirrorLists) {
    const auto& mirror = package_of(whole_game()).mirror_facedir;
    // Applying the first mirror list twice must give back each value.
    for (int v = 0; v < 24; ++v) EXPECT_EQ(mirror[0][static_cast<size_t>(mirror[0][v])], v) << v;
    // Not its own inverse in the side groups: 13 -> 17 -> 15 -> 19 -> 13.
    EXPECT_EQ(mirror[1][17], 15);
    EXPECT_EQ(mirror[1][15], 19);
    EXPECT_EQ(mirror[1][19], 13);
    EXPECT_EQ(mirror[1][13], 17);
    // Within the same second list, 12 and 16 do swap, so the four-step cycle above holds for its
    // own values and not for the whole list.
    EXPECT_EQ(mirror[1][12], 16);
    EXPECT_EQ(mirror[1][16], 12);
}

TEST(Rotation, TableRows) {
    const auto& table = package_of(whole_game()).rotation_table;
    EXPECT_EQ(table.at("facedir").size(), 24u);
    EXPECT_EQ(table.at("wallmounted").size(), 6u);
    struct Row {
        const char* mode;
        int value;
        // The index is the number of quarter turns. The first number of each triple is the turned
        // value without mirroring: for facedir 1 they read 1, 2, 3, 0, and for wallmounted 2 they
        // read 2, 5, 3, 4, as get_param2_rotated gives them. Wallmounted 0 and 1 stay the same
        // under every turn and mirror.
        std::array<RotationTriple, 4> triples;
    };
    const std::vector<Row> rows = {
        {"facedir", 0, {{{0, 0, 2}, {1, 1, 3}, {2, 2, 0}, {3, 3, 1}}}},
        {"facedir", 1, {{{1, 3, 1}, {2, 0, 2}, {3, 1, 3}, {0, 2, 0}}}},
        {"facedir", 5, {{{5, 7, 9}, {14, 14, 18}, {11, 11, 7}, {16, 16, 12}}}},
        {"facedir", 13, {{{13, 17, 13}, {10, 6, 10}, {19, 13, 19}, {4, 8, 4}}}},
        {"facedir", 20, {{{20, 20, 22}, {23, 23, 21}, {22, 22, 20}, {21, 21, 23}}}},
        {"wallmounted", 0, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
        {"wallmounted", 1, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}},
        {"wallmounted", 2, {{{2, 3, 2}, {5, 4, 5}, {3, 2, 3}, {4, 5, 4}}}},
        {"wallmounted", 4, {{{4, 4, 5}, {2, 2, 3}, {5, 5, 4}, {3, 3, 2}}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(table.at(r.mode).at(static_cast<size_t>(r.value)), r.triples)
            << r.mode << r.value;
    // With no turn, the second number is the entry of the second mirror list, so 17 gives 15 and
    // 15 gives 19, as in the cycle checked above.
    EXPECT_EQ(table.at("facedir")[17][0][1], 15);
    EXPECT_EQ(table.at("facedir")[15][0][1], 19);
}

TEST(Rotation, MirroredDoorsGoBothWays) {
    const auto& mirrored = package_of(whole_game()).mirrored_node;
    EXPECT_EQ(mirrored.at("doors:door_wood_b_1"), "doors:door_wood_b_2");
    EXPECT_EQ(mirrored.at("doors:door_wood_b_2"), "doors:door_wood_b_1");
    EXPECT_EQ(mirrored.at("doors:door_obsidian_glass_t_2"), "doors:door_obsidian_glass_t_1");
    // Each pair is entered in both directions, so sixteen entries stand for eight pairs.
    EXPECT_EQ(mirrored.size(), 16u);
}

TEST(Rotation, AnAliasedDoorNameAddsItsTargetAsWell) {
    auto g = game_with(
        [](Registry& reg) {
            add_node(reg, "test:steel_door_left");
            reg.register_alias("doors:door_steel_b_1", "test:steel_door_left");
        },
        false);
    const auto& mirrored = package_of(*g).mirrored_node;
    EXPECT_EQ(mirrored.at("doors:door_steel_b_1"), "doors:door_steel_b_2");
    EXPECT_EQ(mirrored.at("test:steel_door_left"), "doors:door_steel_b_2");
    // The aliased name and its target both lead to the right-hand part, but the way back names the
    // target, test:steel_door_left, and not the alias.
    EXPECT_EQ(mirrored.at("doors:door_steel_b_2"), "test:steel_door_left");
}

TEST(PlayerCanProvide, WhatAPlayerIsAskedFor) {
    TestGame& g = whole_game();
    HandleSchematics& hs = package_of(g);
    struct Case {
        const char* wanted;
        const char* asked;
    };
    // The answer can come from several places: the block itself for stone and clay, the first
    // stage or seed for plants, the drop for grassy dirt and coal ore, a bucket for liquids. The
    // upper door part is renamed to doors:hidden first and so asks for nothing. An unknown name
    // comes back unchanged.
    const std::vector<Case> cases = {
        {"default:stone", "default:stone"},
        {"default:clay", "default:clay"},
        {"default:grass_3", "default:grass_1"},
        {"farming:wheat_5", "farming:seed_wheat"},
        {"farming:cotton_8", "farming:seed_cotton"},
        {"default:dirt_with_grass", "default:dirt"},
        {"default:stone_with_coal", "default:coal_lump"},
        {"default:water_source", "bucket:bucket_water"},
        {"default:lava_source", "bucket:bucket_lava"},
        {"doors:door_wood_a", "doors:door_wood"},
        {"doors:hidden", ""},
        {"doors:door_wood_t_1", ""},
        {"nowhere:thing", "nowhere:thing"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hs.get_what_player_can_provide(c.wanted), c.asked) << c.wanted;
    // A drop that is a list of items names no item: the block itself.
    size_t lists = 0;
    for (const NodeDef* def : g.server().registry().all_nodes()) {
        // Blocks listed in the other three tables are left out, since those tables can decide the
        // answer before the drop is looked at.
        if (def->drop.kind == DropSpec::Kind::Table &&
            !hs.direct_instead_of_drop.count(def->name) &&
            !hs.player_can_provide.by_name.count(def->name) &&
            !hs.global_replacement_table.count(def->name)) {
            EXPECT_EQ(hs.get_what_player_can_provide(def->name), def->name);
            ++lists;
        }
    }
    // Shows that the loop found at least one such block, as it would otherwise pass without
    // checking anything.
    EXPECT_GT(lists, 0u);
}

TEST(PlayerCanProvide, OnlyAPlainItemNameIsADrop) {
    auto g = game_with(
        [](Registry& reg) {
            auto with_drop = [&reg](const char* name, DropSpec drop) {
                NodeDef def;
                // The leading colon is not part of the registered name; the lookups below use the
                // name without it.
                def.name = std::string(":") + name;
                def.drop = std::move(drop);
                reg.register_node(def);
            };
            with_drop("test:counted", DropSpec::item("default:dirt 2"));
            with_drop("test:nothing", DropSpec::nothing());
            with_drop("test:unknown", DropSpec::item("nowhere:thing"));
            with_drop("test:plain", DropSpec::item("default:dirt"));
        },
        false, {"default"});
    HandleSchematics& hs = package_of(*g);
    // An amount in the drop, "default:dirt 2", keeps it from being a plain item name, so the block
    // itself is asked for. The same happens when the dropped item does not exist. A drop of
    // nothing is different and gives an empty answer.
    EXPECT_EQ(hs.get_what_player_can_provide("test:counted"), "test:counted");
    EXPECT_EQ(hs.get_what_player_can_provide("test:nothing"), "");
    EXPECT_EQ(hs.get_what_player_can_provide("test:unknown"), "test:unknown");
    EXPECT_EQ(hs.get_what_player_can_provide("test:plain"), "default:dirt");
    // A counted drop makes no also-acceptable relation; a plain one both ways.
    EXPECT_EQ(hs.also_acceptable.count(id(*g, "test:counted")), 0u);
    EXPECT_EQ(hs.also_acceptable.at(id(*g, "test:plain")).is_ok.count(id(*g, "default:dirt")), 1u);
    EXPECT_EQ(hs.also_acceptable.at(id(*g, "default:dirt")).is_ok.count(id(*g, "test:plain")), 1u);
}

// All stages map to the id of the seed, and the seed maps to itself, so two stages can be compared
// by looking up both ids. Cotton must lead to another id than wheat, or different crops would pass
// as one plant.
TEST(PlayerCanProvide, StagesOfOnePlantShareAnId) {
    TestGame& g = whole_game();
    const auto& by_id = package_of(g).player_can_provide.by_id;
    const ContentId seed = id(g, "farming:seed_wheat");
    for (const char* name : {"farming:wheat_3", "farming:wheat_8", "farming:seed_wheat"})
        EXPECT_EQ(by_id.at(id(g, name)), seed) << name;
    EXPECT_EQ(by_id.at(id(g, "default:grass_5")), id(g, "default:grass_1"));
    EXPECT_NE(by_id.at(id(g, "farming:cotton_3")), seed);
    // Buckets are items: no id entry for the liquids.
    EXPECT_EQ(by_id.count(id(g, "default:water_source")), 0u);
}

}  // namespace
}  // namespace tessera::handle_schematics
