/*
 * Runs a small game with the door packages loaded and checks gates, framework doors, recipes, the
 * paper door and the conversion of stored older doors. The fixture owns the game and one player;
 * tests act through that player's clicks and placements or call the package directly, then read
 * back node names, facing bytes, stacks, sounds and log lines. Conversion is tried through the
 * registered load action and, for a cell above that is not loaded yet, through convert_door. The
 * table-driven loops share one game across their cases, so they clear cells, move to a new column
 * or compare with counts taken beforehand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "mods/default/sounds.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/doors/doors.h"
#include "mods/dwellkit_modpack/dwellkit_doors_and_gates/dwellkit_doors_and_gates.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using ::testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so blocks, sounds and log lines left by one test
// do not reach the next.
class DoorsAndGates : public ::testing::Test {
protected:
    DoorsAndGates() { ann = g.arena("default:stone", 4, "ann").player; }

    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    Node node(Pos p) { return world().get_node(p); }
    dwellkit_doors_and_gates::DwellkitDoorsAndGates& pkg() {
        return g.game().get<dwellkit_doors_and_gates::DwellkitDoorsAndGates>();
    }
    // Resolves aliases before the lookup, so tests may pass an older name and get the definition
    // of the kind it now stands for.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = reg().find_node(reg().resolve(name));
        EXPECT_TRUE(d) << name;
        // EXPECT_TRUE records the failure but does not stop the test, so an empty definition
        // stands in for a missing one and callers can read fields without a null check. It is
        // static because a reference to it is returned.
        static const NodeDef none;
        return d ? *d : none;
    }
    // Picks the gate sounds out of what ann heard. The list grows over a test, so callers compare
    // its size before and after a click.
    std::vector<std::string> gate_sounds() {
        std::vector<std::string> out;
        for (const std::string& line : g.seen("ann", "sound"))
            if (line.find("dwellkit_gate_open_close") != std::string::npos) out.push_back(line);
        return out;
    }

    // Declared before ann, so the game exists before the player reference is filled in and
    // outlives it on destruction.
    TestGame g{{.packages = {"default", "doors", "vessels", "screwdriver", "dwellkit_common",
                             "dwellkit_3d_extras", "dwellkit_doors_and_gates"}}};
    ObjectRef ann;
};

// Stacks of gates from y = 0 upward: the clicked gate and only its direct neighbours of the
// same kind word flip, and they take the clicked gate's facing.
TEST_F(DoorsAndGates, GateStacksFlipTheirDirectNeighboursOfTheSameKind) {
    const std::string pc = "dwellkit:gate_picket_closed", po = "dwellkit:gate_picket_open";
    const std::string wc = "dwellkit:gate_picket_white_closed";
    // One column of gates and one click. In {pc, pc, pc} clicked at 0, gates 0 and 1 open while
    // gate 2, two cells away, stays closed: a flip does not travel on from neighbour to neighbour.
    struct Case {
        std::vector<std::string> stack;  // bottom first
        int clicked;                     // index into the stack
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{pc}, 0, {po}},
        {{pc, pc}, 0, {po, po}},
        {{pc, pc, pc}, 1, {po, po, po}},
        {{pc, pc, pc}, 0, {po, po, pc}},
        {{pc, pc, pc}, 2, {pc, po, po}},
        {{pc, pc, pc, wc}, 1, {po, po, po, wc}},
        {{pc, pc, pc, wc}, 2, {pc, po, po, wc}},
        // A neighbour already open is set open again; the other kind keeps its state.
        {{po, pc, wc, pc}, 1, {po, po, wc, pc}},
        {{pc, po, pc, pc}, 1, {pc, pc, pc, pc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stack) + " clicked " + std::to_string(c.clicked));
        // Clears more cells than the tallest stack fills, so a gate left by the case before cannot
        // act as a neighbour in a shorter stack.
        for (int y = 0; y < 5; ++y) world().set_node({1, y, 1}, Node{"air"});
        for (size_t i = 0; i < c.stack.size(); ++i)
            world().set_node({1, int(i), 1}, Node{c.stack[i], 0, uint8_t(i % 4)});
        // Counted per case because the sounds of earlier cases are still in the list.
        const size_t before = gate_sounds().size();
        ASSERT_TRUE(g.server().actions().rightclick_node("ann", {1, c.clicked, 1}));
        for (size_t i = 0; i < c.after.size(); ++i) {
            const Node n = node({1, int(i), 1});
            EXPECT_EQ(n.name, c.after[i]) << "at " << i;
            // True for the gates whose facing must have been rewritten: those whose name changed,
            // and the direct neighbours even when their name stayed. In {po, pc, wc, pc} clicked
            // at 1, gate 0 was open already, yet its facing must go from 0 to 1.
            const bool moved = c.after[i] != c.stack[i] || int(i) - c.clicked == 1 ||
                               c.clicked - int(i) == 1;
            if (c.after[i].find("white") == std::string::npos && moved) {
                // Each gate was set with its own index modulo 4 as facing, so the clicked index
                // tells which facing was copied. White gates are left out, since as neighbours of
                // another kind they do not take it.
                EXPECT_EQ(n.param2, c.clicked % 4) << "at " << i;
            }
        }
        // One click gives one sound, even when three gates flip.
        EXPECT_EQ(gate_sounds().size(), before + 1);
    }
    EXPECT_THAT(gate_sounds().back(), HasSubstr("gain=2"));
}

TEST_F(DoorsAndGates, FlipWithAKindWordWithoutGatesChangesNothing) {
    world().set_node({0, 0, 1}, Node{"dwellkit:gate_picket_closed", 0, 2});
    // Calls the flip directly, since a click on a real gate would pass a kind word that has gates.
    pkg().flip_gate({0, 0, 1}, node({0, 0, 1}), ann, "no_such_gate", "closed");
    // Compares the whole node, so the facing byte 2 must survive along with the name.
    EXPECT_EQ(node({0, 0, 1}), (Node{"dwellkit:gate_picket_closed", 0, 2}));
    EXPECT_TRUE(gate_sounds().empty());
}

TEST_F(DoorsAndGates, OpenGateIsHiddenSwungAndDropsTheClosedOne) {
    const NodeDef& open = kind("dwellkit:gate_chainlink_open");
    EXPECT_EQ(open.group("not_in_creative_inventory"), 1);
    EXPECT_EQ(kind("dwellkit:gate_chainlink_closed").group("not_in_creative_inventory"), 0);
    // The open gate is selected by a slab a tenth of a block thick at the +x side, over the full
    // height and depth.
    EXPECT_EQ(open.selection_box.fixed.at(0), (Box{0.4, -0.5, -0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(g.drops("dwellkit:gate_chainlink_open"),
              std::vector<ItemStack>{ItemStack("dwellkit:gate_chainlink_closed")});
    // The lookup goes through the alias, so the older fence name must lead to the present open
    // white gate.
    EXPECT_EQ(kind("dwellkit:fence_picket_gate_white_open").name, "dwellkit:gate_picket_white_open");
}

TEST_F(DoorsAndGates, DoorsCarryTheirRowsSoundsAndLooks) {
    // Returns the pair as open, then close, the reverse of the stored list, where entry 1 is close
    // and entry 2 is open.
    auto sounds = [&](const std::string& k) {
        const Value& door = kind(k).custom.at("door");
        const Value& list = door.get("sounds");  // close, then open
        return std::pair{list.get(Value(2.0)).as_string(), list.get(Value(1.0)).as_string()};
    };
    EXPECT_EQ(sounds("doors:dwellkit_french_oak_a"),
              (std::pair<std::string, std::string>{"doors_door_open", "doors_door_close"}));
    EXPECT_EQ(sounds("doors:dwellkit_wrought_iron_b"),
              (std::pair<std::string, std::string>{"doors_steel_door_open",
                                                   "doors_steel_door_close"}));
    EXPECT_EQ(sounds("doors:dwellkit_wood_plain_a").first, "dwellkit_door_open");
    EXPECT_EQ(kind("doors:dwellkit_french_oak_a").sounds, default_::node_sound_glass_defaults());

    // Forms a and b are checked for the row's own look, c and d for the difference: the French
    // door's a form has a mesh of its own, while its c form uses door_a2.obj and its d form is not
    // blended.
    EXPECT_EQ(kind("doors:dwellkit_french_white_a").mesh, "dwellkit_door_french_a.obj");
    EXPECT_EQ(kind("doors:dwellkit_french_white_a").use_texture_alpha, "blend");
    EXPECT_EQ(kind("doors:dwellkit_carolina_b").mesh, "door_b.obj");
    EXPECT_EQ(kind("doors:dwellkit_carolina_b").use_texture_alpha, "blend");
    EXPECT_EQ(kind("doors:dwellkit_french_white_c").mesh, "door_a2.obj");
    EXPECT_NE(kind("doors:dwellkit_french_white_d").use_texture_alpha, "blend");
    // Compared with the standard wooden door instead of a literal, so the check holds whatever
    // value the framework gives a door without its own setting.
    EXPECT_EQ(kind("doors:dwellkit_wood_plain_a").use_texture_alpha,
              kind("doors:door_wood_a").use_texture_alpha);

    // Older names of each form.
    EXPECT_EQ(reg().resolve("doors:dwellkit_bedroom_a"), "doors:dwellkit_basic_panel_a");
    EXPECT_EQ(reg().resolve("doors:woodglass2_b"), "doors:dwellkit_carolina_b");
    EXPECT_EQ(reg().resolve("doors:closet_oak_a"), "doors:dwellkit_closet_oak_a");
    EXPECT_EQ(reg().resolve("dwellkit:door_glass_left"), "doors:door_glass_a");
    EXPECT_EQ(reg().resolve("dwellkit:jpn_door_bottom_open"), "dwellkit:door_japanese_open");
}

TEST_F(DoorsAndGates, RecipesThatAreEasyToGetWrong) {
    const std::string plain = "doors:dwellkit_wood_plain", panel = "doors:dwellkit_basic_panel";
    // Two doors side by side give four half doors, and the door used decides the colour: plain
    // wood gives the plain ones, the basic panel the white ones.
    EXPECT_EQ(g.craft({{plain, plain}}).item, ItemStack("dwellkit:gate_half_door_closed", 4));
    EXPECT_EQ(g.craft({{panel, panel}}).item, ItemStack("dwellkit:gate_half_door_white_closed", 4));
    const std::string w = "default:wood", gl = "default:glass";
    // The glass and wood checkerboard must work in both mirror images, starting with glass or with
    // wood at the top left.
    EXPECT_EQ(g.craft({{gl, w}, {w, gl}, {gl, w}}).item,
              ItemStack("doors:dwellkit_french_oak", 2));
    EXPECT_EQ(g.craft({{w, gl}, {gl, w}, {w, gl}}).item,
              ItemStack("doors:dwellkit_french_oak", 2));
}

// Right-click swaps the paper door's two kinds in place; the open one drops the closed one.
TEST_F(DoorsAndGates, PaperDoorSlidesOpenAndShut) {
    ann.set_pos(Vec3{0, 0.5, -2});
    ann.set_look_horizontal(0);
    // Two doors, so that a successful placement leaves a stack of one that can still be compared
    // afterwards.
    ann.set_wielded_item(ItemStack("dwellkit:door_japanese_closed", 2));
    ASSERT_TRUE(g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    EXPECT_EQ(node({0, 0, 0}).name, "dwellkit:door_japanese_closed");
    // The paper door fills one cell and puts no hidden block above itself, unlike the converted
    // framework doors below.
    EXPECT_EQ(node({0, 1, 0}).name, "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:door_japanese_closed", 1));
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {0, 0, 0}));
    EXPECT_EQ(node({0, 0, 0}).name, "dwellkit:door_japanese_open");
    // Ann still holds a door while clicking, so an unchanged stack shows that the click toggled
    // the door and did not place another.
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:door_japanese_closed", 1));
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {0, 0, 0}));
    EXPECT_EQ(node({0, 0, 0}).name, "dwellkit:door_japanese_closed");
    EXPECT_EQ(g.drops("dwellkit:door_japanese_open"),
              std::vector<ItemStack>{ItemStack("dwellkit:door_japanese_closed")});
    // Under a one-high gap the door does not fit: the stack stays.
    world().set_node({2, 1, 0}, Node{"default:stone"});
    // Passes if the placement is refused or if it reports success but leaves the cell as air; what
    // matters is that no door stands there.
    ASSERT_FALSE(g.server().actions().place("ann", {2, -1, 0}, {2, 0, 0}) &&
                 node({2, 0, 0}).name != "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:door_japanese_closed", 1));
}

// Adds nothing to the base fixture; its own name gives the conversion tests a suite of their own.
class DoorConversion : public DoorsAndGates {};

// A section stored with older door names: the action converts name and facing, and writes the
// hidden block above only over air, the hidden block or a name no kind carries.
TEST_F(DoorConversion, OlderDoorsBecomeFrameworkDoors) {
    const LoadAction* lbm = nullptr;
    for (const LoadAction& l : g.server().env().lbms())
        if (l.name == "dwellkit:convert_doors_3") lbm = &l;
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(lbm, nullptr);
    EXPECT_FALSE(lbm->run_at_every_load);
    EXPECT_EQ(lbm->nodenames, pkg().conversion_list());
    for (const std::string& old : lbm->nodenames) {
        // The stored names must not be registered or aliased. The suffix matters too: in the cases
        // below, _right becomes form a and _left becomes form b.
        EXPECT_FALSE(reg().is_known(old)) << old;
        EXPECT_TRUE(old.ends_with("_left") || old.ends_with("_right")) << old;
    }
    struct Case {
        const char* old;
        int byte;
        const char* upper;  // what the cell above holds
        const char* kind;   // the door it becomes (after aliases)
        // The old facing turned by half a circle, (byte + 2) modulo 4: 3 becomes 1, 0 becomes 2
        // and 2 becomes 0.
        int facing;
        const char* upper_after;
    };
    const Case cases[] = {
        {"dwellkit:door_wood_glass_oak_right", 3, "air", "doors:dwellkit_french_oak_a", 1, "doors:hidden"},
        {"dwellkit:door_closet_oak_left", 0, "dwellkit:door_closet_oak_left_top", "doors:dwellkit_closet_oak_b", 2, "doors:hidden"},
        {"dwellkit:door_bedroom_right", 1, "doors:hidden", "doors:dwellkit_basic_panel_a", 3, "doors:hidden"},
        {"dwellkit:door_carolina_left", 2, "default:stone", "doors:dwellkit_carolina_b", 0, "default:stone"},
        {"dwellkit:door_woodglass2_right", 2, "default:glass", "doors:dwellkit_carolina_a", 0, "default:glass"},
    };
    Pos cell{-2, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old + std::string(" under ") + c.upper);
        // The old name has no kind, so the cell is written by an id obtained for the stored name,
        // as a saved section would hold it.
        world().set_raw(cell, MapNode{reg().id_for_stored_name(c.old), 0, uint8_t(c.byte)});
        world().set_raw(cell.above(), MapNode{reg().id_for_stored_name(c.upper), 0, 1});
        const size_t warnings_before = g.log_lines().size();
        lbm->action(cell, node(cell), 0);
        // The name is resolved first because the conversion may write one that is itself an alias:
        // the bedroom door ends as the basic panel.
        EXPECT_EQ(reg().resolve(node(cell).name), c.kind);
        EXPECT_EQ(node(cell).param2, c.facing);
        EXPECT_FALSE(world().get_meta(cell).contains("state"));
        EXPECT_EQ(node(cell.above()).name, c.upper_after);
        const std::vector<std::string> lines = g.log_lines();
        // Keeps just the lines logged by this conversion, so a message from an earlier case cannot
        // satisfy the checks.
        std::vector<std::string> fresh(lines.begin() + long(warnings_before), lines.end());
        EXPECT_THAT(fresh, ::testing::Contains(HasSubstr(std::string("Want to replace ") + c.old +
                                                         " with doors:dwellkit_")));
        const bool kept = std::string(c.upper_after) != "doors:hidden";
        // Leaving a foreign block in place must be logged exactly once; writing the hidden block
        // must not produce that line.
        EXPECT_EQ(std::count_if(fresh.begin(), fresh.end(),
                                [](const std::string& l) { return l.find("cell above") != l.npos; }),
                  kept ? 1 : 0);
        // Moves to an untouched column, so the door and upper cell of this case do not affect the
        // next.
        cell.x += 1;
    }
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// The cell above lies in a section that is not loaded: it is emerged first and then written.
TEST_F(DoorConversion, CellAboveInASectionNotLoadedIsEmergedFirst) {
    const Pos door{40, 47, 40};
    // Makes sure the setup holds: an unloaded cell reads as "ignore", and without that the test
    // would not reach the emerge step.
    ASSERT_EQ(node(door.above()).name, "ignore");
    // Creates the section for the door itself, while the cell above, at y = 48, belongs to the
    // next section and stays unloaded.
    world().set_raw_create(door, MapNode{reg().id_for_stored_name("dwellkit:door_french_white_right"), 0, 0});
    pkg().convert_door(door, node(door));
    EXPECT_EQ(node(door).name, "doors:dwellkit_french_white_a");
    EXPECT_EQ(node(door).param2, 2);
    const std::string above = node(door.above()).name;
    EXPECT_NE(above, "ignore");
    // What the emerged section holds is not fixed here, so both outcomes pass as long as they
    // agree: the hidden block without the log line, or another block with it.
    EXPECT_EQ(above == "doors:hidden", !g.logged("left the cell above")) << above;
}

}  // namespace
}  // namespace tessera
