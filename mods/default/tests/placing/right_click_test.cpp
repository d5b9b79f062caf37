// The items that place through a callback of their own still hand a right-click on a block with
// its own right-click to that block, unless the player sneaks: then the item's own placing runs.
#include <gtest/gtest.h>

#include <cstdint>

#include "mods/default/tests/terrain/sandbox.h"

namespace tessera {
namespace {

using default_test::Sandbox;

TEST(RightClickWithAnItem, GoesToThePointedBlocksOwnRightClickUnlessThePlayerSneaks) {
    struct Case {
        const char* item;
        uint32_t count;
        const char* above;           // the cell in front of the clicked face
        const char* sneak_places;    // what that cell holds after the sneaking click
        uint32_t sneak_leaves;       // the wielded count after it
    };
    // Corals and kelp only grow from their own ground, so a sneaking click on another block
    // places nothing even with water in front; the key has no block to place.
    // item                      count  above                    sneak_places              leaves
    const Case cases[] = {
        {"default:sapling",        5,   "air",                   "default:sapling",        4},
        {"default:torch",          10,  "air",                   "default:torch",          9},
        {"default:coral_green",    2,   "default:water_source",  "default:water_source",   2},
        {"default:sand_with_kelp", 2,   "default:water_source",  "default:water_source",   2},
        {"default:key",            1,   "air",                   "air",                    1},
    };
    const Pos clicked{0, 0, 0}, front{0, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Sandbox b;
        Sandbox::Clicky& clicky = b.clicky();
        b.put(clicked, "test:clicky");
        b.put(front, c.above);
        b.hold(c.item, c.count);

        EXPECT_TRUE(b.place(clicked, front));
        EXPECT_EQ(clicky.clicks, 1);
        EXPECT_EQ(b.at(front), c.above);
        EXPECT_EQ(b.held(), ItemStack(c.item, c.count));

        // What the block's right-click hands back becomes the wielded stack.
        clicky.answer = ItemStack("default:stick", 2);
        EXPECT_TRUE(b.place(clicked, front));
        EXPECT_EQ(clicky.clicks, 2);
        EXPECT_EQ(b.held(), ItemStack("default:stick", 2));

        clicky.answer.reset();
        b.hold(c.item, c.count);
        b.sneak(true);
        EXPECT_TRUE(b.place(clicked, front));
        EXPECT_EQ(clicky.clicks, 2);
        EXPECT_EQ(b.at(clicked), "test:clicky");
        EXPECT_EQ(b.at(front), c.sneak_places);
        EXPECT_EQ(b.held(), ItemStack(c.item, c.sneak_leaves));
    }
}

}  // namespace
}  // namespace tessera
