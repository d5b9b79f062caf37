#include "engine/objects/motion.h"

#include "engine/objects/player.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

using MotionTest = ObjectsTest;

constexpr Vec3 GRAVITY{0, -9.81, 0};

// A "test:body": box from -0.5 to 0.5 in height, 0.6 across; stepheight 0.6.
ObjectRef body(ObjectTable& t, Vec3 pos) {
    ObjectRef b = t.add_entity(pos, "test:body");
    b.set_acceleration(GRAVITY);
    return b;
}

TEST_F(MotionTest, FallingObjectLandsOnTopOfTheGround) {
    ObjectRef b = body(*objects, {0.25, 5, 0.75});
    steps(10);
    EXPECT_FALSE(recorder(b)->last_move.touching_ground);
    EXPECT_LT(b.get_velocity()->y, 0);
    steps(40);
    const MoveResult& m = recorder(b)->last_move;
    EXPECT_TRUE(m.touching_ground);
    EXPECT_FALSE(m.standing_on_object);
    EXPECT_EQ(b.get_velocity()->y, 0);
    EXPECT_EQ(*b.get_pos(), Vec3(0.25, 0, 0.75));  // box bottom on the ground's top face
}

TEST_F(MotionTest, NonPhysicalObjectsFlyThroughBlocks) {
    ObjectRef a = objects->add_entity({0, 1, 0}, "test:recorder");
    a.set_velocity({0, -10, 0});
    objects->step(1.0);
    EXPECT_EQ(*a.get_pos(), Vec3(0, -9, 0));
    EXPECT_FALSE(recorder(a)->last_move.collides);
}

TEST_F(MotionTest, WallStopsHorizontalMotion) {
    set({3, 0, 0}, "test:stone");
    set({3, 1, 0}, "test:stone");
    ObjectRef b = body(*objects, {0, 0, 0});
    b.set_velocity({2, 0, 0});
    bool saw_wall = false;
    for (int i = 0; i < 40; ++i) {
        objects->step(0.05);
        for (const Collision& c : recorder(b)->last_move.collisions)
            if (c.axis == 0) {
                saw_wall = true;
                EXPECT_EQ(c.type, Collision::Type::Node);
                EXPECT_EQ(c.node_pos, Pos(3, 0, 0));
                EXPECT_EQ(c.old_velocity.x, 2);
                EXPECT_EQ(c.new_velocity.x, 0);
            }
    }
    EXPECT_TRUE(saw_wall);
    EXPECT_NEAR(b.get_pos()->x, 2.2, 1e-9);  // the box's face against the wall
    EXPECT_EQ(b.get_velocity()->x, 0);
    EXPECT_EQ(b.get_pos()->y, 0);
}

TEST_F(MotionTest, StepHeightClimbsASlabButNotABlock) {
    set({2, 0, 0}, "test:slab");   // top at 0.0: half a cell above the ground
    set({2, 0, 4}, "test:stone");  // a whole cell
    ObjectRef climber = body(*objects, {0, 0, 0});
    ObjectRef stopped = body(*objects, {0, 0, 4});
    steps(5);
    climber.set_velocity({1, 0, 0});
    stopped.set_velocity({1, 0, 0});
    steps(40);  // 2 s at 1 cell/s
    EXPECT_NEAR(climber.get_pos()->x, 2, 1e-9);
    EXPECT_EQ(climber.get_pos()->y, 0.5);
    EXPECT_TRUE(recorder(climber)->last_move.touching_ground);
    EXPECT_NEAR(stopped.get_pos()->x, 1.2, 1e-9);
    EXPECT_EQ(stopped.get_pos()->y, 0);
}

TEST_F(MotionTest, RestingObjectFallsWhenTheGroundGoes) {
    ObjectRef b = body(*objects, {0, 0, 0});
    steps(10);
    EXPECT_EQ(b.get_pos()->y, 0);
    world->remove_node({0, -1, 0});
    steps(20);
    EXPECT_EQ(b.get_pos()->y, -1);
    EXPECT_TRUE(recorder(b)->last_move.touching_ground);
}

// A resting object is woken by writes near its box, wherever the section borders fall: the
// cell it stands on may lie in the section below (its box ends on the border) or, for a box
// across a border, in the section beside the one holding its position.
TEST_F(MotionTest, RestingObjectFallsWhenItsSupportIsDugAcrossSectionBorders) {
    struct Case {
        const char* what;
        Vec3 at;                   // where the body rests
        std::vector<Pos> support;  // stone cells it stands on (placed first, beside the ground)
        std::vector<Pos> dug;      // dug one step apart, after it came to rest
        double fallen_to;          // its height afterwards
    };
    const Case cases[] = {
        {"next to the dug block in its own section", {5, 4, 5}, {{5, 3, 5}}, {{5, 3, 5}}, 0},
        {"on the top layer of the section below", {3, 0, 3}, {}, {{3, -1, 3}}, -1},
        {"across a section border, the last support dug beside its own section",
         {15.5, 4, 8}, {{15, 3, 8}, {16, 3, 8}}, {{16, 3, 8}, {15, 3, 8}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Pos p : c.support) set(p, "test:stone");
        ObjectRef b = body(*objects, c.at);
        steps(10);
        ASSERT_EQ(*b.get_pos(), c.at);
        for (Pos p : c.dug) {
            // The body is at rest before each write: only the write can set it moving.
            steps(5);
            ASSERT_EQ(*b.get_pos(), c.at);
            world->remove_node(p);
        }
        steps(30);
        EXPECT_EQ(b.get_pos()->y, c.fallen_to);
        EXPECT_TRUE(recorder(b)->last_move.touching_ground);
        b.remove();
    }
}

TEST_F(MotionTest, ObjectLandsOnAnotherColliding) {
    ObjectRef below = body(*objects, {0, 0, 0});
    ObjectRef above = body(*objects, {0, 3, 0});
    steps(40);
    EXPECT_EQ(above.get_pos()->y, 1);
    const MoveResult& m = recorder(above)->last_move;
    EXPECT_TRUE(m.touching_ground);
    EXPECT_TRUE(m.standing_on_object);
    ASSERT_FALSE(m.collisions.empty());
    EXPECT_EQ(m.collisions[0].type, Collision::Type::Object);
    EXPECT_EQ(m.collisions[0].object, below);
}

TEST_F(MotionTest, PlayersFallByTheirGravityFactor) {
    ObjectRef p = objects->add_player("ann", {0, 3, 0});
    ObjectRef floating = objects->add_player("bob", {3, 3, 3});
    PhysicsOverride phys;
    phys.gravity = 0;
    floating.player()->set_physics_override(phys);
    steps(40);
    EXPECT_EQ(p.get_pos()->y, -0.5);
    EXPECT_EQ(floating.get_pos()->y, 3);
}

TEST_F(MotionTest, NothingMovesWhereTheMapIsNotLoaded) {
    ObjectRef b = body(*objects, {100, 5, 100});
    b.set_velocity({1, 0, 0});
    steps(10);
    EXPECT_EQ(*b.get_pos(), Vec3(100, 5, 100));
}

TEST_F(MotionTest, FixedCollisionBoxesShapeTheBlock) {
    NodeDef post;
    post.name = "test:post";
    post.collision_box.type = "fixed";
    post.collision_box.fixed = {{-0.1, -0.5, -0.1, 0.1, 1.0, 0.1}};  // reaches into the cell above
    reg.register_node(post);
    set({0, 0, 0}, "test:post");
    std::vector<Aabb> boxes;
    cell_collision_boxes(*world, {0, 0, 0}, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].max.y, 1.0);
    boxes.clear();
    cell_collision_boxes(*world, {0, 1, 0}, boxes);  // air
    EXPECT_TRUE(boxes.empty());
    cell_collision_boxes(*world, {500, 0, 0}, boxes);  // not loaded: solid
    EXPECT_EQ(boxes.size(), 1u);

    // Standing on top of the tall box.
    ObjectRef b = body(*objects, {0, 4, 0});
    steps(40);
    EXPECT_EQ(b.get_pos()->y, 1.5);
}

}  // namespace
}  // namespace tessera::testing_objects

namespace tessera::testing_objects {
namespace {

// A post with a tall collision box and an arm towards each side that joins "test:stone".
class ConnectedShapeTest : public ObjectsTest {
protected:
    ConnectedShapeTest() {
        NodeDef d;
        d.name = "test:post";
        d.drawtype = "nodebox";
        d.node_box.type = "connected";
        d.node_box.fixed = {{-0.125, -0.5, -0.125, 0.125, 0.5, 0.125}};
        d.collision_box.type = "connected";
        d.collision_box.fixed = {{-0.125, -0.5, -0.125, 0.125, 0.875, 0.125}};
        d.collision_box.connected["connect_front"] = {{-0.125, -0.5, -0.5, 0.125, 0.875, -0.125}};
        d.connects_to = {"test:stone"};
        reg.register_node(d);
    }
    // Where a body dropped from above lands (its box bottom).
    double landing_height(Vec3 at) {
        ObjectRef b = objects->add_entity(at, "test:body");
        b.set_acceleration({0, -9.81, 0});
        steps(60);
        const double y = b.get_pos()->y - 0.5;
        b.remove();
        return y;
    }
};

TEST_F(ConnectedShapeTest, ArmsCollideOnlyTowardsJoinedNeighbours) {
    set({0, 0, 0}, "test:post");
    EXPECT_NEAR(landing_height({0, 3, 0}), 0.875, 1e-9);  // the post alone
    // Over the front edge: a joined stone neighbour adds the tall arm under the body ...
    set({0, 0, -1}, "test:stone");
    EXPECT_NEAR(landing_height({0, 3, -0.75}), 0.875, 1e-9);
    // ... a neighbour of a kind it does not join leaves only the neighbour's own top.
    set({0, 0, -1}, "test:sand");
    EXPECT_NEAR(landing_height({0, 3, -0.75}), 0.5, 1e-9);

    std::vector<Aabb> boxes;
    set({0, 0, -1}, "test:stone");
    cell_collision_boxes(*world, {0, 0, 0}, boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].min, Vec3(-0.125, -0.5, -0.5));
}

}  // namespace
}  // namespace tessera::testing_objects
