// Radius and area queries answer from a position index: whatever moved the objects (motion,
// set_pos, attachments, additions, removals), they give what a scan of the whole table gives,
// in the table's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/random.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

class ObjectQueryTest : public ObjectsTest {
protected:
    std::vector<uint32_t> ids(const std::vector<ObjectRef>& refs) {
        std::vector<uint32_t> out;
        for (const ObjectRef& r : refs) out.push_back(r.id());
        return out;
    }
    // The scan the index stands in for.
    std::vector<uint32_t> scan_radius(Vec3 c, double radius) {
        std::vector<uint32_t> out;
        for (const ObjectRef& o : objects->all_objects()) {
            const Vec3 d = *o.get_pos() - c;
            if (d.dot(d) <= radius * radius) out.push_back(o.id());
        }
        return out;
    }
    std::vector<uint32_t> scan_area(Vec3 lo, Vec3 hi) {
        std::vector<uint32_t> out;
        for (const ObjectRef& o : objects->all_objects()) {
            const Vec3 p = *o.get_pos();
            if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
                p.z <= hi.z)
                out.push_back(o.id());
        }
        return out;
    }
    // The largest distance on one axis from `p` to the nearest point of the segment, scaled by
    // the reach of each axis: convex along the segment, so its least value is found by
    // narrowing the range (a check of the grid independent of its own test).
    static double reach_distance(Vec3 a, Vec3 b, Vec3 p, Vec3 reach) {
        auto at = [&](double t) {
            const Vec3 q = a + (b - a) * t - p;
            auto part = [](double off, double r) {
                return r > 0 ? std::abs(off) / r : (off == 0 ? 0 : 1e300);
            };
            return std::max({part(q.x, reach.x), part(q.y, reach.y), part(q.z, reach.z)});
        };
        double lo = 0, hi = 1;
        for (int i = 0; i < 200; ++i) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (at(m1) <= at(m2))
                hi = m2;
            else
                lo = m1;
        }
        return std::min({at(lo), at(0), at(1)});
    }
    // Segment visits: each object near enough exactly once, none clearly beyond the reach.
    void expect_segment_like_scan(Vec3 a, Vec3 b, Vec3 reach) {
        std::vector<uint32_t> seen;
        objects->visit_near_segment(a, b, reach,
                                    [&](uint32_t id, Vec3 pos, const ObjectProperties&) {
                                        seen.push_back(id);
                                        EXPECT_EQ(pos, *objects->get(id).get_pos());
                                    });
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "visited twice";
        for (const ObjectRef& o : objects->all_objects()) {
            const double d = reach_distance(a, b, *o.get_pos(), reach);
            const bool visited = std::binary_search(seen.begin(), seen.end(), o.id());
            if (d < 1 - 1e-6) {
                EXPECT_TRUE(visited) << "missed #" << o.id() << " at " << d;
            }
            if (d > 1 + 1e-6) {
                EXPECT_FALSE(visited) << "visited #" << o.id() << " at " << d;
            }
        }
    }
    void expect_same_as_scan(PcgRandom& rng) {
        auto coord = [&] { return rng.next(-4000, 4000) / 100.0; };
        for (int q = 0; q < 40; ++q) {
            const Vec3 c{coord(), coord() / 4, coord()};
            const double radius = rng.next(0, 2000) / 100.0;
            ASSERT_EQ(ids(objects->objects_inside_radius(c, radius)), scan_radius(c, radius))
                << "radius " << radius;
            // Radii too wide for the index cells, answered by the buckets, looked up one by one
            // or (wider still) walked.
            const double wide = rng.next(6000, 40000) / 100.0;
            ASSERT_EQ(ids(objects->objects_inside_radius(c * 4, wide)), scan_radius(c * 4, wide))
                << "radius " << wide;
            const Vec3 other{coord(), coord() / 4, coord()};
            ASSERT_EQ(
                ids(objects->objects_in_area(c, other)),
                scan_area(
                    {std::min(c.x, other.x), std::min(c.y, other.y), std::min(c.z, other.z)},
                    {std::max(c.x, other.x), std::max(c.y, other.y), std::max(c.z, other.z)}));
            // Segments short and long, flat on some axes or a point; reaches as rays use them.
            const Vec3 reaches[] = {{3, 3, 3}, {0.3, 1.77, 0.3}, {0, 0, 0}, {6, 0.5, 6}};
            Vec3 end = other;
            if (q % 5 == 1) end.y = c.y;
            if (q % 5 == 2) end = {c.x, c.y, other.z};
            if (q % 5 == 3) end = c;
            if (q % 5 == 4) end = c + (other - c) * 3;
            expect_segment_like_scan(c, end, reaches[q % 4]);
        }
    }
};

TEST_F(ObjectQueryTest, QueriesMatchAScanWhateverMovedTheObjects) {
    PcgRandom rng(3);
    auto coord = [&] { return rng.next(-3000, 3000) / 100.0; };
    std::vector<ObjectRef> made;
    for (int i = 0; i < 300; ++i) {
        ObjectRef o = objects->add_entity({coord(), rng.next(0, 800) / 100.0, coord()},
                                          i % 2 ? "test:body" : "test:recorder");
        // The bodies walk; the others fly freely, fast enough to cross index cells.
        const double speed = i % 2 ? 2 : 40;
        o.set_velocity({rng.next(-10, 10) / 10.0 * speed, 0, rng.next(-10, 10) / 10.0 * speed});
        o.set_acceleration({0, -9.81, 0});
        made.push_back(o);
    }
    expect_same_as_scan(rng);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        objects->step(0.5);  // motion: the free ones cross several index cells
        expect_same_as_scan(rng);
        for (int i = 0; i < 20; ++i) made[rng.next(0, 299)].set_pos({coord(), 1, coord()});
        expect_same_as_scan(rng);
        // Attached objects follow their parents.
        made[rng.next(0, 149) * 2].set_attach(made[rng.next(0, 149) * 2 + 1], "", {0, 2, 0});
        made[rng.next(0, 299)].remove();
        objects->add_entity({coord(), 2, coord()}, "test:recorder");
        expect_same_as_scan(rng);
    }
}

TEST_F(ObjectQueryTest, AWorldAtRestKeepsItsIndex) {
    ObjectRef body = objects->add_entity({0, 0, 0}, "test:body");
    body.set_acceleration({0, -9.81, 0});
    ObjectRef still = objects->add_entity({5, 3, 5}, "test:recorder");  // floats, not moving
    for (int i = 0; i < 20; ++i) objects->step(0.1);                    // the body lands and rests
    ASSERT_EQ(objects->objects_inside_radius({0, 0, 0}, 1).size(), 1u);
    const uint64_t builds = objects->position_index_builds();
    const uint64_t moves = objects->position_index_moves();
    for (int i = 0; i < 5; ++i) {
        objects->step(0.1);
        EXPECT_EQ(objects->objects_inside_radius({0, 0, 0}, 1).size(), 1u);
    }
    EXPECT_EQ(objects->position_index_moves(), moves);
    // What moves to another grid cell moves its one entry; the grid is not made again.
    still.set_velocity({20, 0, 0});
    objects->step(0.5);
    EXPECT_EQ(ids(objects->objects_inside_radius({15, 3, 5}, 1)),
              std::vector<uint32_t>{still.id()});
    EXPECT_EQ(objects->position_index_moves(), moves + 1);
    still.set_pos({-40, 3, 5});
    EXPECT_EQ(ids(objects->objects_inside_radius({-40, 3, 5}, 1)),
              std::vector<uint32_t>{still.id()});
    EXPECT_EQ(objects->position_index_moves(), moves + 2);
    EXPECT_EQ(objects->position_index_builds(), builds);
}

TEST_F(ObjectQueryTest, EdgesOfTheQueries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ObjectRef a = objects->add_entity({8, 0, 0}, "test:recorder");  // on a cell border
    ObjectRef far = objects->add_entity({1e300, 0, -1e300}, "test:recorder");
    ObjectRef broken = objects->add_entity({nan, 0, 0}, "test:recorder");
    // Exactly at the radius, across the border.
    EXPECT_EQ(ids(objects->objects_inside_radius({0, 0, 0}, 8)), std::vector<uint32_t>{a.id()});
    EXPECT_EQ(ids(objects->objects_inside_radius({8.5, 0, 0}, 0.5)), std::vector<uint32_t>{a.id()});
    EXPECT_TRUE(objects->objects_inside_radius({0, 0, 0}, 7.999).empty());
    // A radius too large for the index, negative or not a number: as a scan.
    EXPECT_EQ(ids(objects->objects_inside_radius({0, 0, 0}, 1e301)),
              (std::vector<uint32_t>{a.id(), far.id()}));
    EXPECT_EQ(ids(objects->objects_inside_radius({8, 0, 0}, -1)), std::vector<uint32_t>{a.id()});
    EXPECT_TRUE(objects->objects_inside_radius({0, 0, 0}, nan).empty());
    EXPECT_TRUE(objects->objects_inside_radius({nan, 0, 0}, 5).empty());
    EXPECT_EQ(ids(objects->objects_in_area({8, 0, 0}, {8, 0, 0})), std::vector<uint32_t>{a.id()});
    // A segment ending exactly at the reach from a position on a cell border, from either side.
    std::vector<uint32_t> near;
    auto visit = [&](uint32_t id, Vec3, const ObjectProperties&) { near.push_back(id); };
    objects->visit_near_segment({5, 0, 0}, {0, 0, 0}, {3, 3, 3}, visit);
    objects->visit_near_segment({11, 3, 0}, {20, 3, 0}, {3, 3, 3}, visit);
    objects->visit_near_segment({4.9, 0, 0}, {0, 0, 0}, {3, 3, 3}, visit);
    objects->visit_near_segment({0, 0, 0}, {nan, 0, 0}, {3, 3, 3}, visit);
    EXPECT_EQ(near, (std::vector<uint32_t>{a.id(), a.id()}));
    EXPECT_EQ(ids(objects->objects_in_area({1e299, -1, -1e301}, {1e301, 1, -1e299})),
              std::vector<uint32_t>{far.id()});
    (void)broken;
}

}  // namespace
}  // namespace tessera::testing_objects
