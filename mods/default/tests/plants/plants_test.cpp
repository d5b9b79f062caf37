/*
 * Tests the plants of the default mod, from their registered fields to their behaviour in a small
 * world. A table of rows is compared with the registered nodes, while the later tests place, dig
 * and step as the player ann and read back nodes, timers and inventory. Hooks of the mod and
 * routines of the server are replaced to record calls or to switch creative mode and protection.
 * Drops use scripted draws; the draws for variants, timers and kelp heights stay random and are
 * checked by ranges or by counts with wide margins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/tests/plant_world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;

constexpr double U = 1.0 / 16;

// The plant world, with a test water and lava (liquid sources) and a block with its own
// right-click callback that records where it was clicked.
class PlantsTest : public default_test::PlantWorld {
protected:
    PlantsTest() {
        Registry& reg = s().registry();
        // The scope object lives until the constructor returns, so all three registrations below
        // happen inside it.
        PackageScope scope(reg);
        NodeDef water;
        water.name = "test:water";
        water.drawtype = "liquid";
        water.walkable = false;
        water.pointable = false;
        water.buildable_to = true;
        water.liquidtype = LiquidType::Source;
        water.groups = {{"water", 3}};
        reg.register_node(water);
        // Lava starts as a copy of the water and differs in name and groups alone, so when kelp
        // refuses it the liquid type cannot be the reason.
        NodeDef lava = water;
        lava.name = "test:lava";
        lava.groups = {{"lava", 3}};
        reg.register_node(lava);
        NodeDef chest;
        chest.name = "test:chest";
        // Handing the stack back unchanged means a click on the chest costs no item, which lets
        // tests tell a click from a placement by the count.
        chest.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack stack,
                                     const PointedThing&) -> std::optional<ItemStack> {
            rightclicked.push_back(pos);
            return stack;
        };
        reg.register_node(chest);
    }

    // Replaces the whole control state with a fresh one in which just sneak is set, so it stays in
    // force until the next call.
    void sneak(bool on) {
        PlayerControls c;
        c.sneak = on;
        ann.player()->set_player_control(c);
    }
    // Asks for the drops of a node by name with the random draws scripted, so a chance drop
    // becomes repeatable: drops_with("default:bush_leaves", {1}) gives the sapling. An empty list
    // is passed for kinds whose drop is fixed.
    std::vector<std::string> drops_with(const std::string& name, std::initializer_list<int> draws) {
        SequenceRandom rng(draws);
        std::vector<std::string> out;
        for (const ItemStack& st : g.drops(name, rng)) out.push_back(st.to_string());
        return out;
    }

    std::vector<Pos> rightclicked;
};

// --- registration facts ----------------------------------------------------------------

// Columns: name, description, drawtype, walkable, buildable to, waving, scale, inventory image
// ("" for none), pointing box (w, top; w 0: none), groups, drop ("" for itself).
struct PlantCase {
    const char* name;
    const char* description;
    const char* drawtype;
    bool walkable;
    bool buildable_to;
    int waving;
    double scale;
    const char* inventory_image;
    // The width is the distance from the centre to a side, so the full box is twice as wide: 6 * U
    // gives 12/16 of a node.
    double box_w, box_top;
    Groups groups;
    // Three cases: a name is the expected drop, an empty string expects the node itself, and a
    // null pointer skips the check because the drop depends on a draw.
    const char* drop;
};

const Groups GRASS{{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"grass", 1}, {"flammable", 1}};
// The _N sets add not_in_creative_inventory for the second and later variants, which leaves the
// first of each family as the one to be listed.
const Groups GRASS_N{{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"grass", 1},
                     {"flammable", 1}, {"not_in_creative_inventory", 1}};
const Groups DRY{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}, {"dry_grass", 1}};
const Groups DRY_N{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1},
                   {"dry_grass", 1}, {"not_in_creative_inventory", 1}};
const Groups FERN{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
const Groups FERN_N{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1},
                    {"not_in_creative_inventory", 1}};
const Groups MARRAM{{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}};
const Groups MARRAM_N{{"snappy", 3}, {"flammable", 3}, {"attached_node", 1},
                      {"not_in_creative_inventory", 1}};
const Groups STEM{{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
// Shared by the four bush leaves without berries. The berry leaves spell out their own set because
// they also have dig_immediate.
const Groups BUSH_LEAVES{{"snappy", 3}, {"flammable", 2}, {"leaves", 1}};
const Groups BUSH_SAPLING{{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2},
                          {"attached_node", 1}, {"sapling", 1}};

// clang-format off
const PlantCase PLANT_CASES[] = {
    // name                               description              drawtype       walk   build  wave scale inventory image                    w       top     groups  drop
    {"default:cactus",                    "Cactus",                "normal",      true,  false, 0, 1,    "",                                0,      0,      {{"choppy", 3}}, ""},
    {"default:large_cactus_seedling",     "Large Cactus Seedling", "plantlike",   false, false, 0, 1,    "default_large_cactus_seedling.png", 5 * U, 0.5, {{"choppy", 3}, {"dig_immediate", 3}, {"attached_node", 1}}, ""},
    {"default:papyrus",                   "Papyrus",               "plantlike",   false, false, 0, 1,    "default_papyrus.png",             6 * U,  0.5,    {{"snappy", 3}, {"flammable", 2}}, ""},
    {"default:dry_shrub",                 "Dry Shrub",             "plantlike",   false, true,  1, 1,    "default_dry_shrub.png",           6 * U,  4 * U,  {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}, ""},
    {"default:junglegrass",               "Jungle Grass",          "plantlike",   false, true,  1, 1.69, "default_junglegrass.png",         6 * U,  0.5,    {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"flammable", 1}}, ""},
    {"default:grass_1",                   "Grass",                 "plantlike",   false, true,  1, 1,    "default_grass_3.png",             6 * U,  -5 * U, GRASS,   ""},
    {"default:grass_2",                   "Grass",                 "plantlike",   false, true,  1, 1,    "default_grass_2.png",             6 * U,  -3 * U, GRASS_N, "default:grass_1"},
    {"default:grass_3",                   "Grass",                 "plantlike",   false, true,  1, 1,    "default_grass_3.png",             6 * U,  -3 * U, GRASS_N, "default:grass_1"},
    {"default:grass_4",                   "Grass",                 "plantlike",   false, true,  1, 1,    "default_grass_4.png",             6 * U,  -3 * U, GRASS_N, "default:grass_1"},
    {"default:grass_5",                   "Grass",                 "plantlike",   false, true,  1, 1,    "default_grass_5.png",             6 * U,  -3 * U, GRASS_N, "default:grass_1"},
    {"default:dry_grass_1",               "Savanna Grass",         "plantlike",   false, true,  1, 1,    "default_dry_grass_3.png",         6 * U,  -3 * U, DRY,     ""},
    {"default:dry_grass_2",               "Savanna Grass",         "plantlike",   false, true,  1, 1,    "default_dry_grass_2.png",         6 * U,  -1 * U, DRY_N,   "default:dry_grass_1"},
    {"default:dry_grass_3",               "Savanna Grass",         "plantlike",   false, true,  1, 1,    "default_dry_grass_3.png",         6 * U,  -1 * U, DRY_N,   "default:dry_grass_1"},
    {"default:dry_grass_4",               "Savanna Grass",         "plantlike",   false, true,  1, 1,    "default_dry_grass_4.png",         6 * U,  -1 * U, DRY_N,   "default:dry_grass_1"},
    {"default:dry_grass_5",               "Savanna Grass",         "plantlike",   false, true,  1, 1,    "default_dry_grass_5.png",         6 * U,  -1 * U, DRY_N,   "default:dry_grass_1"},
    {"default:fern_1",                    "Fern",                  "plantlike",   false, true,  1, 1,    "default_fern_1.png",              6 * U,  -0.25,  FERN,    ""},
    {"default:fern_2",                    "Fern",                  "plantlike",   false, true,  1, 2,    "default_fern_2.png",              6 * U,  -0.25,  FERN_N,  "default:fern_1"},
    {"default:fern_3",                    "Fern",                  "plantlike",   false, true,  1, 2,    "default_fern_3.png",              6 * U,  -0.25,  FERN_N,  "default:fern_1"},
    {"default:marram_grass_1",            "Marram Grass",          "plantlike",   false, true,  1, 1,    "default_marram_grass_1.png",      6 * U,  -0.25,  MARRAM,  ""},
    {"default:marram_grass_2",            "Marram Grass",          "plantlike",   false, true,  1, 1,    "default_marram_grass_2.png",      6 * U,  -0.25,  MARRAM_N, "default:marram_grass_1"},
    {"default:marram_grass_3",            "Marram Grass",          "plantlike",   false, true,  1, 1,    "default_marram_grass_3.png",      6 * U,  -0.25,  MARRAM_N, "default:marram_grass_1"},
    {"default:bush_stem",                 "Bush Stem",             "plantlike",   true,  false, 0, 1.41, "default_bush_stem.png",           7 * U,  0.5,    STEM,    ""},
    {"default:bush_leaves",               "Bush Leaves",           "allfaces_optional", true, false, 1, 1, "",                              0,      0,      BUSH_LEAVES, nullptr},
    {"default:bush_sapling",              "Bush Sapling",          "plantlike",   false, false, 0, 1,    "default_bush_sapling.png",        4 * U,  2 * U,  BUSH_SAPLING, ""},
    {"default:blueberry_bush_leaves_with_berries", "Blueberry Bush Leaves with Berries", "allfaces_optional", true, false, 1, 1, "", 0, 0,
     {{"snappy", 3}, {"flammable", 2}, {"leaves", 1}, {"dig_immediate", 3}}, "default:blueberries"},
    {"default:blueberry_bush_leaves",     "Blueberry Bush Leaves", "allfaces_optional", true, false, 1, 1, "",                              0,      0,      BUSH_LEAVES, nullptr},
    {"default:blueberry_bush_sapling",    "Blueberry Bush Sapling", "plantlike",  false, false, 0, 1,    "default_blueberry_bush_sapling.png", 4 * U, 2 * U, BUSH_SAPLING, ""},
    {"default:acacia_bush_stem",          "Acacia Bush Stem",      "plantlike",   true,  false, 0, 1.41, "default_acacia_bush_stem.png",    7 * U,  0.5,    STEM,    ""},
    {"default:acacia_bush_leaves",        "Acacia Bush Leaves",    "allfaces_optional", true, false, 1, 1, "",                              0,      0,      BUSH_LEAVES, nullptr},
    {"default:acacia_bush_sapling",       "Acacia Bush Sapling",   "plantlike",   false, false, 0, 1,    "default_acacia_bush_sapling.png", 3 * U,  2 * U,  BUSH_SAPLING, ""},
    {"default:pine_bush_stem",            "Pine Bush Stem",        "plantlike",   true,  false, 0, 1.41, "default_pine_bush_stem.png",      7 * U,  0.5,    STEM,    ""},
    {"default:pine_bush_needles",         "Pine Bush Needles",     "allfaces_optional", true, false, 1, 1, "",                              0,      0,      BUSH_LEAVES, nullptr},
    {"default:pine_bush_sapling",         "Pine Bush Sapling",     "plantlike",   false, false, 0, 1,    "default_pine_bush_sapling.png",   4 * U,  2 * U,  BUSH_SAPLING, ""},
    {"default:sand_with_kelp",            "Kelp",                  "plantlike_rooted", true, false, 1, 1, "default_kelp.png",               0,      0,      {{"snappy", 3}}, ""},
};
// clang-format on

TEST_F(PlantsTest, EveryPlantKindCarriesTheFieldsOfItsRow) {
    for (const PlantCase& c : PLANT_CASES) {
        SCOPED_TRACE(c.name);
        const NodeDef& n = def(c.name);
        EXPECT_EQ(n.description, c.description);
        EXPECT_EQ(n.drawtype, c.drawtype);
        EXPECT_EQ(n.walkable, c.walkable);
        EXPECT_EQ(n.buildable_to, c.buildable_to);
        EXPECT_EQ(n.waving, c.waving);
        EXPECT_EQ(n.visual_scale, c.scale);
        EXPECT_EQ(n.inventory_image, c.inventory_image);
        if (*c.inventory_image && std::string(c.drawtype) == "plantlike") {
            EXPECT_EQ(n.wield_image, c.inventory_image);
        }
        // A width of 0 only skips the comparison. Kelp is such a row, and its two boxes are
        // checked in the next test.
        if (c.box_w > 0) {
            ASSERT_EQ(n.selection_box.fixed.size(), 1u);
            // The seedling's row, 5 * U and 0.5, becomes a box from (-0.3125, -0.5, -0.3125) to
            // (0.3125, 0.5, 0.3125).
            EXPECT_EQ(n.selection_box.fixed[0], (Box{-c.box_w, -0.5, -c.box_w, c.box_w, c.box_top, c.box_w}));
        }
        EXPECT_EQ(n.groups, c.groups);
        // The pointer is tested before it is read. Leaves with a null drop fall through both
        // branches and are covered by the scripted draws further down.
        if (c.drop && *c.drop) {
            EXPECT_EQ(drops_with(c.name, {}), std::vector<std::string>{c.drop});
        } else if (c.drop) {
            EXPECT_EQ(drops_with(c.name, {}), std::vector<std::string>{c.name});
        }
        // Every cross and all-faces plant lets light through; crosses let sunlight pass.
        if (std::string(c.drawtype) != "normal") {
            EXPECT_EQ(n.paramtype, "light");
        }
        if (std::string(c.drawtype) == "plantlike") {
            EXPECT_TRUE(n.sunlight_propagates);
        }
    }
}

TEST_F(PlantsTest, SoundsLooksAndOtherFieldsOfSingleKinds) {
    const NodeSounds wood = default_::node_sound_wood_defaults();
    const NodeSounds leaves = default_::node_sound_leaves_defaults();
    for (const char* name : {"default:cactus", "default:large_cactus_seedling", "default:bush_stem",
                             "default:acacia_bush_stem", "default:pine_bush_stem"})
        EXPECT_EQ(def(name).sounds, wood) << name;
    for (const char* name : {"default:papyrus", "default:grass_3", "default:fern_2",
                             "default:bush_leaves", "default:blueberry_bush_sapling",
                             "default:blueberry_bush_leaves_with_berries"})
        EXPECT_EQ(def(name).sounds, leaves) << name;

    const NodeDef& cactus = def("default:cactus");
    EXPECT_EQ(cactus.tiles, (std::vector<Tile>{"default_cactus_top.png", "default_cactus_top.png",
                                               "default_cactus_side.png"}));
    EXPECT_EQ(cactus.paramtype2, "facedir");

    const NodeDef& shrub = def("default:dry_shrub");
    EXPECT_EQ(shrub.paramtype2, "meshoptions");
    EXPECT_EQ(shrub.place_param2, 4);

    EXPECT_EQ(def("default:bush_leaves").tiles, std::vector<Tile>{"default_leaves_simple.png"});
    EXPECT_EQ(def("default:acacia_bush_leaves").tiles,
              std::vector<Tile>{"default_acacia_leaves_simple.png"});
    EXPECT_EQ(def("default:pine_bush_needles").tiles, std::vector<Tile>{"default_pine_needles.png"});
    const NodeDef& berries = def("default:blueberry_bush_leaves_with_berries");
    EXPECT_EQ(berries.tiles, std::vector<Tile>{"default_blueberry_bush_leaves.png^default_blueberry_overlay.png"});
    // The predicted node is the same one that a real dig leaves, as
    // PickedBlueberriesRegrowInTheLight shows; the two must change together.
    EXPECT_EQ(berries.node_dig_prediction, "default:blueberry_bush_leaves");
    // Placed berry leaves are not marked; the other bush leaves are.
    EXPECT_FALSE(berries.after_place_node);
    for (const char* name : {"default:bush_leaves", "default:blueberry_bush_leaves",
                             "default:acacia_bush_leaves", "default:pine_bush_needles"}) {
        const NodeDef& n = def(name);
        EXPECT_TRUE(n.after_place_node) << name;
        EXPECT_TRUE(n.is_ground_content) << name;
        EXPECT_EQ(n.group("leafdecay"), 0) << name;
    }

    const NodeDef& kelp = def("default:sand_with_kelp");
    EXPECT_EQ(kelp.tiles, std::vector<Tile>{"default_sand.png"});
    EXPECT_EQ(kelp.special_tiles, std::vector<Tile>{"default_kelp.png"});
    // Under leveled the height is stored in param2 in sixteenths of a node, which is where the
    // factor 16 in the kelp tests comes from: 5 cells are 80.
    EXPECT_EQ(kelp.paramtype2, "leveled");
    EXPECT_EQ(kelp.node_dig_prediction, "default:sand");
    EXPECT_EQ(kelp.node_placement_prediction, "");
    ASSERT_EQ(kelp.selection_box.fixed.size(), 2u);
    EXPECT_EQ(kelp.selection_box.fixed[0], (Box{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}));
    // The stalk's box is 4/16 wide and reaches from the top of the sand three nodes up. It is
    // fixed, so it does not follow the height kept in param2.
    EXPECT_EQ(kelp.selection_box.fixed[1], (Box{-2 * U, 0.5, -2 * U, 2 * U, 3.5, 2 * U}));
    NodeSounds kelp_sounds;
    kelp_sounds.dig = SimpleSound{"default_dig_snappy", 0.2};
    kelp_sounds.dug = SimpleSound{"default_grass_footstep", 0.25};
    EXPECT_EQ(kelp.sounds, default_::node_sound_sand_defaults(kelp_sounds));
}

// --- drops -----------------------------------------------------------------------------

TEST_F(PlantsTest, BushLeavesDropTheirSaplingOneInFiveElseThemselves) {
    const std::map<std::string, std::string> sapling_of = {
        {"default:bush_leaves", "default:bush_sapling"},
        {"default:blueberry_bush_leaves", "default:blueberry_bush_sapling"},
        {"default:acacia_bush_leaves", "default:acacia_bush_sapling"},
        {"default:pine_bush_needles", "default:pine_bush_sapling"},
    };
    for (const auto& [leaves, sapling] : sapling_of) {
        SCOPED_TRACE(leaves);
        // A draw of 1 selects the sapling. The draws 2 and 5 are the two ends of the losing range
        // in a 1 in 5 chance, and both fall back to the leaf itself.
        EXPECT_EQ(drops_with(leaves, {1}), std::vector<std::string>{sapling});
        EXPECT_EQ(drops_with(leaves, {2}), std::vector<std::string>{leaves});
        EXPECT_EQ(drops_with(leaves, {5}), std::vector<std::string>{leaves});
    }
}

// --- look variants ---------------------------------------------------------------------

TEST_F(PlantsTest, PlacingTheFirstVariantPlacesEachMemberEvenly) {
    struct Family {
        const char* base;
        int count;
    };
    const Family families[] = {{"default:grass_", 5}, {"default:dry_grass_", 5},
                               {"default:fern_", 3}, {"default:marram_grass_", 3}};
    const Pos cell{0, 0, 0};
    for (const Family& f : families) {
        SCOPED_TRACE(f.base);
        const std::string first = std::string(f.base) + "1";
        // Each member is expected about 150 times whatever the family size, so one pair of bounds
        // fits all: 750 tries for five grasses, 450 for three ferns.
        const int tries = 150 * f.count;
        wield(first + " 99");
        std::map<std::string, int> seen;
        for (int i = 0; i < tries; ++i) {
            // Refilled while one item is still left, because placing the last one would empty the
            // hand and the name check after it would see no plant.
            if (ann.get_wielded_item().count() < 2) wield(first + " 99");
            const uint32_t before = ann.get_wielded_item().count();
            ASSERT_TRUE(place_on_floor(cell));
            ++seen[w().get_node(cell).name];
            // The hand keeps the first kind and loses exactly one.
            EXPECT_EQ(ann.get_wielded_item().name(), first);
            EXPECT_EQ(ann.get_wielded_item().count(), before - 1);
            w().remove_node(cell);
        }
        ASSERT_EQ(seen.size(), static_cast<size_t>(f.count));
        for (int k = 1; k <= f.count; ++k) {
            const int n = seen[std::string(f.base) + std::to_string(k)];
            // The bounds are 90 and 210. The spread of such a count is about 11, so a fair draw
            // practically never leaves them, while a variant twice as likely as it should be does.
            EXPECT_GT(n, 150 * 0.6) << k;
            EXPECT_LT(n, 150 * 1.4) << k;
        }
    }
}

TEST_F(PlantsTest, VariantPlacementKeepsTheCountWhenNothingIsPlaced) {
    const Pos cell{0, 0, 0};
    // Creative: placed, nothing taken.
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    // Three items stay in the hand through the refusals below, so an item wrongly taken shows up
    // at the next check.
    wield("default:grass_1 3");
    ASSERT_TRUE(place_on_floor(cell));
    // rfind with start 0 matches at the front only, which accepts whichever variant was drawn.
    EXPECT_EQ(w().get_node(cell).name.rfind("default:grass_", 0), 0u);
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:grass_1 3");
    w().remove_node(cell);
    // Creative mode has to be off again, otherwise the refusals below would keep the count for the
    // wrong reason.
    s().routines().is_creative_enabled = [](const std::string&) { return false; };

    // Nothing below to hold the plant: refused.
    const Pos floating{0, 4, 0};
    // The ground node stands beside the target, so the click goes against its side and the target
    // cell has nothing solid below it.
    w().set_node(floating + Pos{1, 0, 0}, Node{"test:ground"});
    // The call reports true although nothing is placed, so the outcome has to be read from the
    // node and the hand.
    ASSERT_TRUE(s().actions().place("ann", floating + Pos{1, 0, 0}, floating));
    EXPECT_EQ(w().get_node(floating).name, "air");
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:grass_1 3");

    // Protected: refused.
    s().routines().is_protected = [](Pos, const std::string&) { return true; };
    ASSERT_TRUE(place_on_floor(cell));
    EXPECT_EQ(w().get_node(cell).name, "air");
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:grass_1 3");
    s().routines().is_protected = [](Pos, const std::string&) { return false; };

    // A block with its own right-click callback takes the click unless the player sneaks.
    const Pos chest{2, 0, 0};
    w().set_node(chest, Node{"test:chest"});
    ASSERT_TRUE(s().actions().place("ann", chest, chest.above()));
    EXPECT_EQ(rightclicked, std::vector<Pos>{chest});
    EXPECT_EQ(w().get_node(chest.above()).name, "air");
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:grass_1 3");
    sneak(true);
    ASSERT_TRUE(s().actions().place("ann", chest, chest.above()));
    // Still one record, so sneaking went past the callback to the placement, and now the count
    // drops from 3 to 2.
    EXPECT_EQ(rightclicked.size(), 1u);
    EXPECT_EQ(w().get_node(chest.above()).name.rfind("default:grass_", 0), 0u);
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:grass_1 2");
    sneak(false);

    // The last one placed leaves an empty hand.
    wield("default:fern_1");
    // The hand holds one fern, so taking one makes the stack empty, the edge that the refill in
    // the previous test steers around.
    ASSERT_TRUE(place_on_floor(cell));
    EXPECT_EQ(w().get_node(cell).name.rfind("default:fern_", 0), 0u);
    EXPECT_TRUE(ann.get_wielded_item().empty());
}

TEST_F(PlantsTest, DiggingAVariantGivesTheFirstKind) {
    const Pos cell{0, 0, 0};
    for (const char* name : {"default:grass_4", "default:dry_grass_2", "default:fern_3",
                             "default:marram_grass_2"}) {
        // Setting the node directly bypasses the random choice that placing would make, so a known
        // variant is dug.
        w().set_node(cell, Node{name});
        ASSERT_TRUE(s().actions().dig("ann", cell)) << name;
    }
    EXPECT_EQ(count_in_main("default:grass_1"), 1u);
    EXPECT_EQ(count_in_main("default:dry_grass_1"), 1u);
    EXPECT_EQ(count_in_main("default:fern_1"), 1u);
    EXPECT_EQ(count_in_main("default:marram_grass_1"), 1u);
}

TEST_F(PlantsTest, DryShrubAndCactusPlacement) {
    // The shrub's param2 must be the fixed 4 from its definition even with the view turned.
    ann.set_look_horizontal(1.0);
    wield("default:dry_shrub");
    ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
    EXPECT_EQ(w().get_node(Pos{0, 0, 0}).param2, 4);

    // Orienting placement: upright on the floor, lying against a wall.
    ann.set_look_horizontal(0);
    wield("default:cactus 2");
    ASSERT_TRUE(place_on_floor(Pos{1, 0, 0}));
    EXPECT_EQ(w().get_node(Pos{1, 0, 0}), (Node{"default:cactus", w().get_node(Pos{1, 0, 0}).param1, 0}));
    ASSERT_TRUE(s().actions().place("ann", Pos{1, 0, 0}, Pos{1, 0, -1}));
    // In facedir the values 0 to 3 turn a node about the vertical axis and higher ones tilt that
    // axis, so 4 or more means the cactus no longer stands upright.
    EXPECT_GE(w().get_node(Pos{1, 0, -1}).param2, 4);
    EXPECT_EQ(w().get_node(Pos{1, 0, -1}).name, "default:cactus");
}

// --- saplings and seedlings ------------------------------------------------------------

TEST_F(PlantsTest, BushSaplingsAndTheSeedlingPassTheirGrowthVolumes) {
    struct Placed {
        std::string sapling;
        Pos lo, hi;
        int interval;
    };
    std::vector<Placed> placed;
    // The replacement records the arguments and returns the stack without placing anything, so the
    // floor cell stays free for the next kind.
    d().sapling_on_place = [&](ItemStack stack, const ObjectRef&, const PointedThing&,
                               const std::string& name, Pos lo, Pos hi, int interval) {
        placed.push_back({name, lo, hi, interval});
        return stack;
    };
    std::vector<Pos> grown;
    d().grow_sapling = [&](Pos pos) { grown.push_back(pos); };

    // A bush volume runs one cell to each side and one up. The seedling's reaches two to each
    // side, one down and five up, and it passes interval 4 instead of 2.
    const Placed want[] = {
        {"default:bush_sapling", {-1, 0, -1}, {1, 1, 1}, 2},
        {"default:blueberry_bush_sapling", {-1, 0, -1}, {1, 1, 1}, 2},
        {"default:acacia_bush_sapling", {-1, 0, -1}, {1, 1, 1}, 2},
        {"default:pine_bush_sapling", {-1, 0, -1}, {1, 1, 1}, 2},
        {"default:large_cactus_seedling", {-2, -1, -2}, {2, 5, 2}, 4},
    };
    for (const Placed& p : want) {
        SCOPED_TRACE(p.sapling);
        placed.clear();
        wield(p.sapling);
        ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].sapling, p.sapling);
        EXPECT_EQ(placed[0].lo, p.lo);
        EXPECT_EQ(placed[0].hi, p.hi);
        EXPECT_EQ(placed[0].interval, p.interval);
    }

    // Bush saplings grow as tree saplings do: a 300..1500 s timer into `grow_sapling`.
    const Pos cell{3, 0, 3};
    // The recording hook above places nothing, so the node is set directly; the timer has to start
    // from that alone.
    w().set_node(cell, Node{"default:acacia_bush_sapling"});
    NodeTimer t = w().get_node_timer(cell);
    ASSERT_TRUE(t.is_started());
    EXPECT_GE(t.get_timeout(), 300);
    EXPECT_LE(t.get_timeout(), 1500);
    expire(cell);
    EXPECT_EQ(grown, std::vector<Pos>{cell});
}

// Replaces the growth of the large cactus with a recorder, so a successful seedling can be seen in
// grown without a cactus being built. An empty list after a timer means that the seedling waited
// or died.
class SeedlingTest : public PlantsTest {
protected:
    SeedlingTest() {
        d().grow_large_cactus = [this](Pos pos) { grown.push_back(pos); };
    }
    std::vector<Pos> grown;
};

TEST_F(SeedlingTest, TimerRunsFrom1859To3719Seconds) {
    // Sand is set under just one of the thirty seedlings, the one at (0, 1, 0) for i = 21; the
    // timer must start for the others as well.
    w().set_node(Pos{0, 0, 0}, Node{"default:sand"});
    std::vector<double> timeouts;
    for (int i = 0; i < 30; ++i) {
        // Spreads the cells over x from -3 to 2 and z from -3 to 1, so each seedling has its own
        // timer.
        const Pos cell{i % 6 - 3, 1, i / 6 - 3};
        w().set_node(cell, Node{"default:large_cactus_seedling"});
        NodeTimer t = w().get_node_timer(cell);
        ASSERT_TRUE(t.is_started());
        EXPECT_GE(t.get_timeout(), 1859);
        EXPECT_LE(t.get_timeout(), 3719);
        timeouts.push_back(t.get_timeout());
    }
    // The range checks alone would accept a constant; a smallest and a largest value that differ
    // show that the timeout is drawn.
    EXPECT_NE(*std::min_element(timeouts.begin(), timeouts.end()),
              *std::max_element(timeouts.begin(), timeouts.end()));
}

TEST_F(SeedlingTest, GrowsOnSandInBrightLightOnly) {
    const Pos cell{0, 0, 0};
    w().set_node(cell.below(), Node{"default:sand"});
    w().set_node(cell, Node{"default:large_cactus_seedling"});

    // 12 is one below the level that suffices, 13 the first that does; together the two halves pin
    // the limit.
    s().lighting().set_light_override(cell, 12);
    expire(cell);
    EXPECT_EQ(w().get_node(cell).name, "default:large_cactus_seedling");
    EXPECT_EQ(w().get_node_timer(cell).get_timeout(), 300);
    EXPECT_TRUE(grown.empty());

    s().lighting().set_light_override(cell, 13);
    expire(cell);
    EXPECT_EQ(grown, std::vector<Pos>{cell});
    EXPECT_TRUE(g.logged("A large cactus seedling grows into a large cactus at (0,0,0)"));
}

TEST_F(SeedlingTest, DiesOnAnythingButSand) {
    const Pos cell{0, 0, 0};  // the test ground below is no sand
    w().set_node(cell, Node{"default:large_cactus_seedling"});
    s().lighting().set_light_override(cell, 15);
    expire(cell);
    EXPECT_EQ(w().get_node(cell).name, "air");
    EXPECT_FALSE(w().get_node_timer(cell).is_started());
    EXPECT_TRUE(grown.empty());
    // Nothing dropped.
    for (const ObjectRef& obj : s().objects().objects_inside_radius(Vec3(cell), 2))
        EXPECT_TRUE(obj.is_player());
}

TEST_F(SeedlingTest, WaitsWhileTheGroundBelowIsNotLoaded) {
    // The lowest cell of a section whose lower neighbour does not exist.
    const Pos cell{0, 160, 0};
    // Sections are 16 nodes high: section 10 starts at y = 10 * 16 = 160, so the cell is in its
    // bottom layer and y = 159 belongs to section 9.
    w().ensure_section(Pos{0, 10, 0});
    w().set_node(cell, Node{"default:large_cactus_seedling"});
    // The test depends on this: a position that is not loaded gives nothing, which is different
    // from giving air.
    ASSERT_FALSE(w().get_node_or_nil(cell.below()));
    s().lighting().set_light_override(cell, 15);
    expire(cell);
    // Unknown ground must not count as ground without sand, or the seedling would die as in the
    // test before.
    EXPECT_EQ(w().get_node(cell).name, "default:large_cactus_seedling");
    EXPECT_EQ(w().get_node_timer(cell).get_timeout(), 300);
    EXPECT_TRUE(grown.empty());
}

// --- papyrus ---------------------------------------------------------------------------

TEST_F(PlantsTest, DiggingPapyrusBringsDownTheStalkAboveIt) {
    // Digging the third of four cells takes the fourth along and leaves the lower two standing, so
    // two items arrive; digging the root then brings the total to four.
    for (int y = 0; y < 4; ++y) w().set_node(Pos{0, y, 0}, Node{"default:papyrus"});
    ASSERT_TRUE(s().actions().dig("ann", Pos{0, 2, 0}));
    EXPECT_EQ(w().get_node(Pos{0, 0, 0}).name, "default:papyrus");
    EXPECT_EQ(w().get_node(Pos{0, 1, 0}).name, "default:papyrus");
    EXPECT_EQ(w().get_node(Pos{0, 2, 0}).name, "air");
    EXPECT_EQ(w().get_node(Pos{0, 3, 0}).name, "air");
    EXPECT_EQ(count_in_main("default:papyrus"), 2u);

    ASSERT_TRUE(s().actions().dig("ann", Pos{0, 0, 0}));
    EXPECT_EQ(w().get_node(Pos{0, 1, 0}).name, "air");
    EXPECT_EQ(count_in_main("default:papyrus"), 4u);
}

// --- blueberries -----------------------------------------------------------------------

TEST_F(PlantsTest, PickedBlueberriesRegrowInTheLight) {
    const Pos cell{0, 1, 0};
    w().set_node(cell, Node{"default:blueberry_bush_leaves_with_berries"});
    wield("");  // picked by hand at once
    ASSERT_TRUE(s().actions().dig("ann", cell));
    EXPECT_EQ(count_in_main("default:blueberries"), 1u);
    // The picked bush must turn into plain leaves rather than air, and it is this dig that starts
    // the timer for regrowing.
    EXPECT_EQ(w().get_node(cell), (Node{"default:blueberry_bush_leaves", w().get_node(cell).param1, 0}));
    NodeTimer t = w().get_node_timer(cell);
    ASSERT_TRUE(t.is_started());
    EXPECT_GE(t.get_timeout(), 300);
    EXPECT_LE(t.get_timeout(), 1500);

    // Skip to a second before the drawn timeout runs out (stepping it whole is slow).
    t.set(t.get_timeout(), t.get_timeout() - 1);
    s().lighting().set_light_override(cell, 10);
    g.step(0.5);
    EXPECT_EQ(w().get_node(cell).name, "default:blueberry_bush_leaves");
    g.step(0.5);
    // Too dark: another 200 s.
    EXPECT_EQ(w().get_node(cell).name, "default:blueberry_bush_leaves");
    // The new timeout is the proof that the timer fired, since the node looks the same before and
    // after.
    EXPECT_EQ(w().get_node_timer(cell).get_timeout(), 200);
    // 11 is the first level that suffices, one above the level refused before.
    s().lighting().set_light_override(cell, 11);
    w().get_node_timer(cell).set(200, 199);
    g.step(1);
    EXPECT_EQ(w().get_node(cell).name, "default:blueberry_bush_leaves_with_berries");
}

// Neither placing nor setting the node starts a timer. Regrowth begins when berries are picked, so
// bushes that bore none stay bare.
TEST_F(PlantsTest, BlueberryLeavesNotPickedNeverBearBerries) {
    wield("default:blueberry_bush_leaves");
    ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
    EXPECT_EQ(w().get_node(Pos{0, 0, 0}).name, "default:blueberry_bush_leaves");
    EXPECT_FALSE(w().get_node_timer(Pos{0, 0, 0}).is_started());
    w().set_node(Pos{1, 0, 0}, Node{"default:blueberry_bush_leaves"});
    EXPECT_FALSE(w().get_node_timer(Pos{1, 0, 0}).is_started());
}

TEST_F(PlantsTest, BushLeavesAskTheTablesLeafMarker) {
    std::vector<std::string> calls;
    d().after_place_leaves = [&](Pos, const ObjectRef&, const ItemStack& stack,
                                 const PointedThing&) { calls.push_back(stack.name()); };
    wield("default:pine_bush_needles");
    ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
    wield("default:blueberry_bush_leaves_with_berries");
    ASSERT_TRUE(place_on_floor(Pos{1, 0, 0}));
    // One call from two placements: the berry leaves were placed too but have no after_place_node.
    EXPECT_EQ(calls, std::vector<std::string>{"default:pine_bush_needles"});
}

// --- kelp ------------------------------------------------------------------------------

class KelpTest : public PlantsTest {
protected:
    // The member sand below has a default initializer, so it is set before this body runs even
    // though it is declared last.
    KelpTest() {
        w().set_node(sand, Node{"default:sand"});
        wield("default:sand_with_kelp 5");
    }
    // True means that the click was handled, not that kelp took root; refused attempts return true
    // as well.
    bool plant() { return s().actions().place("ann", sand, sand.above()); }
    // Water only at the heights given; solid ground in the rest of the column up to 6.
    void column(std::initializer_list<int> water_heights) {
        // Ground goes into all six cells first, which wipes the water of an earlier call; the
        // water must come second or it would be buried.
        for (int h = 1; h <= 6; ++h) w().set_node(sand + Pos{0, h, 0}, Node{"test:ground"});
        for (int h : water_heights) w().set_node(sand + Pos{0, h, 0}, Node{"test:water"});
    }

    const Pos sand{0, 0, 0};
};

TEST_F(KelpTest, RootsInSandUnderWaterAtItsDrawnHeight) {
    // Water exactly 5 cells up: only the draw of 5 succeeds; the cells between are solid.
    column({5});
    std::map<int, int> heights;
    int refused = 0;
    for (int i = 0; i < 120; ++i) {
        wield("default:sand_with_kelp 5");
        ASSERT_TRUE(plant());
        const Node n = w().get_node(sand);
        if (n.name == "default:sand_with_kelp") {
            ++heights[n.param2];
            EXPECT_EQ(ann.get_wielded_item().count(), 4u);
            w().set_node(sand, Node{"default:sand"});
        } else {
            ++refused;
            EXPECT_EQ(n.name, "default:sand");
            EXPECT_EQ(ann.get_wielded_item().count(), 5u);
        }
    }
    EXPECT_EQ(heights.size(), 1u);
    // With one draw in three fitting, about 40 of the 120 attempts root and 80 are refused; the
    // bounds of 20 and 50 leave room for chance.
    EXPECT_GT(heights[80], 20);
    EXPECT_GT(refused, 50);

    // Water at every height: each of 4, 5 and 6 cells comes.
    column({4, 5, 6});
    heights.clear();
    for (int i = 0; i < 90; ++i) {
        // No attempt may fail here. The first uses what the last loop left in the hand, at least 4
        // kelp, and later ones get 5 from the end of the body.
        ASSERT_TRUE(plant());
        ASSERT_EQ(w().get_node(sand).name, "default:sand_with_kelp");
        ++heights[w().get_node(sand).param2];
        w().set_node(sand, Node{"default:sand"});
        wield("default:sand_with_kelp 5");
    }
    EXPECT_EQ(heights.size(), 3u);
    // Each height is expected about 30 times in 90, so more than 10 leaves a wide margin.
    for (int p2 : {64, 80, 96}) EXPECT_GT(heights[p2], 10) << p2;
}

TEST_F(KelpTest, RefusedWithoutWaterSourceOrOffSand) {
    // Air, solid ground and a non-water liquid above are all refused.
    for (const char* top : {"air", "test:ground", "test:lava"}) {
        for (int h = 1; h <= 6; ++h) w().set_node(sand + Pos{0, h, 0}, Node{top});
        // One attempt would test a single drawn height; ten make it likely that all three are
        // tried.
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(plant());
            EXPECT_EQ(w().get_node(sand).name, "default:sand") << top;
        }
    }
    // Pointed at something other than sand, even with water above.
    const Pos other{2, 0, 0};
    w().set_node(other, Node{"test:ground"});
    for (int h = 1; h <= 6; ++h) w().set_node(other + Pos{0, h, 0}, Node{"test:water"});
    ASSERT_TRUE(s().actions().place("ann", other, other.above()));
    EXPECT_EQ(w().get_node(other).name, "test:ground");
    // After 30 attempts over sand and one on other ground the five kelp are still there.
    EXPECT_EQ(ann.get_wielded_item().count(), 5u);
}

TEST_F(KelpTest, ProtectedSandOrTopRefusesWithAChatLine) {
    column({4, 5, 6});
    std::vector<std::pair<Pos, std::string>> violations;
    s().routines().record_protection_violation = [&](Pos pos, const std::string& name) {
        violations.emplace_back(pos, name);
    };
    // Only the sand cell, then only the top of the stalk, is protected.
    for (bool sand_cell : {true, false}) {
        violations.clear();
        // sand_cell is copied because the routine is stored beyond the loop body, where the
        // variable no longer exists.
        s().routines().is_protected = [&, sand_cell](Pos pos, const std::string&) {
            // In the second round any drawn tip, 4 to 6, is protected while the sand at y = 0 is
            // not.
            return sand_cell ? pos == sand : pos.y >= 4;
        };
        ASSERT_TRUE(plant());
        EXPECT_EQ(w().get_node(sand).name, "default:sand");
        EXPECT_EQ(ann.get_wielded_item().count(), 5u);
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_EQ(violations[0].first, sand);
        EXPECT_EQ(violations[0].second, "ann");
    }
    EXPECT_EQ(g.chat_lines("ann"),
              (std::vector<std::string>{"ann Node is protected", "ann Node is protected"}));
}

TEST_F(KelpTest, CreativeKeepsTheStackAndRightClickGoesFirst) {
    column({4, 5, 6});
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    ASSERT_TRUE(plant());
    EXPECT_EQ(w().get_node(sand).name, "default:sand_with_kelp");
    EXPECT_EQ(ann.get_wielded_item().count(), 5u);

    w().set_node(sand, Node{"default:sand"});  // the kelp leaves sand behind
    // Put straight onto kelp the chest would turn into sand, so the line before first lets the
    // kelp go; this one then replaces plain sand.
    w().set_node(sand, Node{"test:chest"});
    ASSERT_TRUE(plant());
    EXPECT_EQ(rightclicked, std::vector<Pos>{sand});
    sneak(true);
    ASSERT_TRUE(plant());
    EXPECT_EQ(rightclicked.size(), 1u);  // sneaking skips the callback; no sand: nothing
    EXPECT_EQ(w().get_node(sand).name, "test:chest");
}

TEST_F(KelpTest, DiggingOrReplacingKelpLeavesSand) {
    w().set_node(sand, Node{"default:sand_with_kelp", 0, 64});
    // The knife takes the place of the kelp from the constructor, so the one counted next came
    // from the dig.
    wield("test:knife");
    ASSERT_TRUE(s().actions().dig("ann", sand));
    EXPECT_EQ(count_in_main("default:sand_with_kelp"), 1u);
    EXPECT_EQ(w().get_node(sand).name, "default:sand");

    w().set_node(sand, Node{"default:sand_with_kelp", 0, 96});
    w().set_node(sand, Node{"test:ground"});
    // The ground just written does not stay: when kelp is replaced, the cell ends as sand.
    EXPECT_EQ(w().get_node(sand).name, "default:sand");
}

}  // namespace
}  // namespace tessera
