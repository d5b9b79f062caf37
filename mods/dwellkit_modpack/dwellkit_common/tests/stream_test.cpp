/*
 * Checks how a fixture's water stream and its looped sound are started and stopped as a pair. The
 * same call does both: the first call on a cell starts an emitter and a sound and stores their
 * handles in the cell's metadata as "active" and "sound", and the next call stops them and sets
 * both to 0. Tests compare those stored handles with the engine's own lists of emitters and
 * sounds. An emitter ends at once but a sound ends one step later, so a test must step the game
 * before it expects silence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

// Neither x nor z is 0, so a start box worked out from the world origin instead of the cell would
// fail the position checks.
constexpr Pos TAP{1, 0, 1};

// A tap as the bathroom's: outlet (0, -0.44, 0.28), a stream that falls and leans forward.
const StreamDef TAP_STREAM{.outlet = Vec3{0, -0.44, 0.28},
                           .velocity_x = {-0.1, 0.1},
                           .velocity_y = -0.5,
                           .velocity_z = {0.2, 0.3},
                           .spread = 0.05,
                           .die_on_collision = true};

class StreamTest : public ::testing::Test, public DwellkitFixture {
protected:
    StreamTest() {
        FurnitureDef taps;
        taps.description = "Taps";
        taps.on_rightclick = [this](Pos pos, const Node& n, const ObjectRef&, ItemStack held,
                                    const PointedThing&) -> std::optional<ItemStack> {
            dk().start_particle_spawner(pos, n, TAP_STREAM, "dwellkit_faucet");
            return held;
        };
        // This handler is what lets remove_node() end a running stream; without it the emitter
        // would outlive the fixture.
        taps.on_destruct = [this](Pos pos) { dk().stop_particle_spawner(pos); };
        register_piece("test_taps", taps);
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test runs on with
    // the cell unset.
    void build(int facing, Pos at = TAP) {
        ASSERT_TRUE(world().set_node(at, Node{"dwellkit:test_taps", 0, uint8_t(facing)}));
    }
    // Calls the starter directly, not through on_rightclick, and reads the node afresh so that the
    // facing passed is the one now in the world.
    void click(Pos at = TAP) {
        const Node n = node(at);
        dk().start_particle_spawner(at, n, TAP_STREAM, "dwellkit_faucet");
    }
    // Null means the cell has no metadata at all, which two tests tell apart from metadata whose
    // handles are 0.
    const NodeMeta* stored(Pos at = TAP) { return world().find_meta(at); }
    Particles& particles() { return s().particles(); }
    Sounds& sounds() { return s().sounds(); }
};

TEST_F(StreamTest, ARightClickStartsWaterAndTheLoopedSoundAndASecondStopsBoth) {
    build(0);
    click();
    // ASSERT rather than EXPECT, since the [0] lookups below need an entry to exist.
    ASSERT_EQ(particles().spawner_ids().size(), 1u);
    ASSERT_EQ(sounds().live_count(), 1u);
    const int emitter = particles().spawner_ids()[0];
    const int handle = sounds().handles()[0];
    EXPECT_EQ(stored()->get_int("active"), emitter);
    EXPECT_EQ(stored()->get_int("sound"), handle);

    const ParticleSpawnerDef& p = *particles().spawner(emitter);
    EXPECT_EQ(p.amount, 60);
    EXPECT_LE(p.time, 0);  // without end
    EXPECT_TRUE(p.collisiondetection);
    EXPECT_TRUE(p.collision_removal);
    EXPECT_EQ(p.minacc, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.maxacc, (Vec3{0, -0.05, 0}));
    EXPECT_EQ(p.minexptime, 2);
    EXPECT_EQ(p.maxexptime, 4);
    EXPECT_EQ(p.minsize, 0.5);
    EXPECT_EQ(p.maxsize, 1);
    EXPECT_EQ(p.texture, "dwellkit_water_particle.png");
    const PlayingSound& snd = *sounds().get(handle);
    EXPECT_EQ(snd.name, "dwellkit_faucet");
    EXPECT_TRUE(snd.params.loop);
    EXPECT_EQ(snd.params.max_hear_distance, 5);
    EXPECT_EQ(snd.params.pos, Vec3(TAP));

    click();
    EXPECT_TRUE(particles().spawner_ids().empty());
    EXPECT_EQ(stored()->get_int("active"), 0);
    EXPECT_EQ(stored()->get_int("sound"), 0);
    EXPECT_EQ(sounds().live_count(), 1u);  // stopped by a delayed call
    // The delayed stop runs within this step; the count is still 1 just before it.
    g.step(0.05);
    EXPECT_EQ(sounds().live_count(), 0u);
}

// The outlet lies ahead of the fixture in its forward direction and the stream leans the same
// way; sideways speeds are mirrored with the turn.
TEST_F(StreamTest, TheFacingTurnsTheStartBoxAndTheSpeeds) {
    const double s = TAP_STREAM.spread;
    // Each turn exchanges or negates x and z but keeps minimum below maximum: at facing 2 the
    // forward speeds 0.2 to 0.3 become -0.3 to -0.2, so the two bounds also trade places.
    const struct {
        int facing;
        double x, z;                 // start centre, from the cell
        Vec3 minvel, maxvel;
    } cases[] = {
        {0, 0, 0.28, {-0.1, -0.5, 0.2}, {0.1, -0.5, 0.3}},
        {1, 0.28, 0, {0.2, -0.5, -0.1}, {0.3, -0.5, 0.1}},
        {2, 0, -0.28, {-0.1, -0.5, -0.3}, {0.1, -0.5, -0.2}},
        {3, -0.28, 0, {-0.3, -0.5, -0.1}, {-0.2, -0.5, 0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        build(c.facing);
        click();
        ASSERT_EQ(particles().spawner_ids().size(), 1u);
        const ParticleSpawnerDef& p = *particles().spawner(particles().spawner_ids()[0]);
        // At facing 1 the centre is x = 1 + 0.28 = 1.28, so the box runs from 1.23 to 1.33 in x
        // and from 0.95 to 1.05 in z. The spread does not apply to y, where both bounds are -0.44.
        EXPECT_NEAR(p.minpos.x, TAP.x + c.x - s, 1e-9);
        EXPECT_NEAR(p.maxpos.x, TAP.x + c.x + s, 1e-9);
        EXPECT_NEAR(p.minpos.z, TAP.z + c.z - s, 1e-9);
        EXPECT_NEAR(p.maxpos.z, TAP.z + c.z + s, 1e-9);
        EXPECT_NEAR(p.minpos.y, TAP.y - 0.44, 1e-9);
        EXPECT_NEAR(p.maxpos.y, TAP.y - 0.44, 1e-9);
        EXPECT_EQ(p.minvel, c.minvel);
        EXPECT_EQ(p.maxvel, c.maxvel);
        // Stops this case's emitter, so that the next facing again finds exactly one.
        click();
    }
}

TEST_F(StreamTest, AFixtureNotFacingAHorizontalSideGetsNoStream) {
    // 4 is the first value past the four horizontal facings 0 to 3. The call must give up before
    // it touches metadata, hence the null check below.
    build(4);
    click();
    EXPECT_TRUE(particles().spawner_ids().empty());
    EXPECT_EQ(sounds().live_count(), 0u);
    EXPECT_EQ(stored(), nullptr);
}

TEST_F(StreamTest, RemovingARunningFixtureEndsTheStreamAndItsSoundAtTheNextStep) {
    build(1);
    click();
    world().remove_node(TAP);
    EXPECT_TRUE(particles().spawner_ids().empty());
    g.step(0.05);
    EXPECT_EQ(sounds().live_count(), 0u);

    // Stopping where nothing runs leaves no metadata behind.
    dk().stop_particle_spawner(TAP);
    EXPECT_EQ(stored(), nullptr);
}

// Handles stored by an earlier run name nothing of this one: the first right-click clears
// them and ends nobody's emitter or sound.
TEST_F(StreamTest, StaleHandlesAreClearedWithoutEndingAnythingElse) {
    // This emitter and the sound below are live but belong to nobody's tap, so finding that a
    // stored id exists is not enough to pass: the code must know whether the id is its own.
    const int other_emitter = particles().add_particlespawner(ParticleSpawnerDef{});
    SoundParams sp;
    sp.loop = true;
    const int other_sound = sounds().play(SimpleSound{.name = "somebody_else"}, sp);
    build(0);
    meta(TAP).set_int("active", other_emitter);
    meta(TAP).set_int("sound", other_sound);

    // Nonzero handles make this click count as a stop, so it clears them and starts nothing.
    click();
    g.step(0.05);
    EXPECT_NE(particles().spawner(other_emitter), nullptr);
    EXPECT_TRUE(sounds().is_live(other_sound));
    EXPECT_EQ(stored()->get_int("active"), 0);
    EXPECT_EQ(stored()->get_int("sound"), 0);

    // The next click starts the tap's own stream.
    click();
    // The foreign emitter and the tap's new one.
    EXPECT_EQ(particles().spawner_ids().size(), 2u);

    // The same when the stale fixture is removed.
    const Pos other{-1, 0, 1};
    // A second cell takes the other way to a stop, through on_destruct instead of a click.
    build(0, other);
    meta(other).set_int("active", other_emitter);
    meta(other).set_int("sound", other_sound);
    world().remove_node(other);
    g.step(0.05);
    EXPECT_NE(particles().spawner(other_emitter), nullptr);
    EXPECT_TRUE(sounds().is_live(other_sound));
}

}  // namespace
}  // namespace tessera::dwellkit_common
