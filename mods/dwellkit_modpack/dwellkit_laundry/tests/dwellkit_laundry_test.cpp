/*
 * Places the board through the server's player actions in a small stone arena, first with the
 * neighbouring cell blocked and then with it cleared, and compares the world and the held stack
 * after each try. The second try reuses the stack and the target cell of the first, so it relies
 * on the refusal having changed neither.
 */
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_laundry/dwellkit_laundry.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// The ironing board reaches into the cell on its placer's right, which must be free and stays
// air; looking along +z, that is the cell at x + 1.
TEST(Laundry, IroningBoardNeedsTheCellOnItsRight) {
    TestGame g{{.packages = {"default", "screwdriver", "creative", "dwellkit_common",
                             "dwellkit_laundry"}}};
    ObjectRef ann = g.arena("default:stone", 4, "ann").player;
    World& w = g.server().world();
    ann.set_pos(Vec3{0, 0, -2});
    ann.set_look_horizontal(0);
    ann.set_wielded_item(ItemStack("dwellkit:ironing_board", 2));

    w.set_node({1, 0, 0}, Node{"default:stone"});
    g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0});
    EXPECT_EQ(w.get_node({0, 0, 0}).name, "air");
    // A refused placement costs nothing: both boards are still in hand.
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:ironing_board", 2));

    w.remove_node({1, 0, 0});
    g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0});
    EXPECT_EQ(w.get_node({0, 0, 0}).name, "dwellkit:ironing_board");
    // Orientation 0 belongs to a placer looking along +z, which puts the right-hand cell at x + 1.
    EXPECT_EQ(w.get_node({0, 0, 0}).param2, 0);
    EXPECT_EQ(w.get_node({1, 0, 0}).name, "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:ironing_board"));

    const NodeDef* d = g.server().registry().find_node("dwellkit:ironing_board");
    ASSERT_TRUE(d->on_rotate);
    // Turning the board would swing it over a cell that the placement never checked.
    EXPECT_EQ(d->on_rotate({0, 0, 0}, w.get_node({0, 0, 0}), ann, 1, 1), RotateAnswer::Refuse);
}

}  // namespace
}  // namespace tessera
