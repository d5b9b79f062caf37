/*
 * Drives the green can through player actions (punch, right-click, item move, dig and screen
 * fields) on a running test server, then reads back the cell, its metadata, the can's inventory,
 * the sounds sent and the log. The fixture puts two players near one cell, and each test sets down
 * a can there, closed or already open. What a can holds lives in its cell's metadata, so the
 * helpers reach it by position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_trash_cans/dwellkit_trash_cans.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr Pos CAN{0, 0, 1};

class TrashCan : public ::testing::Test {
protected:
    TrashCan() {
        ann = g.arena("default:stone", 4, "ann").player;
        bob = g.join("bob");
        ann.set_pos(Vec3{0, 0, -1});
        bob.set_pos(Vec3{1, 0, -1});
    }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Inventory& can(Pos p = CAN) { return world().get_meta(p).inventory(); }
    // Needs an open can at the position, since the loop writes to nine slots that must already
    // exist.
    void fill(Pos p = CAN) {
        for (size_t i = 0; i < 9; ++i) can(p).set_stack("main", i, ItemStack("default:dirt", 5));
    }
    // The spaces around the name make it match as a whole word, so a search for dwellkit_trash
    // would not count a line about dwellkit_trash_all.
    size_t heard(const std::string& player, const std::string& sound) {
        size_t n = 0;
        for (const std::string& line : g.seen(player, "sound"))
            if (line.find(" " + sound + " ") != std::string::npos) ++n;
        return n;
    }
    // Sends fields as the player's client would, addressed by the screen name built from the
    // cell's position. The result tells whether the server accepted them, not whether the can
    // changed.
    bool submit(const std::string& player, Pos p, Fields fields) {
        return g.server().screens().accept_fields(player, PlayerActions::nodemeta_screen_name(p),
                                                  fields);
    }

    // Declared before the two players, so it is built before the constructor body fills them and
    // destroyed after them.
    TestGame g{{.packages = {"default", "creative", "dwellkit_common", "dwellkit_trash_cans"}}};
    ObjectRef ann, bob;
};

// A punch opens the can onto nine empty slots and its own screen; a punch closes it and what
// it held is gone, so the next opening is empty again.
TEST_F(TrashCan, ClosingThrowsAwayWhatTheCanHeld) {
    world().set_node(CAN, Node{"dwellkit:trash_can_green", 0, 3});
    // A closed can has no metadata at all; the list and the screen come with the punch that opens
    // it.
    EXPECT_EQ(world().find_meta(CAN), nullptr);
    ASSERT_TRUE(actions().punch_node("ann", CAN));
    ASSERT_EQ(world().get_node(CAN).name, "dwellkit:trash_can_green_open");
    EXPECT_EQ(world().get_node(CAN).param2, 3);
    const NodeMeta& meta = *world().find_meta(CAN);
    EXPECT_EQ(meta.get_string("infotext"), "Trash Can");
    EXPECT_EQ(meta.get_string("uidesc"),
              "size[10,9.1]button[3.5,3.8;3,1;empty;Empty Trash]list[context;main;3.5,0.5;3,3;]"
              "bgcolor[#080808BB;true]listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
              "background[5,5;1,1;gui_formbg_trashcan.png;true]"
              "list[current_player;main;2.5,8.33;5,1;]list[current_player;main;1,5.2;8,3;5]"
              "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]listring[]");
    EXPECT_EQ(can().get_size("main"), 9u);

    // First, middle and last of the nine slots, so a partial clear would show.
    for (size_t i : {0u, 4u, 8u}) can().set_stack("main", i, ItemStack("default:cobble", 20));
    // Bob closes the can that Ann opened: the punch is not tied to whoever opened it.
    ASSERT_TRUE(actions().punch_node("bob", CAN));
    EXPECT_EQ(world().get_node(CAN).name, "dwellkit:trash_can_green");
    EXPECT_EQ(world().get_node(CAN).param2, 3);
    ASSERT_TRUE(actions().punch_node("ann", CAN));
    EXPECT_EQ(can().get_size("main"), 9u);
    EXPECT_TRUE(can().is_empty("main"));
}

// "Empty Trash" clears the can for the one who pressed it, who alone hears it; fields from
// someone without the can's screen open, or for another can, change nothing.
TEST_F(TrashCan, EmptyTrashClearsTheCanForThePlayerWhoHasItOpen) {
    const Pos other{2, 0, 1};
    for (Pos p : {CAN, other}) world().set_node(p, Node{"dwellkit:trash_can_green_open"});
    fill(CAN);
    fill(other);

    EXPECT_FALSE(submit("bob", CAN, {{"empty", ""}}));
    // Bob now has a can's screen open, but the other can's, so his fields for this one are still
    // refused.
    ASSERT_TRUE(actions().rightclick_node("bob", other));
    EXPECT_FALSE(submit("bob", CAN, {{"empty", ""}}));
    EXPECT_FALSE(can(CAN).is_empty("main"));

    ASSERT_TRUE(actions().rightclick_node("ann", CAN));
    // Leaving the screen is accepted yet throws nothing away; only the empty field does. It also
    // ends Ann's hold on the screen, hence the second right-click before the button is pressed.
    EXPECT_TRUE(submit("ann", CAN, {{"quit", ""}}));
    EXPECT_FALSE(can(CAN).is_empty("main"));
    ASSERT_TRUE(actions().rightclick_node("ann", CAN));
    EXPECT_TRUE(submit("ann", CAN, {{"empty", ""}}));
    EXPECT_TRUE(can(CAN).is_empty("main"));
    EXPECT_EQ(can(CAN).get_size("main"), 9u);
    EXPECT_FALSE(can(other).is_empty("main"));
    EXPECT_EQ(heard("ann", "dwellkit_trash_all"), 1u);
    EXPECT_EQ(heard("bob", "dwellkit_trash_all"), 0u);
}

// The open can digs only when empty and gives the closed can; its moves are logged.
TEST_F(TrashCan, TheOpenCanDigsEmptyIntoAClosedCanAndLogsItsMoves) {
    world().set_node(CAN, Node{"dwellkit:trash_can_green_open"});
    ann.get_inventory()->set_stack("main", 0, ItemStack("default:dirt", 3));
    const InvLocation hand{"current_player", "main", 0};
    const InvLocation slot{PlayerActions::nodemeta_screen_name(CAN), "main", 4};
    ASSERT_TRUE(actions().rightclick_node("ann", CAN));
    EXPECT_EQ(actions().move_item("ann", hand, slot), 3);
    EXPECT_TRUE(g.logged("ann moves default:dirt to trash_can_green_open at (0,0,1)"));
    // The three dirt in slot 4 block the dig; once they are moved back to the hand the same dig
    // succeeds.
    EXPECT_FALSE(actions().dig("ann", CAN));
    EXPECT_EQ(actions().move_item("ann", slot, hand), 3);
    EXPECT_TRUE(g.logged("ann takes default:dirt from trash_can_green_open at (0,0,1)"));
    ASSERT_TRUE(actions().dig("ann", CAN));
    EXPECT_TRUE(ann.get_inventory()->contains_item("main", ItemStack("dwellkit:trash_can_green")));
    EXPECT_FALSE(
        ann.get_inventory()->contains_item("main", ItemStack("dwellkit:trash_can_green_open")));
}

}  // namespace
}  // namespace tessera
