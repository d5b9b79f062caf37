// Riding: seating, the rider's keys, the ground under a driven creature, and unseating.
#include <cmath>
#include <numbers>

#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"
#include "mods/player_api/player_api.h"

namespace tessera::mobs {
namespace {

// Checks riding against hand-worked velocities, accelerations, angles and the stored speed v. The
// fixture registers one steed, and ridden() puts ann on it as driver without calling attach(), so
// the key, ground, lava and flying tests see the work of drive() or fly() alone. The seating tests
// go through attach() and detach() and step the game clock, because the sitting pose and the
// setting down come with a delay. A rider's death, departure or a server shutdown must each clear
// the driver.
constexpr double EPS = 1e-9;

class RidingTest : public MobTest {
protected:
    RidingTest() : MobTest({}, {"player_api", "default", "mobs"}) {
        MobDef d = test_def();
        // A tenth of this, 0.6, is gained per driven call and friction takes 0.02, which gives the
        // 0.58 expected in the tests below.
        d.fields["accel"] = 6;
        d.fields["max_speed_forward"] = 7;
        d.fields["max_speed_reverse"] = 2;
        d.fields["lava_damage"] = 2;
        define("test:steed", std::move(d));
    }
    player_api::PlayerApi& api() { return g.game().get<player_api::PlayerApi>(); }
    void press(PlayerControls keys) { player.player()->set_player_control(keys); }
    // A creature facing +z, ridden by ann, moving at `vel` with the signed speed `v`.
    Mob* ridden(Vec3 pos, Vec3 vel = {}, double v = 0) {
        Mob* m = add("test:steed", pos);
        m->driver = player;
        player.set_look_horizontal(0);
        m->object().set_yaw(0);
        m->object().set_velocity(vel);
        m->object().set_acceleration({0, 1, 0});  // marks "not written"
        m->set("v", v);
        return m;
    }
    static void expect_near(Vec3 got, Vec3 want, const std::string& what) {
        EXPECT_NEAR(got.x, want.x, 1e-6) << what;
        EXPECT_NEAR(got.y, want.y, 1e-6) << what;
        EXPECT_NEAR(got.z, want.z, 1e-6) << what;
    }
    // The remainder brings the difference into the range from -pi to pi, so two angles a whole
    // number of turns apart count as equal, such as -0.5 and 2 pi - 0.5.
    static void expect_angle(double got, double want) {
        EXPECT_NEAR(std::remainder(got - want, 2 * std::numbers::pi), 0, 1e-6);
    }
    std::string anim(const ObjectRef& p) { return api().get_animation(p).animation.value_or(""); }
};

TEST_F(RidingTest, DriveKeys) {
    struct Case {
        const char* name;
        PlayerControls keys;
        Vec3 vel;
        double v;
        Vec3 want_vel, want_acc;
        double want_v;
        double reverse = 2;
    };
    PlayerControls up, down, jump, none;
    up.up = true;
    down.down = true;
    jump.jump = true;
    // In the over-limit case v is 1 but the velocity is 9, and the result follows the velocity: 9
    // + 0.6 - 0.02 = 9.58, less 1 is 8.58. So v supplies just the sign. From 0.01, friction would
    // lead to -0.01, past zero, and the creature stops with its acceleration left unwritten. The
    // standing jump adds 1 to the usual -9.8, giving -8.8.
    const Case cases[] = {
        // accel / 10 forward, less the friction
        {"forward from rest", up, {}, 0, {0, 0, 0.58}, {0, -9.8, 0}, 0.58},
        // a reverse limit of 0 at a standstill: nothing written at all
        {"back at a standstill", down, {}, 0, {}, {0, 1, 0}, 0, 0},
        // with a reverse limit it backs up
        {"back with a reverse limit", down, {}, 0, {0, 0, -0.58}, {0, -9.8, 0}, -0.58},
        // friction carrying the speed across 0 stops it dead
        {"friction across zero", none, {0, 0, 0.01}, 0.01, {}, {0, 1, 0}, 0},
        // over the limit: one unit less a step, not cut to the limit
        {"over the limit", up, {0, 0, 9}, 1, {0, 0, 8.58}, {0, -9.8, 0}, 8.58},
        // the speed keeps the sign it had: backing up, forward friction slows it
        {"backing up coasts", none, {0, 0, -0.5}, -0.5, {0, 0, -0.48}, {0, -9.8, 0}, -0.48},
        // a jump only from a vertical speed of exactly 0, with the extra lift that step
        {"jump standing", jump, {}, 0, {0, 4, 0}, {0, -8.8, 0}, 0},
        {"jump while falling", jump, {0, -0.1, 0}, 0, {0, -0.1, 0}, {0, -9.8, 0}, 0},
    };
    for (const Case& c : cases) {
        press(c.keys);
        Mob* m = ridden({2, 0, 2}, c.vel, c.v);
        ASSERT_NE(m, nullptr);
        m->set("max_speed_reverse", c.reverse);
        mobs().drive(*m, "walk", "stand", false, 0.1);
        // A missing velocity becomes {9, 9, 9}, which no case expects, so it shows as a failed
        // comparison and an empty optional is never read.
        expect_near(m->object().get_velocity().value_or(Vec3{9, 9, 9}), c.want_vel, c.name);
        expect_near(m->object().get_acceleration().value_or(Vec3{9, 9, 9}), c.want_acc, c.name);
        EXPECT_NEAR(m->num("v"), c.want_v, 1e-9) << c.name;
        m->remove_mob();
    }
}

TEST_F(RidingTest, SteersByTheRidersLook) {
    PlayerControls up;
    up.up = true;
    press(up);
    Mob* m = ridden({2, 0, 2}, {}, 0);
    m->set("rotate", 0.5);
    player.set_look_horizontal(1.0);
    mobs().drive(*m, "", "", false, 0.1);
    // Look 1.0 less rotate 0.5 gives yaw 0.5. A heading a points along -sin a in x and cos a in z,
    // so yaw 0 faces +z.
    expect_angle(*m->object().get_yaw(), 0.5);
    expect_near(*m->object().get_velocity(), {-std::sin(0.5) * 0.58, 0, std::cos(0.5) * 0.58},
                "yaw from the look less rotate");
    // A model facing sideways turns the heading by a quarter turn.
    m->set("player_rotation", Value(Table{{"x", 0}, {"y", 90}, {"z", 0}}));
    mobs().drive(*m, "", "", false, 0.1);
    const double a = 0.5 - std::numbers::pi / 2;
    // The speed is read back because this second call builds on the first; what the check pins
    // down is the direction.
    const double v = m->num("v");
    expect_near(*m->object().get_velocity(), {-std::sin(a) * v, 0, std::cos(a) * v}, "sideways");
}

TEST_F(RidingTest, GroundUnderTheCreature) {
    World& w = server().world();
    // A pool at x 4 (two deep), lava at x 6, air under x 8.
    w.set_node({4, -1, 2}, Node{"default:water_source"});
    w.set_node({4, 0, 2}, Node{"default:water_source"});
    w.set_node({6, -1, 2}, Node{"default:lava_source"});
    w.set_node({8, -1, 2}, Node{"air"});
    struct Case {
        const char* name;
        Vec3 pos;
        double terrain_type;
        bool can_fly;
        Vec3 vel;
        Vec3 want_vel, want_acc;
        double want_y;
    };
    // Each case starts at horizontal speed 1 with no keys, so friction leaves 0.98, and water cuts
    // the walker's to 0.98 / 4 = 0.245. For swimmers under water the vertical speed decides:
    // rising at 0.5 gives acceleration 5, sinking gives 20, and 7 is cut to 5 with acceleration 0.
    // The last two cases differ in can_fly alone.
    const Case cases[] = {
        {"walker on stone", {2, -0.2, 2}, 0, false, {0, 0, 1}, {0, 0, 0.98}, {0, -9.8, 0}, -0.2},
        {"walker in water, a quarter speed", {4, 0.2, 2}, 0, false, {0, 0, 1},
         {0, 0, 0.245}, {0, -9.8, 0}, 0.2},
        {"swimmer under water rises", {4, -0.6, 2}, 2, false, {0, 0.5, 1}, {0, 0.5, 0.98},
         {0, 5, 0}, -0.6},
        {"swimmer sinking is lifted hard", {4, -0.6, 2}, 3, false, {0, -0.5, 1},
         {0, -0.5, 0.98}, {0, 20, 0}, -0.6},
        {"swimmer rising fast is held at 5", {4, -0.6, 2}, 2, false, {0, 7, 1}, {0, 5, 0.98},
         {0, 0, 0}, -0.6},
        {"swimmer at the surface settles", {4, 0.7, 2}, 2, false, {0, 0.5, 1}, {0, 0, 0.98},
         {0, 0, 0}, 0.5},
        {"flyer over air", {8, 0, 2}, 0, true, {0, 0, 1}, {0, 0, 0.98}, {0, 0, 0}, 0},
        {"walker over air falls", {8, 0, 2}, 0, false, {0, 0, 1}, {0, 0, 0.98}, {0, -9.8, 0}, 0},
    };
    for (const Case& c : cases) {
        press({});
        Mob* m = ridden(c.pos, c.vel, 1);
        ASSERT_NE(m, nullptr) << c.name;
        m->set("terrain_type", c.terrain_type);
        mobs().drive(*m, "", "", c.can_fly, 0.1);
        expect_near(*m->object().get_velocity(), c.want_vel, c.name);
        expect_near(*m->object().get_acceleration(), c.want_acc, c.name);
        // The surface case is the one that moves the creature, from 0.7 to 0.5; in the others
        // drive() must leave the height as it was.
        EXPECT_NEAR(m->object().get_pos()->y, c.want_y, EPS) << c.name;
        m->remove_mob();
    }
}

TEST_F(RidingTest, LavaHurtsAboutOnceASecond) {
    server().world().set_node({6, -1, 2}, Node{"default:lava_source"});
    Mob* m = ridden({6, -0.2, 2}, {0, 0, 1}, 1);
    const size_t sounds_before = g.seen("ann", "sound").size();
    for (int i = 0; i < 10; ++i) {
        // Friction slows the creature in each call, so its speed is put back to keep the ten calls
        // alike.
        m->object().set_velocity({0, 0, 1});
        mobs().drive(*m, "", "", false, 0.25);
    }
    // Over 1 s at the fifth and the tenth quarter second: 2 each time.
    EXPECT_EQ(m->health(), 16);
    int punches = 0;
    for (size_t i = sounds_before; i < g.seen("ann", "sound").size(); ++i)
        if (g.seen("ann", "sound")[i].find("default_punch") != std::string::npos &&
            g.seen("ann", "sound")[i].find("max_hear_distance=5") != std::string::npos)
            ++punches;
    EXPECT_GE(punches, 2);
    // No damage rating: no hits however long it stays.
    Mob* cool = ridden({6, -0.2, 2}, {0, 0, 1}, 1);
    cool->set("lava_damage", 0);
    for (int i = 0; i < 10; ++i) {
        cool->object().set_velocity({0, 0, 1});
        mobs().drive(*cool, "", "", false, 0.25);
    }
    EXPECT_EQ(cool->health(), 20);
}

TEST_F(RidingTest, AttachSeatsAndDetachSetsDown) {
    Mob* m = add("test:steed", {2, 0, 2});
    m->object().set_yaw(1.0);
    m->set("driver_attach_at", Value(Table{{"x", 0}, {"y", 16}, {"z", -2}}));
    m->set("driver_eye_offset", Value(Table{{"x", 0}, {"y", 5}, {"z", 0}}));
    m->set("driver_scale", Value(Table{{"x", 0.5}, {"y", 0.8}}));
    m->set("player_rotation", Value(Table{{"x", 0}, {"y", 90}, {"z", 0}}));
    mobs().attach(*m, player);
    EXPECT_EQ(m->driver, player);
    const std::optional<Attachment> seat = player.get_attach();
    ASSERT_TRUE(seat);
    EXPECT_EQ(seat->parent, m->object());
    expect_near(seat->position, {0, 1.6, -0.2}, "offset in tenths");
    EXPECT_TRUE(api().is_attached("ann"));
    expect_near(player.player()->eye_offset_first(), {0, 5, 0}, "first-person eyes");
    expect_near(player.player()->eye_offset_third(), {0, 0, 0}, "third-person eyes");
    expect_near(player.properties()->visual_size, {0.5, 0.8, 1}, "size");
    // The rider looks along the creature's yaw of 1.0 less the 90 degrees of player_rotation,
    // about -0.57.
    expect_angle(player.get_look_horizontal(), 1.0 - std::numbers::pi / 2);
    // The seat holds at once but the pose follows later: not yet after 0.1, there after 0.25 in
    // total.
    g.step(0.1);
    EXPECT_NE(anim(player), "sit");
    g.step(0.15);
    EXPECT_EQ(anim(player), "sit");

    // Seated again on the same creature: still its driver.
    mobs().attach(*m, player);
    // Seating also frees the creature the player sat on. Were that done after the new driver is
    // stored, seating again on the same creature would wipe the driver just set.
    EXPECT_EQ(m->driver, player);
    EXPECT_TRUE(player.get_attach());

    // Onto another: the first forgets its driver.
    Mob* other = add("test:steed", {5, 0, 2});
    mobs().attach(*other, player);
    EXPECT_FALSE(m->driver.is_valid());
    EXPECT_EQ(other->driver, player);
    EXPECT_EQ(player.get_attach()->parent, other->object());
    // Defaults filled in on first seating.
    EXPECT_EQ(other->get("driver_scale").get("x").as_number(), 1);
    // The 0.5 by 0.8 size from the first creature must not carry over to one with no scale set.
    expect_near(player.properties()->visual_size, {1, 1, 1}, "default size");

    const Vec3 at = *player.get_pos();
    mobs().detach(player, {1, 0, 1});
    EXPECT_FALSE(other->driver.is_valid());
    EXPECT_FALSE(player.get_attach());
    EXPECT_FALSE(api().is_attached("ann"));
    EXPECT_EQ(anim(player), "stand");
    // Unseating took effect at once, but the move waits: nothing after 0.05, done after 0.11 in
    // total.
    g.step(0.05);
    EXPECT_NEAR(player.get_pos()->x, at.x, 1e-6) << "not yet set down";
    g.step(0.06);
    EXPECT_NEAR(player.get_pos()->x, at.x + 1, 1e-6);
    EXPECT_NEAR(player.get_pos()->z, at.z + 1, 1e-6);
    // The offset's y is 0, so this rise comes from detach() itself.
    EXPECT_GT(player.get_pos()->y, at.y + 0.1);
}

TEST_F(RidingTest, RiderWhoDiesLeavesOrStopsIsUnseated) {
    Mob* m = add("test:steed", {2, 0, 2});
    m->set("driver_eye_offset", Value(Table{{"x", 0}, {"y", 5}, {"z", 0}}));
    m->set("driver_scale", Value(Table{{"x", 0.5}, {"y", 0.5}}));
    mobs().attach(*m, player);
    // The death handlers find the player off the creature and standing already.
    bool seated_at_death = true;
    // Both records start at values the checks reject, so the test also fails if the handler never
    // runs.
    Vec3 eyes_at_death{9, 9, 9};
    server().objects().register_on_dieplayer([&](const ObjectRef& p, const HpChangeReason&) {
        seated_at_death = m->driver.is_valid() || p.get_attach().has_value();
        eyes_at_death = p.player()->eye_offset_first();
    });
    player.set_hp(0);
    // No game step comes in between, so the unseating and the handler both have to happen inside
    // set_hp().
    EXPECT_FALSE(seated_at_death);
    expect_near(eyes_at_death, {0, 0, 0}, "eyes at death");
    EXPECT_FALSE(api().is_attached("ann"));
    expect_near(player.properties()->visual_size, {1, 1, 1}, "size");

    // Leaving.
    const ObjectRef bob = g.join("bob");
    mobs().attach(*m, bob);
    ASSERT_EQ(m->driver, bob);
    g.leave("bob");
    EXPECT_FALSE(m->driver.is_valid());
    EXPECT_FALSE(api().is_attached("bob"));

    // Shutdown.
    const ObjectRef cy = g.join("cy");
    mobs().attach(*m, cy);
    ASSERT_EQ(m->driver, cy);
    server().shutdown();
    EXPECT_FALSE(m->driver.is_valid());
}

TEST_F(RidingTest, FlyingSinksAndFiresAnArrowEveryStep) {
    {
        PackageScope scope(server().registry());
        mobs().register_arrow("test:dart", MobArrowDef{});
    }
    Mob* m = ridden({2, 3, 2}, {0, 0, 1}, 0);
    mobs().fly(*m, 0.1, 4, true, "test:dart", "walk", "stand");
    expect_near(*m->object().get_velocity(), {0, -2, 0}, "neither key: sinks");
    // 1.57 + 3 pi / 2 is about 6.2824, some 0.0008 short of a full turn, so the creature all but
    // faces along ann's look of 0. That gap is wider than the tolerance of 1e-6, so pi / 2 in
    // place of 1.57 would fail.
    expect_angle(*m->object().get_yaw(), 1.57 + 3 * std::numbers::pi / 2);

    PlayerControls fire;
    fire.up = true;
    fire.dig = true;
    fire.sneak = true;
    press(fire);
    player.set_look_vertical(0);
    const Vec3 dir = player.get_look_dir();
    auto darts = [&] {
        int n = 0;
        for (const ObjectRef& o : server().objects().objects_inside_radius({2, 3, 2}, 20))
            if (o.get_entity_name() == "test:dart") ++n;
        return n;
    };
    mobs().fly(*m, 0.1, 4, true, "test:dart", "walk", "stand");
    // With a level look along +z this comes to {0, 2, 4}: speed 4 forward plus a lift of 2.
    expect_near(*m->object().get_velocity(), {dir.x * 4, dir.y * 4 + 2, dir.z * 4}, "forward");
    EXPECT_EQ(darts(), 1);
    // The keys are still held and this call fires as well, so there is no waiting time between
    // shots.
    mobs().fly(*m, 0.1, 4, true, "test:dart", "walk", "stand");
    EXPECT_EQ(darts(), 2);
    for (const ObjectRef& o : server().objects().objects_inside_radius({2, 3, 2}, 20)) {
        auto* a = dynamic_cast<MobArrow*>(o.entity());
        if (!a) continue;
        EXPECT_EQ(a->switch_, 1);
        EXPECT_EQ(a->owner_id, object_identity(m->object()));
        // The arrow flies at 6 along the look; neither the creature's speed of 4 nor its lift is
        // added.
        expect_near(*o.get_velocity(), dir * 6, "arrow speed");
    }
    // Without `shoots` nothing is fired.
    mobs().fly(*m, 0.1, 4, false, "test:dart", "walk", "stand");
    EXPECT_EQ(darts(), 2);
}

}  // namespace
}  // namespace tessera::mobs
