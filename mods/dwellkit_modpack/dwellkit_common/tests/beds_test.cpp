/*
 * Sets regular beds into a test world and checks what the cells around them turn into. `place_bed`
 * writes the node first and then calls `bed_expansion`; `bunk` calls the same function on a
 * standing bed with the last argument true. Both work around one layout: the bed at `at`, its
 * headboard one step to -z, neighbours at +x and -x. The world and the protected cells outlive a
 * loop pass, so the loops clear what would spill into the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/privileges.h"
#include "engine/world/map.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

const std::string HEADBOARD_TAKEN = "Not enough room - the space for the headboard is occupied!";
const std::string HEADBOARD_OWNED = "Someone already owns the spot where the headboard goes.";

// Beds standing against wall side 2: the headboard goes to -z, the bed's left is +x.
class BedTest : public ::testing::Test, public DwellkitFixture {
protected:
    BedTest() {
        for (const char* kind : {"bed_regular", "bed_extended", "bed_kingsize"})
            register_piece(kind, FurnitureDef{});
        // `headboard` and `left` below are written out by hand, so these two checks tie them to
        // the tables that `bed_expansion` is tested against. If a table changed, the tests would
        // otherwise probe the wrong cells.
        EXPECT_EQ(*Dwellkit::wall_fdir_to_fwd[SIDE], (Pos{0, 0, -1}));
        EXPECT_EQ(*Dwellkit::wall_fdir_to_left[SIDE], (Pos{1, 0, 0}));
    }
    static constexpr int SIDE = 2;
    // The value is 42: 42 % 8 gives back side 2, and 42 / 8 gives colour 5 counted from 0.
    static constexpr uint8_t COLOURED = SIDE + 8 * 5;  // wall side 2 in the sixth colour
    // A freshly placed bed at `at`, expanded as its after-place callback does.
    bool place_bed(Pos cell, uint8_t param2 = COLOURED) {
        world().set_node(cell, Node{"dwellkit:bed_regular", 0, param2});
        ItemStack stack("dwellkit:bed_regular");
        // True means the bed was taken back out of the world. False covers both a bed that stays
        // and one that merged into a king size.
        return dk().bed_expansion(cell, player("ann"), stack,
                                  PointedThing::node(cell.below(), cell));
    }
    // "ann" right-clicks the bed at `cell` holding `stack`, which she keeps.
    ItemStack bunk(Pos cell, ItemStack stack) {
        // `stack` is this helper's own copy and is changed in place, so the returned count shows
        // the price: 2 in and 1 out for a bunk, 2 out for a refusal.
        dk().bed_expansion(cell, player("ann"), stack, PointedThing::node(cell, cell.above()),
                           true);
        return stack;
    }
    Pos at{0, 0, 1};
    Pos headboard = at + Pos{0, 0, -1};
    Pos left = at + Pos{1, 0, 0};
    Pos right = at + Pos{-1, 0, 0};
};

TEST_F(BedTest, ABedBesideARegularBedBecomesOneKingSizeInTheLeftCell) {
    struct Case {
        const char* what;
        Pos neighbour;
        Pos kingsize, emptied;
    };
    // The king size goes to the left cell of the pair. With the neighbour at +x that is the
    // neighbour's cell and `at` empties; with the neighbour at -x it is `at` itself.
    for (const Case& c : {Case{"neighbour on the left", left, left, at},
                          Case{"neighbour on the right", right, at, right}}) {
        SCOPED_TRACE(c.what);
        world().set_node(c.neighbour, Node{"dwellkit:bed_regular", 0, 3});
        // Tall grass is `buildable_to`, so it doesn't count as an obstacle and is cleared for the
        // headboard.
        world().set_node(headboard, Node{"test:tall_grass"});
        EXPECT_FALSE(place_bed(at));
        EXPECT_EQ(node(headboard).name, "air");
        // The new bed's colour and facing, whatever the neighbour's were.
        EXPECT_EQ(node(c.kingsize),
                  (Node{"dwellkit:bed_kingsize", node(c.kingsize).param1, COLOURED}));
        EXPECT_EQ(node(c.emptied).name, "air");
        EXPECT_TRUE(g.chat_lines("ann").empty());
        for (Pos p : {at, left, right}) world().remove_node(p);
    }
}

TEST_F(BedTest, NoMergeWithAProtectedNeighbourOrAnotherKind) {
    world().set_node(left, Node{"dwellkit:bed_regular", 0, SIDE});
    protected_cells.insert(left);
    // Each side fails for its own reason: the left bed is of the right kind but protected, the
    // right one is unprotected but already extended.
    world().set_node(right, Node{"dwellkit:bed_extended", 0, SIDE});
    EXPECT_FALSE(place_bed(at));
    EXPECT_EQ(node(at).name, "dwellkit:bed_regular");
    EXPECT_EQ(node(left).name, "dwellkit:bed_regular");
    EXPECT_EQ(node(right).name, "dwellkit:bed_extended");
}

TEST_F(BedTest, ABedWithoutRoomForItsHeadboardIsTakenBackWithAReason) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string line;
    };
    const Case cases[] = {
        {"occupied", [&] { world().set_node(headboard, Node{"default:stone"}); }, HEADBOARD_TAKEN},
        {"unknown kind",
         [&] {
             // The stored name has no registered definition. Such a cell must count as occupied,
             // not as free room.
             world().set_raw(headboard, MapNode{reg().id_for_stored_name("gone:x"), 0, 0});
         },
         HEADBOARD_TAKEN},
        {"protected", [&] { protected_cells.insert(headboard); }, HEADBOARD_OWNED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // A bed ready to merge stands beside the new one, which shows that a missing headboard
        // cell stops the merge as well.
        world().set_node(left, Node{"dwellkit:bed_regular", 0, SIDE});
        EXPECT_TRUE(place_bed(at));
        EXPECT_EQ(node(at).name, "air");
        EXPECT_EQ(node(left).name, "dwellkit:bed_regular");
        EXPECT_EQ(g.chat_lines("ann").back(), "ann " + c.line);

        // A standing bed clicked for a bunk says the same and stays as it was.
        world().set_node(at, Node{"dwellkit:bed_regular", 0, SIDE});
        EXPECT_EQ(bunk(at, ItemStack("dwellkit:bed_regular", 2)).count(), 2u);
        EXPECT_EQ(node(at).name, "dwellkit:bed_regular");
        EXPECT_EQ(node(at.above()).name, "air");
        EXPECT_EQ(g.chat_lines("ann").back(), "ann " + c.line);
        protected_cells.clear();
        for (Pos p : {at, left, headboard}) world().remove_node(p);
    }
}

TEST_F(BedTest, ABunkStacksARegularBedOverALowerOneAndTakesTheItemEvenInCreative) {
    s().privileges().grant("ann", "creative");
    world().set_node(at, Node{"dwellkit:bed_regular", 0, COLOURED});
    world().set_node(left, Node{"dwellkit:bed_regular", 0, SIDE});  // placed while sneaking
    EXPECT_EQ(bunk(at, ItemStack("dwellkit:bed_regular", 2)).count(), 1u);
    EXPECT_EQ(node(at.above()), (Node{"dwellkit:bed_regular", node(at.above()).param1, COLOURED}));
    // The lower bed changes kind but keeps its `param2`, so colour and facing survive the bunk and
    // the way back.
    EXPECT_EQ(node(at), (Node{"dwellkit:bed_extended", node(at).param1, COLOURED}));
    EXPECT_EQ(node(left).name, "dwellkit:bed_regular");  // a bunk merges nothing

    // Digging the upper bed makes the lower one regular again.
    world().remove_node(at.above());
    // The call takes the cell of the upper bed, which is already empty by now, and acts on the bed
    // one cell below it.
    dk().unextend_bed(at.above());
    EXPECT_EQ(node(at), (Node{"dwellkit:bed_regular", node(at).param1, COLOURED}));
}

TEST_F(BedTest, ABunkNeedsBothCellsAboveFree) {
    for (Pos blocked : {at.above(), headboard.above()}) {
        SCOPED_TRACE(testing::PrintToString(blocked));
        world().set_node(at, Node{"dwellkit:bed_regular", 0, SIDE});
        world().set_node(blocked, Node{"default:stone"});
        EXPECT_EQ(bunk(at, ItemStack("dwellkit:bed_regular", 2)).count(), 2u);
        EXPECT_EQ(node(at).name, "dwellkit:bed_regular");
        world().remove_node(blocked);
    }
    // The regular bed from the last loop pass still stands at `at`. Protection alone, with both
    // cells empty, must refuse the bunk too.
    protected_cells.insert(headboard.above());
    EXPECT_EQ(bunk(at, ItemStack("dwellkit:bed_regular", 2)).count(), 2u);
    EXPECT_EQ(node(at).name, "dwellkit:bed_regular");
}

TEST_F(BedTest, ABedWithoutAHorizontalWallSideIsLeftAlone) {
    // With a horizontal side this stone would get the bed taken back with a message. `param2` 1 is
    // a vertical side without a direction, so the bed stays and nothing is said.
    world().set_node(headboard, Node{"default:stone"});
    EXPECT_FALSE(place_bed(at, 1));
    EXPECT_EQ(node(at).name, "dwellkit:bed_regular");
    EXPECT_TRUE(g.chat_lines("ann").empty());
}

}  // namespace
}  // namespace tessera::dwellkit_common
