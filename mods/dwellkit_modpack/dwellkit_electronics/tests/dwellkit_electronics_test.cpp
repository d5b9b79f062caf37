/*
 * Runs the electronics package in a small test game and checks it from the outside. The speaker
 * test drives player actions on a node set at the origin and then reads the world and the hand
 * back. The other two tests leave the world alone: one reads registered definitions, the other
 * asks the crafting grid for its results. The fixture builds its own game and arena for each test,
 * so a hook replaced in one does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr Pos AT{0, 0, 0};

class Electronics : public ::testing::Test {
protected:
    void SetUp() override { g.arena("default:stone", 3, "ann"); }
    World& world() { return g.server().world(); }
    // The name has to be registered, because the looked-up pointer is dereferenced at once.
    const NodeDef& kind(const std::string& name) { return *g.server().registry().find_node(name); }
    TestGame g{{.packages = {"default", "vuviv_irozudedo", "wool", "dwellkit_common",
                             "dwellkit_electronics"}}};
};

// The speaker opens and closes for anybody, keeping its orientation byte and the hand's stack;
// the open one is a piece of its own when dug.
TEST_F(Electronics, TheLargeSpeakerOpensAndClosesAndDigsOpen) {
    // Protection answers yes for whatever cell and player is asked about, so the two right-clicks
    // below show that the speaker works for anybody.
    g.server().routines().is_protected = [](Pos, const std::string&) { return true; };
    g.player("ann").set_wielded_item(ItemStack("default:stick", 4));
    // Orientation 2 rather than 0, so that a swap which dropped the byte would show in the
    // comparisons.
    world().set_node(AT, Node{"dwellkit:speaker", 0, 2});
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
    EXPECT_EQ(world().get_node(AT), (Node{"dwellkit:speaker_open", 0, 2}));
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
    EXPECT_EQ(world().get_node(AT), (Node{"dwellkit:speaker", 0, 2}));
    // Two clicks with four sticks in hand leave four: opening and closing use nothing up.
    EXPECT_EQ(g.player("ann").get_wielded_item(), ItemStack("default:stick", 4));

    EXPECT_EQ(g.drops("dwellkit:speaker_open"),
              std::vector<ItemStack>{ItemStack("dwellkit:speaker_open")});
    EXPECT_EQ(kind("dwellkit:speaker_open").group("not_in_creative_inventory"), 1);
    EXPECT_EQ(kind("dwellkit:speaker_open").tiles.at(3).color, "#303030");
}

TEST_F(Electronics, RowsThatDifferFromTheFamilyDefaults) {
    EXPECT_EQ(kind("dwellkit:television").light_source, 13);
    EXPECT_EQ(kind("dwellkit:television").drawtype, "normal");
    // Tile indices count from 0, so this is the sixth tile.
    EXPECT_EQ(kind("dwellkit:television").tiles.at(5).animation_length, 80);
    EXPECT_EQ(kind("dwellkit:stereo").tiles.at(2).name, "dwellkit_stereo_left.png^[transformFX");
    EXPECT_EQ(kind("dwellkit:stereo").light_source, 0);
    const NodeDef& screen = kind("dwellkit:projection_screen");
    EXPECT_EQ(screen.paramtype2, "wallmounted");
    EXPECT_EQ(screen.selection_box.type, "wallmounted");
    EXPECT_FALSE(screen.walkable);
    EXPECT_EQ(g.burn("dwellkit:projection_screen"), 30);
    EXPECT_FALSE(kind("dwellkit:telephone").walkable);
    EXPECT_TRUE(kind("dwellkit:dvd_vcr").walkable);
}

TEST_F(Electronics, CraftItemsMakeThePieces) {
    EXPECT_EQ(g.craft({{"dwellkit:dvd_player", "dwellkit:vcr"}}).item,
              ItemStack("dwellkit:dvd_vcr"));
    const std::string si = "vuviv_irozudedo:silicon";
    // Three silicon and one copper ingot in a two by two grid give four pieces.
    EXPECT_EQ(g.craft({{si, si}, {si, "default:copper_ingot"}}).item,
              ItemStack("vuviv_irozudedo:ic", 4));
    EXPECT_EQ(g.craft({{"wool:black", "dwellkit:speaker_driver", "default:wood"}}).item,
              ItemStack("dwellkit:speaker_small"));
}

}  // namespace
}  // namespace tessera
