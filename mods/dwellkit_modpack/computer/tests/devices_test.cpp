/*
 * Checks the computer devices as registered nodes: switching by right click, light and
 * walkability, placement rules, box shapes and one recipe. Some tests only read definitions from
 * the registry, while others change the node at a cell and look at what the world holds
 * afterwards. Right clicks call the node's callback directly, whereas placement goes through the
 * server's place action with the stack in ann's hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/computer/computer.h"
#include "tests/support/test_game.h"

namespace tessera::computer {
namespace {

constexpr Pos AT{1, 0, 1};

class DevicesTest : public ::testing::Test {
protected:
    DevicesTest()
        : g({.packages = {"player_api", "pockui", "default", "dye", "screwdriver", "palettor",
                          "computer"}}) {
        g.arena("default:stone", 3, "ann").player.set_pos(Vec3{0, 0.5, -2});
    }
    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    // Calls the handler of whatever node is at p now, so a second click after a switch runs the
    // twin's own handler. The dirt stack must come back unchanged, because switching uses up
    // nothing from the hand. The return type has to be void for the ASSERT macros, and a failed
    // one leaves only this helper, not the calling test.
    void rightclick(Pos p) {
        const NodeDef& def = world().def_at(p);
        ASSERT_TRUE(def.on_rightclick);
        const auto back = def.on_rightclick(p, world().get_node(p), g.player("ann"),
                                            ItemStack("default:dirt", 3), PointedThing{});
        ASSERT_TRUE(back);
        EXPECT_EQ(back->to_string(), "default:dirt 3");
    }
    TestGame g;
};

TEST_F(DevicesTest, SwitchingDevicesTurnIntoTheirTwinKeepingLightAndOrientation) {
    // The first name is the form that drops and is listed for creative players, not necessarily
    // the dark one: vanio has an "_off" twin, the other two an "_on" twin.
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {{"computer:vanio", "computer:vanio_off"},
                 {"computer:monitor", "computer:monitor_on"},
                 {"computer:server", "computer:server_on"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.first);
        // The orientation is 3 rather than 0 so that a switch which reset param2 would show up.
        ASSERT_TRUE(world().set_node(AT, Node{p.first, 0, 3}));
        rightclick(AT);
        EXPECT_EQ(world().get_node(AT).name, p.second);
        EXPECT_EQ(world().get_node(AT).param2, 3);
        rightclick(AT);
        EXPECT_EQ(world().get_node(AT).name, p.first);
        EXPECT_EQ(world().get_node(AT).param2, 3);
        EXPECT_EQ(reg().find_node(p.second)->group("not_in_creative_inventory"), 1);
        EXPECT_EQ(reg().find_node(p.first)->group("not_in_creative_inventory"), 0);
        // Digging the twin gives the first form, so the hidden twin does not reach a player as a
        // drop.
        EXPECT_EQ(g.drops(p.second).at(0).name(), p.first);
    }
}

TEST_F(DevicesTest, WhatCanBeWalkedThroughAndWhatLightsUp) {
    // The monitor has two rows because its light belongs to the node kind: 0 for the plain one and
    // 9 for its twin. Switching the node is what changes the light.
    const struct {
        const char* kind;
        bool walkable;
        int light;
    } rows[] = {{"computer:vanio", false, 4},
                {"computer:piepad", false, 8},
                {"computer:monitor", false, 0},
                {"computer:monitor_on", false, 9},
                {"computer:router", false, 0},
                {"computer:tower", true, 0},
                {"computer:printer", true, 0},
                {"computer:server", true, 0},
                {"computer:3dprinter_bedflinger", true, 0}};
    for (const auto& r : rows) {
        const NodeDef* def = reg().find_node(r.kind);
        ASSERT_TRUE(def) << r.kind;
        EXPECT_EQ(def->walkable, r.walkable) << r.kind;
        EXPECT_EQ(def->light_source, r.light) << r.kind;
    }
    // Two old monitor names lead to the same plain monitor and not to monitor_on, and the old
    // tower_on leads to the only tower there is.
    for (const char* old : {"computer:monitor_bios", "computer:monitor_desktop"})
        EXPECT_EQ(reg().resolve(old), "computer:monitor");
    EXPECT_EQ(reg().resolve("computer:tower_on"), "computer:tower");
}

TEST_F(DevicesTest, AServerNeedsAirAboveTheCellInFrontOfTheFace) {
    g.player("ann").set_wielded_item(ItemStack("computer:server", 2));
    const Pos roofed{-1, 0, 1};
    world().set_node(roofed.above(), Node{"default:stone"});
    g.server().actions().place("ann", roofed.below(), roofed);
    EXPECT_EQ(world().get_node(roofed).name, "air");
    EXPECT_EQ(g.player("ann").get_wielded_item().count(), 2u);
    const std::vector<std::string> chat = g.chat_lines("ann");
    // Exactly one matching line is expected, so a message sent twice fails as well as a missing
    // one.
    EXPECT_EQ(
        std::count(chat.begin(), chat.end(), "ann Not enough vertical space to place a server!"),
        1);
    // The same stack is used again in a cell with free space above, going from 2 to 1. The refusal
    // before was therefore due to the roof and not to the item or the player.
    g.server().actions().place("ann", AT.below(), AT);
    EXPECT_EQ(world().get_node(AT).name, "computer:server");
    EXPECT_EQ(g.player("ann").get_wielded_item().count(), 1u);
}

TEST_F(DevicesTest, TheThreeDPrinterEndsOnAHorizontalWallSideKeepingItsColour) {
    ItemStack red("computer:3dprinter_bedflinger");
    // The index 40 is a multiple of 8, so it leaves the three lowest bits of param2 free for the
    // direction.
    red.meta().set_int("palette_index", 40);
    g.player("ann").set_wielded_item(red);
    ASSERT_TRUE(g.server().actions().place("ann", AT.below(), AT));
    const Node n = world().get_node(AT);
    EXPECT_EQ(n.name, "computer:3dprinter_bedflinger");
    // param2 carries the colour in its upper five bits and the direction in its lower three. A
    // direction of 2 with this colour would be stored as 42: 42 & 0xF8 is 40 and 42 & 7 is 2. The
    // floor was pointed at, yet 0 and 1 must not come out, only the four sides 2 to 5.
    EXPECT_EQ(n.param2 & 0xF8, 40);
    EXPECT_GE(n.param2 & 7, 2);
    EXPECT_LE(n.param2 & 7, 5);
}

TEST_F(DevicesTest, PixelBoxesBecomeCellBoxesAndConsolesAreRegisteredWithThem) {
    // Each box is given as a corner x, y, z and a size in pixels, and becomes two corners in a
    // cell running from -0.5 to 0.5. For the first box z starts at 17/32 - 0.5 = 0.03125 and ends
    // at (17 + 12)/32 - 0.5 = 0.40625. Dividing by 32 or 16 is exact in binary floating point, so
    // the boxes can be compared with ==.
    const NodeBox b = Computer::pixelnodebox(32, {{0, 0, 17, 32, 32, 12}, {3, 3, 29, 26, 26, 3}});
    ASSERT_EQ(b.type, "fixed");
    ASSERT_EQ(b.fixed.size(), 2u);
    EXPECT_EQ(b.fixed[0], (Box{-0.5, -0.5, 0.03125, 0.5, 0.5, 0.40625}));
    EXPECT_EQ(b.fixed[1], (Box{-0.40625, -0.40625, 0.40625, 0.40625, 0.40625, 0.5}));
    EXPECT_EQ(Computer::pixelnodebox(16, {{0, 0, 7, 16, 6, 9}}).fixed[0],
              (Box{-0.5, -0.5, -0.0625, 0.5, -0.125, 0.5}));

    const NodeDef* hueg = reg().find_node("computer:hueg_box");
    ASSERT_TRUE(hueg);
    EXPECT_EQ(hueg->description, "HUEG Box");
    EXPECT_EQ(hueg->node_box.fixed.size(), 4u);
    const NodeDef* slay = reg().find_node("computer:slaystation");
    ASSERT_TRUE(slay);
    EXPECT_EQ(slay->inventory_image, "computer_slaystation_inv.png");
    EXPECT_EQ(slay->tiles.at(0).name, "computer_slaystation_t_off.png");
    // A full grid of nine towers makes the server.
    EXPECT_EQ(g.craft({{"computer:tower", "computer:tower", "computer:tower"},
                       {"computer:tower", "computer:tower", "computer:tower"},
                       {"computer:tower", "computer:tower", "computer:tower"}})
                  .item.name(),
              "computer:server");
}

}  // namespace
}  // namespace tessera::computer
