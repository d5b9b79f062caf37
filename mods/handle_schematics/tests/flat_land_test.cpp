/*
 * Checks the search for level building ground in a chunk's heightmap, the marking of used ground
 * and the choice of a plot with margins. A place is reported as the 1-based index of its far
 * corner, the one with the highest x and z, and the rectangle extends back from there. Most
 * searches are compared with a slow scan that tests each rectangle cell by cell, on both hand-made
 * and random ground. The plot tests go through the shared whole game and seed its random numbers
 * before each call, but work on heightmaps of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::package_of;
using testing::whole_game;

// A 20 x 20 chunk: sizes up to 17 are accepted.
constexpr Pos MINP{100, -10, 200};
constexpr Pos MAXP{119, 40, 219};
constexpr int W = 20;

Heightmap flat(int h) { return Heightmap(W * W, h); }

// x runs fastest and counting starts at 1: (110, 212) gives 12 * 20 + 10 + 1 = 251. Uses as a
// vector position subtract the 1 again.
int index_of(int x, int z) { return (z - MINP.z) * W + (x - MINP.x) + 1; }

void set_height(Heightmap& hm, int x, int z, int h) {
    hm[static_cast<size_t>(index_of(x, z) - 1)] = h;
}

// Both corners belong to the box. Nothing is clipped here, so callers must stay inside the chunk.
void fill(Heightmap& hm, int x0, int z0, int x1, int z1, int h) {
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) set_height(hm, x, z, h);
}

// Every far corner (x, z) of an all-level rectangle of that size in the band, by brute force.
std::vector<int> brute_force(const Heightmap& hm, int dx, int dz, int minh, int maxh) {
    std::vector<int> out;
    for (int z = MINP.z; z <= MAXP.z; ++z)
        for (int x = MINP.x; x <= MAXP.x; ++x) {
            // The rectangle reaches back dx - 1 columns and dz - 1 rows from its far corner;
            // corners too close to the low edges have no room for it.
            if (x - dx + 1 < MINP.x || z - dz + 1 < MINP.z) continue;
            const int h = hm[static_cast<size_t>(index_of(x, z) - 1)];
            // The chunk's lowest and highest rows are excluded as well as heights outside the
            // band, since ground there touches the chunk's limit.
            if (h < minh || h > maxh || h <= MINP.y || h >= MAXP.y) continue;
            bool level = true;
            for (int zz = z - dz + 1; zz <= z && level; ++zz)
                for (int xx = x - dx + 1; xx <= x && level; ++xx)
                    level = hm[static_cast<size_t>(index_of(xx, zz) - 1)] == h;
            if (level) out.push_back(index_of(x, z));
        }
    // The indices come out in ascending order. Comparing whole vectors with this one therefore
    // also fixes the order of the search's results and rules out duplicates.
    return out;
}

TEST(FlatLand, IndexConvertsToItsColumnAlsoAtRowEnds) {
    Heightmap hm = flat(5);
    // This column has index 4 * 20 = 80. Plain division, 80 / 20 = 4, would put it in the fifth
    // row, but as the last column of its row it belongs to the fourth, z offset 3.
    set_height(hm, MAXP.x, MINP.z + 3, 9);
    struct Case {
        int i;
        Pos cell;
    };
    const std::vector<Case> cases = {
        {1, {MINP.x, 5, MINP.z}},
        {W, {MAXP.x, 5, MINP.z}},
        {W + 1, {MINP.x, 5, MINP.z + 1}},
        {4 * W, {MAXP.x, 9, MINP.z + 3}},
        {W * W, {MAXP.x, 5, MAXP.z}},
    };
    for (const Case& c : cases) EXPECT_EQ(heightmap_cell(hm, MINP, MAXP, c.i), c.cell) << c.i;
    // Past the end, and before the start, the height reads 0.
    EXPECT_EQ(heightmap_at(hm, W * W + 1), 0);
    EXPECT_EQ(heightmap_at(hm, 0), 0);
}

TEST(FlatLand, OneByOneAndSquareSizesFillBothLists) {
    Heightmap hm = flat(5);
    fill(hm, 103, 204, 108, 210, 7);
    const FlatLandCandidates one =
        find_flat_land_get_candidates_fast(hm, MINP, MAXP, 1, 1, 2, 100);
    // A single cell is level by itself, so the two heights do not matter and all 400 columns
    // count.
    EXPECT_EQ(one.places_x.size(), static_cast<size_t>(W * W));
    EXPECT_EQ(one.places_x, one.places_z);
    const FlatLandCandidates square =
        find_flat_land_get_candidates_fast(hm, MINP, MAXP, 4, 4, 2, 100);
    EXPECT_EQ(square.places_x, square.places_z);
    EXPECT_EQ(square.places_x, brute_force(hm, 4, 4, 2, 100));
}

// The search against a brute-force scan, on hand-made ground: steps, a hill, holes, a ridge
// one cell short in z, both orientations.
TEST(FlatLand, FindsExactlyTheLevelRectanglesOfEitherOrientation) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 5>> boxes;  // x0, z0, x1, z1, height
        int dx, dz;
    };
    const std::vector<Case> cases = {
        {"plain", {}, 5, 3},
        {"plateau", {{103, 203, 110, 207, 9}}, 8, 5},
        {"plateau just too short in z", {{103, 203, 110, 206, 9}}, 8, 5},
        {"pit", {{110, 210, 111, 211, 2}}, 6, 4},
        {"steps", {{100, 200, 119, 205, 6}, {100, 206, 119, 212, 7}}, 4, 7},
        {"one column short, first column of a box", {{104, 200, 112, 219, 8}, {104, 209, 104, 209, 3}}, 5, 9},
        {"far corner in the last column", {{113, 210, 119, 219, 12}}, 7, 10},
    };
    for (const Case& c : cases) {
        Heightmap hm = flat(5);
        for (const auto& b : c.boxes) fill(hm, b[0], b[1], b[2], b[3], b[4]);
        // places_x is for dx by dz and places_z for the turned rectangle, which is why the second
        // comparison swaps the sizes. The plain ground around the boxes yields places too, so the
        // complete lists are compared, not just the box.
        const FlatLandCandidates got =
            find_flat_land_get_candidates_fast(hm, MINP, MAXP, c.dx, c.dz, 2, 100);
        EXPECT_EQ(got.places_x, brute_force(hm, c.dx, c.dz, 2, 100)) << c.what;
        EXPECT_EQ(got.places_z, brute_force(hm, c.dz, c.dx, 2, 100)) << c.what;
    }
}

// Irregular ground of a few heights, where row runs, column runs and the suitable-column
// counts break at different places: the search against the brute-force scan.
TEST(FlatLand, RandomTerracesMatchTheBruteForceScan) {
    // The fixed seed repeats the same terrain from run to run with the same library, and the round
    // number printed on failure identifies it.
    std::mt19937 rng(11);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        Heightmap hm = flat(5);
        // Later boxes overwrite parts of earlier ones, which gives the ragged edges. Heights run
        // from 4 to 7 while the band ends at 6, so some level ground must still be refused.
        for (int b = between(0, 12); b > 0; --b) {
            const int x0 = between(MINP.x, MAXP.x), z0 = between(MINP.z, MAXP.z);
            fill(hm, x0, z0, std::min(MAXP.x, x0 + between(0, 9)),
                 std::min(MAXP.z, z0 + between(0, 9)), between(4, 7));
        }
        const int dx = between(1, 17), dz = between(1, 17);
        const FlatLandCandidates got =
            find_flat_land_get_candidates_fast(hm, MINP, MAXP, dx, dz, 2, 6);
        EXPECT_EQ(got.places_x, brute_force(hm, dx, dz, 2, 6)) << round;
        EXPECT_EQ(got.places_z, brute_force(hm, dz, dx, 2, 6)) << round;
    }
}

TEST(FlatLand, ChunkCornerIsReportedWithTheLastIndex) {
    Heightmap hm = flat(5);
    // The box is 5 by 6, exactly the size searched, and the band 10 to 12 excludes the ground at
    // 5. That leaves a single place, with its far corner at index 20 * 20 = 400.
    fill(hm, 115, 214, 119, 219, 11);
    const FlatLandCandidates got = find_flat_land_get_candidates_fast(hm, MINP, MAXP, 5, 6, 10, 12);
    ASSERT_EQ(got.places_x, std::vector<int>{W * W});
    const Pos cell = heightmap_cell(hm, MINP, MAXP, got.places_x.front());
    EXPECT_EQ(cell, (Pos{MAXP.x, 11, MAXP.z}));
}

TEST(FlatLand, GroundOutsideTheBandIsNeverReported) {
    struct Case {
        int ground, minh, maxh;
        bool reported;
    };
    const std::vector<Case> cases = {
        {MINP.y, -100, 100, false},  // the chunk's lowest row
        {MAXP.y, -100, 100, false},  // its highest row
        {MINP.y + 1, -100, 100, true},
        {MAXP.y - 1, -100, 100, true},
        {4, 5, 100, false},
        {5, 5, 5, true},
        {6, 2, 5, false},
    };
    // The ground is flat throughout, so whether anything is found depends on its height alone, for
    // both orientations.
    for (const Case& c : cases) {
        const Heightmap hm = flat(c.ground);
        const FlatLandCandidates got =
            find_flat_land_get_candidates_fast(hm, MINP, MAXP, 3, 3, c.minh, c.maxh);
        EXPECT_EQ(!got.places_x.empty(), c.reported) << c.ground << " in " << c.minh << ".." << c.maxh;
        EXPECT_EQ(!got.places_z.empty(), c.reported) << c.ground;
    }
}

TEST(FlatLand, SizesOutOfRangeGiveNothing) {
    const Heightmap hm = flat(5);
    struct Case {
        int dx, dz;
        bool any;
    };
    // The chunk is 20 wide: 17 is the largest size.
    const std::vector<Case> cases = {{0, 3, false}, {3, 0, false}, {-1, 4, false},
                                     {18, 3, false}, {3, 18, false}, {17, 17, true}, {1, 17, true}};
    for (const Case& c : cases) {
        const FlatLandCandidates got =
            find_flat_land_get_candidates_fast(hm, MINP, MAXP, c.dx, c.dz, 2, 100);
        EXPECT_EQ(!got.places_x.empty() || !got.places_z.empty(), c.any) << c.dx << "x" << c.dz;
    }
}

TEST(FlatLand, ShortHeightmapReadsZeroAndReportsOnlyWithinTheBand) {
    // Missing entries read 0: below minheight 2 they give no site at all.
    const Heightmap short_map(W * 3, 5);
    const FlatLandCandidates got =
        find_flat_land_get_candidates_fast(short_map, MINP, MAXP, 8, 8, 2, 1000);
    EXPECT_TRUE(got.places_x.empty());
    EXPECT_TRUE(got.places_z.empty());
}

TEST(FlatLand, SeaFloorOfUnevenDepthIsLevelOnlyWithFloating) {
    Heightmap hm = flat(5);
    // One step in x changes the sum by 7, so neighbouring columns differ in depth. The heights run
    // from -1 to -6, within the band of -8 to 0, and the land at 5 lies above it.
    for (int z = 203; z <= 210; ++z)
        for (int x = 104; x <= 111; ++x) set_height(hm, x, z, -1 - (x * 7 + z * 3) % 6);
    // The far corner's own height must lie in the band.
    set_height(hm, 111, 210, -2);
    const FlatLandCandidates floating =
        find_flat_land_get_candidates_fast(hm, MINP, MAXP, 8, 8, -8, 0, true);
    EXPECT_NE(std::find(floating.places_x.begin(), floating.places_x.end(), index_of(111, 210)),
              floating.places_x.end());
    // The same call without the floating flag needs equal heights, which no 8 by 8 rectangle
    // within the band has.
    const FlatLandCandidates not_floating =
        find_flat_land_get_candidates_fast(hm, MINP, MAXP, 8, 8, -8, 0);
    EXPECT_TRUE(not_floating.places_x.empty());
}

TEST(FlatLand, MarkingKeepsLaterSearchesOffTheRectangle) {
    Heightmap hm = flat(5);
    const int i = index_of(110, 212);
    // Far corner (110, 212) with size 6 by 4 covers x 105 to 110 and z 209 to 212.
    mark_flat_land_as_used(hm, MINP, MAXP, i, 6, 4);
    for (int z = MINP.z; z <= MAXP.z; ++z)
        for (int x = MINP.x; x <= MAXP.x; ++x) {
            const bool inside = x >= 105 && x <= 110 && z >= 209 && z <= 212;
            // Used ground gets the height 41, one above the chunk's top, which the search refuses
            // whatever band it is given.
            EXPECT_EQ(hm[static_cast<size_t>(index_of(x, z) - 1)], inside ? MAXP.y + 1 : 5)
                << x << "," << z;
        }
    // No later rectangle of any size overlaps the marked one.
    for (const auto& [dx, dz] : std::vector<std::pair<int, int>>{{1, 1}, {3, 5}, {8, 2}}) {
        const FlatLandCandidates got = find_flat_land_get_candidates_fast(hm, MINP, MAXP, dx, dz, 2, 100);
        for (int idx : got.places_x) {
            const Pos c = heightmap_cell(hm, MINP, MAXP, idx);
            // Two rectangles overlap when their ranges meet in both x and z; the found one reaches
            // from c back to c.x - dx + 1 and c.z - dz + 1.
            const bool overlaps = c.x >= 105 && c.x - dx + 1 <= 110 && c.z >= 209 && c.z - dz + 1 <= 212;
            EXPECT_FALSE(overlaps) << c.x << "," << c.z;
        }
    }
}

TEST(FlatLand, MarkingPastTheChunkEdgeWritesOnlyItsCellsInside) {
    Heightmap hm = flat(5);
    // Three columns wide at the chunk's first column: two would wrap into the row before.
    mark_flat_land_as_used(hm, MINP, MAXP, index_of(MINP.x, MINP.z + 1), 3, 4);
    int marked = 0;
    for (int h : hm) marked += h == MAXP.y + 1;
    // The rectangle spans x 98 to 100 and z 198 to 201, and of these just (100, 200) and (100,
    // 201) lie in the chunk.
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(hm[static_cast<size_t>(index_of(MINP.x, MINP.z) - 1)], MAXP.y + 1);
    // This is index 20, right before the marked corner's 21. Stepping back by index without
    // checking the column would have marked it.
    EXPECT_EQ(hm[static_cast<size_t>(index_of(MAXP.x, MINP.z) - 1)], 5);
    // A short heightmap: nothing written past its end.
    Heightmap short_map(W, 5);
    mark_flat_land_as_used(short_map, MINP, MAXP, index_of(MAXP.x, MAXP.z), 5, 5);
    EXPECT_EQ(short_map.size(), static_cast<size_t>(W));
}

TEST(FlatLand, PlotWithMarginsFollowsItsRotation) {
    HandleSchematics& hs = package_of(whole_game());
    // A building 5 x 3 with margins front 1, back 2, right 3, left 1, on a 9 x 8 plateau that
    // holds its 7 x 6 search rectangle either way round; the band leaves out the land around.
    Heightmap hm = flat(5);
    fill(hm, 104, 205, 112, 212, 9);
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeding before each call makes the random choice of place and rotation repeatable,
        // whatever earlier tests drew from the shared game.
        whole_game().seed_random(seed);
        const auto plot = hs.find_flat_land_for_building_with_border(hm, MINP, MAXP, 5, 3, 9, 100,
                                                                     1, 2, 3, 1, 0);
        ASSERT_TRUE(plot);
        seen.insert(plot->plot_rotation);
        const Pos e = plot->plot_end;
        EXPECT_EQ(e.y, 9);
        EXPECT_EQ(plot->pos, e);
        // The index must still lead back to the plot's end, so that a caller can pass it on to the
        // marking.
        EXPECT_EQ(heightmap_cell(hm, MINP, MAXP, plot->i), e);
        const bool turned = plot->plot_rotation == "90" || plot->plot_rotation == "270";
        // Full sizes: 5 + 1 + 2 - 1 = 7 in x and 3 + 3 + 1 - 1 = 6 in z, swapped when turned.
        const int fx = turned ? 6 : 7, fz = turned ? 7 : 6;
        // The start is the far corner less the full sizes. Unturned with its end at (112, 212),
        // the plot starts at (105, 206) and the building covers x 106 to 110 and z 209 to 211.
        EXPECT_EQ(plot->plot_start, (Pos{e.x - fx, 9, e.z - fz}));
        // The initial rotation, the last argument, is 0 here, so the building adds no turn of its
        // own to the plot's.
        EXPECT_EQ(plot->build_rotation, plot->plot_rotation);
        const Pos s = plot->plot_start;
        Pos want;
        if (plot->plot_rotation == "0") want = {s.x + 1, 9, s.z + 3};
        else if (plot->plot_rotation == "90") want = {s.x + 3, 9, s.z + 2};
        else if (plot->plot_rotation == "180") want = {s.x + 2, 9, s.z + 1};
        else want = {s.x + 3, 9, s.z + 1};
        EXPECT_EQ(plot->build_start, want) << plot->plot_rotation;
        const int bx = turned ? 3 : 5, bz = turned ? 5 : 3;
        EXPECT_EQ(plot->build_end, (Pos{want.x + bx - 1, 9, want.z + bz - 1}));
    }
    // Forty seeds have to bring up all four rotations; otherwise some branches above would go
    // unchecked.
    EXPECT_EQ(seen, (std::set<std::string>{"0", "90", "180", "270"}));
}

TEST(FlatLand, OddInitialRotationSwapsTheSizesAndTurnsTheBuilding) {
    HandleSchematics& hs = package_of(whole_game());
    // Only a rectangle 12 long in z and 4 in x exists.
    Heightmap hm = flat(5);
    for (int z = MINP.z; z <= MAXP.z; ++z)
        for (int x = MINP.x; x <= MAXP.x; ++x) set_height(hm, x, z, 3 + (x + z) % 2 * 20);
    fill(hm, 106, 203, 109, 214, 8);
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        whole_game().seed_random(seed);
        // 12 x 4 stored, turned once: 4 x 12 on the ground, no margins; a place in places_x.
        const auto plot =
            hs.find_flat_land_for_building_with_border(hm, MINP, MAXP, 12, 4, 2, 100, 1, 0, 1, 0, 1);
        ASSERT_TRUE(plot);
        EXPECT_TRUE(plot->plot_rotation == "0" || plot->plot_rotation == "180");
        // The initial quarter turn is added to the plot's rotation: 0 becomes 90 and 180 becomes
        // 270.
        EXPECT_EQ(plot->build_rotation, plot->plot_rotation == "0" ? "90" : "270");
        // Both ends belong to the building, so differences of 3 and 11 mean 4 by 12 cells.
        EXPECT_EQ(plot->build_end.x - plot->build_start.x, 3);
        EXPECT_EQ(plot->build_end.z - plot->build_start.z, 11);
    }
    // Nothing fits a wider building.
    EXPECT_FALSE(hs.find_flat_land_for_building_with_border(hm, MINP, MAXP, 12, 5, 2, 100, 1, 0, 1,
                                                             0, 1));
}

}  // namespace
}  // namespace tessera::handle_schematics
