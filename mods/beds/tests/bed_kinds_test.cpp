/*
 * Checks the node kinds behind the two beds, then places, removes, digs and turns beds in a small
 * world. A bed is addressed by its foot cell, and its head is expected one step further along
 * facedir_to_dir(facing). Placing goes through the item's on_place callback, whose returned stack
 * shows whether the item was used up: empty when it was, count 1 when it was kept. Removal and
 * turning are judged by what both cells hold afterwards, because a change at one half has to carry
 * over to the other. Tests that need protection, creative mode or a privilege replace or grant it
 * on their own game.
 */
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/ui/privileges.h"
#include "mods/beds/tests/beds_fixture.h"

namespace tessera::beds {
namespace {

// The rows hold what differs between the two beds; the checks in the loop are the rules they
// share.
TEST_F(BedsTest, EachBedIsTwoKindsWithAnAliasARecipeAndAFuel) {
    Registry& reg = g.server().registry();
    Crafting& craft = g.server().crafting();
    struct Row {
        const char* bed;
        const char* description;
        double burn;
        double selection_top;
    };
    for (const Row& r : {Row{"beds:fancy_bed", "Fancy Bed", 13, 0.06},
                         Row{"beds:bed", "Simple Bed", 12, 0.0625}}) {
        SCOPED_TRACE(r.bed);
        const std::string bed = r.bed;
        const NodeDef* bottom = reg.find_node(bed + "_bottom");
        const NodeDef* top = reg.find_node(bed + "_top");
        // Stops here when a kind is missing, as the lines below dereference both pointers.
        ASSERT_TRUE(bottom && top);
        EXPECT_EQ(bottom->description, r.description);
        // The value of the "bed" group tells the halves apart: 1 for the foot, 2 for the head.
        EXPECT_EQ(bottom->group("bed"), 1);
        EXPECT_EQ(top->group("bed"), 2);
        EXPECT_EQ(bottom->stack_max, 1u);
        EXPECT_EQ(bottom->paramtype2, "facedir");
        EXPECT_EQ(top->paramtype2, "facedir");
        EXPECT_FALSE(bottom->is_ground_content || top->is_ground_content);
        EXPECT_TRUE(bottom->pointable);
        // The head cannot be pointed at, so the foot's selection box has to reach over it: z runs
        // from -0.5 to 1.5, two cells long.
        EXPECT_FALSE(top->pointable);
        // The head drops the foot's item, which is the one that places a whole bed.
        EXPECT_EQ(top->drop.simple, bed + "_bottom");
        EXPECT_EQ(bottom->tiles.size(), 6u);
        EXPECT_EQ(top->tiles.size(), 6u);
        // One selection box over both cells, drawn from the foot.
        ASSERT_EQ(bottom->selection_box.fixed.size(), 1u);
        EXPECT_EQ(bottom->selection_box.fixed[0],
                  (Box{-0.5, -0.5, -0.5, 0.5, r.selection_top, 1.5}));
        // The bare name is an alias of the foot, so recipes and commands can use "beds:bed".
        EXPECT_EQ(reg.resolve(bed), bed + "_bottom");
        EXPECT_EQ(craft.get_craft_recipe(bed)->output, bed);
        EXPECT_EQ(g.burn(bed + "_bottom"), r.burn);
    }
    EXPECT_EQ(reg.resolve("beds:bed_bottom_red"), "beds:bed_bottom");
    EXPECT_EQ(reg.resolve("beds:bed_top_red"), "beds:bed_top");
}

TEST_F(BedsTest, TheFancyBedsLegsStopBelowTheFrame) {
    const NodeDef* bottom = g.server().registry().find_node("beds:fancy_bed_bottom");
    ASSERT_EQ(bottom->node_box.fixed.size(), 6u);
    // Index 4 is the upper y of a box, the same place that holds selection_top in the test above.
    EXPECT_EQ(bottom->node_box.fixed[0][4], -0.065);
    EXPECT_EQ(bottom->node_box.fixed[1][4], -0.065);
    EXPECT_EQ(g.server().registry().find_node("beds:fancy_bed_top")->node_box.fixed.size(), 7u);
}

// For facing 1 the foot stays at (0,0,0) and the head is expected at (1,0,0).
TEST_F(BedsTest, TheHeadLiesWhereThePlacerLooks) {
    const Pos foot{0, 0, 0};
    for (int facing = 0; facing < 4; ++facing) {
        SCOPED_TRACE(facing);
        const auto left = place(p(), foot - Pos{0, 1, 0}, foot, facing);
        const Pos head = foot + facedir_to_dir(facing);
        // param1 is copied from the cell itself, so the comparison is about the name and param2
        // alone.
        EXPECT_EQ(node(foot), (Node{"beds:bed_bottom", node(foot).param1, uint8_t(facing)}));
        EXPECT_EQ(node(head), (Node{"beds:bed_top", node(head).param1, uint8_t(facing)}));
        ASSERT_TRUE(left);
        EXPECT_TRUE(left->empty());
        // Taking the foot away must clear the head too, which also frees the cells for the next
        // facing.
        world().remove_node(foot);
        EXPECT_EQ(node(head).name, "air");
    }
}

// The grass gives way, so the foot takes the clicked cell itself and not the one above it.
TEST_F(BedsTest, TheFootGoesIntoAReplaceablePointedCell) {
    world().set_node({0, 0, 0}, {"default:grass_1"});
    place(p(), {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(node({0, 0, 0}).name, "beds:bed_bottom");
    EXPECT_EQ(node({0, 1, 0}).name, "air");
}

TEST_F(BedsTest, AnOccupiedOrProtectedCellKeepsTheItem) {
    std::vector<Pos> violations;
    g.server().routines().register_on_protection_violation(
        [&](Pos c, const std::string&) { violations.push_back(c); });
    const Pos foot{0, 0, 0}, head{0, 0, 1};
    Routines& r = g.server().routines();

    // A blocked head cell must refuse the whole bed: a foot standing alone would be half a bed.
    world().set_node(head, {"default:stone"});
    EXPECT_EQ(place(p(), foot - Pos{0, 1, 0}, foot)->count(), 1u);
    EXPECT_EQ(node(foot).name, "air");
    world().remove_node(head);

    // Guards one cell at a time, so a check that looked at just the foot or just the head would
    // fail one of the rounds.
    for (Pos guarded : {foot, head}) {
        SCOPED_TRACE(guarded.z);
        r.is_protected = [guarded](Pos c, const std::string&) { return c == guarded; };
        violations.clear();
        EXPECT_EQ(place(p(), foot - Pos{0, 1, 0}, foot)->count(), 1u);
        EXPECT_EQ(node(foot).name, "air");
        // Exactly one violation is reported, and it names the guarded cell even when that is the
        // head.
        EXPECT_EQ(violations, std::vector<Pos>{guarded});
        // Who may build anywhere passes.
        g.server().privileges().grant("p", "protection_bypass");
        place(p(), foot - Pos{0, 1, 0}, foot);
        EXPECT_EQ(node(head).name, "beds:bed_top");
        // Puts the privilege and the cells back, so the second round starts like the first.
        g.server().privileges().revoke("p", "protection_bypass");
        world().remove_node(foot);
    }
}

TEST_F(BedsTest, ACreativePlacerKeepsTheItem) {
    g.server().routines().is_creative_enabled = [](const std::string&) { return true; };
    // The bed is placed and the stack still counts 1; without creative mode the same call returns
    // an empty stack.
    EXPECT_EQ(place(p(), {0, -1, 0}, {0, 0, 0})->count(), 1u);
    EXPECT_EQ(node({0, 0, 0}).name, "beds:bed_bottom");
}

// The clicked node's own on_rightclick comes before placing. With sneak held the click is not
// passed on and the bed goes on top of the box.
TEST_F(BedsTest, ABedHeldAgainstABlockWithARightClickUsesItUnlessSneaking) {
    int clicks = 0;
    NodeDef box;
    box.name = "test:box";
    box.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack,
                            const PointedThing&) -> std::optional<ItemStack> {
        ++clicks;
        return std::nullopt;
    };
    g.define_node(std::move(box));
    world().set_node({0, 0, 0}, {"test:box"});
    place(p(), {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(node({0, 1, 0}).name, "air");

    PlayerControls sneak;
    sneak.sneak = true;
    p().player()->set_player_control(sneak);
    place(p(), {0, 0, 0}, {0, 1, 0});
    // Still 1 from the first click: the sneaking one never reached the box.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(node({0, 1, 0}).name, "beds:bed_bottom");
}

TEST_F(BedsTest, RemovingEitherCellRemovesTheWholeBedOnce) {
    for (bool from_head : {false, true}) {
        SCOPED_TRACE(from_head);
        put_bed({0, 0, 0}, 1);
        int removals = 0;
        // Registered after the bed stands, so placing it is not counted. Two cells cleared make
        // two changes; a third would mean that one half's removal had come back to the other.
        const int id = world().add_change_observer([&](Pos, MapNode, MapNode) { ++removals; });
        world().remove_node(from_head ? Pos{1, 0, 0} : Pos{0, 0, 0});
        // The observer refers to the local `removals`, so it has to go before this round ends.
        world().remove_change_observer(id);
        EXPECT_EQ(node({0, 0, 0}).name, "air");
        EXPECT_EQ(node({1, 0, 0}).name, "air");
        EXPECT_EQ(removals, 2);
    }
}

TEST_F(BedsTest, ALoneHalfGoesAloneAndTheNextBedStillGoesWhole) {
    // A foot whose head cell holds something else: only the foot goes.
    world().set_node({0, 0, 0}, {"beds:bed_bottom", 0, 0});
    world().set_node({0, 0, 1}, {"default:stone"});
    world().remove_node({0, 0, 0});
    EXPECT_EQ(node({0, 0, 1}).name, "default:stone");
    // A removal that found no partner must leave no mark behind that would keep this bed's foot
    // standing.
    put_bed({2, 0, 0});
    world().remove_node({2, 0, 1});
    EXPECT_EQ(node({2, 0, 0}).name, "air");
}

// The sand rests on the head while the foot is removed, so the check for falling nodes has to run
// at the partner cell as well.
TEST_F(BedsTest, RemovingABedChecksWhatStoodOnThePartner) {
    put_bed({0, 0, 0});
    world().set_node({0, 1, 1}, {"default:sand"});
    world().remove_node({0, 0, 0});
    EXPECT_EQ(node({0, 1, 1}).name, "air");  // falling now
}

TEST_F(BedsTest, ABedSomebodyLiesInCannotBeDugAtEitherCell) {
    // Time 0 is night; by day the request below would be refused and nobody would lie in the bed.
    g.server().env().set_time_of_day(0);
    put_bed({0, 0, 0});
    sleep(p(), {0, 0, 0});
    ObjectRef other = g.join("q");
    // bed_position holds the foot alone, so the head's can_dig has to find its way to that cell.
    for (Pos cell : {Pos{0, 0, 0}, Pos{0, 0, 1}}) {
        EXPECT_FALSE(world().def_at(cell).can_dig(cell, other));
        EXPECT_FALSE(g.server().routines().node_dig(cell, node(cell), other));
    }
    sleep(p(), {0, 0, 0});  // gets up
    EXPECT_TRUE(world().def_at({0, 0, 1}).can_dig({0, 0, 1}, other));
}

class BedRotation : public BedsTest {
protected:
    // Calls the foot's on_rotate callback with its present node, as `p`, and hands back the
    // answer.
    RotateAnswer turn(Pos foot, int new_param2) {
        return world().def_at(foot).on_rotate(foot, node(foot), p(), 1, new_param2);
    }
};

TEST_F(BedRotation, TurnsAboutTheVerticalAxisIntoAFreeCell) {
    put_bed({0, 0, 0}, 0);
    // The foot stays and the head swings from (0,0,1) to (1,0,0), leaving its old cell empty.
    EXPECT_EQ(turn({0, 0, 0}, 1), RotateAnswer::Handled);
    EXPECT_EQ(node({0, 0, 0}), (Node{"beds:bed_bottom", node({0, 0, 0}).param1, 1}));
    EXPECT_EQ(node({1, 0, 0}), (Node{"beds:bed_top", node({1, 0, 0}).param1, 1}));
    EXPECT_EQ(node({0, 0, 1}).name, "air");
    // Four quarter turns bring it back.
    for (int f : {2, 3, 0}) EXPECT_EQ(turn({0, 0, 0}, f), RotateAnswer::Handled);
    // On the way round the head stood at (0,0,-1) and (-1,0,0).
    EXPECT_EQ(node({0, 0, 1}).name, "beds:bed_top");
    EXPECT_EQ(node({0, 0, 1}).param2, 0);
}

TEST_F(BedRotation, RefusesAnAxisTurnAnOccupiedCellAProtectedCellOrABrokenBed) {
    put_bed({0, 0, 0}, 0);
    // Facings 0 to 3 turn about the vertical; 4 would tip the bed onto another axis.
    EXPECT_EQ(turn({0, 0, 0}, 4), RotateAnswer::Refuse);
    world().set_node({1, 0, 0}, {"default:stone"});
    EXPECT_EQ(turn({0, 0, 0}, 1), RotateAnswer::Refuse);
    std::vector<Pos> violations;
    g.server().routines().register_on_protection_violation(
        [&](Pos c, const std::string&) { violations.push_back(c); });
    // (-1,0,0) is where the head would go for facing 3, so the next turn meets the protection
    // there.
    g.server().routines().is_protected = [](Pos c, const std::string&) {
        return c == Pos{-1, 0, 0};
    };
    EXPECT_EQ(turn({0, 0, 0}, 3), RotateAnswer::Refuse);
    EXPECT_EQ(violations, (std::vector<Pos>{Pos{-1, 0, 0}}));
    // A head of another facing is not this bed's head.
    world().swap_node({0, 0, 1}, {"beds:bed_top", 0, 2});
    EXPECT_EQ(turn({0, 0, 0}, 3), RotateAnswer::Refuse);
    // None of the refused turns may have changed the foot.
    EXPECT_EQ(node({0, 0, 0}).param2, 0);
}

}  // namespace
}  // namespace tessera::beds
