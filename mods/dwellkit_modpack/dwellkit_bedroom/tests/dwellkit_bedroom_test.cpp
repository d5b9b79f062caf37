/*
 * Plays bed and nightstand actions through in a small test world, then checks the cells, the
 * inventory and the chat. The fixture places a probe bed as ann, reads its wall side and derives
 * from it the neighbouring cells the tests build on. Tests act through the player actions, or set
 * a cell directly where its history does not matter. A bed's param2 holds two values: the wall
 * side in the low three bits and above them the palette index, a multiple of 8. Sneaking lasts
 * until it is switched off, so the order of sneak() calls and placements matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/world/map.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_common::Dwellkit;

const char* const BED = "dwellkit:bed_regular";
const char* const KING = "dwellkit:bed_kingsize";
const char* const BUNK = "dwellkit:bed_extended";
// Compared whole with the last line of chat(), so the leading player name belongs to the expected
// text.
const std::string HEADBOARD_TAKEN =
    "ann Not enough room - the space for the headboard is occupied!";

class Bedroom : public ::testing::Test {
protected:
    // Position and look direction are set before the probe bed is placed, because its side follows
    // from them. A test that turned ann would have to work out headboard, left and right again.
    Bedroom() {
        ann = g.arena("default:stone", 5, "ann").player;
        ann.set_pos(Vec3{0, -0.5, -3});
        ann.set_look_horizontal(0);
        // Where a bed placed from here points: its wall side and the cells around it.
        sneak(true);
        place(BED, at);
        // The mask drops the palette index: a param2 of 44 is index 40 with side 4.
        side = world().get_node(at).param2 & 7;
        world().set_node(at, Node{"air"});
        sneak(false);
        headboard = at + *Dwellkit::wall_fdir_to_fwd[side];
        left = at + *Dwellkit::wall_fdir_to_left[side];
        right = at + *Dwellkit::wall_fdir_to_right[side];
    }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Inventory& inv() { return *ann.get_inventory(); }
    void sneak(bool down) {
        PlayerControls c = ann.get_player_control();
        c.sneak = down;
        ann.player()->set_player_control(c);
    }
    // Places `item` (with a colour index, 0: none) on the floor into `cell`.
    bool place(const char* item, Pos cell, int colour = 0) {
        // Five items let a test tell a used item (4 left) from a refused placement (still 5). With
        // colour 0 no palette_index is written, so the stack stays equal to a plain one.
        ItemStack stack(item, 5);
        if (colour) stack.meta().set_int("palette_index", colour);
        ann.set_wielded_item(stack);
        return actions().place("ann", cell.below(), cell);
    }
    std::vector<std::string> chat() { return g.chat_lines("ann"); }

    TestGame g{{.packages = {"default", "dye", "wool", "screwdriver", "creative", "palettor",
                             "vuviv_irozudedo", "dwellkit_common", "dwellkit_bedroom"}}};
    ObjectRef ann;
    const Pos at{0, 0, 1};
    int side = 0;
    Pos headboard, left, right;
};

TEST_F(Bedroom, ABedFacingAWallVanishesUnlessPlacedSneaking) {
    // Checks the probe's result before relying on headboard; the sides expected in this file lie
    // between 2 and 5.
    ASSERT_GE(side, 2);
    world().set_node(headboard, Node{"default:stone"});
    place(BED, at);
    EXPECT_EQ(world().get_node(at).name, "air");
    EXPECT_EQ(ann.get_wielded_item().count(), 5u);
    EXPECT_EQ(chat().back(), HEADBOARD_TAKEN);
    sneak(true);
    ASSERT_TRUE(place(BED, at));
    EXPECT_EQ(world().get_node(at).name, BED);
    EXPECT_EQ(world().get_node(headboard).name, "default:stone");
    EXPECT_EQ(ann.get_wielded_item().count(), 4u);
}

// Beside a regular bed the new one merges into a king-size bed of its own colour; two beds
// placed sneaking stay apart.
TEST_F(Bedroom, BedsSideBySideMergeUnlessSneaking) {
    // Both indices leave the low three bits free, so adding the side cannot disturb them: with
    // side 4, red is 40 + 4 = 44 and blue 160 + 4 = 164.
    const int red = 8 * 5, blue = 8 * 20;
    sneak(true);
    place(BED, left, blue);
    sneak(false);
    place(BED, at, red);
    EXPECT_EQ(world().get_node(at).name, "air");
    EXPECT_EQ(world().get_node(left).name, KING);
    // The merged bed stands in the neighbour's cell but has the newcomer's index, 40 in place of
    // 160.
    EXPECT_EQ(world().get_node(left).param2, red + side);

    // Clearing left is enough, as the merge left `at` empty. Sneaking then has to be on for both
    // placements.
    world().set_node(left, Node{"air"});
    sneak(true);
    place(BED, right);
    place(BED, at);
    EXPECT_EQ(world().get_node(at).name, BED);
    EXPECT_EQ(world().get_node(right).name, BED);
}

// A bed in hand on a bed makes a bunk and takes the item, also in creative; a right-click
// never merges with a neighbour, and an occupied headboard only says so.
TEST_F(Bedroom, RightClickWithABedMakesABunk) {
    // Creative players normally keep what they place, so the drop from 3 to 2 beds below shows
    // that the bunk takes its item regardless.
    g.server().privileges().grant("ann", "creative");
    sneak(true);
    place(BED, at, 8 * 7);
    place(BED, left);
    sneak(false);
    ann.set_wielded_item(ItemStack(BED, 3));
    ASSERT_TRUE(actions().rightclick_node("ann", at));
    EXPECT_EQ(world().get_node(at).name, BUNK);
    EXPECT_EQ(world().get_node(at.above()).name, BED);
    // The stack in hand has no colour, so index 56 can only come from the lower bed.
    EXPECT_EQ(world().get_node(at.above()).param2, 8 * 7 + side);
    EXPECT_EQ(world().get_node(left).name, BED);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack(BED, 2));

    // Blocks the cell where the left bed's headboard would go. The right-click still counts as
    // handled, but neither the beds nor the stack in hand change.
    world().set_node(left + *Dwellkit::wall_fdir_to_fwd[side], Node{"default:stone"});
    ASSERT_TRUE(actions().rightclick_node("ann", left));
    EXPECT_EQ(world().get_node(left).name, BED);
    EXPECT_EQ(world().get_node(left.above()).name, "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack(BED, 2));
    EXPECT_EQ(chat().back(), HEADBOARD_TAKEN);

    // With something other than a bed in hand, a right-click on the finished bunk must change
    // nothing.
    ann.set_wielded_item(ItemStack("default:dirt"));
    actions().rightclick_node("ann", at);
    EXPECT_EQ(world().get_node(at).name, BUNK);
    EXPECT_EQ(world().get_node(at.above()).name, BED);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:dirt"));
}

// Takes the bunk apart from both ends: digging the top turns the lower half back into a regular
// bed, and digging the bottom leaves the upper bed standing and yields a regular bed, not the bunk
// kind.
TEST_F(Bedroom, DiggingTheUpperBedUnbunksTheLowerOne) {
    sneak(true);
    place(BED, at);
    sneak(false);
    ann.set_wielded_item(ItemStack(BED, 3));
    ASSERT_TRUE(actions().rightclick_node("ann", at));
    ASSERT_EQ(world().get_node(at).name, BUNK);
    ASSERT_TRUE(actions().dig("ann", at.above()));
    EXPECT_EQ(world().get_node(at).name, BED);

    ASSERT_TRUE(actions().rightclick_node("ann", at));
    ASSERT_EQ(world().get_node(at).name, BUNK);
    // Emptying the list and then restoring its 32 slots makes the dug bed land in slot 0, where it
    // is checked.
    inv().set_list("main", {});
    inv().set_size("main", 32);
    ASSERT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at.above()).name, BED);
    EXPECT_EQ(inv().get_stack("main", 0), ItemStack(BED));
}

// A sneaking dig of a king-size bed with room for two beds gives two plain beds in place of
// the dug one; without sneaking the coloured king-size bed itself.
TEST_F(Bedroom, KingSizeSplitsIntoTwoPlainBedsOnASneakingDig) {
    const int red = 8 * 5;
    for (const bool sneaking : {true, false}) {
        SCOPED_TRACE(sneaking);
        // Set directly to get a known colour; 40 plus the side fits the byte.
        world().set_node(at, Node{KING, 0, uint8_t(red + side)});
        inv().set_list("main", {});
        inv().set_size("main", 32);
        sneak(sneaking);
        ASSERT_TRUE(actions().dig("ann", at));
        const std::vector<ItemStack> main = inv().get_list("main");
        std::vector<ItemStack> got;
        for (const ItemStack& s : main)
            if (!s.empty()) got.push_back(s);
        // Either way the result fills one slot: two plain beds share a stack, or there is one
        // king-size bed.
        ASSERT_EQ(got.size(), 1u);
        if (sneaking) {
            EXPECT_EQ(got[0], ItemStack(BED, 2));
            EXPECT_FALSE(got[0].meta().contains("palette_index"));
        } else {
            EXPECT_EQ(got[0].name(), KING);
            // The item keeps the index without the side, so 40 + side comes back as 40.
            EXPECT_EQ(got[0].meta().get_int("palette_index"), red);
        }
    }
}

// The dug bed did not fit into a full list: another king-size bed the digger carries is
// left alone and no beds come from nowhere.
TEST_F(Bedroom, KingSizeSplitTakesOnlyTheDugBedItself) {
    const int red = 8 * 5, blue = 8 * 20;
    std::vector<ItemStack> full(32, ItemStack("default:dirt 99"));
    // Leaves room for two more beds at a stack limit of 99, so a split that happened wrongly would
    // show here as 99.
    full[0] = ItemStack(BED, 97);
    full[1] = ItemStack(KING);
    // A different colour keeps the dug red bed from stacking onto this one and makes a mix-up
    // visible.
    full[1].meta().set_int("palette_index", blue);
    inv().set_list("main", full);
    world().set_node(at, Node{KING, 0, uint8_t(red + side)});
    sneak(true);
    ASSERT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(inv().get_stack("main", 0), ItemStack(BED, 97));
    EXPECT_EQ(inv().get_stack("main", 1).name(), KING);
    EXPECT_EQ(inv().get_stack("main", 1).meta().get_int("palette_index"), blue);
}

// Sections stored with the older per-colour beds.
TEST_F(Bedroom, OlderBedsBecomePaletteBedsOnLoad) {
    const LoadAction* lbm = nullptr;
    for (const LoadAction& l : g.server().env().lbms())
        if (l.name == "dwellkit:convert_beds") lbm = &l;
    ASSERT_NE(lbm, nullptr);
    EXPECT_FALSE(lbm->run_at_every_load);
    EXPECT_EQ(lbm->nodenames.size(), 45u);
    struct Case {
        const char* old;
        // Bytes 7 and 35 both leave 3 when divided by 4 but expect sides 3 and 5, so a plain
        // modulo is not enough. Byte 7 gives the same side as byte 0.
        int byte;
        const char* kind;
        int side;
        const char* dye;
    };
    const Case cases[] = {
        {"dwellkit:bed_darkgrey_extended", 1, BUNK, 4, "dark_grey"},
        {"dwellkit:bed_dark_green_kingsize", 32 + 3, KING, 5, "dark_green"},
        {"dwellkit:bed_red_regular", 0, BED, 3, "red"},
        {"dwellkit:bed_white_regular", 2, BED, 2, "white"},
        {"dwellkit:bed_brown_regular", 7, BED, 3, "brown"},
    };
    Pos cell{-4, 0, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        // Puts the old name into the cell raw, as a stored section would have it, and then runs
        // the load action by hand.
        world().set_raw(cell, MapNode{g.server().registry().id_for_stored_name(c.old), 0,
                                      uint8_t(c.byte)});
        lbm->action(cell, world().get_node(cell), 0);
        const Node n = world().get_node(cell);
        EXPECT_EQ(n.name, c.kind);
        EXPECT_EQ(n.param2 & 7, c.side);
        const std::string dye = std::string("palettor:") + c.dye;
        // The upper five bits must match the index looked up for the dye; the low three were
        // checked as the side.
        EXPECT_EQ(n.param2 & 0xf8, palettor::lookup(dye, "wallmounted")->index);
        EXPECT_EQ(world().find_meta(cell)->get_string("dye"), dye);
        // A fresh cell for each case, x from -4 to 0, keeps one case's metadata out of the next.
        cell.x += 1;
    }
}

// Covers two woods with two sizes, each also in a locked form that does not burn. Inventory sizes
// are read after set_node, but the owner needs a real placement, since set_node names no player.
TEST_F(Bedroom, NightstandsStoreBurnAndLock) {
    Registry& reg = g.server().registry();
    for (const char* wood : {"oak", "mahogany"})
        for (const auto& [drawers, slots] : {std::pair{"one_drawer", 8u}, std::pair{"two_drawers", 16u}}) {
            const std::string name = std::string("dwellkit:nightstand_") + wood + "_" + drawers;
            SCOPED_TRACE(name);
            ASSERT_TRUE(reg.find_node(name));
            ASSERT_TRUE(reg.find_node(name + "_locked"));
            EXPECT_DOUBLE_EQ(g.burn(name), 30);
            EXPECT_DOUBLE_EQ(g.burn(name + "_locked"), 0);
            world().set_node(at, Node{name});
            EXPECT_EQ(world().find_meta(at)->inventory().get_size("main"), slots);
        }
    EXPECT_EQ(reg.find_node("dwellkit:nightstand_mahogany_two_drawers")->description,
              "Nightstand with Two Drawers (mahogany)");
    world().set_node(at, Node{"air"});
    ASSERT_TRUE(place("dwellkit:nightstand_oak_one_drawer_locked", at));
    EXPECT_EQ(world().find_meta(at)->get_string("owner"), "ann");
    EXPECT_EQ(g.craft({{"dwellkit:nightstand_oak_two_drawers", "dye:brown"}}).item,
              ItemStack("dwellkit:nightstand_mahogany_two_drawers"));
    // Two regular beds and a dye in one row give a king-size bed whose colour travels as
    // palette_index in the item's metadata.
    const ItemStack king = g.craft({{BED, BED, "dye:red"}}).item;
    EXPECT_EQ(king.name(), KING);
    EXPECT_EQ(king.meta().get_int("palette_index"), palettor::lookup("dye:red", "wallmounted")->index);
}

}  // namespace
}  // namespace tessera
