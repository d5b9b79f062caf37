/*
 * Tests the building blocks package inside a small test game: its aliases, the groups its shapes
 * inherit, fuel, recipes, the knife's digging limits and the settings of the thin pieces. The
 * fixture loads the package with the three others it draws on, and the tests then query the
 * registry or run crafting, cooking and burning through the game. They check what was registered,
 * not the tables behind it, so they also cover what the stairs package makes of the data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/dig.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// The framework builds a new fixture for each test, so the game is loaded afresh and no state
// passes from one test to the next.
class BuildingBlocksTest : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    // Looks up a block kind through its aliases. An unknown name fails the test but does not stop
    // it; the static empty definition keeps the returned reference valid for the checks that
    // follow.
    const NodeDef& node(const std::string& name) {
        const NodeDef* d = reg().find_node(reg().resolve(name));
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }

    // technic is not in the list, so the package registers its own granite here, which the granite
    // checks rely on.
    TestGame g{{.packages = {"default", "stairs", "farming", "building_blocks"}}};
};

// Every older name, the one formed from the item name and the lower-case one all reach the
// same kind; the stair kinds keep the material's case.
TEST_F(BuildingBlocksTest, AliasesOfEachFormReachTheirKind) {
    struct Case {
        const char* alias;
        const char* target;
    };
    for (const Case& c : {Case{"building_blocks:slab_Marble", "stairs:slab_Marble"},
                          Case{"building_blocks:slab_marble", "stairs:slab_Marble"},
                          Case{"building_blocks:stair_tar", "stairs:stair_Tar"},
                          Case{"building_blocks:stair_grate", "stairs:stair_grate"},
                          Case{"tar_knife", "building_blocks:knife"},
                          Case{"building_blocks:faggot", "building_blocks:sticks"},
                          Case{"building_blocks_roofing", "building_blocks:Roofing"},
                          Case{"adobe", "building_blocks:Adobe"}}) {
        EXPECT_EQ(reg().resolve(c.alias), c.target) << c.alias;
        // Resolving is not enough: the target must also be registered, or an alias to a misspelt
        // kind would pass.
        EXPECT_TRUE(reg().is_known(reg().resolve(c.alias))) << c.alias;
    }
    // The lower-case form exists as an alias under building_blocks but not as a kind of the stairs
    // package.
    EXPECT_FALSE(reg().is_known("stairs:slab_marble"));
}

// Compares shapes with their materials group by group. Marble has cracky 3 and marble 1, and its
// slab must show 3 and 0. The inner and outer stairs are looked up too, since one registration
// call yields them along with the plain stair and the slab.
TEST_F(BuildingBlocksTest, ShapesTakeOnlyTheDiggingAndBurningRatings) {
    EXPECT_EQ(node("stairs:slab_grate").description, "Grate Slab");
    EXPECT_EQ(node("stairs:stair_outer_Roofing").description, "Outer Roof block Stair");
    const NodeDef& marble_slab = node("stairs:slab_Marble");
    EXPECT_EQ(marble_slab.group("cracky"), 3);
    EXPECT_EQ(marble_slab.group("marble"), 0);
    EXPECT_EQ(node("stairs:stair_inner_Tar").group("tar_block"), 0);
    EXPECT_EQ(node("stairs:stair_inner_Tar").group("crumbly"), 1);
    EXPECT_EQ(node("stairs:slab_smoothglass").group("oddly_breakable_by_hand"), 0);
    EXPECT_EQ(node("stairs:slab_hardwood").group("flammable"), 1);
    // The shape takes the material's look and sounds.
    EXPECT_EQ(node("stairs:slab_fakegrass").sounds, node("building_blocks:fakegrass").sounds);
    // The package gives name and gain, 0.4; the third value, 1.0, is what the sound holds when it
    // is left out.
    EXPECT_EQ(node("building_blocks:fakegrass").sounds.footstep,
              (SimpleSound{"default_grass_footstep", 0.4, 1.0}));
}

// The package's fuel comes after the shapes, so the shapes of burning materials do not burn.
TEST_F(BuildingBlocksTest, FuelOfMaterialsButNotOfTheirShapes) {
    struct Case {
        const char* item;
        double seconds;
    };
    // 0 seconds stands for an item that is no fuel. The tar base is one of these: it can be
    // cooked, but burns only after it has become tar.
    for (const Case& c : {Case{"building_blocks:hardwood", 28}, Case{"building_blocks:Tar", 40},
                          Case{"building_blocks:sticks", 5}, Case{"stairs:slab_hardwood", 0},
                          Case{"stairs:stair_hardwood", 0}, Case{"stairs:stair_outer_Tar", 0},
                          Case{"stairs:slab_Tar", 0}, Case{"building_blocks:tar_base", 0}})
        EXPECT_DOUBLE_EQ(g.burn(c.item), c.seconds) << c.item;
}

// Covers both directions of the stick bundle, the second diagonal of the mixed grids, recipes that
// ask for groups, and the two cooking steps.
TEST_F(BuildingBlocksTest, RecipesThatAreEasyToGetWrong) {
    EXPECT_EQ(g.craft({{"building_blocks:sticks"}}).item, ItemStack("default:stick", 4));
    EXPECT_EQ(g.craft({{"default:stick", "default:stick"}, {"default:stick", "default:stick"}})
                  .item,
              ItemStack("building_blocks:sticks"));
    // Both diagonals of the mixed grids work, and the groups take any member.
    EXPECT_EQ(g.craft({{"default:junglewood", "default:wood"}, {"default:wood", "default:junglewood"}})
                  .item,
              ItemStack("building_blocks:hardwood", 2));
    EXPECT_EQ(g.craft({{"default:gravel", "default:coal_lump"}, {"default:coal_lump", "default:gravel"}})
                  .item,
              ItemStack("building_blocks:tar_base", 4));
    const std::string tar = "building_blocks:Tar", marble = "building_blocks:Marble";
    // The recipe names the groups tar_block and marble; the real blocks are laid in the grid to
    // show that they carry them.
    EXPECT_EQ(g.craft({{tar, marble, tar}, {marble, tar, marble}, {tar, marble, tar}}).item,
              ItemStack("technic:granite", 9));
    // Pine wood stands in for group:wood. The expected stack has no count, which means one.
    EXPECT_EQ(g.craft({{"default:pine_wood"}, {"default:glass"}}).item,
              ItemStack("building_blocks:woodglass"));
    EXPECT_EQ(g.cook("building_blocks:tar_base").item, ItemStack("building_blocks:Tar"));
    EXPECT_EQ(g.cook("default:glass").item, ItemStack("building_blocks:smoothglass"));
}

// The knife has no time for choppy 1: it cannot dig hardwood, but digs softer wood.
TEST_F(BuildingBlocksTest, TarKnifeCannotDigHardwood) {
    const ItemDef* knife = reg().find_item("building_blocks:knife");
    // Stops the test at once if the tool or its capabilities are absent, as both are dereferenced
    // below.
    ASSERT_TRUE(knife && knife->tool_capabilities);
    const DigParams hard =
        get_dig_params(node("building_blocks:hardwood").groups, *knife->tool_capabilities);
    EXPECT_FALSE(hard.diggable);
    // Rating 3 has an entry in the knife's table, so the expected time is that entry itself.
    const DigParams soft = get_dig_params({{"choppy", 3}}, *knife->tool_capabilities);
    EXPECT_TRUE(soft.diggable);
    EXPECT_DOUBLE_EQ(soft.time, 2.80);
}

TEST_F(BuildingBlocksTest, ThinPiecesFireplaceAndGranite) {
    for (const char* name : {"building_blocks:gravel_spread", "building_blocks:terrycloth_towel",
                             "building_blocks:BWtile"}) {
        const NodeDef& d = node(name);
        EXPECT_FALSE(d.walkable) << name;
        EXPECT_TRUE(d.sunlight_propagates) << name;
        ASSERT_EQ(d.selection_box.fixed.size(), 1u) << name;
        // Index 4 is the upper y of the box, -0.4375 for a piece 1/16 high.
        EXPECT_DOUBLE_EQ(d.selection_box.fixed[0][4], -0.5 + 1.0 / 16) << name;
    }
    // The towel's row asks for no sounds, so its set must equal an empty one.
    EXPECT_TRUE(node("building_blocks:terrycloth_towel").sounds == NodeSounds{});
    EXPECT_EQ(node("building_blocks:gravel_spread").sounds.dug,
              (SimpleSound{"default_gravel_footstep", 1.0, 1.0}));
    // Index 1 is the bottom, which is turned, and index 4 is +z, which is plain.
    EXPECT_EQ(node("building_blocks:BWtile").tiles[1].name,
              "building_blocks_BWtile.png^[transformR90");
    EXPECT_EQ(node("building_blocks:BWtile").tiles[4].name, "building_blocks_BWtile.png");
    EXPECT_EQ(node("building_blocks:Fireplace").light_source, 14);
    // The name starts with technic, yet the package that registered the block is recorded as its
    // owner.
    EXPECT_EQ(reg().owner_of("technic:granite"), "building_blocks");
}

}  // namespace
}  // namespace tessera
