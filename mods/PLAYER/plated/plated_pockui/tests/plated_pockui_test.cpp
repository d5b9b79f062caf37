// The armour page of the inventory screen.
#include "mods/PLAYER/plated/plated_pockui/plated_pockui.h"

#include <gtest/gtest.h>

#include "engine/content/item_stack.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/pockui/pockui.h"
#include "tests/support/test_game.h"

namespace tessera::plated_pockui {
namespace {

struct Page : ::testing::Test {
    Page() { g.server().log().set_capture(true); }
    TestGame g{{.packages = {"player_api", "default", "pockui", "plated", "plated_pockui"},
                .mg_name = "singlenode"}};
    plated::Plated& armor() { return g.game().get<plated::Plated>(); }
};

TEST_F(Page, ShowsNothingButTheNoticeBeforeTheStateExists) {
    EXPECT_EQ(armor().get_armor_uidesc("p", true), "label[0,0;Armor not initialized!]");
    ASSERT_NE(g.game().get<pockui::Pockui>().find_page("plated:armor"), nullptr);
    EXPECT_EQ(g.game().get<pockui::Pockui>().find_page("plated:armor")->title, "Armor");
}

TEST_F(Page, FillsTheValuesAndFollowsEveryRecomputation) {
    ObjectRef p = g.arena("default:stone", 2, "p").player;
    g.step(0.05);
    g.game().get<pockui::Pockui>().set_page(p, "plated:armor");
    for (const char* piece : {"plated:helmet_steel", "plated:chestplate_steel",
                              "plated:leggings_steel", "plated:boots_steel"})
        armor().equip(p, ItemStack(piece));
    const std::string& screen = g.server().screens().inventory_screen("p");
    EXPECT_NE(screen.find("label[5,1;Level: 50]"), std::string::npos);
    EXPECT_NE(screen.find("label[5,1.5;Heal: 0]"), std::string::npos);
    EXPECT_EQ(screen.find("Fire"), std::string::npos);
    EXPECT_NE(screen.find("list[detached:p_armor;armor;0,0.75;1,4;]"), std::string::npos);
    EXPECT_NE(screen.find("listring[current_player;main]listring[detached:p_armor;armor]"),
              std::string::npos);
    EXPECT_NE(
        screen.find("image[2.5,0.75;2,4;character_preview.png^plated_helmet_steel_preview.png"),
        std::string::npos);
    EXPECT_EQ(screen.find("armor_level"), std::string::npos);
}

TEST(PageWithoutFramework, WarnsAndRegistersNothing) {
    TestGame g({.packages = {"player_api", "default", "plated", "plated_pockui"},
                .mg_name = "singlenode"});
    EXPECT_TRUE(g.logged("plated_pockui: Mod loaded but unused."));
}

}  // namespace
}  // namespace tessera::plated_pockui
