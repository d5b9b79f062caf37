// The console's views of what a player has without being shown it: the inventory screen and
// the hotbar images.
#include <gtest/gtest.h>


#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/console.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

// Gives each test a fresh game with the fixture nodes registered. Nobody has joined yet, so a test
// joins its own player.
class ConsoleLooks : public ::testing::Test {
protected:
    ConsoleLooks() {
        tg.register_fixture_nodes();
    }
    Lines run1(std::string_view line) { return tg.run_console(line); }

    TestGame tg;
};

TEST_F(ConsoleLooks, InventoryScreenWithDash) {
    run1("join alice");
    // With no inventory screen set, the dash form prints a single line and no body.
    EXPECT_EQ(run1("screenof alice -"), (Lines{"screen alice shows -", "ok"}));
    // The text is printed one element to a line, split after each closing bracket.
    tg.server().screens().set_inventory_screen("alice", "size[10,9.1]label[1,1;Hi]");
    EXPECT_EQ(run1("screenof alice -"),
              (Lines{"screen inventory alice", "screen alice shows -", "screen   size[10,9.1]",
                     "screen   label[1,1;Hi]", "ok"}));
    // The shown screen is another thing.
    EXPECT_EQ(run1("screenof alice"), (Lines{"screen alice shows nothing", "ok"}));
    // The dash is the only second word accepted. Anything else is a usage error, and the player's
    // name is not looked at in that message.
    EXPECT_EQ(run1("screenof alice x"), (Lines{"error usage: screenof NAME [-]"}));
    EXPECT_EQ(run1("screenof bob -"), (Lines{"error player bob is not in"}));
}

TEST_F(ConsoleLooks, HotbarImages) {
    run1("join alice");
    // A new player has 8 slots and two empty image names. An empty name prints as nothing after
    // the "=", and a space in a name prints as %20, so each field stays one word.
    EXPECT_EQ(run1("hotbar alice"), (Lines{"hotbar alice size=8 image= selected=", "ok"}));
    Player* p = tg.server().players().get("alice").player();
    p->set_hotbar_image("gui hotbar.png");
    p->set_hotbar_selected_image("sel.png");
    EXPECT_TRUE(p->set_hotbar_itemcount(5));
    EXPECT_EQ(run1("hotbar alice"),
              (Lines{"hotbar alice size=5 image=gui%20hotbar.png selected=sel.png", "ok"}));
    EXPECT_EQ(run1("hotbar alice extra"), (Lines{"error usage: hotbar NAME"}));
    EXPECT_NE(Console::help_text().find("  hotbar NAME "), std::string::npos);
}

}  // namespace
}  // namespace tessera
