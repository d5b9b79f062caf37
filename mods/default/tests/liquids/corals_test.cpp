/*
 * Covers the default package's corals: their registered fields, placing them and taking them away.
 * Living corals are rooted plants on a skeleton base: placing one turns a pointed skeleton into
 * coral if a water source lies in front, and removing one brings the skeleton back through
 * after_destruct. The cube corals are plain stone-like blocks without these callbacks. The
 * placement and removal tests work in a Sandbox, putting nodes down first, then acting as a player
 * and comparing the world, the held stack and the recorded violations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/tests/terrain/sandbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;
using default_test::Sandbox;

using default_test::node;

// Builds the expected sounds the way a rooted coral needs them: its own dig and dug sounds are set
// first, then root completes the table. Returning by value copies the result, so no reference to
// the local table gets out.
NodeSounds rooted_sounds(NodeSounds& (*root)(NodeSounds&)) {
    NodeSounds t;
    t.dig = SimpleSound{"default_dig_snappy", 0.2, 1.0};
    t.dug = SimpleSound{"default_grass_footstep", 0.25, 1.0};
    return root(t);
}

// --- the catalogue ----------------------------------------------------------------------

TEST(CoralCatalogue, EveryCoralHasTheFieldsOfItsRow) {
    TestGame g({.packages = {"default"}});
    struct Case {
        const char* name;
        const char* description;
        const char* image;
        // True for the living corals, which drop themselves; false for the cubes, which all drop
        // the skeleton.
        bool rooted;
        const char* drop;
    };
    const Case cases[] = {
        {"default:coral_green", "Green Coral", "default_coral_green.png", true,
         "default:coral_green"},
        {"default:coral_pink", "Pink Coral", "default_coral_pink.png", true, "default:coral_pink"},
        {"default:coral_cyan", "Cyan Coral", "default_coral_cyan.png", true, "default:coral_cyan"},
        {"default:coral_brown", "Brown Coral", "default_coral_brown.png", false,
         "default:coral_skeleton"},
        {"default:coral_orange", "Orange Coral", "default_coral_orange.png", false,
         "default:coral_skeleton"},
        {"default:coral_skeleton", "Coral Skeleton", "default_coral_skeleton.png", false,
         "default:coral_skeleton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeDef& def = node(g, c.name);
        EXPECT_EQ(def.description, c.description);
        // A fresh sequence for each coral keeps one row's drop from depending on the rows before
        // it.
        SequenceRandom rng;
        const auto drops = g.drops(c.name, rng);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].to_string(), c.drop);
        // The cubes end here. They must have neither callback, or digging one would leave a
        // skeleton behind.
        if (!c.rooted) {
            EXPECT_EQ(def.drawtype, "normal");
            ASSERT_EQ(def.tiles.size(), 1u);
            EXPECT_EQ(def.tiles[0].name, c.image);
            EXPECT_EQ(def.groups, (Groups{{"cracky", 3}}));
            EXPECT_EQ(def.sounds, node_sound_stone_defaults());
            EXPECT_FALSE(def.on_place);
            EXPECT_FALSE(def.after_destruct);
            continue;
        }
        EXPECT_EQ(def.drawtype, "plantlike_rooted");
        EXPECT_EQ(def.waving, 1);
        EXPECT_EQ(def.paramtype, "light");
        ASSERT_EQ(def.tiles.size(), 1u);
        // The base shows the skeleton and the coral's own image is the special tile, so what
        // remains after digging looks like the base did before.
        EXPECT_EQ(def.tiles[0].name, "default_coral_skeleton.png");
        ASSERT_EQ(def.special_tiles.size(), 1u);
        EXPECT_EQ(def.special_tiles[0].name, c.image);
        EXPECT_TRUE(def.special_tiles[0].tileable_vertical);
        EXPECT_EQ(def.inventory_image, c.image);
        EXPECT_EQ(def.groups, (Groups{{"snappy", 3}}));
        EXPECT_EQ(def.selection_box.type, "fixed");
        // The first box is the full base cube. The second is the plant: 4/16 is 0.25 to each side
        // of the centre, from 0.5 up to 1.5, which lies wholly in the cell above.
        EXPECT_EQ(def.selection_box.fixed,
                  (std::vector<Box>{{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                                    {-4 / 16.0, 0.5, -4 / 16.0, 4 / 16.0, 1.5, 4 / 16.0}}));
        // Predicts the same node that after_destruct leaves, so the cell need not show air in
        // between.
        EXPECT_EQ(def.node_dig_prediction, "default:coral_skeleton");
        EXPECT_EQ(def.node_placement_prediction, "");
        EXPECT_EQ(def.sounds, rooted_sounds(node_sound_stone_defaults));
        EXPECT_TRUE(def.on_place);
        EXPECT_TRUE(def.after_destruct);
    }
}

// --- coral placement --------------------------------------------------------------------

TEST(CoralPlacement, ASkeletonBecomesCoralOnlyWithAWaterSourceInFront) {
    // The pointed node must be the bare skeleton and the node in front a water source. Each
    // refused row breaks one of the two conditions and keeps the other.
    struct Case {
        const char* pointed;
        const char* in_front;
        bool placed;
    };
    const Case cases[] = {
        {"default:coral_skeleton", "default:water_source", true},
        {"default:coral_skeleton", "default:water_flowing", false},
        {"default:coral_skeleton", "default:river_water_source", false},
        {"default:coral_skeleton", "air", false},
        {"default:coral_brown", "default:water_source", false},
        {"default:sand", "default:water_source", false},
    };
    // The top face, and a side face.
    const Pos fronts[] = {{0, 1, 0}, {1, 0, 0}};
    Sandbox b;
    for (const Case& c : cases) {
        for (const Pos& front : fronts) {
            SCOPED_TRACE(std::string(c.pointed) + " with " + c.in_front + " at " +
                         pos_to_string(front));
            // One world serves all 12 combinations, so it is cleared before each; the water of the
            // last round would otherwise stay in front.
            b.reset();
            // The 5 is param2. It turns up again in the expected coral, which shows that placement
            // changes the name and keeps the orientation byte.
            b.put({0, 0, 0}, c.pointed, 5);
            b.put(front, c.in_front);
            b.hold("default:coral_pink", 3);
            b.place({0, 0, 0}, front);
            if (c.placed) {
                EXPECT_EQ(b.w.get_node({0, 0, 0}), (Node{"default:coral_pink", 0, 5}));
                EXPECT_EQ(b.held().to_string(), "default:coral_pink 2");
            } else {
                EXPECT_EQ(b.at({0, 0, 0}), c.pointed);
                EXPECT_EQ(b.held().to_string(), "default:coral_pink 3");
            }
            // The coral takes the place of the pointed node, not of the one in front, so the water
            // is still there in every case.
            EXPECT_EQ(b.at(front), c.in_front);
            EXPECT_TRUE(b.violations.empty());
            EXPECT_TRUE(b.g.chat_lines("p").empty());
        }
    }
}

TEST(CoralPlacement, TheCreativeQueryKeepsTheItem) {
    Sandbox b;
    // Set after the world is up, so the answer has to come from the setting at the moment of
    // placement.
    b.s.settings().set("creative_mode", "true");
    b.put({0, 0, 0}, "default:coral_skeleton");
    b.put({0, 1, 0}, "default:water_source");
    b.hold("default:coral_cyan", 1);
    b.place({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(b.at({0, 0, 0}), "default:coral_cyan");
    // A stack of one is written without a count, so the bare name means that the single item is
    // still held.
    EXPECT_EQ(b.held().to_string(), "default:coral_cyan");
}

TEST(CoralPlacement, AProtectedCellIsLoggedAndRecordedAtThePointedCellWithoutChat) {
    // Protection of either cell refuses the placement: the skeleton that would change, or the
    // water in front of it.
    for (const Pos& protected_cell : {Pos{0, 0, 0}, Pos{0, 1, 0}}) {
        SCOPED_TRACE(pos_to_string(protected_cell));
        // A new sandbox per round starts with an empty log and no violations, so the single
        // expected entry belongs to this attempt.
        Sandbox b;
        b.put({0, 0, 0}, "default:coral_skeleton");
        b.put({0, 1, 0}, "default:water_source");
        b.protect({protected_cell});
        b.hold("default:coral_green", 4);
        b.place({0, 0, 0}, {0, 1, 0});
        EXPECT_EQ(b.at({0, 0, 0}), "default:coral_skeleton");
        EXPECT_EQ(b.held().to_string(), "default:coral_green 4");
        EXPECT_TRUE(
            b.g.logged("p tried to place default:coral_green at protected position (0,0,0)"));
        // The pointed cell is recorded even when the protected one is (0,1,0).
        EXPECT_EQ(b.violations, std::vector<Pos>{Pos(0, 0, 0)});
        EXPECT_TRUE(b.g.chat_lines("p").empty());
    }
}

// --- coral removal ----------------------------------------------------------------------

TEST(CoralRemoval, ALivingCoralLeavesItsSkeletonAndACubeCoralLeavesNothing) {
    // For a living coral the player gains the coral and the skeleton stays in the cell; for a cube
    // the skeleton is the item gained and the cell is empty.
    struct Case {
        const char* coral;
        const char* gained;
        const char* left;
    };
    const Case cases[] = {
        {"default:coral_green", "default:coral_green", "default:coral_skeleton"},
        {"default:coral_pink", "default:coral_pink", "default:coral_skeleton"},
        {"default:coral_cyan", "default:coral_cyan", "default:coral_skeleton"},
        {"default:coral_brown", "default:coral_skeleton", "air"},
        {"default:coral_orange", "default:coral_skeleton", "air"},
        {"default:coral_skeleton", "default:coral_skeleton", "air"},
    };
    Sandbox b;
    for (const Case& c : cases) {
        b.reset();
        b.put({0, 0, 0}, c.coral);
        ASSERT_TRUE(b.dig({0, 0, 0})) << c.coral;
        EXPECT_EQ(b.gained(), std::vector<std::string>{c.gained}) << c.coral;
        EXPECT_EQ(b.at({0, 0, 0}), c.left) << c.coral;
    }
}

TEST(CoralRemoval, OverwritingOrRemovingALivingCoralLeavesItsSkeleton) {
    Sandbox b;
    b.put({0, 0, 0}, "default:coral_green");
    // No player and no digging are involved: the callback hangs on the node's removal, so a plain
    // remove_node leaves the skeleton as well.
    b.w.remove_node({0, 0, 0});
    EXPECT_EQ(b.at({0, 0, 0}), "default:coral_skeleton");
    b.put({1, 0, 0}, "default:coral_cyan");
    // The callback runs after the stone has been written and puts the skeleton over it, so the
    // cell does not end up as stone.
    b.put({1, 0, 0}, "default:stone");
    EXPECT_EQ(b.at({1, 0, 0}), "default:coral_skeleton");
    // A swap is no removal: no callback runs.
    b.put({2, 0, 0}, "default:coral_pink");
    b.w.swap_node({2, 0, 0}, Node{"default:coral_green"});
    EXPECT_EQ(b.at({2, 0, 0}), "default:coral_green");
}

}  // namespace
}  // namespace tessera
