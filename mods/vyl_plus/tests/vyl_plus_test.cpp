/*
 * Loads a game with vyl_plus and the packages it builds on, then checks the registered nodes,
 * recipes, fuels and sounds and how some of them behave in a world. The tests read definitions
 * through node() and act through the test game, which crafts, cooks, burns and lets a player place
 * and dig. Expected values are written out here and not taken from the package's tables, so a
 * changed row needs a matching change in these tests. The load failure test stands outside the
 * fixture because it needs a package order of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/default/sounds.h"
#include "mods/xpanes/xpanes.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using ::testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so each gets its own loaded game, and nodes or
// players changed in one test do not reach the next.
class VylPlusTest : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    // An unknown name records a failure and returns an empty definition, so the test goes on
    // without reading through a null pointer. ASSERT_TRUE could not be used here, as it needs a
    // function that returns void.
    const NodeDef& node(const std::string& name) {
        const NodeDef* d = reg().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }

    // Names the five packages whose nodes and frameworks vyl_plus uses, followed by vyl_plus
    // itself.
    TestGame g{{.packages = {"default", "stairs", "doors", "walls", "xpanes", "vyl_plus"}}};
};

// Compares burn times across goldwood and its shapes, the plain woods and the fuels registered by
// this package. The zeros matter as much as the numbers: they catch goldwood picking up fuel
// through a group or a shape.
TEST_F(VylPlusTest, GoldwoodAndItsShapesBurnNothingWhileOtherWoodsKeepTheirs) {
    struct Case {
        const char* item;
        double seconds;
    };
    const Case cases[] = {
        {"vyl_plus:goldwood", 0},           {"default:wood", 7},
        {"default:pine_wood", 6},           {"default:aspen_wood", 5},
        {"default:acacia_wood", 8},         {"default:junglewood", 9},
        {"stairs:stair_goldwood", 0},       {"stairs:slab_goldwood", 0},
        {"stairs:stair_inner_goldwood", 0}, {"stairs:stair_outer_goldwood", 0},
        {"stairs:slab_wood", 3},            {"vyl_plus:papyrus_block", 9},
        {"doors:door_wood_bar", 4},         {"doors:door_papyrus", 4},
        {"doors:door_ice", 0},              {"xpanes:paper_flat", 1},
        {"xpanes:wood_flat", 2},            {"xpanes:papyrus_flat", 1},
        {"xpanes:goldglass_flat", 0},       {"vyl_plus:ladder_papyrus", 2},
        {"vyl_plus:ladder_aspen_wood", 5},  {"vyl_plus:ladder_acacia_wood", 8},
        {"vyl_plus:ladder_pine_wood", 6},   {"vyl_plus:ladder_junglewood", 9},
        {"vyl_plus:ladder_goldwood", 0},    {"vyl_plus:fence_goldwood", 0},
        {"vyl_plus:fence_rail_goldwood", 0}, {"vyl_plus:gate_goldwood_closed", 0},
        {"default:ladder_wood", 7},         {"vyl_plus:goldbrick", 0},
    };
    // EXPECT with the item name in the message lets one run report all the wrong fuels, not just
    // the first.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(g.burn(c.item), c.seconds) << c.item;
    // Goldwood is still wood: it and a gold ingot make another goldwood.
    EXPECT_EQ(g.craft({{"vyl_plus:goldwood", "default:gold_ingot"}}).item,
              ItemStack("vyl_plus:goldwood"));
}

TEST_F(VylPlusTest, DropsLightAndSoundsOfTheBlocksThatDiffer) {
    EXPECT_EQ(g.drops("vyl_plus:dirtbrick"), std::vector<ItemStack>{ItemStack("default:dirt")});
    EXPECT_EQ(g.drops("vyl_plus:harddirtbrick"),
              std::vector<ItemStack>{ItemStack("vyl_plus:harddirtbrick")});
    // The extra brackets are needed: the macro would otherwise take the comma inside the braces as
    // the start of another argument.
    EXPECT_EQ(g.drops("vyl_plus:graveldirt"),
              (std::vector<ItemStack>{ItemStack("default:gravel"), ItemStack("default:dirt")}));
    EXPECT_TRUE(node("vyl_plus:graveldirt").is_ground_content);
    EXPECT_FALSE(node("vyl_plus:goldbrick").is_ground_content);

    // Two separate properties: light is paramtype "light", and sun is whether sunlight passes down
    // without loss. A node can have the first without the second.
    struct Light {
        const char* name;
        bool light, sun;
    };
    // The cases cover both flags set, light alone, and neither. Dense ice_tile16 sets neither,
    // while ice_tile4 lets light in but stops full sunlight.
    for (const Light& l : {Light{"vyl_plus:ice_block", true, false},
                           Light{"vyl_plus:ice_tile4", true, false},
                           Light{"vyl_plus:ice_brick", true, false},
                           Light{"vyl_plus:ice_tile16", false, false},
                           Light{"vyl_plus:dirty_glass", true, false},
                           Light{"vyl_plus:goldglass", true, true},
                           Light{"vyl_plus:ice_window", true, true}}) {
        // Both sides are bools, so a node that has the property when it should not fails just as
        // one that lacks it.
        EXPECT_EQ(node(l.name).paramtype == "light", l.light) << l.name;
        EXPECT_EQ(node(l.name).sunlight_propagates, l.sun) << l.name;
    }
    EXPECT_EQ(node("vyl_plus:goldglass").tiles.size(), 2u);

    // The snow bricks pass their own entries; the dirt function fills the rest.
    const NodeSounds soft = node("vyl_plus:snow_brick").sounds;
    EXPECT_EQ(soft.footstep, (SimpleSound{"default_snow_footstep", 0.15, 1.0}));
    EXPECT_EQ(soft.dig, (SimpleSound{"default_snow_footstep", 0.2, 1.0}));
    EXPECT_EQ(soft.place, (SimpleSound{"default_place_node", 1.0, 1.0}));
    const NodeSounds hard = node("vyl_plus:hard_snow_brick").sounds;
    // The hard brick differs from the soft one: its footstep is the dirt default, while its dug
    // sound is the snow one.
    EXPECT_EQ(hard.footstep, (SimpleSound{"default_dirt_footstep", 0.4, 1.0}));
    EXPECT_EQ(hard.dug, (SimpleSound{"default_snow_footstep", 0.2, 1.0}));
    EXPECT_EQ(node("vyl_plus:dirtbrick").sounds, default_::node_sound_dirt_defaults());
    EXPECT_EQ(node("vyl_plus:papyrus_block").sounds, default_::node_sound_leaves_defaults());
}

// The paper barrier's sounds carry less far than other blocks': its table holds the distance
// of each entry, and placing and digging play them with it.
TEST_F(VylPlusTest, PaperBarrierSoundsCarryTheirOwnHearingDistance) {
    const NodeSounds paper = node("xpanes:paper_flat").sounds;
    // Both entries are optional and are read through -> just below, so the test has to stop here
    // if one is missing.
    ASSERT_TRUE(paper.footstep && paper.dig);
    EXPECT_EQ(paper.footstep->max_hear_distance, 7);
    EXPECT_EQ(paper.dig->max_hear_distance, 11);
    // An ordinary block leaves the distance unset, which is not the same as a distance of zero.
    EXPECT_FALSE(node("default:glass").sounds.dug->max_hear_distance);

    ObjectRef ann = g.arena("default:stone", 3, "ann").player;
    ann.set_pos(Vec3{0, 0.5, -2});
    ann.set_wielded_item(ItemStack("xpanes:paper_flat", 2));
    // The first position is the floor node being pointed at, the second the cell above it that
    // receives the pane.
    ASSERT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    ASSERT_TRUE(g.server().actions().dig("ann", {0, 0, 0}));
    // Dirt placed and dug beside it keeps the default distance (no field in the event).
    ann.set_wielded_item(ItemStack("default:dirt", 1));
    ASSERT_TRUE(g.server().actions().place("ann", {1, -1, 0}, {1, 0, 0}));
    ASSERT_TRUE(g.server().actions().dig("ann", {1, 0, 0}));

    // Keeps the paper, dirt and placing sounds and drops others the player may have heard, so that
    // the positions below are predictable.
    std::vector<std::string> heard;
    for (const std::string& line : g.seen("ann", "sound"))
        if (line.find("paper") != std::string::npos || line.find("dirt") != std::string::npos ||
            line.find("place_node") != std::string::npos)
            heard.push_back(line);
    // One line each for pane placed, pane dug, dirt placed and dirt dug. It must be an ASSERT
    // because the lines are then read by index; on failure it prints all the sounds heard.
    ASSERT_EQ(heard.size(), 4u) << ::testing::PrintToString(g.seen("ann", "sound"));
    // Gain 0.3 and distance 13 belong to the place entry of paper_sounds(), not to the footstep
    // entry, which uses the same sound name with 0.1 and 7.
    EXPECT_THAT(heard[0], HasSubstr("vyl_plus_paper_step gain=0.3"));
    EXPECT_THAT(heard[0], HasSubstr("max_hear_distance=13"));
    EXPECT_THAT(heard[1], HasSubstr("vyl_plus_paper_dug gain=0.2"));
    EXPECT_THAT(heard[1], HasSubstr("max_hear_distance=13"));
    for (size_t i = 2; i < heard.size(); ++i)
        EXPECT_THAT(heard[i], ::testing::Not(HasSubstr("max_hear_distance"))) << heard[i];
}

TEST_F(VylPlusTest, RecipesThatAreEasyToGetWrong) {
    EXPECT_EQ(g.craft({{"vyl_plus:snow_brick"}}).item, ItemStack("default:snowblock", 4));
    EXPECT_EQ(g.craft({{"default:snowblock", "default:snowblock"},
                       {"default:snowblock", "default:snowblock"}})
                  .item,
              ItemStack("vyl_plus:snow_brick", 4));
    EXPECT_EQ(g.craft({{"default:ice", "default:ice"}, {"default:ice", "default:ice"}}).item,
              ItemStack("vyl_plus:ice_brick", 4));
    // One recipe makes ice bricks from ice (the others give back what the shapes took).
    int from_ice = 0;
    // The comparison adds 1 for each recipe whose first cell holds ice, so registering the ice
    // recipe a second time would give 2.
    for (const CraftRecipe& r : g.server().crafting().get_all_craft_recipes("vyl_plus:ice_brick"))
        from_ice += r.items.front() == "default:ice";
    EXPECT_EQ(from_ice, 1);
    EXPECT_EQ(g.cook("vyl_plus:jungle_cobble").item, ItemStack("default:stone"));
    EXPECT_EQ(g.cook("vyl_plus:gravel_cobble").item, ItemStack("default:gravel"));
    EXPECT_DOUBLE_EQ(g.cook("vyl_plus:dirtbrick").time, 5);
    EXPECT_DOUBLE_EQ(g.cook("vyl_plus:ice_tile4").time, 1);
    // Compared with the constant because this recipe is expected to cook for the default time; the
    // two above have times of their own.
    EXPECT_DOUBLE_EQ(g.cook("vyl_plus:sandstone_cobble").time, Crafting::DEFAULT_COOKTIME);

    // The base ladder: renamed, its own recipe of 7 sticks beside the new one of 9.
    EXPECT_EQ(node("default:ladder_wood").description, "Apple Wood Ladder");
    const std::string k = "group:stick";
    const std::string stick = "default:stick";
    // Seven real sticks satisfy the base recipe and give 5. The next check changes just the centre
    // cell to wood and must give 9, which shows that the two recipes do not hide each other.
    EXPECT_EQ(g.craft({{stick, "", stick}, {stick, stick, stick}, {stick, "", stick}}).item,
              ItemStack("default:ladder_wood", 5));
    EXPECT_EQ(
        g.craft({{stick, "", stick}, {stick, "default:wood", stick}, {stick, "", stick}}).item,
        ItemStack("default:ladder_wood", 9));
    const std::string au = "default:gold_ingot";
    // Goes through metal_form(): seven ingots, 15 ladders.
    EXPECT_EQ(g.craft({{au, "", au}, {au, au, au}, {au, "", au}}).item,
              ItemStack("vyl_plus:ladder_gold", 15));

    EXPECT_EQ(g.craft({{"doors:door_ice", "doors:door_steel"}}).item,
              ItemStack("doors:door_icesteel", 2));
    EXPECT_EQ(g.craft({{"vyl_plus:trapdoor_ice", "doors:trapdoor_steel"}}).item,
              ItemStack("vyl_plus:trapdoor_icesteel", 2));
    // The two panes stand one above the other, as in the door table's recipe of two rows with one
    // cell each.
    EXPECT_EQ(g.craft({{"xpanes:wood_flat"}, {"xpanes:wood_flat"}}).item,
              ItemStack("doors:door_wood_bar"));
}

// Walks the whole registry instead of a list of names, so a ladder added later is checked as well.
TEST_F(VylPlusTest, EveryLadderHangsAndClimbsAsTheBaseLadderDoes) {
    const NodeDef& base = node("default:ladder_wood");
    int ladders = 0;
    for (const NodeDef* d : reg().all_nodes()) {
        // rfind() with start position 0 can match just at the beginning, so this skips names that
        // do not start with the prefix.
        if (d->name.rfind("vyl_plus:ladder_", 0) != 0) continue;
        // Adds the node's name to each failure in the rest of the loop body.
        SCOPED_TRACE(d->name);
        ++ladders;
        // "vyl_plus:" is 9 characters long, so "vyl_plus:ladder_tin" leaves "ladder_tin" and the
        // image is "vyl_plus_ladder_tin.png".
        const std::string image = "vyl_plus_" + d->name.substr(9) + ".png";
        // Guards the index on the next line.
        ASSERT_EQ(d->tiles.size(), 1u);
        EXPECT_EQ(d->tiles[0].name, image);
        EXPECT_EQ(d->inventory_image, image);
        EXPECT_EQ(d->wield_image, image);
        // Compared with the base ladder and not with fixed values, so a change to how base ladders
        // are drawn or mounted has to reach these too.
        EXPECT_EQ(d->drawtype, base.drawtype);
        EXPECT_EQ(d->paramtype2, base.paramtype2);
        EXPECT_EQ(d->selection_box.type, base.selection_box.type);
        EXPECT_TRUE(d->climbable);
        EXPECT_FALSE(d->walkable);
        EXPECT_TRUE(d->sunlight_propagates);
        EXPECT_FALSE(d->is_ground_content);
        EXPECT_FALSE(d->legacy_wallmounted);
    }
    // The papyrus ladder and the nine rows of kSimpleLadders. The count also fails if the prefix
    // matches nothing, when the loop would otherwise pass unnoticed.
    EXPECT_EQ(ladders, 10);
}

TEST_F(VylPlusTest, StairSetsTakeTheMaterialsRegisteredLooks) {
    const NodeDef& stair = node("stairs:stair_goldwood");
    // Whole groups are compared, so a "wood" rating left on the stair would fail here.
    EXPECT_EQ(stair.groups, (Groups{{"choppy", 2}, {"stair", 1}}));
    EXPECT_EQ(stair.sounds, default_::node_sound_wood_defaults());
    EXPECT_EQ(node("stairs:stair_inner_goldwood").description, "Inner Goldwood Stair");
    EXPECT_EQ(node("stairs:slab_harddirtbrick").groups,
              (Groups{{"crumbly", 1}, {"level", 1}, {"slab", 1}}));
    EXPECT_EQ(node("stairs:slab_snow_brick").sounds, node("vyl_plus:snow_brick").sounds);
    // A material with one texture must give a stair with one tile, as images_of() copies the list
    // without padding it.
    ASSERT_EQ(node("stairs:stair_jungle_cobble").tiles.size(), 1u);
    EXPECT_EQ(node("stairs:stair_jungle_cobble").tiles[0].name, "vyl_plus_jungle_cobble.png");

    // These two materials have a slab and a straight stair with their own images, and must have no
    // corner stairs.
    for (const char* sub : {"flint_block", "ice_block"}) {
        EXPECT_NE(reg().find_node(std::string("stairs:slab_") + sub), nullptr) << sub;
        EXPECT_NE(reg().find_node(std::string("stairs:stair_") + sub), nullptr) << sub;
        EXPECT_EQ(reg().find_node(std::string("stairs:stair_inner_") + sub), nullptr) << sub;
        EXPECT_EQ(reg().find_node(std::string("stairs:stair_outer_") + sub), nullptr) << sub;
    }
    const NodeDef& flint = node("stairs:stair_flint_block");
    ASSERT_EQ(flint.tiles.size(), 6u);
    // Index 2 is the right face, after top and bottom.
    EXPECT_EQ(flint.tiles[2].name, "vyl_plus_flint_block_stair1.png");
    // Ratings outside the ignore list, such as cools_lava, pass from the block to its slab.
    EXPECT_EQ(node("stairs:slab_ice_block").groups,
              (Groups{{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}, {"slab", 1}}));
}

// Checks the groups first and then their effect, since it is the "stone" rating that lets a pane
// connect to a wall.
TEST_F(VylPlusTest, WallAdjustmentDecidesWhatPanesJoin) {
    EXPECT_EQ(node("vyl_plus:wall_ice_tile16").groups,
              (Groups{{"cracky", 3}, {"wall", 1}, {"slippery", 1}}));
    EXPECT_EQ(node("vyl_plus:wall_sandstone_cobble").groups, (Groups{{"cracky", 3}, {"wall", 1}}));
    EXPECT_EQ(node("vyl_plus:wall_jungle_cobble").groups,
              (Groups{{"cracky", 3}, {"wall", 1}, {"stone", 2}}));
    EXPECT_EQ(node("vyl_plus:wall_ice_tile16").sounds, default_::node_sound_glass_defaults());

    g.arena("default:stone", 2);
    World& w = g.server().world();
    for (const auto& [wall, joins] :
         {std::pair{"vyl_plus:wall_jungle_cobble", true}, {"vyl_plus:wall_sandstone_cobble", false},
          {"vyl_plus:wall_ice_tile16", false}}) {
        // The pane is put back with param2 1 on each pass, so a turn left over from the wall
        // before cannot affect the result.
        w.set_node({0, 0, 0}, Node{"xpanes:pane_flat", 0, 1});
        w.set_node({1, 0, 0}, Node{wall});
        g.game().get<xpanes::Xpanes>().update_pane({0, 0, 0});
        // A pane that joins the wall beside it turns to 2; one that finds nothing to join keeps
        // the 1 it was given.
        EXPECT_EQ(w.get_node({0, 0, 0}).param2, joins ? 2 : 1) << wall;
    }
    EXPECT_EQ(node("vyl_plus:fence_goldwood").sounds, node("vyl_plus:goldwood").sounds);
    EXPECT_EQ(node("vyl_plus:fence_rail_goldwood").inventory_image,
              "default_fence_rail_overlay.png^vyl_plus_goldwood.png^"
              "default_fence_rail_overlay.png^[makealpha:255,126,126");
}

// Checks that names found in older worlds and inventories lead to current items, including names
// that belonged to the doors and xpanes prefixes.
TEST_F(VylPlusTest, OlderNamesLoadAsTheCurrentItems) {
    struct Case {
        const char* older;
        const char* current;
    };
    for (const Case& c : {Case{"vyl_plus:goldapple", "default:apple"},
                          Case{"doors:door_iron_bar_a", "xpanes:door_steel_bar_a"},
                          Case{"doors:door_iron_bar_b", "xpanes:door_steel_bar_b"},
                          Case{"xpanes:obsidian_glass_flat", "xpanes:obsidian_pane_flat"},
                          Case{"xpanes:paper_3", "xpanes:paper_flat"}}) {
        EXPECT_EQ(reg().resolve(c.older), c.current) << c.older;
    }
    // Goes the way a stored node name goes: from the name to an id, and from the id to the
    // definition.
    EXPECT_EQ(reg().node(reg().id_for_stored_name("doors:door_iron_bar_a")).name,
              "xpanes:door_steel_bar_a");
    EXPECT_TRUE(node("doors:door_icesteel_a").groups.count("slippery"));
}

// Places each item as a player would, because ownership is written to the metadata on placing and
// does not show in the definition.
TEST_F(VylPlusTest, OnlyTheIcySteelDoorAndTrapdoorAreOwned) {
    g.arena("default:stone", 4, "ann").player.set_pos(Vec3{0, 0.5, -3});
    World& w = g.server().world();
    struct Case {
        const char* item;
        Pos cell;
        bool owned;
    };
    // The cells lie at least two nodes apart, so no door or trapdoor stands directly beside
    // another.
    for (const Case& c : {Case{"doors:door_icesteel", {0, 0, 0}, true},
                          Case{"doors:door_ice", {2, 0, 0}, false},
                          Case{"vyl_plus:trapdoor_icesteel", {-2, 0, 0}, true},
                          Case{"vyl_plus:trapdoor_ice", {0, 0, 2}, false}}) {
        g.player("ann").set_wielded_item(ItemStack(c.item));
        // The player points at the floor node below the cell, and the item goes into the cell
        // itself.
        ASSERT_TRUE(g.server().actions().place("ann", c.cell + Pos{0, -1, 0}, c.cell)) << c.item;
        EXPECT_EQ(w.get_meta(c.cell).get_string("owner"), c.owned ? "ann" : "") << c.item;
    }
    EXPECT_EQ(node("vyl_plus:trapdoor_icesteel").groups.at("door"), 1);
}

// Removes the base ladder before the extra blocks load.
class LadderThief : public Package {
public:
    explicit LadderThief(Game& game) : Package(game) {}
    // Runs while packages load, so its place in the order decides what it does: default must
    // already have registered the ladder, and vyl_plus must not yet have looked for it.
    void load() override { server().registry().unregister_item("default:ladder_wood"); }
};

TEST(VylPlusLoad, AMissingBaseLadderStopsTheLoadNamingIt) {
    // Starts with no packages, since the order is put together below and loaded by hand.
    TestGame g{{}};
    std::vector<PackageEntry> order;
    // Picks the five base packages in the order in which game_packages() lists them, not in the
    // order of the names here.
    for (const PackageEntry& e : game_packages()) {
        for (const char* name : {"default", "stairs", "doors", "walls", "xpanes"})
            if (e.name == name) order.push_back(e);
    }
    // After the base packages and before vyl_plus; in another position the ladder would be missing
    // too early or too late for this test.
    order.push_back(package_entry<LadderThief>("thief"));
    for (const PackageEntry& e : game_packages())
        if (e.name == "vyl_plus") order.push_back(e);
    try {
        g.game().load(order);
        // Reached when load() does not throw, which would mean the missing ladder went unnoticed.
        ADD_FAILURE() << "loaded";
    } catch (const GameLoadError& e) {
        // The error must blame vyl_plus, the package that needed the ladder, and not the one that
        // removed it.
        EXPECT_EQ(e.package(), "vyl_plus");
        // The quoted item name in the message tells whoever reads it which node was missing.
        EXPECT_THAT(e.what(), HasSubstr("\"default:ladder_wood\""));
    }
}

}  // namespace
}  // namespace tessera
