/*
 * Checks the decorative and miscellaneous blocks of the default package against a running test
 * game. Table-driven tests look up a block definition by name and compare it field by field with
 * an expected row, and the fences and rails are also checked against their one crafting recipe.
 * Two further tests act in a world: one places bricks through the player actions while the player
 * turns, the other drops items through ladders and tests dig rules on the cloud. The tests share a
 * fixture that owns the game, and gtest builds a fresh fixture for each test, so world and
 * inventory changes do not carry over.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/content/craft.h"
#include "engine/content/dig.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

class MiscNodesTest : public ::testing::Test {
protected:
    MiscNodesTest() : g({.packages = {"default"}}) {}
    // Throws rather than returning null, so the callers can bind a reference without a check. The
    // exception ends the running test, which means that rows after an unknown name are not
    // compared.
    const NodeDef& node(const std::string& name) {
        const NodeDef* n = g.server().registry().find_node(name);
        if (!n) throw std::runtime_error("no block kind " + name);
        return *n;
    }
    TestGame g;
};

TEST_F(MiscNodesTest, Ladders) {
    struct Row {
        const char* name;
        const char* description;
        const char* image;
        Groups groups;
        NodeSounds sounds;
        // Kept as a column because the two ladders differ here: true for the wooden one, false for
        // the steel one.
        bool legacy_wallmounted;
    };
    const Row rows[] = {
        {"default:ladder_wood",
         "Wooden Ladder",
         "default_ladder_wood.png",
         {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}},
         node_sound_wood_defaults(),
         true},
        {"default:ladder_steel",
         "Steel Ladder",
         "default_ladder_steel.png",
         {{"cracky", 2}},
         node_sound_metal_defaults(),
         false},
    };
    for (const Row& r : rows) {
        const NodeDef& n = node(r.name);
        EXPECT_EQ(n.description, r.description) << r.name;
        EXPECT_EQ(n.drawtype, "signlike") << r.name;
        // Comparing with a one-element vector checks the number of tiles as well as the name, so a
        // ladder with a second tile fails.
        EXPECT_EQ(n.tiles, std::vector<Tile>{r.image}) << r.name;
        EXPECT_EQ(n.inventory_image, r.image) << r.name;
        EXPECT_EQ(n.wield_image, r.image) << r.name;
        EXPECT_EQ(n.paramtype, "light") << r.name;
        EXPECT_TRUE(n.sunlight_propagates) << r.name;
        EXPECT_EQ(n.paramtype2, "wallmounted") << r.name;
        // Not walkable and climbable belong together: the item drop test at the end of this file
        // relies on ladders having no collision.
        EXPECT_FALSE(n.walkable) << r.name;
        EXPECT_TRUE(n.climbable) << r.name;
        EXPECT_FALSE(n.is_ground_content) << r.name;
        EXPECT_EQ(n.selection_box.type, "wallmounted") << r.name;
        EXPECT_EQ(n.groups, r.groups) << r.name;
        EXPECT_EQ(n.sounds, r.sounds) << r.name;
        EXPECT_EQ(n.legacy_wallmounted, r.legacy_wallmounted) << r.name;
        EXPECT_EQ(n.drop.kind, DropSpec::Kind::Self) << r.name;
    }
}

TEST_F(MiscNodesTest, FencesAndRails) {
    struct Row {
        const char* name;
        const char* description;
        const char* texture;
        const char* material;
        const char* image;
        // Two separate columns, since the ratings are not tied to each other: the aspen fence has
        // 3 and 3, the aspen rail 3 and 2.
        int choppy, flammable;
    };
    const char* F = "default_fence_overlay.png";
    const char* R = "default_fence_rail_overlay.png";
    // Builds the expected image string with the overlay on both sides of the planks. For the apple
    // fence it gives
    // default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126.
    // The comparison is on the exact text, so the order of the parts matters.
    auto img = [](const char* overlay, const char* planks) {
        return std::string(overlay) + "^" + planks + "^" + overlay + "^[makealpha:255,126,126";
    };
    // clang-format off
    const Row rows[] = {
        {"default:fence_wood", "Apple Wood Fence", "default_fence_wood.png", "default:wood", "default_wood.png", 2, 2},
        {"default:fence_acacia_wood", "Acacia Wood Fence", "default_fence_acacia_wood.png", "default:acacia_wood", "default_acacia_wood.png", 2, 2},
        {"default:fence_junglewood", "Jungle Wood Fence", "default_fence_junglewood.png", "default:junglewood", "default_junglewood.png", 2, 2},
        {"default:fence_pine_wood", "Pine Wood Fence", "default_fence_pine_wood.png", "default:pine_wood", "default_pine_wood.png", 3, 3},
        {"default:fence_aspen_wood", "Aspen Wood Fence", "default_fence_aspen_wood.png", "default:aspen_wood", "default_aspen_wood.png", 3, 3},
        {"default:fence_rail_wood", "Apple Wood Fence Rail", "default_fence_rail_wood.png", "default:wood", "default_wood.png", 2, 2},
        {"default:fence_rail_acacia_wood", "Acacia Wood Fence Rail", "default_fence_rail_acacia_wood.png", "default:acacia_wood", "default_acacia_wood.png", 2, 2},
        {"default:fence_rail_junglewood", "Jungle Wood Fence Rail", "default_fence_rail_junglewood.png", "default:junglewood", "default_junglewood.png", 2, 2},
        {"default:fence_rail_pine_wood", "Pine Wood Fence Rail", "default_fence_rail_pine_wood.png", "default:pine_wood", "default_pine_wood.png", 3, 3},
        {"default:fence_rail_aspen_wood", "Aspen Wood Fence Rail", "default_fence_rail_aspen_wood.png", "default:aspen_wood", "default_aspen_wood.png", 3, 2},
    };
    // clang-format on
    Crafting& crafting = g.server().crafting();
    for (const Row& r : rows) {
        // The kind is derived from the name: default:fence_rail_wood contains "rail" and
        // default:fence_wood does not. A new row whose name contains those letters by chance would
        // be held to the rail expectations for image, connections and recipe.
        const bool rail = std::string(r.name).find("rail") != std::string::npos;
        const NodeDef& n = node(r.name);
        EXPECT_EQ(n.description, r.description) << r.name;
        EXPECT_EQ(n.tiles, std::vector<Tile>{r.texture}) << r.name;
        EXPECT_EQ(n.inventory_image, img(rail ? R : F, r.image)) << r.name;
        EXPECT_EQ(n.wield_image, img(rail ? R : F, r.image)) << r.name;
        // The whole group map is compared, so an additional group fails the test just as a missing
        // one does.
        EXPECT_EQ(n.groups, (Groups{{"choppy", r.choppy},
                                    {"oddly_breakable_by_hand", 2},
                                    {"flammable", r.flammable},
                                    {"fence", 1}}))
            << r.name;
        EXPECT_EQ(n.sounds, node_sound_wood_defaults()) << r.name;
        // Only the number of connection entries is checked, not what they name: two for a rail,
        // four for a fence.
        EXPECT_EQ(n.connects_to.size(), rail ? 2u : 4u) << r.name;
        EXPECT_EQ(n.drop.kind, DropSpec::Kind::Self) << r.name;

        const auto recipes = crafting.get_all_craft_recipes(r.name);
        // An assertion rather than an expectation, because recipes[0] is read below and would be
        // out of range on an empty list. It also pins that no second recipe makes the same item.
        ASSERT_EQ(recipes.size(), 1u) << r.name;
        const std::string m = r.material;
        if (rail) {
            EXPECT_EQ(recipes[0].output, std::string(r.name) + " 16");
            // The recipe is a flat list in which empty cells keep their place, so four pieces of
            // material give six entries. Here four planks yield 16 rails, while the fence below
            // takes four planks and two sticks for 4 fences.
            EXPECT_EQ(recipes[0].items, (std::vector<std::string>{m, m, "", "", m, m})) << r.name;
        } else {
            EXPECT_EQ(recipes[0].output, std::string(r.name) + " 4");
            EXPECT_EQ(recipes[0].items,
                      (std::vector<std::string>{m, "group:stick", m, m, "group:stick", m}))
                << r.name;
        }
    }
}

TEST_F(MiscNodesTest, GlassBrickLampsAndCloud) {
    struct Row {
        const char* name;
        const char* description;
        const char* drawtype;
        std::vector<Tile> tiles;
        // Drives two checks: true expects paramtype "light" and sunlight passing through, false
        // expects an empty paramtype and no sunlight.
        bool light_passes;
        int light_source;
        const char* paramtype2;
        Groups groups;
        NodeSounds sounds;
    };
    const Tile brick = "default_brick.png";
    const Tile post_top = "default_mese_post_light_top.png";
    const Tile post_dark = "default_mese_post_light_side_dark.png";
    const Tile post_side = "default_mese_post_light_side.png";
    // The tile lists are compared in order and length. The brick spells out six tiles because its
    // first one is a transformed image, and the mese post light needs six because its faces use
    // three different images.
    const Row rows[] = {
        {"default:glass",
         "Glass",
         "glasslike_framed_optional",
         {"default_glass.png", "default_glass_detail.png"},
         true,
         0,
         "glasslikeliquidlevel",
         {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
         node_sound_glass_defaults()},
        {"default:obsidian_glass",
         "Obsidian Glass",
         "glasslike_framed_optional",
         {"default_obsidian_glass.png", "default_obsidian_glass_detail.png"},
         true,
         0,
         "glasslikeliquidlevel",
         {{"cracky", 3}},
         node_sound_glass_defaults()},
        {"default:brick",
         "Brick Block",
         "normal",
         {"default_brick.png^[transformFX", brick, brick, brick, brick, brick},
         false,
         0,
         "facedir",
         {{"cracky", 3}},
         node_sound_stone_defaults()},
        {"default:meselamp",
         "Mese Lamp",
         "glasslike",
         {"default_meselamp.png"},
         true,
         14,
         "",
         {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
         node_sound_glass_defaults()},
        {"default:mese_post_light",
         "Mese Post Light",
         "nodebox",
         {post_top, post_top, post_dark, post_dark, post_side, post_side},
         true,
         14,
         "",
         {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}},
         node_sound_wood_defaults()},
        {"default:cloud",
         "Cloud",
         "normal",
         {"default_cloud.png"},
         false,
         0,
         "",
         {{"not_in_creative_inventory", 1}},
         node_sound_defaults()},
    };
    for (const Row& r : rows) {
        const NodeDef& n = node(r.name);
        EXPECT_EQ(n.description, r.description) << r.name;
        EXPECT_EQ(n.drawtype, r.drawtype) << r.name;
        EXPECT_EQ(n.tiles, r.tiles) << r.name;
        EXPECT_EQ(n.paramtype, r.light_passes ? "light" : "") << r.name;
        EXPECT_EQ(n.sunlight_propagates, r.light_passes) << r.name;
        EXPECT_EQ(n.light_source, r.light_source) << r.name;
        EXPECT_EQ(n.paramtype2, r.paramtype2) << r.name;
        EXPECT_EQ(n.groups, r.groups) << r.name;
        EXPECT_EQ(n.sounds, r.sounds) << r.name;
        EXPECT_FALSE(n.is_ground_content) << r.name;
        EXPECT_EQ(n.drop.kind, DropSpec::Kind::Self) << r.name;
    }
    const NodeDef& post = node("default:mese_post_light");
    // One sixteenth of a block. The box below runs from -0.125 to 0.125 in x and z and from -0.5
    // to 0.5 in y, a quarter block wide and one block high. These are exact binary fractions, so
    // comparing them for equality is sound.
    constexpr double P = 1.0 / 16;
    EXPECT_EQ(post.node_box.type, "fixed");
    EXPECT_EQ(post.node_box.fixed,
              (std::vector<Box>{{-2 * P, -8 * P, -2 * P, 2 * P, 8 * P, 2 * P}}));
    EXPECT_EQ(post.wield_image, "default_mese_post_light_side.png");
    EXPECT_EQ(post.inventory_image, "");
    // The default orientation that the next test sees take effect when a player places the block.
    EXPECT_EQ(node("default:brick").place_param2, 0);
}

TEST_F(MiscNodesTest, BrickIsPlacedFacingZeroWhateverTheLook) {
    g.emerge({-16, -16, -16}, {15, 31, 15});
    World& w = g.server().world();
    g.join("ann");
    ObjectRef ann = g.player("ann");
    const Pos base{0, 10, 0};
    // A 7 by 7 floor at y = 10, large enough to lie under the player and the four clicked spots,
    // which are two cells from the centre.
    g.fill(base + Pos{-3, 0, -3}, base + Pos{3, 0, 3}, "default:glass");
    ann.set_pos(Vec3(base) + Vec3(0, 1, 0));
    const Pos spots[] = {{2, 0, 0}, {-2, 0, 0}, {0, 0, 2}, {0, 0, -2}};
    for (int i = 0; i < 4; ++i) {
        // Turns a quarter per round: 0, 90, 180 and 270 degrees. If placing derived the facing
        // from the look, param2 would differ between the rounds.
        ann.set_look_horizontal(i * std::numbers::pi / 2);
        // Refilled in each round, so no round depends on what the previous placing left in the
        // slot.
        ann.get_inventory()->set_stack("main", 0, ItemStack("default:brick"));
        const Pos under = base + spots[i];
        ASSERT_TRUE(g.server().actions().place("ann", under, under + Pos{0, 1, 0})) << i;
        // The expected param1 is read back from the placed node itself, which leaves it out of the
        // comparison. Only the name and a param2 of 0 are really tested.
        EXPECT_EQ(w.get_node(under + Pos{0, 1, 0}),
                  (Node{"default:brick", w.get_node(under + Pos{0, 1, 0}).param1, 0}))
            << i;
    }
}

TEST_F(MiscNodesTest, CloudResistsEveryDiggerAndLaddersNeverBlock) {
    const NodeDef& cloud = node("default:cloud");
    ToolCapabilities all;
    // Gives the tool ratings 1 to 3 and a maximum level of 3 in six dig groups. The cloud's only
    // group is not among them, so even this tool finds nothing to dig by.
    for (const char* group :
         {"cracky", "crumbly", "choppy", "snappy", "oddly_breakable_by_hand", "fleshy"})
        all.groupcaps[group] = GroupCap{{{1, 0.1}, {2, 0.1}, {3, 0.1}}, 0, 3};
    EXPECT_FALSE(get_dig_params(cloud.groups, all).diggable);
    EXPECT_FALSE(
        get_dig_params(cloud.groups,
                       g.server().registry().hand().tool_capabilities.value_or(ToolCapabilities{}))
            .diggable);
    EXPECT_EQ(cloud.group("not_in_creative_inventory"), 1);

    // Ladders on every wall side let a falling item through to the floor below them.
    g.emerge({-16, -16, -16}, {15, 31, 15});
    World& w = g.server().world();
    g.fill({-8, 10, -8}, {8, 10, 8}, "default:glass");
    std::vector<ObjectRef> items;
    for (const char* name : {"default:ladder_wood", "default:ladder_steel"})
        for (int side = 0; side < 6; ++side) {
            // Spreads twelve columns with a free cell between neighbours: x runs from -6 to 4 in
            // steps of two as side goes from 0 to 5, with wood at z = -2 and steel at z = 2.
            const Pos cell{side * 2 - 6, 12, std::string(name) == "default:ladder_wood" ? -2 : 2};
            ASSERT_TRUE(w.set_node(cell, {name, 0, static_cast<uint8_t>(side)}));
            // A second ladder at y = 11 makes the column two high and fills the space down to the
            // glass at y = 10. The side goes into param2, as for the upper one.
            ASSERT_TRUE(w.set_node(cell + Pos{0, -1, 0}, {name, 0, static_cast<uint8_t>(side)}));
            // Spawned at y = 13, just above the upper ladder, so the item has to fall through both
            // cells.
            items.push_back(g.server().objects().spawn_item(Vec3(cell) + Vec3(0, 1, 0),
                                                            ItemStack("default:cloud")));
        }
    // Forty steps of 0.1 give the items four seconds to fall and settle.
    g.step(0.1, 40);
    // An item lying on the floor is in the lower ladder's cell, y = 11. One held up on top of the
    // lower ladder would round to 12, and on top of the upper one to 13.
    for (const ObjectRef& o : items)
        EXPECT_EQ(o.get_pos()->round().y, 11) << vec_text(*o.get_pos());
}

}  // namespace
}  // namespace tessera
