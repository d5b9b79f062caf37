/*
 * Checks the roofing from three sides: what crafting, cooking and burning yield, what the
 * registered definitions hold, and how a slope is oriented when a player places it. One test acts
 * as another package and registers a roof of its own through the public methods. Expected box
 * values are written out as numbers, so a change to the shape tables shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_roofing/dwellkit_roofing.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Roofing : public ::testing::Test {
protected:
    // Looks a node up by name and fails the test if it is unknown. It uses EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value, so it still has to return
    // something.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = g.server().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        // Static because a reference to it is returned; a local object would be gone by the time
        // the caller read it.
        static const NodeDef none;
        return d ? *d : none;
    }
    TestGame g{{.packages = {"default", "dwellkit_common", "dwellkit_roofing"}}};
};

TEST_F(Roofing, FlatRoofingTurnsIntoSlopesAndBack) {
    const std::string w = "dwellkit:shingles_wood", ws = "dwellkit:shingle_side_wood";
    // Comparing whole stacks checks the count too: three go in and three come out in each
    // direction.
    EXPECT_EQ(g.craft({{w, w, w}}).item, ItemStack(ws, 3));
    EXPECT_EQ(g.craft({{ws, ws, ws}}).item, ItemStack(w, 3));
    const std::string sky = "dwellkit:skylight", gs = "dwellkit:shingle_side_glass";
    EXPECT_EQ(g.craft({{sky, sky, sky}}).item, ItemStack(gs, 3));
    EXPECT_EQ(g.craft({{gs, gs, gs}}).item, ItemStack(sky, 3));
    // Corners from flat roofing and from slopes alike.
    for (const std::string& x : {w, ws}) {
        // An arch of three gives the outer corner and an L of three the inner one, each tried with
        // flat shingles and with slopes.
        EXPECT_EQ(g.craft({{"", x, ""}, {x, "", x}}).item,
                  ItemStack("dwellkit:shingle_outer_corner_wood", 3))
            << x;
        EXPECT_EQ(g.craft({{x, x}, {"", x}}).item,
                  ItemStack("dwellkit:shingle_inner_corner_wood", 3))
            << x;
    }
    // Glass has no corners, so nothing crafts them.
    EXPECT_TRUE(g.craft({{"", sky, ""}, {sky, "", sky}}).item.empty());
    // Glass slopes are tried as well as skylights, because the corner recipes would accept either
    // if they were registered.
    EXPECT_TRUE(g.craft({{gs, gs}, {"", gs}}).item.empty());
    EXPECT_FALSE(g.server().registry().is_known("dwellkit:shingle_outer_corner_glass"));
}

TEST_F(Roofing, TerracottaShapesGiveRoofTilesAndSkylightsConvert) {
    // The terracotta and wooden pieces share these shape words, so one loop covers both the roof
    // tile recipe and the burn time.
    for (const char* shape : {"side", "outer_corner", "inner_corner"}) {
        const std::string p = std::string("dwellkit:shingle_") + shape + "_terracotta";
        EXPECT_EQ(g.craft({{p, p}}).item, ItemStack("dwellkit:roof_tile_terracotta", 8)) << p;
        EXPECT_EQ(g.burn(std::string("dwellkit:shingle_") + shape + "_wood"), 30) << shape;
    }
    EXPECT_EQ(g.cook("dwellkit:skylight_frosted").item, ItemStack("dwellkit:skylight"));
    EXPECT_EQ(g.craft({{"dye:white", "dwellkit:skylight"}}).item,
              ItemStack("dwellkit:skylight_frosted"));
    const std::string s = "dwellkit:skylight";
    // Six skylights fill two rows. The slope recipe needs exactly one row of three, so the two do
    // not clash.
    EXPECT_EQ(g.craft({{s, s, s}, {s, s, s}}).item, ItemStack("vessels:glass_fragments", 2));
}

TEST_F(Roofing, PiecesHaveTheirLooksAndBoxes) {
    EXPECT_TRUE(kind("dwellkit:skylight").walkable);
    EXPECT_TRUE(kind("dwellkit:skylight_frosted").walkable);
    for (const char* m : {"wood", "asphalt", "terracotta"}) {
        const NodeDef& d = kind(std::string("dwellkit:shingles_") + m);
        EXPECT_FALSE(d.walkable) << m;
        EXPECT_EQ(d.drawtype, "raillike");
        // A slab of 0.1 on the cell floor reaches from -0.5 to -0.4.
        EXPECT_EQ(d.selection_box.fixed.at(0), (Box{-0.5, -0.5, -0.5, 0.5, -0.4, 0.5}));
    }
    EXPECT_EQ(kind("dwellkit:shingles_wood").description, "Shingles (wood)");
    EXPECT_EQ(kind("dwellkit:shingle_outer_corner_wood").description,
              "Wood Shingles (outer corner)");
    const NodeDef& slope = kind("dwellkit:shingle_side_asphalt");
    EXPECT_EQ(slope.paramtype2, "facedir");
    EXPECT_EQ(slope.collision_box.fixed, slope.selection_box.fixed);
    // Index 3 is the highest of the four steps: the back quarter of the cell at full width. On the
    // outer corner below, the same step is also cut to the left quarter.
    EXPECT_EQ(slope.collision_box.fixed.at(3), (Box{-0.5, 0.25, 0.25, 0.5, 0.5, 0.5}));
    EXPECT_EQ(kind("dwellkit:shingle_outer_corner_terracotta").collision_box.fixed.at(3),
              (Box{-0.5, 0.25, 0.25, -0.25, 0.5, 0.5}));
    // The inner corner has collision boxes only: the default selection applies.
    const NodeDef& inner = kind("dwellkit:shingle_inner_corner_wood");
    EXPECT_EQ(inner.collision_box.fixed.size(), 7u);
    EXPECT_TRUE(inner.selection_box.fixed.empty());
    // Glass slopes carry two images, the glass and the wood, in contrast to the single image of
    // the other materials.
    EXPECT_EQ(kind("dwellkit:shingle_side_glass").tiles.size(), 2u);
    const NodeDef& chimney = kind("dwellkit:chimney");
    EXPECT_EQ(chimney.selection_box.fixed.at(0), (Box{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}));
    EXPECT_EQ(chimney.group("cracky"), 3);
}

// Another package registers its own roof; one image name stands for the outer-corner image of
// that material.
TEST_F(Roofing, OtherPackagesRegisterUnderTheirOwnPrefix) {
    auto& roofing = g.game().get<dwellkit_roofing::DwellkitRoofing>();
    {
        // The scope covers the two registrations and ends with the block, before the lookups and
        // crafting that follow.
        PackageScope scope(g.server().registry(), "test");
        // The explicit std::string selects the material-name form of SlopeImage, and
        // corner_recipes keeps its default of true, so the corners registered next are craftable.
        roofing.register_slope("test", "straw", "default:dry_shrub", {{"snappy", 2}},
                               std::string("straw"), "Straw Roof");
        roofing.register_roof("test", "straw", {{"snappy", 2}}, std::string("straw"), "Straw Roof");
    }
    for (const char* name : {"test:shingle_side_straw", "test:shingle_outer_corner_straw",
                             "test:shingle_inner_corner_straw"}) {
        const NodeDef& d = kind(name);
        // Asserted rather than expected, since the next line reads the first tile.
        ASSERT_EQ(d.tiles.size(), 1u) << name;
        EXPECT_EQ(d.tiles[0].name, "dwellkit_slope_outer_corner_straw.png") << name;
        EXPECT_EQ(d.group("snappy"), 2);
    }
    EXPECT_EQ(kind("test:shingle_inner_corner_straw").description, "Straw Roof (inner corner)");
    const std::string d = "default:dry_shrub";
    EXPECT_EQ(g.craft({{d, d, d}}).item, ItemStack("test:shingle_side_straw", 3));
    // The corner comes straight from the raw material given as recipeitem, with no slope made
    // first.
    EXPECT_EQ(g.craft({{d, d}, {"", d}}).item, ItemStack("test:shingle_inner_corner_straw", 3));
}

// Slopes orient like trunks: upright with the look on a floor, on their side against a wall.
TEST_F(Roofing, SlopesArePlacedByTheRotatingRoutine) {
    // The player looks along +z, so a stone one cell further in z serves as the wall. Two slopes
    // are held, one for each placement.
    ObjectRef p = g.arena("default:stone", 3, "ann").player;
    p.set_pos({0, 0.5, -2});
    p.set_look_horizontal(0);
    p.set_wielded_item(ItemStack("dwellkit:shingle_side_wood", 2));
    // The clicked cell lies below the new one, which makes this a floor placement; with this look
    // the orientation is 0.
    ASSERT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    EXPECT_EQ(g.server().world().get_node({0, 0, 0}).name, "dwellkit:shingle_side_wood");
    EXPECT_EQ(g.server().world().get_node({0, 0, 0}).param2, 0);
    g.server().world().set_node({1, 0, 1}, Node{"default:stone"});
    p.set_pos({1, 0.5, -2});
    // Here the clicked cell is beside the new one at the same height, so the routine treats it as
    // a wall and stores 9 instead of 0, though the look is unchanged.
    ASSERT_TRUE(g.server().actions().place("ann", {1, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(g.server().world().get_node({1, 0, 0}).param2, 9);
}

}  // namespace
}  // namespace tessera
