/*
 * Checks the remodelled blocks in a running test game, both for the new look and for the behaviour
 * that must survive it. The fixture starts a new game for each test with the remodelling package
 * listed after those it changes, and the tests read the finished definitions through node(). The
 * bookshelf test also places the block in the world, because facing and storage only show there.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Remodels : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    // An unknown name fails the test but still returns an empty definition, so the remaining
    // checks run instead of following a null pointer. It is static so that the returned reference
    // outlives the call.
    const NodeDef& node(const std::string& name) {
        const NodeDef* d = reg().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }

    TestGame g{{.packages = {"default", "vessels", "doors", "dwellkit_3d_extras"}}};
};

// Placed after the change, the bookshelf turns to face its placer and still holds books.
TEST_F(Remodels, BookshelfFacesThePlayerAndKeepsItsStorage) {
    EXPECT_EQ(node("default:bookshelf").mesh, "dwellkit_3d_bookshelf.obj");
    EXPECT_EQ(node("default:bookshelf").group("choppy"), 3);
    ObjectRef ann = g.arena("default:stone", 3, "ann").player;
    ann.set_pos(Vec3{0, 0.5, -2});
    ann.set_look_horizontal(0);  // looking toward +z
    ann.set_wielded_item(ItemStack("default:bookshelf"));
    // The shelf goes on top of the block at y = -1, into the cell at the origin. A failed
    // placement stops the test, as every later check reads that cell.
    ASSERT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    const Node placed = g.server().world().get_node({0, 0, 0});
    EXPECT_EQ(placed.name, "default:bookshelf");
    EXPECT_EQ(placed.param2, 0);
    NodeMeta& meta = g.server().world().get_meta({0, 0, 0});
    // Sixteen slots in a freshly placed shelf show that its own set-up still runs.
    EXPECT_EQ(meta.inventory().get_size("books"), 16u);
    EXPECT_TRUE(meta.inventory().set_stack("books", 0, ItemStack("default:book")));
    EXPECT_EQ(meta.inventory().get_stack("books", 0), ItemStack("default:book"));
}

// Only the first pair of door states takes the new model; both pairs keep their callbacks.
TEST_F(Remodels, DoorsTakeNewModelsOnlyInTheirFirstPair) {
    struct Case {
        const char* kind;
        const char* mesh;
    };
    // The "_c" and "_d" rows guard against remodelling too much: they expect the door package's
    // own models.
    for (const Case& c : {Case{"doors:door_wood_a", "dwellkit_3d_door_wood_a.obj"},
                          Case{"doors:door_steel_b", "dwellkit_3d_door_steel_b.obj"},
                          Case{"doors:door_wood_c", "door_a2.obj"},
                          Case{"doors:door_steel_d", "door_b2.obj"},
                          Case{"doors:trapdoor_open", "dwellkit_3d_trapdoor_open.obj"},
                          Case{"doors:trapdoor_steel", "dwellkit_3d_trapdoor_steel.obj"}}) {
        EXPECT_EQ(node(c.kind).mesh, c.mesh) << c.kind;
        EXPECT_TRUE(node(c.kind).on_rightclick) << c.kind;
    }
    EXPECT_EQ(node("doors:trapdoor_steel_open").drawtype, "mesh");
    // The side texture carries no "_open", since both trapdoor states share it.
    EXPECT_EQ(node("doors:trapdoor_steel_open").tiles[1].name, "doors_trapdoor_steel_side.png");
    EXPECT_EQ(node("doors:door_steel_a").group("level"), 2);
}

TEST_F(Remodels, VesselsShareOneSmallSelectionBox) {
    for (const char* name : {"vessels:glass_bottle", "vessels:steel_bottle",
                             "vessels:drinking_glass"}) {
        const NodeDef& d = node(name);
        EXPECT_EQ(d.drawtype, "mesh") << name;
        // The size is asserted first because the next line reads element 0.
        ASSERT_EQ(d.selection_box.fixed.size(), 1u) << name;
        EXPECT_EQ(d.selection_box.fixed[0], (Box{-0.15, -0.5, -0.15, 0.15, -0.1, 0.15})) << name;
        EXPECT_EQ(d.wield_image, d.inventory_image) << name;
    }
    // The steel bottle is remodelled as opaque, so its alpha mode should match that of a plain
    // block such as stone.
    EXPECT_EQ(node("vessels:steel_bottle").use_texture_alpha,
              node("default:stone").use_texture_alpha);
    EXPECT_EQ(node("vessels:shelf").paramtype2, "facedir");
}

}  // namespace
}  // namespace tessera
