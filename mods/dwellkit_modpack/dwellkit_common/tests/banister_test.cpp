/*
 * Tests how place_banister chooses kind, facing, colour and cell from the blocks around the
 * target. The fixture registers wood and steel banisters in three shapes, and most tests call
 * place_banister directly with a held wooden stack; the last goes through the player's normal
 * placing. Surroundings are described by Cell names relative to the player's facing, which offset
 * turns into positions. The cases of a test share one world, so each case must clear its blocks
 * before the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/privileges.h"
#include "engine/world/map.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

// The cells around a banister's target, by the names the placement rules use.
enum Cell { T, B, Lc, Rc, LB, RB, FW, LF, RF, LFA, RFA, LFB, RFB };

Pos offset(Cell c, int f) {
    // Left, right and ahead depend on facing f while up does not, so one table row describes the
    // same layout for each facing.
    const Pos L = Dwellkit::fdir_to_left[f], R = Dwellkit::fdir_to_right[f],
              F = Dwellkit::fdir_to_fwd[f], UP{0, 1, 0};
    switch (c) {
        case T:
            return {};
        case B:
            return -UP;
        case Lc:
            return L;
        case Rc:
            return R;
        case LB:
            return L - UP;
        case RB:
            return R - UP;
        case FW:
            return F;
        case LF:
            return L + F;
        case RF:
            return R + F;
        case LFA:
            return L + F + UP;
        case RFA:
            return R + F + UP;
        case LFB:
            return L + F - UP;
        case RFB:
            return R + F - UP;
    }
    return {};
}

constexpr const char* HORIZONTAL = "dwellkit:banister_wood_horizontal";
constexpr const char* LEFT = "dwellkit:banister_wood_diagonal_left";
constexpr const char* RIGHT = "dwellkit:banister_wood_diagonal_right";
constexpr const char* STEEL_LEFT = "dwellkit:banister_steel_diagonal_left";
constexpr const char* STEEL_RIGHT = "dwellkit:banister_steel_diagonal_right";
constexpr const char* STEEL = "dwellkit:banister_steel_horizontal";
constexpr const char* STONE = "default:stone";
constexpr const char* GONE = "dwellkit:banister_gone_diagonal_left";  // of no registered kind

class BanisterTest : public ::testing::Test, public DwellkitFixture {
protected:
    BanisterTest() {
        // Two materials times three shapes give six kinds, so the tests can tell whether a result
        // follows the neighbour's material or the held one.
        for (const char* material : {"wood", "steel"})
            for (const char* side : {"horizontal", "diagonal_left", "diagonal_right"}) {
                FurnitureDef def;
                // This parameter byte holds a facing and a colour together, which the colour test
                // below relies on.
                def.paramtype2 = "colorfacedir";
                def.on_place = [this](ItemStack st, const ObjectRef& placer,
                                      const PointedThing& pt) {
                    return std::optional<ItemStack>(dk().place_banister(std::move(st), placer, pt));
                };
                register_piece(std::string("banister_") + material + "_" + side, def);
            }
    }
    // Places a held wood banister at the air cell `target`, pointing at it.
    ItemStack place(Pos target, int64_t colour = 0, uint32_t count = 3) {
        // Starts from three items by default, so a successful placement leaves two.
        ItemStack stack(HORIZONTAL, count);
        // Colour 0 leaves the stack without a palette index, like an uncoloured item.
        if (colour) stack.meta().set_int("palette_index", colour);
        return dk().place_banister(stack, player("ann"),
                                   PointedThing::node(target, target.above()));
    }
    // One cell above y 0 and away from the edges of the cleared box, so each neighbour that offset
    // can name lies inside it.
    Pos target{0, 1, 2};
};

// The number in a rule's name is its rank. Rows with blocks for two rules, such as "1 before 2",
// show that the lower number wins.
TEST_F(BanisterTest, TheFirstRuleThatHoldsDecidesKindFacingAndCell) {
    struct Block {
        Cell cell;
        const char* name;
        uint8_t param2 = 0;
    };
    struct Case {
        const char* rule;
        int facing;
        std::vector<Block> around;
        // The expected result. Diagonals keep the held wood and the player's facing, while
        // horizontals that follow a diagonal take over its material and facing.
        const char* kind;
        uint8_t param2;
        Cell placed_at;
    };
    // Example for rule 3: the player faces 0, stone lies below and a steel left diagonal with
    // facing 3 below left, so the held wood is placed as steel horizontal with facing 3. Under
    // rule 5 the banister moves one cell ahead, but with stone there the same neighbour is ignored
    // and a wooden one lands on the target with the player's facing 0.
    const Case cases[] = {
        {"1: right diagonal below left, free below", 0, {{LB, STEEL_RIGHT, 2}}, RIGHT, 0, T},
        {"1: occupied ahead on the right, above", 0, {{RFA, STONE}}, RIGHT, 0, T},
        {"1 before 2", 0, {{RFA, STONE}, {LFA, STONE}}, RIGHT, 0, T},
        {"2: left diagonal below right, free below", 1, {{RB, STEEL_LEFT, 2}}, LEFT, 1, T},
        {"2: occupied ahead on the left, above", 0, {{LFA, STONE}}, LEFT, 0, T},
        {"3: a diagonal below left", 0, {{B, STONE}, {LB, STEEL_LEFT, 3}}, STEEL, 3, T},
        {"3: a right one there too, when below is occupied",
         0,
         {{B, STONE}, {LB, STEEL_RIGHT, 1}},
         STEEL,
         1,
         T},
        {"4: a diagonal below right", 0, {{B, STONE}, {RB, STEEL_RIGHT, 2}}, STEEL, 2, T},
        {"3 before 4", 2, {{B, STONE}, {LB, STEEL_LEFT, 1}, {RB, RIGHT, 3}}, STEEL, 1, T},
        {"5: below ahead left, moves ahead", 0, {{LFB, STEEL_LEFT, 1}}, STEEL, 1, FW},
        {"6: below ahead right, moves ahead", 3, {{RFB, LEFT, 2}}, HORIZONTAL, 2, FW},
        {"7: beside on the left", 0, {{Lc, STEEL_LEFT, 2}}, STEEL, 2, T},
        {"8: beside on the right", 1, {{Rc, STEEL_RIGHT, 3}}, STEEL, 3, T},
        {"9: ahead left, moves ahead", 0, {{LF, STEEL_RIGHT, 1}}, STEEL, 1, FW},
        {"10: ahead right, moves ahead", 2, {{RF, STEEL_LEFT, 0}}, STEEL, 0, FW},
        {"5 needs room ahead", 0, {{LFB, STEEL_LEFT, 1}, {FW, STONE}}, HORIZONTAL, 0, T},
        {"a horizontal neighbour is no diagonal", 0, {{Lc, STEEL, 2}}, HORIZONTAL, 0, T},
        {"open ground", 3, {}, HORIZONTAL, 3, T},
        {"an unknown kind is no diagonal", 0, {{B, STONE}, {LB, GONE, 2}}, HORIZONTAL, 0, T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        face("ann", c.facing);
        for (const Block& b : c.around) {
            const Pos p = target + offset(b.cell, c.facing);
            // The id is looked up by stored name and written raw, so the row with the unregistered
            // kind can be set up like the others.
            const ContentId id = reg().id_for_stored_name(b.name);
            world().set_raw(p, MapNode{id, 0, b.param2});
        }
        // Exactly one of the three items is used, also when the banister moves ahead.
        EXPECT_EQ(place(target).count(), 2u);
        const Pos placed = target + offset(c.placed_at, c.facing);
        // param1 is copied from the placed block itself, so only the kind and param2 are really
        // compared.
        EXPECT_EQ(node(placed), (Node{c.kind, node(placed).param1, c.param2}));
        // Resets x -2 to 2, y 0 to 2 and z 0 to 4. That box reaches at least one cell around the
        // target in each direction, so it takes in the neighbours and a banister placed ahead.
        for (int x = -2; x <= 2; ++x)
            for (int y = 0; y <= 2; ++y)
                for (int z = 0; z <= 4; ++z) world().set_raw({x, y, z}, MapNode{});
    }
}

TEST_F(BanisterTest, SneakingSwapsTheDiagonalsAndKeepsAHorizontal) {
    sneak("ann", true);
    face("ann", 0);
    struct Case {
        std::vector<Cell> occupied;
        const char* kind;
    };
    // Without sneaking, a block at RFA gives a right diagonal and one at LFA a left one; here the
    // results are exchanged. With nothing around there is no diagonal to swap.
    for (const Case& c : {Case{{RFA}, LEFT}, Case{{LFA}, RIGHT}, Case{{}, HORIZONTAL}}) {
        SCOPED_TRACE(c.kind);
        for (Cell cell : c.occupied) world().set_node(target + offset(cell, 0), Node{STONE});
        place(target);
        EXPECT_EQ(node(target).name, c.kind);
        // Left standing, these blocks would decide the shape in the next case.
        for (Cell cell : c.occupied) world().remove_node(target + offset(cell, 0));
        world().remove_node(target);
    }
}

// Works with the sum of a facing byte and the held palette index, and with what happens when that
// sum no longer fits into a byte.
TEST_F(BanisterTest, TheByteIsFacingPlusTheHeldColour) {
    struct Case {
        const char* what;
        uint8_t followed;  // a diagonal below on the left, when not 0
        int64_t colour;
        uint8_t param2;
    };
    // The third row follows 35, which is facing 3 with colour 32, and adds 64 to get 99. In the
    // last row 227 + 64 = 291 exceeds 255, so the neighbour's colour is dropped and 3 + 64 = 67
    // remains.
    const Case cases[] = {
        {"own facing", 0, 64, 1 + 64},
        {"followed plain byte", 3, 96, 3 + 96},
        {"followed coloured byte within range", 3 + 32, 64, 3 + 32 + 64},
        // 227 + 64 leaves the byte: the followed facing stays, the held colour alone counts.
        {"followed coloured byte out of range", 3 + 224, 64, 3 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        face("ann", 1);
        // The stone below and the left diagonal beside it form the layout of rule 3, so the
        // banister follows that diagonal's byte instead of the player's facing 1.
        if (c.followed) {
            world().set_node(target + offset(B, 1), Node{STONE});
            world().set_node(target + offset(LB, 1), Node{STEEL_LEFT, 0, c.followed});
        }
        place(target, c.colour);
        EXPECT_EQ(node(target).param2, c.param2);
        // B and LB are removed even in the first case, where they were never set, which keeps the
        // cleanup the same for each row.
        for (Cell cell : {T, B, LB}) world().remove_node(target + offset(cell, 1));
    }
}

TEST_F(BanisterTest, RefusalsKeepTheStackAndSayWhy) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // The first three cases point at the free target itself. The last points at stone below
        // it, so the occupied target is reached as the cell in front of the face.
        Pos pointed;
        std::string line;  // "" : silent
    };
    const Case cases[] = {
        {"upper space occupied", [&] { world().set_node(target.above(), Node{STONE}); }, target,
         "Not enough room - the upper space is occupied!"},
        {"target protected", [&] { protected_cells.insert(target); }, target,
         "Someone already owns that spot."},
        {"upper space protected", [&] { protected_cells.insert(target.above()); }, target,
         "Someone already owns that spot."},
        {"target occupied",
         [&] {
             world().set_node(target.below(), Node{STONE});
             world().set_node(target, Node{STONE});
         },
         target.below(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Counted before placing, so a silent refusal shows as an unchanged number of lines.
        const size_t lines = g.chat_lines("ann").size();
        ItemStack stack(HORIZONTAL, 3);
        // Pointing at the face in front of which the target lies.
        const ItemStack back =
            dk().place_banister(stack, player("ann"), PointedThing::node(c.pointed, target));
        EXPECT_EQ(back.count(), 3u);
        // The cell above is checked as well, so a refused banister cannot have landed there
        // instead.
        for (Pos p : {target.below(), target, target.above()}) EXPECT_NE(node(p).name, HORIZONTAL);
        const std::vector<std::string> chat = g.chat_lines("ann");
        if (c.line.empty())
            EXPECT_EQ(chat.size(), lines);
        else
            EXPECT_EQ(chat.back(), "ann " + c.line);
        // Protection and blocks are both undone; a leftover of either would refuse the next case
        // for the wrong reason.
        protected_cells.clear();
        world().remove_node(target.below());
        world().remove_node(target);
        world().remove_node(target.above());
    }
}

// Starting with three and ending with two shows that the creative privilege does not spare the
// item.
TEST_F(BanisterTest, ABanisterTakesItsItemAlsoInCreative) {
    s().privileges().grant("ann", "creative");
    wield("ann", ItemStack(HORIZONTAL, 3));
    const Pos ground{1, 0, 1};
    // Asserted, because the kind and the count below mean nothing if the placing itself did not
    // happen.
    ASSERT_TRUE(place_on_floor("ann", ground));
    EXPECT_EQ(node(ground).name, HORIZONTAL);
    EXPECT_EQ(wielded("ann").count(), 2u);
}

}  // namespace
}  // namespace tessera::dwellkit_common
