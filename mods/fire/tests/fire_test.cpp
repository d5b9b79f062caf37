#include <gtest/gtest.h>

#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/fire/fire.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class FireTest : public ::testing::Test {
protected:
    explicit FireTest(const char* enable = "true")
        : g({.packages = {"default", "fire"}, .settings = {{"enable_fire", enable}}}) {
        g.arena("default:stone", 4, "ann");
        g.player("ann").set_pos({0, 0.5, 0});
    }
    World& w() { return g.server().world(); }
    // Flint and steel used on the top face of `cell`; returns the tool's wear afterwards.
    int strike(Pos cell) {
        Inventory* inv = g.player("ann").get_inventory();
        inv->set_stack("main", 0, tool);
        g.server().actions().use("ann", PointedThing::node(cell, cell + Pos{0, 1, 0}));
        tool = inv->get_stack("main", 0);
        return tool.empty() ? -1 : tool.wear();
    }
    TestGame g;
    ItemStack tool{"fire:flint_and_steel"};
};

TEST_F(FireTest, FlintAndSteelLightsAFlammableBlockAndWears) {
    w().set_node({1, 0, 0}, Node{"default:wood"});
    EXPECT_EQ(strike({1, 0, 0}), 1000);
    EXPECT_EQ(w().get_node({1, 1, 0}).name, "fire:basic_flame");
    const double t = w().get_node_timer({1, 1, 0}).get_timeout();
    EXPECT_GE(t, 30);
    EXPECT_LE(t, 60);
    EXPECT_EQ(t, static_cast<int>(t));

    // A non-air cell above: no flame, still wear.
    w().set_node({2, 0, 0}, Node{"default:wood"});
    w().set_node({2, 1, 0}, Node{"default:stone"});
    EXPECT_EQ(strike({2, 0, 0}), 2000);
    EXPECT_EQ(w().get_node({2, 1, 0}).name, "default:stone");
    // Stone is not flammable.
    EXPECT_EQ(strike({-1, -1, 0}), 3000);
    EXPECT_EQ(w().get_node({-1, 0, 0}).name, "air");
}

TEST_F(FireTest, FlintAndSteelBreaksOnItsSixtySixthUse) {
    for (int i = 0; i < 65; ++i) ASSERT_EQ(strike({-1, -1, 0}), 1000 * (i + 1));
    EXPECT_EQ(strike({-1, -1, 0}), -1);
}

TEST_F(FireTest, ProtectedCellIsRefusedWithoutWearOrViolation) {
    w().set_node({1, 0, 0}, Node{"default:wood"});
    int violations = 0;
    g.server().routines().is_protected = [](Pos p, const std::string&) { return p == Pos{1, 0, 0}; };
    g.server().routines().record_protection_violation = [&](Pos, const std::string&) { ++violations; };
    EXPECT_EQ(strike({1, 0, 0}), 0);
    EXPECT_EQ(w().get_node({1, 1, 0}).name, "air");
    EXPECT_EQ(violations, 0);
    ASSERT_FALSE(g.chat_lines("ann").empty());
    EXPECT_NE(g.chat_lines("ann").back().find("This area is protected"), std::string::npos);
}

TEST_F(FireTest, CoalBlockCarriesAPermanentFlame) {
    w().set_node({1, 0, 0}, Node{"default:coalblock"});
    strike({1, 0, 0});
    EXPECT_EQ(w().get_node({1, 1, 0}).name, "fire:permanent_flame");
    EXPECT_FALSE(w().get_node_timer({1, 1, 0}).is_started());
    strike({1, 0, 0});  // lit already: nothing more
    EXPECT_EQ(w().get_node({1, 2, 0}).name, "air");
    w().remove_node({1, 0, 0});
    EXPECT_EQ(w().get_node({1, 1, 0}).name, "air");
}

// Burning prefers the block's own way; without one the block goes and what it held up falls.
TEST_F(FireTest, BurnActionUsesOnBurnElseRemovesWithAFallingCheck) {
    int burnt = 0;
    NodeDef own;
    own.name = "test:own_burn";
    own.groups = {{"flammable", 1}};
    own.on_burn = [&](Pos) { ++burnt; };
    g.define_node(own);
    w().set_node({0, 0, 2}, Node{"fire:permanent_flame"});
    w().set_node({1, 0, 2}, Node{"test:own_burn"});
    // Permanent flames never burn anything away.
    for (int i = 0; i < 100; ++i) g.server().env().run_abm_now("Remove flammable nodes");
    EXPECT_EQ(burnt, 0);
    w().set_node({0, 0, 2}, Node{"fire:basic_flame"});
    for (int i = 0; i < 300 && burnt == 0; ++i) g.server().env().run_abm_now("Remove flammable nodes");
    EXPECT_GE(burnt, 1);
    EXPECT_EQ(w().get_node({1, 0, 2}).name, "test:own_burn");

    w().set_node({1, 0, 2}, Node{"default:wood"});
    w().set_node({1, 1, 2}, Node{"default:sand"});
    for (int i = 0; i < 300 && w().get_node({1, 0, 2}).name == "default:wood"; ++i)
        g.server().env().run_abm_now("Remove flammable nodes");
    EXPECT_EQ(w().get_node({1, 0, 2}).name, "air");
    EXPECT_EQ(w().get_node({1, 1, 2}).name, "air");  // the sand fell as a falling block
}

TEST_F(FireTest, WaterPutsOutAFlameWithASoundLavaSilently) {
    for (const char* liquid : {"default:water_source", "default:lava_source"}) {
        w().set_node({1, 0, 0}, Node{"fire:basic_flame"});
        w().set_node({2, 0, 0}, Node{liquid});
        const size_t before = g.seen("ann", "sound").size();
        g.step(1, 3);
        EXPECT_NE(w().get_node({1, 0, 0}).name, "fire:basic_flame") << liquid;
        int extinguish = 0;
        const auto sounds = g.seen("ann", "sound");
        for (size_t i = before; i < sounds.size(); ++i)
            extinguish += sounds[i].find("fire_extinguish_flame") != std::string::npos;
        EXPECT_EQ(extinguish, std::string(liquid) == "default:water_source" ? 1 : 0) << liquid;
        w().remove_node({2, 0, 0});
        w().remove_node({1, 0, 0});
        g.step(1, 3);
    }
}

TEST_F(FireTest, OneLoopedFlameSoundPerPlayerAtTheFlamesMiddle) {
    w().set_node({2, 0, 0}, Node{"fire:permanent_flame"});
    w().set_node({4, 0, 2}, Node{"fire:permanent_flame"});
    g.step(3.1);
    auto sounds = g.seen("ann", "sound");
    std::string played;
    for (const std::string& l : sounds)
        if (l.find("fire_fire") != std::string::npos) played = l;
    ASSERT_FALSE(played.empty());
    EXPECT_NE(played.find("3,0,1"), std::string::npos) << played;
    EXPECT_NE(played.find("0.075"), std::string::npos) << played;  // 0.06 × (1 + 0.125 × 2)
    EXPECT_NE(played.find("loop"), std::string::npos) << played;
    // Gone with the flames: the next update stops it and plays nothing.
    w().remove_node({2, 0, 0});
    w().remove_node({4, 0, 2});
    const size_t before = g.seen("ann", "sound").size();
    g.step(3.1);
    sounds = g.seen("ann", "sound");
    int plays = 0;
    for (size_t i = before; i < sounds.size(); ++i) plays += sounds[i].find("play") != std::string::npos;
    EXPECT_EQ(plays, 0);
}

// The refresh runs for every player in the step in which the 3 s accumulator fills, not spread
// over several steps.
TEST_F(FireTest, EveryPlayerNearFlamesHearsTheRefreshInTheSameStep) {
    // Each hears only the flame near them.
    g.fill({11, -1, -2}, {13, -1, 2}, "default:stone");
    g.join("bob").set_pos({12, 0.5, 0});
    w().set_node({-2, 0, 0}, Node{"fire:permanent_flame"});
    ASSERT_TRUE(w().set_node({13, 0, 1}, Node{"fire:permanent_flame"}));
    auto plays = [&](const char* name) {
        int n = 0;
        for (const std::string& l : g.seen(name, "sound"))
            n += l.find("play") != std::string::npos && l.find("fire_fire") != std::string::npos;
        return n;
    };
    std::vector<int> ann_steps, bob_steps;
    for (int step = 1; step <= 14; ++step) {
        const int ann = plays("ann"), bob = plays("bob");
        g.step(0.5);
        if (plays("ann") > ann) ann_steps.push_back(step);
        if (plays("bob") > bob) bob_steps.push_back(step);
    }
    ASSERT_EQ(ann_steps.size(), 2u);
    EXPECT_EQ(ann_steps[1] - ann_steps[0], 6);  // every 3 s of steps of 0.5 s
    EXPECT_EQ(bob_steps, ann_steps);
}

// Both actions take the nearest match, not the first one met in scan order: the corner cells
// come first in the scan, the face cells are nearer.
TEST_F(FireTest, SpreadAndBurnTakeTheNearestCell) {
    const Pos wood{5, 1, 5};
    g.fill(wood - Pos{1, 1, 1}, wood + Pos{1, 1, 1}, "default:stone");
    g.fill(wood, wood, "default:wood");
    g.fill(wood + Pos{-1, -1, -1}, wood + Pos{-1, -1, -1}, "air");
    g.fill(wood + Pos{1, 0, 0}, wood + Pos{1, 0, 0}, "air");
    g.fill(wood + Pos{1, 1, 1}, wood + Pos{1, 1, 1}, "fire:permanent_flame");
    for (int i = 0; i < 300 && w().get_node(wood + Pos{1, 0, 0}).name == "air"; ++i)
        g.server().env().run_abm_now("Ignite flame");
    EXPECT_EQ(w().get_node(wood + Pos{1, 0, 0}).name, "fire:basic_flame");
    EXPECT_EQ(w().get_node(wood + Pos{-1, -1, -1}).name, "air");

    const Pos flame{-5, 1, -5};
    g.fill(flame - Pos{1, 1, 1}, flame + Pos{1, 1, 1}, "default:stone");
    g.fill(flame, flame, "fire:basic_flame");
    g.fill(flame + Pos{-1, -1, -1}, flame + Pos{-1, -1, -1}, "default:wood");
    g.fill(flame + Pos{0, 0, 1}, flame + Pos{0, 0, 1}, "default:wood");
    for (int i = 0; i < 300 && w().get_node(flame + Pos{0, 0, 1}).name != "air"; ++i)
        g.server().env().run_abm_now("Remove flammable nodes");
    EXPECT_EQ(w().get_node(flame + Pos{0, 0, 1}).name, "air");
    EXPECT_EQ(w().get_node(flame + Pos{-1, -1, -1}).name, "default:wood");
}

// A spread that made up for the time a place was away would light a whole field at once the
// moment a player came back.
TEST(FireSpread, NoCatchUpWhenAPlaceComesBack) {
    TestGame g({.packages = {"default", "fire"},
                .mg_name = "singlenode",
                .all_sections_active = false,
                .settings = {{"enable_fire", "true"}, {"flame_sound", "false"}}});
    g.arena("default:stone", 12, "ann");
    g.fill({-10, 0, 3}, {9, 0, 3}, "default:wood");
    g.fill({-10, 1, 3}, {9, 1, 3}, "fire:permanent_flame");
    auto flames = [&] {
        return g.server().world().find_nodes_in_area({-12, 0, -12}, {12, 4, 12},
                                                     {"fire:basic_flame"}).size();
    };
    g.step(0.05);
    g.leave("ann");
    g.step(1, 700);
    ASSERT_EQ(flames(), 0u);  // nothing ran while nobody was near
    g.join("ann").set_pos({0, -0.5, 0});
    g.step(0.05, 4);
    EXPECT_EQ(flames(), 0u);
    // The field does light once the action comes round again.
    g.step(1, 120);
    EXPECT_GT(flames(), 0u);
}

// A player who leaves takes the flame sound along; one who comes back gets a new one, and the
// other players keep theirs.
TEST_F(FireTest, FlameSoundStopsWhenThePlayerLeaves) {
    g.join("bob").set_pos({1, 0.5, 0});
    w().set_node({2, 0, 0}, Node{"fire:permanent_flame"});
    g.step(3.1);
    Sounds& sounds = g.server().sounds();
    auto live_for = [&](const std::string& name) {
        std::vector<int> out;
        for (int h : sounds.handles())
            if (sounds.get(h)->name == "fire_fire" && sounds.get(h)->params.to_player == name)
                out.push_back(h);
        return out;
    };
    const std::vector<int> ann = live_for("ann"), bob = live_for("bob");
    ASSERT_EQ(ann.size(), 1u);
    ASSERT_EQ(bob.size(), 1u);
    const size_t before = g.seen("ann", "sound").size();
    g.leave("ann");
    const auto after_leave = g.seen("ann", "sound");
    ASSERT_EQ(after_leave.size(), before + 1);
    EXPECT_EQ(after_leave.back(), "sound stop " + std::to_string(ann[0]));
    EXPECT_TRUE(sounds.is_live(bob[0]));

    g.join("ann").set_pos({0, 0.5, 0});
    const size_t rejoined = g.seen("ann", "sound").size();
    g.step(3.1);
    const auto later = g.seen("ann", "sound");
    int stops = 0, plays = 0;
    for (size_t i = rejoined; i < later.size(); ++i) {
        stops += later[i].find("stop") != std::string::npos;
        plays += later[i].find("fire_fire") != std::string::npos;
    }
    EXPECT_EQ(stops, 0);  // the old handle went at the leave
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(live_for("ann").size(), 1u);
}

class FireOffTest : public FireTest {
protected:
    FireOffTest() : FireTest("false") {}
};

TEST_F(FireOffTest, NoSpreadOrBurningWhileDisabledButFlintStillLights) {
    for (const auto& a : g.server().env().abms()) {
        EXPECT_NE(a.label, "Ignite flame");
        EXPECT_NE(a.label, "Remove flammable nodes");
    }
    w().set_node({1, 0, 0}, Node{"default:wood"});
    strike({1, 0, 0});
    EXPECT_EQ(w().get_node({1, 1, 0}).name, "fire:basic_flame");
}

// With fire off nothing burns away, so the tree lasts and the flame beside it with it.
TEST_F(FireOffTest, BasicFlameLivesWhileSomethingFlammableTouchesIt) {
    w().set_node({1, 0, 0}, Node{"fire:basic_flame"});  // on stone, nothing flammable
    w().set_node({-2, 0, 0}, Node{"default:tree"});
    w().set_node({-2, 1, 0}, Node{"fire:basic_flame"});
    g.step(1, 200);
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "air");
    EXPECT_EQ(w().get_node({-2, 0, 0}).name, "default:tree");
    EXPECT_EQ(w().get_node({-2, 1, 0}).name, "fire:basic_flame");
    w().remove_node({-2, 0, 0});
    g.step(1, 61);
    EXPECT_EQ(w().get_node({-2, 1, 0}).name, "air");
}

}  // namespace
}  // namespace tessera
