// Steps far longer than a frame (a server catching up, a fast-forward by hand).
#include <algorithm>

#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/falling_node.h"
#include "engine/objects/motion.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

// Seconds in one step, far above MAX_MOTION_TIME, so motion in such a step runs into the cap.
constexpr double LONG = 1000;
constexpr Vec3 GRAVITY{0, -9.81, 0};

// Gives the tests an object table with settings of its own and helpers to make falling bodies and
// read their landings. The tests compare one long step with the short steps it should equal.
class LongStepTest : public ObjectsTest {
protected:
    LongStepTest() {
        // Dropped items outlive the long steps here.
        settings.parse("item_entity_ttl = 0\n");
        // Replaces the fixture's table, so objects must be created after this point. The settings
        // are parsed first, so the value is in place when the table declares its settings.
        objects = std::make_unique<ObjectTable>(*world, logger);
        objects->declare_settings(table);
    }
    // The entity falls because of the acceleration set here; a plain "test:recorder" gets none and
    // keeps its velocity in the air.
    ObjectRef body(Vec3 pos) {
        ObjectRef b = objects->add_entity(pos, "test:body");
        b.set_acceleration(GRAVITY);
        return b;
    }
    // The fastest downward speed of the collisions the object met in its last step.
    static double landing_speed(const MoveResult& m) {
        // Axis 1 is y, and falling means a negative y velocity, so the sign is turned: -7.7 counts
        // as 7.7. Starting at 0 ignores upward hits and gives 0 when nothing was met.
        double v = 0;
        for (const Collision& c : m.collisions)
            if (c.axis == 1) v = std::max(v, -c.old_velocity.y);
        return v;
    }
    // Gives null when the reference leads to an object of another kind.
    static DroppedItem* item_of(const ObjectRef& r) {
        return dynamic_cast<DroppedItem*>(r.entity());
    }
    // A block written away from everything: resting objects must work out their motion again.
    void disturb_map() { set({20, 5, 20}, "test:stone"); }

    // Must stay before table, which is built from it; members are constructed in the order of
    // declaration.
    Settings settings;
    SettingTable table{settings};
};

TEST_F(LongStepTest, StandingPlayersAndRestingItemsStayWhereTheyAre) {
    ObjectRef settled = objects->add_player("ann", {0, -0.5, 0});
    ObjectRef item = objects->spawn_item({3, 1, 0}, ItemStack("test:apple", 3));
    steps(40);
    const Vec3 item_at = *item.get_pos();
    ASSERT_EQ(item_at.y, -0.2);  // on the ground
    // Never stepped yet: its first motion comes in the long step.
    ObjectRef fresh = objects->add_player("bob", {-3, -0.5, 2});
    // Without this the resting objects could keep their known rest, and the long step would not
    // work out their motion anew.
    disturb_map();

    for (int i = 0; i < 3; ++i) {
        objects->step(LONG);
        SCOPED_TRACE(i);
        EXPECT_EQ(*settled.get_pos(), Vec3(0, -0.5, 0));
        EXPECT_EQ(*fresh.get_pos(), Vec3(-3, -0.5, 2));
        for (const ObjectRef& p : {settled, fresh}) {
            EXPECT_EQ(*p.get_velocity(), Vec3());
            // Standing still must not lose the ground either: a lost contact would let a later
            // step treat the player as falling.
            EXPECT_TRUE(objects->last_move(p.id()).touching_ground);
            EXPECT_EQ(p.get_hp(), 20);  // no fall
        }
        ASSERT_TRUE(item.is_valid());
        EXPECT_EQ(*item.get_pos(), item_at);
        EXPECT_EQ(*item.get_velocity(), Vec3());
        EXPECT_EQ(item_of(item)->stack().to_string(), "test:apple 3");
    }
}

TEST_F(LongStepTest, FallingThingsLandWithinALongStep) {
    ObjectRef b = body({0.25, 3, 0.75});
    set({4, 3, 0}, "test:sand");  // over air: starts to fall
    objects->check_for_falling({4, 3, 0});
    ASSERT_EQ(world->get_node({4, 3, 0}).name, "air");

    objects->step(LONG);
    // The box reaches 0.5 below its centre and the ground's top is at -0.5, so the body rests at y
    // = 0. A straight fall leaves x and z exactly as they were.
    EXPECT_EQ(*b.get_pos(), Vec3(0.25, 0, 0.75));
    EXPECT_EQ(b.get_velocity()->y, 0);
    const MoveResult& landed = recorder(b)->last_move;
    EXPECT_TRUE(landed.touching_ground);
    // Three cells of fall give about sqrt(2 * 9.81 * 3) = 7.7 cells/s. The body rests for the
    // remainder of the step, so the report has to keep collisions from earlier substeps.
    EXPECT_GT(landing_speed(landed), 5);  // the landing is reported with its speed
    EXPECT_EQ(world->get_node({4, 0, 0}).name, "test:sand");
    for (const ObjectRef& o : objects->all_objects())
        EXPECT_EQ(dynamic_cast<FallingNode*>(o.entity()), nullptr);
}

TEST_F(LongStepTest, LandedObjectDoesNotLandAgainOnLaterSteps) {
    // No block changes here: the object's rest is never disturbed.
    ObjectRef b = body({0.25, 3, 0.75});
    objects->step(LONG);
    ASSERT_GT(landing_speed(recorder(b)->last_move), 5);
    for (int i = 0; i < 3; ++i) {
        objects->step(i == 0 ? LONG : 0.05);
        EXPECT_EQ(*b.get_pos(), Vec3(0.25, 0, 0.75));
        // The bound is 1 and not 0 to leave room for the speed that gravity adds in one substep,
        // 9.81 * 0.1 = 0.98. A landing reported twice would show more than 5.
        EXPECT_LT(landing_speed(recorder(b)->last_move), 1) << i;
        EXPECT_TRUE(recorder(b)->last_move.touching_ground);
    }
}

TEST_F(LongStepTest, LongStepMovesAsTheShortStepsItStandsFor) {
    set({3, 0, 0}, "test:stone");
    set({3, 1, 0}, "test:stone");
    set({1, 0, 2}, "test:slab");
    struct Case {
        const char* name;
        double dtime;  // one long step ...
        int steps;     // ... against this many steps of MOTION_SUBSTEP
    };
    const Case cases[] = {
        {"shorter than the cap", 0.8, 8},
        {"capped", LONG, static_cast<int>(MAX_MOTION_TIME / MOTION_SUBSTEP + 0.5)},
    };
    // Flight, a wall met in the air and a landing; a walk that climbs the slab.
    auto throw_bodies = [&] {
        ObjectRef towards_wall = body({0, 1, 0});
        towards_wall.set_velocity({4, 2, 0.5});
        ObjectRef onto_slab = body({0, 0, 2});
        onto_slab.set_velocity({1.5, 0, 0});
        return std::vector<ObjectRef>{towards_wall, onto_slab};
    };
    std::vector<Vec3> pos_after_cap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectRef> one = throw_bodies();
        objects->step(c.dtime);
        std::vector<Vec3> pos, vel;
        for (const ObjectRef& b : one) {
            pos.push_back(*b.get_pos());
            vel.push_back(*b.get_velocity());
            // Taken out before the second set is thrown from the same places.
            b.remove();
        }
        if (c.dtime == LONG) pos_after_cap = pos;
        std::vector<ObjectRef> many = throw_bodies();
        steps(c.steps, MOTION_SUBSTEP);
        for (size_t i = 0; i < many.size(); ++i) {
            // Compared exactly, not within a tolerance: the long step has to go through the same
            // substeps with the same arithmetic.
            EXPECT_EQ(*many[i].get_pos(), pos[i]) << i;
            EXPECT_EQ(*many[i].get_velocity(), vel[i]) << i;
            many[i].remove();
        }
        objects->step(0);  // frees the removed ones
    }
    // Over the whole second the bodies did meet the wall and climb the slab.
    ASSERT_EQ(pos_after_cap.size(), 2u);
    // The wall's face is at x = 2.5 and the body is 0.3 wide on each side, so it stops at 2.2. The
    // other body covers 1.5 cells and ends half a cell up, on the slab.
    EXPECT_NEAR(pos_after_cap[0].x, 2.2, 1e-9);
    EXPECT_EQ(pos_after_cap[0].y, 0);
    EXPECT_NEAR(pos_after_cap[1].x, 1.5, 1e-9);
    EXPECT_EQ(pos_after_cap[1].y, 0.5);
}

TEST_F(LongStepTest, LongFallHurtsAsItDoesInShortSteps) {
    auto fall = [&](const char* name, double dtime) {
        ObjectRef p = objects->add_player(name, {0, 12, 0});  // lands amid a long step
        // The limit of 200 only ends the loop if the player never lands. The fall of 12.5 cells
        // takes about 1.6 s, more than one capped step, so speed must carry over from one long
        // step to the next.
        for (int i = 0; i < 200 && !objects->last_move(p.id()).touching_ground; ++i)
            objects->step(dtime);
        EXPECT_EQ(p.get_pos()->y, -0.5) << name;
        int hp = p.get_hp();
        objects->remove_player(name);
        return hp;
    };
    const int short_steps = fall("ann", MOTION_SUBSTEP);
    const int long_steps = fall("bob", LONG);
    // The fall has to hurt at all, or equal health in both runs would prove nothing.
    EXPECT_LT(short_steps, 20);
    EXPECT_EQ(long_steps, short_steps);
}

TEST_F(LongStepTest, MotionIsCappedPerStep) {
    ObjectRef slider = body({0, 0, -4});  // no friction of its own
    ObjectRef flyer = objects->add_entity({0, 10, 4}, "test:recorder");
    // Lets the slider settle on the ground before it gets its sideways speed.
    steps(2);
    slider.set_velocity({1, 0, 0});
    flyer.set_velocity({0, 0, 2});
    objects->step(LONG);
    EXPECT_NEAR(slider.get_pos()->x, MAX_MOTION_TIME * 1, 1e-9);
    EXPECT_EQ(slider.get_pos()->y, 0);
    // The flyer starts at z = 4 and moves at 2 cells/s without gravity, so its distance is twice
    // the capped time.
    EXPECT_NEAR(flyer.get_pos()->z, 4 + MAX_MOTION_TIME * 2, 1e-9);
}

TEST_F(LongStepTest, TheStepTellsHowLongTheMotionRan) {
    ObjectRef slider = body({0, 0, -4});
    ObjectRef flyer = objects->add_entity({0, 10, 4}, "test:recorder");
    ObjectRef rider = objects->add_entity({0, 10, 4}, "test:recorder");
    ObjectRef far = body({500, 0, 0});  // not loaded: nothing moves
    ASSERT_TRUE(rider.set_attach(flyer));
    // Brings the slider to rest first, so that the loop also measures a step in which a body has
    // nothing to do.
    steps(1);
    flyer.set_velocity({0, 0, 2});
    auto* flyer_rec = dynamic_cast<Recorder*>(flyer.entity());
    auto* slider_rec = dynamic_cast<Recorder*>(slider.entity());
    auto* rider_rec = dynamic_cast<Recorder*>(rider.entity());
    auto* far_rec = dynamic_cast<Recorder*>(far.entity());
    for (double dtime : {0.05, 0.5, LONG}) {
        SCOPED_TRACE(dtime);
        objects->step(dtime);
        // Steps of 0.05 and 0.5 are covered in full, while 1000 is cut to MAX_MOTION_TIME.
        const double covered = std::min(dtime, MAX_MOTION_TIME);
        EXPECT_EQ(flyer_rec->last_move.motion_time, covered);
        EXPECT_EQ(slider_rec->last_move.motion_time, covered);  // resting included
        EXPECT_EQ(rider_rec->last_move.motion_time, 0);         // carried by its parent
        EXPECT_EQ(far_rec->last_move.motion_time, 0);
    }
}

// Calls step_motion directly to count substeps. The loop ends early after a substep that changes
// nothing: a resting body needs one, and a body not yet marked as on the ground needs two, because
// gaining contact is itself a change. A walking body changes its position each time and runs to
// the cap; in an unloaded place no substep runs.
TEST_F(LongStepTest, MotionEndsOnceNothingChanges) {
    const int cap = static_cast<int>(MAX_MOTION_TIME / MOTION_SUBSTEP + 0.5);
    struct Case {
        const char* name;
        Vec3 pos, velocity;
        bool was_on_ground;
        int substeps;
        bool unchanged;
        Vec3 end;
    };
    const Case cases[] = {
        {"resting", {0, 0, 0}, {}, true, 1, true, {0, 0, 0}},
        {"put on the ground", {0, 0, 0}, {}, false, 2, false, {0, 0, 0}},
        // Free fall of one cell takes 0.45 s: five moves, and one that changes nothing.
        {"dropped", {0, 1, 0}, {}, false, 6, false, {0, 0, 0}},
        {"walking", {0, 0, 0}, {1, 0, 0}, true, cap, false, {MAX_MOTION_TIME, 0, 0}},
        {"not loaded", {500, 0, 0}, {1, 0, 0}, false, 0, false, {500, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveInput in;
        in.box = {-0.3, -0.5, -0.3, 0.3, 0.5, 0.3};
        in.stepheight = 0.6;
        in.was_on_ground = c.was_on_ground;
        // Copies, because step_motion moves the position and velocity it is given, while the case
        // stays constant.
        Vec3 pos = c.pos, velocity = c.velocity;
        MoveResult result;
        result.collides = true;  // overwritten
        const StepMotion m = step_motion(*world, in, LONG, pos, velocity, GRAVITY, result);
        EXPECT_EQ(m.substeps, c.substeps);
        EXPECT_EQ(m.unchanged, c.unchanged);
        EXPECT_NEAR(pos.x, c.end.x, 1e-9);
        EXPECT_EQ(pos.y, c.end.y);
        // With no substep there is no contact to report, so the unloaded case must clear the true
        // set in collides above.
        EXPECT_EQ(result.touching_ground, m.substeps > 0);
        EXPECT_EQ(result.collides, m.substeps > 0);
    }
}

}  // namespace
}  // namespace tessera::testing_objects
