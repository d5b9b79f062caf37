// The layout: the height gate, the start tries, sections and lines in a stone box, the
// corridor count over many seeds, the bound on forks, and the same corridors for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/map.h"
#include "mods/MAPGEN/wrx_railcorridors/tests/corridors_fixture.h"

namespace tessera::wrx_railcorridors {
namespace {

class Layout : public Corridors {
protected:
    explicit Layout(std::vector<std::pair<std::string, std::string>> settings = {})
        : Corridors(corridor_options(std::move(settings))) {}
    size_t count(Pos lo, Pos hi, const std::string& name) {
        return world().find_nodes_in_area(lo, hi, {name}).size();
    }
};

TEST_F(Layout, ChunksOutsideTheHeightRangeTakeNoDrawBeyondTheReseeding) {
    struct Case {
        int min_y, max_y;
    };
    // Lowest layer at the upper limit; highest layer at the lower limit.
    const Case cases[] = {{-30, 49}, {-30980, -30900}};
    for (const Case& c : cases) {
        rc().on_generated({-32, c.min_y, -32}, {47, c.max_y, 47}, 77);
        ClassicRandom fresh(77);
        EXPECT_EQ(rc().pr().next_raw(), fresh.next_raw()) << c.min_y;
    }
    // One layer inside: a draw is taken.
    rc().on_generated({-32, -31, -32}, {47, 48, 47}, 77);
    ClassicRandom fresh(77);
    EXPECT_NE(rc().pr().next_raw(), fresh.next_raw());
}

class AlwaysTried : public Layout {
protected:
    AlwaysTried() : Layout({{"wrx_railcorridors_probability_railcaves_in_mapchunk", "2"}}) {}
};

TEST_F(AlwaysTried, StartsInTheMiddleColumnWithinTheHeightLimitsAndTriesTenTimes) {
    // A chunk reaching above the limit: every start lies 5 below it, here in ungenerated cells,
    // so each of the ten tries fails.
    tg.server().log().clear_captured();
    rc().on_generated({-32, -32, -32}, {47, 47, 47}, 5);
    int failed = 0;
    for (const std::string& line : tg.log_lines()) {
        if (line.find("generation attempt failed at") == std::string::npos) continue;
        ++failed;
        EXPECT_NE(line.find("at (7,-35,7) (try " + std::to_string(failed) + ")"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(failed, 10);

    // In stone the first try starts a system: its dirt room stands around the middle column.
    tg.emerge({-32, -100, -32}, {31, -33, 31});
    stone({-32, -60, -32}, {31, 19, 31});
    tg.server().log().clear_captured();
    rc().on_generated({-32, -60, -32}, {47, 19, 47}, 5);
    EXPECT_TRUE(tg.logged("[wrx_railcorridors] Generated rail corridor system at (7,"));
    EXPECT_FALSE(tg.logged("generation attempt failed"));
    EXPECT_GT(count({1, -60, 1}, {13, -30, 13}, "default:dirt"), 0u);
}

TEST_F(Layout, ALevelSectionCarvesAlongItsAxisAndLaysThreeRailsPerSegment) {
    stone(BOX_MIN, BOX_MAX);
    const Pos wp{-20, 0, 0};
    const WrxRailcorridors::SectionResult r = rc().create_corridor_section(
        wp, {'x', false}, Slope::Level, false, "default:wood", "default:fence_wood",
        Marker::None, 0, false);
    ASSERT_TRUE(r.next);
    const int length = r.next->x - wp.x;
    EXPECT_TRUE(length == 12 || length == 15 || length == 18) << length;
    EXPECT_EQ(r.next->y, wp.y);
    // One cell behind the waypoint to one beyond the end point, three wide and three high.
    for (int x = wp.x - 1; x <= r.next->x + 1; ++x)
        for (int y = -1; y <= 1; ++y) EXPECT_NE(at({x, y, 0}), "default:stone") << x << "," << y;
    EXPECT_EQ(at({wp.x - 2, 0, 0}), "default:stone");
    EXPECT_EQ(at({r.next->x + 2, 0, 0}), "default:stone");
    // Rails from one after the waypoint to the end point, on the rock floor.
    EXPECT_EQ(count({wp.x, -1, 0}, {r.next->x + 1, -1, 0}, "carts:rail"),
              static_cast<size_t>(length));
    EXPECT_EQ(at({wp.x, -1, 0}), "air");
    // Frames every six cells, the first three after the start.
    EXPECT_EQ(at({wp.x + 3, 1, 0}), "default:wood");
    EXPECT_EQ(at({wp.x + 3, 0, 1}), "default:fence_wood");
    EXPECT_EQ(at({wp.x + 3, 0, -1}), "default:fence_wood");
    EXPECT_EQ(at({wp.x + 9, 1, 0}), "default:wood");
    EXPECT_NE(at({wp.x + 6, 1, 0}), "default:wood");
}

TEST_F(Layout, ASectionMeetingWaterAfterItsFirstSegmentStopsThere) {
    stone(BOX_MIN, BOX_MAX);
    set({7, 1, 0}, "default:water_source");  // in the cube of segment 2
    const WrxRailcorridors::SectionResult r = rc().create_corridor_section(
        {0, 0, 0}, {'x', false}, Slope::Level, false, "default:wood", "default:fence_wood",
        Marker::None, 0, false);
    EXPECT_FALSE(r.next);
    EXPECT_EQ(at({7, 1, 0}), "default:water_source");
    // The rails cover the two dug segments only; nothing was carved past the water.
    EXPECT_EQ(count({1, -1, 0}, {20, -1, 0}, "carts:rail"), 6u);
    EXPECT_EQ(at({9, 0, 0}), "default:stone");
    EXPECT_EQ(count({-5, -5, -5}, {25, 5, 5}, "default:chest"), 0u);
}

TEST_F(Layout, ALineRunningIntoUngeneratedCellsStopsThere) {
    stone(BOX_MIN, BOX_MAX);
    rc().create_corridor_line({40, 0, 0}, {'x', false}, 7, "default:wood",
                              "default:fence_wood", 0, false);
    // The chunk ends at 47: nothing beyond it, and the line did not turn back.
    EXPECT_EQ(at({48, 0, 0}), "ignore");
    EXPECT_EQ(count({-32, -32, -32}, {38, 31, 31}, "carts:rail"), 0u);
}

class Counted : public Layout {
protected:
    Counted()
        : Layout({{"wrx_railcorridors_way_min", "1"},
                  {"wrx_railcorridors_way_max", "1"},
                  {"wrx_railcorridors_probability_fork", "0"},
                  {"wrx_railcorridors_probability_chest", "0"},
                  {"wrx_railcorridors_place_cobwebs", "no"}}) {}
};

TEST_F(Counted, TwoThreeOrFourCorridorsInTheRatio961To4340To4900) {
    stone(BOX_MIN, BOX_MAX);
    std::array<int, 6> systems{};
    const int runs = 1500;
    for (int seed = 0; seed < runs; ++seed) {
        rc().InitRandomizer(static_cast<uint32_t>(seed));
        Pos c{0, -10, 0};
        ASSERT_TRUE(rc().create_corridor_system(c)) << seed;
        ASSERT_LT(rc().lines_started, 6);
        ++systems[static_cast<size_t>(rc().lines_started)];
    }
    EXPECT_EQ(systems[0] + systems[1] + systems[5], 0);
    EXPECT_NEAR(systems[2] / double(runs), 961 / 10201.0, 0.025);
    EXPECT_NEAR(systems[3] / double(runs), 4340 / 10201.0, 0.04);
    EXPECT_NEAR(systems[4] / double(runs), 4900 / 10201.0, 0.04);
}

TEST_F(Layout, AStartOutsideFirmGroundWritesNothingAndDrawsOnlyTheSize) {
    stone(BOX_MIN, BOX_MAX);
    set({5, -10, -5}, "default:water_source");  // a corner of every room of size 6
    int refused = 0;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        rc().InitRandomizer(seed);
        Pos c{0, -10, 0};
        ClassicRandom probe(seed);
        const int size = probe.next(3, 6);
        const bool built = rc().create_corridor_system(c);
        EXPECT_EQ(built, size != 6) << seed;
        if (built) continue;
        ++refused;
        EXPECT_EQ(c, (Pos{0, -10, 0}));
        EXPECT_EQ(rc().pr().next_raw(), probe.next_raw()) << seed;
    }
    EXPECT_GT(refused, 0);
}

class Forking : public Layout {
protected:
    Forking() : Layout({{"wrx_railcorridors_probability_fork", "1"}}) {}
};

TEST_F(Forking, ASystemThatPassesTheLineCapStopsForkingWithOneWarning) {
    tg.emerge({-112, -32, -112}, {127, 47, 127});
    stone({-112, -20, -112}, {127, 0, 127});
    Pos c{0, -10, 0};
    rc().InitRandomizer(9);
    ASSERT_TRUE(rc().create_corridor_system(c));
    EXPECT_GE(rc().lines_started, WrxRailcorridors::LINES_MAX);
    // The corridors leaving the room after the cap was passed still run, without forks.
    EXPECT_LE(rc().lines_started, WrxRailcorridors::LINES_MAX + 4);
    int warnings = 0;
    for (const std::string& line : tg.log_lines())
        if (line.find("it forks no more") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST(SameSeed, TheSameChunkGetsTheSameCorridorsInAGeneratedWorld) {
    auto make = [] {
        TestGameOptions o = corridor_options(
            {{"wrx_railcorridors_probability_railcaves_in_mapchunk", "2"},
             {"wrx_railcorridors_probability_chest", "1"}});
        o.packages.push_back("dungeon_loot");
        o.mg_name = "biomes";
        o.seed = 1234;
        return o;
    };
    std::vector<std::vector<Pos>> found;
    for (int run = 0; run < 2; ++run) {
        TestGame tg(make());
        tg.emerge({-32, -112, -32}, {47, -33, 47});
        found.push_back(tg.server().world().find_nodes_in_area(
            {-32, -112, -32}, {47, -33, 47},
            {"group:wood", "group:fence", "default:dirt", "default:chest", "mobs:cobweb",
             "default:torch_wall"}));
        EXPECT_TRUE(tg.logged("[wrx_railcorridors] Generated rail corridor system at"));
    }
    EXPECT_GT(found[0].size(), 100u);
    EXPECT_EQ(found[0], found[1]);
}

}  // namespace
}  // namespace tessera::wrx_railcorridors

namespace tessera::wrx_railcorridors {
namespace {

// Every section that may be a slope becomes one; the height limits choose its direction.
class Sloping : public Layout {
protected:
    Sloping(const char* min, const char* max)
        : Layout({{"wrx_railcorridors_probability_up_or_down", "1"},
                  {"wrx_railcorridors_probability_fork", "0"},
                  {"wrx_railcorridors_height_min", min},
                  {"wrx_railcorridors_height_max", max}}) {}
    // The lowest and highest rail of a line of `length` from the box's centre.
    std::pair<int, int> rail_heights(int length) {
        stone(BOX_MIN, BOX_MAX);
        rc().InitRandomizer(4);
        rc().create_corridor_line({0, 0, 0}, {'x', false}, length, "default:wood",
                                  "default:fence_wood", 0, false);
        const std::vector<Pos> rails =
            world().find_nodes_in_area({-32, -32, -32}, {47, 47, 47}, {"carts:rail"});
        EXPECT_FALSE(rails.empty());
        int lo = 1000, hi = -1000;
        for (const Pos& p : rails) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        return {lo, hi};
    }
};

class NearTheTop : public Sloping {
protected:
    NearTheTop() : Sloping("-30900", "5") {}
};
class NearTheBottom : public Sloping {
protected:
    NearTheBottom() : Sloping("-5", "100") {}
};

TEST_F(NearTheTop, TwoSectionsNeverSlopeAndLaterSlopesOnlyDescend) {
    EXPECT_EQ(rail_heights(2), (std::pair<int, int>{-1, -1}));
    const auto [lo, hi] = rail_heights(4);
    EXPECT_LT(lo, -3);
    EXPECT_EQ(hi, -1);
}

TEST_F(NearTheBottom, SlopesOnlyClimb) {
    const auto [lo, hi] = rail_heights(4);
    EXPECT_EQ(lo, -1);
    EXPECT_GT(hi, 1);
}

}  // namespace
}  // namespace tessera::wrx_railcorridors

namespace tessera::wrx_railcorridors {
namespace {

class Chaos : public Layout {
protected:
    Chaos()
        : Layout({{"wrx_railcorridors_chaos", "yes"},
                  {"wrx_railcorridors_way_min", "1"},
                  {"wrx_railcorridors_way_max", "1"},
                  {"wrx_railcorridors_probability_fork", "0"},
                  {"wrx_railcorridors_place_cobwebs", "no"}}) {}
};

TEST_F(Chaos, SectionsDoNotStopAtObstaclesAndSystemsMayHaveFiveCorridors) {
    stone(BOX_MIN, BOX_MAX);
    set({7, 1, 0}, "default:water_source");
    const WrxRailcorridors::SectionResult r = rc().create_corridor_section(
        {0, 0, 0}, {'x', false}, Slope::Level, false, "default:wood", "default:fence_wood",
        Marker::None, 0, false);
    ASSERT_TRUE(r.next);
    EXPECT_EQ(at({7, 1, 0}), "default:water_source");
    EXPECT_EQ(at({r.next->x, 0, 0}), "air");

    // The room's floor stays firm ground under every system built over it.
    std::array<int, 6> systems{};
    for (uint32_t seed = 0; seed < 200; ++seed) {
        rc().InitRandomizer(seed);
        Pos c{0, -16, 0};
        ASSERT_TRUE(rc().create_corridor_system(c)) << seed;
        ASSERT_LE(rc().lines_started, 5);
        ++systems[static_cast<size_t>(rc().lines_started)];
    }
    EXPECT_GT(systems[5], 0);
}

}  // namespace
}  // namespace tessera::wrx_railcorridors
