#include <limits>

#include "engine/path/tests/path_fixture.h"

namespace tessera::testing_path {
namespace {

using SightTest = PathTest;

TEST_F(SightTest, TheFirstCellThatIsNotAirBlocks) {
    set({2, 0, 0}, "test:torch", 1);
    set({2, 0, 3}, "test:water");
    set({2, 0, 6}, "test:grass");
    set({5, 0, 6}, "test:stone");
    set({1, 0, 9}, "test:stone");      // on the line through the edge, x crossed first
    set({0, 1, 12}, "test:stone");     // beside it: that line never enters the cell
    thing({2, 0, 15});                 // objects never block
    struct Case {
        const char* label;
        Vec3 a, b;
        std::optional<Pos> blocked;
    };
    const Case cases[] = {
        {"a torch", {0, 0, 0}, {4, 0, 0}, Pos{2, 0, 0}},
        {"water", {0, 0, 3}, {4, 0, 3}, Pos{2, 0, 3}},
        {"a plant that is not walkable", {0, 0, 6}, {8, 0, 6}, Pos{2, 0, 6}},
        {"the far end itself", {3, 0, 6}, {5, 0, 6}, Pos{5, 0, 6}},
        {"the start cell itself", {2, 0.4, 0}, {0, 0, 0}, Pos{2, 0, 0}},
        {"through an edge: x first", {0, 0, 9}, {2, 2, 9}, Pos{1, 0, 9}},
        {"past a cell touched at an edge", {0, 0, 12}, {2, 2, 12}, std::nullopt},
        {"past an object", {0, 0, 15}, {4, 0, 15}, std::nullopt},
        {"not in memory", {0, 0, 20}, {0, 0, 40}, Pos{0, 0, 32}},
        {"within one cell", {0.1, 0.1, 0.1}, {-0.2, 0.3, 0.4}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(line_of_sight(*world, c.a, c.b), c.blocked) << c.label;
}

TEST_F(SightTest, VisitsEachCrossedCellOnceInOrder) {
    // Walling the cells of a diagonal one at a time, from the far end back: each in turn is
    // the first blocking cell, so every one of them is on the line and in this order.
    const std::vector<Pos> line = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1},
                                   {2, 2, 1}, {2, 2, 2}, {3, 2, 2}, {3, 3, 2}, {3, 3, 3}};
    for (size_t i = line.size(); i-- > 1;) {
        set(line[i], "test:stone");
        EXPECT_EQ(line_of_sight(*world, {0, 0, 0}, {3, 3, 3}), line[i]) << i;
    }
}

TEST_F(SightTest, BadEndsBlockAtTheStartAndTheMapEdgeEndsTheLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(line_of_sight(*world, {3, 0, 0}, {nan, 0, 0}), Pos(3, 0, 0));
    EXPECT_EQ(line_of_sight(*world, {3, 0, 0}, {0, -inf, 0}), Pos(3, 0, 0));
    // A line reaching beyond the map stops at its edge: all air up to there is clear.
    Pos edge_section = section_of({MAP_LIMIT, 0, 0});
    world->ensure_section(edge_section);
    EXPECT_EQ(line_of_sight(*world, {MAP_LIMIT - 10, 0, 0}, {1e12, 0, 0}), std::nullopt);
    set({MAP_LIMIT, 0, 0}, "test:stone");
    EXPECT_EQ(line_of_sight(*world, {MAP_LIMIT - 10, 0, 0}, {1e12, 0, 0}), Pos(MAP_LIMIT, 0, 0));
}

}  // namespace
}  // namespace tessera::testing_path
