/*
 * Checks trapdoors and fence gates through a running game: their registered definitions, recipes,
 * fuel times and what happens when players click, dig, blast or place them. Fixture tests put a
 * node into one shared cell, act as Ann or Bob, then read back the node, its metadata, the last
 * sound and the inventories. Steps inside a test build on each other, so a node left closed or a
 * lock given a key secret is the starting state of the next check. The collision box test starts
 * its own games instead, since it needs a different setting for each.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "mods/doors/tests/door_fixture.h"

namespace tessera {
namespace {

// Joins the test framework's base with the door fixture, so test bodies can call helpers such as
// node, meta and wield directly. GateTest inherits the same set-up and cell.
class TrapdoorTest : public ::testing::Test, public DoorFixture {
protected:
    Pos cell{1, 0, 1};
};

// Looks up both kinds of each trapdoor, closed under the plain name and open under the name plus
// "_open". Only the open kind is hidden from the creative inventory, and it drops the closed item,
// so players never need to hold an open one.
TEST_F(TrapdoorTest, KindsShapesAndTextures) {
    Registry& reg = s().registry();
    for (const char* name : {"doors:trapdoor", "doors:trapdoor_steel"}) {
        SCOPED_TRACE(name);
        const NodeDef& closed = *reg.find_node(name);
        const NodeDef& open = *reg.find_node(std::string(name) + "_open");
        EXPECT_TRUE(doors().registered_trapdoors.count(name));
        EXPECT_TRUE(doors().registered_trapdoors.count(open.name));
        EXPECT_EQ(closed.group("door"), 1);
        EXPECT_EQ(closed.group("not_in_creative_inventory"), 0);
        EXPECT_EQ(open.group("not_in_creative_inventory"), 1);
        EXPECT_EQ(closed.drop.kind, DropSpec::Kind::Self);
        EXPECT_EQ(open.drop.simple, name);
        // Both plates are 2/16 thick: closed spans y from -8/16 to -6/16, open spans z from 6/16
        // to 8/16.
        EXPECT_EQ(closed.node_box.fixed,
                  (std::vector<Box>{{-0.5, -0.5, -0.5, 0.5, -6.0 / 16, 0.5}}));
        EXPECT_EQ(open.node_box.fixed, (std::vector<Box>{{-0.5, -0.5, 6.0 / 16, 0.5, 0.5, 0.5}}));
        EXPECT_EQ(closed.selection_box.fixed, closed.node_box.fixed);
        EXPECT_EQ(open.selection_box.fixed, open.node_box.fixed);
        EXPECT_FALSE(closed.on_rotate);  // turned like any block with a facing
    }
    const NodeDef& open = *reg.find_node("doors:trapdoor_open");
    std::vector<std::string> tiles;
    for (const Tile& t : open.tiles) tiles.push_back(t.name);
    // The order matters, because each entry textures one face. The open plate stands upright, so
    // the side texture moves to the first four faces and the front texture to the last two.
    EXPECT_EQ(tiles,
              (std::vector<std::string>{
                  "doors_trapdoor_side.png", "doors_trapdoor_side.png^[transform2",
                  "doors_trapdoor_side.png^[transform3", "doors_trapdoor_side.png^[transform1",
                  "doors_trapdoor.png^[transform46", "doors_trapdoor.png^[transform6"}));
    EXPECT_EQ(reg.find_node("doors:trapdoor")->tiles.at(1).name, "doors_trapdoor.png^[transformFY");
    EXPECT_EQ(reg.find_node("doors:trapdoor_steel")->description, "Steel Trapdoor");
}

TEST_F(TrapdoorTest, RecipesAndFuel) {
    const std::string wood = "default:wood";
    // Six planks in two rows of three yield two trapdoors, while the 2x2 steel recipe below yields
    // one.
    EXPECT_EQ(g.craft({{wood, wood, wood}, {wood, wood, wood}}).item,
              ItemStack("doors:trapdoor", 2));
    const std::string steel = "default:steel_ingot";
    EXPECT_EQ(g.craft({{steel, steel}, {steel, steel}}).item, ItemStack("doors:trapdoor_steel"));
    EXPECT_DOUBLE_EQ(g.burn("doors:trapdoor"), 7);
}

TEST_F(TrapdoorTest, RightClickSwapsKeepingFacingAndMetadataWithItsSounds) {
    world().set_node(cell, Node{"doors:trapdoor", 0, 3});
    meta(cell).set_string("infotext", "kept");
    actions().rightclick_node("ann", cell);
    // The expected param1 is read from the node itself, so this comparison pins the name and the
    // facing 3 and leaves light out.
    EXPECT_EQ(node(cell), (Node{"doors:trapdoor_open", node(cell).param1, 3}));
    EXPECT_EQ(last_sound(),
              "sound play -1 doors_door_open gain=0.3 pos=(1,0,1) max_hear_distance=10 ephemeral");
    actions().rightclick_node("ann", cell);
    EXPECT_EQ(node(cell), (Node{"doors:trapdoor", node(cell).param1, 3}));
    EXPECT_EQ(last_sound(),
              "sound play -1 doors_door_close gain=0.3 pos=(1,0,1) max_hear_distance=10 ephemeral");
    // Checked after two toggles: the text written before the first click must outlive both the
    // opening and the closing swap.
    EXPECT_EQ(meta(cell).get_string("infotext"), "kept");
    // An invalid ObjectRef skips the ownership check, so the refusal here comes from the node not
    // being a registered trapdoor.
    EXPECT_FALSE(doors().trapdoor_toggle(Pos{3, 0, 3}, std::nullopt, ObjectRef()));  // air
}

TEST_F(TrapdoorTest, DiggingAndBlastingYieldTheClosedKind) {
    world().set_node(cell, Node{"doors:trapdoor_open"});
    ASSERT_TRUE(actions().dig("ann", cell));
    EXPECT_TRUE(player("ann").get_inventory()->contains_item("main", ItemStack("doors:trapdoor")));
    // The dig above emptied the cell, so an open trapdoor is set again before its blast callback
    // is called directly. The callback itself has to remove the node and hand back the closed
    // item.
    world().set_node(cell, Node{"doors:trapdoor_open"});
    EXPECT_EQ(world().def_at(cell).on_blast(cell, 1.0),
              std::vector<ItemStack>{ItemStack("doors:trapdoor")});
    EXPECT_EQ(node(cell).name, "air");
}

TEST_F(TrapdoorTest, OwnedTrapdoor) {
    // Two items are wielded so that the one used up by placing can be seen: exactly one must
    // remain in hand further down.
    wield("ann", ItemStack("doors:trapdoor_steel", 2));
    ASSERT_TRUE(place_on_floor("ann", cell));
    ASSERT_EQ(node(cell).name, "doors:trapdoor_steel");
    EXPECT_EQ(meta(cell).get_string("owner"), "ann");
    EXPECT_EQ(meta(cell).get_string("infotext"), "Steel Trapdoor\nOwned by ann");
    EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:trapdoor_steel"));

    // Refers to the closed steel definition and stays in use for the rest of the test, while the
    // node in the cell is toggled open and closed again.
    const NodeDef& def = world().def_at(cell);
    actions().rightclick_node("bob", cell);
    EXPECT_EQ(node(cell).name, "doors:trapdoor_steel");
    // Calling the toggle directly shows the refusal as a false return, which the right-click path
    // above discards.
    EXPECT_FALSE(doors().trapdoor_toggle(cell, std::nullopt, player("bob")));
    EXPECT_FALSE(def.can_dig(cell, player("bob")));
    EXPECT_TRUE(def.can_dig(cell, player("ann")));
    // A protected trapdoor gives no drops to a blast and stays in place, unlike the wooden one.
    EXPECT_TRUE(def.on_blast(cell, 1.0).empty());
    EXPECT_EQ(node(cell).name, "doors:trapdoor_steel");

    def.on_key_use(cell, player("bob"));
    EXPECT_EQ(node(cell).name, "doors:trapdoor_steel");
    EXPECT_EQ(def.on_skeleton_key_use(cell, player("bob"), "x"), std::nullopt);
    // One line is expected although Bob was refused several times before, so the click, the direct
    // toggle and the dig check must stay silent.
    EXPECT_EQ(g.chat_lines("bob"), std::vector<std::string>{"bob You do not own this trapdoor."});
    EXPECT_EQ(def.on_skeleton_key_use(cell, player("ann"), "x"),
              (KeyLockInfo{"x", "a locked trapdoor", "ann"}));
    // The key carries the same "x" that Ann's skeleton key call just returned. With it in hand Bob
    // can toggle a trapdoor that refused him before, and Ann then closes it as the owner, without
    // a key.
    wield("bob", key_with("x"));
    actions().rightclick_node("bob", cell);
    EXPECT_EQ(node(cell).name, "doors:trapdoor_steel_open");
    actions().rightclick_node("ann", cell);
    EXPECT_EQ(node(cell).name, "doors:trapdoor_steel");

    // The after-place answer keeps the item for a player under the creative query.
    routines().is_creative_enabled = [](const std::string&) { return true; };
    ItemStack stack("doors:trapdoor_steel");
    // The callback returns whatever is_creative_enabled answers for the placer's name. The routine
    // is replaced this late because the earlier placement had to use up an item.
    EXPECT_TRUE(def.after_place_node(cell, player("ann"), stack, PointedThing::node(cell, cell)));
}

// Inside the "castle" scope a name with the "doors:" prefix must be rejected even though the doors
// code does the registering. The definition is passed by value, so the same one can be reused
// after the throw.
TEST_F(TrapdoorTest, OtherPackagesKeepThePrefixRule) {
    doors::TrapdoorDef def;
    def.description = "Hatch";
    def.tile_front = "hatch.png";
    def.tile_side = "hatch_side.png";
    def.groups = {{"choppy", 2}};
    {
        PackageScope scope(s().registry(), "castle");
        EXPECT_THROW(doors().register_trapdoor("doors:hatch", def), RegistrationError);
        doors().register_trapdoor("castle:hatch", def);
    }
    EXPECT_TRUE(s().registry().find_node("castle:hatch_open"));
    // The definition sets no sounds, so the wood defaults must have been filled in.
    EXPECT_EQ(s().registry().find_node("castle:hatch")->sounds.footstep->name,
              "default_wood_footstep");
}

class GateTest : public TrapdoorTest {};

// Bob opens and Ann closes the same gate, with no owner involved. The facing 2 must survive both
// swaps, and the sounds carry 8 nodes where trapdoor sounds carry 10.
TEST_F(GateTest, RightClickSwitchesForAnyoneWithItsSound) {
    world().set_node(cell, Node{"doors:gate_pine_wood_closed", 0, 2});
    actions().rightclick_node("bob", cell);
    EXPECT_EQ(node(cell), (Node{"doors:gate_pine_wood_open", node(cell).param1, 2}));
    EXPECT_EQ(last_sound("bob"),
              "sound play -1 doors_fencegate_open gain=0.3 pos=(1,0,1) max_hear_distance=8 "
              "ephemeral");
    actions().rightclick_node("ann", cell);
    EXPECT_EQ(node(cell), (Node{"doors:gate_pine_wood_closed", node(cell).param1, 2}));
    EXPECT_EQ(last_sound(),
              "sound play -1 doors_fencegate_close gain=0.3 pos=(1,0,1) max_hear_distance=8 "
              "ephemeral");
    // An open gate is dug on purpose: the item gained must be the closed kind.
    world().set_node(cell, Node{"doors:gate_pine_wood_open"});
    ASSERT_TRUE(actions().dig("ann", cell));
    EXPECT_TRUE(player("ann").get_inventory()->contains_item(
        "main", ItemStack("doors:gate_pine_wood_closed")));
}

TEST_F(GateTest, KindsRecipesAndFuel) {
    Registry& reg = s().registry();
    // Each wood name also builds the expected texture name, so "pine_wood" must give
    // "default_pine_wood.png".
    for (const char* wood : {"wood", "acacia_wood", "junglewood", "pine_wood", "aspen_wood"}) {
        SCOPED_TRACE(wood);
        const std::string gate = std::string("doors:gate_") + wood;
        const NodeDef& closed = *reg.find_node(gate + "_closed");
        const NodeDef& open = *reg.find_node(gate + "_open");
        EXPECT_EQ(closed.group("fence"), 1);
        EXPECT_EQ(open.group("not_in_creative_inventory"), 1);
        EXPECT_EQ(closed.connect_sides, (std::vector<std::string>{"left", "right"}));
        EXPECT_EQ(open.drop.simple, gate + "_closed");
        EXPECT_EQ(closed.tiles.at(0).name, std::string("default_") + wood + ".png");
        EXPECT_TRUE(closed.tiles.at(0).backface_culling);
    }
    const std::string stick = "default:stick", pine = "default:pine_wood";
    // Real sticks and pine planks stand in for the recipe's "group:stick" cells and its material
    // column.
    EXPECT_EQ(g.craft({{stick, pine, stick}, {stick, pine, stick}}).item,
              ItemStack("doors:gate_pine_wood_closed"));
    EXPECT_DOUBLE_EQ(g.burn("doors:gate_pine_wood_closed"), 6);
    EXPECT_DOUBLE_EQ(g.burn("doors:gate_junglewood_closed"), 9);
}

// enable_fence_tall raises the collision tops by 3/8, never the open gate's wing.
TEST(GateTallTest, CollisionBoxesFollowTheSetting) {
    for (const char* value : {"false", "true"}) {
        SCOPED_TRACE(value);
        // Gate boxes are worked out while the gates are registered, so each value of the setting
        // needs a fresh game.
        TestGame g({.packages = {"default", "doors"}, .settings = {{"enable_fence_tall", value}}});
        // With tall fences the collision top moves from 0.5 to 0.875.
        const double e = std::string(value) == "true" ? 3.0 / 8 : 0;
        const Registry& reg = g.server().registry();
        const NodeDef& closed = *reg.find_node("doors:gate_wood_closed");
        const NodeDef& open = *reg.find_node("doors:gate_wood_open");
        EXPECT_EQ(closed.collision_box.fixed,
                  (std::vector<Box>{{-0.5, -0.5, -1.0 / 8, 0.5, 0.5 + e, 1.0 / 8}}));
        // The first box is the hinge post, whose top follows e; the second is the swung wing,
        // whose top stays at 3/8.
        EXPECT_EQ(open.collision_box.fixed,
                  (std::vector<Box>{{-0.5, -0.5, -1.0 / 8, -3.0 / 8, 0.5 + e, 1.0 / 8},
                                    {-0.5, -3.0 / 8, -0.5, -3.0 / 8, 3.0 / 8, 0}}));
        // The selection box is the same for both settings, so the outline a player points at does
        // not grow with the collision box.
        EXPECT_EQ(closed.selection_box.fixed,
                  (std::vector<Box>{{-0.5, -0.5, -0.25, 0.5, 0.5, 0.25}}));
    }
}

}  // namespace
}  // namespace tessera
