/*
 * Checks how a node joins its six neighbours and which boxes its shape then has. The fixture
 * registers a fence that joins by name and by group and loads a single section; tests place nodes
 * there and read back a mask of joined sides. The box test needs no world and feeds such masks
 * straight into a hand-built shape.
 */
#include "engine/world/node_shape.h"

#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

class NodeShapeTest : public ::testing::Test {
protected:
    NodeShapeTest() {
        auto node = [&](const char* name, Groups groups) {
            NodeDef d;
            d.name = name;
            d.groups = std::move(groups);
            reg.register_node(d);
        };
        node("test:stone", {});
        node("test:log", {{"tree", 1}});
        node("test:rail", {{"fence", 1}});
        NodeDef fence;
        fence.name = "test:fence";
        fence.connects_to = {"group:fence", "group:tree", "test:stone"};
        fence.groups = {{"fence", 1}};
        reg.register_node(fence);
        world.ensure_section({0, 0, 0});
    }
    uint8_t sides_at(Pos p) {
        // The definition is looked up on each call, so a later override takes effect without
        // placing the node again. The position must hold a registered node, because the result is
        // dereferenced.
        return connected_sides(world, p, *reg.find_node(world.get_node(p).name));
    }

    // The world is constructed from the registry and the logger, so both are declared before it.
    Logger logger{LogLevel::None};
    Registry reg;
    World world{reg, logger};
};

TEST_F(NodeShapeTest, SidesJoinNamedKindsAndGroups) {
    const Pos c{5, 5, 5};
    world.set_node(c, {"test:fence"});
    EXPECT_EQ(sides_at(c), 0);
    world.set_node(c + Pos{0, 0, -1}, {"test:stone"});  // by name
    world.set_node(c + Pos{-1, 0, 0}, {"test:log"});    // by group
    world.set_node(c + Pos{0, 0, 1}, {"test:rail"});
    world.set_node(c + Pos{0, 1, 0}, {"test:fence"});
    EXPECT_EQ(sides_at(c), CONNECT_FRONT | CONNECT_LEFT | CONNECT_BACK | CONNECT_TOP);

    // connect_sides narrows the sides that may join.
    reg.override_node("test:fence", [](NodeDef& d) { d.connect_sides = {"left", "back"}; });
    // The stone in front and the fence on top still match connects_to, but their sides are no
    // longer listed.
    EXPECT_EQ(sides_at(c), CONNECT_LEFT | CONNECT_BACK);
}

TEST_F(NodeShapeTest, UnloadedNeighboursJoinNothing) {
    const Pos edge{0, 0, 0};  // x - 1 lies in a section that does not exist
    world.set_node(edge, {"test:fence"});
    world.set_node(edge + Pos{1, 0, 0}, {"test:stone"});
    EXPECT_EQ(sides_at(edge), CONNECT_RIGHT);
}

TEST_F(NodeShapeTest, BoxesFollowTheJoinedSides) {
    NodeBox shape;
    shape.type = "connected";
    const Box post{-0.1, -0.5, -0.1, 0.1, 0.5, 0.1};
    const Box front{0, 0, -0.5, 0.1, 0.1, -0.1}, right{0.1, 0, 0, 0.5, 0.1, 0.1};
    const Box lone{0, 0.4, 0, 0.1, 0.5, 0.1}, no_left{-0.2, 0, 0, -0.1, 0.1, 0};
    shape.fixed = {post};
    shape.connected["connect_front"] = {front};
    shape.connected["connect_right"] = {right};
    shape.connected["disconnected"] = {lone};
    shape.connected["disconnected_left"] = {no_left};
    struct Case {
        uint8_t sides;
        std::vector<Box> want;
    };
    const Case cases[] = {
        {0, {post, no_left, lone}},
        {CONNECT_FRONT, {post, front, no_left}},
        {CONNECT_FRONT | CONNECT_RIGHT, {post, front, no_left, right}},
        {CONNECT_LEFT, {post}},
    };
    // Boxes come out as the fixed ones, then side by side with either the joined or the unjoined
    // box, then "disconnected" if no side joins. With front and right joined, the unjoined left
    // box therefore sits between the two. With just left joined, its unjoined box drops out and no
    // connect_left box exists, so the post stands alone.
    for (const Case& c : cases) EXPECT_EQ(shape_boxes(shape, c.sides), c.want) << int(c.sides);

    shape.type = "fixed";
    // A fixed shape ignores both the mask and the connected boxes.
    EXPECT_EQ(shape_boxes(shape, CONNECT_FRONT), std::vector<Box>{post});
}

}  // namespace
}  // namespace tessera
