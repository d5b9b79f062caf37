/*
 * Drives the key event package through a game that loads it alone and checks which events come
 * out, in what order and with what times. A test sets a player's controls, runs a step and
 * compares the text lines that the fixture's callbacks collected since the last look. The process
 * clock is moved by hand, apart from game time, so the expected seconds can be worked out exactly.
 */
#include "mods/controls/controls.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera::controls {
namespace {

using Lines = std::vector<std::string>;

class ControlsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so g has to stay declared before c, which
    // refers to a package inside that game.
    ControlsTest() : g({.packages = {"controls"}}), c(g.game().get<Controls>()) {
        c.register_on_press([this](const ObjectRef& p, const std::string& key) {
            events.push_back("press " + p.get_player_name() + " " + key);
        });
        c.register_on_hold([this](const ObjectRef& p, const std::string& key, double s) {
            events.push_back("hold " + p.get_player_name() + " " + key + " " + secs(s));
        });
        c.register_on_release([this](const ObjectRef& p, const std::string& key, double s) {
            events.push_back("release " + p.get_player_name() + " " + key + " " + secs(s));
        });
    }

    // Default stream output keeps six significant digits, which hides the rounding error of
    // subtracting two clock readings: 0.30000000000000004 prints as 0.3.
    static std::string secs(double s) {
        std::ostringstream out;
        out << s;
        return out.str();
    }
    // Replaces the whole control state, so a key not named in the argument counts as up.
    static void hold(const ObjectRef& p, PlayerControls keys) {
        p.player()->set_player_control(keys);
    }
    // One server step in which the process clock moves by `process` seconds while game time
    // moves by 0.1, as a busy process might.
    void step(double process) {
        // The clock moves before the step runs, so the key events of that step already see the new
        // reading.
        g.server().clocks().process_seconds += process;
        g.step(0.1);
    }
    Lines take() { return std::exchange(events, {}); }

    TestGame g;
    Controls& c;
    Lines events;
};

// The press stores the clock reading of its own step as the start. The next steps add 0.25 and
// 0.5, giving holds of 0.25 and 0.75, and the last 0.25 makes the release 1. The step after that
// is silent because the key is up and no longer marked pressed.
TEST_F(ControlsTest, HeldKeyGivesOnePressHoldsAndOneReleaseInProcessSeconds) {
    ObjectRef p = g.join("ann");
    hold(p, {.jump = true});
    step(0.25);
    EXPECT_EQ(take(), Lines{"press ann jump"});
    step(0.25);
    step(0.5);
    EXPECT_EQ(take(), (Lines{"hold ann jump 0.25", "hold ann jump 0.75"}));
    hold(p, {});
    step(0.25);
    EXPECT_EQ(take(), Lines{"release ann jump 1"});
    step(0.25);
    EXPECT_EQ(take(), Lines{});
}

// The names are spelled out here instead of being read from KEYS, so a wrong name or a swapped
// member in that table fails the test. With the key up again by the second step, a release follows
// the press with no hold between.
TEST_F(ControlsTest, EachOfTheNineKeysCarriesItsName) {
    struct Case {
        bool PlayerControls::*key;
        const char* name;
    };
    const Case cases[] = {
        {&PlayerControls::up, "up"},     {&PlayerControls::down, "down"},
        {&PlayerControls::left, "left"}, {&PlayerControls::right, "right"},
        {&PlayerControls::jump, "jump"}, {&PlayerControls::sneak, "sneak"},
        {&PlayerControls::aux1, "aux1"}, {&PlayerControls::dig, "LMB"},
        {&PlayerControls::place, "RMB"},
    };
    ObjectRef p = g.join("ann");
    for (const Case& k : cases) {
        PlayerControls keys;
        keys.*k.key = true;
        hold(p, keys);
        step(0.1);
        hold(p, {});
        step(0.1);
        EXPECT_EQ(take(), (Lines{std::string("press ann ") + k.name,
                                 std::string("release ann ") + k.name + " 0.1"}));
    }
}

// The hold callback added during the press has nothing to run for in that step, since a key yields
// one kind of event per step. In the next step it runs after the fixture's own hold callback.
TEST_F(ControlsTest, CallbacksRunInRegistrationOrderAndLateOnesFromTheNextStep) {
    ObjectRef p = g.join("ann");
    c.register_on_press([&](const ObjectRef&, const std::string& key) {
        events.push_back("second " + key);
        c.register_on_hold(
            [&](const ObjectRef&, const std::string& k, double) { events.push_back("late " + k); });
    });
    hold(p, {.jump = true});
    step(0.1);
    EXPECT_EQ(take(), (Lines{"press ann jump", "second jump"}));
    step(0.1);
    EXPECT_EQ(take(), (Lines{"hold ann jump 0.1", "late jump"}));
}

TEST_F(ControlsTest, KeyDownAndUpBetweenTwoStepsGivesNothing) {
    ObjectRef p = g.join("ann");
    step(0.1);
    hold(p, {.dig = true});
    hold(p, {});
    step(0.1);
    EXPECT_EQ(take(), Lines{});
}

// The events follow the order of KEYS, so up is reported before RMB. Setting the controls alone
// reports nothing until a step reads them.
TEST_F(ControlsTest, KeyHeldAtJoinIsPressedInTheFirstStep) {
    ObjectRef p = g.join("ann");
    hold(p, {.up = true, .place = true});
    EXPECT_EQ(take(), Lines{});
    step(0.1);
    EXPECT_EQ(take(), (Lines{"press ann up", "press ann RMB"}));
}

// Inside a press callback the key still reads as released, and inside a release callback it still
// reads as pressed.
TEST_F(ControlsTest, StateIsStoredAfterTheCallbacksRan) {
    ObjectRef p = g.join("ann");
    std::string seen;
    c.register_on_press([&](const ObjectRef&, const std::string& key) {
        seen = c.key_state("ann", key)->pressed ? "pressed" : "released";
    });
    c.register_on_release([&](const ObjectRef&, const std::string& key, double) {
        seen += c.key_state("ann", key)->pressed ? " pressed" : " released";
    });
    hold(p, {.sneak = true});
    step(0.5);
    EXPECT_EQ(seen, "released");
    EXPECT_TRUE(c.key_state("ann", "sneak")->pressed);
    EXPECT_EQ(c.key_state("ann", "sneak")->since, g.server().clocks().process_seconds);
    hold(p, {});
    step(0.5);
    EXPECT_EQ(seen, "released pressed");
    EXPECT_FALSE(c.key_state("ann", "sneak")->pressed);
    EXPECT_EQ(c.key_state("ann", "zoom"), nullptr);
}

// Leaving erases the player's entry, so the held key has no state left to release. Joining again
// starts from fresh states, which is why the same key gives a press and not a hold.
TEST_F(ControlsTest, LeavingDropsTheStateWithoutReleases) {
    ObjectRef p = g.join("ann");
    hold(p, {.aux1 = true});
    step(0.1);
    take();
    g.leave("ann");
    step(0.1);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(c.players.count("ann"));
    ObjectRef back = g.join("ann");
    hold(back, {.aux1 = true});
    step(0.1);
    EXPECT_EQ(take(), Lines{"press ann aux1"});
}

TEST_F(ControlsTest, CallbackThatEndsThePlayersStayStopsItsKeys) {
    ObjectRef p = g.join("ann");
    ObjectRef bob = g.join("bob");
    c.register_on_press([&](const ObjectRef& who, const std::string&) {
        // The fixture's press callback was registered first, so "press ann up" is recorded before
        // she leaves. Her entry is then gone, the loop over her keys stops before down, and bob is
        // still served in the same step.
        if (who.get_player_name() == "ann") g.server().players().leave("ann");
    });
    hold(p, {.up = true, .down = true});
    hold(bob, {.up = true});
    step(0.1);
    EXPECT_EQ(take(), (Lines{"press ann up", "press bob up"}));
    EXPECT_FALSE(c.players.count("ann"));
}

}  // namespace
}  // namespace tessera::controls
