// Standing, walking, fleeing, the attack kinds, the talk pause and falling.
#include <cmath>

#include "engine/media/particles.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/states.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Steps creatures through standing, walking, fleeing, attacking, talking and falling, and checks
// the state, speed and health that result. Most cases write the fields that lead to a situation,
// call `do_states` or `falling` directly and read the fields back; those about a fuse, the end of
// a talk or a real landing use `g.step`, so that time passes for the whole game. `walker_def`
// supplies the usual kind, whose chances of 100 to walk and 0 to stand take the luck out of those
// choices. Its `extra` fields are applied last and so override both these and the fixture's
// defaults.
MobDef walker_def(Table extra = {}) {
    MobDef d = test_def();
    d.fields["walk_chance"] = 100;
    d.fields["stand_chance"] = 0;
    d.fields["randomly_turn"] = false;
    d.fields["animation"] =
        Value(Table{{"stand_start", 0}, {"stand_end", 10}, {"walk_start", 20}, {"walk_end", 30}});
    for (auto& [k, v] : extra) d.fields.set(k, v);
    return d;
}

TEST_F(MobTest, AStandingCreatureStartsWalkingOnlyOnceItsCliffFlagIsSetFalse) {
    define("test:cow", walker_def());
    Mob* m = add("test:cow", {0, 0, 0});
    player.set_pos({0, -0.5, 7});
    do_states(*m, 1);
    EXPECT_EQ(m->text("state"), "stand");  // never probed: no cliff flag yet
    // A flag that is absent does not count as false, so this write is what allows the walk to
    // begin.
    m->set("at_cliff", false);
    do_states(*m, 1);
    EXPECT_EQ(m->text("state"), "walk");
    EXPECT_EQ(m->current_animation, "walk");
    EXPECT_NEAR(get_velocity(*m), 1, 1e-9);
    // The state is put back by hand because the creature is already walking. The cliff flag is
    // still false and the walk chance still 100, which leaves the order as the one thing holding
    // it.
    m->set("order", "stand");
    m->set("state", "stand");
    do_states(*m, 1);
    EXPECT_EQ(m->text("state"), "stand");
}

TEST_F(MobTest, AWalkerStopsAtAFenceOrACliffUnlessItKeepsFlying) {
    struct Row {
        // Name of the field to set true, or null for an open path.
        const char* flag;
        bool fly;
        const char* state;
    };
    const Row rows[] = {{"facing_fence", false, "stand"},
                        {"at_cliff", false, "stand"},
                        {"at_cliff", true, "walk"},
                        {nullptr, false, "walk"}};
    int n = 0;
    for (const Row& r : rows) {
        const std::string name = "test:w" + std::to_string(n++);
        define(name, walker_def(r.fly ? Table{{"fly", true}, {"keep_flying", true}} : Table{}));
        Mob* m = add(name, {0, 0, 0});
        m->set("state", "walk");
        // Has to come before the row's own flag, which may be this same field and would otherwise
        // be overwritten.
        m->set("at_cliff", false);
        if (r.flag) m->set(std::string_view(r.flag), true);
        do_states(*m, 1);
        EXPECT_EQ(m->text("state"), r.state) << n;
        last.remove();
    }
}

TEST_F(MobTest, RunawayRunsFiveTicksFromAPunchAndTwoFromFear) {
    define("test:hare", walker_def({{"run_velocity", 3}}));
    for (auto [start, ticks] : {std::pair{0, 5}, {3, 2}}) {
        Mob* m = add("test:hare", {0, 0, 0});
        m->set("state", "runaway");
        m->set("runaway_timer", start);
        int ran = 0;
        // `ran` also counts the call that ends the flight, hence the `ran - 1` below. Starting
        // from 3, two calls still run and the third stops it, so `ran` is 3. The bound of 10 ends
        // the loop if the state never changes.
        for (; m->text("state") == "runaway" && ran < 10; ++ran) {
            do_states(*m, 1);
            if (m->text("state") == "runaway") {
                EXPECT_NEAR(get_velocity(*m), 3, 1e-9);
            }
        }
        EXPECT_EQ(ran - 1, ticks);
        EXPECT_EQ(m->num("runaway_timer"), 0);
        last.remove();
    }
}

TEST_F(MobTest, AnAttackEndsBeyondViewRangeOrWithoutATarget) {
    define("test:ghoul",
           walker_def({{"type", "monster"}, {"attack_type", "dogfight"}, {"view_range", 6}}));
    Mob* m = add("test:ghoul", {0, 0, 0});
    // 8 cells away against a view range of 6, so the attack has to be dropped in the very next
    // step. `v_start` is set beforehand to show that ending an attack clears it too.
    player.set_pos({0, -0.5, 8});
    m->set("v_start", true);
    do_attack(*m, player);
    do_states(*m, 0.1);
    EXPECT_EQ(m->text("state"), "stand");
    EXPECT_FALSE(m->attack.is_valid());
    EXPECT_FALSE(m->flag("v_start"));
    // An empty reference stands for a target that does not exist, and it must end the attack in
    // the same way.
    do_attack(*m, ObjectRef{});
    do_states(*m, 0.1);
    EXPECT_EQ(m->text("state"), "stand");
}

TEST_F(MobTest, CloseCombatHitsOnceTheTimerPassesOne) {
    define("test:ghoul",
           walker_def(
               {{"type", "monster"}, {"attack_type", "dogfight"}, {"damage", 3.7}, {"reach", 2}}));
    Mob* m = add("test:ghoul", {0, 0, 0});
    player.set_pos({0, -0.5, 1.5});
    do_attack(*m, player);
    const int hp = player.get_hp();
    // The player is 1.5 away, inside the reach of 2, so the timer alone decides. It is written by
    // hand: 0.5 is too early, while 1.2 lets the blow land and puts the timer back to 0.
    m->set("timer", 0.5);
    do_states(*m, 0.1);
    EXPECT_EQ(player.get_hp(), hp);
    m->set("timer", 1.2);
    do_states(*m, 0.1);
    EXPECT_EQ(player.get_hp(), hp - 3);  // fleshy 3 (rounded down)
    EXPECT_EQ(m->num("timer"), 0);
    // Beyond reach it runs toward the target.
    player.set_pos({0, -0.5, 4});
    do_states(*m, 0.1);
    EXPECT_NEAR(get_velocity(*m), 2, 1e-9);
}

// A shooter with the player as its target; "test:arrow" is a registered arrow kind.
class ShooterTest : public MobTest {
protected:
    ShooterTest() {
        MobArrowDef arrow;
        arrow.velocity = 10;
        // Has no effect on the player, as these cases look at the launch alone.
        arrow.hit_player = [](MobArrow&, const ObjectRef&) {};
        // The scope stays open to the end of the constructor, so the arrow is registered while it
        // is in force.
        PackageScope scope(server().registry());
        mobs().register_arrow("test:arrow", arrow);
    }

    // An archer at the origin shooting `arrow` at the player standing at `target`.
    Mob* archer(const std::string& arrow, Vec3 target) {
        // The shot interval of 1 lies below the 1.5 that `shoot` writes, and the view range covers
        // the targets used below, at most 8 away.
        define("test:archer", walker_def({{"type", "monster"},
                                          {"attack_type", "shoot"},
                                          {"arrow", arrow},
                                          {"shoot_interval", 1},
                                          {"view_range", 12}}));
        Mob* m = add("test:archer", {0, 0, 0});
        player.set_pos(target);
        do_attack(*m, player);
        return m;
    }

    // Steps the archer with its shot due until it takes one (its timer back at 0); false when
    // it never does in 20 steps.
    bool shoot(Mob& m) {
        for (int i = 0; i < 20; ++i) {
            // Written anew in each round, so a 0 read afterwards can only come from this step
            // having spent the shot. One due step need not fire, which is why there are several
            // tries.
            m.set("timer", 1.5);
            do_states(m, 0.1);
            if (m.num("timer") == 0) return true;
        }
        return false;
    }

    std::vector<ObjectRef> arrows() {
        std::vector<ObjectRef> found;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "test:arrow") found.push_back(o);
        return found;
    }
};

TEST_F(ShooterTest, AShooterFiresAMarkedArrowAlongItsAim) {
    Mob* m = archer("test:arrow", {0, 0, 8});
    // Copied now so that the shooter's id can be compared with the arrow's owner, which is held as
    // text.
    const ObjectRef self = last;
    ASSERT_TRUE(shoot(*m));
    const std::vector<ObjectRef> shot = arrows();
    ASSERT_EQ(shot.size(), 1u);
    auto* a = dynamic_cast<MobArrow*>(shot[0].entity());
    EXPECT_EQ(a->switch_, 1);
    EXPECT_EQ(a->owner_id, std::to_string(self.id()));
    EXPECT_EQ(*shot[0].get_pos(), (Vec3{0, 0, 0}));  // the middle of its box
    const Vec3 v = *shot[0].get_velocity();
    EXPECT_NEAR(v.length(), 10, 1e-9);  // from +0.5 to -0.5 of the target: (0, -1, 8)
    // The aim (0, -1, 8) has length sqrt(65), about 8.06, and is scaled to the arrow's velocity of
    // 10, so y becomes about -1.24.
    EXPECT_NEAR(v.y, -10 / std::sqrt(65.0), 1e-9);
}

TEST_F(ShooterTest, AnUnregisteredArrowKindFiresNothingButSpendsTheShot) {
    Mob* m = archer("test:none", {0, 0, 8});
    // Counted after the archer exists. An equal total afterwards shows that no object of any kind
    // was created.
    const size_t before = server().objects().size();
    EXPECT_TRUE(shoot(*m));
    EXPECT_EQ(server().objects().size(), before);
}

// A zero vector has no direction to scale to the arrow's speed. The timer must still return to 0,
// just as after a real shot.
TEST_F(ShooterTest, AnAimOfLengthZeroFiresNothingButSpendsTheShot) {
    // Lowered by 0.5 the target's point is the shooter's raised one.
    Mob* m = archer("test:arrow", {0, 1, 0});
    const size_t before = server().objects().size();
    EXPECT_TRUE(shoot(*m));
    EXPECT_EQ(server().objects().size(), before);
    EXPECT_TRUE(arrows().empty());
}

TEST_F(MobTest, DogshootCountsItsSwitchTwiceInAStepBeyondReach) {
    define("test:archer", walker_def({{"type", "monster"},
                                      {"attack_type", "dogshoot"},
                                      {"reach", 2},
                                      {"dogshoot_switch", 1},
                                      {"dogshoot_count_max", 5},
                                      {"view_range", 10}}));
    Mob* m = add("test:archer", {0, 0, 0});
    player.set_pos({0, -0.5, 6});
    do_attack(*m, player);
    do_states(*m, 0.5);
    // Beyond reach the step of 0.5 is added twice, giving 1. With the player at 1, inside the
    // reach of 2, the next step adds it once, giving 1.5. Both stay below the maximum of 5.
    EXPECT_EQ(m->num("dogshoot_count"), 1);
    player.set_pos({0, -0.5, 1});
    do_states(*m, 0.5);
    EXPECT_EQ(m->num("dogshoot_count"), 1.5);
}

TEST_F(MobTest, AnExploderGoesOffAfterAboutOneAndAHalfSecondsOfFuse) {
    define("test:bomber", walker_def({{"type", "monster"},
                                      {"attack_type", "explode"},
                                      {"view_range", 10},
                                      {"hp_max", 200},
                                      {"hp_min", 200}}));
    Mob* m = add("test:bomber", {0, 0, 0});
    // This handle outlives the creature, and its turning invalid is how the test sees the
    // explosion.
    const ObjectRef self = last;
    player.set_pos({0, -0.5, 2});
    do_attack(*m, player);
    int steps = 0;
    std::vector<std::string> mods;
    // The cap of 40 steps, 4 seconds, makes a fuse that never burns down fail the test instead of
    // hanging it.
    while (self.is_valid() && steps < 40) {
        g.step(0.1);
        ++steps;
        // Collected at every step because the brightening need not be showing at any one moment.
        if (self.is_valid()) mods.push_back(self.get_texture_mod());
    }
    EXPECT_FALSE(self.is_valid());
    EXPECT_GE(steps, 15);
    EXPECT_LE(steps, 17);
    EXPECT_NE(std::find(mods.begin(), mods.end(), "^[brighten"), mods.end());
    EXPECT_LT(player.get_hp(), 20);  // blast damage
}

TEST_F(MobTest, FallDamageByDrop) {
    define("test:cow", test_def());
    struct Row {
        double drop;
        double health;
    };
    // The loss is the whole part of what exceeds 5: 7.5 - 5 = 2.5 costs 2, and 5.9 - 5 = 0.9 costs
    // nothing.
    for (const Row& r : {Row{7.5, 18}, Row{5.9, 20}, Row{3, 20}}) {
        Mob* m = add("test:cow", {0, 0, 0});
        // `old_y` is the height the fall is measured from. With the position at 0 it equals the
        // drop, and a landing moves it to the new height.
        m->set("old_y", r.drop);
        // A vertical speed of exactly 0 is what marks a landing; the case after the loop keeps -3
        // and is not charged.
        last.set_velocity({0, 0, 0});
        EXPECT_FALSE(falling(*m, {0, 0, 0}));
        EXPECT_EQ(m->health(), r.health) << r.drop;
        EXPECT_EQ(m->num("old_y"), 0);
        EXPECT_EQ(*last.get_acceleration(), (Vec3{0, -10, 0}));
        last.remove();
    }
    // Still moving: no landing, old_y kept.
    Mob* m = add("test:cow", {0, 0, 0});
    m->set("old_y", 9);
    last.set_velocity({0, -3, 0});
    falling(*m, {0, 0, 0});
    EXPECT_EQ(m->num("old_y"), 9);
}

TEST_F(MobTest, FloatingAndSinkingInWater) {
    define("test:duck", test_def());
    MobDef rock = test_def();
    rock.fields["floats"] = 0;
    define("test:rock", rock);
    for (auto [name, sign] : {std::pair{"test:duck", 1.0}, {"test:rock", -1.0}}) {
        Mob* m = add(name, {0, 0, 0});
        m->set("standing_in", "default:water_source");
        // Any vertical speed other than 0 keeps this from being taken for a landing.
        last.set_velocity({0, 0.2, 0});
        falling(*m, {0, 0, 0});
        EXPECT_NEAR(last.get_acceleration()->y, sign * 0.5, 1e-9) << name;
    }
}

// What the block a creature stands in is counts as it is now: a kind changed after the
// creature last looked (here made a liquid) floats it from the next step on.
TEST_F(MobTest, ABlockKindChangedSinceTheLastStepCountsAsItIsNow) {
    define("test:duck", test_def());
    Mob* m = add("test:duck", {0, 0, 0});
    m->set("standing_in", "default:dirt");
    m->set("standing_on", "default:dirt");
    last.set_velocity({0, 0.2, 0});
    falling(*m, {0, 0, 0});
    EXPECT_EQ(last.get_acceleration()->y, -10);
    // The creature's fields still hold the same block name. Only the registered definition
    // changes, so an answer remembered under that name would leave the acceleration at -10.
    server().registry().override_node("default:dirt", [](NodeDef& d) {
        d.groups["liquid"] = 3;
        d.liquid_viscosity = 1;
    });
    falling(*m, {0, 0, 0});
    EXPECT_NEAR(last.get_acceleration()->y, 0.5, 1e-9);
    // And another name is another kind.
    m->set("standing_in", "air");
    m->set("standing_on", "air");
    falling(*m, {0, 0, 0});
    EXPECT_EQ(last.get_acceleration()->y, -10);
}

TEST_F(MobTest, ATraderNearAPlayerFacesItAndTalksEverySevenAndAHalfSeconds) {
    MobDef d = walker_def({{"type", "npc"}, {"msg_textures", Value::list({"bubble_a.png"})}});
    define("test:trader", d);
    Mob* m = add("test:trader", {0, 0, 0});
    // With no cliff and a walk chance of 100 it would set off at once, so staying in "stand" below
    // is due to the talk.
    m->set("at_cliff", false);
    player.set_pos({3, -0.5, 0});
    const int before = 0;
    (void)before;
    do_states(*m, 1);
    EXPECT_TRUE(m->flag("talking"));
    EXPECT_EQ(m->text("state"), "stand");  // no walking while talking
    // The player is toward +x, and the facing (-sin, cos) equals (1, 0) at 3 pi / 2.
    EXPECT_NEAR(*last.get_yaw(), 3 * M_PI / 2, 1e-9);
    // The two steps stop on either side of the limit: 7.4 seconds is still talking, 7.6 is past
    // 7.5.
    g.step(7.4);
    EXPECT_TRUE(m->flag("talking"));
    g.step(0.2);
    EXPECT_FALSE(m->flag("talking"));
    // Fleeing, it neither faces nor talks.
    m->set("state", "runaway");
    last.set_yaw(1);
    do_states(*m, 1);
    EXPECT_FALSE(m->flag("talking"));
}

TEST_F(MobTest, AWaterShyWalkerBesideWaterHeadsForLandButNotWhenItStandsInWater) {
    define("test:cat", walker_def({{"water_damage", 1}, {"randomly_turn", false}}));
    server().world().set_node({1, 0, 0}, Node{"default:water_source"});
    // Dry land with air above it lies only toward -x (the floor there is stone).
    Mob* m = add("test:cat", {0, 0, 0});
    m->set("state", "walk");
    m->set("at_cliff", false);
    m->set("standing_in", "air");
    last.set_yaw(0);
    do_states(*m, 1);
    // Turned at once toward one of the floor cells and walking.
    EXPECT_EQ(m->num("delay"), 8);
    EXPECT_NEAR(get_velocity(*m), 1, 1e-9);
    last.remove();
    Mob* wet = add("test:cat", {0, 0, 0});
    wet->set("state", "walk");
    wet->set("at_cliff", false);
    // The water beside it is the same as before; what differs is the block it stands in, and that
    // turns the search for land off.
    wet->set("standing_in", "default:water_source");
    last.set_yaw(0);
    do_states(*wet, 1);
    // No land search: a random turn of at most half a radian.
    EXPECT_EQ(wet->num("delay"), 8);
    // The yaw started at 0, so the target yaw is itself the size of the turn.
    const double t = wet->num("target_yaw");
    EXPECT_LE(std::abs(t), 0.5 + 1e-9);
}

TEST_F(MobTest, ALandingAfterADropOfEightCostsThree) {
    MobDef d = test_def();
    // Without walking it stays above the cell where it was placed, so the drop is exactly 8.
    d.fields["walk_chance"] = 0;
    d.fields["jump"] = false;  // with walk_chance 0 it would jump whenever it could
    define("test:cow", d);
    Mob* m = add("test:cow", {0, 8, 0});
    m->set("old_y", 8);
    // Two seconds in all. At an acceleration of 10 a fall of 8 takes about 1.3, which leaves time
    // to come to rest. The loss is 8 - 5 = 3, out of 20.
    for (int i = 0; i < 40; ++i) g.step(0.05);
    EXPECT_NEAR(last.get_pos()->y, 0, 1e-6);
    EXPECT_EQ(last.get_velocity()->y, 0);  // exactly: the landing test needs it
    EXPECT_EQ(m->health(), 17);
}

TEST_F(MobTest, AnExploderBesideWaterBreaksBlocksOnlyWithinOne) {
    define("test:bomber", walker_def({{"type", "monster"},
                                      {"attack_type", "explode"},
                                      {"view_range", 10},
                                      {"explosion_radius", 3},
                                      {"hp_max", 200},
                                      {"hp_min", 200}}));
    server().world().set_node({1, 0, 0}, Node{"default:water_source"});
    // Two cells away: inside the explosion radius of 3 but outside the 1 that applies beside
    // water.
    server().world().set_node({-2, 0, 0}, Node{"default:stone"});
    Mob* m = add("test:bomber", {0, 0, 0});
    const ObjectRef self = last;
    player.set_pos({0, -0.5, 2});
    do_attack(*m, player);
    for (int i = 0; i < 40 && self.is_valid(); ++i) g.step(0.1);
    // Without this check a bomber that never went off would pass, since the stone would be intact
    // anyway.
    ASSERT_FALSE(self.is_valid());
    EXPECT_EQ(server().world().get_node({-2, 0, 0}).name, "default:stone");
}

}  // namespace
}  // namespace tessera::mobs
