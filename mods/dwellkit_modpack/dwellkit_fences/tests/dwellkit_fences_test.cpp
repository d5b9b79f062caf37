/*
 * Checks the fences in a running test game, from recipes through placing to the registered
 * definitions. Each test gets a fresh fixture with its own game, so nothing placed or crafted
 * carries over to the next. Crafting is tested by filling a grid and comparing the result, placing
 * by acting as a player, and shapes by reading the node definitions back from the registry.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Fences : public ::testing::Test {
protected:
    // A missing name fails the test but does not stop it. The static empty definition gives the
    // returned reference something to refer to, where dereferencing the null pointer would crash.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = g.server().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }
    // The gates package is listed because the first test also turns a picket fence into a gate,
    // and the fences' own recipes have no gate among them.
    TestGame g{{.packages = {"default", "dwellkit_common", "dwellkit_doors_and_gates",
                             "dwellkit_fences"}}};
};

// Nothing is lost either way between two straight fences and a corner, and a gate turns
// into its fence and back.
TEST_F(Fences, CornersAndGatesTurnBackIntoTheirFences) {
    for (const auto& [fence, corner] :
         {std::pair{"picket", "picket_corner"}, std::pair{"picket_white", "picket_corner_white"},
          std::pair{"privacy", "privacy_corner"}, std::pair{"chainlink", "chainlink_corner"},
          std::pair{"wrought_iron_2", "wrought_iron_2_corner"}}) {
        const std::string f = std::string("dwellkit:fence_") + fence;
        const std::string k = std::string("dwellkit:fence_") + corner;
        EXPECT_EQ(g.craft({{f, f}}).item, ItemStack(k)) << f;
        EXPECT_EQ(g.craft({{k}}).item, ItemStack(f, 2)) << k;
    }
    EXPECT_EQ(g.craft({{"dwellkit:fence_picket"}}).item,
              ItemStack("dwellkit:gate_picket_closed"));
    EXPECT_EQ(g.craft({{"dwellkit:gate_picket_closed"}}).item, ItemStack("dwellkit:fence_picket"));
}

// Placed from the front, the panel stands against the cell's far face.
TEST_F(Fences, PanelStandsOnTheFarFaceFromThePlacer) {
    ObjectRef ann = g.arena("default:stone", 3, "ann").player;
    struct Case {
        Vec3 from;
        double yaw;
        int facing;
    };
    // The placer stands two units from the cell and looks at it: from z -2 along +z for facing 0,
    // from x -2 along +x for facing 1, and from z 2 along -z for facing 2.
    for (const Case& c : {Case{{0, 0.5, -2}, 0, 0}, Case{{-2, 0.5, 0}, -1.5707963, 1},
                          Case{{0, 0.5, 2}, 3.1415926, 2}}) {
        // Clears the fence left by the previous round, so that each placing starts with an empty
        // cell.
        g.server().world().set_node({0, 0, 0}, Node{"air"});
        ann.set_pos(c.from);
        ann.set_look_horizontal(c.yaw);
        ann.set_wielded_item(ItemStack("dwellkit:fence_picket"));
        ASSERT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
        EXPECT_EQ(g.server().world().get_node({0, 0, 0}).param2, c.facing) << c.facing;
    }
    // Facing 0: the panel lies at the +z (back) face.
    EXPECT_GT(kind("dwellkit:fence_picket").node_box.fixed.at(0)[2], 0.49);
}

TEST_F(Fences, RailingsArePointedAtByAThinBarAndCornersHaveTheirBoxes) {
    for (const char* name : {"dwellkit:fence_brass", "dwellkit:fence_wrought_iron"}) {
        const NodeDef& d = kind(name);
        EXPECT_EQ(d.drawtype, "fencelike") << name;
        EXPECT_EQ(d.selection_box.fixed.at(0), (Box{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}));
    }
    // Two panels of six boxes, each lacking the edge at the corner, plus the shared post.
    EXPECT_EQ(kind("dwellkit:fence_wrought_iron_2_corner").node_box.fixed.size(), 13u);
    EXPECT_EQ(kind("dwellkit:fence_chainlink").collision_box.fixed,
              kind("dwellkit:fence_chainlink").selection_box.fixed);
    EXPECT_EQ(kind("dwellkit:fence_chainlink").drawtype, "mesh");
    // One box for the back side and one for the left side.
    EXPECT_EQ(kind("dwellkit:fence_privacy_corner").selection_box.fixed.size(), 2u);
    EXPECT_EQ(kind("dwellkit:fence_brass").description, "Fence/railing (brass)");
}

}  // namespace
}  // namespace tessera
