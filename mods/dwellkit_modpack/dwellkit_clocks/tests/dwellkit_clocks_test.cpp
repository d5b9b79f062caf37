/*
 * Places, digs and crafts clocks in a small test game. The first test shows that the grandfather
 * clock needs two free cells but fills one; the second checks the aliases, the definitions of the
 * wall clocks and a recipe. SetUp() builds the arena and its player, and place_clock() hands out a
 * new stack before it places, so the count it returns tells whether a clock was used.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr Pos AT{0, 0, 2};
constexpr const char* CLOCK = "dwellkit:grandfather_clock";

class GrandfatherClock : public ::testing::Test {
protected:
    void SetUp() override { ann = g.arena("default:stone", 3, "ann").player; }
    World& world() { return g.server().world(); }
    // Starts from two clocks on every call: one left means the clock was placed, two left means it
    // was refused.
    ItemStack place_clock() {
        ann.set_wielded_item(ItemStack(CLOCK, 2));
        g.server().actions().place("ann", AT.below(), AT);
        return ann.get_wielded_item();
    }
    // Besides the clocks and the common package, the list names the packages whose stone, slabs
    // and ingots the tests and recipes use.
    TestGame g{{.packages = {"default", "vuviv_irozudedo", "dwellkit_common", "building_blocks",
                             "dwellkit_clocks"}}};
    ObjectRef ann;
};

// Two cells high with nothing set into the upper one: it needs both cells free, and what is
// built above it later stays when it is dug.
TEST_F(GrandfatherClock, StandsInTwoFreeCellsAndLeavesTheUpperOneEmpty) {
    ann.set_look_horizontal(std::numbers::pi / 2);  // facing 3
    EXPECT_EQ(place_clock().count(), 1u);
    EXPECT_EQ(world().get_node(AT), (Node{CLOCK, 0, 3}));
    EXPECT_EQ(world().get_node(AT.above()).name, "air");

    // The clock left this cell as air, so stone can be set there, and digging the clock must not
    // clear it.
    world().set_node(AT.above(), Node{"default:stone"});
    ASSERT_TRUE(g.server().actions().dig("ann", AT));
    EXPECT_EQ(world().get_node(AT.above()).name, "default:stone");

    // The upper cell taken: refused silently, the hand keeps both.
    EXPECT_EQ(place_clock().count(), 2u);
    // The first clock has been dug and the stone above remains, so the upper cell alone caused the
    // refusal.
    EXPECT_EQ(world().get_node(AT).name, "air");

    const NodeDef& clock = *g.server().registry().find_node(CLOCK);
    EXPECT_EQ(clock.on_rotate({}, {}, {}, 1, 0), RotateAnswer::Default);
    EXPECT_EQ(clock.on_rotate({}, {}, {}, 2, 0), RotateAnswer::Refuse);
    // Index 4 is the box's upper y edge: 24 / 16 = 1.5, one cell above the top of the clock's own
    // cell.
    EXPECT_EQ(clock.collision_box.fixed.at(0)[4], 1.5);
}

TEST_F(GrandfatherClock, OlderNamesAndTheWallClocks) {
    const Registry& reg = g.server().registry();
    EXPECT_EQ(reg.resolve("dwellkit:grandfather_clock_bottom"), CLOCK);
    EXPECT_EQ(reg.resolve("dwellkit:grandfather_clock_top"), "air");
    for (const char* wall : {"dwellkit:analog_clock_plastic", "dwellkit:analog_clock_wood",
                             "dwellkit:digital_clock", "dwellkit:alarm_clock"}) {
        const NodeDef* d = reg.find_node(wall);
        // ASSERT leaves the test at once, so the lines below never read through a null definition.
        ASSERT_TRUE(d) << wall;
        EXPECT_FALSE(d->walkable) << wall;
        EXPECT_EQ(d->sounds.footstep->name, "default_wood_footstep") << wall;
    }
    EXPECT_EQ(reg.find_node("dwellkit:analog_clock_wood")->inventory_image,
              "dwellkit_analog_clock_wood_inv.png");
    // Index 3 is the second side face, which reuses the image of the first one mirrored by the
    // texture modifier.
    EXPECT_EQ(reg.find_node("dwellkit:alarm_clock")->tiles.at(3).name,
              "dwellkit_alarm_clock_sides.png^[transformFX");
    const std::string slab = "building_blocks:slab_hardwood", brass = "vuviv_irozudedo:brass_ingot";
    EXPECT_EQ(
        g.craft(
             {{slab, "dwellkit:analog_clock_wood", slab}, {slab, brass, slab}, {slab, brass, slab}})
            .item.name(),
        CLOCK);
}

}  // namespace
}  // namespace tessera
