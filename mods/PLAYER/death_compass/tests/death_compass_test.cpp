// The death compass: time texts, bearings, the compass given at respawn, its turning, ticking,
// distance text and crunch, a bad target, and the non-automatic mode with inert compasses.
#include "mods/PLAYER/death_compass/death_compass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/env/env.h"
#include "engine/server/server.h"
#include "engine/core/log.h"
#include "engine/ui/hud.h"
#include "tests/support/test_game.h"

namespace tessera::death_compass {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;
constexpr double PI = 3.14159265358979323846;

// A singlenode world with one player, who stands on a small stone arena and is called "p" in the
// sound, chat and HUD lookups below. The member order matters: dc refers to the package inside the
// game that g holds, so g has to be built first.
struct CompassFixture {
    TestGame g;
    DeathCompass& dc;
    ObjectRef p;

    // Settings go in with the game because the package reads them once while loading; changing
    // them afterwards would not reach dc.
    explicit CompassFixture(Conf settings = {})
        : g({.packages = {"default", "bones", "death_compass"}, .mg_name = "singlenode",
             .settings = std::move(settings)}),
          dc(g.game().get<DeathCompass>()) {
        p = g.arena("default:stone", 3).player;
    }
    Server& s() { return g.server(); }
    Inventory& inv() { return *p.get_inventory(); }
    ItemStack slot(size_t i) { return inv().get_stack("main", i); }
    // Moves the player before the health drops to 0, since the death is recorded where the player
    // stands, then puts them at the origin so that the distances in the tests count from there.
    // The default place is about 2.7 from the origin, inside REACH, so tests that go on to step
    // pass a farther one.
    void die_and_respawn(Vec3 at = {1.5, 0, 2.25}) {
        p.set_pos(at);
        p.set_hp(0);
        s().objects().respawn_player(p);
        p.set_pos({0, 0, 0});
    }
    std::vector<std::string> sounds() { return g.seen("p", "sound"); }
    bool heard(const std::string& part) {
        for (const std::string& l : sounds())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Finds the distance text by the word "corpse", which keeps other text elements of the player
    // out. The pointers lead into the server's HUD, so the tests call this again after a step
    // instead of keeping them.
    std::vector<const HudElement*> texts() {
        std::vector<const HudElement*> out;
        for (int id : s().hud().list("p"))
            if (const HudElement* e = s().hud().get("p", id);
                e->type == HudType::Text && e->text.find("corpse") != std::string::npos)
                out.push_back(e);
        return out;
    }
};

// The full form names each unit that is not zero, the short form at most the two largest of those.
// 3725 is 3600 + 2 * 60 + 5, so the short form drops the 5 seconds, while 86405 has no hours or
// minutes and keeps its seconds in both. Fractions are cut off: 1.9 gives 1 second.
TEST(DeathCompassTimeText, FullAndShortForms) {
    CompassFixture f;
    struct Case {
        double seconds;
        const char* full;
        const char* short_;
    };
    const Case cases[] = {
        {0, "0 seconds", "0 seconds"},
        {1.9, "1 second", "1 second"},
        {61, "1 minute and 1 second", "1 minute and 1 second"},
        {120, "2 minutes", "2 minutes"},
        {3725, "1 hour, 2 minutes, 5 seconds", "1 hour and 2 minutes"},
        {86405, "1 day and 5 seconds", "1 day and 5 seconds"},
        {2 * 86400 + 3600 + 60 + 1, "2 days, 1 hour, 1 minute, 1 second", "2 days and 1 hour"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.dc.time_text(c.seconds, true), c.full) << c.seconds;
        EXPECT_EQ(f.dc.time_text(c.seconds, false), c.short_) << c.seconds;
    }
}

// Sixteen images make steps of 22.5 degrees: a target 90 degrees to the side is 4 or 12, one at 45
// degrees is 2. Height plays no part. Yaw 350 towards +z is 15.56 steps, which rounds to 16 and
// has to wrap to 0, as there is no image 16.
TEST(DeathCompassBearing, AheadIsZeroBehindIsEight) {
    struct Case {
        double yaw_degrees;
        Vec3 target;
        int n;
    };
    // Looking along (-sin yaw, 0, cos yaw).
    const Case cases[] = {
        {0, {0, 0, 10}, 0},    {0, {0, 0, -10}, 8},   {180, {0, 0, -10}, 0},
        {90, {-10, 0, 0}, 0},  {90, {10, 0, 0}, 8},   {0, {10, 0, 0}, 4},
        {0, {-10, 0, 0}, 12},  {0, {10, 0, 10}, 2},   {-90, {10, 3, 0.1}, 0},
        {0, {0.1, 0, 10}, 0},  {350, {0, 0, 10}, 0},  {0, {-1, 0, 10}, 0},  // rounded, wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeathCompass::bearing_index({0, 0, 0}, c.yaw_degrees * PI / 180, c.target), c.n)
            << c.yaw_degrees << " " << c.target.x << "," << c.target.z;
}

TEST(DeathCompass, ARespawnGivesACompassThatTurnsAndCrunchesNearThePlace) {
    CompassFixture f;
    // Set before the death, because the compass stores the clock's value at that moment.
    f.s().clocks().game_time = 100;
    f.die_and_respawn({12.5, 0, 0});
    const ItemStack given = f.slot(0);
    EXPECT_EQ(given.name(), "death_compass:dir0");
    EXPECT_EQ(given.meta().get_string("target_pos"), "(12.5,0,0)");
    EXPECT_EQ(given.meta().get_string("target_corpse"), "p");
    EXPECT_EQ(given.meta().get_int("time_of_death"), 100);
    f.g.step(0.1);
    // Target at +x, looking along +z.
    EXPECT_EQ(f.slot(0).name(), "death_compass:dir4");
    // Turning swaps the item's name alone; losing the metadata here would lose the target.
    EXPECT_EQ(f.slot(0).meta(), given.meta());
    // A quarter turn looks along -x, which puts the target at +x straight behind.
    f.p.set_look_horizontal(PI / 2);
    f.g.step(0.1);
    EXPECT_EQ(f.slot(0).name(), "death_compass:dir8");
    EXPECT_FALSE(f.heard("death_compass_tick_tock"));  // no duration, no ticking
    // 12.5 - 8 = 4.5 is below REACH, and in automatic mode the compass vanishes instead of turning
    // inert.
    f.p.set_pos({8, 0, 0});
    f.g.step(0.1);
    EXPECT_TRUE(f.slot(0).empty());
    EXPECT_TRUE(f.heard("death_compass_bone_crunch to=p"));
}

// The compass lands in slot 0, which is also the slot in hand. The distance is cut, not rounded
// (12.9 shows as 12m), and the age is 75 - 10 = 65 seconds.
TEST(DeathCompass, InHandTheDistanceTextShowsAndGoesWhenPutAway) {
    CompassFixture f;
    f.s().clocks().game_time = 10;
    f.die_and_respawn({12.9, 0, 0});
    f.s().clocks().game_time = 75;
    f.g.step(0.1);
    ASSERT_EQ(f.texts().size(), 1u);
    EXPECT_EQ(f.texts()[0]->text, "12m to p's corpse, died 1 minute and 5 seconds ago");
    EXPECT_EQ(f.texts()[0]->colour, 0xFFFF00u);
    EXPECT_EQ(f.texts()[0]->position, (HudVec{0.5, 0.72}));
    // The compass stays in the hotbar and goes on pointing; the text depends on the hand alone.
    f.p.player()->set_wield_index(1);
    f.g.step(0.1);
    EXPECT_TRUE(f.texts().empty());
}

TEST(DeathCompass, OutsideTheHotbarACompassIsLeftAlone) {
    CompassFixture f;
    f.die_and_respawn({20, 0, 0});
    const ItemStack given = f.slot(0);
    f.inv().set_stack("main", 0, ItemStack());
    // Index 8 is the first slot past the hotbar's 0 to 7. The player then stands 1 away from the
    // target, where a compass in the hotbar would crunch.
    f.inv().set_stack("main", 8, given);
    f.p.set_pos({19, 0, 0});
    f.g.step(0.1);
    EXPECT_EQ(f.slot(8).name(), "death_compass:dir0");
    EXPECT_FALSE(f.heard("crunch"));
}

TEST(DeathCompass, WithADurationItTicksThenCrunchesWhenTheTimeIsOut) {
    CompassFixture f(Conf{{"death_compass_duration", "60"}});
    f.die_and_respawn({12.5, 0, 0});
    // 60 - 25 leaves the 35 seconds in the text. The 36 further seconds make 61, past the limit,
    // while the player is still 12.5 away, so time alone causes the crunch.
    f.g.step(25);
    EXPECT_TRUE(f.heard("play 1 death_compass_tick_tock gain=0.125 to=p loop"));
    ASSERT_EQ(f.texts().size(), 1u);
    EXPECT_EQ(f.texts()[0]->text, "12m to p's corpse, 35 seconds remaining");
    f.g.step(36);
    EXPECT_TRUE(f.slot(0).empty());
    EXPECT_TRUE(f.heard("stop 1"));
    EXPECT_TRUE(f.heard("death_compass_bone_crunch"));
    EXPECT_TRUE(f.texts().empty());
}

// An unreadable target empties the slot without the crunch that marks a place reached or a time
// run out.
TEST(DeathCompass, ATargetThatDoesNotParseDeactivatesSilently) {
    CompassFixture f;
    ItemStack bad("death_compass:dir3");
    bad.meta().set_string("target_pos", "(somewhere)");
    f.inv().set_stack("main", 2, bad);
    f.g.step(0.1);
    EXPECT_TRUE(f.slot(2).empty());
    EXPECT_TRUE(f.sounds().empty());
}

// A stored target beyond the map (edited with setmeta) is no target: the compass in hand shows
// no distance (once an overflow in its text) and the warning comes once.
TEST(DeathCompass, ATargetBeyondTheMapIsNoTargetWithOneWarning) {
    // Two values far too large for an integer, one of each sign, and an ordinary number that still
    // lies beyond the map, on the y axis.
    for (const char* stored : {"(1e300,0,0)", "(-1e300,0,0)", "(0,40000,0)"}) {
        SCOPED_TRACE(stored);
        CompassFixture f;
        // Capturing has to be on before the first step, as the warning is logged during the steps.
        f.s().log().set_capture(true);
        ItemStack bad("death_compass:dir3");
        bad.meta().set_string("target_pos", stored);
        f.inv().set_stack("main", 0, bad);
        // Several steps give a repeated warning the chance to show up in the count.
        for (int i = 0; i < 3; ++i) f.g.step(0.1);
        EXPECT_TRUE(f.texts().empty());
        EXPECT_TRUE(f.slot(0).empty());
        int warned = 0;
        for (const std::string& m : f.s().log().captured_messages(LogLevel::Warning))
            warned += m == std::string("death_compass: the compass of p points at ") + stored +
                               ", beyond the map: no target";
        EXPECT_EQ(warned, 1);
    }
}

TEST(DeathCompass, ASecondDeathPointsToTheNewPlaceAndTheOldCompassToItsOwn) {
    // Keeping the inventory at death leaves the first compass in slot 0, so the second goes to
    // slot 1.
    CompassFixture f(Conf{{"bones_mode", "keep"}});
    f.die_and_respawn({20, 0, 0});
    f.die_and_respawn({-20, 0, 0});
    EXPECT_EQ(f.slot(0).meta().get_string("target_pos"), "(20,0,0)");
    EXPECT_EQ(f.slot(1).meta().get_string("target_pos"), "(-20,0,0)");
    // Each compass is turned by its own stored target: +x is 90 degrees to one side (4), -x is 270
    // degrees round the same way (12).
    f.g.step(0.1);
    EXPECT_EQ(f.slot(0).name(), "death_compass:dir4");
    EXPECT_EQ(f.slot(1).name(), "death_compass:dir12");
}

TEST(DeathCompass, LeavingStopsTheTickingAndTheText) {
    CompassFixture f(Conf{{"death_compass_duration", "60"}});
    f.die_and_respawn({12.5, 0, 0});
    f.g.step(1);
    // Without a running loop the stop checked below would have nothing to end, so the test gives
    // up here if none was heard.
    ASSERT_TRUE(f.heard("tick_tock"));
    f.g.leave("p");
    EXPECT_TRUE(f.heard("stop 1"));
}

TEST(DeathCompassInert, CarriedInertCompassesBecomePointingOnesWhenTheyStayWithThePlayer) {
    // The inert compasses have to survive the death to be changed at respawn, hence the mode that
    // keeps the inventory.
    CompassFixture f(Conf{{"death_compass_automatic", "false"}, {"bones_mode", "keep"}});
    f.inv().set_stack("main", 3, ItemStack(DeathCompass::INACTIVE));
    f.inv().set_stack("main", 6, ItemStack(DeathCompass::INACTIVE));
    f.die_and_respawn();
    int pointing = 0;
    for (const ItemStack& st : f.inv().get_list("main")) {
        EXPECT_NE(st.name(), DeathCompass::INACTIVE);
        pointing += st.name() == "death_compass:dir0";
    }
    EXPECT_EQ(pointing, 2);
    // A later death without an inert compass gives none.
    f.inv().set_list("main", {});
    // With its slots back, an empty list means that no compass was given, not that there was no
    // room for one.
    f.inv().set_size("main", 32);
    f.die_and_respawn();
    EXPECT_TRUE(f.inv().is_empty("main"));
}

// The bones take the inventory at death, so no inert compass is left at respawn to be turned into
// a pointing one.
TEST(DeathCompassInert, WithBonesTheInertCompassGoesIntoThemAndNoneIsGiven) {
    CompassFixture f(Conf{{"death_compass_automatic", "false"}});
    f.inv().set_stack("main", 0, ItemStack(DeathCompass::INACTIVE));
    f.die_and_respawn();
    EXPECT_TRUE(f.inv().is_empty("main"));
}

TEST(DeathCompassInert, UsedItExplainsItselfAndTimingOutLeavesAnInertOne) {
    CompassFixture f(Conf{{"death_compass_automatic", "false"}, {"death_compass_duration", "90"}});
    f.inv().set_stack("main", 0, ItemStack(DeathCompass::INACTIVE));
    f.p.player()->set_wield_index(0);
    f.s().actions().use("p");
    const auto chat = f.g.chat_lines("p");
    ASSERT_EQ(chat.size(), 1u);
    // The 90 seconds of the setting appear in the explanation in the same wording as time_text
    // gives.
    EXPECT_NE(chat[0].find("only last for 1 minute and 30 seconds after death."),
              std::string::npos);
    EXPECT_EQ(f.slot(0).name(), DeathCompass::INACTIVE);

    // Built by hand with a death at time 0 and a target 50 away, so at 91 the limit of 90 has
    // passed and nearness plays no part. In this mode the slot keeps an inert compass that can be
    // used again.
    ItemStack pointing("death_compass:dir0");
    pointing.meta().set_string("target_pos", "(50,0,0)");
    pointing.meta().set_int("time_of_death", 0);
    f.inv().set_stack("main", 1, pointing);
    f.s().clocks().game_time = 91;
    f.g.step(0.1);
    EXPECT_EQ(f.slot(1).name(), DeathCompass::INACTIVE);
}

// The recipes exist just in the non-automatic mode; in automatic mode the compass comes by itself
// and none is registered.
TEST(DeathCompassInert, RecipesMakeTheInertCompassFromBonesOrFromAPointingOne) {
    CompassFixture automatic;
    EXPECT_TRUE(automatic.s().crafting().get_all_craft_recipes(DeathCompass::INACTIVE).empty());
    CompassFixture f(Conf{{"death_compass_automatic", "false"}});
    EXPECT_EQ(f.s().crafting().get_all_craft_recipes(DeathCompass::INACTIVE).size(), 2u);
}

}  // namespace
}  // namespace tessera::death_compass
