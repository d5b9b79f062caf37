// Room detection around a notice cell, on hand-built rooms in an empty world, and the dungeon
// type by biome name.
#include <gtest/gtest.h>

#include <string>

#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "tests/support/test_game.h"

namespace tessera::dungeon_loot {
namespace {

constexpr Pos C{0, 21, 0};  // the notice cell: one above the floor at 20

class Rooms : public ::testing::Test {
protected:
    Rooms() { tg.emerge({-16, 0, -16}, {15, 47, 15}); }
    DungeonLoot& loot() { return tg.game().get<DungeonLoot>(); }
    // A floor at 20 and walls three high from 21 whose inner faces stand `reach` cells from
    // C in each direction (+x, -x, +z, -z); 0 leaves that side open.
    void room(int px, int nx, int pz, int nz, const std::string& wall = "default:cobble") {
        tg.fill({-12, 20, -12}, {12, 20, 12}, "default:cobble");
        if (px) tg.fill({px, 21, -12}, {px, 23, 12}, wall);
        if (nx) tg.fill({-nx, 21, -12}, {-nx, 23, 12}, wall);
        if (pz) tg.fill({-12, 21, pz}, {12, 23, pz}, wall);
        if (nz) tg.fill({-12, 21, -nz}, {12, 23, -nz}, wall);
    }
    TestGame tg{{.packages = {"default", "dungeon_loot", "stairs"}, .mg_name = "singlenode"}};
};

TEST_F(Rooms, HalfSizeIsTheNearestWallOnEachAxis) {
    struct Case {
        int px, nx, pz, nz;
        int size_x, size_z;
        size_t walls;
    };
    const Case cases[] = {
        {4, 4, 4, 4, 6, 6, 4},  // a 7 x 7 room
        {5, 3, 4, 6, 4, 6, 4},  // the nearer wall of an axis gives its half-size
        {3, 3, 3, 3, 4, 4, 4},  // the narrowest candidate
        {1, 5, 4, 4, 0, 6, 4},  // a wall beside the notice cell: half-size 0
        {4, 4, 4, 0, 6, 6, 3},  // a corridor leaves through one side
        {9, 9, 9, 9, 16, 16, 4},  // the farthest wall still seen
        {10, 10, 4, 4, 0, 6, 2},  // walls beyond 9 steps are not seen
    };
    for (const Case& c : cases) {
        tg.fill({-12, 20, -12}, {12, 24, 12}, "air");
        room(c.px, c.nx, c.pz, c.nz);
        const Room r = loot().find_walls(C);
        const std::string label = std::to_string(c.px) + " " + std::to_string(c.nx) + " " +
                                  std::to_string(c.pz) + " " + std::to_string(c.nz);
        EXPECT_EQ(r.size_x, c.size_x) << label;
        EXPECT_EQ(r.size_z, c.size_z) << label;
        EXPECT_EQ(r.walls.size(), c.walls) << label;
    }
}

TEST_F(Rooms, WallsFaceIntoTheRoomInSearchOrder) {
    room(4, 3, 5, 2);
    const Room r = loot().find_walls(C);
    ASSERT_EQ(r.walls.size(), 4u);
    EXPECT_EQ(r.walls[0].pos, (Pos{4, 21, 0}));
    EXPECT_EQ(r.walls[0].facing, (Pos{-1, 0, 0}));
    EXPECT_EQ(r.walls[1].pos, (Pos{-3, 21, 0}));
    EXPECT_EQ(r.walls[1].facing, (Pos{1, 0, 0}));
    EXPECT_EQ(r.walls[2].pos, (Pos{0, 21, 5}));
    EXPECT_EQ(r.walls[2].facing, (Pos{0, 0, -1}));
    EXPECT_EQ(r.walls[3].pos, (Pos{0, 21, -2}));
    EXPECT_EQ(r.walls[3].facing, (Pos{0, 0, 1}));
}

TEST_F(Rooms, AStepIsNoWallAndEndsTheSearchThatWay) {
    // A one-high block in front of the +x wall, of the wall's own kind and as a stair.
    for (const char* step : {"default:cobble", "stairs:stair_cobble"}) {
        tg.fill({-12, 20, -12}, {12, 24, 12}, "air");
        room(6, 4, 4, 4);
        tg.fill({3, 21, -12}, {3, 21, 12}, step);
        const Room r = loot().find_walls(C);
        EXPECT_EQ(r.walls.size(), 3u) << step;
        EXPECT_EQ(r.size_x, 6) << step;  // from the -x wall alone; the +x wall is not reached
        for (const Wall& w : r.walls) EXPECT_NE(w.pos.x, 6) << step;
    }
}

TEST_F(Rooms, AWallNeedsFloorInFrontAndABlockAbove) {
    room(0, 4, 4, 4);
    tg.fill({4, 21, -12}, {4, 21, 12}, "default:cobble");  // one high: a step
    tg.fill({3, 20, 0}, {3, 20, 0}, "air");               // and no floor before it
    EXPECT_EQ(loot().find_walls(C).walls.size(), 3u);
    tg.fill({4, 22, -12}, {4, 22, 12}, "default:cobble");  // two high, still no floor
    EXPECT_EQ(loot().find_walls(C).walls.size(), 3u);
    tg.fill({3, 20, 0}, {3, 20, 0}, "default:cobble");
    EXPECT_EQ(loot().find_walls(C).walls.size(), 4u);
}

TEST_F(Rooms, UngeneratedCellsAreOpen) {
    // Walls beyond the emerged area read "ignore".
    const Pos edge{14, 21, 0};
    tg.fill({6, 20, -4}, {15, 20, 4}, "default:cobble");
    tg.fill({10, 21, -4}, {10, 23, 4}, "default:cobble");
    const Room r = loot().find_walls(edge);
    // +x runs out of the world after one cell, -x finds the wall at 10; ±z find nothing.
    EXPECT_EQ(r.walls.size(), 1u);
    EXPECT_EQ(r.size_x, 6);
    EXPECT_EQ(r.size_z, 0);
}

TEST(DungeonType, ByTheBeginningOfTheBiomeName) {
    struct Case {
        const char* biome;
        const char* type;
    };
    const Case cases[] = {
        {"desert", "desert"},          {"desert_under", "desert"},
        {"desert_ocean", "desert"},    {"sandstone_desert", "sandstone"},
        {"sandstone_desert_under", "sandstone"}, {"icesheet_ocean", "ice"},
        {"cold_desert_under", "normal"}, {"taiga", "normal"},
        {"", "normal"},                {"sandstone", "normal"},
    };
    for (const Case& c : cases) EXPECT_EQ(DungeonLoot::dungeon_type(c.biome), c.type) << c.biome;
}

}  // namespace
}  // namespace tessera::dungeon_loot
