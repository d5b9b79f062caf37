/*
 * Checks the geometry helpers: conversions between directions and facing, wall side or yaw
 * numbers, the text forms of positions, and rounding and arithmetic at the ends of the integer
 * range. Conversions are mostly tested as round trips, with separate cases for ties and
 * out-of-range numbers. Both facing conversions use one numbering, so a change to one of them has
 * to be matched in the other.
 */
#include "engine/core/pos.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace tessera {
namespace {

// Facings 0 to 3 point to +z, +x, -z and -x. The larger magnitude picks the axis and its sign the
// direction: {-3, 0, 2} gives 3, because 3 beats 2 and x is negative.
TEST(Facing, HorizontalDirectionsPickTheLargerComponent) {
    struct Case {
        Vec3 dir;
        int facing;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0},
        {{1, 0, 0}, 1},
        {{0, 0, -1}, 2},
        {{-1, 0, 0}, 3},
        {{2, 0, 1}, 1},
        {{1, 0, 2}, 0},
        {{-3, 0, 2}, 3},
        {{0.5, 0, -0.6}, 2},
        // Equal components fall to the z rule.
        {{1, 0, 1}, 0},
        {{-1, 0, -1}, 2},
        {{0, 0, 0}, 0},
        // Without six_d the vertical part is ignored.
        {{0.1, -5, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dir_to_facedir(c.dir), c.facing) << c.dir.x << "," << c.dir.y << "," << c.dir.z;
}

TEST(Facing, EveryFacingPointsAlongItsRotatedFront) {
    // Axis groups +Y, +Z, -Z, +X, -X, -Y, four turns each.
    const Pos expected[24] = {
        {0, 0, 1},  {1, 0, 0},  {0, 0, -1}, {-1, 0, 0},  // +Y
        {0, -1, 0}, {1, 0, 0},  {0, 1, 0},  {-1, 0, 0},  // +Z
        {0, 1, 0},  {1, 0, 0},  {0, -1, 0}, {-1, 0, 0},  // -Z
        {0, 0, 1},  {0, -1, 0}, {0, 0, -1}, {0, 1, 0},   // +X
        {0, 0, 1},  {0, 1, 0},  {0, 0, -1}, {0, -1, 0},  // -X
        {0, 0, 1},  {-1, 0, 0}, {0, 0, -1}, {1, 0, 0},   // -Y
    };
    // A facing is its group times four plus the turn, so facing 5 is the second entry of the +Z
    // row, {1, 0, 0}.
    for (int f = 0; f < 24; ++f) EXPECT_EQ(facedir_to_dir(f), expected[f]) << "facing " << f;
    // Only the low five bits count.
    EXPECT_EQ(facedir_to_dir(32 + 5), facedir_to_dir(5));
    // 25 passes the five-bit mask but lies beyond the last facing, 23. It reads as 0 and does not
    // wrap round to 1, whose front would be {1, 0, 0}.
    EXPECT_EQ(facedir_to_dir(25), facedir_to_dir(0));
}

TEST(Facing, SixDirectionsRoundTripThroughTheirFront) {
    const Vec3 dirs[] = {{0, 0, 1},        {1, 0, 0},    {0, 0, -1},     {-1, 0, 0},
                         {0, 1, 0},        {0, -1, 0},   {0.2, -1, 0.1}, {-0.3, 1, 0.2},
                         {0.1, 0.9, -0.5}, {-0.9, -1, 0}};
    for (const auto& d : dirs) {
        int f = dir_to_facedir(d, true);
        ASSERT_GE(f, 0);
        ASSERT_LT(f, 24);
        Vec3 a{std::abs(d.x), std::abs(d.y), std::abs(d.z)};
        // Restates the expected choice: y wins only when strictly larger than both others, x only
        // when strictly larger than z, and z takes what is left. {-0.9, -1, 0} therefore points
        // down.
        Pos dominant = a.y > a.x && a.y > a.z ? Pos{0, d.y < 0 ? -1 : 1, 0}
                       : a.x > a.z            ? Pos{d.x < 0 ? -1 : 1, 0, 0}
                                              : Pos{0, 0, d.z < 0 ? -1 : 1};
        EXPECT_EQ(facedir_to_dir(f), dominant) << d.x << "," << d.y << "," << d.z;
    }
    for (int f = 0; f < 4; ++f) EXPECT_EQ(dir_to_facedir(Vec3(facedir_to_dir(f))), f);
    // Looking straight down or up, the horizontal part picks the turn.
    EXPECT_EQ(dir_to_facedir({0, -1, 0.1}, true), 4);
    // 4 and 8 are the first entries of the +Z and -Z rows in the table above, with fronts straight
    // down and straight up.
    EXPECT_EQ(dir_to_facedir({0, 1, 0.1}, true), 8);
    // Both fronts point down, so the facing numbers themselves must be compared to see that
    // opposite horizontal parts give different turns.
    EXPECT_NE(dir_to_facedir({0.1, -1, 0}, true), dir_to_facedir({-0.1, -1, 0}, true));
}

TEST(WallMounted, SidesAndDirectionsRoundTrip) {
    const Pos sides[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int w = 0; w < 6; ++w) {
        EXPECT_EQ(wallmounted_to_dir(w), sides[w]);
        EXPECT_EQ(dir_to_wallmounted(Vec3(sides[w])), w);
    }
    EXPECT_EQ(dir_to_wallmounted({0.4, -0.5, 0.3}), 1);
    EXPECT_EQ(dir_to_wallmounted({1, 1, 0}), 2);  // a tie leaves the vertical
    // A tie between x and z goes to z, here the negative side.
    EXPECT_EQ(dir_to_wallmounted({1, 0, -1}), 5);
    // The added 8 is ignored, so 11 reads as side 3.
    EXPECT_EQ(wallmounted_to_dir(8 + 3), sides[3]);
}

TEST(Yaw, LookDirectionAndFacing) {
    const double pi = std::numbers::pi;
    EXPECT_EQ(yaw_to_facedir(0), 0);
    // Yaw and facing count in opposite directions: a quarter turn of yaw gives 3 and three
    // quarters give 1. A yaw of -pi / 2 is the same heading as 3 * pi / 2.
    EXPECT_EQ(yaw_to_facedir(pi / 2), 3);
    EXPECT_EQ(yaw_to_facedir(pi), 2);
    EXPECT_EQ(yaw_to_facedir(3 * pi / 2), 1);
    EXPECT_EQ(yaw_to_facedir(-pi / 2), 1);
    // These yaws stay within half a turn either way, so they can be compared directly with the
    // angle recovered from the direction.
    for (double yaw : {0.0, 0.3, 1.2, -2.5, 3.0}) {
        Vec3 d = yaw_to_dir(yaw);
        EXPECT_NEAR(d.length(), 1.0, 1e-12);
        EXPECT_NEAR(dir_to_yaw(d), yaw, 1e-12);
    }
    // A vertical direction has no heading, and 0 stands in for it.
    EXPECT_EQ(dir_to_yaw({0, 1, 0}), 0);
}

TEST(PosText, WritesShortestNumbers) {
    EXPECT_EQ(pos_to_string({1, -2, 30000}), "(1,-2,30000)");
    EXPECT_EQ(vec_to_string({1.5, -0.0, 2}), "(1.5,0,2)");
    EXPECT_EQ(vec_to_string({0.1, -3.25, 1e-3}), "(0.1,-3.25,0.001)");
    // The double nearest to 2.005 lies slightly below it, so printing its exact value to two
    // places would give 2.00, not the 2.01 expected here.
    EXPECT_EQ(vec_to_string({1.23456, 2.005, -7.891}, 2), "(1.23,2.01,-7.89)");
    // -0.4 rounds to zero and must lose its minus sign, as -0.0 does above.
    EXPECT_EQ(vec_to_string({1.4, -0.4, 2}, 0), "(1,0,2)");
}

TEST(PosText, ParsesTheThreeForms) {
    struct Case {
        const char* text;
        std::optional<Vec3> vec;
    };
    // Separators are either commas or spaces: "1, 2 3" mixes them and fails. An unclosed bracket,
    // an empty part or a wrong count fails too, and so do nan and inf, although common number
    // parsers accept them.
    const Case cases[] = {
        {"(1,2,3)", Vec3{1, 2, 3}},
        {"( 1 , -2.5 , 3 )", Vec3{1, -2.5, 3}},
        {"1,2,3", Vec3{1, 2, 3}},
        {"1 2 3", Vec3{1, 2, 3}},
        {"  -1   2\t3  ", Vec3{-1, 2, 3}},
        {"1e2,0.5,-0", Vec3{100, 0.5, 0}},
        {"", std::nullopt},
        {"(1,2)", std::nullopt},
        {"(1,2,3,4)", std::nullopt},
        {"1 2 3 4", std::nullopt},
        {"(1,2,3", std::nullopt},
        {"1,2,x", std::nullopt},
        {"1,,3", std::nullopt},
        {"(nan,1,2)", std::nullopt},
        {"(inf,1,2)", std::nullopt},
        {"1, 2 3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(string_to_vec(c.text), c.vec) << '"' << c.text << '"';
}

TEST(PosText, PositionsRoundTripAndRoundToTheCell) {
    for (Pos p : {Pos{0, 0, 0}, Pos{-31000, 31000, 7}, Pos{1, -1, 2147483}})
        EXPECT_EQ(string_to_pos(pos_to_string(p)), p);
    EXPECT_EQ(string_to_pos("(1.4,-0.6,2.5)"), (Pos{1, -1, 3}));
    // A coordinate too large for a cell makes the parse fail, whereas Vec3::round clamps such a
    // value.
    EXPECT_EQ(string_to_pos("(1e12,0,0)"), std::nullopt);
    for (Vec3 v : {Vec3{0.1, -2.75, 1e-7}, Vec3{123456.789, 1.0 / 3, -5}})
        EXPECT_EQ(string_to_vec(vec_to_string(v)), v);
}

TEST(Vec, RoundPicksTheCellHoldingThePoint) {
    // Halves round upwards, so -0.5 goes to 0 and -0.51 to -1; in the same way 2.5 became 3 above.
    EXPECT_EQ((Vec3{0.49, -0.5, -0.51}.round()), (Pos{0, 0, -1}));
    // A zero vector has no direction and comes back as zero, not as the result of dividing by its
    // length.
    EXPECT_EQ((Vec3{0, 0, 0}.normalized()), Vec3{});
}

TEST(Vec, AnyFiniteOrNonNumberRoundsToACellWithoutOverflow) {
    struct Case {
        Vec3 v;
        Pos cell;
        bool within_map;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int32_t far = Vec3::ROUND_LIMIT;
    // Values beyond ROUND_LIMIT clamp to it, even 2147483600, which would fit in 32 bits. The map
    // check follows the rounded cell for 31007.4, which is inside, but a NaN is outside although
    // its coordinate rounds to 0.
    const Case cases[] = {
        {{31007.4, -31007, 0}, {31007, -31007, 0}, true},
        {{31008, 0, 0}, {31008, 0, 0}, false},
        {{40000, 0, 0}, {40000, 0, 0}, false},
        {{0, 3e9, 0}, {0, far, 0}, false},
        {{0, 0, -1e10}, {0, 0, -far}, false},
        {{1e300, -1e300, 2147483600}, {far, -far, far}, false},
        {{nan, 1, 2}, {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.round(), c.cell) << vec_to_string(c.v);
        EXPECT_EQ(c.v.within_map_limit(), c.within_map) << vec_to_string(c.v);
    }
}

TEST(Pos, ArithmeticSaturatesAtTheEndsInsteadOfWrapping) {
    // x and y sit at opposite ends of the range while z is small, so one operation shows both ends
    // saturating and z still computed normally, as in 5 * 16 = 80.
    const Pos top{INT32_MAX, INT32_MIN, 5};
    EXPECT_EQ((top + Pos{16, -16, 1}), (Pos{INT32_MAX, INT32_MIN, 6}));
    EXPECT_EQ((top - Pos{-1, 1, 0}), (Pos{INT32_MAX, INT32_MIN, 5}));
    // INT32_MIN has no positive counterpart in 32 bits, so its negation ends at INT32_MAX.
    EXPECT_EQ(-top, (Pos{-INT32_MAX, INT32_MAX, -5}));
    EXPECT_EQ(top * 16, (Pos{INT32_MAX, INT32_MIN, 80}));
    EXPECT_EQ(Pos(1, -2, 3) * -2, (Pos{-2, 4, -6}));
    // The limit itself still belongs to the map on both sides; one cell further does not.
    EXPECT_TRUE(within_map_limit(Pos{MAP_LIMIT, -MAP_LIMIT, 0}));
    EXPECT_FALSE(within_map_limit(Pos{0, MAP_LIMIT + 1, 0}));
}

}  // namespace
}  // namespace tessera
