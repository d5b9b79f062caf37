/*
 * Checks the wood, leaf, sapling and apple blocks that the default package registers, by comparing
 * definitions with tables and then driving a test server as player "ann". Blocks are put into the
 * world directly or placed and dug through the player actions, and the resulting node, timer,
 * inventory and light-dependent behaviour is read back. Rules held in the package's function
 * table, reached through d(), are replaced in some tests to show that the registered blocks look
 * them up at call time. Random draws come from scripted sequences or fixed seeds where an exact
 * result or share is expected, and node timers are moved close to expiry instead of being stepped
 * through in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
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

// One pixel of a sixteen-pixel block face. It is a power of two, so products such as 7 * U =
// 0.4375 are exact in a double and the boxes below can be compared with plain equality.
constexpr double U = 1.0 / 16;

// Adds nothing to the shared plant fixture except a suite name. GoogleTest builds a new fixture
// object for each test, so rules swapped in the table, light overrides and nodes set in one test
// do not reach the next.
class TreeNodesTest : public default_test::PlantWorld {};

// --- registration facts ----------------------------------------------------------------

TEST_F(TreeNodesTest, TrunksPlanksAndLeavesAreRegisteredAsTheirRows) {
    struct Case {
        const char* name;
        const char* description;
        std::vector<std::string> tiles;
        Groups groups;
    };
    const Case trunks[] = {
        {"default:tree", "Apple Tree", {"default_tree_top.png", "default_tree_top.png", "default_tree.png"},
         {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}}},
        {"default:jungletree", "Jungle Tree",
         {"default_jungletree_top.png", "default_jungletree_top.png", "default_jungletree.png"},
         {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}}},
        {"default:pine_tree", "Pine Tree",
         {"default_pine_tree_top.png", "default_pine_tree_top.png", "default_pine_tree.png"},
         {{"tree", 1}, {"choppy", 3}, {"oddly_breakable_by_hand", 1}, {"flammable", 3}}},
        {"default:acacia_tree", "Acacia Tree",
         {"default_acacia_tree_top.png", "default_acacia_tree_top.png", "default_acacia_tree.png"},
         {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}}},
        {"default:aspen_tree", "Aspen Tree",
         {"default_aspen_tree_top.png", "default_aspen_tree_top.png", "default_aspen_tree.png"},
         {{"tree", 1}, {"choppy", 3}, {"oddly_breakable_by_hand", 1}, {"flammable", 3}}},
    };
    for (const Case& c : trunks) {
        SCOPED_TRACE(c.name);
        const NodeDef& n = def(c.name);
        EXPECT_EQ(n.description, c.description);
        // The table holds tile names as plain strings, so they are converted to Tile before
        // comparing. Order matters as well as content: the top texture fills the first two entries
        // and the bark the third.
        EXPECT_EQ(std::vector<Tile>(c.tiles.begin(), c.tiles.end()), n.tiles);
        EXPECT_EQ(n.groups, c.groups);
        EXPECT_EQ(n.paramtype2, "facedir");
        EXPECT_FALSE(n.is_ground_content);
        EXPECT_TRUE(n.walkable);
        EXPECT_EQ(n.drop.kind, DropSpec::Kind::Self);
        EXPECT_EQ(n.sounds, default_::node_sound_wood_defaults());
        EXPECT_TRUE(n.on_place);
    }

    const Case planks[] = {
        {"default:wood", "Apple Wood Planks", {"default_wood.png"},
         {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"wood", 1}}},
        {"default:junglewood", "Jungle Wood Planks", {"default_junglewood.png"},
         {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"wood", 1}}},
        {"default:pine_wood", "Pine Wood Planks", {"default_pine_wood.png"},
         {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}}},
        {"default:acacia_wood", "Acacia Wood Planks", {"default_acacia_wood.png"},
         {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"wood", 1}}},
        {"default:aspen_wood", "Aspen Wood Planks", {"default_aspen_wood.png"},
         {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}}},
    };
    for (const Case& c : planks) {
        SCOPED_TRACE(c.name);
        const NodeDef& n = def(c.name);
        EXPECT_EQ(n.description, c.description);
        EXPECT_EQ(std::vector<Tile>(c.tiles.begin(), c.tiles.end()), n.tiles);
        EXPECT_EQ(n.groups, c.groups);
        EXPECT_EQ(n.paramtype2, "facedir");
        // The fixed orientation byte is what separates planks from trunks here: both use facedir,
        // but trunks carry an on_place rule that computes a direction. The placement test for
        // planks further down checks the effect of this field.
        EXPECT_EQ(n.place_param2, 0);
        EXPECT_FALSE(n.is_ground_content);
        EXPECT_EQ(n.sounds, default_::node_sound_wood_defaults());
    }

    struct LeafCase {
        const char* name;
        const char* description;
        const char* texture;
        // Null means the kind has no simplified texture, in which case the expected special_tiles
        // list is empty rather than a list holding an empty name. Pine needles and aspen leaves
        // are such rows.
        const char* simple;
    };
    const LeafCase leaves[] = {
        {"default:leaves", "Apple Tree Leaves", "default_leaves.png", "default_leaves_simple.png"},
        {"default:jungleleaves", "Jungle Tree Leaves", "default_jungleleaves.png",
         "default_jungleleaves_simple.png"},
        {"default:pine_needles", "Pine Needles", "default_pine_needles.png", nullptr},
        {"default:acacia_leaves", "Acacia Tree Leaves", "default_acacia_leaves.png",
         "default_acacia_leaves_simple.png"},
        {"default:aspen_leaves", "Aspen Tree Leaves", "default_aspen_leaves.png", nullptr},
    };
    // One group set serves all the leaf kinds, pine needles included. Their flammable value stays
    // 2 even for pine and aspen, whose trunks and planks have 3, so leaf groups cannot be derived
    // from the matching trunk.
    const Groups leaf_groups{{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
    for (const LeafCase& c : leaves) {
        SCOPED_TRACE(c.name);
        const NodeDef& n = def(c.name);
        EXPECT_EQ(n.description, c.description);
        EXPECT_EQ(n.drawtype, "allfaces_optional");
        EXPECT_EQ(n.tiles, std::vector<Tile>{c.texture});
        EXPECT_EQ(n.special_tiles, c.simple ? std::vector<Tile>{c.simple} : std::vector<Tile>{});
        EXPECT_EQ(n.waving, 1);
        EXPECT_EQ(n.paramtype, "light");
        EXPECT_FALSE(n.is_ground_content);
        EXPECT_EQ(n.groups, leaf_groups);
        EXPECT_EQ(n.sounds, default_::node_sound_leaves_defaults());
        EXPECT_TRUE(n.after_place_node);
    }
}

TEST_F(TreeNodesTest, SaplingsAreWalkThroughCrossesWithTheirBoxes) {
    struct Case {
        const char* name;
        const char* description;
        const char* texture;
        int flammable;
        // Half the width of the selection box and its upper edge, both measured from the centre of
        // the cell. With w = 4 * U and top = 7 * U the box runs from (-0.25, -0.5, -0.25) to
        // (0.25, 0.4375, 0.25); aspen is narrower and reaches the cell's top at 0.5.
        double w, top;
    };
    const Case cases[] = {
        {"default:sapling", "Apple Tree Sapling", "default_sapling.png", 2, 4 * U, 7 * U},
        {"default:junglesapling", "Jungle Tree Sapling", "default_junglesapling.png", 2, 4 * U, 7 * U},
        {"default:emergent_jungle_sapling", "Emergent Jungle Tree Sapling",
         "default_emergent_jungle_sapling.png", 2, 4 * U, 7 * U},
        {"default:pine_sapling", "Pine Tree Sapling", "default_pine_sapling.png", 3, 4 * U, 7 * U},
        {"default:acacia_sapling", "Acacia Tree Sapling", "default_acacia_sapling.png", 2, 4 * U, 7 * U},
        {"default:aspen_sapling", "Aspen Tree Sapling", "default_aspen_sapling.png", 3, 3 * U, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeDef& n = def(c.name);
        EXPECT_EQ(n.description, c.description);
        EXPECT_EQ(n.drawtype, "plantlike");
        EXPECT_EQ(n.tiles, std::vector<Tile>{c.texture});
        EXPECT_EQ(n.inventory_image, c.texture);
        EXPECT_EQ(n.wield_image, c.texture);
        EXPECT_EQ(n.paramtype, "light");
        EXPECT_TRUE(n.sunlight_propagates);
        EXPECT_FALSE(n.walkable);
        EXPECT_EQ(n.groups, (Groups{{"snappy", 2}, {"dig_immediate", 3}, {"flammable", c.flammable},
                                    {"attached_node", 1}, {"sapling", 1}}));
        // This is a fatal check because the next line indexes the first box; with an empty list a
        // non-fatal one would carry on into an out-of-range access.
        ASSERT_EQ(n.selection_box.fixed.size(), 1u);
        EXPECT_EQ(n.selection_box.fixed[0], (Box{-c.w, -0.5, -c.w, c.w, c.top, c.w}));
        EXPECT_EQ(n.sounds, default_::node_sound_leaves_defaults());
    }
}

TEST_F(TreeNodesTest, AppleAndMarkerFields) {
    const NodeDef& apple = def("default:apple");
    EXPECT_EQ(apple.description, "Apple");
    EXPECT_EQ(apple.drawtype, "plantlike");
    EXPECT_EQ(apple.inventory_image, "default_apple.png");
    EXPECT_EQ(apple.groups, (Groups{{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2},
                                    {"leafdecay", 3}, {"leafdecay_drop", 1}, {"food_apple", 1}}));
    EXPECT_FALSE(apple.walkable);
    EXPECT_TRUE(apple.sunlight_propagates);
    EXPECT_FALSE(apple.is_ground_content);
    EXPECT_EQ(apple.selection_box.fixed.at(0), (Box{-3 * U, -7 * U, -3 * U, 3 * U, 4 * U, 3 * U}));
    EXPECT_EQ(apple.drop.kind, DropSpec::Kind::Self);

    const NodeDef& mark = def("default:apple_mark");
    EXPECT_EQ(mark.description, "Apple Marker");
    EXPECT_EQ(mark.drawtype, "airlike");
    // The marker has to stay out of the player's way while it holds the apple's cell: it cannot be
    // pointed at, dug or bumped into, yet buildable_to lets a placed block take the cell over.
    EXPECT_FALSE(mark.pointable);
    EXPECT_FALSE(mark.diggable);
    EXPECT_TRUE(mark.buildable_to);
    EXPECT_FALSE(mark.walkable);
    EXPECT_EQ(mark.groups, (Groups{{"not_in_creative_inventory", 1}}));
    EXPECT_EQ(mark.sounds, NodeSounds{});
    // The drop query needs a generator even when there is nothing to draw, so any seed does here.
    // The marker must give nothing at all, not one marker item.
    PcgRandom rng(1);
    EXPECT_TRUE(g.drops("default:apple_mark", rng).empty());
}

// --- drops -----------------------------------------------------------------------------

TEST_F(TreeNodesTest, LeavesDropTheirSaplingOneInTwentyElseThemselves) {
    const std::map<std::string, std::string> sapling_of = {
        {"default:leaves", "default:sapling"},
        {"default:jungleleaves", "default:junglesapling"},
        {"default:pine_needles", "default:pine_sapling"},
        {"default:acacia_leaves", "default:acacia_sapling"},
        {"default:aspen_leaves", "default:aspen_sapling"},
    };
    for (const auto& [leaves, sapling] : sapling_of) {
        SCOPED_TRACE(leaves);
        // The sapling entry draws 1..20 and is taken on 1; otherwise the leaves come.
        SequenceRandom lucky{1}, unlucky{2}, last{20};
        // Runs a single dig's worth of drops and returns the item as text. The count check is
        // non-fatal because a fatal one cannot be used in a lambda that returns a value, hence the
        // guard before reading the first element.
        auto one = [&](RandomGenerator& rng) {
            std::vector<ItemStack> drops = g.drops(leaves, rng);
            EXPECT_EQ(drops.size(), 1u);
            return drops.empty() ? std::string() : drops[0].to_string();
        };
        EXPECT_EQ(one(lucky), sapling);
        EXPECT_EQ(one(unlucky), leaves);
        EXPECT_EQ(one(last), leaves);

        // Over many digs the share is near one in twenty, and each dig gives one item.
        PcgRandom rng(7);
        // The generator is seeded anew for each kind, so the outcome is repeatable. The expected
        // number is 4000 / 20 = 200 with a standard deviation near 14, which puts the limits 150
        // and 250 more than three deviations away on either side.
        int saplings = 0;
        for (int i = 0; i < 4000; ++i) saplings += one(rng) == sapling;
        EXPECT_GT(saplings, 150);
        EXPECT_LT(saplings, 250);
    }
    // No leaves give the emergent jungle sapling.
    for (const auto& [leaves, sapling] : sapling_of)
        for (const DropEntry& e : def(leaves).drop.items)
            EXPECT_NE(e.items.at(0), "default:emergent_jungle_sapling");
}

TEST_F(TreeNodesTest, DiggingLeavesHandsOverExactlyOneItem) {
    const Pos cell{0, 0, 0};
    // Each dig may yield leaves or a sapling, so the two are summed afterwards: 60 digs must give
    // 60 items whatever the draws were. A sum above 60 would mean that both entries were handed
    // out for one dig.
    for (int i = 0; i < 60; ++i) {
        w().set_node(cell, Node{"default:leaves"});
        ASSERT_TRUE(s().actions().dig("ann", cell));
        EXPECT_EQ(w().get_node(cell).name, "air");
    }
    EXPECT_EQ(count_in_main("default:leaves") + count_in_main("default:sapling"), 60u);
}

// --- placement -------------------------------------------------------------------------

TEST_F(TreeNodesTest, TrunksLieAlongTheLookAgainstWallsAndStandOnFloors) {
    // Look facing 0..3 for yaws 0, -pi/2, pi, pi/2 (look (-sin h, 0, cos h)).
    constexpr double pi = std::numbers::pi;
    // The index is the facing. For example yaw -pi/2 gives the look (1, 0, 0), facing 1, and yaw
    // pi gives (0, 0, -1), facing 2. The two tables that follow are read with the same index.
    const double yaws[4] = {0, -pi / 2, pi, pi / 2};
    // Written as 4 * a + r, the values are 9 = 4 * 2 + 1, 18 = 4 * 4 + 2, 7 = 4 * 1 + 3 and 12 = 4
    // * 3 + 0. Each look thus has its own a for a lying trunk, while the ceiling values 20 to 23
    // share a = 5 and differ just in r.
    const int wall[4] = {9, 18, 7, 12};
    const int ceiling[4] = {20, 23, 22, 21};
    const Pos wall_block{2, 0, 0};
    w().set_node(wall_block, Node{"test:ground"});
    w().set_node(Pos{-2, 3, 0}, Node{"test:ground"});
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        ann.set_look_horizontal(yaws[f]);
        struct Case {
            Pos under, above;
            bool sneak;
            int want;
        };
        // The clicked side follows from how the two cells differ: in x for a wall, above higher
        // than under for a floor, above lower for a ceiling. Sneaking swaps the wall and floor
        // results, so with facing 1 a wall click gives 18, or 1 while sneaking.
        const Case cases[] = {
            {wall_block, Pos{1, 0, 0}, false, wall[f]},         // side: along the look
            {wall_block, Pos{1, 0, 0}, true, f},                // side with sneak: upright
            {Pos{0, -1, 0}, Pos{0, 0, 0}, false, f},            // on top: upright
            {Pos{0, -1, 0}, Pos{0, 0, 0}, true, wall[f]},       // on top with sneak: lying
            {Pos{-2, 3, 0}, Pos{-2, 2, 0}, false, ceiling[f]},  // underside: hanging
        };
        for (const Case& c : cases) {
            PlayerControls ctl;
            ctl.sneak = c.sneak;
            ann.player()->set_player_control(ctl);
            wield("default:tree 5");
            ASSERT_TRUE(s().actions().place("ann", c.under, c.above));
            // The light byte param1 is copied from the world into the expected node, since
            // lighting is not under test here. Name and orientation byte are what the comparison
            // really decides.
            EXPECT_EQ(w().get_node(c.above), (Node{"default:tree", w().get_node(c.above).param1,
                                                   static_cast<uint8_t>(c.want)}));
            EXPECT_EQ(ann.get_wielded_item().count(), 4u);
            // The cell must be emptied before the next case, because several cases aim at the same
            // one and an occupied cell would refuse the placement. The supporting blocks stay in
            // place.
            w().remove_node(c.above);
        }
    }
    // Under the creative query the stack keeps its count.
    ann.player()->set_player_control(PlayerControls{});
    // Creative mode is a replaceable query on the server's routines. Answering true for every name
    // makes the trunk's own placing rule leave the stack alone, so five items stay five after a
    // successful placement.
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    wield("default:tree 5");
    ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
    EXPECT_EQ(w().get_node(Pos{0, 0, 0}).name, "default:tree");
    EXPECT_EQ(ann.get_wielded_item().count(), 5u);
}

TEST_F(TreeNodesTest, PlanksAlwaysLieSquare) {
    // The yaws spread over several facings. At yaw 1.0, for instance, the look points mostly
    // towards -x, facing 3, which a trunk set upright on the floor would store as 3; planks have
    // to store 0 for each of them.
    for (double yaw : {0.0, 1.0, 2.0, 3.0, -2.5}) {
        ann.set_look_horizontal(yaw);
        wield("default:pine_wood");
        ASSERT_TRUE(place_on_floor(Pos{0, 0, 0}));
        EXPECT_EQ(w().get_node(Pos{0, 0, 0}).name, "default:pine_wood");
        EXPECT_EQ(w().get_node(Pos{0, 0, 0}).param2, 0);
        w().remove_node(Pos{0, 0, 0});
    }
}

TEST_F(TreeNodesTest, LeavesAskTheTablesLeafMarkerAtEachPlacement) {
    // Replaced after the kinds were registered: the kinds must still reach the new rule.
    std::vector<std::pair<Pos, std::string>> calls;
    // The replacement records the position together with placer and item name, so one comparison
    // shows that all three arguments arrive unchanged. It does not touch the world, so the leaves
    // stay as the placement left them.
    d().after_place_leaves = [&](Pos pos, const ObjectRef& placer, const ItemStack& stack,
                                 const PointedThing&) {
        calls.emplace_back(pos, placer.get_player_name() + " " + stack.name());
    };
    wield("default:aspen_leaves 3");
    ASSERT_TRUE(place_on_floor(Pos{1, 0, 0}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, (Pos{1, 0, 0}));
    EXPECT_EQ(calls[0].second, "ann default:aspen_leaves");
    // Placing three leaves by one click must use up one item, also with the replaced rule in
    // force.
    EXPECT_EQ(ann.get_wielded_item().count(), 2u);
}

// --- saplings --------------------------------------------------------------------------

TEST_F(TreeNodesTest, ASetSaplingStartsItsGrowthTimer) {
    for (const char* name : {"default:sapling", "default:junglesapling",
                             "default:emergent_jungle_sapling", "default:pine_sapling",
                             "default:acacia_sapling", "default:aspen_sapling"}) {
        SCOPED_TRACE(name);
        std::vector<double> timeouts;
        // The saplings fill a grid of 8 by 5 cells. Each set_node must start a timer by itself,
        // and a later kind simply overwrites the saplings of the kind before it in the same cells.
        for (int i = 0; i < 40; ++i) {
            const Pos cell{i % 8, 0, i / 8};
            w().set_node(cell, Node{name});
            NodeTimer t = w().get_node_timer(cell);
            ASSERT_TRUE(t.is_started());
            const double timeout = t.get_timeout();
            EXPECT_GE(timeout, 300);
            EXPECT_LE(timeout, 1500);
            // The wait is a whole number of seconds, from 300 up to and including 1500. Forty
            // draws over such a range make an all-equal outcome practically impossible, which is
            // what the comparison of minimum and maximum below relies on.
            EXPECT_EQ(timeout, std::floor(timeout));
            timeouts.push_back(timeout);
        }
        // Drawn, not fixed.
        EXPECT_NE(*std::min_element(timeouts.begin(), timeouts.end()),
                  *std::max_element(timeouts.begin(), timeouts.end()));
    }
}

TEST_F(TreeNodesTest, SaplingTimerAndPlacementGoThroughTheTable) {
    std::vector<Pos> grown;
    d().grow_sapling = [&](Pos pos) { grown.push_back(pos); };
    struct Placed {
        std::string sapling;
        Pos lo, hi;
        int interval;
    };
    std::vector<Placed> placed;
    d().sapling_on_place = [&](ItemStack stack, const ObjectRef&, const PointedThing&,
                               const std::string& name, Pos lo, Pos hi, int interval) {
        placed.push_back({name, lo, hi, interval});
        stack.take_item(1);
        return stack;
    };

    const Pos cell{0, 0, 0};
    w().set_node(cell, Node{"default:pine_sapling"});
    // The timer is given a timeout of 2 seconds with none elapsed. After the first one-second step
    // it has reached 1 and must stay quiet; the second brings it to 2 and fires it once.
    w().get_node_timer(cell).set(2, 0);
    g.step(1);
    EXPECT_TRUE(grown.empty());
    g.step(1);
    EXPECT_EQ(grown, std::vector<Pos>{cell});
    // The forwarder does not restart the timer itself; that is the growth rule's choice.
    EXPECT_FALSE(w().get_node_timer(cell).is_started());

    // Each row gives the lowest and highest corner of the growth volume relative to the sapling,
    // then the sampling interval. A kind that passed another kind's volume would have the wrong
    // cells tested for protection when it is placed.
    const Placed want[] = {
        {"default:sapling", {-3, 1, -3}, {3, 6, 3}, 4},
        {"default:junglesapling", {-2, 1, -2}, {2, 15, 2}, 4},
        {"default:emergent_jungle_sapling", {-3, -5, -3}, {3, 31, 3}, 4},
        {"default:pine_sapling", {-2, 1, -2}, {2, 14, 2}, 4},
        {"default:acacia_sapling", {-4, 1, -4}, {4, 7, 4}, 4},
        {"default:aspen_sapling", {-2, 1, -2}, {2, 12, 2}, 4},
    };
    for (const Placed& p : want) {
        SCOPED_TRACE(p.sapling);
        placed.clear();
        wield(p.sapling + " 2");
        // The result can be true although no block appears, because success here means that the
        // kind's placing callback ran. The call list is then checked for exactly one entry before
        // its first element is read.
        ASSERT_TRUE(place_on_floor(Pos{2, 0, 2}));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].sapling, p.sapling);
        EXPECT_EQ(placed[0].lo, p.lo);
        EXPECT_EQ(placed[0].hi, p.hi);
        EXPECT_EQ(placed[0].interval, p.interval);
        // What the placing rule returns is what the hand keeps.
        EXPECT_EQ(ann.get_wielded_item().to_string(), p.sapling);
    }
}

// --- apples ----------------------------------------------------------------------------

class AppleTest : public TreeNodesTest {
protected:
    // Both blocks are set straight into the world instead of being placed by a player. The apple
    // therefore keeps param2 = 0, the value of a grown apple, while a placed one gets 1 and would
    // leave no marker when picked.
    AppleTest() {
        w().set_node(leaves, Node{"default:leaves"});
        w().set_node(apple, Node{"default:apple"});
    }
    // The position members are initialised before the constructor body runs, even though they are
    // declared after it, so the body above may use them.
    const Pos apple{0, 3, 0};
    const Pos leaves{1, 4, 1};  // diagonal: still within one cell
};

TEST_F(AppleTest, PickedGrownAppleLeavesAMarkerThatRegrowsInTheLight) {
    ASSERT_TRUE(s().actions().dig("ann", apple));
    EXPECT_EQ(count_in_main("default:apple"), 1u);
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");
    NodeTimer t = w().get_node_timer(apple);
    ASSERT_TRUE(t.is_started());
    EXPECT_GE(t.get_timeout(), 300);
    EXPECT_LE(t.get_timeout(), 1500);

    // A second before the drawn timeout runs out (stepping it whole is slow): not yet.
    t.set(t.get_timeout(), t.get_timeout() - 1);
    // Light 11 is the lowest level that lets the marker turn back; the next test shows 10 failing.
    // With a drawn timeout of 900 the timer stands at 899, so the first half second reaches 899.5
    // and the second one 900.
    s().lighting().set_light_override(apple, 11);
    g.step(0.5);
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");
    g.step(0.5);
    // The regrown apple must come back with param2 = 0. Any other value would class it as placed
    // by hand, and the pick that follows would leave no marker.
    EXPECT_EQ(w().get_node(apple), (Node{"default:apple", w().get_node(apple).param1, 0}));

    // A regrown apple is grown again: picking it leaves another marker.
    ASSERT_TRUE(s().actions().dig("ann", apple));
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");
}

TEST_F(AppleTest, MarkerWaitsInTheDarkInStepsOf200Seconds) {
    ASSERT_TRUE(s().actions().dig("ann", apple));
    s().lighting().set_light_override(apple, 10);
    expire(apple);
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");
    NodeTimer t = w().get_node_timer(apple);
    ASSERT_TRUE(t.is_started());
    EXPECT_EQ(t.get_timeout(), 200);
    // The handle writes through to the cell's timer, so the remaining wait shrinks to one second.
    // After half of it the light is raised, which shows that light is read at expiry and not when
    // the timer was started.
    t.set(200, 199);
    g.step(0.5);
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");
    s().lighting().set_light_override(apple, 14);
    g.step(0.5);
    EXPECT_EQ(w().get_node(apple).name, "default:apple");
}

TEST_F(AppleTest, MarkerWithoutAppleTreeLeavesVanishes) {
    ASSERT_TRUE(s().actions().dig("ann", apple));
    // Other trees' leaves do not bear apples; leaves two cells away are too far.
    w().set_node(leaves, Node{"default:jungleleaves"});
    w().set_node(apple + Pos{2, 0, 0}, Node{"default:leaves"});
    w().set_node(apple + Pos{0, 0, 1}, Node{"default:aspen_leaves"});
    // Full light rules out darkness as the reason, so the missing apple tree leaves alone decide.
    // The marker then has to remove itself and its timer instead of waiting for another round.
    s().lighting().set_light_override(apple, 15);
    expire(apple);
    EXPECT_EQ(w().get_node(apple).name, "air");
    EXPECT_FALSE(w().get_node_timer(apple).is_started());
}

TEST_F(AppleTest, PlacedApplesAreMarkedAndDoNotRegrow) {
    const Pos cell{0, 0, 0};
    wield("default:apple 2");
    ASSERT_TRUE(place_on_floor(cell));
    EXPECT_EQ(w().get_node(cell).name, "default:apple");
    // The value 1 in param2 records that the apple was placed. The dig below depends on it: a
    // marked apple leaves plain air and no timer, unlike the grown one in the tests above.
    EXPECT_EQ(w().get_node(cell).param2, 1);
    EXPECT_EQ(ann.get_wielded_item().count(), 1u);

    wield("test:knife");  // an apple in hand would be eaten, not dig
    ASSERT_TRUE(s().actions().dig("ann", cell));
    EXPECT_EQ(w().get_node(cell).name, "air");
    EXPECT_FALSE(w().get_node_timer(cell).is_started());

    // The mark comes from the placement itself, not from who placed it.
    const NodeDef& n = def("default:apple");
    ItemStack st("default:apple");
    w().set_node(cell, Node{"default:apple"});
    // Calling the callback directly with an empty placer leaves the placement as the one possible
    // source of the mark. The node is set just before with param2 = 0, so the 1 read afterwards
    // must come from this call.
    n.after_place_node(cell, ObjectRef{}, st, PointedThing::node(cell.below(), cell));
    EXPECT_EQ(w().get_node(cell).param2, 1);
}

TEST_F(AppleTest, MarkerCannotBeDugAndABlockPlacedIntoItReplacesIt) {
    ASSERT_TRUE(s().actions().dig("ann", apple));
    // The second dig meets the marker, whose definition is not diggable, so the action reports
    // failure and the marker remains.
    EXPECT_FALSE(s().actions().dig("ann", apple));
    EXPECT_EQ(w().get_node(apple).name, "default:apple_mark");

    // Pointing at the block under the marker: the marker's cell can be built over.
    w().set_node(apple.below(), Node{"test:ground"});
    wield("default:wood");
    ASSERT_TRUE(s().actions().place("ann", apple.below(), apple));
    EXPECT_EQ(w().get_node(apple).name, "default:wood");
    // Replacing the marker must also drop its timer. A timer that outlived it would expire in a
    // cell that now holds planks.
    EXPECT_FALSE(w().get_node_timer(apple).is_started());
}

TEST_F(AppleTest, EatingAnAppleGivesTwoHealthAndTakesOne) {
    ann.set_hp(10);
    wield("default:apple 3");
    // Using the wielded apple adds 2 to the health of 10 set above and takes one from the stack of
    // three. Starting well below the usual maximum keeps the gain from being cut off by a limit.
    ASSERT_TRUE(s().actions().use("ann"));
    EXPECT_EQ(ann.get_hp(), 12);
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:apple 2");
}

}  // namespace
}  // namespace tessera
