/*
 * Tests the butterflies in a small world: what the registered nodes look like, how the timer swaps
 * them by light, and when a player may place one. The fixture sets the light through the time of
 * day and a lamp beside the cell, and lets tests read nodes and the held stack by short helpers.
 * Time passes only through g.step, so the checks on timers count steps against the 1 s and 30 s
 * intervals.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/butterflies/creatures.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// An arena at a chosen time of day, with lamps of any level to set the light at a cell.
class CreatureWorld : public ::testing::Test {
protected:
    CreatureWorld() {
        g.arena("default:stone", 3, "ann");
        g.define_lamps();
    }
    Server& s() { return g.server(); }
    World& w() { return g.server().world(); }
    std::string at(Pos p) { return w().get_node(p).name; }
    // A missing light value becomes -1, which no wanted level equals, so light_at fails on it
    // instead of going on unnoticed.
    int light(Pos p) { return s().lighting().get_node_light(p, s().env().time_of_day()).value_or(-1); }
    // Night, with a lamp beside `cell` so that the cell has exactly `level`.
    void light_at(Pos cell, int level) {
        // Night comes first so that daylight does not drown the lamp; the assertion then proves
        // the level the test relies on. It needs a void function, and ends only this helper when
        // it fails.
        s().env().set_time_of_day(0);
        w().set_node(cell + Pos{1, 0, 0}, Node{"test:lamp_" + std::to_string(level)});
        ASSERT_EQ(light(cell), level);
    }
    void hold(const std::string& stack) {
        g.player("ann").get_inventory()->set_stack("main", 0, ItemStack::from_string(stack));
    }
    ItemStack held() { return g.player("ann").get_wielded_item(); }

    TestGame g{{.packages = {"default", "butterflies"}}};
};

const char* const COLOURS[] = {"white", "red", "violet"};

// Looks the nodes up by their full names, so a change in how load() puts names together fails here
// too.
TEST_F(CreatureWorld, EachPairIsAVisibleCatchableKindAndAnUntouchableHiddenOne) {
    const Registry& reg = s().registry();
    for (const char* colour : COLOURS) {
        const NodeDef* shown = reg.find_node(std::string("butterflies:butterfly_") + colour);
        const NodeDef* hidden = reg.find_node(std::string("butterflies:hidden_butterfly_") + colour);
        ASSERT_TRUE(shown && hidden) << colour;
        EXPECT_EQ(shown->group("catchable"), 1);
        EXPECT_EQ(shown->drawtype, "plantlike");
        EXPECT_TRUE(shown->floodable && shown->buildable_to && !shown->walkable);
        EXPECT_EQ(hidden->group("catchable"), 0);
        EXPECT_EQ(hidden->drawtype, "airlike");
        EXPECT_FALSE(hidden->pointable || hidden->diggable || hidden->walkable || hidden->buildable_to);
        EXPECT_TRUE(hidden->floodable && hidden->sunlight_propagates);
        EXPECT_EQ(hidden->drop.kind, DropSpec::Kind::Simple);
        EXPECT_EQ(hidden->drop.simple, "");
        EXPECT_EQ(hidden->group("not_in_creative_inventory"), 1);
        EXPECT_EQ(hidden->inventory_image, shown->inventory_image);
    }
}

// The light check at the timer, from either kind: 11 and more shows, less hides; the next
// check is always 30 s later.
TEST_F(CreatureWorld, TimerShowsAtElevenOrMoreAndChecksAgainEveryThirtySeconds) {
    const Pos cell{0, 1, 0};
    struct Case {
        const char* start;
        int light;
        const char* after;
    } cases[] = {
        {"butterflies:butterfly_red", 10, "butterflies:hidden_butterfly_red"},
        {"butterflies:butterfly_red", 11, "butterflies:butterfly_red"},
        {"butterflies:butterfly_red", 12, "butterflies:butterfly_red"},
        {"butterflies:hidden_butterfly_red", 10, "butterflies:hidden_butterfly_red"},
        {"butterflies:hidden_butterfly_red", 11, "butterflies:butterfly_red"},
        {"butterflies:hidden_butterfly_violet", 13, "butterflies:butterfly_violet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.light));
        light_at(cell, c.light);
        // The 2 in param2 is no default; finding it again after the step shows that the swap kept
        // it.
        w().set_node(cell, Node{c.start, 0, 2});
        w().get_node_timer(cell).start(1);
        // Two steps of 0.6 s make 1.2 s, enough to pass the 1 s timer once and far too short for
        // the 30 s one that follows.
        g.step(0.6, 2);
        EXPECT_EQ(at(cell), c.after);
        EXPECT_EQ(w().get_node(cell).param2, 2);
        // The timeout was 1 before the step, so reading 30 proves that the check ran, even in the
        // cases where the node stays the same.
        EXPECT_DOUBLE_EQ(w().get_node_timer(cell).get_timeout(), 30);
    }
}

// Placement itself ignores the light, so the visible kind stands until the first check. That check
// hides it and starts a 30 s wait. Noon then changes nothing for 25 s, and 6 s more bring the wait
// to 31 s, past the next check, which shows it again.
TEST_F(CreatureWorld, PlacedInTheDarkShowsForASecondThenWaitsForDaylight) {
    s().env().set_time_of_day(0);
    hold("butterflies:butterfly_white 2");
    ASSERT_TRUE(s().actions().place("ann", {1, -1, 0}, {1, 0, 0}));
    EXPECT_EQ(at({1, 0, 0}), "butterflies:butterfly_white");
    EXPECT_DOUBLE_EQ(w().get_node_timer({1, 0, 0}).get_timeout(), 1);
    g.step(0.6, 2);
    EXPECT_EQ(at({1, 0, 0}), "butterflies:hidden_butterfly_white");
    s().env().set_time_of_day(0.5);
    g.step(1, 25);
    EXPECT_EQ(at({1, 0, 0}), "butterflies:hidden_butterfly_white");
    g.step(1, 6);
    EXPECT_EQ(at({1, 0, 0}), "butterflies:butterfly_white");
}

// A placement goes only into an air cell in front of the pointed face, with both cells allowed;
// it takes one item even in creative mode, and otherwise changes nothing.
TEST_F(CreatureWorld, PlacementNeedsAirAndBothCellsAllowed) {
    // The water is replaceable and not pointable, so it shows that placement asks for air and not
    // just for a cell that can be built into.
    Registry& reg = s().registry();
    {
        PackageScope scope(reg);
        NodeDef water;
        water.name = "test:water";
        water.drawtype = "liquid";
        water.walkable = false;
        water.pointable = false;
        water.buildable_to = true;
        water.liquidtype = LiquidType::Source;
        water.liquid_range = 0;
        reg.register_node(water);
    }
    const Pos under{1, -1, 0}, above{1, 0, 0};
    struct Case {
        const char* name;
        const char* in_front;
        std::optional<Pos> protected_cell;
        bool creative;
        bool placed;
    } cases[] = {
        {"air", "air", std::nullopt, false, true},
        {"creative", "air", std::nullopt, true, true},
        {"water", "test:water", std::nullopt, false, false},
        {"a block", "default:stone", std::nullopt, false, false},
        {"another creature", "butterflies:hidden_butterfly_red", std::nullopt, false, false},
        {"protected in front", "air", above, false, false},
        {"protected under", "air", under, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the cell for each case, since a successful case leaves a butterfly there.
        w().set_node(above, Node{c.in_front});
        // Protects at most one cell, so the two protected cases show that either cell alone is
        // enough to refuse.
        s().routines().is_protected = [&c](Pos p, const std::string&) {
            return c.protected_cell && *c.protected_cell == p;
        };
        s().routines().is_creative_enabled = [&c](const std::string&) { return c.creative; };
        hold("butterflies:butterfly_red 3");
        // The result of the call is not looked at; the node, the stack and the timer below tell
        // whether it placed anything.
        s().actions().place("ann", under, above);
        EXPECT_EQ(at(above), c.placed ? "butterflies:butterfly_red" : c.in_front);
        // From a stack of 3, a placement leaves 2, in the creative case as well, and a refusal
        // leaves all 3.
        EXPECT_EQ(held().count(), c.placed ? 2u : 3u);
        EXPECT_EQ(w().get_node_timer(above).is_started(), c.placed);
        // Leaves no running timer behind that the next case could mistake for its own.
        w().get_node_timer(above).stop();
    }
}

}  // namespace
}  // namespace tessera
