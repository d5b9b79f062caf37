/*
 * Plays sleep requests, screen submissions, leaving and dying against a running test game, and
 * checks the Beds maps, the player's body, the shown screen and the time of day. A request goes
 * through on_rightclick, which lays a player down or gets a lying one up, so calling it twice is a
 * full cycle. The night skip waits on a timer, so tests step the game past two seconds before they
 * look at the time; the force button acts at once. Tests that need other settings, player counts
 * or loading order build their own game instead of using the fixture.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/ui/hud.h"
#include "engine/ui/screens.h"
#include "mods/beds/tests/beds_fixture.h"
#include "mods/player_api/player_api.h"

namespace tessera::beds {
namespace {

class Sleeping : public BedsTest {
protected:
    // Time 0 counts as night, so requests lay players down unless a test sets another time.
    Sleeping() { g.server().env().set_time_of_day(0); }
    double time() { return g.server().env().time_of_day(); }
    player_api::PlayerApi& api() { return g.game().get<player_api::PlayerApi>(); }
    // Gives an empty text when no screen, or a different one, is shown to that player.
    std::string screen(const std::string& name) {
        const ShownScreen* s = g.server().screens().shown(name);
        return s && s->name == Beds::SCREEN ? s->text : "";
    }
    bool lying(const std::string& name) { return beds().is_lying(name); }
};

// The expected angle is half a turn from the bed's direction: with the head on +Z the player looks
// along -Z. The position is the middle between both cells, 0.07 above the foot's centre.
TEST_F(Sleeping, LyingDownFacesTheHeadAndLiesOnTheSeam) {
    const double pi = std::numbers::pi;
    struct Row {
        int facing;
        double yaw;
        Vec3 at;
    };
    for (const Row& r : {Row{0, pi, {0, 0.07, 0.5}}, Row{1, pi / 2, {0.5, 0.07, 0}},
                         Row{2, 0, {0, 0.07, -0.5}}, Row{3, -pi / 2, {-0.5, 0.07, 0}}}) {
        SCOPED_TRACE(r.facing);
        put_bed({0, 0, 0}, r.facing);
        // Away from the bed, so that the return to this spot after getting up can be told from
        // staying put.
        p().set_pos({2, 0, 2});
        sleep(p(), {0, 0, 0});
        Player* pl = p().player();
        EXPECT_EQ(pl->look_horizontal(), r.yaw);
        EXPECT_NEAR(p().get_pos()->x, r.at.x, 1e-9);
        EXPECT_NEAR(p().get_pos()->y, r.at.y, 1e-9);
        EXPECT_NEAR(p().get_pos()->z, r.at.z, 1e-9);
        sleep(p(), {0, 0, 0});
        EXPECT_EQ(*p().get_pos(), (Vec3{2, 0, 2}));
        // The next facing uses the same foot cell, so the old bed has to go first.
        world().remove_node({0, 0, 0});
    }
}

TEST_F(Sleeping, LyingDownAndGettingUpSetTheBodyAndGiveBackThePhysics) {
    put_bed({0, 0, 0});
    Player* pl = p().player();
    // Factors other than the defaults: restoring plain defaults on getting up would fail the
    // comparison below.
    PhysicsOverride armour;
    armour.speed = 1.5;
    armour.gravity = 0.8;
    pl->set_physics_override(armour);
    const Vec3 standing = *p().get_pos();
    sleep(p(), {0, 0, 0});
    EXPECT_TRUE(lying("p"));
    EXPECT_EQ(beds().bed_position.at("p"), (Pos{0, 0, 0}));
    // Just the first-person eye is lowered; the third-person offset stays at zero.
    EXPECT_EQ(pl->eye_offset_first(), (Vec3{0, -13, 0}));
    EXPECT_EQ(pl->eye_offset_third(), (Vec3{0, 0, 0}));
    EXPECT_EQ(pl->get_physics_override().speed, 0);
    EXPECT_EQ(pl->get_physics_override().jump, 0);
    EXPECT_EQ(pl->get_physics_override().gravity, 0);
    EXPECT_TRUE(api().is_attached("p"));
    EXPECT_EQ(g.server().hud().get_flag("p", "wielditem"), false);
    EXPECT_EQ(api().get_animation(p()).animation, "lay");

    sleep(p(), {0, 0, 0});
    EXPECT_FALSE(lying("p"));
    EXPECT_FALSE(beds().bed_position.count("p"));
    EXPECT_EQ(pl->get_physics_override(), armour);
    EXPECT_EQ(pl->eye_offset_first(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(api().is_attached("p"));
    EXPECT_EQ(g.server().hud().get_flag("p", "wielditem"), true);
    EXPECT_EQ(api().get_animation(p()).animation, "stand");
    // The new look angle is random, from 1 to 180 hundredths of a radian, so a range is checked.
    const double yaw = pl->look_horizontal();
    EXPECT_GE(yaw, 0.01);
    EXPECT_LE(yaw, 1.80);
    EXPECT_EQ(std::round(yaw * 100), yaw * 100);
    // The standing position stays known after getting up.
    EXPECT_EQ(beds().pos.at("p"), standing);
}

// Without lying down first no factors were saved, so get_up has nothing to restore and must leave
// the 0.5 alone.
TEST_F(Sleeping, GettingUpWithoutLyingKeepsThePhysics) {
    Player* pl = p().player();
    PhysicsOverride slow;
    slow.speed = 0.5;
    pl->set_physics_override(slow);
    beds().get_up(p(), false);
    EXPECT_EQ(pl->get_physics_override(), slow);
}

TEST_F(Sleeping, OnlyAtNight) {
    put_bed({0, 0, 0});
    struct Row {
        double t;
        bool sleeps;
    };
    // 0.2 and 0.805 are the limits themselves and still allow sleep; 0.21 and 0.8 lie just inside
    // the day.
    for (const Row& r : {Row{0.2, true}, Row{0.21, false}, Row{0.8, false}, Row{0.805, true},
                         Row{0.5, false}, Row{0.9, true}}) {
        SCOPED_TRACE(r.t);
        g.server().env().set_time_of_day(r.t);
        // A refusal shows as a new chat line, so the length before the request is kept for
        // comparison.
        const size_t chat_before = g.chat_lines("p").size();
        sleep(p(), {0, 0, 0});
        EXPECT_EQ(lying("p"), r.sleeps);
        const std::vector<std::string> chat = g.chat_lines("p");
        EXPECT_EQ(chat.size() > chat_before, !r.sleeps);
        // Otherwise the next row's request would find the player lying and get them up.
        if (r.sleeps) beds().get_up(p(), false);
    }
    // A lying player who asks by day gets up.
    g.server().env().set_time_of_day(0);
    sleep(p(), {0, 0, 0});
    g.server().env().set_time_of_day(0.5);
    sleep(p(), {0, 0, 0});
    EXPECT_FALSE(lying("p"));
    EXPECT_NE(g.chat_lines("p").back().find("You can only sleep at night."), std::string::npos);
}

TEST_F(Sleeping, TheForceButtonNeedsMoreThanHalf) {
    struct Row {
        int connected, lying;
        bool button;
    };
    // The rows sit around the limit: 2 of 4 is exactly half and gives no button, 3 of 5 does.
    // Somebody stays awake in each row, so no skip timer starts.
    for (const Row& r :
         {Row{3, 2, true}, Row{2, 1, false}, Row{4, 2, false}, Row{4, 3, true}, Row{5, 3, true}}) {
        SCOPED_TRACE(std::to_string(r.lying) + " of " + std::to_string(r.connected));
        // A fresh game per row, so that the number of connected players starts again from one.
        TestGame t(beds_options());
        t.arena("default:stone", 6, "u0");
        t.server().env().set_time_of_day(0);
        Beds& b = t.game().get<Beds>();
        // Starts at 1 because the arena has already joined "u0".
        for (int i = 1; i < r.connected; ++i) t.join("u" + std::to_string(i));
        for (int i = 0; i < r.lying; ++i) {
            // Feet stand two cells apart, at x = -4, -2 and 0; with param2 left at 0 the head
            // belongs on +Z.
            const Pos foot{2 * i - 4, 0, 0};
            t.server().world().set_node(foot, {"beds:bed_bottom"});
            t.server().world().set_node(foot + Pos{0, 0, 1}, {"beds:bed_top"});
            b.on_rightclick(foot, t.player("u" + std::to_string(i)));
        }
        // "u0" lies down first and is shown the screen again at each later request, so this text
        // holds the final count.
        const ShownScreen* s = t.server().screens().shown("u0");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->name, Beds::SCREEN);
        const std::string count =
            std::to_string(r.lying) + " of " + std::to_string(r.connected) + " players are in bed";
        EXPECT_NE(s->text.find(count), std::string::npos) << s->text;
        EXPECT_EQ(s->text.find("Force night skip") != std::string::npos, r.button);
        // The text must begin with the fixed part, to which update_screens adds the count and the
        // button.
        EXPECT_EQ(s->text.rfind(b.uidesc, 0), 0u);
    }
}

TEST_F(Sleeping, WhenEveryoneLiesTheNightPassesTwoSecondsLater) {
    put_bed({0, 0, 0});
    const Vec3 standing = *p().get_pos();
    sleep(p(), {0, 0, 0});
    // Just short of SKIP_DELAY; the next step brings the total to 2.1 and lets the timer fire.
    g.step(1.9);
    EXPECT_TRUE(lying("p"));
    g.step(0.2);
    EXPECT_NEAR(time(), 0.23, 1e-9);
    EXPECT_FALSE(lying("p"));
    EXPECT_NE(screen("p").find("Good morning."), std::string::npos);
    // Closing the morning screen gets the player up once more, at the standing position.
    p().set_pos({3, 0, 3});
    // Closing arrives as a "quit" field, and get_up then uses the position still kept in `pos`,
    // although the player no longer lies.
    g.server().screens().close("p");
    EXPECT_EQ(*p().get_pos(), standing);
}

// The request at 0 s starts the timer, and getting up at 1 s neither cancels it nor is counted
// when it fires.
TEST_F(Sleeping, TheSkipHappensEvenWhenSomebodyGotUpMeanwhile) {
    put_bed({0, 0, 0});
    sleep(p(), {0, 0, 0});
    g.step(1);
    sleep(p(), {0, 0, 0});
    g.step(1.1);
    EXPECT_NEAR(time(), 0.23, 1e-9);
}

TEST(SleepingSettings, WithoutTheNightSkipEveryoneLyingOnlyWaits) {
    // The setting is given when the game is built, which the shared fixture does not do for its
    // tests.
    TestGame t(beds_options({{"enable_bed_night_skip", "false"}}));
    Arena a = t.arena("default:stone", 4);
    ObjectRef q = t.join("q");
    t.server().env().set_time_of_day(0);
    Beds& b = t.game().get<Beds>();
    for (Pos foot : {Pos{0, 0, 0}, Pos{2, 0, 0}}) {
        t.server().world().set_node(foot, {"beds:bed_bottom"});
        t.server().world().set_node(foot + Pos{0, 0, 1}, {"beds:bed_top"});
    }
    b.on_rightclick({0, 0, 0}, a.player);
    b.on_rightclick({2, 0, 0}, q);
    // The timer fires, finds the setting off and just refreshes the screens as waiting.
    t.step(2.1);
    EXPECT_LT(t.server().env().time_of_day(), 0.1);
    EXPECT_TRUE(b.is_lying("p") && b.is_lying("q"));
    const std::string text = t.server().screens().shown("p")->text;
    EXPECT_NE(text.find("2 of 2 players are in bed"), std::string::npos);
    // 2 of 2 is a majority, so it is the setting alone that keeps the button away.
    EXPECT_EQ(text.find("Force night skip"), std::string::npos);
    // The setting is read each time: a later request skips.
    t.server().settings().set("enable_bed_night_skip", "true");
    // The first request gets q up and the second lays q down again, which makes everybody lie and
    // starts a new timer.
    b.on_rightclick({2, 0, 0}, q);
    b.on_rightclick({2, 0, 0}, q);
    t.step(2.1);
    EXPECT_NEAR(t.server().env().time_of_day(), 0.23, 1e-9);
}

// Starts with p and q lying and r awake: 2 of 3 is enough for the force button but not for the
// timer.
class ThreePlayers : public Sleeping {
protected:
    ThreePlayers() {
        q = g.join("q");
        r = g.join("r");
        put_bed({0, 0, 0});
        put_bed({2, 0, 0});
        sleep(p(), {0, 0, 0});
        sleep(q, {2, 0, 0});
    }
    // Goes through the screens object and not straight to the package, so its own check of who was
    // shown the screen takes part.
    bool send(const std::string& name, Fields fields) {
        return g.server().screens().accept_fields(name, std::string(Beds::SCREEN), fields);
    }
    ObjectRef q, r;
};

TEST_F(ThreePlayers, ForceSkipsTheNightCountingThePresserWhoGotUp) {
    EXPECT_NE(screen("q").find("Force night skip"), std::string::npos);
    // The force button is an exit button: its submission also carries "quit".
    EXPECT_TRUE(send("q", {{"force", "Force night skip"}, {"quit", "true"}}));
    // No step is needed: a forced skip does not wait for the timer.
    EXPECT_NEAR(time(), 0.23, 1e-9);
    EXPECT_FALSE(lying("p"));
    EXPECT_FALSE(lying("q"));
    EXPECT_NE(screen("p").find("Good morning."), std::string::npos);
}

TEST_F(ThreePlayers, FieldsFromAPlayerNeverShownTheScreenAreDropped) {
    // r never lay down, so update_screens never showed r the form and the submission is not
    // accepted.
    EXPECT_FALSE(send("r", {{"force", ""}}));
    EXPECT_EQ(time(), 0);
    EXPECT_TRUE(lying("p") && lying("q"));
}

TEST_F(ThreePlayers, LeaveGetsUpAndRefreshesTheOthers) {
    EXPECT_TRUE(send("p", {{"leave", "Leave Bed"}, {"quit", "true"}}));
    EXPECT_FALSE(lying("p"));
    // Finding the count first proves that q has a screen; on an empty text the missing button
    // below would say nothing.
    EXPECT_NE(screen("q").find("1 of 3 players are in bed"), std::string::npos);
    EXPECT_EQ(screen("q").find("Force night skip"), std::string::npos);
}

TEST_F(ThreePlayers, TheLastOneAwakeLeavingSkipsTheNight) {
    g.leave("r");
    // With r gone, 2 players stay and 2 lie, so on_leave starts the timer that this step runs out.
    g.step(2.1);
    EXPECT_NEAR(time(), 0.23, 1e-9);
    EXPECT_FALSE(lying("p"));
    // A lying player who leaves only stops lying: nobody moves a player who is gone.
    sleep(p(), {0, 0, 0});
    g.leave("p");
    EXPECT_FALSE(lying("p"));
    EXPECT_EQ(beds().pos.count("p"), 1u);
}

TEST_F(Sleeping, APlayerWhoDiesLyingGetsUpAndTheBedCanBeDug) {
    put_bed({0, 0, 0});
    PhysicsOverride armour;
    armour.jump = 1.2;
    p().player()->set_physics_override(armour);
    const Vec3 standing = *p().get_pos();
    sleep(p(), {0, 0, 0});
    // Dying has to run the same steps as getting up: the lying state ends, and factors and
    // position come back.
    p().set_hp(0);
    EXPECT_FALSE(lying("p"));
    EXPECT_FALSE(api().is_attached("p"));
    EXPECT_EQ(p().player()->get_physics_override(), armour);
    EXPECT_EQ(*p().get_pos(), standing);
    ObjectRef q = g.join("q");
    // Dug by somebody else at the head cell, and the foot must go with it.
    EXPECT_TRUE(g.server().routines().node_dig({0, 0, 1}, node({0, 0, 1}), q));
    EXPECT_EQ(node({0, 0, 0}).name, "air");
}

TEST(SleepingAlone, ASinglePlayerWorldShowsNoScreenAndSkipsTheNight) {
    TestGameOptions o = beds_options();
    // Takes "beds", the last name, off the list. It is loaded by hand below, once the world is
    // already marked as single player.
    o.packages.pop_back();
    TestGame t(o);
    t.server().objects().set_singleplayer(true);
    t.game().load({package_entry<Beds>("beds")});
    Arena a = t.arena("default:stone", 3);
    t.server().env().set_time_of_day(0.9);
    t.server().world().set_node({0, 0, 0}, {"beds:bed_bottom"});
    t.server().world().set_node({0, 0, 1}, {"beds:bed_top"});
    Beds& b = t.game().get<Beds>();
    b.on_rightclick({0, 0, 0}, a.player);
    EXPECT_TRUE(b.is_lying("p"));
    // Alone there is nobody to wait for, so the request opens no screen, though the timer starts
    // as usual.
    EXPECT_EQ(t.server().screens().shown("p"), nullptr);
    t.step(2.1);
    EXPECT_NEAR(t.server().env().time_of_day(), 0.23, 1e-9);
    EXPECT_FALSE(b.is_lying("p"));
    // The timer was started with show_screens false, so no morning screen appears after the skip
    // either.
    EXPECT_EQ(t.server().screens().shown("p"), nullptr);
}

}  // namespace
}  // namespace tessera::beds
