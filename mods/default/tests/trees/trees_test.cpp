/*
 * Tests how saplings become trees, bushes and cacti, from the placing of the item to the finished
 * shape in the world. A fixture loads the real default package over a flat dirt floor; growth
 * starts at grow_sapling, which checks soil and light, picks a generator by sapling kind, map
 * generator and nearby snow, or restarts the timer. The v6 generators build into a voxel buffer
 * from a random source and need a write to reach the world, whereas the other trees come from
 * schematic files held to the growth volumes their saplings announce. Derived fixtures swap
 * generators for recorders or add helper blocks, and scripted or seeded random sources make shapes
 * exact. The last test covers the conversion of stored saplings that have no timer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/map.h"
#include "engine/world/schematic_format.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/trees_v6.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;
using default_::V6TreeIds;

// Registers a block kind the package does not (yet) register, under its own name.
void ensure_node(Server& s, const std::string& name, Groups groups = {}) {
    Registry& reg = s.registry();
    // A kind that the package already registers keeps its real definition, and the groups passed
    // in are then ignored. Callers can therefore ask for any name without knowing whether it
    // exists, and asking twice does no harm.
    if (reg.find_node(name)) return;
    // The scope has to be alive while register_node runs, so it is a named local and ends with the
    // function. The colon put before the name allows a name whose prefix belongs to another
    // package than the one in scope.
    PackageScope scope(reg);
    NodeDef d;
    d.name = ":" + name;
    d.description = name;
    d.groups = std::move(groups);
    reg.register_node(std::move(d));
}

// The real package; a floor of dirt from y = -3 to -1 with sunlit air above it, at noon; a
// player "ann" standing south of the centre.
class TreesTest : public ::testing::Test {
protected:
    TreesTest() {
        // The steps depend on their order: block kinds must exist before fill can use their names,
        // the area must be loaded before it is filled, and the player is set down on ground that
        // is already there.
        Server& srv = s();
        for (const char* name : {"default:dirt", "default:dry_dirt"})
            ensure_node(srv, name, {{"crumbly", 3}, {"soil", 1}});
        ensure_node(srv, "default:dirt_with_snow", {{"crumbly", 3}, {"soil", 1}, {"snowy", 1}});
        ensure_node(srv, "default:snow", {{"crumbly", 3}, {"snowy", 1}});
        ensure_node(srv, "default:stone", {{"cracky", 3}});
        ensure_node(srv, "default:sand", {{"crumbly", 3}, {"sand", 1}});
        ensure_node(srv, "default:cactus", {{"choppy", 3}});

        // The loaded box is larger than the filled one, x and z from -32 to 31 against -28 to 28.
        // Trees grown near the edge of the floor thus still have loaded cells around them.
        g.emerge(Pos{-32, -16, -32}, Pos{31, 47, 31});
        g.fill(Pos{-28, -3, -28}, Pos{28, -1, 28}, "default:dirt");
        g.fill(Pos{-28, 0, -28}, Pos{28, 44, 28}, "air");
        // Half of a day is noon. The light tests rely on it, since cells marked as sunlit have no
        // override and take their light from the open sky.
        srv.env().set_time_of_day(0.5);
        ann = g.join("ann");
        ann.set_pos(Vec3{0, 0, -6});
    }

    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    Default& d() { return g.game().get<Default>(); }
    std::string at(Pos p) { return w().get_node(p).name; }
    void put(Pos p, const std::string& name, uint8_t param2 = 0) {
        // A fatal check in a helper returns from the helper alone, so the calling test goes on
        // after a failed put. The block name is streamed to show which kind could not be set.
        ASSERT_TRUE(w().set_node(p, Node{name, 0, param2})) << name;
    }
    V6TreeIds ids() {
        // The lookup yields nothing if a needed block is missing from the registry. That is
        // reported as a non-fatal failure, since this function must return a value, and default
        // ids let the test run on to its own checks.
        auto found = default_::find_v6_tree_ids(s().registry());
        EXPECT_TRUE(found);
        return found.value_or(V6TreeIds{});
    }
    ContentId id(const std::string& name) { return s().registry().id_of(name); }

    // The game is declared before the player handle, so it is built first and destroyed last, and
    // the handle does not outlive the server it points into.
    TestGame g{{.packages = {"default"}}};
    ObjectRef ann;
};

// --- the growth test and the retry ------------------------------------------------------

TEST_F(TreesTest, ASaplingGrowsOnlyOnSoilInTheLightElseItRetriesInFiveMinutes) {
    struct Case {
        const char* what;
        const char* below;
        int light;  // -1: sunlit
        bool grows;
    };
    const Case cases[] = {
        {"dirt, sunlit", "default:dirt", -1, true},
        {"dirt, light 13", "default:dirt", 13, true},
        {"dirt, light 12", "default:dirt", 12, false},
        {"dirt, dark", "default:dirt", 0, false},
        {"stone", "default:stone", -1, false},
        {"sand", "default:sand", -1, false},
    };
    // The six saplings stand at x = -24, -15, -6, 3, 12 and 21. Nine cells leave a gap between
    // crowns that reach 3 cells to each side, so no tree shades or overwrites its neighbour, and
    // all of them fit on the floor.
    int x = -24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pos p{x, 0, 20};
        x += 9;
        put(p.below(), c.below);
        put(p, "default:sapling");
        if (c.light >= 0) s().lighting().set_light_override(p, c.light);
        EXPECT_EQ(d().can_grow(p), c.grows);
        // The timer is put into a state that no fresh start would give. When growth is refused,
        // the later check for timeout 300 and elapsed 0 can hold only if grow_sapling itself
        // restarted it.
        w().get_node_timer(p).set(1000, 999);
        d().grow_sapling(p);
        if (c.grows) {
            EXPECT_EQ(at(p), "default:tree");
            EXPECT_TRUE(g.logged("A sapling grows into a tree at " + pos_to_string(p)));
        } else {
            EXPECT_EQ(at(p), "default:sapling");
            EXPECT_DOUBLE_EQ(w().get_node_timer(p).get_timeout(), 300);
            EXPECT_DOUBLE_EQ(w().get_node_timer(p).get_elapsed(), 0);
        }
    }
}

TEST_F(TreesTest, ASaplingOverUnloadedGroundDoesNotGrow) {
    // Walks down until the next cell is not loaded. The fixture loads down to y = -16, so the loop
    // ends there or lower, and the sapling stands in the last cell whose own contents are known.
    int y = 0;
    while (w().get_node_or_nil({0, y - 1, 0})) --y;
    const Pos lowest{0, y, 0};  // the cell below is not loaded
    put(lowest, "default:sapling");
    // Ground that cannot be read counts as unsuitable, so growth is put off by the usual 300
    // seconds and the sapling is kept.
    EXPECT_FALSE(d().can_grow(lowest));
    d().grow_sapling(lowest);
    EXPECT_EQ(at(lowest), "default:sapling");
    EXPECT_DOUBLE_EQ(w().get_node_timer(lowest).get_timeout(), 300);
}

TEST_F(TreesTest, ADarkSaplingGrowsAtTheFirstExpiryWithLight) {
    s().env().set_time_speed(0);  // noon all along
    const Pos p{0, 0, 0};
    put(p, "default:sapling");
    ASSERT_TRUE(w().get_node_timer(p).is_started());
    const double first = w().get_node_timer(p).get_timeout();
    EXPECT_GE(first, 300);
    EXPECT_LE(first, 1500);
    // Shortened waits: the expiries are what matters.
    w().get_node_timer(p).set(first, first - 1);
    // Light 5 is too dark. The timer stands one second before its end, so a step of 1.5 seconds
    // makes it expire, and the refusal shows in the new timeout of 300 in place of the drawn one.
    s().lighting().set_light_override(p, 5);
    g.step(1.5);
    EXPECT_EQ(at(p), "default:sapling");
    EXPECT_DOUBLE_EQ(w().get_node_timer(p).get_timeout(), 300);
    s().lighting().clear_light_override(p);
    // Brings the retry forward to one second before its end. After half a second it stands at
    // 299.5 and the sapling must still be there; the following full second passes 300 and the tree
    // grows in restored sunlight.
    w().get_node_timer(p).set(300, 299);
    g.step(0.5);
    EXPECT_EQ(at(p), "default:sapling");
    g.step(1);
    EXPECT_EQ(at(p), "default:tree");
}

TEST_F(TreesTest, SaplingsReachTheGrowthRuleThroughTheTable) {
    std::vector<Pos> grown;
    d().grow_sapling = [&](Pos p) { grown.push_back(p); };
    put({0, 0, 0}, "default:pine_sapling");
    w().get_node_timer({0, 0, 0}).start(1);
    g.step(2);
    EXPECT_EQ(grown, std::vector<Pos>{Pos(0, 0, 0)});
}

// --- which generator for which sapling --------------------------------------------------

class DispatchTest : public TreesTest {
protected:
    DispatchTest() {
        // Only the generators are replaced; grow_sapling and can_grow stay the real ones. Because
        // a recorder changes no block, the sapling survives each call and the same cell can be
        // grown again and again.
        Default& def = d();
        // Builds a recorder for generators that take just a position. It stores the name pointer
        // by value, which is sound because the names are string literals that last for the whole
        // run.
        auto rec = [this](const char* name) {
            return [this, name](Pos) { calls.push_back(name); };
        };
        // The flag decides the recorded text, so a test can tell the two variants apart from the
        // call list alone. The pine entry below does the same with its snow flag.
        def.grow_tree = [this](Pos, bool apples) {
            calls.push_back(apples ? "grow_tree apples" : "grow_tree");
        };
        def.grow_jungle_tree = rec("grow_jungle_tree");
        def.grow_pine_tree = [this](Pos, bool snow) {
            calls.push_back(snow ? "grow_pine_tree snow" : "grow_pine_tree");
        };
        def.grow_new_apple_tree = rec("grow_new_apple_tree");
        def.grow_new_jungle_tree = rec("grow_new_jungle_tree");
        def.grow_new_emergent_jungle_tree = rec("grow_new_emergent_jungle_tree");
        def.grow_new_pine_tree = rec("grow_new_pine_tree");
        def.grow_new_snowy_pine_tree = rec("grow_new_snowy_pine_tree");
        def.grow_new_acacia_tree = rec("grow_new_acacia_tree");
        def.grow_new_aspen_tree = rec("grow_new_aspen_tree");
        def.grow_bush = rec("grow_bush");
        def.grow_blueberry_bush = rec("grow_blueberry_bush");
        def.grow_acacia_bush = rec("grow_acacia_bush");
        def.grow_pine_bush = rec("grow_pine_bush");
        def.grow_large_cactus = rec("grow_large_cactus");
    }
    std::vector<std::string> calls;
};

TEST_F(DispatchTest, EachSaplingKindPicksItsGeneratorByMapGenerator) {
    struct Row {
        const char* sapling;
        const char* log_text;
        const char* v6;     // the apple draw aside
        const char* other;
    };
    const Row rows[] = {
        {"default:junglesapling", "A jungle sapling grows into a tree at ", "grow_jungle_tree",
         "grow_new_jungle_tree"},
        {"default:pine_sapling", "A pine sapling grows into a tree at ", "grow_pine_tree",
         "grow_new_pine_tree"},
        {"default:acacia_sapling", "An acacia sapling grows into a tree at ",
         "grow_new_acacia_tree", "grow_new_acacia_tree"},
        {"default:aspen_sapling", "An aspen sapling grows into a tree at ", "grow_new_aspen_tree",
         "grow_new_aspen_tree"},
        {"default:bush_sapling", "A bush sapling grows into a bush at ", "grow_bush", "grow_bush"},
        {"default:blueberry_bush_sapling", "A blueberry bush sapling grows into a bush at ",
         "grow_blueberry_bush", "grow_blueberry_bush"},
        {"default:acacia_bush_sapling", "An acacia bush sapling grows into a bush at ",
         "grow_acacia_bush", "grow_acacia_bush"},
        {"default:pine_bush_sapling", "A pine bush sapling grows into a bush at ", "grow_pine_bush",
         "grow_pine_bush"},
        {"default:emergent_jungle_sapling", "An emergent jungle sapling grows into a tree at ",
         "grow_new_emergent_jungle_tree", "grow_new_emergent_jungle_tree"},
    };
    const Pos p{3, 0, 3};
    // The setting is changed while the server runs, so the choice of generator must read it at
    // each growth. The kinds whose two columns are equal show that they do not depend on it.
    for (const char* mg : {"v6", "flat"}) {
        s().settings().set("mg_name", mg);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(mg) + " " + r.sapling);
            // Has an effect just for kinds that the package lacks. A kind added this way is a bare
            // block, yet the growth rule picks the generator by name, so the row can still be
            // tested.
            ensure_node(s(), r.sapling);
            put(p, r.sapling);
            // Calls and captured log are emptied after the sapling is set, so whatever that logged
            // does not count. Both comparisons below are then exact: one generator call and one
            // action message per growth.
            calls.clear();
            s().log().clear_captured();
            d().grow_sapling(p);
            EXPECT_EQ(calls, std::vector<std::string>{std::string(mg) == "v6" ? r.v6 : r.other});
            EXPECT_EQ(s().log().captured_messages(LogLevel::Action),
                      std::vector<std::string>{r.log_text + pos_to_string(p)});
        }
    }
}

TEST_F(DispatchTest, ThePineSaplingLooksForSnowInTheCubeAroundIt) {
    const Pos p{0, 0, 0};
    put(p, "default:pine_sapling");
    // The five growths cover both map generators with and without snow. Snow at (1, 1, -1) touches
    // the sapling's cell at a corner and counts, while snow at (2, 0, 0) is two cells off and does
    // not, so the last call is the plain pine again.
    s().settings().set("mg_name", "v7");
    d().grow_sapling(p);
    s().settings().set("mg_name", "v6");
    d().grow_sapling(p);
    put(p + Pos{1, 1, -1}, "default:snow");  // a corner of the cube
    d().grow_sapling(p);
    s().settings().set("mg_name", "v7");
    d().grow_sapling(p);
    put(p + Pos{1, 1, -1}, "air");
    put(p + Pos{2, 0, 0}, "default:snow");  // outside the cube
    d().grow_sapling(p);
    EXPECT_EQ(calls, (std::vector<std::string>{"grow_new_pine_tree", "grow_pine_tree",
                                               "grow_pine_tree snow", "grow_new_snowy_pine_tree",
                                               "grow_new_pine_tree"}));
}

TEST_F(DispatchTest, AboutOneV6AppleTreeInFourBearsApples) {
    s().settings().set("mg_name", "v6");
    const Pos p{0, 0, 0};
    put(p, "default:sapling");
    // Every call meets the same sapling, since the recorder grows nothing, so 800 independent
    // draws are made. One in four gives 200 expected with a standard deviation near 12, and the
    // limits 140 and 260 lie almost five deviations away.
    for (int i = 0; i < 800; ++i) d().grow_sapling(p);
    int apples = 0;
    for (const std::string& c : calls) apples += c == "grow_tree apples";
    EXPECT_EQ(calls.size(), 800u);
    EXPECT_GT(apples, 140);
    EXPECT_LT(apples, 260);
    s().settings().set("mg_name", "flat");
    d().grow_sapling(p);
    EXPECT_EQ(calls.back(), "grow_new_apple_tree");
    EXPECT_TRUE(g.logged("A sapling grows into a tree at (0,0,0)"));
}

TEST_F(DispatchTest, OtherBlocksAreLeftAloneWithoutARetry) {
    // A plant that passes the growth test but is no sapling.
    Registry& reg = s().registry();
    {
        PackageScope scope(reg);
        NodeDef weed;
        weed.name = "test:weed";
        // Light must be able to enter the plant's own cell, because the growth test measures light
        // there. These fields let the sunlight in, and the check on can_grow further down confirms
        // that the test reaches the choice of generator.
        weed.paramtype = "light";
        weed.sunlight_propagates = true;
        weed.walkable = false;
        reg.register_node(weed);
    }
    put({0, 0, 0}, "test:weed");
    ASSERT_TRUE(d().can_grow({0, 0, 0}));
    d().grow_sapling({0, 0, 0});
    EXPECT_TRUE(calls.empty());
    // No timer may be running after an unknown block was asked to grow. A restart here would make
    // the block come back every 300 seconds without ever changing.
    EXPECT_FALSE(w().get_node_timer({0, 0, 0}).is_started());
    EXPECT_EQ(at({0, 0, 0}), "test:weed");
}

// --- the v6 generators ------------------------------------------------------------------

TEST_F(TreesTest, V6AppleTreeHeightsFixTheTrunkAndTheLeafBox) {
    for (int h : {4, 5}) {
        SCOPED_TRACE(h);
        // The two trees stand 12 cells apart and reach 2 cells to each side, so the second one
        // does not see blocks left by the first.
        const Pos p{h == 4 ? -6 : 6, 0, 0};
        // Height first; every cluster then at its lowest corner; no apples.
        SequenceRandom rng{h};
        // The generator works on this buffer, and the world stays as it is until write is called.
        // That allows the covered area to be checked first and the blocks afterwards.
        VoxelBuffer vm(w());
        default_::make_v6_apple_tree(vm, p, false, ids(), rng);
        EXPECT_EQ(vm.area(), VoxelArea(p + Pos{-2, 0, -2}, p + Pos{2, h + 1, 2}));
        vm.write();
        // For a height of 4 the trunk fills y = 0 to 3 and leaves follow at y = 4. The leaf box
        // spans y = 2 to 5 and one cell to each side, so (1, 1, 1) below it and (0, 6, 0) above it
        // have to be air.
        for (int y = 0; y < h; ++y) EXPECT_EQ(at(p + Pos{0, y, 0}), "default:tree") << y;
        EXPECT_EQ(at(p + Pos{0, h, 0}), "default:leaves");
        EXPECT_EQ(at(p + Pos{1, h + 1, 1}), "default:leaves");  // the top of the leaf box
        EXPECT_EQ(at(p + Pos{1, h - 2, 1}), "default:leaves");  // its bottom
        EXPECT_EQ(at(p + Pos{1, h - 3, 1}), "air");
        EXPECT_EQ(at(p + Pos{0, h + 2, 0}), "air");
        // The clusters all sat at (-2, h-2, -2) .. (-1, h-1, -1).
        EXPECT_EQ(at(p + Pos{-2, h - 2, -2}), "default:leaves");
        EXPECT_EQ(at(p + Pos{2, h - 2, 2}), "air");
        // Natural growth: orientation byte 0.
        EXPECT_EQ(w().get_node(p + Pos{0, h, 0}).param2, 0);
    }
}

TEST_F(TreesTest, V6TrunkGrowsAroundObstaclesAndThroughLeaves) {
    const Pos p{0, 0, 0};
    put(p, "default:sapling");
    // With height 5 the trunk takes y = 0 to 4. Stone at y = 2 is kept and the trunk goes on above
    // it, leaves at y = 3 give way to the trunk, and stone beside the top shows that the crown
    // does not overwrite solid blocks either.
    put(p + Pos{0, 2, 0}, "default:stone");
    put(p + Pos{0, 3, 0}, "default:leaves");
    put(p + Pos{1, 4, 0}, "default:stone");
    SequenceRandom rng{5};
    VoxelBuffer vm(w());
    default_::make_v6_apple_tree(vm, p, false, ids(), rng);
    vm.write();
    EXPECT_EQ(at(p), "default:tree");
    EXPECT_EQ(at(p + Pos{0, 1, 0}), "default:tree");
    EXPECT_EQ(at(p + Pos{0, 2, 0}), "default:stone");
    EXPECT_EQ(at(p + Pos{0, 3, 0}), "default:tree");
    EXPECT_EQ(at(p + Pos{1, 4, 0}), "default:stone");
}

TEST_F(TreesTest, V6AppleLeavesBecomeApplesOneTimeInEight) {
    // One seeded generator runs through all 200 trees, so each has other draws while the whole
    // result is repeatable. Nothing is written back, which is why every tree can start from the
    // same empty cell.
    PcgRandom rng(7);
    int apples = 0, leaves = 0;
    const V6TreeIds tree_ids = ids();
    for (int i = 0; i < 200; ++i) {
        VoxelBuffer vm(w());
        default_::make_v6_apple_tree(vm, {0, 0, 0}, true, tree_ids, rng);
        for (ContentId c : vm.data()) {
            apples += c == tree_ids.apple;
            leaves += c == tree_ids.leaves;
        }
    }
    // The divisor holds apples and leaves together, because an apple takes the place of a leaf.
    // One in eight is 0.125, midway between the two limits.
    const double share = static_cast<double>(apples) / (apples + leaves);
    EXPECT_GT(share, 0.10);
    EXPECT_LT(share, 0.15);

    VoxelBuffer plain(w());
    default_::make_v6_apple_tree(plain, {0, 0, 0}, false, tree_ids, rng);
    for (ContentId c : plain.data()) EXPECT_NE(c, tree_ids.apple);
}

TEST_F(TreesTest, V6TreesAreExactUnderTheServersSeededGenerator) {
    // The concrete type is needed for its seed function, as the general random interface used
    // elsewhere here is only drawn from. A null result of the cast stops the test before the
    // pointer is used.
    auto* pcg = dynamic_cast<PcgRandom*>(&s().random());
    ASSERT_TRUE(pcg) << "the server's generator is seedable";
    struct Case {
        const char* what;
        std::function<void(Pos)> grow;
        std::function<void(VoxelBuffer&, Pos, RandomGenerator&)> make;
        Pos box_lo, box_hi;
    };
    // The ids are looked up once and captured by reference in the functions of the table, so they
    // must be declared before it and stay alive until the loop has ended.
    const V6TreeIds tree_ids = ids();
    const Case cases[] = {
        {"apple", [&](Pos p) { d().grow_tree(p, true); },
         [&](VoxelBuffer& vm, Pos p, RandomGenerator& r) {
             default_::make_v6_apple_tree(vm, p, true, tree_ids, r);
         },
         {-2, 0, -2}, {2, 7, 2}},
        {"jungle", [&](Pos p) { d().grow_jungle_tree(p); },
         [&](VoxelBuffer& vm, Pos p, RandomGenerator& r) {
             default_::make_v6_jungle_tree(vm, p, tree_ids, r);
         },
         {-3, -1, -3}, {3, 14, 3}},
        {"pine", [&](Pos p) { d().grow_pine_tree(p, true); },
         [&](VoxelBuffer& vm, Pos p, RandomGenerator& r) {
             default_::make_v6_pine_tree(vm, p, true, tree_ids, r);
         },
         {-3, 0, -3}, {3, 17, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two places on the same flat ground: the tree at the first is grown through the table
        // into the world, the one at the second is only built in a buffer. Comparing cells
        // relative to each base removes the difference in position.
        const Pos grown{-12, 0, -12}, expected{12, 0, 12};
        g.fill(grown + Pos{-3, 0, -3}, grown + Pos{3, 20, 3}, "air");
        put(grown, "default:sapling");
        // Seeding comes after the sapling is set, so that anything drawn while setting it cannot
        // shift the sequence. The generator's first draw then matches the first draw of the local
        // one with the same seed.
        pcg->seed(1234);
        c.grow(grown);
        PcgRandom same(1234);
        VoxelBuffer vm(w());
        c.make(vm, expected, same);
        // Guards against a hollow success: two empty areas would also be equal cell by cell. At
        // least four trunk cells must be found, so a generator that does nothing fails.
        int trunk_cells = 0;
        for (int z = c.box_lo.z; z <= c.box_hi.z; ++z)
            for (int y = c.box_lo.y; y <= c.box_hi.y; ++y)
                for (int x = c.box_lo.x; x <= c.box_hi.x; ++x) {
                    const Pos r{x, y, z};
                    // Outside the generator's box the world stays as it was.
                    const std::string want =
                        vm.area().contains(expected + r)
                            ? s().registry().name_of(vm.get_node_at(expected + r).id)
                            : at(expected + r);
                    const std::string got = at(grown + r);
                    // Below the sapling the ground stays ground; the buffer holds it as well.
                    ASSERT_EQ(got, want) << pos_to_string(r);
                    trunk_cells += got == "default:tree" || got == "default:jungletree" ||
                                   got == "default:pine_tree";
                }
        EXPECT_GE(trunk_cells, 4);
    }
}

TEST_F(TreesTest, V6JungleRootsGoIntoFreeCellsBelowOrBeside) {
    const Pos p{0, 0, 0};
    put(p, "default:junglesapling");
    put(p + Pos{-1, -1, -1}, "air");  // a hollow in the ground
    put(p + Pos{1, 0, -1}, "default:stone");
    // Height 8, every cluster at its lowest corner, then the nine root draws (z outer, x inner).
    SequenceRandom rng{8};
    // Each of these draws places a leaf cluster at its lowest corner, 3 cells to the negative
    // side. With the height before them and the root draws after them the script holds 1 + 90 + 9
    // = 100 values.
    for (int i = 0; i < 90; ++i) rng.push(-3);
    // Read row by row for z = -1, 0, 1, a draw of 1 means no root while 2 and 3 ask for one. The
    // middle value belongs to the sapling's own cell, which holds the trunk in any case, but it
    // must be there or later draws would slip by one cell.
    for (int v : {3, 1, 2, 1, 2, 3, 2, 2, 1}) rng.push(v);
    VoxelBuffer vm(w());
    default_::make_v6_jungle_tree(vm, p, ids(), rng);
    // Proves that the script was used up. If the generator took fewer cluster draws, the root
    // cells would read -3 in place of the intended values and the table below would say nothing
    // about roots.
    EXPECT_EQ(rng.remaining(), 0u);
    vm.write();
    struct Root {
        Pos cell;
        const char* holds;
    };
    const Root roots[] = {
        {{-1, -1, -1}, "default:jungletree"},  // drawn 3, hollow below: the root goes down
        {{0, 0, -1}, "air"},                   // drawn 1
        {{1, 0, -1}, "default:stone"},         // drawn 2, both cells taken
        {{1, -1, -1}, "default:dirt"},
        {{-1, 0, 0}, "air"},                   // drawn 1
        {{-1, 0, 1}, "default:jungletree"},    // drawn 2, ground below: beside the sapling
        {{0, 0, 1}, "default:jungletree"},
        {{1, 0, 1}, "air"},                    // drawn 1
        {{1, 0, 0}, "default:jungletree"},     // drawn 3
        {{0, 0, 0}, "default:jungletree"},     // the trunk itself
    };
    for (const Root& r : roots) EXPECT_EQ(at(p + r.cell), r.holds) << pos_to_string(r.cell);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(at(p + Pos{0, y, 0}), "default:jungletree") << y;
}

TEST_F(TreesTest, V6PineCarriesSnowOnlyWithTheSnowFlag) {
    // With every draw at its lowest: t = y + 9, every layer cell kept, all branch squares at
    // (-3 .. -2, t - 6, -3 .. -2).
    for (bool snow : {false, true}) {
        SCOPED_TRACE(snow);
        const Pos p{snow ? 10 : -10, 0, 0};
        // The trunk top follows from the base at y = 0 and the lowest draw. The buffer therefore
        // has to reach y = 12, which is t + 3, where the snow cap above the highest needles
        // belongs.
        const int t = 9;
        put(p + Pos{1, t + 1, 0}, "default:snow");  // needles replace snow
        // An empty script makes each draw fall to its lower bound, so the whole shape is fixed
        // without listing a single value.
        SequenceRandom rng;
        VoxelBuffer vm(w());
        default_::make_v6_pine_tree(vm, p, snow, ids(), rng);
        EXPECT_EQ(vm.area(), VoxelArea(p + Pos{-3, 0, -3}, p + Pos{3, t + 3, 3}));
        vm.write();
        for (int y = 0; y <= t; ++y) EXPECT_EQ(at(p + Pos{0, y, 0}), "default:pine_tree") << y;
        EXPECT_EQ(at(p + Pos{0, t + 1, 0}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{0, t + 2, 0}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{1, t + 1, 0}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{3, t - 1, 3}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{2, t, 2}), "default:pine_needles");  // over the snow below it
        EXPECT_EQ(at(p + Pos{-3, t - 6, -3}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{2, t - 5, 2}), "default:pine_needles");
        EXPECT_EQ(at(p + Pos{3, t - 5, 3}), "air");
        EXPECT_EQ(at(p + Pos{3, t, 3}), snow ? "default:snow" : "air");
        EXPECT_EQ(at(p + Pos{0, t + 3, 0}), snow ? "default:snow" : "air");
        EXPECT_EQ(at(p + Pos{-3, t - 5, -3}), snow ? "default:snow" : "air");
        // Counts over the whole buffer, not just the sampled cells. In the run without the flag
        // this also proves that the snow put beside the trunk top beforehand was replaced, since
        // that cell lies inside the area.
        int snow_cells = 0;
        for (ContentId c : vm.data()) snow_cells += c == id("default:snow");
        if (snow) {
            EXPECT_GT(snow_cells, 20);
        } else {
            EXPECT_EQ(snow_cells, 0);
        }
    }
}

// --- the schematic trees ----------------------------------------------------------------

struct FileRow {
    const char* file;
    // Lowest corner of the schematic relative to the sapling, so the sapling's cell within the
    // file is the negated offset. For the apple tree, (-3, -1, -3) puts it at file cell (3, 1, 3).
    Pos offset;
    const char* centre_kind;
    Pos volume_lo, volume_hi;  // the growth volume its sapling kind passes
};

// file                                          offset        centre kind                 growth volume
const FileRow FILES[] = {
    {"apple_tree_from_sapling.qdf", {-3, -1, -3}, "default:tree", {-3, 1, -3}, {3, 6, 3}},
    {"jungle_tree_from_sapling.qdf", {-2, -1, -2}, "default:jungletree", {-2, 1, -2}, {2, 15, 2}},
    {"emergent_jungle_tree_from_sapling.qdf", {-3, -5, -3}, "default:jungletree", {-3, -5, -3},
     {3, 31, 3}},
    {"pine_tree_from_sapling.qdf", {-2, -1, -2}, "default:pine_tree", {-2, 1, -2}, {2, 14, 2}},
    {"small_pine_tree_from_sapling.qdf", {-2, -1, -2}, "default:pine_tree", {-2, 1, -2}, {2, 14, 2}},
    {"snowy_pine_tree_from_sapling.qdf", {-2, -1, -2}, "default:pine_tree", {-2, 1, -2}, {2, 14, 2}},
    {"snowy_small_pine_tree_from_sapling.qdf", {-2, -1, -2}, "default:pine_tree", {-2, 1, -2},
     {2, 14, 2}},
    {"acacia_tree_from_sapling.qdf", {-4, -1, -4}, "default:acacia_tree", {-4, 1, -4}, {4, 7, 4}},
    {"aspen_tree_from_sapling.qdf", {-2, -1, -2}, "default:aspen_tree", {-2, 1, -2}, {2, 12, 2}},
    {"bush.qdf", {-1, -1, -1}, "default:bush_stem", {-1, 0, -1}, {1, 1, 1}},
    {"blueberry_bush.qdf", {-1, 0, -1}, "default:blueberry_bush_leaves_with_berries", {-1, 0, -1},
     {1, 1, 1}},
    {"acacia_bush.qdf", {-1, -1, -1}, "default:acacia_bush_stem", {-1, 0, -1}, {1, 1, 1}},
    {"pine_bush.qdf", {-1, -1, -1}, "default:pine_bush_stem", {-1, 0, -1}, {1, 1, 1}},
    {"large_cactus.qdf", {-2, -1, -2}, "default:cactus", {-2, -1, -2}, {2, 5, 2}},
};

TEST_F(TreesTest, EverySchematicFileKeepsToWhatItsCallersFix) {
    const auto folder = g.game().package_folder("default") / "schematics";
    for (const FileRow& f : FILES) {
        SCOPED_TRACE(f.file);
        std::ifstream in(folder / f.file, std::ios::binary);
        ASSERT_TRUE(in);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string error;
        std::optional<Schematic> sch = decode_schematic(bytes.str(), &error);
        ASSERT_TRUE(sch) << error;
        // The files are square and centred on the sapling in x and z, which fixes the size: an
        // offset of -3 gives k = 3 and a width of 7. An even width would have no middle column to
        // stand on the sapling.
        const int k = -f.offset.x;
        EXPECT_EQ(sch->size.x, 2 * k + 1);
        EXPECT_EQ(sch->size.z, 2 * k + 1);
        // The mask strips flag bits from the byte. Every layer must carry the full value 127, so
        // that no horizontal slice is left out at random and the tree cannot lose a part of its
        // height.
        for (uint8_t level : sch->yslice_prob) EXPECT_EQ(level & SCHEMATIC_PROB_MASK, 127);
        const Pos centre{k, -f.offset.y, k};
        ASSERT_LT(centre.y, sch->size.y);
        int placed = 0;
        for (int z = 0; z < sch->size.z; ++z)
            for (int y = 0; y < sch->size.y; ++y)
                for (int x = 0; x < sch->size.x; ++x) {
                    // One index addresses the parallel lists of ids and probabilities, and the id
                    // in turn selects the name. Size and cell order thus have to agree with the
                    // decoder, which is why index is used instead of local arithmetic.
                    const size_t i = sch->index(x, y, z);
                    const std::string& name = sch->names[sch->ids[i]];
                    const bool forced = sch->probs[i] & SCHEMATIC_FORCE_PLACE;
                    const Pos rel = Pos{x, y, z} + f.offset;  // from the sapling
                    // The centre is the one cell that must overwrite, because the sapling still
                    // stands there while the schematic is placed. Without the force flag the
                    // sapling would remain under a crown without its lowest trunk block.
                    if (Pos{x, y, z} == centre) {
                        EXPECT_EQ(name, f.centre_kind);
                        EXPECT_TRUE(forced);
                        EXPECT_EQ(sch->probs[i] & SCHEMATIC_PROB_MASK, 127);
                        continue;
                    }
                    EXPECT_FALSE(forced) << pos_to_string(rel);
                    // A cell of probability 0 is not placed, so its name and position do not
                    // matter. The bottom layer of the apple file depends on this: its cells lie at
                    // y = -1 relative to the sapling, below the volume that begins at 1.
                    if ((sch->probs[i] & SCHEMATIC_PROB_MASK) == 0) continue;
                    ++placed;
                    EXPECT_TRUE(s().registry().find_node(name)) << name;
                    // Checking the height is enough, since the width was fixed above and equals
                    // the volume's width in each row of the table. A block outside would grow into
                    // cells that were not tested for protection when the sapling was placed.
                    EXPECT_TRUE(rel.y >= f.volume_lo.y && rel.y <= f.volume_hi.y)
                        << name << " at " << pos_to_string(rel) << " outside the growth volume";
                }
        EXPECT_GT(placed, 1);
    }
}

TEST_F(TreesTest, SchematicTreesReplaceTheSaplingAndFillOnlyFreeCellsOfTheirVolume) {
    struct Grow {
        const char* sapling;
        // Holds a copy of the generator taken from the table when the row is built. This fixture
        // replaces none of them, so the real ones run.
        std::function<void(Pos)> fn;
        const char* file;  // the row of FILES
    };
    const Grow grows[] = {
        {"default:sapling", d().grow_new_apple_tree, "apple_tree_from_sapling.qdf"},
        {"default:junglesapling", d().grow_new_jungle_tree, "jungle_tree_from_sapling.qdf"},
        {"default:emergent_jungle_sapling", d().grow_new_emergent_jungle_tree,
         "emergent_jungle_tree_from_sapling.qdf"},
        {"default:pine_sapling", d().grow_new_pine_tree, "pine_tree_from_sapling.qdf"},
        {"default:pine_sapling", d().grow_new_snowy_pine_tree, "snowy_pine_tree_from_sapling.qdf"},
        {"default:acacia_sapling", d().grow_new_acacia_tree, "acacia_tree_from_sapling.qdf"},
        {"default:aspen_sapling", d().grow_new_aspen_tree, "aspen_tree_from_sapling.qdf"},
        {"default:bush_sapling", d().grow_bush, "bush.qdf"},
        {"default:blueberry_bush_sapling", d().grow_blueberry_bush, "blueberry_bush.qdf"},
        {"default:acacia_bush_sapling", d().grow_acacia_bush, "acacia_bush.qdf"},
        {"default:pine_bush_sapling", d().grow_pine_bush, "pine_bush.qdf"},
        {"default:large_cactus_seedling", d().grow_large_cactus, "large_cactus.qdf"},
    };
    for (const Grow& gr : grows) {
        // Finds the expectations by file name, so volumes and centre kinds are written down once
        // for both tests. The check after the loop stops a misspelt name before the pointer is
        // followed.
        const FileRow* row = nullptr;
        for (const FileRow& f : FILES)
            if (std::string(f.file) == gr.file) row = &f;
        ASSERT_TRUE(row);
        // Several rounds are run because schematics may leave out cells at random and pines pick
        // among sizes. The limits checked below must hold for each outcome, whichever was drawn.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(gr.file) + " round " + std::to_string(round));
            const Pos p{0, 0, 0};
            g.fill(Pos{-6, 0, -6}, Pos{6, 40, 6}, "air");
            // The ground is restored down to y = -6, one layer below the deepest volume, which
            // begins at -5 for the emergent jungle tree. The comparison further down can then
            // expect dirt under y = 0 everywhere.
            g.fill(Pos{-6, -6, -6}, Pos{6, -1, 6}, "default:dirt");
            put(p, gr.sapling);
            // An obstacle in the crown stays, being no free cell.
            const Pos obstacle = p + Pos{1, row->volume_hi.y, 0};
            // The stone sits at the top layer of the volume, one cell beside the centre column,
            // for instance at (1, 6, 0) for the apple tree. It is left out of the scan below, as
            // it matches neither air nor dirt.
            put(obstacle, "default:stone");
            gr.fn(p);
            EXPECT_EQ(at(p), row->centre_kind);
            EXPECT_EQ(at(obstacle), "default:stone");
            for (int z = -6; z <= 6; ++z)
                for (int y = -6; y <= 40; ++y)
                    for (int x = -6; x <= 6; ++x) {
                        const Pos r{x, y, z};
                        if (r == Pos{0, 0, 0} || r == obstacle) continue;
                        const std::string now = at(p + r);
                        const bool inside =
                            x >= row->volume_lo.x && x <= row->volume_hi.x && y >= row->volume_lo.y &&
                            y <= row->volume_hi.y && z >= row->volume_lo.z && z <= row->volume_hi.z;
                        const std::string before = y < 0 ? "default:dirt" : "air";
                        // Inside the volume above ground the scan accepts whatever is found, since
                        // cells may be dropped at random. Outside it each cell must be unchanged;
                        // a fatal check ends the test at the first difference instead of reporting
                        // thousands.
                        if (!inside) {
                            ASSERT_EQ(now, before) << pos_to_string(r);
                        }
                        // This matters for volumes that reach below the sapling, such as those of
                        // the emergent jungle tree and the large cactus. Their lower blocks are
                        // not forced and so may not replace dirt.
                        if (y < 0) {
                            ASSERT_EQ(now, "default:dirt") << "ground is not free";
                        }
                    }
        }
    }
}

TEST_F(TreesTest, PinesOfOtherMapGeneratorsComeInTwoSizesAndSnowyOnesNearSnow) {
    std::set<int> heights;
    bool snow_on_plain = false, snow_on_snowy = false;
    for (int round = 0; round < 24; ++round) {
        // Odd rounds are snowy, which gives each kind twelve trees. That many are needed since the
        // size is drawn anew each time and both sizes have to turn up among the plain pines.
        const bool snowy = round % 2 == 1;
        g.fill(Pos{-3, 0, -3}, Pos{3, 20, 3}, "air");
        put({0, 0, 0}, "default:pine_sapling");
        if (snowy) d().grow_new_snowy_pine_tree({0, 0, 0});
        else d().grow_new_pine_tree({0, 0, 0});
        int top = 0;
        while (at({0, top + 1, 0}) == "default:pine_tree") ++top;
        if (!snowy) heights.insert(top);
        // The scan covers the full width of the pine files, 2 cells to each side, and goes above
        // the volume's top at 14. Finding one snow block anywhere is enough to set the flag for
        // that kind.
        for (int y = 0; y <= 20; ++y)
            for (int z = -2; z <= 2; ++z)
                for (int x = -2; x <= 2; ++x)
                    if (at({x, y, z}) == "default:snow") (snowy ? snow_on_snowy : snow_on_plain) = true;
    }
    EXPECT_EQ(heights.size(), 2u);
    EXPECT_FALSE(snow_on_plain);
    EXPECT_TRUE(snow_on_snowy);
}

// --- placing a sapling ------------------------------------------------------------------

class PlaceTest : public TreesTest {
protected:
    PlaceTest() {
        Registry& reg = s().registry();
        PackageScope scope(reg);
        // A block that can be built over, used to check that a sapling pointed at it takes its
        // cell rather than the one in front.
        NodeDef tall;
        tall.name = "test:tall_grass";
        tall.buildable_to = true;
        tall.walkable = false;
        reg.register_node(tall);
        NodeDef keeper;
        keeper.name = "test:keeper_sapling";
        keeper.after_place_node = [this](Pos, const ObjectRef&, ItemStack&, const PointedThing&) {
            return keep_item;
        };
        reg.register_node(keeper);
    }
    // The apple sapling's own arguments.
    ItemStack place(ItemStack stack, Pos under, Pos above, const ObjectRef& who,
                    const std::string& kind = "default:sapling") {
        // Calls the placing rule directly, without the player action around it, so a test sees the
        // returned stack itself and can pass an empty placer.
        return d().sapling_on_place(std::move(stack), who, PointedThing::node(under, above), kind,
                                    Pos{-3, 1, -3}, Pos{3, 6, 3}, 4);
    }
    bool keep_item = false;
};

TEST_F(PlaceTest, APlacedSaplingTakesOneItemLogsAndStartsItsTimer) {
    // The rule returns what is left and the caller must keep it: five items go in, four come back.
    // The same result is passed on to the later placements, which brings it down to three.
    ItemStack left = place(ItemStack("default:sapling", 5), {0, -1, 0}, {0, 0, 0}, ann);
    EXPECT_EQ(left, ItemStack("default:sapling", 4));
    EXPECT_EQ(at({0, 0, 0}), "default:sapling");
    EXPECT_EQ(w().get_node({0, 0, 0}).param2, 0);
    EXPECT_TRUE(w().get_node_timer({0, 0, 0}).is_started());
    EXPECT_TRUE(g.logged("ann places node default:sapling at (0,0,0)"));

    // Pointing at a block that can be built over puts the sapling in its place.
    put({3, 0, 0}, "test:tall_grass");
    left = place(left, {3, 0, 0}, {3, 1, 0}, ann);
    EXPECT_EQ(at({3, 0, 0}), "default:sapling");
    EXPECT_EQ(at({3, 1, 0}), "air");
    EXPECT_EQ(left.count(), 3u);

    // In front of a solid face that is taken: nothing.
    put({6, 0, 0}, "default:stone");
    put({6, 1, 0}, "default:stone");
    // The pointed block is solid and the cell in front of it is taken, so there is no target. The
    // stack has to come back equal, count included, as nothing was placed.
    EXPECT_EQ(place(left, {6, 0, 0}, {6, 1, 0}, ann), left);
}

TEST_F(PlaceTest, PlacedByNoPlayerItStillGrowsItsSapling) {
    ItemStack left = place(ItemStack("default:sapling", 2), {0, -1, 0}, {0, 0, 0}, ObjectRef());
    EXPECT_EQ(at({0, 0, 0}), "default:sapling");
    EXPECT_EQ(left.count(), 1u);
    // The leading blank is what remains of the message when the placer has no name. A missing
    // player must not stop the placement, the log entry or the use of one item.
    EXPECT_TRUE(g.logged(" places node default:sapling at (0,0,0)"));
}

TEST_F(PlaceTest, ProtectionOfTheCellOrOfTheGrowthVolumeRefusesThePlacement) {
    std::vector<std::string> violations;
    s().routines().register_on_protection_violation(
        [&](Pos p, const std::string& who) { violations.push_back(who + " " + pos_to_string(p)); });
    struct Case {
        const char* what;
        // Exactly one cell is protected per case. With an interval of 4 the volume is tested at
        // sample points such as (3, 6, -3) and (0, 1, 3), not cell by cell, so a lone protected
        // cell at (1, 2, 1) goes unnoticed and the sapling is placed.
        Pos protected_rel;  // from the target cell
        bool chat;
    };
    const Case cases[] = {
        {"the cell itself", {0, 0, 0}, false},
        {"a top corner of the volume", {3, 6, -3}, true},
        {"a sample inside the volume", {0, 1, 3}, true},
        {"between the samples", {1, 2, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pos target{0, 0, 0};
        violations.clear();
        put(target, "air");
        // Chat lines pile up over the cases, so the number before the placement is kept and only
        // the increase is judged. The target cell is emptied for the same reason: an earlier case
        // may have left something there.
        const size_t chats_before = g.chat_lines("ann").size();
        s().routines().is_protected = [&](Pos p, const std::string& who) {
            return who == "ann" && p == target + c.protected_rel;
        };
        ItemStack stack("default:sapling", 3);
        ItemStack left = place(stack, target.below(), target, ann);
        const bool refused = std::string(c.what) != "between the samples";
        if (!refused) {
            EXPECT_EQ(at(target), "default:sapling");
            continue;
        }
        EXPECT_EQ(left, stack);
        EXPECT_EQ(at(target), "air");
        // The violation is reported at the target cell in both kinds of refusal, even when the
        // protected cell is far up in the volume. The chat line, in contrast, is sent just for the
        // volume, where the player could not see the cause.
        EXPECT_EQ(violations, std::vector<std::string>{"ann (0,0,0)"});
        std::vector<std::string> chats = g.chat_lines("ann");
        ASSERT_EQ(chats.size(), chats_before + (c.chat ? 1 : 0));
        if (c.chat) {
            EXPECT_EQ(chats.back(), "ann Apple Tree Sapling will intersect protection on growth.");
        }
    }
}

TEST_F(PlaceTest, CreativePlacingAndTrueFromThePlaceCallbacksKeepTheItem) {
    struct Case {
        const char* what;
        // Any one of the three answers is enough to keep the item. Each row after the first turns
        // on a single one, so three items stay three there, while the plain row goes down to two.
        bool creative, after_place_keeps, hook_keeps;
        uint32_t left;
    };
    const Case cases[] = {
        {"plain", false, false, false, 2},
        {"creative", true, false, false, 3},
        {"after-place says keep", false, true, false, 3},
        {"a place hook says keep", false, false, true, 3},
    };
    bool hook_answer = false;
    std::vector<std::string> hook_saw;
    s().callbacks().register_on_placenode([&](Pos p, const Node& n, const ObjectRef&,
                                              const Node& old, const ItemStack& st,
                                              const PointedThing&) {
        // The text gathers the new block, the block it replaced and the stack as the hook saw it.
        // The expected count of 3 shows that hooks run before an item is taken.
        hook_saw.push_back(pos_to_string(p) + " " + n.name + " over " + old.name + " from " +
                           st.to_string());
        return hook_answer;
    });
    int x = -9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s().routines().is_creative_enabled = [&](const std::string&) { return c.creative; };
        // These assignments feed the callbacks registered earlier, which read them when called.
        // They have to be made before place runs in the same round.
        keep_item = c.after_place_keeps;
        hook_answer = c.hook_keeps;
        hook_saw.clear();
        const Pos target{x, 0, 0};
        x += 3;
        ItemStack left = place(ItemStack("test:keeper_sapling", 3), target.below(), target, ann,
                               "test:keeper_sapling");
        EXPECT_EQ(left.count(), c.left);
        EXPECT_EQ(at(target), "test:keeper_sapling");
        EXPECT_EQ(hook_saw, std::vector<std::string>{pos_to_string(target) +
                                                     " test:keeper_sapling over air from "
                                                     "test:keeper_sapling 3"});
    }
}

TEST_F(PlaceTest, ThePlayersRightClickPlacesThroughTheSaplingsOwnCallback) {
    ann.set_wielded_item(ItemStack("default:sapling", 2));
    // Goes through the full player action, so the kind's registered on_place must reach the
    // placing rule, and the stack it returns must end up in the player's hand.
    ASSERT_TRUE(s().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    EXPECT_EQ(at({0, 0, 0}), "default:sapling");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:sapling", 1));
}

// --- old saplings -----------------------------------------------------------------------

TEST_F(TreesTest, SaplingsOfSectionsStoredBeforeTimersExistedGetOneOnce) {
    Env& env = s().env();
    // The record says that the action has been known since game time 100. A section is then judged
    // by its own stored time: 150 is later, so the action is skipped, and 50 is earlier, so it
    // runs.
    env.load_lbm_record("100 default:convert_saplings_to_node_timer\n");
    s().clocks().game_time = 200;
    const Pos sp{0, 0, 0};  // the section of the cells below
    // Order matters here: the first five kinds are those the conversion covers, and the last two
    // are there to show that it leaves other saplings alone. The index test further down depends
    // on this split.
    const std::vector<std::string> kinds = {
        "default:sapling", "default:junglesapling", "default:pine_sapling",
        "default:acacia_sapling", "default:aspen_sapling", "default:bush_sapling",
        "default:emergent_jungle_sapling"};
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Pos p{static_cast<int>(i) * 2, 0, 0};
        put(p, kinds[i]);
        // Setting a sapling starts its timer, so it is stopped to imitate one stored without a
        // timer. The seven stand at x = 0, 2, up to 12.
        w().get_node_timer(p).stop();
    }
    env.on_section_loaded(sp, 150);  // stored after the action came: untouched
    g.step(0.1);
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_FALSE(w().get_node_timer({static_cast<int>(i) * 2, 0, 0}).is_started());
    env.on_section_loaded(sp, 50);
    // The step gives the server a chance to run what the loading of the section called for; the
    // results are read after it.
    g.step(0.1);
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        const NodeTimer t = w().get_node_timer({static_cast<int>(i) * 2, 0, 0});
        // True for indexes 0 to 4, so the bush and emergent jungle saplings must stay without a
        // timer. Converted ones get a whole number of seconds in the same range of 300 to 1500 as
        // a newly set sapling.
        const bool converted = i < 5;
        EXPECT_EQ(t.is_started(), converted);
        if (converted) {
            EXPECT_GE(t.get_timeout(), 300);
            EXPECT_LE(t.get_timeout(), 1500);
            EXPECT_EQ(t.get_timeout(), static_cast<int>(t.get_timeout()));
        }
    }
}

}  // namespace
}  // namespace tessera
