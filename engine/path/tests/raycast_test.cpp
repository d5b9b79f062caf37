#include <cmath>
#include <limits>

#include "engine/path/tests/path_fixture.h"

namespace tessera::testing_path {
namespace {

using RaycastTest = PathTest;

// A block hit as a test expects it.
struct NodeHit {
    Pos under, above;
    Vec3 point, normal;
};

void expect_node_hits(const std::vector<RayHit>& hits, const std::vector<NodeHit>& want,
                      const std::string& label) {
    ASSERT_EQ(hits.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(label + ", hit " + std::to_string(i));
        EXPECT_EQ(hits[i].type, RayHit::Type::Node);
        EXPECT_EQ(hits[i].under, want[i].under);
        EXPECT_EQ(hits[i].above, want[i].above);
        EXPECT_NEAR(hits[i].intersection_point.distance(want[i].point), 0, 1e-9);
        EXPECT_EQ(hits[i].intersection_normal, want[i].normal);
    }
}

TEST_F(RaycastTest, HitsComeInOrderWithTheFaceTheSegmentCameThrough) {
    fill({2, 0, 0}, {2, 0, 0}, "test:stone");
    fill({4, 0, 0}, {4, 0, 0}, "test:stone");
    fill({0, -2, 0}, {0, -2, 0}, "test:stone");
    // Through the edge at (0.5, 0.5): x is crossed before y, so (0, 1, 0) is never entered.
    fill({1, 5, 0}, {1, 6, 0}, "test:stone");
    fill({0, 6, 0}, {0, 6, 0}, "test:stone");
    fill({2, 7, 0}, {2, 7, 0}, "test:stone");
    // Through the corner at (0.5, 0.5, 0.5) above: x, then y, then z.
    fill({1, -9, 1}, {1, -9, 2}, "test:stone");
    fill({0, -9, 2}, {0, -9, 2}, "test:stone");
    struct Case {
        const char* label;
        Vec3 from, to;
        std::vector<NodeHit> want;
    };
    const Case cases[] = {
        {"along +x",
         {0, 0, 0},
         {6, 0, 0},
         {{{2, 0, 0}, {1, 0, 0}, {1.5, 0, 0}, {-1, 0, 0}},
          {{4, 0, 0}, {3, 0, 0}, {3.5, 0, 0}, {-1, 0, 0}}}},
        {"along -x",
         {6, 0, 0},
         {0, 0, 0},
         {{{4, 0, 0}, {5, 0, 0}, {4.5, 0, 0}, {1, 0, 0}},
          {{2, 0, 0}, {3, 0, 0}, {2.5, 0, 0}, {1, 0, 0}}}},
        {"down", {0, 0, 0}, {0, -5, 0}, {{{0, -2, 0}, {0, -1, 0}, {0, -1.5, 0}, {0, 1, 0}}}},
        {"diagonal through an edge",
         {0, 5, 0},
         {3, 8, 0},
         {{{1, 5, 0}, {0, 5, 0}, {0.5, 5.5, 0}, {-1, 0, 0}},
          {{1, 6, 0}, {0, 6, 0}, {0.5, 5.5, 0}, {-1, 0, 0}},
          {{2, 7, 0}, {1, 7, 0}, {1.5, 6.5, 0}, {-1, 0, 0}}}},
        {"diagonal through a corner",
         {0, -10, 1},
         {2, -8, 3},
         {{{1, -9, 1}, {0, -9, 1}, {0.5, -9.5, 1.5}, {-1, 0, 0}},
          {{1, -9, 2}, {0, -9, 2}, {0.5, -9.5, 1.5}, {-1, 0, 0}}}},
        {"from inside a block", {4, 0, 0}, {6, 0, 0}, {{{4, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}}}},
        {"a point", {2, 0, 0}, {2, 0, 0}, {{{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) expect_node_hits(ray(c.from, c.to), c.want, c.label);
}

TEST_F(RaycastTest, TurnedBoxesAreHitOnTheBoxAndMissedBesideIt) {
    // Each ray runs along +z through the cell at the given x and y; nothing means a miss.
    struct Case {
        const char* node;
        uint8_t param2;
        double x, y;
        std::optional<double> enter_z;
    };
    const Case cases[] = {
        {"test:slab", 0, 0, -0.25, -0.5},
        {"test:slab", 0, 0, 0.25, std::nullopt},
        {"test:slab", 3, 0, 0.25, std::nullopt},  // a turn about the vertical keeps it low
        // The stair's upper quarter lies at +z at facing 0, then +x, -z, -x.
        {"test:stair", 0, -0.25, 0.25, 0.0},
        {"test:stair", 0, 0.25, 0.25, 0.0},
        {"test:stair", 1, 0.25, 0.25, -0.5},
        {"test:stair", 1, -0.25, 0.25, std::nullopt},
        {"test:stair", 2, 0.25, 0.25, -0.5},
        {"test:stair", 3, -0.25, 0.25, -0.5},
        {"test:stair", 3, 0.25, 0.25, std::nullopt},
        // Upside down: the full half on top, the quarter below at the back.
        {"test:stair", 20, 0, 0.25, -0.5},
        {"test:stair", 20, 0, -0.25, 0.0},
        // Only the low five bits count: 24..31 read as facing 0.
        {"test:stair", 25, 0.25, 0.25, 0.0},
    };
    for (const Case& c : cases) {
        set({0, 0, 0}, c.node, c.param2);
        const auto hits = ray({c.x, c.y, -3}, {c.x, c.y, 3});
        SCOPED_TRACE(std::string(c.node) + " param2 " + std::to_string(c.param2) + " at x " +
                     std::to_string(c.x) + " y " + std::to_string(c.y));
        if (!c.enter_z) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_DOUBLE_EQ(hits[0].intersection_point.z, *c.enter_z);
        EXPECT_EQ(hits[0].intersection_normal, Vec3(0, 0, -1));
        EXPECT_EQ(hits[0].under, Pos(0, 0, 0));
        EXPECT_EQ(hits[0].above, Pos(0, 0, -1));
    }
}

TEST_F(RaycastTest, TorchHangsOnEachWallSide) {
    // Where the stick stands at each wall side (x, z of its middle) and the height of its top.
    struct Side {
        double x, z, top;
    };
    const Side sides[6] = {
        {0, 0, 0.5},          // 0: from the ceiling
        {0, 0, 2 * PX},       // 1: on the floor
        {0.375, 0, 2 * PX},   // 2: against +x
        {-0.375, 0, 2 * PX},  // 3: against -x
        {0, 0.375, 2 * PX},   // 4: against +z
        {0, -0.375, 2 * PX},  // 5: against -z
    };
    for (uint8_t p2 = 0; p2 < 6; ++p2) {
        set({0, 0, 0}, "test:torch", p2);
        for (uint8_t probe = 0; probe < 6; ++probe) {
            const Side& s = sides[probe];
            const auto hits = ray({s.x, 3, s.z}, {s.x, -3, s.z});
            SCOPED_TRACE("wall side " + std::to_string(p2) + ", probe of side " +
                         std::to_string(probe));
            const bool same_place = probe == p2 || (probe < 2 && p2 < 2);
            if (!same_place) {
                EXPECT_TRUE(hits.empty());
                continue;
            }
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_DOUBLE_EQ(hits[0].intersection_point.y, sides[p2].top);
            EXPECT_EQ(hits[0].intersection_normal, Vec3(0, 1, 0));
        }
    }
}

TEST_F(RaycastTest, LiquidsOnlyWhenAskedAndNeverWhatCannotBePointedAt) {
    set({1, 0, 0}, "test:glass_pane");
    set({2, 0, 0}, "test:water");
    set({3, 0, 0}, "test:grass");
    auto unders = [](const std::vector<RayHit>& hits) {
        std::vector<Pos> out;
        for (const RayHit& h : hits) out.push_back(h.under);
        return out;
    };
    EXPECT_EQ(unders(ray({0, 0, 0}, {5, 0, 0})), (std::vector<Pos>{{3, 0, 0}}));
    EXPECT_EQ(unders(ray({0, 0, 0}, {5, 0, 0}, false, true)),
              (std::vector<Pos>{{2, 0, 0}, {3, 0, 0}}));
    // "ignore" past the loaded sections is never hit.
    EXPECT_TRUE(ray({0, 0, 40}, {0, 0, 60}).empty());
}

TEST_F(RaycastTest, ObjectsByTheirBoxesBlocksFirstAtEqualDistances) {
    set({3, 0, 0}, "test:stone");
    const uint32_t before = thing({1, 0, 0});
    const uint32_t touching = thing({2.75, 0, 0});  // its box starts on the stone's face
    const uint32_t behind = thing({4, 0.1, 0});
    const uint32_t hidden = thing({4, 0, 0});
    ObjectProperties p = *objects->get(hidden).properties();
    p.pointable = false;
    objects->get(hidden).set_properties(p);
    const uint32_t beside = thing({2, 1, 0});  // its box ends below the ray's height
    const uint32_t player = objects->add_player("sam", {6, -0.5, 0}).id();
    (void)beside;

    const auto hits = ray({0, 0.1, 0}, {8, 0.1, 0}, true);
    struct Want {
        RayHit::Type type;
        uint32_t id;
        double x;
    };
    const std::vector<Want> want = {
        {RayHit::Type::Object, before, 0.75},
        {RayHit::Type::Node, 0, 2.5},
        {RayHit::Type::Object, touching, 2.5},
        {RayHit::Type::Object, behind, 3.75},
        {RayHit::Type::Object, player, 5.7},
    };
    ASSERT_EQ(hits.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].type, want[i].type);
        if (want[i].type == RayHit::Type::Object) {
            EXPECT_EQ(hits[i].object_id, want[i].id);
        }
        EXPECT_NEAR(hits[i].intersection_point.x, want[i].x, 1e-9);
        if (i > 0) {
            EXPECT_LE(hits[i - 1].distance, hits[i].distance);
        }
    }
    EXPECT_EQ(hits[0].intersection_normal, Vec3(-1, 0, 0));
    // Without objects only the block.
    ASSERT_EQ(ray({0, 0.1, 0}, {8, 0.1, 0}).size(), 1u);
}

TEST_F(RaycastTest, ObjectsAreFoundAlongTheWholeOfALongRay) {
    const uint32_t far_one = thing({400, 400, 0});
    const uint32_t near_one = thing({3, 3, 0});
    const auto hits = ray({0, 0, 0}, {600, 600, 0}, true);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object_id, near_one);
    EXPECT_EQ(hits[1].object_id, far_one);
    EXPECT_NEAR(hits[1].distance, (400 - 0.25) * std::sqrt(2.0), 1e-6);
}

TEST_F(RaycastTest, AnObjectWhoseBoxGrewIsFoundByItsNewBox) {
    // The candidates come from the largest selection box the table holds: widening one object's
    // box must widen the search, on each axis apart.
    const uint32_t wide = thing({0, 0, 2});
    thing({20, 0, 20});
    EXPECT_TRUE(ray({-5, 0, 0}, {5, 0, 0}, true).empty());
    ObjectProperties p = *objects->get(wide).properties();
    p.selectionbox = {-0.25, -0.25, -2.5, 0.25, 0.25, 0.25};
    objects->get(wide).set_properties(p);
    auto hits = ray({-5, 0, 0}, {5, 0, 0}, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object_id, wide);
    EXPECT_NEAR(hits[0].distance, 4.75, 1e-9);
    // Beyond three cells from its position a box is not looked for.
    p.selectionbox = {-0.25, -0.25, -6, 0.25, 0.25, 0.25};
    objects->get(wide).set_properties(p);
    objects->get(wide).set_pos({0, 0, 5});
    EXPECT_TRUE(ray({-5, 0, 0}, {5, 0, 0}, true).empty());
    objects->get(wide).set_pos({0, 0, 3});
    EXPECT_EQ(ray({-5, 0, 0}, {5, 0, 0}, true).size(), 1u);
}

TEST_F(RaycastTest, LongSegmentsAreCutAndBadEndsHitNothing) {
    world->ensure_section(section_of({999, 0, 0}));
    set({999, 0, 0}, "test:stone");
    set({1001, 0, 0}, "test:stone");
    const auto cut = ray({0, 0, 0}, {2000, 0, 0});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].under, Pos(999, 0, 0));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    set({1, 0, 0}, "test:stone");
    EXPECT_TRUE(ray({0, 0, 0}, {nan, 0, 0}).empty());
    EXPECT_TRUE(ray({0, 0, 0}, {inf, 0, 0}).empty());
    EXPECT_TRUE(ray({-inf, 0, 0}, {3, 0, 0}).empty());

    // At the map's edge the ray stops where it leaves the map.
    world->ensure_section(section_of({MAP_LIMIT, 0, 0}));
    set({MAP_LIMIT, 0, 0}, "test:stone");
    const auto edge = ray({MAP_LIMIT - 5, 0, 0}, {MAP_LIMIT + 500, 0, 0});
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0].under, Pos(MAP_LIMIT, 0, 0));
    EXPECT_TRUE(ray({MAP_LIMIT + 10, 0, 0}, {MAP_LIMIT - 5, 0, 0}).empty());
}

}  // namespace
}  // namespace tessera::testing_path
