// Boxes turned by the orientation byte: the facing forms are rotations (four quarter turns
// come back, the 24 facings of a shape without symmetry all differ), the wall-side forms put
// a floor shape against each wall, and a leveled shape reaches its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// A stair: the lower half and the upper back quarter; no turn maps it onto itself.
const std::vector<Box> STAIR = {{-0.5, -0.5, -0.5, 0.5, 0.0, 0.5}, {-0.5, 0.0, 0.0, 0.5, 0.5, 0.5}};

std::vector<Box> sorted(std::vector<Box> b) {
    for (Box& box : b)
        for (double& v : box)
            if (v == 0) v = 0;  // no -0
    std::sort(b.begin(), b.end());
    return b;
}

TEST(BoxTurn, FacingFormsAreRotations) {
    for (const char* form : {"facedir", "colorfacedir", "4dir", "color4dir"}) {
        std::vector<Box> b = STAIR;
        for (int i = 0; i < 4; ++i) turn_boxes(b, form, 1);
        EXPECT_EQ(sorted(b), sorted(STAIR)) << form;
    }
    std::set<std::vector<Box>> seen;
    for (int f = 0; f < 24; ++f) {
        std::vector<Box> b = STAIR;
        turn_boxes(b, "facedir", uint8_t(f));
        for (const Box& box : b)
            for (int i = 0; i < 3; ++i) {
                EXPECT_LE(box[i], box[i + 3]);
                EXPECT_GE(box[i], -0.5);
                EXPECT_LE(box[i + 3], 0.5);
            }
        EXPECT_TRUE(seen.insert(sorted(b)).second) << "facing " << f << " repeats another";
    }
    // The colour forms read the low bits only; 4dir ignores everything above its four turns.
    auto turned = [](const char* form, int p2) {
        std::vector<Box> b = STAIR;
        turn_boxes(b, form, uint8_t(p2));
        return sorted(b);
    };
    EXPECT_EQ(turned("colorfacedir", 7 + 32 * 5), turned("facedir", 7));
    EXPECT_EQ(turned("4dir", 2 + 4 * 9), turned("facedir", 2));
    EXPECT_EQ(turned("color4dir", 3 + 4 * 50), turned("facedir", 3));
    EXPECT_EQ(turned("facedir", 27), sorted(STAIR));
    EXPECT_EQ(turned("", 5), sorted(STAIR));
}

TEST(BoxTurn, WallSideFormsPutAFloorShapeAgainstEachWall) {
    // A plate lying on the floor, off the middle towards +x so that a wrong turn shows.
    const std::vector<Box> plate = {{0.0, -0.5, -0.25, 0.25, -0.375, 0.25}};
    for (const char* form : {"wallmounted", "colorwallmounted"})
        for (int side = 0; side < 8; ++side) {
            std::vector<Box> b = plate;
            turn_boxes(b, form, uint8_t(side + (form[0] == 'c' ? 8 * 3 : 0)));
            const Pos wall = wallmounted_to_dir(side);
            const Box& box = b[0];
            // It lies against the wall the side names: its extent reaches the cell's face there.
            const double towards = wall.x + wall.y + wall.z;  // +1 or -1
            const int axis = wall.x ? 0 : wall.y ? 1 : 2;
            EXPECT_EQ(towards > 0 ? box[axis + 3] : box[axis], 0.5 * towards)
                << form << " side " << side;
            EXPECT_DOUBLE_EQ(box[axis + 3] - box[axis], 0.125) << form << " side " << side;
        }
}

TEST(BoxTurn, SelectionBoxesOfAWorldCell) {
    Registry reg;
    Logger logger;
    NodeDef slab;
    slab.name = "test:slab";
    slab.drawtype = "nodebox";
    slab.paramtype2 = "facedir";
    slab.node_box.type = "fixed";
    slab.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.0, 0.5}};
    reg.register_node(slab);
    NodeDef snow = slab;
    snow.name = "test:snow";
    snow.paramtype2 = "leveled";
    snow.node_box.type = "leveled";
    snow.leveled_max = 64;
    reg.register_node(snow);
    NodeDef chosen = slab;  // a selection shape of its own wins over the drawn one
    chosen.name = "test:chosen";
    chosen.selection_box.type = "fixed";
    chosen.selection_box.fixed = {{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}};
    reg.register_node(chosen);
    NodeDef plain;
    plain.name = "test:plain";
    reg.register_node(plain);
    World world(reg, logger);
    world.ensure_section({0, 0, 0});
    struct Case {
        const char* node;
        uint8_t param2;
        std::vector<Box> want;
    };
    const Case cases[] = {
        {"test:slab", 20, {{-0.5, 0.0, -0.5, 0.5, 0.5, 0.5}}},  // upside down
        {"test:snow", 16, {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}}},
        {"test:snow", 100, {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}}},  // cut to its maximum
        {"test:chosen", 0, {{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}}},
        {"test:plain", 9, {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}}},
    };
    std::vector<Box> out;
    for (const Case& c : cases) {
        const MapNode n{*reg.find_id(c.node), 0, c.param2};
        selection_boxes(world, {1, 1, 1}, n, out);
        EXPECT_EQ(sorted(out), sorted(c.want)) << c.node << " " << int(c.param2);
    }
}

}  // namespace
}  // namespace tessera
