// Radius and area queries answer from a position index: whatever moved the objects (motion,
// set_pos, attachments, additions, removals), they give what a scan of the whole table gives,
// in the table's order.
#include <gtest/gtest.h>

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
            ASSERT_EQ(ids(objects->objects_in_area(c, other)),
                      scan_area({std::min(c.x, other.x), std::min(c.y, other.y),
                                 std::min(c.z, other.z)},
                                {std::max(c.x, other.x), std::max(c.y, other.y),
                                 std::max(c.z, other.z)}));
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
    for (int i = 0; i < 20; ++i) objects->step(0.1);  // the body lands and rests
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
    EXPECT_EQ(ids(objects->objects_inside_radius({15, 3, 5}, 1)), std::vector<uint32_t>{still.id()});
    EXPECT_EQ(objects->position_index_moves(), moves + 1);
    still.set_pos({-40, 3, 5});
    EXPECT_EQ(ids(objects->objects_inside_radius({-40, 3, 5}, 1)), std::vector<uint32_t>{still.id()});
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
    EXPECT_EQ(ids(objects->objects_in_area({1e299, -1, -1e301}, {1e301, 1, -1e299})),
              std::vector<uint32_t>{far.id()});
    (void)broken;
}

}  // namespace
}  // namespace tessera::testing_objects
