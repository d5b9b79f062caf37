/*
 * Drives carts through a small running game and checks their motion, riders, items, saved state
 * and sound. The fixture builds an arena with the player ann looking along +x. Each test lays
 * rails, adds a cart, punches or right-clicks it and then steps the server. A punch only leaves a
 * push waiting on the cart, so velocity and acceleration are read after at least one step, while
 * boarding, leaving and taking back are checked at once. Expected numbers follow from a full push
 * of 2 cells a second and a friction of 0.4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/carts/cart.h"
#include "mods/carts/carts.h"
#include "mods/player_api/player_api.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using carts::Cart;
using carts::Carts;
using carts::RailDir;

// Yaw 0 looks along +z and grows to the left, so a quarter turn is -x, a half turn -z and three
// quarters +x.
constexpr double EAST = 1.5 * std::numbers::pi;  // a look along +x

// The interval is the time after which a punch counts as full, the only tool value these tests
// vary.
ToolCapabilities hand(double interval = 1) {
    ToolCapabilities caps;
    caps.full_punch_interval = interval;
    return caps;
}

// The packages load with the fixture, so every test has its own game, rails and tunable cart
// values, and may change those values without putting them back.
class CartTest : public ::testing::Test {
protected:
    explicit CartTest(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = {"player_api", "default", "dungeon_loot", "carts"},
             .settings = std::move(settings)}) {
        ann = g.arena("default:stone", 14, "ann").player;
        ann.set_pos({0, 0, -5});
        // A push follows the look and not the place of the puncher: ann stands five cells beside
        // the track and still pushes carts along +x.
        ann.set_look_horizontal(EAST);
    }
    Carts& c() { return g.game().get<Carts>(); }
    ObjectTable& objects() { return g.server().objects(); }
    void rails(Pos a, Pos b, const std::string& kind = "carts:rail") { g.fill(a, b, kind); }
    ObjectRef add_cart(Vec3 at, const std::string& data = "") {
        return objects().add_entity(at, "carts:cart", data);
    }
    // Needs a live cart object. After a take-back or a removal there is nothing to dereference, so
    // values wanted later must be copied first.
    static Cart& cart(const ObjectRef& o) { return *dynamic_cast<Cart*>(o.entity()); }
    void keys(const ObjectRef& player, PlayerControls ctrl) {
        player.player()->set_player_control(ctrl);
    }
    Vec3 vel(const ObjectRef& o) { return o.get_velocity().value_or(Vec3{}); }
    Vec3 acc(const ObjectRef& o) { return o.get_acceleration().value_or(Vec3{}); }
    // Asks player_api's own flag, which manage_attachment sets beside the engine's attachment. The
    // two are separate records, so the boarding tests check both.
    bool attached(const std::string& name) {
        return g.game().get<player_api::PlayerApi>().is_attached(name);
    }

    TestGame g;
    ObjectRef ann;
};

// The push is 2 times the share of the interval that has passed, capped at 1: 0.25 s of 0.5 s is
// half and gives 1, while 3 s of 1 s still gives 2. A negative time counts as a full punch.
TEST_F(CartTest, PunchStrengthFollowsThePunchInterval) {
    rails({-10, 0, 0}, {10, 0, 0});
    struct Case {
        double since, interval, speed;
    };
    for (Case k : {Case{1, 1, 2}, {0.5, 1, 1}, {3, 1, 2}, {0.25, 0.5, 1}, {-1, 1, 2}}) {
        ObjectRef o = add_cart({0, 0, 0});
        o.punch(ann, k.since, hand(k.interval), Vec3{});
        g.step(0.05);
        EXPECT_NEAR(vel(o).x, k.speed, 1e-9) << k.since << " of " << k.interval;
        EXPECT_EQ(vel(o).z, 0);
        EXPECT_EQ(cart(o).old_dir, RailDir(1, 0, 0));
        o.remove();
        g.step(0.05);
    }
}

TEST_F(CartTest, APushTakesTheRailNearestTheLook) {
    // A rail along z: a look mostly along x has no rail straight on and turns along it.
    rails({0, 0, -3}, {0, 0, 3});
    ObjectRef o = add_cart({0, 0, 0});
    // Turned 0.3 to the left of east, the look is about (0.96, 0, 0.30). x still outweighs z, so
    // the query starts along x and finds rails only at the sides. The check takes the absolute
    // value and leaves the side open.
    ann.set_look_horizontal(EAST + 0.3);
    o.punch(ann, 1, hand(), Vec3{});
    g.step(0.05);
    EXPECT_EQ(std::abs(vel(o).z), 2);
    EXPECT_EQ(vel(o).x, 0);
    // Several punches before a step: the last one's push counts.
    ObjectRef b = add_cart({0, 0, 2});
    ann.set_look_horizontal(0);  // +z
    b.punch(ann, 1, hand(), Vec3{});
    b.punch(ann, 0.5, hand(), Vec3{});
    g.step(0.05);
    // The second punch came at half strength, so 1 shows that it replaced the first; a sum would
    // give 3.
    EXPECT_NEAR(vel(b).z, 1, 1e-9);
    // No rail at all: the punch is ignored.
    ObjectRef off = add_cart({5, 0, 5});
    off.punch(ann, 1, hand(), Vec3{});
    g.step(0.05);
    EXPECT_EQ(vel(off), Vec3{});
}

TEST_F(CartTest, OthersThanPlayersPushAlongTheRememberedDirection) {
    rails({-5, 0, 0}, {5, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    // An empty reference has no look to follow, so the push takes the cart's remembered direction,
    // +x in a new cart.
    o.punch(ObjectRef{}, 1, hand(), Vec3{});
    g.step(0.05);
    EXPECT_EQ(vel(o), Vec3(2, 0, 0));
    // Remembered -x at the west end: no rail continues, nothing happens.
    ObjectRef end = add_cart({-5, 0, 0}, "return {old_dir = {x = -1, y = 0, z = 0}}");
    // Here the puncher is a valid object, the other cart, but no player, so the remembered
    // direction counts again.
    end.punch(o, 1, hand(), Vec3{});
    g.step(0.05);
    EXPECT_EQ(vel(end), Vec3{});
}

// A rail with its own acceleration overrides both friction and the brake key, so the key changes
// the result on the plain rail alone: from -0.4 to -3. The carts run along +x, which makes
// negative values slow them down.
TEST_F(CartTest, AccelerationByRailKindAndKeys) {
    struct Case {
        const char* rail;
        bool brake_key;
        double a;
    };
    for (Case k : {Case{"carts:rail", false, -0.4},
                   {"carts:rail", true, -3},
                   {"carts:powerrail", false, 5},
                   {"carts:powerrail", true, 5},
                   {"carts:brakerail", false, -3},
                   {"carts:brakerail", true, -3}}) {
        SCOPED_TRACE(std::string(k.rail) + (k.brake_key ? " braking" : ""));
        rails({-12, 0, 0}, {12, 0, 0}, k.rail);
        ObjectRef o = add_cart({0, 0, 0});
        o.right_click(ann);
        ASSERT_EQ(cart(o).driver, "ann");
        PlayerControls ctrl;
        ctrl.down = k.brake_key;
        keys(ann, ctrl);
        o.punch(ann, 1, hand(), Vec3{});  // the driver may push a standing cart
        g.step(0.05);
        EXPECT_EQ(acc(o), Vec3(k.a, 0, 0));
        g.step(0.05, 4);  // into the next cell
        EXPECT_EQ(acc(o), Vec3(k.a, 0, 0));
        // The driver's second right-click unseats her. She must be out, with her keys let go,
        // before the next case boards a new cart.
        o.right_click(ann);
        keys(ann, {});
        o.remove();
        g.step(0.05);
    }
}

// Compares the pending flag right after each punch, without a step between, because the next step
// would consume the push.
TEST_F(CartTest, TheDriverPushesOnlyUpToPunchSpeedMax) {
    rails({-14, 0, 0}, {14, 0, 0}, "carts:powerrail");
    ObjectRef o = add_cart({-13, 0, 0});
    o.right_click(ann);
    o.punch(ann, 1, hand(), Vec3{});
    g.step(0.1);
    while (vel(o).x <= 5) g.step(0.1);
    // Kept to prove at the end that the refusal happened above the limit of 5.
    const Vec3 before = vel(o);
    o.punch(ann, 1, hand(), Vec3{});
    EXPECT_FALSE(cart(o).punched);
    // Someone else still can.
    ObjectRef bob = g.join("bob");
    bob.player()->set_look_horizontal(EAST);
    o.punch(bob, 1, hand(), Vec3{});
    EXPECT_TRUE(cart(o).punched);
    // -1: the driver never pushes.
    ObjectRef p = add_cart({-13, 0, 3});
    rails({-14, 0, 3}, {14, 0, 3});
    // Even a standing cart, at speed 0, is above a limit of -1.
    c().punch_speed_max = -1;
    // Ann has to leave the first cart before she can drive the second.
    o.right_click(ann);
    p.right_click(ann);
    p.punch(ann, 1, hand(), Vec3{});
    EXPECT_FALSE(cart(p).punched);
    EXPECT_GT(before.x, 5);
}

// The track of the slope tests: level along +x from x = -6, a slope up at x = 1..2, level
// again at height 2 to x = 8.
class SlopeTest : public CartTest {
protected:
    // The stone blocks the level way on at x = 1, so a rail query from x = 0 misses at level 0 and
    // finds the rail one higher. The same happens from x = 1 to x = 2.
    SlopeTest() {
        rails({-6, 0, 0}, {0, 0, 0});
        g.fill({1, 0, 0}, {8, 0, 0}, "default:stone");
        g.fill({2, 1, 0}, {8, 1, 0}, "default:stone");
        rails({1, 1, 0}, {1, 1, 0});
        rails({2, 2, 0}, {8, 2, 0});
    }
};

TEST_F(SlopeTest, UphillTakesFourOffDownhillAddsFour) {
    ObjectRef o = add_cart({-6, 0, 0});
    o.punch(ann, 1, hand(), Vec3{});
    // Set between the punch and the step: the punch raises the flag and this replaces the push it
    // stored. Each climbing cell takes 2 * 4.4 = 8.8 off the squared speed, so two cells take
    // 17.6. From 36, less 4.8 for the level run, enough is left.
    cart(o).velocity = {6, 0, 0};  // fast enough to get over the top
    double up = 0, down = 0;
    bool over = false;
    for (int i = 0; i < 200 && !over; ++i) {
        g.step(0.05);
        const Vec3 a = acc(o);
        // Overwritten in every climbing step, so `up` ends as the last value seen on the slope.
        if (vel(o).y > 0) up = a.x;
        if (o.get_pos()->y >= 2 && vel(o).y == 0) over = true;
    }
    ASSERT_TRUE(over);
    EXPECT_NEAR(up, -4.4, 1e-9);
    EXPECT_EQ(acc(o), Vec3(-0.4, 0, 0));
    // Back down from the top: gravity along the slope.
    ObjectRef b = add_cart({6, 2, 0}, "return {old_dir = {x = -1, y = 0, z = 0}}");
    b.punch(ObjectRef{}, 1, hand(), Vec3{});
    for (int i = 0; i < 100 && vel(b).y == 0; ++i) g.step(0.05);
    // Four for the slope less 0.4 friction leaves 3.6 along the direction of travel, and x and y
    // both carry it with the direction's sign.
    down = acc(b).x;
    EXPECT_NEAR(down, -3.6, 1e-9);  // along (-1, -1, 0): speeding up westwards
    EXPECT_NEAR(acc(b).y, -3.6, 1e-9);
}

TEST_F(SlopeTest, AStallWhileClimbingRollsBackAndLevelTrackStopsDead) {
    ObjectRef o = add_cart({-1, 0, 0});
    // A squared speed of 4 against 8.8 per climbing cell is used up in less than half a cell, so
    // the cart must stall on the slope.
    o.punch(ann, 1, hand(), Vec3{});  // 2: not enough for the slope
    double highest = 0;
    bool rolled_back = false;
    for (int i = 0; i < 400; ++i) {
        g.step(0.05);
        highest = std::max(highest, o.get_pos()->y);
        if (vel(o).x < 0) rolled_back = true;
    }
    EXPECT_GT(highest, 0.1);
    EXPECT_TRUE(rolled_back);
    // Friction ate the rest on level track: it stands, on a rail, at rail height.
    EXPECT_EQ(vel(o), Vec3{});
    EXPECT_EQ(acc(o), Vec3{});
    // Exact comparison on purpose: a cart at rest sits at the rail's height, without a remainder
    // from the slope.
    EXPECT_EQ(o.get_pos()->y, 0);
    EXPECT_TRUE(c().is_rail(o.get_pos()->round()));
    const Vec3 rest = *o.get_pos();
    // Two more seconds separate a real stop from a moment of zero speed, since a stalled cart on
    // the slope would start to roll.
    g.step(0.05, 40);
    EXPECT_EQ(*o.get_pos(), rest);  // no roll back on the level
}

TEST_F(CartTest, ALevelCartStopsWhereFrictionEndsItAndAtTheEndOfTheLine) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef slow = add_cart({-6, 0, 0});
    slow.punch(ann, 0.25, hand(), Vec3{});  // 0.5 cells a second
    g.step(0.05, 100);
    EXPECT_EQ(vel(slow), Vec3{});
    const double x = slow.get_pos()->x;
    // Friction ends it after 0.5 * 0.5 / (2 * 0.4), about 0.31 cells, in 1.25 s, so it stands
    // inside its first cell, short of any rail end.
    EXPECT_GT(x, -6);
    EXPECT_LT(x, -5);
    // Fast: to the middle of the last rail cell.
    ObjectRef fast = add_cart({3, 0, 0});
    fast.punch(ann, 1, hand(), Vec3{});
    g.step(0.05, 60);
    EXPECT_EQ(vel(fast), Vec3{});
    // Three cells cost 2.4 of the squared speed of 4, so friction alone would not have stopped it
    // here: the end of the line did.
    EXPECT_EQ(*fast.get_pos(), Vec3(6, 0, 0));
}

TEST_F(CartTest, SpeedIsCutAtSevenPerAxisAtEachCell) {
    rails({-14, 0, 0}, {14, 0, 0}, "carts:powerrail");
    ObjectRef o = add_cart({-14, 0, 0});
    o.punch(ann, 1, hand(), Vec3{});
    bool cut = false;
    // Ends before x = 13 so that the stop at the end of the line does not enter the checks.
    for (int i = 0; i < 80 && o.get_pos()->x < 13; ++i) {
        g.step(0.05);
        // On a powered rail the acceleration is 5, so 0 on a moving cart marks a step after the
        // speed was cut.
        if (acc(o).x == 0 && vel(o).x > 0) {
            cut = true;
            EXPECT_EQ(vel(o).x, 7);
        }
        // The cut comes at a cell change, so the powered rail works on until then. At 7 cells a
        // second a cell takes about 0.14 s, which stays within the 0.2 s allowed here.
        EXPECT_LT(vel(o).x, 7 + 5 * 0.2);  // within a cell it may gain a little
    }
    EXPECT_TRUE(cut);
}

TEST_F(CartTest, RailWorkRunsOncePerCell) {
    rails({-14, 0, 0}, {14, 0, 0});
    ObjectRef o = add_cart({-14, 0, 0});
    o.punch(ann, 1, hand(), Vec3{});
    // The step that takes up the push has rail queries of its own, so counting starts after it.
    g.step(0.01);
    const uint64_t q0 = c().rail_queries();
    const Pos cell0 = o.get_pos()->round();
    g.step(0.01, 200);  // two seconds: about four cells
    const int cells = o.get_pos()->round().x - cell0.x;
    ASSERT_GE(cells, 3);
    // Rail work in every step would need at least 200 queries here, far above two for each of a
    // handful of cells.
    EXPECT_LE(c().rail_queries() - q0, uint64_t(2 * cells));
}

TEST_F(CartTest, ALongStepIsBridgedAlongTheRails) {
    // Straight, then a curve to +z at x = 3.
    rails({-6, 0, 0}, {3, 0, 0});
    rails({3, 0, 1}, {3, 0, 8});
    ObjectRef o = add_cart({-6, 0, 0});
    o.punch(ann, 1, hand(), Vec3{});
    cart(o).velocity = {7, 0, 0};
    g.step(0.05);
    g.step(0.05, 10);
    const double x0 = o.get_pos()->x;
    g.step(1.0);  // would carry it 7 cells straight on, past the curve
    // Put back on the rails, no further than the correction's bound.
    EXPECT_TRUE(c().is_rail(o.get_pos()->round())) << vec_to_string(*o.get_pos());
    // The bound counts from the cell the cart was in before the long step. From about x = -2.5 it
    // can reach x = 1 at most, which is still before the curve and explains z = 0 below.
    EXPECT_LE(o.get_pos()->x, std::round(x0) + c().path_distance_max);
    EXPECT_EQ(o.get_pos()->z, 0);
    g.step(0.05, 20);  // and on round the curve
    EXPECT_EQ(vel(o).x, 0);
    EXPECT_GT(vel(o).z, 0);
    // Exactly 3: after the curve the cart runs on the centre line of the new track.
    EXPECT_EQ(o.get_pos()->x, 3);
}

TEST_F(CartTest, TheCorrectionMeasuresWhatTheMotionCoveredNotTheStep) {
    rails({-10, 0, 0}, {-6, 0, 0});
    rails({-6, 0, 1}, {-6, 0, 24});
    // Raised well above the expected seven cells, so that the result shows the measured distance
    // and not this bound.
    c().path_distance_max = 20;
    ObjectRef o = add_cart({-10, 0, 0});
    o.punch(ObjectRef{}, 1, hand(), Vec3{});
    cart(o).velocity = {7, 0, 0};
    g.step(0.05);
    // Five seconds, of which the motion covers one: at 6.6 cells a second (friction took 0.4)
    // the cart went 6.8 cells, so seven cells along the rails at most (four to the curve,
    // three round it), not the 38 that the whole step would give.
    g.step(5.0);
    // pathfinder allows floor(6.8) + 1 = 7 cells, the extra one for the cell the cart started in.
    EXPECT_EQ(*o.get_pos(), Vec3(-6, 0, 3));
    EXPECT_EQ(cart(o).old_dir, RailDir(0, 0, 1));
}

TEST_F(CartTest, TheRailsStepHandlerRunsWhenTheCartDoesItsRailWork) {
    // Declared outside the block below because the handler keeps a reference to it and runs in
    // later steps.
    std::vector<double> calls;
    {
        PackageScope scope(g.server().registry(), "test");
        NodeDef def;
        // These groups carry the `connect_to_raillike` rating. Without it is_rail would deny the
        // new block and the cart would find no track.
        def.groups = c().get_rail_groups();
        carts::RailParams params;
        params.on_step = [&calls](Cart&, double dtime) { calls.push_back(dtime); };
        c().register_rail("test:counting_rail", std::move(def), std::move(params));
    }
    rails({-6, 0, 0}, {6, 0, 0}, "test:counting_rail");
    ObjectRef o = add_cart({-6, 0, 0});
    g.step(0.05, 3);
    EXPECT_TRUE(calls.empty());  // standing: no rail work
    o.punch(ann, 1, hand(), Vec3{});
    g.step(0.05);
    // The handler gets the step's own seconds.
    EXPECT_EQ(calls, std::vector<double>{0.05});
    g.step(0.05, 4);  // 0.4 cells on: the same cell
    EXPECT_EQ(calls.size(), 1u);
    // Seven steps since the push make 0.35 s and about 0.7 cells, which rounds to the next cell.
    g.step(0.05, 3);  // into the next
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(CartTest, ItemsNearbyAreTakenOnlyInTheStepAfterAPush) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    g.step(0.05);
    ObjectRef item = objects().spawn_item({0.5, 0, 0.3}, ItemStack("default:dirt", 3));
    ObjectRef far = objects().spawn_item({3, 0, 0}, ItemStack("default:dirt"));
    // Half a second beside a standing cart changes nothing: being near is not enough, it takes a
    // push.
    g.step(0.05, 10);
    EXPECT_FALSE(item.get_attach());
    o.punch(ann, 1, hand(), Vec3{});
    g.step(0.05);
    ASSERT_TRUE(item.get_attach());
    EXPECT_EQ(item.get_attach()->parent, o);
    // The item's own physics is off while it rides, and the sneak-punch test checks that it comes
    // back on.
    EXPECT_FALSE(dynamic_cast<DroppedItem*>(item.entity())->physics_enabled());
    EXPECT_FALSE(far.get_attach());
    EXPECT_EQ(cart(o).attached_items.size(), 1u);
}

// A rail type must be a whole number from 0 up that fits an int, and a direction needs all three
// components, each -1, 0 or 1. Anything else, text that does not parse included, leaves the
// default and still gives a working cart.
TEST_F(CartTest, SavedStateIsCheckedValueByValue) {
    struct Case {
        const char* data;
        std::optional<int> railtype;
        RailDir old_dir;
    };
    for (Case k :
         {Case{"", std::nullopt, {1, 0, 0}},
          {"return {railtype = 3, old_dir = {x = 0, y = -1, z = -1}}", 3, {0, -1, -1}},
          {"return {railtype = 0}", 0, {1, 0, 0}},
          {"return {railtype = 70000}", 70000, {1, 0, 0}},
          {"return {railtype = 1e300}", std::nullopt, {1, 0, 0}},
          {"return {railtype = 1.5, old_dir = {x = 2, y = 0, z = 0}}", std::nullopt, {1, 0, 0}},
          {"return {railtype = -1, old_dir = {x = 0, y = 0}}", std::nullopt, {1, 0, 0}},
          {"return {railtype = \"1\", old_dir = {x = 0.5, y = 0, z = 1}}", std::nullopt, {1, 0, 0}},
          {"return 5", std::nullopt, {1, 0, 0}},
          {"return {", std::nullopt, {1, 0, 0}},
          {"{railtype = 2}", std::nullopt, {1, 0, 0}}}) {
        ObjectRef o = add_cart({0, 0, 0}, k.data);
        EXPECT_EQ(cart(o).railtype, k.railtype) << k.data;
        EXPECT_EQ(cart(o).old_dir, k.old_dir) << k.data;
        // Checked for broken data too: the armor group is set whatever the saved text holds.
        EXPECT_EQ(o.get_armor_groups().at("immortal"), 1);
        // What it saves reads back the same.
        ObjectRef copy = add_cart({0, 0, 0}, cart(o).get_staticdata(StaticReason::Save));
        EXPECT_EQ(cart(copy).railtype, k.railtype) << k.data;
        EXPECT_EQ(cart(copy).old_dir, k.old_dir) << k.data;
    }
}

// A right-click by the driver leaves the cart, one by a player boards it when it is free, and
// everything else is ignored.
TEST_F(CartTest, BoardingAndLeaving) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    ObjectRef bob = g.join("bob");
    o.right_click(ann);
    EXPECT_EQ(cart(o).driver, "ann");
    EXPECT_EQ(ann.get_attach()->parent, o);
    EXPECT_TRUE(attached("ann"));
    EXPECT_EQ(g.game().get<player_api::PlayerApi>().get_animation(ann).animation, "stand");
    o.right_click(bob);  // taken
    EXPECT_FALSE(bob.get_attach());
    o.right_click(o);  // not a player
    EXPECT_EQ(cart(o).driver, "ann");
    o.right_click(ann);
    EXPECT_EQ(cart(o).driver, "");
    EXPECT_FALSE(ann.get_attach());
    EXPECT_FALSE(attached("ann"));
    // A driver who leaves the game is forgotten.
    o.right_click(bob);
    EXPECT_EQ(cart(o).driver, "bob");
    g.leave("bob");
    // No step lies between: the cart forgets the driver as he leaves, not at its next step.
    EXPECT_EQ(cart(o).driver, "");
    g.step(0.05);
}

TEST_F(CartTest, ADriverWhoDiesIsUnseatedAndRespawnsFree) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    o.right_click(ann);
    // Death unseats at once, before any step or respawn.
    ann.set_hp(0);
    EXPECT_EQ(cart(o).driver, "");
    EXPECT_FALSE(ann.get_attach());
    EXPECT_FALSE(attached("ann"));
    // The spawn point is far from the cart, so being there after a step shows that nothing ties
    // her to the cart any more.
    objects().spawn_provider = [] { return Vec3{-9, 0, -9}; };
    objects().respawn_player(ann);
    g.step(0.05);
    EXPECT_NEAR(ann.get_pos()->x, -9, 1e-9);
    EXPECT_NEAR(ann.get_pos()->z, -9, 1e-9);
}

TEST_F(CartTest, SneakPunchGivesTheCartBack) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    ObjectRef bob = g.join("bob");
    o.right_click(bob);
    ObjectRef item = objects().spawn_item({0.2, 0, 0}, ItemStack("default:dirt"));
    o.punch(ann, 1, hand(), Vec3{});
    // The push before this is needed for the item to be aboard, as only a pushed cart collects.
    g.step(0.05, 5);
    ASSERT_TRUE(item.get_attach());
    PlayerControls sneak;
    sneak.sneak = true;
    keys(ann, sneak);
    o.punch(ann, 1, hand(), Vec3{});
    // The take-back completes within the punch: cart gone, rider and item released, cart item
    // handed over.
    EXPECT_FALSE(o.is_valid());
    EXPECT_FALSE(bob.get_attach());
    EXPECT_FALSE(attached("bob"));
    EXPECT_FALSE(item.get_attach());
    EXPECT_TRUE(dynamic_cast<DroppedItem*>(item.entity())->physics_enabled());
    EXPECT_TRUE(ann.get_inventory()->contains_item("main", ItemStack("carts:cart")));
}

TEST_F(CartTest, SneakPunchWithTheDriverGoneAndAFullList) {
    rails({-6, 0, 0}, {6, 0, 0});
    ObjectRef o = add_cart({0, 0, 0});
    ObjectRef bob = g.join("bob");
    o.right_click(bob);
    o.punch(ann, 1, hand(), Vec3{});
    g.step(0.05, 10);
    // Copied now because the cart object is gone after the sneak-punch, and its item is expected
    // to drop at this cell.
    const Vec3 last_cell = *cart(o).old_pos;
    // Still seated by name only: the record says bob, who is no longer in.
    g.leave("bob");
    // Leaving cleared the name, so it is put back by hand: taking the cart must work when the name
    // belongs to nobody in the game.
    cart(o).driver = "bob";
    Inventory* inv = ann.get_inventory();
    // Full stacks in every slot leave no room for the cart item, and what no longer fits is
    // ignored here.
    for (int i = 0; i < 32; ++i) inv->add_item("main", ItemStack("default:dirt", 99));
    PlayerControls sneak;
    sneak.sneak = true;
    keys(ann, sneak);
    o.punch(ann, 1, hand(), Vec3{});
    EXPECT_FALSE(o.is_valid());
    bool dropped = false;
    for (const ObjectRef& r : objects().objects_inside_radius(last_cell, 0.6))
        if (auto* d = dynamic_cast<DroppedItem*>(r.entity()))
            dropped = dropped || d->stack().name() == "carts:cart";
    EXPECT_TRUE(dropped);
}

class CreativeCartTest : public CartTest {
protected:
    // The setting goes in through the fixture's constructor, because the game is built there.
    CreativeCartTest() : CartTest({{"creative_mode", "true"}}) {}
};

// In creative mode the take-back gives a cart only to a player who has none: the first punch fills
// slot 0, the second leaves slot 1 empty.
TEST_F(CreativeCartTest, NoSecondCartAndNoItemTaken) {
    rails({-6, 0, 0}, {6, 0, 0});
    Inventory* inv = ann.get_inventory();
    PlayerControls sneak;
    sneak.sneak = true;
    keys(ann, sneak);
    add_cart({0, 0, 0}).punch(ann, 1, hand(), Vec3{});
    EXPECT_EQ(inv->get_list("main")[0].to_string(), "carts:cart");
    add_cart({1, 0, 0}).punch(ann, 1, hand(), Vec3{});
    EXPECT_EQ(inv->get_list("main")[1].to_string(), "");
    // Placing keeps the stack.
    const ItemDef* item = g.server().registry().find_item("carts:cart");
    keys(ann, {});
    auto left =
        item->on_place(ItemStack("carts:cart"), ann, PointedThing::node({3, 0, 0}, {3, 1, 0}));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count(), 1u);
}

// The cell under the pointer is tried first, then the one above the pointed face. A click on the
// rail and a click on the stone beneath it therefore both put the cart at the rail.
TEST_F(CartTest, TheItemGoesOnThePointedRailOrTheOneAcrossTheFace) {
    rails({0, 0, 0}, {0, 0, 0});
    const ItemDef* item = g.server().registry().find_item("carts:cart");
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->description.find("Cart\n(Sneak+Click to pick up)"), std::string::npos);
    struct Case {
        Pos under, above;
        bool placed;
        Vec3 at;
    };
    for (Case k : {Case{{0, 0, 0}, {0, 1, 0}, true, {0, 0, 0}},
                   {{0, -1, 0}, {0, 0, 0}, true, {0, 0, 0}},  // the block under the rail
                   {{2, -1, 0}, {2, 0, 0}, false, {}}}) {
        const size_t before = objects().size();
        auto left =
            item->on_place(ItemStack("carts:cart", 2), ann, PointedThing::node(k.under, k.above));
        if (!k.placed) {
            // With no rail in either cell, no result and an unchanged stack of 2 are both
            // accepted; only a changed count fails.
            EXPECT_FALSE(left && left->count() != 2);
            EXPECT_EQ(objects().size(), before);
            continue;
        }
        ASSERT_TRUE(left);
        EXPECT_EQ(left->count(), 1u);
        ASSERT_EQ(objects().size(), before + 1);
        // Relies on the newest object coming last in the list.
        const ObjectRef made = objects().all_objects().back();
        EXPECT_EQ(made.get_entity_name(), "carts:cart");
        EXPECT_EQ(*made.get_pos(), k.at);
        made.remove();
    }
}

TEST_F(CartTest, TheRollingSoundIsRenewedEachSecond) {
    rails({-14, 0, 0}, {14, 0, 0});
    ObjectRef o = add_cart({-14, 0, 0});
    o.punch(ann, 1, hand(), Vec3{});
    Sounds& sounds = g.server().sounds();
    const auto steps_until_renewed = [&] {
        const int before = cart(o).sound_handle;
        int n = 0;
        // The limit of 30 steps turns a sound that is never renewed into a failed count instead of
        // an endless loop.
        while (cart(o).sound_handle == before && n < 30) {
            g.step(0.1);
            ++n;
        }
        return n;
    };
    // The countdown starts at the first step and runs out after a second.
    const int first_steps = steps_until_renewed();
    // One step starts the countdown and ten of 0.1 s run it down. Later renewals start the next
    // countdown themselves, so they take 10.
    EXPECT_EQ(first_steps, 11);
    const int first = cart(o).sound_handle;
    ASSERT_NE(first, 0);
    const PlayingSound* s = sounds.get(first);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "carts_cart_moving");
    EXPECT_TRUE(s->params.loop);
    EXPECT_EQ(s->params.object, o.id());
    // Loudness is speed over 14, so the top speed of 7 gives 0.5 and this cart, at roughly 1.6,
    // about 0.11.
    EXPECT_NEAR(s->params.gain, vel(o).length() / 14, 0.05);
    const int next_steps = steps_until_renewed();
    EXPECT_EQ(next_steps, 10);
    EXPECT_NE(cart(o).sound_handle, 0);
    EXPECT_TRUE(sounds.is_live(first));  // overlaps for 0.2 s
    g.step(0.1, 3);
    EXPECT_FALSE(sounds.is_live(first));
    // A standing cart is silent from the next renewal on.
    const int last = cart(o).sound_handle;
    o.set_velocity({});
    // Friction has to go as well, or it would set the cart moving again.
    o.set_acceleration({});
    steps_until_renewed();
    // The renewal finds no motion and starts no new sound, which leaves the handle at 0. The old
    // sound still fades out its overlap, hence the three steps below.
    EXPECT_EQ(cart(o).sound_handle, 0);
    g.step(0.1, 3);
    EXPECT_FALSE(sounds.is_live(last));
}

}  // namespace
}  // namespace tessera
