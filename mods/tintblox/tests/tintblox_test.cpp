// The coloured blocks: three blocks per colour, their recipes, the shapes of the bricks and
// planks with reduced ratings, the colour-first plank names and the load line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/tintblox/tintblox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// gtest builds a new fixture for each test, so each one loads its own game and neither placed
// nodes nor log lines carry over from one to the next.
class TintbloxTest : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    // Reads the package's own table, so loops over it follow the colours and the order that load()
    // registers.
    const std::vector<tintblox::TintColour>& colours() {
        return g.game().get<tintblox::Tintblox>().colours;
    }

    TestGame g{{.packages = {"default", "stairs", "vessels", "flowers", "dye", "tintblox"}}};
};

TEST_F(TintbloxTest, EveryColourHasItsDyeAndItsBlocks) {
    // Asserted rather than expected, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(colours().size(), 15u);
    EXPECT_EQ(colours().front().name, "black");
    EXPECT_EQ(colours().back().name, "yellow");
    // Each is_known() adds 0 or 1, so the sum is 15 colours × 2 materials × 4 shapes = 120. Glass
    // is checked apart, since it must have no shapes at all.
    int shapes = 0;
    for (const auto& c : colours()) {
        EXPECT_TRUE(reg().is_known("dye:" + c.name)) << c.name;
        for (const std::string kind : {"stonebrick_", "glass_", "wood_"})
            EXPECT_TRUE(reg().is_known("tintblox:" + kind + c.name)) << kind << c.name;
        for (const std::string shape :
             {"stairs:stair_", "stairs:slab_", "stairs:stair_inner_", "stairs:stair_outer_"}) {
            shapes += reg().is_known(shape + "stonebrick_" + c.name);
            shapes += reg().is_known(shape + "wood_" + c.name);
            EXPECT_FALSE(reg().is_known(shape + "glass_" + c.name));
        }
    }
    EXPECT_EQ(shapes, 120);

    // A two-word colour shows both spellings at work: the underscored name goes into the node
    // name, the spaced word into the description.
    const NodeDef* brick = reg().find_node("tintblox:stonebrick_dark_green");
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->description, "Dark Green Stone Brick");
    // The tile is the plain brick texture with the tint appended; the last two digits of the code,
    // 70, are the alpha.
    EXPECT_EQ(brick->tiles[0].name, "default_stone_brick.png^[colorize:#005b0770");
    EXPECT_EQ(brick->paramtype2, "facedir");
    EXPECT_TRUE(brick->on_place);
    const NodeDef* glass = reg().find_node("tintblox:glass_white");
    EXPECT_EQ(glass->drawtype, "glasslike");
    EXPECT_TRUE(glass->sunlight_propagates);
    EXPECT_EQ(glass->tiles[0].name, "tintblox.png^[colorize:#abababc0");
}

// The shapes keep only the ratings among cracky, choppy, flammable, crumbly and snappy: a plank
// stair is no plank, a brick stair no stone.
TEST_F(TintbloxTest, ShapesCarryReducedRatings) {
    // The plank's own groups are choppy 2, oddly_breakable_by_hand 2, flammable 3 and wood 1. Two
    // of them pass the filter, and `stair` is added when the shape is registered.
    const NodeDef* stair = reg().find_node("stairs:stair_wood_black");
    ASSERT_NE(stair, nullptr);
    EXPECT_EQ(stair->description, "Black Wooden Planks Stair");
    EXPECT_EQ(stair->groups, (Groups{{"choppy", 2}, {"flammable", 3}, {"stair", 1}}));
    EXPECT_EQ(reg().find_node("stairs:stair_inner_wood_black")->description,
              "Inner Black Wooden Planks Stair");
    EXPECT_EQ(reg().find_node("stairs:slab_stonebrick_red")->groups,
              (Groups{{"cracky", 2}, {"slab", 1}}));
    // The full blocks keep the groups that their shapes lose; `wood` is what lets a coloured plank
    // stand in for a plain one in recipes.
    EXPECT_EQ(reg().find_node("tintblox:wood_black")->group("wood"), 1);
    EXPECT_EQ(reg().find_node("tintblox:stonebrick_red")->group("stone"), 1);
}

TEST_F(TintbloxTest, RecipesTakeTwoBlocksAndADyeToTheRight) {
    // One row of three cells, filled left to right. The result text is the item name and its
    // count, so two blocks go in and two come out for one dye.
    EXPECT_EQ(g.craft({{"default:stonebrick", "default:stonebrick", "dye:blue"}}).item.to_string(),
              "tintblox:stonebrick_blue 2");
    EXPECT_EQ(g.craft({{"default:glass", "default:glass", "dye:cyan"}}).item.to_string(),
              "tintblox:glass_cyan 2");
    // Coloured planks are planks: any two with a dye give the dye's colour.
    EXPECT_EQ(g.craft({{"tintblox:wood_red", "default:wood", "dye:green"}}).item.to_string(),
              "tintblox:wood_green 2");
    // The dye decides even when its colour is already among the planks: red and blue with red dye
    // give two red.
    EXPECT_EQ(g.craft({{"tintblox:wood_red", "tintblox:wood_blue", "dye:red"}}).item.to_string(),
              "tintblox:wood_red 2");
    // The recipe is shaped, so the dye in the left or middle cell matches nothing, and an empty
    // result prints as an empty string.
    EXPECT_EQ(g.craft({{"dye:red", "default:wood", "default:wood"}}).item.to_string(), "");
    EXPECT_EQ(g.craft({{"default:wood", "dye:red", "default:wood"}}).item.to_string(), "");
    // A plank stair is no plank.
    EXPECT_EQ(g.craft({{"stairs:stair_wood_red", "default:wood", "dye:red"}}).item.to_string(), "");
    // Six planks laid out as rising steps give eight stairs. This recipe comes with the shape's
    // registration, which is handed the plank's name as its material.
    const std::string w = "tintblox:wood_red";
    EXPECT_EQ(g.craft({{"", "", w}, {"", w, w}, {w, w, w}}).item.to_string(),
              "stairs:stair_wood_red 8");
}

TEST_F(TintbloxTest, PlanksBurnByTheirGroupAndSoDoTheirShapes) {
    // The full plank burns longest. Its shapes have no `wood` group, so a fuel rule on that group
    // does not reach them, yet they must still burn: 6 for the inner stair, 5 for the stair, 4 for
    // the outer stair and 3 for the slab.
    EXPECT_EQ(g.burn("tintblox:wood_pink"), 7);
    EXPECT_EQ(g.burn("stairs:stair_wood_pink"), 5);
    EXPECT_EQ(g.burn("stairs:slab_wood_pink"), 3);
    EXPECT_EQ(g.burn("stairs:stair_inner_wood_pink"), 6);
    EXPECT_EQ(g.burn("stairs:stair_outer_wood_pink"), 4);
    // Zero means the item is no fuel; bricks, their shapes and glass must all give it.
    EXPECT_EQ(g.burn("tintblox:stonebrick_pink"), 0);
    EXPECT_EQ(g.burn("stairs:stair_stonebrick_pink"), 0);
    EXPECT_EQ(g.burn("tintblox:glass_pink"), 0);
}

TEST_F(TintbloxTest, ColourFirstPlankNamesResolve) {
    // find_node() follows the alias, so the definition it returns bears the current name and not
    // the one asked for.
    EXPECT_EQ(reg().find_node("stairs:stair_dark_green_wood")->name,
              "stairs:stair_wood_dark_green");
    EXPECT_EQ(reg().find_node("stairs:slab_red_wood")->name, "stairs:slab_wood_red");
    EXPECT_EQ(reg().find_node("stairs:stair_outer_grey_wood")->name,
              "stairs:stair_outer_wood_grey");
    // The same must hold for a stored name turned into an id and back again.
    EXPECT_EQ(reg().name_of(reg().id_for_stored_name("stairs:stair_inner_blue_wood")),
              "stairs:stair_inner_wood_blue");
    // Colour-first brick names lead nowhere.
    EXPECT_EQ(reg().find_node("stairs:stair_red_stonebrick"), nullptr);
    EXPECT_EQ(reg().find_node("stairs:slab_red_stonebrick"), nullptr);
    // The slope keeps its alias, though no package of the game makes the shape it leads to.
    EXPECT_EQ(reg().aliases().at("stairs:slope_red_wood"), "stairs:slope_wood_red");
    EXPECT_EQ(reg().find_node("stairs:slope_red_wood"), nullptr);
}

// Bricks and planks turn with the placement: upright on a floor, on their side against a wall.
TEST_F(TintbloxTest, BricksAndPlanksTurnOnPlacement) {
    // The arena's floor lies at y = -1, so cells at y = 0 are free to build in.
    ObjectRef p = g.arena("default:stone", 3).player;
    World& w = g.server().world();
    // This block is the wall that the first placement points at.
    w.set_node({0, 0, 2}, Node{"default:stone"});
    for (const char* item : {"tintblox:stonebrick_red", "tintblox:wood_red"}) {
        // Two items, one for each of the placements below.
        p.set_wielded_item(ItemStack(item, 2));
        // The turn depends on where the placer looks, so the look is fixed before placing.
        p.set_look_horizontal(0);
        p.set_look_vertical(0.3);
        // On the second round both cells still hold the bricks of the first, so they are emptied
        // again.
        w.remove_node({0, 0, 1});
        w.remove_node({1, 0, 1});
        // The first position is the block pointed at, the second the cell to fill: here the wall's
        // side, then further down the top of the floor.
        ASSERT_TRUE(g.server().actions().place("p", {0, 0, 2}, {0, 0, 1}));
        // A facedir value is 4 × axis + turn, so 9 = 4 × 2 + 1 lies on its side, while the 0
        // expected on the floor stands upright.
        EXPECT_EQ(w.get_node({0, 0, 1}), (Node{item, 0, 9})) << item;
        ASSERT_TRUE(g.server().actions().place("p", {1, -1, 1}, {1, 0, 1}));
        EXPECT_EQ(w.get_node({1, 0, 1}), (Node{item, 0, 0})) << item;
    }
}

TEST_F(TintbloxTest, LoadingEndsWithAPlainLine) {
    // Loading already ran while the fixture built `g`, so the line is in the log before the test
    // body starts.
    EXPECT_TRUE(g.logged("[MOD] Tintblox loaded"));
}

}  // namespace
}  // namespace tessera
