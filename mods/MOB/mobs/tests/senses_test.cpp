// Turning, facing a position, animations, sight, walking in liquids and the tag colour.
#include <cmath>
#include <numbers>
#include <set>

#include "engine/world/world.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Runs the creature helpers for turning, aiming, animation, sight, speed in liquids and tag
// colours, mostly against tables of inputs and expected results. A fixture case defines a kind,
// adds a creature of it and then reads yaw, velocity or animation back, often through `last`, the
// fixture's handle on the creature just added. Fields that a full game step would fill in, such as
// `standing_in`, are written by hand, so a case depends on the helper it calls and not on the
// surrounding step. The last two tests need no game, since they pass plain values.
constexpr double PI = std::numbers::pi;

TEST_F(MobTest, TurnsOverTheirDelayTheShortWay) {
    define("test:cow", test_def());
    Mob* m = add("test:cow");
    struct Row {
        double from, to;
        int delay;
        std::vector<double> path;  // the yaw after each step
    };
    const Row rows[] = {
        {0, 1, 4, {0.25, 0.5, 0.75, 1}},
        // 6.0 to 0.5 crosses 2 pi: d = 5.5 > pi, so it grows by (2 pi - 5.5) / 2.
        {6.0, 0.5, 2, {6.0 + (2 * PI - 5.5) / 2 - 2 * PI, 0.5}},
        {0.5, 6.0, 2, {0.5 - (2 * PI - 5.5) / 2, 6.0}},
        {1, 3, 1, {3}},
    };
    // All rows share one creature, so each starts by writing the object's yaw directly, and the
    // delay has to be back at 0 after its path. From 0.5 to 6.0 the short way is down through 0:
    // half of 2 pi - 5.5 is about 0.39, so the first step lands near 0.11 and the second on 6.0.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
        last.set_yaw(r.from);
        EXPECT_DOUBLE_EQ(set_yaw(*m, r.to, r.delay), r.to);
        for (double want : r.path) {
            do_turn(*m);
            EXPECT_NEAR(*last.get_yaw(), want, 1e-9);
        }
        EXPECT_EQ(m->num("delay"), 0);
    }
    EXPECT_DOUBLE_EQ(set_yaw(*m, NAN, 0), 0);  // an undefined yaw counts as 0
}

TEST_F(MobTest, YawToPos) {
    MobDef d = test_def();
    // The definition gives the offset in degrees, while the expected yaws subtract it in radians.
    d.fields["rotate"] = 90;
    define("test:cow", d);
    Mob* m = add("test:cow", {0, 0, 0});
    const double rotate = PI / 2;
    struct Row {
        Vec3 target;
        double want;
    };
    // Results are not wrapped into 0 to 2 pi: the first row expects -pi / 2. A target straight
    // above still yields a definite angle, the same as the row before it.
    const Row rows[] = {{{0, 0, 5}, 0 - rotate},          // north
                        {{0, 0, -5}, PI - rotate},        // south
                        {{-5, 0, 0}, PI / 2 - rotate},    // facing (-sin, cos) = (-1, 0)
                        {{0, 3, 0}, PI / 2 - rotate}};    // no horizontal offset
    for (const Row& r : rows) EXPECT_NEAR(yaw_to_pos(*m, r.target), r.want, 1e-9);
}

TEST_F(MobTest, AnimationsKeepAPlayingVariantAndDrawVariantsFromZero) {
    MobDef d = test_def();
    d.fields["animation"] = Value(Table{{"stand_start", 0}, {"stand_end", 10},
                                        {"walk_start", 20}, {"walk_end", 30},
                                        {"walk1_start", 31}, {"walk1_end", 40},
                                        {"walk2_start", 41}, {"walk2_end", 50},
                                        {"walk3_start", 51}, {"walk3_end", 60},
                                        {"walk_speed", 30}, {"speed_normal", 20}});
    define("test:cow", d);
    Mob* a = add("test:cow");
    Mob* b = add("test:cow");
    ASSERT_EQ(a->current_animation, "stand");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // Going back to "stand" matters: with a walk variant already playing, the next "walk"
        // would keep it and no new variant would be drawn. If the four are drawn evenly, 200
        // rounds miss one with a chance of around 1e-24.
        set_animation(*a, "stand");
        set_animation(*a, "walk");
        seen.insert(a->current_animation);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"walk", "walk1", "walk2", "walk3"}));
    EXPECT_EQ(b->current_animation, "stand");  // each keeps its own
    // Puts a known variant in place, so that keeping it can be told from drawing again.
    a->current_animation = "walk2";
    set_animation(*a, "walk");
    EXPECT_EQ(a->current_animation, "walk2");
    set_animation(*a, "stand");
    // "stand" has no speed of its own here and falls back to 20; a speed left over from walking
    // would read 30.
    EXPECT_EQ(a->object().get_animation()->speed, 20);  // speed_normal
    set_animation(*a, "run");  // not defined: nothing
    EXPECT_EQ(a->current_animation, "stand");
}

TEST_F(MobTest, LineOfSightIsBlockedByWalkableBlocksOnly) {
    define("test:cow", test_def());
    add("test:cow", {3, 2, 0});  // objects never block
    struct Row {
        const char* between;  // block at (3, 2, 0); "" leaves air
        bool clear;
    };
    const Row rows[] = {{"", true},
                        {"default:grass_1", true},
                        {"default:water_source", true},
                        {"default:glass", false},
                        {"default:stone", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.between);
        // The cell lies halfway along the line at the same height, so whatever fills it is in the
        // way. Each row replaces the block of the row before, while the cow stays in that cell
        // throughout.
        server().world().set_node({3, 2, 0}, Node{*r.between ? r.between : "air"});
        EXPECT_EQ(line_of_sight(server(), {0, 2, 0}, {6, 2, 0}), r.clear);
    }
}

TEST_F(MobTest, ViscosityDividesSpeedUnlessTheLiquidIsTheirMedium) {
    MobDef fish = test_def();
    fish.fields["fly_in"] = Value::list({"default:water_source"});
    define("test:cow", test_def());
    define("test:fish", fish);
    struct Row {
        const char* kind;
        const char* in;
        double want;
    };
    // The divisor is the viscosity plus 1, so lava turns 2 into 0.25. The fish keeps its full
    // speed because its `fly_in` names water.
    const Row rows[] = {{"test:cow", "air", 2},
                        {"test:cow", "default:water_source", 2.0 / 2},
                        {"test:fish", "default:water_source", 2},
                        {"test:cow", "default:lava_source", 2.0 / 8}};  // viscosity 7
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " in " + r.in);
        Mob* m = add(r.kind);
        m->set("standing_in", r.in);
        last.set_yaw(0);
        set_velocity(*m, 2);
        EXPECT_NEAR(get_velocity(*m), r.want, 1e-9);
    }
    Mob* still = add("test:cow");
    still->set("order", "stand");
    // The upward 3 has to go as well: under the order to stand, all three components are cleared,
    // not just the horizontal ones.
    last.set_velocity({1, 3, 1});
    set_velocity(*still, 2);
    EXPECT_EQ(*last.get_velocity(), (Vec3{0, 0, 0}));
}

TEST(MobSenses, TagColourBands) {
    struct Row {
        double health;
        const char* colour;
    };
    // hp_max 20: q 5, bands at 15, 10 and 5.
    const Row rows[] = {{20, "#00FF00"}, {16, "#00FF00"}, {15, "#FFFF00"}, {11, "#FFFF00"},
                        {10, "#FF6600"}, {6, "#FF6600"},  {5, "#FF0000"},  {1, "#FF0000"}};
    // A health exactly on an edge belongs to the lower band, so 15 of 20 is yellow and 16 is still
    // green.
    for (const Row& r : rows) EXPECT_EQ(tag_colour(r.health, 20), r.colour) << r.health;
    // hp_max 7: q 1.75, bands at floor 5.25, 3.5, 1.75.
    EXPECT_EQ(tag_colour(6, 7), "#00FF00");
    // 5 is under 5.25 but over 3.5, 3 is under 3.5 but over 1.75, and 1 is under the last edge.
    EXPECT_EQ(tag_colour(5, 7), "#FFFF00");
    EXPECT_EQ(tag_colour(3, 7), "#FF6600");
    EXPECT_EQ(tag_colour(1, 7), "#FF0000");
}

TEST(MobSenses, DistanceAndCheckFor) {
    // A missing position on either side gives a fixed finite distance instead of an error.
    EXPECT_EQ(get_distance(std::nullopt, Vec3{1, 2, 3}), 50);
    EXPECT_EQ(get_distance(Vec3{0, 0, 0}, std::nullopt), 50);
    EXPECT_DOUBLE_EQ(get_distance(Vec3{0, 0, 0}, Vec3{2, 3, 6}), 7);
    EXPECT_TRUE(check_for("a", Value("a")));
    EXPECT_TRUE(check_for("a", Value::list({"b", "a"})));
    EXPECT_FALSE(check_for("a", Value::list({"b"})));
    EXPECT_FALSE(check_for("a", Value()));
}

}  // namespace
}  // namespace tessera::mobs
