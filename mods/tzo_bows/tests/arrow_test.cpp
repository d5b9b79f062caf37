/*
 * Checks what an arrow does once shot: whom it strikes, where it sticks, how air and liquids slow
 * it, and how it is saved, dropped or picked up. ArrowTest adds a target creature to the bow
 * fixture, StuckArrow starts each test with an arrow already in the floor, and CreativeWorldArrow
 * repeats that in a creative world. Tests place arrows by hand and then advance the game with
 * g.step, so distances, speeds and step counts are chosen together. Two short tests cover the
 * arrow's model block and its recipe.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/craft.h"
#include "engine/core/serialize.h"
#include "engine/media/particles.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/tzo_bows/tests/bows_fixture.h"

namespace tessera::tzo_bows {
namespace {

class ArrowTest : public BowTest {
protected:
    explicit ArrowTest(std::vector<std::pair<std::string, std::string>> settings = {})
        : BowTest(std::move(settings)) {
        // Must be in place before the creature is registered below.
        PackageScope scope(server().registry());
        mobs::MobDef d;
        d.fields["type"] = "animal";
        d.fields["visual"] = "mesh";
        d.fields["mesh"] = "test_target.b3d";
        d.fields["textures"] = Value::list({"test_target.png"});
        d.fields["collisionbox"] = Value::list({-0.4, -0.5, -0.4, 0.4, 0.5, 0.4});
        // Equal minimum and maximum give every target exactly 20 health, so the default hit of 5
        // leaves 15.
        d.fields["hp_min"] = 20;
        d.fields["hp_max"] = 20;
        // Keeps the creature from walking off, so the distances set up in a test still hold when
        // the arrow is checked.
        d.fields["walk_chance"] = 0;
        d.fields["stand_chance"] = 100;
        g.game().get<mobs::Mobs>().register_mob("test:target", std::move(d));
    }

    ObjectRef creature(Vec3 pos) { return server().objects().add_entity(pos, "test:target"); }
    // An arrow from `from` with velocity `v`, shot by `shooter`.
    ObjectRef fire(Vec3 from, Vec3 v, const ObjectRef& shooter, double damage = 5) {
        // shoot_arrow multiplies direction by power, so splitting `v` into unit vector and length
        // gives the arrow exactly `v`. It must not be zero.
        return bows().shoot_arrow(std::string(ARROW), from, v / v.length(), dir_to_yaw(v),
                                  shooter, v.length(), damage);
    }
    // Counts dropped item entities, not the items in them: the saved item string only has to begin
    // with `name`, so a stack of four arrows counts as one.
    int items_of(const std::string& name) {
        int n = 0;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item") {
                const auto state = deserialize(o.entity()->get_staticdata(StaticReason::Save));
                if (state && state->get("itemstring").as_string().rfind(name, 0) == 0) ++n;
            }
        return n;
    }
};

TEST_F(ArrowTest, StrikesTheNearestCreatureTheEarlierOnTiesAndNeverItsShooter) {
    // The nearer one, though listed later.
    const ObjectRef b = creature({4, 0, -1.2});
    // Both creatures share x and height, so only z decides: 1 away from the line of flight against
    // 1.2 for the one listed first.
    const ObjectRef a = creature({4, 0, 1});
    const ObjectRef arrow = fire({3, 0.5, 0}, {1, 0, 0}, ann);
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(a.get_hp(), 15);
    EXPECT_EQ(b.get_hp(), 20);
    // At equal distances the one listed first.
    const ObjectRef bob = g.join("bob"), cy = g.join("cy");
    // Placed as mirror images on both sides of the flight line, which makes the distances equal;
    // bob joined first.
    bob.set_pos({-4, -0.5, 1});
    cy.set_pos({-4, -0.5, -1});
    fire({-3, 0.5, 0}, {-1, 0, 0}, ann);
    g.step(0.05);
    EXPECT_EQ(bob.get_hp(), 15);
    EXPECT_EQ(cy.get_hp(), 20);
    // At its shooter's side the arrow passes her by; without a shooter it strikes her.
    const int hp = ann.get_hp();
    const ObjectRef own = fire({0.5, 0.5, 0}, {0, 0.01, 0.01}, ann);
    // Without gravity, and at such a low speed, the arrow stays beside her during the step.
    own.set_acceleration({});
    g.step(0.05);
    EXPECT_TRUE(own.is_valid());
    EXPECT_EQ(ann.get_hp(), hp);
    own.remove();
    fire({0.5, 0.5, 0}, {0, 0.01, 0.01}, ObjectRef{}, 3);
    g.step(0.05);
    EXPECT_EQ(ann.get_hp(), hp - 3);
}

TEST_F(ArrowTest, APlayerStruckIsPunchedAndItsShooterHearsTheHit) {
    const ObjectRef bob = g.join("bob");
    bob.set_pos({5, -0.5, 0});
    const ObjectRef arrow = fire({4.5, 1, 0}, {1, 0, 0.1}, ann, 4);
    arrow_of(arrow).is_critical = true;
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    // 20 less the 4 of damage: the critical mark does not add to the damage given to the arrow.
    EXPECT_EQ(bob.get_hp(), 16);
    EXPECT_EQ(sounds_named("tzo_bows_hit_player", "ann"), 1);
    EXPECT_EQ(sounds_named("tzo_bows_hit_player", "bob"), 0);
    EXPECT_EQ(server().particles().spawner_ids().size(), 1u);
}

TEST_F(ArrowTest, AWallBetweenArrowAndTargetEndsTheArrowHarmlessly) {
    // The wall at x 4 stands between the arrow at 3.2 and the creature at 4.9.
    g.fill({4, -1, -1}, {4, 3, 1}, "default:stone");
    const ObjectRef sheep = creature({4.9, 0, 0});
    const ObjectRef arrow = fire({3.2, 0.5, 0}, {0.1, 0, 0.1}, ann);
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(sheep.get_hp(), 20);
}

TEST_F(ArrowTest, ATargetWithoutHealthStillTakesTheArrow) {
    const ObjectRef bob = g.join("bob");
    bob.set_pos({5, -0.5, 0});
    bob.set_hp(0);
    const ObjectRef arrow = fire({5, 1, 0}, {1, 0, 0.1}, ann);
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    // The arrow is used up, but its shooter hears no hit for a player who had no health left.
    EXPECT_EQ(sounds_named("tzo_bows_hit_player", "ann"), 0);
}

TEST_F(ArrowTest, StopsOnAWallAndOnTheGroundStickInTheBlockThere) {
    g.fill({5, 0, -2}, {5, 3, 2}, "default:stone");
    // The small sideways part keeps this from being a flight along one axis, which is slowed in
    // open air as the next test shows.
    const ObjectRef wall = fire({2, 1.5, 0}, {10, 0, 0.5}, ann);
    const ObjectRef ground = fire({-4, 2, -4}, {0.5, -3, 0.5}, ann);
    // Twenty steps make one second, enough for both arrows to reach their block.
    g.step(0.05, 20);
    ASSERT_TRUE(wall.is_valid() && ground.is_valid());
    EXPECT_TRUE(arrow_of(wall).stuck);
    EXPECT_EQ(arrow_of(wall).stuckin, (Pos{5, 1, 0}));
    EXPECT_EQ(*wall.get_velocity(), Vec3{});
    EXPECT_EQ(*wall.get_acceleration(), Vec3{});
    EXPECT_TRUE(arrow_of(ground).stuck);
    EXPECT_EQ(arrow_of(ground).stuckin->y, -1);
}

TEST_F(ArrowTest, AnArrowAlongAnAxisInOpenAirSlowsByAThirdAtMostOnceASecond) {
    const ObjectRef arrow = fire({-8, 2, 0}, {8, 0, 0}, ann);
    // A slight lift in place of gravity keeps the arrow in open air for all 1.4 seconds.
    arrow.set_acceleration({0, 0.5, 0});
    std::vector<double> vx;
    for (int i = 0; i < 14; ++i) {
        g.step(0.1);
        vx.push_back(arrow.get_velocity()->x);
    }
    // The first step leaves the speed at 8, the second cuts it to about 5.33. It then holds
    // through the eleventh step and is cut once more, to about 3.56, by the fourteenth.
    EXPECT_EQ(vx[0], 8);
    EXPECT_NEAR(vx[1], 8 * 0.6667, 1e-9);
    EXPECT_EQ(vx[10], vx[1]);
    EXPECT_NEAR(vx[13], 8 * 0.6667 * 0.6667, 1e-9);
    EXPECT_FALSE(arrow_of(arrow).stuck);
}

TEST_F(ArrowTest, LiquidsSlowTheHorizontalFlightByTheirViscosity) {
    struct Case {
        int viscosity;
        double factor;
    };
    // The factors follow 0.98 less a tenth of the viscosity: 0.98 - 0.1 = 0.88 and 0.98 - 0.7 =
    // 0.28. For 11 that would fall below zero, and 0.1 is expected instead.
    const Case cases[] = {{1, 0.88}, {7, 0.28}, {11, 0.1}};
    int z = -6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viscosity);
        const std::string name = "test:liquid_" + std::to_string(c.viscosity);
        {
            PackageScope scope(server().registry());
            NodeDef d;
            d.name = name;
            d.drawtype = "liquid";
            d.walkable = false;
            d.liquidtype = LiquidType::Source;
            d.liquid_viscosity = c.viscosity;
            d.liquid_range = 0;
            d.liquid_renewable = false;
            g.define_node(std::move(d));
        }
        g.fill({-8, 0, z - 1}, {8, 3, z + 1}, name);
        const ObjectRef arrow = fire({-6, 2, double(z)}, {2, 0, 0.5}, ann);
        g.step(0.05, 2);
        const Vec3 v = *arrow.get_velocity();
        // Two steps have passed but the factor applies once: 2 * 0.88 = 1.76 for the thinnest
        // liquid. The vertical speed below shows gravity alone.
        EXPECT_NEAR(v.x, 2 * c.factor, 1e-9);
        EXPECT_NEAR(v.z, 0.5 * c.factor, 1e-9);
        EXPECT_NEAR(v.y, -2 * 0.05 * GRAVITY, 1e-9);
        EXPECT_EQ(arrow_of(arrow).viscosity, c.viscosity);
        // Each pool is three blocks wide in z, so a distance of 4 leaves a gap between neighbours.
        z += 4;
    }
}

TEST_F(ArrowTest, TurnsToItsFlightWithThePitchOfTheSummedHorizontalParts) {
    const ObjectRef arrow = fire({-4, 3, -4}, {3, -4, 4}, ann);
    arrow.set_acceleration({});
    g.step(0.05);
    const Vec3 r = *arrow.get_rotation();
    EXPECT_EQ(r.x, 0);
    EXPECT_NEAR(r.y, dir_to_yaw({3, -4, 4}) + YAW_OFFSET, 1e-9);
    // The 7 is 3 + 4, the horizontal parts added up, and not 5, the length of that horizontal
    // vector.
    EXPECT_NEAR(r.z, -std::atan2(4.0, 7.0), 1e-9);
}

// A stuck arrow in the floor at x 5, away from the player.
class StuckArrow : public ArrowTest {
protected:
    explicit StuckArrow(std::vector<std::pair<std::string, std::string>> settings = {})
        : ArrowTest(std::move(settings)) {
        arrow = fire({5, 1, 5}, {0.1, -3, 0.1}, ann);
        g.step(0.05, 20);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function in a way a
        // constructor does not allow.
        EXPECT_TRUE(arrow_of(arrow).stuck);
        cell = *arrow_of(arrow).stuckin;
    }
    ObjectRef arrow;
    Pos cell;
};

TEST_F(StuckArrow, FallsOutAsAnItemWithinFiveSecondsOfItsBlockGoing) {
    server().world().remove_node(cell);
    // Four seconds, plus the less than one it can have been stuck during setup, stay under the
    // five seconds between checks; the next three steps go past them.
    g.step(0.5, 8);
    EXPECT_TRUE(arrow.is_valid());
    g.step(0.5, 3);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(items_of(std::string(ARROW)), 1);
}

TEST_F(StuckArrow, APunchLooksAtItsBlockInTheNextStep) {
    const ObjectRef bob = g.join("bob");
    arrow.punch(bob, 1.0, ToolCapabilities{});
    // One short step is far from the regular check, so what happens here comes from the punch.
    g.step(0.05);
    EXPECT_TRUE(arrow.is_valid());  // its block is still there
    EXPECT_EQ(arrow.get_hp(), arrow.get_properties()->hp_max);
    server().world().remove_node(cell);
    arrow.punch(bob, 1.0, ToolCapabilities{});
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(items_of(std::string(ARROW)), 1);
}

TEST_F(StuckArrow, GoesAfterSixtySecondsLeavingNothing) {
    // Together with the part of a second spent stuck in setup this is still under sixty; two more
    // seconds pass the limit.
    g.step(1, 59);
    EXPECT_TRUE(arrow.is_valid());
    g.step(1, 2);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(items_of(std::string(ARROW)), 0);
}

TEST_F(StuckArrow, IsPickedUpByAPlayerWalkingOverItWithTheSound) {
    ann.set_pos(*arrow.get_pos());
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_TRUE(inv(ann).contains_item("main", ItemStack{std::string(ARROW)}));
    EXPECT_EQ(sounds_named("item_drop_pickup"), 1);
}

TEST_F(StuckArrow, StaysWhenThePlayersMainListIsFull) {
    // Full stacks of another item leave no slot that could take the arrow.
    for (size_t i = 0; i < inv(ann).get_size("main"); ++i)
        inv(ann).set_stack("main", i, ItemStack{"default:dirt", 99});
    ann.set_pos(*arrow.get_pos());
    g.step(0.05, 5);
    EXPECT_TRUE(arrow.is_valid());
    EXPECT_TRUE(arrow_of(arrow).stuck);
    // With only this slot free, the arrow has to land in it, and the next step is enough for the
    // pickup.
    inv(ann).set_stack("main", 7, ItemStack{});
    g.step(0.05);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(slot(ann, 7), ItemStack{std::string(ARROW)});
}

TEST_F(StuckArrow, ComesBackStuckWithTheTimeItWasAwayAndItsShooter) {
    const std::string saved = arrow.entity()->get_staticdata(StaticReason::Unload);
    const Vec3 pos = *arrow.get_pos();
    const double stuck_for = arrow_of(arrow).stucktimer.value_or(-1);
    arrow.remove();
    // Moves the game clock by hand to stand for the time away, which must be added to the stuck
    // time.
    server().clocks().game_time += 30;
    const ObjectRef back = server().objects().add_entity(pos, ARROW_ENTITY, saved);
    ASSERT_TRUE(back.is_valid());
    const Arrow& a = arrow_of(back);
    EXPECT_TRUE(a.stuck);
    EXPECT_NEAR(*a.stucktimer, stuck_for + 30, 1e-6);
    EXPECT_EQ(a.stuckrechecktimer, STUCK_RECHECK_TIME);
    EXPECT_EQ(a.stuckin, cell);
    EXPECT_EQ(a.shooter, ann);
    EXPECT_EQ(a.damage, 5);
    EXPECT_EQ(a.startpos, (Vec3{5, 1, 5}));
    EXPECT_EQ(back.get_armor_groups().at("immortal"), 1);
    // Away for more than a minute of game time, it is gone as it comes back; a shooter no
    // longer online is none.
    server().clocks().game_time += 31;
    EXPECT_FALSE(server().objects().add_entity(pos, ARROW_ENTITY, saved).is_valid());
    // Back to 30 seconds away, so the arrow survives loading and only the missing shooter differs.
    server().clocks().game_time -= 31;
    g.leave("ann");
    EXPECT_FALSE(arrow_of(server().objects().add_entity(pos, ARROW_ENTITY, saved)).shooter.is_valid());
}

TEST_F(ArrowTest, ASavedStateOfWrongValuesReadsAsItsDefaults) {
    // The first two states are tables with fields of the wrong type or with numbers that are not
    // finite, the third does not parse, and the last is a plain number. Each must still give a
    // usable arrow with damage 1.
    const char* states[] = {
        "return {stuck = \"yes\", damage = 0/0, is_critical = 1, shootername = 5,"
        " lastpos = {x = 1, y = math.huge, z = 0}, stuckstarttime = 0}",
        "return {stuck = 1, damage = \"9\", startpos = \"here\", stuckin = {x = 1}}",
        "not a table at all",
        "return 7",
    };
    for (const char* state : states) {
        SCOPED_TRACE(state);
        const ObjectRef o = server().objects().add_entity({3, 1, 3}, ARROW_ENTITY, state);
        ASSERT_TRUE(o.is_valid());
        const Arrow& a = arrow_of(o);
        EXPECT_FALSE(a.stuck);
        EXPECT_EQ(a.damage, 1);
        EXPECT_FALSE(a.is_critical);
        EXPECT_FALSE(a.lastpos || a.startpos || a.stuckin);
        EXPECT_FALSE(a.shooter.is_valid());
        EXPECT_EQ(o.get_armor_groups().at("immortal"), 1);
        o.remove();
    }
}

TEST_F(ArrowTest, TheModelBlockCannotStandInTheWorld) {
    server().world().set_node({2, 0, 2}, Node{std::string(ARROW_BOX)});
    EXPECT_TRUE(g.logged("[tzo_bows] Trying to construct tzo_bows:arrow_box at (2,0,2)"));
    // Setting the block triggers the log line and leaves air in its place.
    EXPECT_EQ(server().world().get_node({2, 0, 2}).name, "air");
}

TEST_F(ArrowTest, TheRecipeMakesFour) {
    const CraftResult r =
        g.craft({{"default:flint"}, {"default:stick"}, {"mobs_zq:feather"}});
    EXPECT_EQ(r.item.to_string(), "tzo_bows:arrow 4");
}

class CreativeWorldArrow : public StuckArrow {
protected:
    // The setting is handed down through the fixtures, so the world is already creative when the
    // first arrow is shot.
    CreativeWorldArrow() : StuckArrow({{"creative_mode", "true"}}) {}
};

TEST_F(CreativeWorldArrow, FallsOutAsNothingAndIsPickedUpAsNothing) {
    server().world().remove_node(cell);
    // The same 5.5 seconds after which an arrow drops as an item in the other world.
    g.step(0.5, 11);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_EQ(items_of(std::string(ARROW)), 0);
    // The first arrow is gone by now, so the pickup needs one of its own.
    const ObjectRef second = fire({-5, 1, -5}, {0.1, -3, 0.1}, ann);
    g.step(0.05, 20);
    ASSERT_TRUE(arrow_of(second).stuck);
    ann.set_pos(*second.get_pos());
    g.step(0.05);
    EXPECT_FALSE(second.is_valid());
    EXPECT_FALSE(inv(ann).contains_item("main", ItemStack{std::string(ARROW)}));
}

}  // namespace
}  // namespace tessera::tzo_bows
