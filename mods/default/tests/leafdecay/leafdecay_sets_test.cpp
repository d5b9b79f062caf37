/*
 * Checks the default package's leaf decay sets twice: as registered rows of trunks, leaves and
 * radius, and through trunks felled in a small world. The radii depend on the map generator, so
 * two of the tests run once per generator name. The world tests load sections first, then place
 * nodes, remove the trunk, look at which leaf timers started and step the clock until decay must
 * be over.
 */
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

using Names = std::vector<std::string>;

// Empty sections around the origin, made without the map generator (the test is about the
// setting, not the terrain).
void make_sections(TestGame& g) {
    // Sections -1 and 0 on each axis make eight that meet at the origin, so cells at small
    // negative coordinates are loaded too.
    for (int x = -1; x <= 0; ++x)
        for (int y = -1; y <= 0; ++y)
            for (int z = -1; z <= 0; ++z) g.server().world().ensure_section({x, y, z});
}

TEST(LeafDecaySets, RowsAndRadiiFollowTheMapGenerator) {
    struct Row {
        Names trunks, leaves;
        int v6, other;
    };
    const Row rows[] = {
        {{"default:tree"}, {"default:apple", "default:leaves"}, 2, 3},
        {{"default:jungletree"}, {"default:jungleleaves"}, 3, 2},
        {{"default:pine_tree"}, {"default:pine_needles"}, 3, 3},
        {{"default:acacia_tree"}, {"default:acacia_leaves"}, 2, 2},
        {{"default:aspen_tree"}, {"default:aspen_leaves"}, 3, 3},
        {{"default:bush_stem"}, {"default:bush_leaves"}, 1, 1},
        {{"default:acacia_bush_stem"}, {"default:acacia_bush_leaves"}, 1, 1},
        {{"default:pine_bush_stem"}, {"default:pine_bush_needles"}, 1, 1},
    };
    for (const char* mg : {"v6", "flat", "singlenode"}) {
        TestGame g({.packages = {"default"}, .mg_name = mg});
        const auto& sets = g.game().get<Default>().leafdecay_sets;
        // Rows are matched by index, so the order of registration counts. A wrong size ends the
        // test before rows is read past its end.
        ASSERT_EQ(sets.size(), std::size(rows)) << mg;
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(*sets[i].trunks, rows[i].trunks) << mg << " row " << i;
            EXPECT_EQ(*sets[i].leaves, rows[i].leaves) << mg << " row " << i;
            EXPECT_EQ(*sets[i].radius, std::string(mg) == "v6" ? rows[i].v6 : rows[i].other)
                << mg << " row " << i;
        }
    }
}

// An apple-tree leaf 2 cells from a felled trunk and 3 from the next one.
TEST(LeafDecaySets, AppleLeafBetweenTrunksDecaysOnlyInV6) {
    for (const char* mg : {"v6", "flat"}) {
        TestGame g({.packages = {"default"}, .mg_name = mg});
        make_sections(g);
        World& w = g.server().world();
        // The felled trunk wakes the leaf in both runs. With radius 2 (v6) the trunk at x 5 is out
        // of reach and the leaf goes; with radius 3 it holds the leaf.
        const Pos felled{0, 2, 0}, next{5, 2, 0}, leaf{2, 2, 0};
        w.set_node(felled, {"default:tree"});
        w.set_node(next, {"default:tree"});
        w.set_node(leaf, {"default:leaves"});
        w.remove_node(felled);
        ASSERT_TRUE(w.get_node_timer(leaf).is_started()) << mg;
        // 26 steps of 0.5 s make 13 s, more than the longest decay delay of 12 s.
        g.step(0.5, 26);
        EXPECT_EQ(w.get_node(leaf).name, std::string(mg) == "v6" ? "air" : "default:leaves") << mg;
    }
}

TEST(LeafDecaySets, BushStemWakesOnlyItsNeighbours) {
    TestGame g({.packages = {"default"}});
    make_sections(g);
    World& w = g.server().world();
    const Pos stem{0, 2, 0};
    w.set_node(stem, {"default:bush_stem"});
    // The radius counts per axis: (1,1,1) is inside radius 1 although it lies about 1.73 cells
    // away, while (2,0,0) is outside.
    const Pos near = stem + Pos{1, 1, 1}, far = stem + Pos{2, 0, 0}, placed = stem + Pos{-1, 0, 0};
    w.set_node(near, {"default:bush_leaves"});
    w.set_node(far, {"default:bush_leaves"});
    // The last number is param2; 1 marks a leaf as placed, which exempts it from decay.
    w.set_node(placed, {"default:bush_leaves", 0, 1});
    w.remove_node(stem);
    EXPECT_TRUE(w.get_node_timer(near).is_started());
    EXPECT_FALSE(w.get_node_timer(far).is_started());
    EXPECT_FALSE(w.get_node_timer(placed).is_started());
    g.step(0.5, 26);
    EXPECT_EQ(w.get_node(near).name, "air");
    EXPECT_EQ(w.get_node(far).name, "default:bush_leaves");
    EXPECT_EQ(w.get_node(placed).name, "default:bush_leaves");
}

}  // namespace
}  // namespace tessera
