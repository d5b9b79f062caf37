/*
 * Tests the mailbox through the same actions a player has: placing, clicking, moving stacks and
 * digging. In the fixture ann places the box and so owns it, while bob is the stranger who at
 * times gets the bypass right. The tests compare how many items a move reports with what both
 * inventories then hold, and the text of the shown screen with the full expected string. One test
 * sets a box directly into the world, to cover the case without an owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/inbox/inbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using inbox::Inbox;

class Mailbox : public ::testing::Test {
protected:
    // The box is placed through the player action, not set_node, because only placing runs the
    // callback that writes the owner and creates the lists. EXPECT is used since gtest's ASSERT
    // macros cannot stand in a constructor.
    Mailbox() {
        ann = g.arena("default:stone", 3, "ann").player;
        bob = g.join("bob");
        bob.set_pos(Vec3{1, -0.5, 0});
        ann.set_wielded_item(ItemStack(Inbox::MAILBOX));
        EXPECT_TRUE(actions().place("ann", box.below(), box));
    }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    NodeMeta& meta() { return world().get_meta(box); }
    Inventory& mail() { return meta().inventory(); }
    // Spells the location as the mod's screens do, here "nodemeta:0,0,2".
    std::string node_loc() const {
        return "nodemeta:" + std::to_string(box.x) + "," + std::to_string(box.y) + "," +
               std::to_string(box.z);
    }
    // A move between the player's main list and one of the box's lists; how many moved.
    int put(const std::string& who, const std::string& list, int from = 0, int count = 0) {
        return actions().move_item(who, {"current_player", "main", from}, {node_loc(), list, 0},
                                   count);
    }
    // Takes the whole stack from "main". Slot `to` of the player should be free, or a refusal
    // could come from the player's side and not from the box.
    int take(const std::string& who, int index = 0, int to = 1) {
        return actions().move_item(who, {node_loc(), "main", index}, {"current_player", "main", to},
                                   0);
    }
    // Joins the screen's name and text so that one comparison covers both; empty if the player is
    // shown nothing.
    std::string screen_of(const std::string& who) {
        const ShownScreen* s = g.server().screens().shown(who);
        return s ? s->name + " " + s->text : "";
    }
    void aux1(const ObjectRef& p, bool down) {
        // Changes one key in a copy and writes the whole set back, so the player's other controls
        // stay as they were.
        PlayerControls c = p.get_player_control();
        c.aux1 = down;
        p.player()->set_player_control(c);
    }

    TestGame g{{.packages = {"default", "screwdriver", "inbox"}}};
    ObjectRef ann, bob;
    // Initialised before the constructor's body runs, which already uses it, although it is
    // declared last.
    const Pos box{0, 0, 2};
};

TEST_F(Mailbox, PlacingWritesOwnerInfoTextAndLists) {
    EXPECT_EQ(world().get_node(box).name, Inbox::MAILBOX);
    EXPECT_EQ(meta().get_string("owner"), "ann");
    EXPECT_EQ(meta().get_string("infotext"), "ann's Mailbox");
    EXPECT_EQ(mail().get_size("main"), 32u);
    EXPECT_EQ(mail().get_size("drop"), 1u);
}

// Drops through the slot: the stack goes whole into the owner's box or stays with the player.
TEST_F(Mailbox, DropsGoThroughOnlyWhenTheBoxTakesThemWhole) {
    struct Case {
        const char* name;
        int full_slots;     // of "main", filled with 99 dirt
        int stone_in_last;  // stone in the slot after them (0: none)
        int count;          // asked to move (0: the whole stack of 10)
        int moved;          // taken from bob and added to the box
    };
    // A slot holds 99. In "RoomForSomeOnly" 95 + 10 = 105, so all ten stay with bob although four
    // would fit. In "RoomForExactlyThat" 89 + 10 = 99 just fits and all ten go. "PartOfTheStack"
    // asks for three of the ten, and only those three need room.
    const Case cases[] = {
        {"RoomForAll", 0, 0, 0, 10},
        {"PartOfTheStack", 0, 0, 3, 3},
        {"NoRoom", 32, 0, 0, 0},
        {"RoomForSomeOnly", 31, 95, 0, 0},
        {"RoomForExactlyThat", 31, 89, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes all 32 slots, so nothing is carried over from the case before: dirt first, then
        // the stone slot if there is one, then empty slots. With 32 full slots no stone slot is
        // left.
        for (int i = 0; i < 32; ++i)
            mail().set_stack("main", i,
                             i < c.full_slots                          ? ItemStack("default:dirt", 99)
                             : i == c.full_slots && c.stone_in_last ? ItemStack("default:stone", c.stone_in_last)
                                                                    : ItemStack());
        bob.get_inventory()->set_list("main", {});
        bob.get_inventory()->set_size("main", 32);
        bob.get_inventory()->set_stack("main", 0, ItemStack("default:stone", 10));
        // Taken before the move, to show that a refusal leaves the box untouched.
        const std::vector<ItemStack> before = mail().get_list("main");

        EXPECT_EQ(put("bob", "drop", 0, c.count), c.moved);
        EXPECT_EQ(bob.get_inventory()->get_stack("main", 0).count(), uint32_t(10 - c.moved));
        // Empty either way: an accepted stack passes on into "main" and a refused one never
        // enters.
        EXPECT_TRUE(mail().get_stack("drop", 0).empty());
        // Summed over the whole list, because it does not matter which slot took the stone.
        uint32_t stone = 0;
        for (const ItemStack& s : mail().get_list("main"))
            if (s.name() == "default:stone") stone += s.count();
        EXPECT_EQ(stone, uint32_t(c.stone_in_last + c.moved));
        if (c.moved == 0) {
            // Compares slot by slot, so a refusal that merely shuffled or merged stacks would fail
            // too.
            EXPECT_EQ(mail().get_list("main"), before);
        }
    }
}

TEST_F(Mailbox, NobodyPutsIntoTheBoxOrMovesWithinIt) {
    ann.get_inventory()->set_stack("main", 0, ItemStack("default:stone", 5));
    // Being the owner does not help here: mail enters "main" through the drop slot only.
    EXPECT_EQ(put("ann", "main"), 0);
    EXPECT_EQ(put("bob", "main"), 0);
    mail().set_stack("main", 0, ItemStack("default:dirt", 4));
    // Ann may take from the box, yet can neither rearrange it nor send a stack back to the drop
    // slot.
    EXPECT_EQ(actions().move_item("ann", {node_loc(), "main", 0}, {node_loc(), "main", 5}, 0), 0);
    EXPECT_EQ(actions().move_item("ann", {node_loc(), "main", 0}, {node_loc(), "drop", 0}, 0), 0);
    EXPECT_EQ(mail().get_stack("main", 0), ItemStack("default:dirt", 4));
}

TEST_F(Mailbox, ScreensByTheOwnerTest) {
    // Written out in full and not built with the mod's functions, so a change to the screen layout
    // has to be made here as well.
    const std::string tail =
        "list[current_player;main;2.5,8.33;5,1;]list[current_player;main;1,5.22;8,3;5]"
        "listring[context;main]listring[current_player;main]"
        "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]";
    const std::string head =
        "inbox:mailbox size[10,9.1]bgcolor[#080808BB;true]"
        "listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
        "background[5,5;1,1;gui_formbg_creative.png;true]";
    const std::string owner_screen = head + "list[nodemeta:0,0,2;main;1,0;8,4;]" + tail;
    const std::string drop_screen = head + "list[nodemeta:0,0,2;drop;4.5,2;1,1;]" + tail;

    // Held during the click to show that opening the screen does not use up the stack.
    ann.set_wielded_item(ItemStack("default:stone", 3));
    EXPECT_TRUE(actions().rightclick_node("ann", box));
    EXPECT_EQ(screen_of("ann"), owner_screen);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:stone", 3));
    actions().rightclick_node("bob", box);
    EXPECT_EQ(screen_of("bob"), drop_screen);

    // The bypass right counts only while the special key is held, at the moment it is asked.
    g.server().players().grant("bob", "protection_bypass");
    // The right without the key still gives the drop screen.
    actions().rightclick_node("bob", box);
    EXPECT_EQ(screen_of("bob"), drop_screen);
    aux1(bob, true);
    actions().rightclick_node("bob", box);
    EXPECT_EQ(screen_of("bob"), owner_screen);
    mail().set_stack("main", 0, ItemStack("default:dirt", 4));
    mail().set_stack("main", 1, ItemStack("default:dirt", 2));
    // Both dirt stacks were set beforehand: this one leaves while the key is down, the other is
    // tried after its release.
    EXPECT_EQ(take("bob", 0), 4);
    aux1(bob, false);
    // Refused although the last screen bob was shown is the owner's: each take asks for the key
    // anew. Slot 2 is the target because slot 1 already holds the first stack.
    EXPECT_EQ(take("bob", 1, 2), 0);
    // Ann gets both pieces, so bob's refused attempt removed nothing.
    EXPECT_EQ(take("ann", 1), 2);
}

TEST_F(Mailbox, OnlyTheOwnerDigsAnEmptyBox) {
    g.server().players().grant("bob", "protection_bypass");
    // Bob holds the right and the key throughout, the state in which he may take mail, to show
    // that it does not extend to digging.
    aux1(bob, true);
    // One item in any slot of "main" is enough to stop even the owner.
    mail().set_stack("main", 3, ItemStack("default:dirt", 1));
    EXPECT_FALSE(actions().dig("ann", box));
    EXPECT_FALSE(actions().dig("bob", box));
    mail().set_stack("main", 3, ItemStack());
    EXPECT_FALSE(actions().dig("bob", box));
    EXPECT_EQ(world().get_node(box).name, Inbox::MAILBOX);
    // Comes last, since it removes the box the other checks need.
    EXPECT_TRUE(actions().dig("ann", box));
    EXPECT_EQ(world().get_node(box).name, "air");
}

// A box that came without a placing player has no owner and no lists: everybody is shown the
// drop screen (with no slot behind it) and nobody digs it.
TEST_F(Mailbox, AnOwnerlessBoxIsDugByNobody) {
    const Pos other{-1, 0, 2};
    // set_node skips the placing callback, so neither owner nor lists are written.
    world().set_node(other, Node{Inbox::MAILBOX});
    const NodeMeta* m = world().find_meta(other);
    // Either there is no metadata at all, or it has an empty owner and a "main" without slots.
    EXPECT_TRUE(!m || (m->get_string("owner").empty() && m->inventory().get_size("main") == 0));
    actions().rightclick_node("ann", other);
    // Ann owns the fixture's box but not this one, so she gets the drop screen like any stranger.
    EXPECT_NE(screen_of("ann").find(";drop;4.5,2;1,1;]"), std::string::npos);
    g.server().players().grant("bob", "protection_bypass");
    aux1(bob, true);
    EXPECT_FALSE(actions().dig("ann", other));
    // Neither the right nor the key helps, since digging asks for the owner's name and there is
    // none.
    EXPECT_FALSE(actions().dig("bob", other));
    EXPECT_EQ(world().get_node(other).name, Inbox::MAILBOX);
}

}  // namespace
}  // namespace tessera
