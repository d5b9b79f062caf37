// Fishing: the rod's cast, wait and reel-in with its catch and wear; the flying bobber's
// flight, landing and saved state; the bobber's removal rules and its wait-and-dive cycle;
// the fish as food; the lines a leaving player takes along.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using tzo_fishing::Bobber;
using tzo_fishing::FishingObject;
using tzo_fishing::FlyingBobber;
using tzo_fishing::TzoFishing;

// A stone field with a pond of still water at x 2..4, z -1..1 (its surface cells at y -1).
class Fishing : public ::testing::Test {
protected:
    // The stone layer at y -2 puts a floor under the pond, whose nine source cells replace part of
    // the layer at y -1. Every test starts with a fresh rod in slot 0.
    Fishing() {
        p = g.arena("default:stone", 6).player;
        g.fill({-6, -2, -6}, {6, -2, 6}, "default:stone");
        g.fill({2, -1, -1}, {4, -1, 1}, "default:water_source");
        wield(TzoFishing::ROD);
    }
    TzoFishing& f() { return g.game().get<TzoFishing>(); }
    // Replaces slot 0 only, so whatever a test caught earlier stays in the other slots until it is
    // cleared by hand.
    void wield(const std::string& stack) {
        p.get_inventory()->set_stack("main", 0, ItemStack::from_string(stack));
        p.player()->set_wield_index(0);
    }
    // A bobber of `owner` at pos.
    ObjectRef bobber_at(Vec3 pos, const std::string& owner = "p") {
        // The owner is set before any step runs, because a bobber whose player is unset goes at
        // its first step. An empty owner string still sets the field, to a name that nobody online
        // has.
        ObjectRef o = g.server().objects().add_entity(pos, TzoFishing::BOBBER);
        bobber(o)->player = owner;
        return o;
    }
    // Gives null for an entity of another type. The tests use the result unchecked, so pass only
    // references to floating bobbers.
    static Bobber* bobber(const ObjectRef& o) { return dynamic_cast<Bobber*>(o.entity()); }
    std::vector<ObjectRef> fishing_objects() {
        std::vector<ObjectRef> out;
        // Looks through the whole object table, not just the rod's reach, and the shared base
        // class lets it find flying and floating bobbers alike.
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (dynamic_cast<FishingObject*>(o.entity())) out.push_back(o);
        return out;
    }
    bool right_click() { return g.server().actions().secondary_use("p"); }
    // Returns a copy of whatever slot is wielded, which in the food test is a fish, so call it
    // again after each click.
    ItemStack rod() { return p.get_wielded_item(); }
    // Counts matching lines since the start of the test, one per line however often the part
    // occurs in it. Compare against an earlier count when only new events matter.
    int count_seen(const std::string& kind, const std::string& part) {
        int n = 0;
        for (const std::string& l : g.seen("p", kind)) n += l.find(part) != std::string::npos;
        return n;
    }

    // Declared before p, so p is destroyed first and the reference does not outlive the game.
    TestGame g{{.packages = {"default", "dungeon_loot", "stairs", "farming", "gaugerows",
                             "tzo_hunger", "tzo_fishing"}}};
    ObjectRef p;
};

TEST_F(Fishing, ACastThrowsAFlyingBobberAlongTheLookAndWaitsForIt) {
    // With both angles at 0 the look direction is +z, so the cast speed of 15 shows up in z alone,
    // and the slowing of 3 against the throw as -3 in z.
    p.set_look_horizontal(0);
    p.set_look_vertical(0);
    right_click();
    std::vector<ObjectRef> line = fishing_objects();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].get_entity_name(), TzoFishing::FLYING_BOBBER);
    EXPECT_EQ(*line[0].get_pos(), (*p.get_pos() + Vec3{0, 1.5, 0}));
    EXPECT_EQ(*line[0].get_velocity(), (Vec3{0, 0, 15}));
    EXPECT_EQ(*line[0].get_acceleration(), (Vec3{0, -f().gravity, -3}));
    EXPECT_EQ(dynamic_cast<FlyingBobber*>(line[0].entity())->thrower, "p");
    EXPECT_EQ(count_seen("sound", "rod_swing"), 1);
    // Casting is free; wear comes only with reeling in.
    EXPECT_EQ(rod().wear(), 0);
    // While it flies another click does nothing.
    right_click();
    // The flying bobber's thrower name tells fishing_action that p already has a line out, and it
    // returns before both throw_ and the swing sound. Hence neither count moves.
    EXPECT_EQ(fishing_objects().size(), 1u);
    EXPECT_EQ(count_seen("sound", "rod_swing"), 1);
}

// The two costs are independent and add up: a dive costs CATCH_WEAR, a walkable node under the
// bobber costs GROUND_WEAR. The last case needs both.
TEST_F(Fishing, ReelingInCatchesOnlyDuringADiveAndWearsMoreOverSolidGround) {
    struct Case {
        const char* what;
        Vec3 at;
        bool diving;
        uint16_t wear;
        bool catches;
    };
    // A height of -0.5 floors to -1, so the bobber at (3, -0.5, 0) is judged by the water cell (3,
    // -1, 0) and the one at (0, -0.5, 2) by the stone cell (0, -1, 2).
    const Case cases[] = {
        {"floating", {3, -0.5, 0}, false, 0, false},
        {"diving", {3, -0.5, 0}, true, TzoFishing::CATCH_WEAR, true},
        {"on the ground", {0, -0.5, 2}, false, TzoFishing::GROUND_WEAR, false},
        {"diving over ground",
         {0, -0.5, 2},
         true,
         TzoFishing::CATCH_WEAR + TzoFishing::GROUND_WEAR,
         true},
    };
    for (const Case& c : cases) {
        // A new rod for each case, or the wear of the earlier ones would add up.
        wield(TzoFishing::ROD);
        // The rod fills slot 0, so a catch lands in slot 1. Clearing the rest keeps an earlier
        // catch from passing for a new one.
        for (size_t i = 1; i < p.get_inventory()->get_size("main"); ++i)
            p.get_inventory()->set_stack("main", i, ItemStack());
        ObjectRef b = bobber_at(c.at);
        // The dive is set by hand and no step follows before the click, so the bobber's own cycle
        // cannot change it.
        bobber(b)->dive = c.diving;
        right_click();
        EXPECT_FALSE(b.is_valid()) << c.what;
        EXPECT_EQ(rod().wear(), c.wear) << c.what;
        EXPECT_EQ(!p.get_inventory()->get_stack("main", 1).empty(), c.catches) << c.what;
    }
    // Somebody else's bobber is not ours to reel in: the click casts.
    wield(TzoFishing::ROD);
    ObjectRef theirs = bobber_at({3, -0.5, 0}, "q");
    right_click();
    EXPECT_TRUE(theirs.is_valid());
    // One is q's untouched bobber, the other the flying bobber that p has just cast.
    EXPECT_EQ(fishing_objects().size(), 2u);
}

TEST_F(Fishing, CreativePlayersNeverWearTheRodAndABrokenRodSounds) {
    g.server().routines().is_creative_enabled = [](const std::string&) { return true; };
    // Diving over stone would cost both kinds of wear, so a rod still at 0 shows that creative
    // mode skips each of them.
    bobber(bobber_at({0, -0.5, 2}))->dive = true;
    right_click();
    EXPECT_EQ(rod().wear(), 0);

    g.server().routines().is_creative_enabled = [](const std::string&) { return false; };
    // At 65000 the rod is so close to its end that CATCH_WEAR alone breaks it; over water no
    // ground wear is added.
    wield("tzo_fishing:fishing_rod 1 65000");
    bobber(bobber_at({3, -0.5, 0}))->dive = true;
    right_click();
    EXPECT_TRUE(rod().empty());
    const std::vector<std::string> breaks = [&] {
        std::vector<std::string> out;
        for (const std::string& l : g.seen("p", "sound"))
            if (l.find("default_tool_breaks") != std::string::npos) out.push_back(l);
        return out;
    }();
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_NE(breaks[0].find("gain=0.5"), std::string::npos) << breaks[0];
    // The sound comes from the player's position; the bobber was at x 3.
    EXPECT_NE(breaks[0].find("pos=(0,-0.5,0)"), std::string::npos) << breaks[0];
}

TEST_F(Fishing, AFlyingBobberLeavesABobberWhereItWasBeforeMeetingWater) {
    // The velocity is the direction times the speed, here 5 straight down.
    ObjectRef flying = f().throw_("tzo_fishing:flying_bobber", {3, 0.4, 0}, {0, -1, 0}, 5, "p");
    ASSERT_TRUE(flying.is_valid());
    EXPECT_EQ(*flying.get_velocity(), (Vec3{0, -5, 0}));
    g.step(0.1);
    const Vec3 before = *flying.get_pos();
    // After a step lastpos equals the current position, so the step that meets water still knows
    // the place before it.
    EXPECT_EQ(dynamic_cast<FlyingBobber*>(flying.entity())->lastpos, before);
    // Ends as soon as the bobber lands, and after ten steps at the latest if it does not.
    for (int i = 0; i < 10 && flying.is_valid(); ++i) g.step(0.1);
    EXPECT_FALSE(flying.is_valid());
    const std::vector<ObjectRef> line = fishing_objects();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].get_entity_name(), TzoFishing::BOBBER);
    EXPECT_EQ(bobber(line[0])->player, "p");
    EXPECT_DOUBLE_EQ(line[0].get_pos()->x, 3);
    // A floating bobber is not saved with the world, unlike a flying one.
    EXPECT_FALSE(line[0].get_properties()->static_save);

    // Saved without a thrower, it lands as a bobber without owner, which goes at its first step.
    line[0].remove();
    ObjectRef ownerless = g.server().objects().add_entity(
        {3, -0.3, 0}, TzoFishing::FLYING_BOBBER, "return {_lastpos = {x = 3, y = -0.2, z = 0}}");
    // The saved text carries only the last position and the thrower, so the motion has to be given
    // again.
    ownerless.set_velocity({0, -5, 0});
    g.step(0.1);
    EXPECT_FALSE(ownerless.is_valid());
    ASSERT_EQ(fishing_objects().size(), 1u);
    ObjectRef left = fishing_objects()[0];
    EXPECT_EQ(bobber(left)->player, std::nullopt);
    g.step(0.1);
    EXPECT_FALSE(left.is_valid());

    // Unknown kinds throw nothing; the default speeds apply.
    EXPECT_FALSE(f().throw_("default:stone", {0, 3, 0}, {1, 0, 0}).is_valid());
    ObjectRef fast = f().throw_("tzo_fishing:bobber", {0, 3, 0}, {1, 0, 0});
    // No speed was passed, so the default of 22 applies along x, with the slowing of 3 against it.
    EXPECT_EQ(*fast.get_velocity(), (Vec3{22, 0, 0}));
    EXPECT_EQ(*fast.get_acceleration(), (Vec3{-3, -f().gravity, 0}));
}

TEST_F(Fishing, AFlyingBobberKeepsItsLastPositionAndThrowerInItsSavedState) {
    ObjectRef flying = f().throw_("tzo_fishing:flying_bobber", {0, 5, 0}, {0, 1, 0}, 1, "p");
    g.step(0.1);
    // Saved after a step, so that there is a lastpos to write. The comparison below is exact: the
    // text must bring back the same coordinates.
    const std::string saved = flying.entity()->get_staticdata(StaticReason::Save);
    ObjectRef back = g.server().objects().add_entity({0, 5, 0}, TzoFishing::FLYING_BOBBER, saved);
    auto* b = dynamic_cast<FlyingBobber*>(back.entity());
    auto* a = dynamic_cast<FlyingBobber*>(flying.entity());
    EXPECT_EQ(b->lastpos, a->lastpos);
    EXPECT_EQ(b->thrower, "p");

    struct Case {
        const char* saved;
        bool has_lastpos;
        std::optional<std::string> thrower;
    };
    // Each field is judged on its own. A y that is a string, missing or not a number (0/0) drops
    // the whole lastpos, yet the second case keeps its thrower; a thrower that is not a string is
    // dropped too.
    const Case cases[] = {
        {"return {_lastpos = {x = 1, y = 2, z = 3}}", true, std::nullopt},
        {"return {_lastpos = {x = 1, y = \"2\", z = 3}, _thrower = \"p\"}", false, "p"},
        {"return {_lastpos = {x = 1, y = 0/0, z = 3}}", false, std::nullopt},
        {"return {_lastpos = {x = 1, z = 3}, _thrower = 7}", false, std::nullopt},
        {"return {}", false, std::nullopt},
        {"not a table text", false, std::nullopt},
        {"return 5", false, std::nullopt},
    };
    for (const Case& c : cases) {
        ObjectRef o =
            g.server().objects().add_entity({0, 5, 0}, TzoFishing::FLYING_BOBBER, c.saved);
        auto* fb = dynamic_cast<FlyingBobber*>(o.entity());
        // Even unreadable text must yield a working entity, just with both fields unset.
        ASSERT_NE(fb, nullptr) << c.saved;
        EXPECT_EQ(fb->lastpos.has_value(), c.has_lastpos) << c.saved;
        EXPECT_EQ(fb->thrower, c.thrower) << c.saved;
        o.remove();
    }
}

TEST_F(Fishing, ABobberWithoutAnOwnerOnlineOrARodInHandOrNearbyGoes) {
    struct Case {
        const char* what;
        std::string owner;
        std::string held;
        Vec3 owner_at;
        // Steps allowed after the three warm-up steps, during which a bobber may already have
        // gone.
        int steps;  // removed within
    };
    const Case cases[] = {
        {"no owner", "", TzoFishing::ROD, {0, 0, 0}, 1},
        {"owner offline", "q", TzoFishing::ROD, {0, 0, 0}, 1},
        {"another item", "p", "default:stick", {0, 0, 0}, 5},
        // Neither axis alone is 33 away, the sum of two is.
        {"far on a diagonal", "p", TzoFishing::ROD, {20, -0.5, 16}, 5},
    };
    for (const Case& c : cases) {
        wield(c.held);
        // In the last case the owner is 17 away in x and 16 in z from the bobber at (3, -0.5, 0).
        // That sums to 33, while the straight line is only about 23.3.
        p.set_pos(c.owner_at);
        ObjectRef b = bobber_at({3, -0.5, 0}, c.owner);
        for (int i = 0; i < 3; ++i) g.step(0.1);  // into its wait
        wield(c.held);
        for (int i = 0; i < c.steps && b.is_valid(); ++i) g.step(0.1);
        EXPECT_FALSE(b.is_valid()) << c.what;
    }
    p.set_pos({0, 0, 0});
    wield(TzoFishing::ROD);
    ObjectRef stays = bobber_at({3, -0.5, 0});
    // Twenty steps are well beyond the five allowed above, so staying is no matter of timing.
    for (int i = 0; i < 20; ++i) g.step(0.1);
    EXPECT_TRUE(stays.is_valid());
}

TEST_F(Fishing, ABobberOnStillWaterWaitsDivesThirtyOneStepsAndWaitsAgain) {
    ObjectRef o = bobber_at({3, -0.3, 0});
    Bobber* b = bobber(o);
    // The first step on water does everything at once: it sets the bobber to its floating height,
    // stores that in oldy, plays the splash and draws the wait.
    g.step(0.1);
    EXPECT_DOUBLE_EQ(o.get_pos()->y, -0.5);
    EXPECT_EQ(b->oldy, -0.5);
    EXPECT_EQ(count_seen("sound", "bob_splash"), 1);
    ASSERT_TRUE(b->waittick.has_value());
    const int wait = *b->waittick;
    EXPECT_GE(wait, 50);
    EXPECT_LE(wait, 333);
    // The dive starts on the step after the wait has run out. With a wait of 50, fifty steps pass
    // quietly and the next one dives.
    for (int i = 0; i < wait; ++i) g.step(0.1);
    EXPECT_FALSE(b->dive);
    g.step(0.1);
    EXPECT_TRUE(b->dive);
    EXPECT_EQ(count_seen("sound", "surface_bubble"), 1);
    EXPECT_EQ(*o.get_velocity(), (Vec3{0, -2, 0}));
    const size_t particles_before = g.seen("p", "particle").size();
    // Starts at 1 for the step that began the dive, which ran before this loop.
    int diving = 1;
    for (int i = 0; i < 40 && b->dive; ++i) {
        g.step(0.1);
        diving += b->dive;
        // It dips and rises, never above its floating height.
        EXPECT_LE(o.get_pos()->y, -0.5);
    }
    // That first step and 30 more in the loop; the loop's 31st step ends the dive and adds 0.
    EXPECT_EQ(diving, 31);
    // The count began after the dive's first step, so the loop's 31 steps account for all 62, two
    // a step on average.
    EXPECT_EQ(g.seen("p", "particle").size() - particles_before, 62u);
    EXPECT_FALSE(b->waittick.has_value());
    g.step(0.1);
    EXPECT_TRUE(b->waittick.has_value());
}

TEST_F(Fishing, OverFlowingWaterLavaOrAirABobberNeverBites) {
    g.server().world().set_node({0, -1, -3}, Node{"default:water_flowing"});
    g.server().world().set_node({-3, -1, 0}, Node{"default:lava_source"});
    // The third place is over the pond but one cell too high: 0.5 floors to 0, which is air.
    for (Vec3 at : {Vec3{0, -0.5, -3}, Vec3{-3, -0.5, 0}, Vec3{3, 0.5, 0}}) {
        ObjectRef o = bobber_at(at);
        // The longest wait is 333 steps, so a bobber that had begun to wait would have dived by
        // now.
        for (int i = 0; i < 400; ++i) g.step(0.1);
        ASSERT_TRUE(o.is_valid());
        EXPECT_FALSE(bobber(o)->waittick.has_value());
        EXPECT_FALSE(bobber(o)->dive);
        o.remove();
    }
}

TEST_F(Fishing, ALeavingOrDyingPlayerTakesEveryLineAroundAlong) {
    g.join("q").set_pos({1, 0, 0});
    ObjectRef mine = bobber_at({3, -0.5, 0});
    ObjectRef theirs = bobber_at({3, -0.5, 1}, "q");
    ObjectRef flying = f().throw_("tzo_fishing:flying_bobber", {0, 5, 0}, {0, 1, 0}, 1, "q");
    // Owned by p but outside the cleared radius. A step would remove it for its distance from p,
    // so the checks run without one.
    ObjectRef far = bobber_at({300, 0, 0});
    g.leave("q");
    // This line belongs to p, who is still online: being near the leaving player is what counts,
    // not whose line it is.
    EXPECT_FALSE(mine.is_valid());
    EXPECT_FALSE(theirs.is_valid());
    EXPECT_FALSE(flying.is_valid());
    EXPECT_TRUE(far.is_valid());
    ObjectRef again = bobber_at({3, -0.5, 0});
    // Death clears the lines at once, without a step in between.
    p.set_hp(0);
    EXPECT_FALSE(again.is_valid());
}

TEST_F(Fishing, FishAreFoodsCookedIn15SecondsAndEatenThroughTheHungerRoutine) {
    Registry& reg = g.server().registry();
    for (const char* name :
         {"tzo_fishing:fish_raw", "tzo_fishing:fish_cooked", "tzo_fishing:salmon_raw",
          "tzo_fishing:salmon_cooked", "tzo_fishing:clownfish_raw", "tzo_fishing:pufferfish_raw"}) {
        const ItemDef* def = reg.find_item(name);
        ASSERT_NE(def, nullptr) << name;
        EXPECT_EQ(def->stack_max, 64u);
        EXPECT_EQ(def->group("food"), 2);
        EXPECT_TRUE(def->custom.count("_tzo_saturation")) << name;
        EXPECT_TRUE(def->on_place && def->on_secondary_use) << name;
    }
    EXPECT_EQ(reg.item_group("tzo_fishing:pufferfish_raw", "brewitem"), 1);
    const CraftResult cooked = g.cook("tzo_fishing:salmon_raw");
    EXPECT_EQ(cooked.item.to_string(), "tzo_fishing:salmon_cooked");
    EXPECT_DOUBLE_EQ(cooked.time, 15);
    EXPECT_DOUBLE_EQ(g.burn(TzoFishing::ROD), 15);
    const ItemDef* rod_def = reg.find_item(TzoFishing::ROD);
    EXPECT_EQ(rod_def->stack_max, 1u);
    EXPECT_EQ(rod_def->type, ItemType::Tool);

    auto& hunger = g.game().get<tzo_hunger::TzoHunger>();
    hunger.set_hunger(p, 10);
    hunger.set_saturation(p, 0);
    wield("tzo_fishing:salmon_cooked 3");
    right_click();
    EXPECT_EQ(rod().to_string(), "tzo_fishing:salmon_cooked 2");
    // Cooked salmon gives 6 hunger and 9.6 saturation: 10 + 6 = 16 and 0 + 9.6 = 9.6.
    EXPECT_DOUBLE_EQ(hunger.get_hunger(p), 16);
    EXPECT_DOUBLE_EQ(hunger.get_saturation(p), 9.6);

    // The hunger package's food list makes the pufferfish poisonous: the first tick at once.
    g.step(2.5);
    p.set_hp(10);
    wield("tzo_fishing:pufferfish_raw 2");
    right_click();
    // One of two is left, and a count of 1 is not written out.
    EXPECT_EQ(rod().to_string(), "tzo_fishing:pufferfish_raw");
    EXPECT_EQ(p.get_hp(), 9);
}

}  // namespace
}  // namespace tessera
