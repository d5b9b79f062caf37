/*
 * Lets place_schematic_on_flat_land look for a spot in a made-up heightmap and checks where the
 * building ends up. The tests do not ask for a position or a rotation, so they take both from the
 * returned FlatLandPlot and read the world around it. The record is passed by reference and gets
 * its offset and type filled in, which is why each placement starts with a new one. Land
 * buildings, ships and wrecks differ in the height they settle at and in what happens to the
 * margins around them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::PlacementTest;
using testing::record_of;

// A 20 x 20 chunk from height -10 to 40.
constexpr Pos MINP{0, -10, 0};
constexpr Pos MAXP{19, 40, 19};
// Side length of the chunk. Heightmaps hold W * W heights, with the column at x, z stored at z * W
// + x relative to MINP.
constexpr int W = 20;

// A 3 x 2 x 3 building: a floor of its first name with a chest in the middle of the upper layer.
Binfo hut(const std::string& floor) {
    Binfo b = record_of({3, 2, 3}, {floor, "default:chest"});
    for (int x = 1; x <= 3; ++x)
        for (int z = 1; z <= 3; ++z) b.set_cell(x, 1, z, 1, 0);
    // The chest is in the centre of a square footprint, so it stays at +1, +1 from the building's
    // corner at every rotation.
    b.set_cell(2, 2, 2, 2, 0);
    // With the offset unset, a test can tell whether the placement has chosen one.
    b.yoff.reset();
    return b;
}

class FlatLandPlacement : public PlacementTest {
protected:
    // The same margin goes to all four sides. An empty result means that no spot was found.
    std::optional<FlatLandPlot> place(const Heightmap& hm, Binfo& b, int margin, int minh = -20,
                                      int maxh = 30, bool floating = false) {
        g().emerge(MINP - Pos{2, 0, 2}, MAXP + Pos{2, 0, 2});
        return hs().place_schematic_on_flat_land(hm, MINP, MAXP, b.size.x, b.size.z, minh, maxh,
                                                 margin, margin, margin, margin, "hut",
                                                 std::nullopt, 0, 0, b, floating);
    }
};

TEST_F(FlatLandPlacement, ALandBuildingClearsItsPlotAboveTheLayerOverTheGround) {
    const Heightmap hm(W * W, 20);
    // Something in every column above the ground: a trunk-free layer at 21, leaves higher up.
    g().emerge(MINP, MAXP);
    for (int x = MINP.x; x <= MAXP.x; ++x)
        for (int z = MINP.z; z <= MAXP.z; ++z) {
            set({x, 21, z}, "default:cobble");
            set({x, 30, z}, "default:leaves");
        }
    Binfo b = hut("default:stone");
    const std::optional<FlatLandPlot> plot = place(hm, b, 2);
    ASSERT_TRUE(plot);
    EXPECT_EQ(b.yoff, 0);
    EXPECT_EQ(b.typ, "unknown");
    ASSERT_TRUE(plot->start_pos);
    const FlatLandPlot::Start& start = *plot->start_pos;
    EXPECT_EQ(start.scm, "hut");
    EXPECT_TRUE(start.no_plotmarker);
    // The floor replaces the ground layer itself: with ground at 20 the stone is at y 20 and the
    // chest at y 21.
    EXPECT_EQ(start.pos.pos, (Pos{plot->build_start.x, 20, plot->build_start.z}));
    EXPECT_EQ(start.pos.bsizex, 3);
    EXPECT_EQ(start.pos.bsizez, 3);
    // brotate counts quarter turns, while build_rotation holds degrees as text: 3 goes with "270".
    EXPECT_EQ(start.pos.brotate * 90, std::stoi(plot->build_rotation));
    const Pos s = plot->build_start;
    EXPECT_EQ(name_at({s.x, 20, s.z}), "default:stone");
    EXPECT_EQ(name_at({s.x + 1, 21, s.z + 1}), "default:chest");
    for (int x = plot->plot_start.x; x <= plot->plot_end.x; ++x)
        for (int z = plot->plot_start.z; z <= plot->plot_end.z; ++z) {
            EXPECT_EQ(name_at({x, 30, z}), "air") << x << "," << z;
            // The building covers its corner and two more cells each way. In the margins around it
            // the cobble directly above the ground has to survive, while the leaves at 30 are gone
            // over the whole plot.
            const bool in_building = x >= s.x && x <= s.x + 2 && z >= s.z && z <= s.z + 2;
            if (!in_building) {
                EXPECT_EQ(name_at({x, 21, z}), "default:cobble") << x << "," << z;
            }
        }
    // Beside the plot nothing changed.
    const Pos beside{plot->plot_end.x + 1, 30, plot->plot_end.z};
    // The plot may end at the chunk's edge, and beyond that no leaves were set.
    if (beside.x <= MAXP.x) {
        EXPECT_EQ(name_at(beside), "default:leaves");
    }
    // The chest got its inventory from its construct callback and was filled as a default chest.
    const Inventory& inv = world().get_meta({s.x + 1, 21, s.z + 1}).inventory();
    EXPECT_FALSE(inv.is_empty("main"));
}

TEST_F(FlatLandPlacement, ShipsFloatAndWrecksSinkToTheirLowestGround) {
    // A chessboard of two heights, so any 3 x 3 footprint covers both, wherever the spot is.
    auto alternating = [](int a, int b) {
        Heightmap hm(W * W);
        for (int i = 0; i < W * W; ++i) hm[static_cast<size_t>(i)] = ((i % W) + i / W) % 2 ? a : b;
        return hm;
    };
    struct Case {
        const char* what;
        Heightmap hm;
        bool ship;
        bool floating;
        int yoff;
        int lowest_layer;
    };
    // The last two numbers are the offset and the expected lowest layer. A ship ignores the ground
    // at 20: its start is at 1, and the offset of -1 puts its lowest layer at 0. A wreck starts at
    // its lowest ground but no higher than 1, so ground at 5 gives 1, and ground at -3 and -7 with
    // offset 2 gives -7 + 2 = -5.
    const std::vector<Case> cases = {
        {"ship over ground at 20", Heightmap(W * W, 20), true, false, -1, 0},
        {"wreck over ground at 5", Heightmap(W * W, 5), false, false, 0, 1},
        {"wreck over ground at -7", Heightmap(W * W, -7), false, false, 0, -7},
        {"wreck over -3 and -7", alternating(-3, -7), false, true, 2, -5},
        // Heights at the chunk's bottom play no part.
        {"wreck over -7 and the bottom", alternating(-7, MINP.y), false, true, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Binfo b = hut("default:stone");
        b.yoff = c.yoff;
        (c.ship ? b.is_ship : b.is_submerged) = true;
        const std::optional<FlatLandPlot> plot = place(c.hm, b, 1, -20, 30, c.floating);
        ASSERT_TRUE(plot);
        EXPECT_EQ(plot->build_start.y, c.lowest_layer);
        // The reported start leaves the offset out: for the ship that is 0 - (-1) = 1.
        EXPECT_EQ(plot->start_pos->pos.pos.y, c.lowest_layer - c.yoff);
        const Pos s = plot->build_start;
        EXPECT_EQ(name_at({s.x, c.lowest_layer, s.z}), "default:stone");
        // A wreck keeps no margins.
        if (!c.ship) {
            EXPECT_EQ(plot->plot_start, plot->build_start);
            EXPECT_EQ(plot->plot_end, plot->build_end);
        }
    }
}

TEST_F(FlatLandPlacement, AWreckSinksToTheColumnItsLowestBlockLandsOnInEveryRotation) {
    // Sea floor of a different depth in every column nearby; all of it counts as level.
    auto depth = [](int x, int z) { return -1 - (x + 3 * z) % 9; };
    std::set<std::string> rotations;
    // The rotation is not passed in, so new chunks are tried until all four have turned up, at
    // most 40 times. Each try lies 100 further along x, where no stone from an earlier one can be
    // counted.
    for (int n = 0; n < 40 && rotations.size() < 4; ++n) {
        const Pos minp = MINP + Pos{100 * n, 0, 0}, maxp = MAXP + Pos{100 * n, 0, 0};
        Heightmap hm(W * W);
        for (int z = 0; z < W; ++z)
            for (int x = 0; x < W; ++x) hm[static_cast<size_t>(z * W + x)] = depth(x, z);
        // One block in the lowest layer of a 3 x 2 footprint, in a corner.
        Binfo b = record_of({3, 1, 2}, {"default:stone"});
        b.set_cell(1, 1, 1, 1, 0);
        b.is_submerged = true;
        g().emerge(minp, maxp);
        const std::optional<FlatLandPlot> plot = hs().place_schematic_on_flat_land(
            hm, minp, maxp, 3, 2, -20, 0, 1, 1, 1, 1, "wreck", std::nullopt, 0, 0, b, true);
        ASSERT_TRUE(plot);
        rotations.insert(plot->build_rotation);
        SCOPED_TRACE("rotation " + plot->build_rotation);
        std::vector<Pos> stones;
        for (int x = plot->build_start.x; x <= plot->build_end.x; ++x)
            for (int z = plot->build_start.z; z <= plot->build_end.z; ++z)
                if (name_at({x, plot->build_start.y, z}) == "default:stone")
                    stones.push_back({x, plot->build_start.y, z});
        ASSERT_EQ(stones.size(), 1u);
        // The column is taken relative to this chunk's corner, as the heightmap was filled.
        EXPECT_EQ(stones[0].y, depth(stones[0].x - minp.x, stones[0].z - minp.z));
    }
    EXPECT_EQ(rotations.size(), 4u);
}

TEST_F(FlatLandPlacement, TheWoodFollowsATrunkStandingOnThePlot) {
    HandleSchematics& h = hs();
    const WoodGroup& wood = *h.replacements_group->wood;
    // A wood other than the default whose trunk is a registered tree.
    std::string planks, trunk;
    // The fourth entry of a wood's record is its trunk. The first wood that has a registered one
    // and is not the default is used, because default planks would look the same as no
    // replacement.
    for (const std::string& w : wood.found) {
        const std::vector<std::string>& rec = wood.data.at(w);
        const NodeDef* def = h.registered_node(rec[3]);
        if (w != "default:wood" && def && def->group("tree") > 0) {
            planks = w;
            trunk = rec[3];
            break;
        }
    }
    ASSERT_FALSE(planks.empty());
    g().emerge(MINP, MAXP);
    // Trunks stand on every column, so the plot has one wherever it lands.
    for (int x = MINP.x; x <= MAXP.x; ++x)
        for (int z = MINP.z; z <= MAXP.z; ++z) set({x, 11, z}, trunk);
    Binfo b = hut("default:wood");
    const std::optional<FlatLandPlot> plot = place(Heightmap(W * W, 10), b, 1);
    ASSERT_TRUE(plot);
    const Pos s = plot->build_start;
    EXPECT_EQ(name_at({s.x, 10, s.z}), planks);
    // The trunk's lowest block stays beside the building.
    EXPECT_EQ(name_at({plot->plot_start.x, 11, plot->plot_start.z}), trunk);
}

TEST_F(FlatLandPlacement, NoSpotPlacesNothing) {
    Binfo b = hut("default:stone");
    // Ground at 50 is above both the highest allowed height, 30, and the chunk's top at 40.
    EXPECT_FALSE(place(Heightmap(W * W, 50), b, 1));
    // A failed search leaves the record's offset unset, as hut() made it.
    EXPECT_FALSE(b.yoff);
}

}  // namespace
}  // namespace tessera::handle_schematics
