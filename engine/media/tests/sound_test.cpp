/*
 * Exercises Sounds, which hands out handles for playing sounds, changes their gain over time and
 * reports what it does as text lines in an EventLog. The tests look at two sides: the last logged
 * line, and the live state read back through get, is_live, handles and live_count. Time passes
 * when a test calls step, so fades are checked with exact numbers and no real clock.
 */
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/media/events.h"
#include "engine/media/sound.h"

namespace tessera {
namespace {

// GoogleTest builds a new fixture for each test, so handles start from 1 again in each. The log is
// declared before the Sounds object because members are constructed in that order and Sounds is
// given the log.
struct SoundsTest : ::testing::Test {
    EventLog events;
    Sounds sounds{events};

    // Needs at least one logged event, since back() on an empty container is undefined.
    std::string last_line() const { return events.events().back().line(); }
};

TEST_F(SoundsTest, HandlesCountFromOneAndAreNeverReused) {
    int a = sounds.play({"default_dig_crumbly"});
    int b = sounds.play({"default_dig_crumbly"});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(sounds.stop(a));
    int c = sounds.play({"default_dug_node"});
    EXPECT_EQ(c, 3);
    // The stopped handle 1 is missing from the list and its number is not given to the third
    // sound.
    EXPECT_EQ(sounds.handles(), (std::vector<int>{2, 3}));
}

TEST_F(SoundsTest, PlayLineCarriesTheEffectiveGainAndWhereItIsHeard) {
    SoundParams at;
    at.pos = Vec3{1, 2, 3};
    at.gain = 0.5;
    sounds.play({"default_dig_crumbly"}, at);
    // Pitch is left out of the line here, while the next case, with pitch 2, prints it.
    EXPECT_EQ(last_line(), "sound play 1 default_dig_crumbly gain=0.5 pos=(1,2,3)");

    SoundParams to;
    to.to_player = "ana";
    to.loop = true;
    to.max_hear_distance = 10;
    int h = sounds.play({"fire_fire", 0.5, 2.0}, to);
    EXPECT_EQ(last_line(),
              "sound play 2 fire_fire gain=0.5 pitch=2 to=ana max_hear_distance=10 loop");
    EXPECT_EQ(events.events().back().player, "ana");
    ASSERT_NE(sounds.get(h), nullptr);
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 0.5);
    EXPECT_DOUBLE_EQ(sounds.get(h)->pitch, 2.0);
}

// The effective values are products: gain 0.5 * 0.3 = 0.15 and pitch 2.0 * 1.5 = 3.0.
TEST_F(SoundsTest, GainsOfSoundAndParamsMultiply) {
    SoundParams p;
    p.gain = 0.3;
    p.pitch = 1.5;
    int h = sounds.play({"default_chest_open", 0.5, 2.0}, p);
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 0.15);
    EXPECT_DOUBLE_EQ(sounds.get(h)->pitch, 3.0);
}

TEST_F(SoundsTest, EphemeralOneShotsHaveNoHandle) {
    SoundParams p;
    p.pos = Vec3{0, 0, 0};
    // The line is still logged, with -1 in place of a handle, but nothing is kept that could be
    // stopped or faded later.
    EXPECT_EQ(sounds.play({"default_cool_lava", 0.1}, p, true), -1);
    EXPECT_EQ(sounds.live_count(), 0u);
    EXPECT_EQ(last_line(), "sound play -1 default_cool_lava gain=0.1 pos=(0,0,0) ephemeral");
}

TEST_F(SoundsTest, RefusedSoundsPlayNothing) {
    SoundParams loop;
    loop.loop = true;
    EXPECT_EQ(sounds.play({"fire_fire"}, loop, true), -1);  // could never be stopped
    EXPECT_EQ(sounds.play({""}), -1);
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(sounds.live_count(), 0u);
}

TEST_F(SoundsTest, StoppedOrFinishedHandlesAreGone) {
    int a = sounds.play({"a"});
    EXPECT_TRUE(sounds.stop(a));
    EXPECT_EQ(last_line(), "sound stop 1");
    EXPECT_FALSE(sounds.stop(a));
    EXPECT_FALSE(sounds.is_live(a));

    int b = sounds.play({"b"});
    // A sound that ran out is logged as "end", one cut short as "stop"; both leave the handle
    // dead.
    EXPECT_TRUE(sounds.finished(b));
    EXPECT_EQ(last_line(), "sound end 2");
    EXPECT_FALSE(sounds.is_live(b));
    EXPECT_FALSE(sounds.stop(b));

    // Numbers that were never handed out are refused in the same way as dead handles.
    EXPECT_FALSE(sounds.stop(0));
    EXPECT_FALSE(sounds.stop(-1));
    EXPECT_FALSE(sounds.stop(99));
}

TEST_F(SoundsTest, LoopedSoundsRunUntilStopped) {
    SoundParams p;
    p.loop = true;
    int h = sounds.play({"death_compass_tick_tock", 0.125}, p);
    // A loop has no natural end, so a report that it finished is refused and the handle stays
    // live.
    EXPECT_FALSE(sounds.finished(h));
    sounds.step(1000);
    EXPECT_TRUE(sounds.is_live(h));
    EXPECT_TRUE(sounds.stop(h));
    EXPECT_FALSE(sounds.is_live(h));
}

TEST_F(SoundsTest, FadeToSilenceEndsTheSound) {
    SoundParams p;
    p.loop = true;
    int h = sounds.play({"x", 1.0}, p);
    ASSERT_TRUE(sounds.fade(h, 0.5, 0));
    EXPECT_EQ(last_line(), "sound fade 1 step=0.5 gain=0");
    sounds.step(1.0);
    // ASSERT is needed rather than EXPECT, as the next line dereferences get(h).
    ASSERT_TRUE(sounds.is_live(h));
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 0.5);
    // The fade would take off 0.5 * 1.5 = 0.75 from a gain of 0.5. It is held at 0, and reaching
    // silence ends even a looped sound.
    sounds.step(1.5);  // overshoots: stops at the target
    EXPECT_FALSE(sounds.is_live(h));
    EXPECT_EQ(last_line(), "sound end 1");
}

TEST_F(SoundsTest, FadeToAGainKeepsTheSoundThere) {
    int h = sounds.play({"x", 0.2});
    ASSERT_TRUE(sounds.fade(h, -0.4, 1.0));  // the sign of the step does not matter
    sounds.step(1.0);
    EXPECT_NEAR(sounds.get(h)->gain, 0.6, 1e-12);
    // Five more seconds at 0.4 would give 2.6; the gain is held at the target 1.0 and fade_step
    // goes back to 0, which marks the fade as over.
    sounds.step(5.0);
    ASSERT_TRUE(sounds.is_live(h));
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 1.0);
    EXPECT_EQ(sounds.get(h)->fade_step, 0);
}

TEST_F(SoundsTest, FadeRefusesDeadHandlesAndAZeroStep) {
    int h = sounds.play({"x"});
    EXPECT_FALSE(sounds.fade(h, 0, 0));
    sounds.stop(h);
    EXPECT_FALSE(sounds.fade(h, 1, 0));
}

// The fade starts from 0 and aims at the effective gain: one second at 0.25 gives 0.25, and ten
// more stop at 0.5. A target above zero leaves the sound live.
TEST_F(SoundsTest, FadeInStartsSilentAndRises) {
    SoundParams p;
    p.fade = 0.25;
    p.gain = 0.5;
    int h = sounds.play({"x"}, p);
    EXPECT_EQ(sounds.get(h)->gain, 0);
    sounds.step(1);
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 0.25);
    sounds.step(10);
    EXPECT_DOUBLE_EQ(sounds.get(h)->gain, 0.5);
    EXPECT_TRUE(sounds.is_live(h));
}

TEST_F(SoundsTest, LeavingPlayersAndRemovedObjectsTakeTheirSounds) {
    SoundParams to_ana;
    to_ana.to_player = "ana";
    SoundParams on_obj;
    on_obj.object = 7;
    int a = sounds.play({"a"}, to_ana);
    int b = sounds.play({"b"}, on_obj);
    int c = sounds.play({"c"});
    sounds.forget_player("");  // not a name: everyone's sounds stay
    EXPECT_EQ(sounds.live_count(), 3u);
    sounds.forget_object(0);  // not an object: sounds without one stay
    EXPECT_EQ(sounds.live_count(), 3u);
    // The count is taken after the plays, so an equal count later proves that forgetting logs
    // nothing.
    size_t before = events.events().size();
    sounds.forget_player("ana");
    sounds.forget_object(7);
    EXPECT_EQ(events.events().size(), before);  // nobody is left to hear them stop
    EXPECT_FALSE(sounds.is_live(a));
    EXPECT_FALSE(sounds.is_live(b));
    EXPECT_TRUE(sounds.is_live(c));
}

}  // namespace
}  // namespace tessera
