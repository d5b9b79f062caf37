/*
 * Tests doors from registration to removal against a real game, with no mocks. Most tests put a
 * door into one cell, either raw through write_door or by having a player place it, then act on it
 * and compare the block, its metadata, the hidden block above and the sounds heard. Table-driven
 * tests run their rows in the same world, so each row first resets what the row before it left
 * behind. Owned doors have a fixture of their own that starts from a steel door placed by "ann".
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/ui/privileges.h"
#include "mods/doors/tests/door_fixture.h"

namespace tessera {
namespace {

using doors::DoorDef;

// googletest builds a new object for each test, so every test starts with its own game and world.
class DoorTest : public ::testing::Test, public DoorFixture {
protected:
    // Diagonally beside "ann", who stands at the middle, so a door here does not overlap her.
    Pos cell{1, 0, 1};
    // A door written as building placement writes it: no metadata.
    void write_door(const std::string& kind, int facing, Pos at) {
        // The lower cell goes first: overwriting a door also takes the hidden block above it, so
        // in the other order a rewrite would remove the upper block just written.
        world().set_node(at, Node{kind, 0, static_cast<uint8_t>(facing)});
        world().set_node(at + Pos{0, 1, 0}, Node{"doors:hidden", 0, static_cast<uint8_t>(facing)});
    }
};

TEST_F(DoorTest, EveryDoorKindSharesTheFrameworksFieldsAndDropsItsItem) {
    Registry& reg = s().registry();
    // Four doors with the kinds _a, _b, _c and _d each: 4 * 4 = 16.
    EXPECT_EQ(doors().registered_doors.size(), 16u);  // the four doors of the game
    for (const std::string& kind : doors().registered_doors) {
        SCOPED_TRACE(kind);
        const NodeDef* def = reg.find_node(kind);
        ASSERT_NE(def, nullptr);
        const std::string item = def->custom.at("door").get("name").as_string();
        // The kind's name starts with the item's: "doors:door_wood_a" begins with
        // "doors:door_wood".
        EXPECT_EQ(kind.substr(0, item.size()), item);
        EXPECT_EQ(def->drop.simple, item);
        EXPECT_EQ(def->group("door"), 1);
        EXPECT_EQ(def->group("not_in_creative_inventory"), 1);
        EXPECT_TRUE(def->inventory_image.empty());
        EXPECT_EQ(def->paramtype2, "facedir");
        EXPECT_TRUE(def->walkable);
        EXPECT_FALSE(def->buildable_to);
        ASSERT_EQ(def->collision_box.fixed.size(), 1u);
        // One box covers both cells: from -0.5 to 1.5 is two blocks high, and from -8/16 to -6/16
        // along z it is 2/16 thick.
        EXPECT_EQ(def->collision_box.fixed[0], (Box{-0.5, -0.5, -0.5, 0.5, 1.5, -6.0 / 16}));
        // The item shows in the creative inventory; the kinds do not.
        const ItemDef* it = reg.find_item(item);
        ASSERT_NE(it, nullptr);
        // The door group goes on the block kinds only; the item keeps the groups it was registered
        // with.
        EXPECT_EQ(it->group("door"), 0);
        EXPECT_EQ(it->group("not_in_creative_inventory"), 0);
        EXPECT_TRUE(it->on_place);
    }
    // The _c kind is the open form of a left-hinged door, hence the different mesh.
    const NodeDef& steel = *reg.find_node("doors:door_steel_c");
    EXPECT_EQ(steel.mesh, "door_a2.obj");
    // The sounds table counts from 1, with the closing sound first and the opening sound second.
    EXPECT_EQ(steel.custom.at("door").get("sounds").get(Value(1)).as_string(),
              "doors_steel_door_close");
    EXPECT_EQ(steel.custom.at("door").get("sounds").get(Value(2)).as_string(),
              "doors_steel_door_open");
    // Only owned doors get a dig check. On the wooden door the callback stays unset, so anyone may
    // dig it.
    EXPECT_TRUE(steel.can_dig);
    EXPECT_FALSE(reg.find_node("doors:door_wood_a")->can_dig);
    EXPECT_EQ(reg.find_item("doors:door_wood")->inventory_image, "doors_item_wood.png");
}

TEST_F(DoorTest, RecipesAndFuel) {
    Crafting& c = s().crafting();
    auto recipe = c.get_craft_recipe("doors:door_steel");
    ASSERT_TRUE(recipe);
    EXPECT_EQ(recipe->width, 2);
    // The recipe comes back as one flat list: three rows of two make six entries.
    EXPECT_EQ(recipe->items, std::vector<std::string>(6, "default:steel_ingot"));
    ASSERT_TRUE(c.get_craft_recipe("doors:door_wood"));
    EXPECT_EQ(c.get_craft_recipe("doors:door_wood")->items,
              std::vector<std::string>(6, "group:wood"));
    EXPECT_EQ(c.get_craft_recipe("doors:door_wood")->output, "doors:door_wood");
    EXPECT_DOUBLE_EQ(g.burn("doors:door_wood"), 14);
    // Zero is the answer for an item with no fuel entry.
    EXPECT_DOUBLE_EQ(g.burn("doors:door_glass"), 0);
}

// The transform table, from every state and facing: the kind, the facing and the new state.
TEST_F(DoorTest, ToggleFollowsTheTransformTable) {
    // One starting state and what a single toggle makes of it; turn is added to the facing, modulo
    // 4.
    struct Case {
        int state;
        const char* expect_kind;
        int turn;
        int expect_state;
    };
    const Case cases[] = {
        {0, "doors:door_wood_c", 1, 1},
        {1, "doors:door_wood_a", 3, 0},
        {2, "doors:door_wood_d", 3, 3},
        {3, "doors:door_wood_b", 1, 2},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::to_string(c.state) + " facing " + std::to_string(f));
            // The kind is _a in every row, whatever the state. State 2 on an _a block still
            // becomes _d, which shows that the stored state and not the kind picks the transform.
            write_door("doors:door_wood_a", f, cell);
            meta(cell).set_int("state", c.state);
            // Stands for the rest of the metadata. A toggle that wiped the cell would lose the
            // owner along with this text.
            meta(cell).set_string("infotext", "kept");
            // An empty ObjectRef means no player, so the access check is skipped and only the
            // transform is tested.
            EXPECT_TRUE(doors().door_toggle(cell, std::nullopt, ObjectRef()));
            // param1 is compared with itself because light is not under test. With facing 3 and
            // turn 3 the new facing is (3 + 3) % 4 = 2.
            EXPECT_EQ(node(cell), (Node{c.expect_kind, node(cell).param1,
                                        static_cast<uint8_t>((f + c.turn) % 4)}));
            EXPECT_EQ(meta(cell).get_string("state"), std::to_string(c.expect_state));
            EXPECT_EQ(meta(cell).get_string("infotext"), "kept");
            // The hidden block keeps the facing it was written with; a toggle turns only the lower
            // block.
            EXPECT_EQ(node(cell + Pos{0, 1, 0}),
                      (Node{"doors:hidden", 0, static_cast<uint8_t>(f)}));
        }
    }
    // Four toggles bring a door back where it was.
    write_door("doors:door_wood_b", 2, cell);
    // No state is stored, so _b counts as 2 and the states run 3, 2, 3, 2. The facing goes 2, 1,
    // 2, 1, 2, because the turns 3 and 1 add up to a full circle.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(doors().door_toggle(cell, std::nullopt, ObjectRef()));
    EXPECT_EQ(node(cell), (Node{"doors:door_wood_b", node(cell).param1, 2}));
    EXPECT_EQ(meta(cell).get_string("state"), "2");
}

TEST_F(DoorTest, ToggleSoundsAtTheCellWithin10) {
    // Without a stored state an _a door counts as closed, so the first toggle opens it and the
    // second closes it.
    write_door("doors:door_steel_a", 0, cell);
    ASSERT_TRUE(doors().door_toggle(cell, std::nullopt, ObjectRef()));
    EXPECT_EQ(last_sound(),
              "sound play -1 doors_steel_door_open gain=0.3 pos=(1,0,1) max_hear_distance=10 "
              "ephemeral");
    ASSERT_TRUE(doors().door_toggle(cell, std::nullopt, ObjectRef()));
    EXPECT_EQ(last_sound(),
              "sound play -1 doors_steel_door_close gain=0.3 pos=(1,0,1) max_hear_distance=10 "
              "ephemeral");
}

// A missing or unreadable state is the kind's own; a state or facing out of range stops the
// toggle in silence with nothing changed.
TEST_F(DoorTest, StoredStateAndFacingThatTheToggleReads) {
    struct Case {
        const char* kind;
        const char* state;
        int facing;
        bool toggles;
        const char* expect_kind;
        const char* expect_state;
    };
    // Only _b falls back to state 2. An open _d without a state therefore counts as 0 and turns
    // into _c with state 1. States 4 and -1 lie outside 0 to 3, as do facings 4 and 23, and those
    // rows must refuse.
    const Case cases[] = {
        {"doors:door_wood_b", "", 0, true, "doors:door_wood_d", "3"},
        {"doors:door_wood_a", "", 0, true, "doors:door_wood_c", "1"},
        {"doors:door_wood_d", "", 0, true, "doors:door_wood_c", "1"},
        {"doors:door_wood_b", "two", 0, true, "doors:door_wood_d", "3"},
        {"doors:door_wood_a", "1.5", 0, true, "doors:door_wood_c", "1"},
        {"doors:door_wood_a", "4", 0, false, "doors:door_wood_a", "4"},
        {"doors:door_wood_a", "-1", 0, false, "doors:door_wood_a", "-1"},
        {"doors:door_wood_a", "0", 4, false, "doors:door_wood_a", "0"},
        {"doors:door_wood_a", "", 23, false, "doors:door_wood_a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " state '" + c.state + "' facing " +
                     std::to_string(c.facing));
        write_door(c.kind, c.facing, cell);
        // Written for every row, so that no state from the row before can decide the result.
        meta(cell).set_string("state", c.state);
        const size_t before = sounds();
        EXPECT_EQ(doors().door_toggle(cell, std::nullopt, ObjectRef()), c.toggles);
        EXPECT_EQ(node(cell).name, c.expect_kind);
        EXPECT_EQ(meta(cell).get_string("state"), c.expect_state);
        // A refused toggle must be silent as well as leave the block alone.
        EXPECT_EQ(sounds(), before + (c.toggles ? 1 : 0));
    }
    EXPECT_FALSE(doors().door_toggle(Pos{3, 0, 3}, std::nullopt, ObjectRef()));  // no door
}

TEST_F(DoorTest, PlacementBesideADoorOrTrapdoorToTheLeftMakesADoubleDoor) {
    // The cell to the left of someone looking along each facing: looking along +z (0) left is -x,
    // looking along +x (1) left is +z.
    const Pos left_of[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};
    struct Case {
        const char* neighbour;
        bool right;
    };
    // Doors and trapdoors count as neighbours whether open or closed; other blocks and air do not.
    const Case cases[] = {
        {"doors:door_glass_a", true},        {"doors:door_wood_d", true}, {"doors:trapdoor", true},
        {"doors:trapdoor_steel_open", true}, {"default:stone", false},    {"air", false},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::string(c.neighbour) + " facing " + std::to_string(f));
            // Clears the door and the neighbour of the previous round. A leftover door on the left
            // would change the hinge, and one in the cell would block the placement.
            g.fill(Pos{-2, 0, -2}, Pos{2, 2, 2}, "air");
            world().set_node(cell + left_of[f], Node{c.neighbour});
            face("ann", f);
            wield("ann", ItemStack("doors:door_wood", 2));
            ASSERT_TRUE(place_on_floor("ann", cell));
            // A right-hinged door has its hidden block turned by 3: for facing 0 that is 3, for
            // facing 1 it is 0. A left-hinged one keeps the door's facing.
            const int hidden = c.right ? (f + 3) % 4 : f;
            EXPECT_EQ(node(cell), (Node{c.right ? "doors:door_wood_b" : "doors:door_wood_a",
                                        node(cell).param1, static_cast<uint8_t>(f)}));
            EXPECT_EQ(node(cell + Pos{0, 1, 0}).name, "doors:hidden");
            EXPECT_EQ(node(cell + Pos{0, 1, 0}).param2, hidden);
            // State is 2 * right hinge + open, so a closed right-hinged door stores 2.
            EXPECT_EQ(meta(cell).get_string("state"), c.right ? "2" : "0");
            EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_wood"));
        }
    }
}

TEST_F(DoorTest, PlacementSoundOwnerAndCreative) {
    face("ann", 0);
    wield("ann", ItemStack("doors:door_steel", 2));
    ASSERT_TRUE(place_on_floor("ann", cell));
    // Placing plays the block's own place sound from the metal table, not the opening or closing
    // sound.
    EXPECT_EQ(last_sound(),
              "sound play -1 default_place_node_metal gain=0.5 pos=(1,0,1) ephemeral");
    EXPECT_EQ(meta(cell).get_string("owner"), "ann");
    EXPECT_EQ(meta(cell).get_string("infotext"), "Steel Door\nOwned by ann");
    EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_steel"));

    // Creative is on for "ann" from here, so the next door leaves her one remaining item in her
    // hand.
    routines().is_creative_enabled = [](const std::string& n) { return n == "ann"; };
    ASSERT_TRUE(place_on_floor("ann", Pos{-1, 0, 1}));
    // The cell to its left, (-2,0,1), is empty, so the hinge stays left. The steel door at (1,0,1)
    // is on the other side and does not count.
    EXPECT_EQ(node(Pos{-1, 0, 1}).name, "doors:door_steel_a");
    EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_steel"));
    // Unowned doors carry no owner.
    wield("ann", ItemStack("doors:door_glass"));
    ASSERT_TRUE(place_on_floor("ann", Pos{1, 0, -1}));
    // The keys must not exist at all; an empty owner would not pass.
    EXPECT_FALSE(meta(Pos{1, 0, -1}).contains("owner"));
    EXPECT_FALSE(meta(Pos{1, 0, -1}).contains("infotext"));
}

// Either cell occupied, unloaded, unknown or protected: the stack comes back whole and
// nothing is written.
TEST_F(DoorTest, PlacementRefusalsLeaveStackAndWorldAlone) {
    // An id for a name that no package here registers, which gives the "unknown" row its block.
    const ContentId gone = s().registry().id_for_stored_name("gone:block");
    struct Case {
        const char* what;
        std::function<void(DoorTest&)> setup;
    };
    const Pos up = cell + Pos{0, 1, 0};
    const Case cases[] = {
        {"lower occupied", [&](DoorTest& t) { t.world().set_node(cell, Node{"default:dirt"}); }},
        {"upper occupied", [&](DoorTest& t) { t.world().set_node(up, Node{"default:dirt"}); }},
        {"upper unknown",
         [&](DoorTest& t) {
             // set_raw takes a content id, so it can write a block that has no definition.
             t.world().set_raw(up, MapNode{gone, 0, 0});
         }},
        {"upper ignore",
         [&](DoorTest& t) {
             t.world().set_raw(up, MapNode{CONTENT_IGNORE, 0, 0});
         }},
        {"lower protected",
         [&](DoorTest& t) {
             // The answer depends on the position alone, so each of the two cells can be protected
             // while the other is free.
             t.routines().is_protected = [&](Pos p, const std::string&) { return p == cell; };
         }},
        {"upper protected",
         [&](DoorTest& t) {
             t.routines().is_protected = [&](Pos p, const std::string&) { return p == up; };
         }},
    };
    int violations = 0;
    // Counts the reports of protection violations over all rows; the last line of the test expects
    // none.
    s().callbacks().register_on_protection_violation(
        [&](Pos, const std::string&) { ++violations; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.fill(Pos{-2, 0, -2}, Pos{2, 3, 2}, "air");
        // Lifts the protection of the previous row, which would otherwise stay in force for the
        // rows after it.
        routines().is_protected = [](Pos, const std::string&) { return false; };
        c.setup(*this);
        const Node lower_before = node(cell), upper_before = node(up);
        wield("ann", ItemStack("doors:door_wood", 3));
        const size_t before = sounds();
        // The return value is left unchecked; the stack, both cells, the metadata and the sound
        // count decide.
        place_on_floor("ann", cell);
        EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_wood", 3));
        EXPECT_EQ(node(cell), lower_before);
        EXPECT_EQ(node(up), upper_before);
        EXPECT_FALSE(meta(cell).contains("state"));
        EXPECT_EQ(sounds(), before);
    }
    EXPECT_EQ(violations, 0);  // protection refuses a door silently
}

// A door placed into a replaceable pointed cell stands there; beside a block with its own
// right-click the click goes there unless the placer sneaks.
TEST_F(DoorTest, PlacementPointedCellAndRightClickFirst) {
    // Grass gives way to a placed block, so the door goes into the pointed cell itself and not
    // into the one above it.
    world().set_node(cell, Node{"default:grass_1"});
    wield("ann", ItemStack("doors:door_wood"));
    ASSERT_TRUE(actions().place("ann", cell, cell + Pos{0, 1, 0}));
    EXPECT_EQ(node(cell).name, "doors:door_wood_a");

    const Pos door2{-1, 0, 1};
    write_door("doors:door_glass_a", 0, door2);
    wield("ann", ItemStack("doors:door_wood"));
    // True here means that the click was handled. It went to the glass door, so nothing was placed
    // and the item is still in hand.
    ASSERT_TRUE(actions().place("ann", door2, door2 + Pos{1, 0, 0}));
    EXPECT_EQ(node(door2).name, "doors:door_glass_c");  // the glass door opened instead
    EXPECT_EQ(node(Pos{0, 0, 1}).name, "air");
    EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_wood"));

    PlayerControls sneak;
    // Sneaking skips the right-click of the pointed block, so the same click now places.
    sneak.sneak = true;
    player("ann").player()->set_player_control(sneak);
    // "ann" looks along +z, so the cell to the left of (0,0,1) is (-1,0,1), which holds the glass
    // door. Its being open makes no difference to the hinge.
    ASSERT_TRUE(actions().place("ann", door2, door2 + Pos{1, 0, 0}));
    EXPECT_EQ(node(Pos{0, 0, 1}).name, "doors:door_wood_b");  // beside a door: right hinge
    EXPECT_TRUE(player("ann").get_wielded_item().empty());
}

// The engine's place hooks see a door as an ordinary placement, with copies of their own.
TEST_F(DoorTest, PlacementRunsThePlaceHooks) {
    std::vector<std::string> seen;
    s().callbacks().register_on_placenode([&](Pos pos, const Node& newnode, const ObjectRef& placer,
                                              const Node& oldnode, const ItemStack& stack,
                                              const PointedThing& pt) {
        seen.push_back(pos_to_string(pos) + " " + newnode.name + " " + placer.get_player_name() +
                       " " + oldnode.name + " " + stack.to_string() + " " +
                       pos_to_string(pt.under));
        return true;  // ignored: the door still takes its item
    });
    wield("ann", ItemStack("doors:door_wood", 2));
    ASSERT_TRUE(place_on_floor("ann", cell));
    // The hook sees the stack as it was before the item was taken, so it reads 2 while the hand
    // ends up with 1. The pointed position is the floor block, one below the door.
    EXPECT_EQ(seen, std::vector<std::string>{
                        "(1,0,1) doors:door_wood_a ann air doors:door_wood 2 (1,-1,1)"});
    EXPECT_EQ(player("ann").get_wielded_item(), ItemStack("doors:door_wood"));
}

TEST_F(DoorTest, DiggingTakesTheHiddenCellAndWhatRestedOnItFalls) {
    wield("ann", ItemStack("doors:door_wood"));
    ASSERT_TRUE(place_on_floor("ann", cell));
    // Sand rests on the hidden block, so it can fall only if digging the door also updates the
    // cells above.
    world().set_node(cell + Pos{0, 2, 0}, Node{"default:sand"});
    // An empty hand is enough, since the wooden door is oddly_breakable_by_hand.
    wield("ann", ItemStack());
    ASSERT_TRUE(actions().dig("ann", cell));
    EXPECT_EQ(node(cell).name, "air");
    EXPECT_EQ(node(cell + Pos{0, 1, 0}).name, "air");
    EXPECT_EQ(node(cell + Pos{0, 2, 0}).name, "air");
    // The sand has left the grid and is now one falling object at the same place.
    EXPECT_EQ(s().objects().objects_inside_radius(Vec3(cell + Pos{0, 2, 0}), 0.5).size(), 1u);
    EXPECT_TRUE(player("ann").get_inventory()->contains_item("main", ItemStack("doors:door_wood")));
}

// Only the hidden block goes with a door: a door written without one leaves what is above.
TEST_F(DoorTest, RemovalTakesOnlyAHiddenBlockAbove) {
    const Pos above = cell + Pos{0, 1, 0};
    struct Case {
        const char* what;
        std::function<void(DoorTest&)> remove;
    };
    // Four ways for a door to go. All of them must take the hidden block along, not just digging.
    const Case cases[] = {
        {"dug", [&](DoorTest& t) { ASSERT_TRUE(t.actions().dig("ann", cell)); }},
        {"overwritten", [&](DoorTest& t) { t.world().set_node(cell, Node{"default:dirt"}); }},
        {"removed", [&](DoorTest& t) { t.world().remove_node(cell); }},
        {"blasted", [&](DoorTest& t) { t.world().def_at(cell).on_blast(cell, 1.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_door("doors:door_wood_a", 0, cell);
        c.remove(*this);
        // Tested as "no longer the door" rather than as air, because the overwritten row leaves
        // dirt here.
        EXPECT_NE(node(cell).name, "doors:door_wood_a");
        EXPECT_EQ(node(above).name, "air");

        // The second half writes a door with no hidden block and puts a chest above it. Removal
        // has to look at what is there before it clears the upper cell.
        world().set_node(cell, Node{"doors:door_wood_a"});
        world().set_node(above, Node{"default:chest"});
        c.remove(*this);
        EXPECT_EQ(node(above).name, "default:chest");
        // The chest survives by design, so it is taken away by hand before the next row.
        world().set_node(above, Node{"air"});
    }
}

TEST_F(DoorTest, BlastsTakeUnownedDoorsWholeAndLeaveOwnedOnes) {
    write_door("doors:door_glass_b", 1, cell);
    // The blast callback removes the door itself and returns the drops to its caller: one item for
    // the two cells.
    auto drops = world().def_at(cell).on_blast(cell, 1.0);
    EXPECT_EQ(drops, std::vector<ItemStack>{ItemStack("doors:door_glass")});
    EXPECT_EQ(node(cell).name, "air");
    EXPECT_EQ(node(cell + Pos{0, 1, 0}).name, "air");

    write_door("doors:door_steel_a", 1, cell);
    // An owned door answers with no drops and stays where it is.
    EXPECT_TRUE(world().def_at(cell).on_blast(cell, 1.0).empty());
    EXPECT_EQ(node(cell).name, "doors:door_steel_a");
    // The upper cell has to withstand the blast as well, or an owned door would be left with half
    // its cells.
    EXPECT_TRUE(world().def_at(cell + Pos{0, 1, 0}).on_blast(cell + Pos{0, 1, 0}, 1.0).empty());
    EXPECT_EQ(node(cell + Pos{0, 1, 0}).name, "doors:hidden");
}

TEST_F(DoorTest, TheHiddenSegment) {
    const NodeDef& h = *s().registry().find_node("doors:hidden");
    EXPECT_EQ(h.drawtype, "airlike");
    EXPECT_TRUE(h.walkable);
    EXPECT_FALSE(h.pointable);
    EXPECT_FALSE(h.diggable);
    EXPECT_FALSE(h.buildable_to);
    EXPECT_FALSE(h.floodable);
    EXPECT_EQ(h.drop.kind, DropSpec::Kind::Simple);
    EXPECT_EQ(h.drop.simple, "");
    // A post of 2/32 by 3/32 by 2/32 near one corner, at the top of the cell. The lower block's
    // box already reaches through this cell, so the hidden block need not fill it.
    EXPECT_EQ(h.collision_box.fixed,
              (std::vector<Box>{{-15.0 / 32, 13.0 / 32, -15.0 / 32, -13.0 / 32, 0.5, -13.0 / 32}}));
    write_door("doors:door_wood_a", 0, cell);
    // The segment goes only together with its door; digging it directly is refused.
    EXPECT_FALSE(actions().dig("ann", cell + Pos{0, 1, 0}));
    EXPECT_EQ(node(cell + Pos{0, 1, 0}).name, "doors:hidden");
    // Doors refuse rotation tools. Turning the lower block alone would leave the hidden block with
    // the old facing.
    EXPECT_EQ(s().registry()
                  .find_node("doors:door_wood_a")
                  ->on_rotate(cell, node(cell), player("ann"), 1, 1),
              RotateAnswer::Refuse);
}

// Starts every test with a closed steel door that "ann" has placed. It goes through real placement
// because write_door would leave no owner in the metadata.
class OwnedDoorTest : public DoorTest {
protected:
    OwnedDoorTest() {
        face("ann", 0);
        wield("ann", ItemStack("doors:door_steel"));
        place_on_floor("ann", cell);
    }
    // Enough for this fixture alone: nothing stands to the left of the door, so it is left-hinged
    // and its open kind is _c.
    bool open() { return node(cell).name == "doors:door_steel_c"; }
    // Asks the dig check of whichever kind now stands in the cell, without digging anything.
    bool can_dig(const std::string& who) { return world().def_at(cell).can_dig(cell, player(who)); }
};

TEST_F(OwnedDoorTest, OnlyTheOwnerABypassHolderOrTheMatchingKeyOpensOrDigs) {
    ASSERT_EQ(node(cell).name, "doors:door_steel_a");
    // Gives the lock a secret directly, so that keys can be compared with it without making one
    // first.
    meta(cell).set_string("key_lock_secret", "s3cret");
    const size_t before = sounds("bob");
    actions().rightclick_node("bob", cell);
    EXPECT_FALSE(open());
    EXPECT_EQ(sounds("bob"), before);
    EXPECT_FALSE(can_dig("bob"));
    EXPECT_TRUE(can_dig("ann"));
    wield("bob", key_with("other"));
    actions().rightclick_node("bob", cell);
    EXPECT_FALSE(open());

    // The right secret is enough, although "bob" is still not the owner.
    wield("bob", key_with("s3cret"));
    actions().rightclick_node("bob", cell);
    EXPECT_TRUE(open());
    // The owner closes the door again, so that the bypass check below starts from a closed one.
    actions().rightclick_node("ann", cell);
    EXPECT_FALSE(open());
    // The key is put away first, so only the privilege can explain what opens the door next.
    wield("bob", ItemStack());
    s().privileges().grant("bob", "protection_bypass");
    actions().rightclick_node("bob", cell);
    EXPECT_TRUE(open());
    EXPECT_TRUE(can_dig("bob"));
}

TEST_F(OwnedDoorTest, KeyProtocol) {
    // The definition of the closed kind. The reference stays with that kind after the door opens,
    // so later calls that need the current kind look it up again.
    const NodeDef& def = world().def_at(cell);
    // on_key_use toggles through the access check.
    def.on_key_use(cell, player("bob"));
    EXPECT_FALSE(open());
    def.on_key_use(cell, player("ann"));
    EXPECT_TRUE(open());

    // The cell now holds the open kind, but the callback goes by position and still finds the
    // owner. A stranger gets no lock data, only the chat line.
    EXPECT_EQ(def.on_skeleton_key_use(cell, player("bob"), "new"), std::nullopt);
    EXPECT_EQ(g.chat_lines("bob"),
              std::vector<std::string>{"bob You do not own this locked door."});
    // The lock has no secret yet, so it takes the one offered and hands it back.
    auto info = world().def_at(cell).on_skeleton_key_use(cell, player("ann"), "first");
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (KeyLockInfo{"first", "a locked door", "ann"}));
    // A lock that has a secret ignores the new offer and answers with the old one, so keys made
    // earlier go on working.
    info = world().def_at(cell).on_skeleton_key_use(cell, player("ann"), "second");
    EXPECT_EQ(info->secret, "first");
}

TEST_F(OwnedDoorTest, OlderOwnerMovesAtTheFirstToggleOrDigAttempt) {
    // Puts the metadata into the form of older saves: the name is in doors_owner and owner is
    // empty.
    meta(cell).set_string("owner", "");
    meta(cell).set_string("doors_owner", "carl");
    // Even a refused attempt moves the name over, since the migration runs before the access
    // check.
    EXPECT_FALSE(can_dig("bob"));
    EXPECT_EQ(meta(cell).get_string("owner"), "carl");
    EXPECT_EQ(meta(cell).get_string("doors_owner"), "");

    // owner now holds "carl". A name in doors_owner replaces it, which is why "ann" may toggle on
    // the next line.
    meta(cell).set_string("doors_owner", "ann");
    EXPECT_TRUE(doors().door_toggle(cell, std::nullopt, player("ann")));
    EXPECT_EQ(meta(cell).get_string("owner"), "ann");
}

TEST_F(DoorTest, DoorObject) {
    EXPECT_FALSE(doors().get(Pos{3, 0, 3}));
    // The hidden block is not a door: callers have to ask for the lower cell.
    EXPECT_FALSE(doors().get(cell + Pos{0, 1, 0}));
    write_door("doors:door_wood_b", 0, cell);
    auto door = doors().get(cell);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->pos, cell);
    // No state is stored, so _b counts as 2. That is even, and even means closed.
    EXPECT_FALSE(door->state());
    EXPECT_FALSE(door->close(ObjectRef()));
    const size_t before = sounds();
    EXPECT_TRUE(door->open(ObjectRef()));
    // The same object reports the change, because it reads the world at each call and keeps no
    // state of its own.
    EXPECT_TRUE(door->state());
    EXPECT_EQ(node(cell).name, "doors:door_wood_d");
    EXPECT_FALSE(door->open(ObjectRef()));
    // Only the open that did something made a sound; the second one returned false in silence.
    EXPECT_EQ(sounds(), before + 1);
    EXPECT_TRUE(door->toggle(ObjectRef()));
    EXPECT_FALSE(door->state());

    // A trapdoor answers as a door does: true when it toggled.
    world().set_node(Pos{-1, 0, 1}, Node{"doors:trapdoor"});
    // Trapdoors come through the same call. The cell was written without any state, and open or
    // closed shows in the kind's name.
    auto hatch = doors().get(Pos{-1, 0, 1});
    ASSERT_TRUE(hatch);
    EXPECT_TRUE(hatch->open(ObjectRef()));
    EXPECT_TRUE(hatch->state());
    EXPECT_FALSE(hatch->open(ObjectRef()));
    EXPECT_TRUE(hatch->close(ObjectRef()));
    EXPECT_EQ(node(Pos{-1, 0, 1}).name, "doors:trapdoor");
}

// Older doors: the kind's last digit and "right" give kind, state and the hidden block's turn.
TEST_F(DoorTest, OlderDoorsAreConvertedOnLoad) {
    // Points into the server's own list of load actions, so the action can be run by hand below.
    const LoadAction* lbm = nullptr;
    for (const LoadAction& l : s().env().lbms())
        if (l.name == "doors:replace_doors_door_wood") lbm = &l;
    ASSERT_NE(lbm, nullptr);
    EXPECT_EQ(lbm->nodenames,
              (std::vector<std::string>{"doors:door_wood_b_1", "doors:door_wood_b_2"}));
    struct Case {
        const char* older;
        const char* right;
        const char* kind;
        const char* state;
        int hidden;  // for facing 1
    };
    // Only "1" counts as right; an empty field and "7" behave like "0". The third row gives an _a
    // block with state 3: kind and state do not match there, but the toggle goes by the state, so
    // the next one makes it a closed _b.
    const Case cases[] = {
        {"doors:door_wood_b_1", "0", "doors:door_wood_a", "0", 1},
        {"doors:door_wood_b_1", "", "doors:door_wood_a", "0", 1},
        {"doors:door_wood_b_1", "1", "doors:door_wood_a", "3", 1},
        {"doors:door_wood_b_2", "0", "doors:door_wood_b", "1", 0},
        {"doors:door_wood_b_2", "1", "doors:door_wood_b", "2", 0},
        {"doors:door_wood_b_2", "7", "doors:door_wood_b", "1", 0},
    };
    // The upper half of the older door, which the conversion has to replace with the hidden block.
    const ContentId upper_old = s().registry().id_for_stored_name("doors:door_wood_t_1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " right '" + c.right + "'");
        // Both cells are written raw by stored id, the way a loaded save would hold them.
        world().set_raw(cell, MapNode{s().registry().id_for_stored_name(c.older), 0, 1});
        world().set_raw(cell + Pos{0, 1, 0}, MapNode{upper_old, 0, 1});
        meta(cell).set_string("right", c.right);
        meta(cell).set_string("doors_owner", "carl");
        meta(cell + Pos{0, 1, 0}).set_string("junk", "x");
        lbm->action(cell, Node{c.older, 0, 1}, 0);
        EXPECT_EQ(node(cell), (Node{c.kind, 0, 1}));
        EXPECT_EQ(meta(cell).get_string("state"), c.state);
        // The conversion leaves the older owner field alone; the first toggle or dig attempt moves
        // it.
        EXPECT_EQ(meta(cell).get_string("doors_owner"), "carl");
        EXPECT_EQ(meta(cell).get_string("right"), c.right);
        // The second kind turns the hidden block by 3: for facing 1 that gives (1 + 3) % 4 = 0.
        EXPECT_EQ(node(cell + Pos{0, 1, 0}),
                  (Node{"doors:hidden", 0, static_cast<uint8_t>(c.hidden)}));
        // Metadata of the old upper half must not live on in the hidden block.
        EXPECT_FALSE(meta(cell + Pos{0, 1, 0}).contains("junk"));
        // The conversion keeps the lower cell's metadata, so it is wiped here before the next row.
        meta(cell).clear();
    }
}

TEST_F(DoorTest, RegisteringDoorsFromOtherPackages) {
    {
        // Registers as the package "castle" until the closing brace.
        PackageScope scope(s().registry(), "castle");
        DoorDef def;
        def.description = "Gate";
        def.inventory_image = "gate.png";
        def.tiles = {"gate.png"};
        def.groups = {{"cracky", 2}};
        // A name without a colon becomes "doors:portcullis", even though "castle" is the package
        // registering it.
        doors().register_("portcullis", def);
        doors().register_("castle:oak", def);
    }
    EXPECT_TRUE(s().registry().find_item("doors:portcullis"));
    EXPECT_TRUE(s().registry().find_node("doors:portcullis_d"));
    EXPECT_TRUE(s().registry().find_node("castle:oak_a"));
    // The item's groups are exactly those given, with no door group added.
    EXPECT_EQ(s().registry().find_item("castle:oak")->groups, (Groups{{"cracky", 2}}));
    EXPECT_EQ(s().registry().find_node("castle:oak_b")->sounds.place->name,
              "default_place_node_hard");  // the wooden table by default
    EXPECT_TRUE(doors().registered_doors.count("castle:oak_c"));
    // The definition has no recipe, so none is registered.
    EXPECT_FALSE(s().crafting().get_craft_recipe("castle:oak"));

    doors::OlderDoorDef older;
    older.description = "Old";
    older.inventory_image = "old.png";
    older.groups = {{"cracky", 2}};
    // The older way to ask for an owned door; the dig check found below shows that it took effect.
    older.only_placer_can_open = true;
    // The "castle" scope has ended by now, yet the warning still names castle, as the prefix of
    // the door does.
    doors().register_door("castle:old", older);
    EXPECT_TRUE(
        g.logged("castle registered door \"castle:old\" using deprecated API method "
                 "\"doors.register_door()\" but did not provide the \"tiles\" parameter. "
                 "A fallback tiledef will be used instead."));
    const NodeDef& old = *s().registry().find_node("castle:old_a");
    // Without tiles the door borrows the steel door's texture.
    EXPECT_EQ(old.tiles.at(0).name, "doors_door_steel.png");
    EXPECT_TRUE(old.can_dig);  // owned
    // Unlike register_, the older entry adds no prefix and throws when the name has none.
    EXPECT_THROW(doors().register_door("nocolon", older), std::invalid_argument);
}

}  // namespace
}  // namespace tessera
