/*
 * Runs the package inside a small test game and checks what players would meet: blocks that react
 * to clicks and digging, the registered banister kinds, and crafting results. Each test gets a
 * game of its own from the fixture, so blocks set in one never reach another. Behaviour is driven
 * through player actions on an arena with the player bob, while definitions are read straight from
 * the registry. The banister tests depend on the material table that the package fills while
 * loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_misc/dwellkit_misc.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Misc : public ::testing::Test {
protected:
    // Looks up a definition and records a failure if it is missing. The empty fallback lets the
    // test run on without a null dereference, and it is static so that the returned reference
    // outlives the call.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = g.server().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }
    TestGame g{{.packages = {"default", "dye", "bucket", "vuviv_irozudedo", "dwellkit_common",
                             "palettor", "dwellkit_misc"}}};
};

TEST_F(Misc, FishTankLightsForAnyoneAndDropsTheUnlitTank) {
    g.arena("default:stone", 2, "bob");
    World& w = g.server().world();
    // The orientation 2 is deliberately not the default 0: a swap to the lit tank that forgot to
    // carry the byte over would show up below.
    w.set_node({1, 0, 0}, Node{"dwellkit:fishtank", 0, 2});
    ASSERT_TRUE(g.server().actions().rightclick_node("bob", {1, 0, 0}));
    EXPECT_EQ(w.get_node({1, 0, 0}).name, "dwellkit:fishtank_lighted");
    EXPECT_EQ(w.get_node({1, 0, 0}).param2, 2);
    EXPECT_EQ(kind("dwellkit:fishtank_lighted").light_source, 10);
    ASSERT_TRUE(g.server().actions().rightclick_node("bob", {1, 0, 0}));
    EXPECT_EQ(w.get_node({1, 0, 0}).name, "dwellkit:fishtank");
    EXPECT_EQ(kind("dwellkit:fishtank_lighted").group("not_in_creative_inventory"), 1);
    EXPECT_EQ(g.drops("dwellkit:fishtank_lighted"),
              std::vector<ItemStack>{ItemStack("dwellkit:fishtank")});
}

TEST_F(Misc, StorageSizesAndAFullBoxStays) {
    g.arena("default:stone", 2, "bob");
    World& w = g.server().world();
    for (const auto& [name, size] :
         {std::pair{"dwellkit:cardboard_box_big", 24}, std::pair{"dwellkit:cardboard_box", 8},
          std::pair{"dwellkit:tool_cabinet", 24}}) {
        // The same cell is reused for each kind, so the size read back must come from the
        // inventory set up for the block just placed: 24, then 8, then 24.
        w.set_node({1, 0, 0}, Node{name});
        EXPECT_EQ(w.get_meta({1, 0, 0}).inventory().get_size("main"), size) << name;
    }
    w.set_node({1, 0, 0}, Node{"dwellkit:cardboard_box"});
    EXPECT_EQ(w.get_meta({1, 0, 0}).get_string("infotext"), "Cardboard box");
    // One item in one slot is enough to make the box count as full; the dig below must then leave
    // the node standing.
    w.get_meta({1, 0, 0}).inventory().set_stack("main", 3, ItemStack("default:dirt"));
    g.server().actions().dig("bob", {1, 0, 0});
    EXPECT_EQ(w.get_node({1, 0, 0}).name, "dwellkit:cardboard_box");
}

// Twelve kinds in side-then-material order; only the horizontals are offered, every side
// drops its horizontal, and the wood row carries a colour with its split variants.
TEST_F(Misc, BanistersAreRegisteredWithTheirRows) {
    const auto& misc = g.game().get<dwellkit_misc::DwellkitMisc>();
    // Asserted before the loops, because an empty table would let them pass without checking a
    // single kind.
    ASSERT_EQ(misc.banister_materials.size(), 4u);
    for (const char* side : {"diagonal_left", "diagonal_right", "horizontal"})
        for (const auto& m : misc.banister_materials) {
            const std::string name = "dwellkit:banister_" + m.key + "_" + side;
            const NodeDef& d = kind(name);
            EXPECT_EQ(d.group("not_in_creative_inventory"),
                      std::string(side) == "horizontal" ? 0 : 1)
                << name;
            EXPECT_EQ(d.drop.simple, "dwellkit:banister_" + m.key + "_horizontal") << name;
            EXPECT_TRUE(d.on_place) << name;
            // Only wood needs an orientation mode with room for a colour; the other rows set none
            // and are expected to end up with facedir.
            EXPECT_EQ(d.paramtype2, m.key == "wood" ? "colorfacedir" : "facedir") << name;
        }
    EXPECT_EQ(kind("dwellkit:banister_brass_diagonal_left").description,
              "Banister for Stairs (brass, diagonal)");
    EXPECT_EQ(kind("dwellkit:banister_wood_horizontal").selection_box.fixed.at(0),
              (Box{-0.5, -0.5, 5.0 / 16, 0.5, 0.5, 0.5}));
    // Index 4 is the upper y bound, as a box lists its lower x, y, z before its upper ones: 24/16
    // = 1.5.
    EXPECT_EQ(kind("dwellkit:banister_wood_diagonal_right").selection_box.fixed.at(0)[4], 1.5);
    const NodeDef& grey = kind("dwellkit:banister_wood_diagonal_left_grey");
    EXPECT_EQ(grey.tiles.at(0).name, "dwellkit_generic_wood_plain.png");
    // A coloured diagonal drops the neutral horizontal piece, so both its side and its hue are
    // gone from the dropped item's name.
    EXPECT_EQ(grey.drop.simple, "dwellkit:banister_wood_horizontal");
    EXPECT_TRUE(g.server().registry().find_node("dwellkit:banister_wood_horizontal_red"));
}

// Crafts each row's grid with real items where the table may name a group, such as default:wood
// for group:wood. Every grid yields two horizontal banisters.
TEST_F(Misc, BanisterRecipesPerRow) {
    const std::string w = "default:wood", st = "default:stick", pole = "dwellkit:pole_wrought_iron";
    const std::string brass = "vuviv_irozudedo:brass_ingot";
    struct Row {
        const char* key;
        std::vector<std::vector<std::string>> grid;
    };
    for (const Row& r : {
             // The top item fills the falling diagonal and the upright item sits directly below
             // its first two cells. The first dye belongs in the top right corner and the second
             // in the bottom left, so white_dark uses both, brass only the second, and wood
             // neither.
             Row{"wood", {{w, "", ""}, {st, w, ""}, {"", st, w}}},
             Row{"white_dark", {{w, "", "dye:brown"}, {st, w, ""}, {"dye:white", st, w}}},
             Row{"brass", {{brass, "", ""}, {st, brass, ""}, {"dye:white", st, brass}}},
             Row{"wrought_iron", {{pole, "", ""}, {pole, pole, ""}, {"", pole, pole}}},
         }) {
        EXPECT_EQ(g.craft(r.grid).item,
                  ItemStack(std::string("dwellkit:banister_") + r.key + "_horizontal", 2))
            << r.key;
    }
    // One dye and the neutral wood banister give the banister of that hue.
    EXPECT_EQ(g.craft({{"dwellkit:banister_wood_horizontal", "dye:red"}}).item.name(),
              "dwellkit:banister_wood_horizontal_red");
}

TEST_F(Misc, RecipesThatGiveSomethingBackOrCycle) {
    const CraftResult paint =
        g.craft({{"dye:white", "dye:white"}, {"default:sand", "bucket:bucket_water"}});
    EXPECT_EQ(paint.item, ItemStack("dwellkit:ceiling_paint", 20));
    // The bucket comes back empty in its cell.
    bool empty_bucket = false;
    // Searches all leftover cells instead of a fixed index, so the check does not depend on how
    // the grid is laid out in the result.
    for (const ItemStack& left : paint.decremented_input)
        if (left.name() == "bucket:bucket_empty") empty_bucket = true;
    EXPECT_TRUE(empty_bucket);
    const std::string top = "dwellkit:japanese_wall_top", mid = "dwellkit:japanese_wall_middle";
    const std::string bottom = "dwellkit:japanese_wall_bottom";
    // Three crafts close the circle from top to middle to bottom and back to top, one piece for
    // one piece, so a player can turn any wall part into another without loss.
    EXPECT_EQ(g.craft({{top}}).item, ItemStack(mid));
    EXPECT_EQ(g.craft({{mid}}).item, ItemStack(bottom));
    EXPECT_EQ(g.craft({{bottom}}).item, ItemStack(top));
    EXPECT_EQ(g.craft({{"default:cactus", "dwellkit:flower_pot_small"}}).item,
              ItemStack("dwellkit:potted_cactus"));
    // Resolves although the fixture loads no package called flowers, so this older name must not
    // depend on one.
    EXPECT_EQ(g.server().registry().resolve("flowers:potted_rose"), "dwellkit:potted_rose");
    EXPECT_EQ(g.server().registry().resolve("dwellkit:piano_right"), "air");
}

}  // namespace
}  // namespace tessera
