#include <deque>
#include <map>
#include <random>

#include "engine/path/tests/path_fixture.h"

namespace tessera::testing_path {
namespace {

class FindPathTest : public PathTest {
protected:
    FindPathTest() { fill({-20, -1, -20}, {20, -1, 20}, "test:stone"); }

    std::optional<std::vector<Pos>> path(Pos a, Pos b, int jump = 1, int drop = 6,
                                         int distance = 16, std::string_view algorithm = "Dijkstra") {
        return find_path(*world, Vec3(a), Vec3(b), distance, jump, drop, algorithm);
    }

    // The rules of a route, read on their own: what the tests check routes against.
    bool free(Pos p) const {
        const MapNode n = world->get_raw(p);
        return n.id != CONTENT_IGNORE && !reg.node(n.id).walkable;
    }
    bool standing(Pos p) const {
        const MapNode below = world->get_raw(p - Pos{0, 1, 0});
        return free(p) && free(p + Pos{0, 1, 0}) && below.id != CONTENT_IGNORE &&
               reg.node(below.id).walkable;
    }
    bool legal_move(Pos c, Pos n, int jump, int drop) const {
        const Pos d = n - c;
        if (std::abs(d.x) + std::abs(d.z) != 1 || !standing(c) || !standing(n)) return false;
        if (d.y > 0) {
            if (d.y > jump) return false;
            for (int k = 2; k <= d.y + 1; ++k)
                if (!free(c + Pos{0, k, 0})) return false;
        } else if (d.y < 0) {
            if (-d.y > drop) return false;
            for (int y = c.y + 1; y > n.y; --y)
                if (!free({n.x, y, n.z})) return false;
        }
        return true;
    }
    static bool within(Pos origin, Pos p, int distance) {
        return std::abs(p.x - origin.x) <= distance && std::abs(p.y - origin.y) <= distance &&
               std::abs(p.z - origin.z) <= distance;
    }
    // The route with the fewest moves from a to b by those rules, within `distance` of
    // `origin`, ties going to the moves tried first (+x, -x, +z, -z; per direction level, up,
    // down); nothing when unreachable.
    std::optional<std::vector<Pos>> breadth_first(Pos origin, Pos a, Pos b, int jump, int drop,
                                                  int distance) const {
        std::map<Pos, Pos> from{{a, a}};
        std::deque<Pos> queue{a};
        while (!queue.empty()) {
            const Pos c = queue.front();
            queue.pop_front();
            if (c == b) {
                std::vector<Pos> route{b};
                for (Pos p = b; p != a; p = from[p]) route.insert(route.begin(), from[p]);
                return route;
            }
            std::vector<int> rises{0};
            for (int dy = 1; dy <= jump; ++dy) rises.push_back(dy);
            for (int dy = -1; dy >= -drop; --dy) rises.push_back(dy);
            for (Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}})
                for (int dy : rises) {
                    const Pos n = c + d + Pos{0, dy, 0};
                    if (!within(origin, n, distance) || from.count(n) ||
                        !legal_move(c, n, jump, drop))
                        continue;
                    from[n] = c;
                    queue.push_back(n);
                }
        }
        return std::nullopt;
    }
};

TEST_F(FindPathTest, StepsUpDropsDownAndGoesAroundWalls) {
    set({2, 0, 0}, "test:stone");                   // a one-block step at x = 2
    fill({0, 0, 6}, {0, 5, 6}, "test:stone");       // a pillar six high at z = 6
    fill({0, 0, -6}, {0, 6, -6}, "test:stone");     // and one seven high at z = -6
    fill({-8, 0, 10}, {-8, 1, 16}, "test:stone");   // a wall two high, x = -8, z 10..16
    struct Case {
        const char* label;
        Pos start, goal;
        int jump, drop;
        std::optional<size_t> cells;  // nothing: no route
    };
    const Case cases[] = {
        {"up a step with jump 1", {0, 0, 0}, {2, 1, 0}, 1, 6, 3},
        {"not with jump 0", {0, 0, 0}, {2, 1, 0}, 0, 6, std::nullopt},
        {"not with a negative jump", {0, 0, 0}, {2, 1, 0}, -3, 6, std::nullopt},
        {"down a drop of 6", {0, 6, 6}, {3, 0, 6}, 1, 6, 4},
        {"not a drop of 7", {0, 7, -6}, {3, 0, -6}, 1, 6, std::nullopt},
        {"a start in the air drops first", {0, 9, 6}, {3, 0, 6}, 1, 6, 4},
        {"but not further than the drop", {0, 9, 6}, {3, 0, 6}, 1, 2, std::nullopt},
        {"around a wall", {-10, 0, 12}, {-6, 0, 12}, 1, 6, 11},
        {"to where it stands", {5, 0, 5}, {5, 0, 5}, 1, 6, 1},
        {"a goal inside a block", {0, 0, 0}, {2, 0, 0}, 1, 6, std::nullopt},
        {"a goal beyond the distance", {0, 0, 0}, {17, 0, 0}, 1, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto route = path(c.start, c.goal, c.jump, c.drop);
        ASSERT_EQ(route.has_value(), c.cells.has_value());
        if (!route) continue;
        EXPECT_EQ(route->size(), *c.cells);
        EXPECT_EQ(route->back(), c.goal);
        for (size_t i = 1; i < route->size(); ++i)
            EXPECT_TRUE(legal_move((*route)[i - 1], (*route)[i], c.jump, c.drop))
                << pos_to_string((*route)[i - 1]) << " to " << pos_to_string((*route)[i]);
    }
    // The dropped start is where the route begins; a standing start is the first cell.
    EXPECT_EQ(path({0, 9, 6}, {3, 0, 6})->front(), Pos(0, 6, 6));
    EXPECT_EQ(path({0, 0, 0}, {2, 1, 0})->front(), Pos(0, 0, 0));
}

TEST_F(FindPathTest, NoRouteToAWalledInGoal) {
    fill({3, 0, 3}, {7, 1, 7}, "test:stone");
    fill({4, 0, 4}, {6, 1, 6}, "air");
    EXPECT_EQ(path({0, 0, 0}, {5, 0, 5}), std::nullopt);
    // A gap in the ring lets it in.
    fill({5, 0, 3}, {5, 1, 3}, "air");
    EXPECT_TRUE(path({0, 0, 0}, {5, 0, 5}).has_value());
}

TEST_F(FindPathTest, TheSameRouteWhateverTheAlgorithmNames) {
    // Two routes of two moves: the one whose first move comes first (+x before +z) is taken.
    const std::vector<Pos> want = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    for (std::string_view algorithm : {"Dijkstra", "A*", "A*_noprefetch", "anything"})
        EXPECT_EQ(path({0, 0, 0}, {1, 0, 1}, 1, 6, 16, algorithm), want) << algorithm;
    set({3, 0, 2}, "test:stone");
    EXPECT_EQ(path({-4, 0, -3}, {6, 0, 5}), path({-4, 0, -3}, {6, 0, 5}));
}

// Searches one after another, small and large, each answer as if it were the first search.
TEST_F(FindPathTest, SearchesInTurnAnswerAsTheFirstWould) {
    fill({3, 0, -3}, {3, 1, 3}, "test:stone");  // a wall across the way
    const auto near = path({0, 0, 0}, {6, 0, 0});
    const auto wide = path({0, 0, 0}, {6, 0, 0}, 1, 6, 40);
    const auto none = path({0, 0, 0}, {30, 0, 0});  // beyond distance 16
    ASSERT_TRUE(near && wide);
    EXPECT_EQ(near, wide);
    EXPECT_EQ(none, std::nullopt);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(path({0, 0, 0}, {6, 0, 0}), near);
        EXPECT_EQ(path({0, 0, 0}, {6, 0, 0}, 1, 6, 40), wide);
        EXPECT_EQ(path({6, 0, 0}, {0, 0, 0}, 1, 6, 40)->size(), wide->size());
    }
    // Walled off on every side now: nothing, small or large, whatever came before.
    fill({3, 0, -20}, {3, 1, 20}, "test:stone");
    EXPECT_EQ(path({0, 0, 0}, {6, 0, 0}), std::nullopt);
    EXPECT_EQ(path({0, 0, 0}, {6, 0, 0}, 1, 6, 40), std::nullopt);
}

// Only cells within the distance count, upwards and downwards too: over a wall whose top lies
// at the distance, or through a trench whose floor does, there is a route; one cell more and
// there is none, however high the creature jumps or far it drops.
TEST_F(FindPathTest, ARouteOverOrUnderTheSearchBoxIsNoRoute) {
    struct Row {
        const char* what;
        int height;  // of the wall's top, or the depth of the trench's floor (negative)
        bool found;
    };
    const Row rows[] = {{"wall at the distance", 4, true},
                        {"wall above it", 5, false},
                        {"trench at the distance", -4, true},
                        {"trench below it", -5, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fill({-20, 0, -20}, {20, 10, 20}, "air");
        fill({-20, -10, -20}, {20, -2, 20}, "air");
        fill({-20, -1, -20}, {20, -1, 20}, "test:stone");
        // Across the whole box: no way around.
        if (r.height > 0) {
            fill({1, 0, -6}, {1, r.height - 1, 6}, "test:stone");
        } else {
            fill({1, -1, -6}, {1, -1, 6}, "air");
            fill({1, r.height - 1, -6}, {1, r.height - 1, 6}, "test:stone");
        }
        const auto route = path({0, 0, 0}, {2, 0, 0}, 8, 8, 4);
        if (!r.found) {
            EXPECT_EQ(route, std::nullopt);
            continue;
        }
        const std::vector<Pos> want{{0, 0, 0}, {1, r.height, 0}, {2, 0, 0}};
        EXPECT_EQ(route, want);
    }
}

TEST_F(FindPathTest, DistanceAboveTheLimitIsCutWithAWarning) {
    const auto route = path({0, 0, 0}, {3, 0, 0}, 1, 6, 500);
    ASSERT_TRUE(route.has_value());
    const auto warnings = logger.captured_messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("(0,0,0)"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("(3,0,0)"), std::string::npos) << warnings[0];
    EXPECT_EQ(path({0, 0, 0}, {3, 0, 0}, 1, 6, 64), route);
    EXPECT_EQ(logger.captured_messages(LogLevel::Warning).size(), 1u);
}

TEST_F(FindPathTest, BadEndsFindNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(find_path(*world, {nan, 0, 0}, {1, 0, 0}, 16, 1, 6, "Dijkstra"), std::nullopt);
    EXPECT_EQ(find_path(*world, {0, 0, 0}, {1, 0, 1e9}, 16, 1, 6, "Dijkstra"), std::nullopt);
    // Cells not in memory are not free: no route leads out over the loaded area's edge.
    EXPECT_EQ(path({0, 0, 20}, {0, 0, 31}), std::nullopt);
}

TEST_F(FindPathTest, EveryRouteIsLegalAndTheOneABreadthFirstSearchFinds) {
    std::mt19937 gen(39);
    auto roll = [&](int lo, int hi) { return lo + int(gen() % unsigned(hi - lo + 1)); };
    int routes = 0, none = 0;
    for (int trial = 0; trial < 60; ++trial) {
        fill({-9, 0, -9}, {9, 6, 9}, "air");
        for (int x = -9; x <= 9; ++x)
            for (int z = -9; z <= 9; ++z) {
                const int height = roll(0, 9) < 6 ? 0 : roll(1, 4);
                if (height > 0) fill({x, 0, z}, {x, height - 1, z}, "test:stone");
                if (roll(0, 19) == 0) set({x, 4, z}, "test:stone");  // an overhang
            }
        const int jump = roll(0, 2), drop = roll(1, 6), distance = roll(4, 9);
        const Pos a{roll(-6, 6), 5, roll(-6, 6)}, b{roll(-6, 6), 5, roll(-6, 6)};
        SCOPED_TRACE("trial " + std::to_string(trial));
        const auto route = path(a, b, jump, drop, distance);
        // The ends settle as a route does: down to the first standing cell.
        auto settle = [&](Pos p) -> std::optional<Pos> {
            for (int k = 0; k <= drop; ++k) {
                if (!free(p - Pos{0, k, 0})) return std::nullopt;
                if (standing(p - Pos{0, k, 0})) return p - Pos{0, k, 0};
            }
            return std::nullopt;
        };
        const auto sa = settle(a), sb = settle(b);
        std::optional<std::vector<Pos>> want;
        if (sa && sb && within(a, b, distance) && within(a, *sa, distance) &&
            within(a, *sb, distance))
            want = breadth_first(a, *sa, *sb, jump, drop, distance);
        ASSERT_EQ(route.has_value(), want.has_value());
        if (!route) {
            ++none;
            continue;
        }
        ++routes;
        EXPECT_EQ(route->front(), *sa);
        EXPECT_EQ(route->back(), *sb);
        EXPECT_EQ(*route, *want);  // the same cells, ties broken the same way
        for (size_t i = 1; i < route->size(); ++i)
            EXPECT_TRUE(legal_move((*route)[i - 1], (*route)[i], jump, drop));
    }
    // The worlds are rolled so that both answers occur.
    EXPECT_GT(routes, 0);
    EXPECT_GT(none, 0);
}

}  // namespace
}  // namespace tessera::testing_path
