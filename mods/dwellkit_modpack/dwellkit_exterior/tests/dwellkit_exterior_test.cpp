/*
 * Plays the exterior package as the player ann in a small arena and checks what she would notice:
 * nodes in the world, the stack in her hand and her chat lines. The fixture makes protection a
 * plain set of cells and records reported violations, so a test can tell a silent protection query
 * from a refused attempt. The table-driven tests reuse one world for all their rows, and so each
 * row first sets up the cells and the hand it depends on. The last test reads shrub definitions,
 * recipes, aliases and ownership.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using ::testing::ElementsAre;

// The expected lines begin with "ann " because the test game records the recipient in front of the
// text.
constexpr const char* NOT_A_CEILING =
    "ann You have to point at the bottom side of an overhanging object to place a swing.";
constexpr const char* NO_ROOM_FOR_SWING = "ann No room under there to hang a swing.";
constexpr const char* NO_ROOM_FOR_BUCKET = "ann No room in your inventory to add a filled bucket!";

class Exterior : public ::testing::Test {
protected:
    Exterior() {
        {
            // The inner block ends the scope once the test node is registered, before the arena is
            // built.
            PackageScope scope(reg());
            NodeDef clicky;
            clicky.name = "test:clicky";
            // A block that answers a right-click by taking one item from the hand. It shows
            // whether the swing's code goes on with the stack the block handed back or with the
            // one from before the click.
            clicky.on_rightclick = [](Pos, const Node&, const ObjectRef&, ItemStack st,
                                      const PointedThing&) -> std::optional<ItemStack> {
                st.take_item(1);
                return st;
            };
            reg().register_node(clicky);
        }
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos(Vec3{0, 0.5, -3});
        // Facing 1 differs from the default 0, so a placement that lost the facing would fail the
        // comparisons.
        ann.set_look_horizontal(-std::numbers::pi / 2);  // facing 1
        // The hook looks into protected_cells at each query, so a test changes protection just by
        // editing the set. The player's name plays no part.
        g.server().routines().is_protected = [this](Pos p, const std::string&) {
            return protected_cells.count(p) > 0;
        };
        g.server().callbacks().register_on_protection_violation(
            [this](Pos p, const std::string&) { violations.push_back(p); });
    }

    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Node node(Pos p) { return world().get_node(p); }
    // Chat lines sent to ann (they read "ann TEXT"), from the `from`th on.
    std::vector<std::string> chat(size_t from = 0) {
        const std::vector<std::string> all = g.chat_lines("ann");
        // The start is held to the list's length, so a count past the end gives an empty result
        // and not an iterator out of range.
        return {all.begin() + long(std::min(from, all.size())), all.end()};
    }
    Inventory& inv() { return *ann.get_inventory(); }

    TestGame g{{.packages = {"default", "dye", "stairs", "bucket", "screwdriver", "creative",
                             "dwellkit_common", "dwellkit_exterior"}}};
    ObjectRef ann;
    std::set<Pos> protected_cells;
    std::vector<Pos> violations;
};

// A ceiling block at y = 6: the swing aimed at its underside hangs from (0, 5, 0) down to just
// above the first cell that is not free, at most four cells of rope.
TEST_F(Exterior, SwingHangsDownToTheFirstObstacle) {
    const Pos top{0, 5, 0};
    struct Case {
        std::optional<int> obstacle;  // cells below the top cell
        bool protect;                 // the obstacle is a protected empty cell, not a block
        std::optional<int> depth;     // none: refused for want of room
    };
    // An obstacle n cells below the top leaves depth n - 1, and depth 0 is refused. At 5 cells the
    // obstacle and the limit agree on 4, which is also the result with no obstacle. The last two
    // rows repeat 3 and 1 with a protected cell and expect the same as for stone.
    const Case cases[] = {
        {1, false, std::nullopt},
        {2, false, 1},
        {3, false, 2},
        {4, false, 3},
        {5, false, 4},
        {std::nullopt, false, 4},
        {3, true, 2},
        {1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "obstacle " << c.obstacle.value_or(0) << " protected " << c.protect);
        // Clears the ropes and swing of the row before, together with its obstacle; left standing,
        // they would block the column.
        for (int y = 0; y <= 6; ++y) world().set_node({0, y, 0}, Node{"air"});
        world().set_node(top.above(), Node{"default:stone"});
        protected_cells.clear();
        violations.clear();
        if (c.obstacle) {
            const Pos at = top - Pos{0, *c.obstacle, 0};
            if (c.protect)
                protected_cells.insert(at);
            else
                world().set_node(at, Node{"default:stone"});
        }
        ann.set_wielded_item(ItemStack("dwellkit:swing", 3));
        // Chat lines pile up over the rows, so only those after this count belong to the current
        // one.
        const size_t lines = chat().size();
        // Points at the ceiling block at y = 6 from the free cell beneath it, which means at its
        // underside.
        actions().place("ann", top.above(), top);

        if (!c.depth) {
            EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:swing", 3));
            EXPECT_THAT(chat(lines), ElementsAre(NO_ROOM_FOR_SWING));
            // A refusal must come before the first rope is set.
            EXPECT_EQ(node(top).name, "air");
            continue;
        }
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:swing", 2));
        EXPECT_EQ(chat().size(), lines);
        // Ropes fill the cells above the swing, the top one included: for depth 2 that is y = 5
        // and y = 4, with the swing at y = 3.
        for (int i = 0; i < *c.depth; ++i)
            EXPECT_EQ(node(top - Pos{0, i, 0}), (Node{"dwellkit:swing_rope", 0, 1})) << i;
        EXPECT_EQ(node(top - Pos{0, *c.depth, 0}), (Node{"dwellkit:swing", 0, 1}));
        const Pos under = top - Pos{0, *c.depth + 1, 0};
        // The cell under the swing is untouched: a stone obstacle is still stone, and a protected
        // or free cell is still air.
        EXPECT_EQ(node(under).name, c.obstacle && !c.protect ? "default:stone" : "air");
        // Meeting a protected cell on the way down only shortens the rope and is not reported as a
        // violation.
        EXPECT_TRUE(violations.empty());
    }
}

TEST_F(Exterior, SwingRefusesWhatIsNoCeilingAndKeepsWhatAClickedBlockHandedBack) {
    world().set_node({2, 0, 0}, Node{"default:stone"});
    world().set_node({0, 3, 0}, Node{"test:clicky"});
    // Protects the cell where the top rope would go, not the ceiling block above it.
    protected_cells.insert({-2, 2, 0});
    world().set_node({-2, 3, 0}, Node{"default:stone"});
    struct Case {
        Pos under, above;
        int left;  // swings held afterwards
    };
    // The third row ends with 2 because the clicked block took one, not because a swing was hung.
    // The other rows leave all 3.
    const Case cases[] = {
        {{2, 0, 0}, {1, 0, 0}, 3},    // a wall face
        {{2, 0, 0}, {2, 1, 0}, 3},    // a floor
        {{0, 3, 0}, {0, 2, 0}, 2},    // a block whose right-click took one
        {{-2, 3, 0}, {-2, 2, 0}, 3},  // a protected cell under a ceiling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.under) + " " + ::testing::PrintToString(c.above));
        ann.set_wielded_item(ItemStack("dwellkit:swing", 3));
        const size_t lines = chat().size();
        actions().place("ann", c.under, c.above);
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:swing", uint32_t(c.left)));
        // All four rows get the same line, the clicked block and the protected cell included.
        EXPECT_THAT(chat(lines), ElementsAre(NOT_A_CEILING));
        EXPECT_EQ(node(c.above).name, "air");
    }
    // One report over the four rows, from the protected cell under the ceiling. Here the player
    // aimed at that cell, unlike a rope that merely reaches one on its way down.
    EXPECT_THAT(violations, ElementsAre(Pos{-2, 2, 0}));
}

// Digging a swing takes the unbroken run of ropes directly above it, five at most.
TEST_F(Exterior, DiggingASwingTakesTheRopesAbove) {
    struct Case {
        std::vector<std::string> above;  // from the cell above the swing upward
        std::vector<std::string> after;
    };
    const std::string r = "dwellkit:swing_rope", s = "default:stone", a = "air";
    // Six ropes lose five and keep the topmost. In the second row the stone ends the run, so the
    // rope above it stays, and in the third nothing is taken because no rope touches the swing.
    const Case cases[] = {
        {{r, r, r, r, r, r}, {a, a, a, a, a, r}},
        {{r, s, r}, {a, s, r}},
        {{s, r}, {s, r}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.above));
        const Pos swing{2, 0, 0};
        // The swing and what is above it are set directly, which allows columns that hanging a
        // swing would not produce.
        world().set_node(swing, Node{"dwellkit:swing", 0, 1});
        for (size_t i = 0; i < c.above.size(); ++i)
            world().set_node(swing + Pos{0, int(i) + 1, 0}, Node{c.above[i], 0, 1});
        ann.set_wielded_item(ItemStack());
        ASSERT_TRUE(actions().dig("ann", swing));
        EXPECT_EQ(node(swing).name, "air");
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(node(swing + Pos{0, int(i) + 1, 0}).name, c.after[i]) << i;
    }
    // A rope has no box to point at, so a player removes it through the swing.
    EXPECT_EQ(reg().find_node("dwellkit:swing_rope")->selection_box.fixed.size(), 0u);
}

TEST_F(Exterior, AnEmptyBucketFillsAtTheWell) {
    const Pos well{2, 0, 0};
    world().set_node(well, Node{"dwellkit:well", 0, 0});
    const PointedThing at_well = PointedThing::node(well, well + Pos{-1, 0, 0});
    ann.set_wielded_item(ItemStack("bucket:bucket_empty", 3));
    ASSERT_TRUE(actions().use("ann", at_well));
    // One bucket of the three is spent, the filled one lands in the main list, and the well is the
    // same node as before.
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("bucket:bucket_empty", 2));
    EXPECT_TRUE(inv().contains_item("main", ItemStack("bucket:bucket_water")));
    EXPECT_EQ(node(well), (Node{"dwellkit:well", 0, 0}));

    // Creative mode uses the bucket up too.
    g.server().privileges().grant("ann", "creative");
    ASSERT_TRUE(actions().use("ann", at_well));
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("bucket:bucket_empty", 1));
    g.server().privileges().revoke("ann", "creative");

    // A full main list: nothing taken, even from a single bucket, and one chat line.
    for (int i = 1; i < int(inv().get_size("main")); ++i)
        inv().set_stack("main", i, ItemStack("default:dirt", 99));
    // Slot 0 holds the wielded bucket and the rest are full of dirt. Spending that last bucket
    // would empty its slot, but the room is tested while it is still there.
    ASSERT_TRUE(actions().use("ann", at_well));
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("bucket:bucket_empty", 1));
    EXPECT_THAT(chat(), ElementsAre(NO_ROOM_FOR_BUCKET));

    // Elsewhere the bucket does what it did before.
    for (int i = 1; i < int(inv().get_size("main")); ++i) inv().set_stack("main", i, ItemStack());
    // Away from the well the call goes on to the bucket's former use: the water source is taken up
    // and the single empty bucket in the hand becomes a full one.
    world().set_node({-2, 0, 0}, Node{"default:water_source"});
    ASSERT_TRUE(actions().use("ann", PointedThing::node({-2, 0, 0}, {-2, 1, 0})));
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("bucket:bucket_water"));
    EXPECT_EQ(node({-2, 0, 0}).name, "air");
}

// The barbecue, the doghouse and the well stand two cells high, the cell above left as air.
TEST_F(Exterior, TwoCellPiecesNeedTheCellAbove) {
    for (const std::string piece : {"dwellkit:barbecue", "dwellkit:doghouse", "dwellkit:well"}) {
        SCOPED_TRACE(piece);
        // Takes away the piece that the previous round left standing in this cell.
        world().set_node({2, 0, 0}, Node{"air"});
        world().set_node({2, 1, 0}, Node{"default:stone"});
        ann.set_wielded_item(ItemStack(piece, 2));
        // Points at the top of the floor block at y = -1. The stone at y = 1 must stop the
        // placement, and a refusal may not cost an item.
        actions().place("ann", {2, -1, 0}, {2, 0, 0});
        EXPECT_EQ(node({2, 0, 0}).name, "air");
        EXPECT_EQ(ann.get_wielded_item(), ItemStack(piece, 2));

        world().set_node({2, 1, 0}, Node{"air"});
        actions().place("ann", {2, -1, 0}, {2, 0, 0});
        EXPECT_EQ(node({2, 0, 0}), (Node{piece, 0, 1}));
        // The upper cell is needed for placing but gets no node of its own.
        EXPECT_EQ(node({2, 1, 0}).name, "air");
        EXPECT_EQ(ann.get_wielded_item(), ItemStack(piece, 1));
    }
    EXPECT_EQ(reg().find_node("dwellkit:barbecue")->light_source, 9);
}

TEST_F(Exterior, ShrubsAreNeitherTurnedNorGroundContent) {
    for (const std::string name : {"dwellkit:shrubbery_red", "dwellkit:shrubbery_large_yellow"}) {
        const NodeDef* def = reg().find_node(name);
        ASSERT_TRUE(def) << name;
        // An empty paramtype2 means that the node keeps no facing.
        EXPECT_EQ(def->paramtype2, "") << name;
        EXPECT_FALSE(def->is_ground_content) << name;
        EXPECT_EQ(def->group("flammable"), 2) << name;
    }
    const std::string green = "dwellkit:shrubbery_green";
    EXPECT_EQ(g.craft({{green}}).item, ItemStack("dwellkit:shrubbery_large_green"));
    EXPECT_EQ(g.craft({{green, "dye:red"}}).item, ItemStack("dwellkit:shrubbery_red"));
    EXPECT_EQ(g.craft({{"dwellkit:shrubbery_large_green", "dye:yellow"}}).item,
              ItemStack("dwellkit:shrubbery_large_yellow"));
    // The aliases lead to the present names: an old shrub to the green one, the well's base to the
    // whole well and the barbecue's upper part to air.
    EXPECT_EQ(reg().resolve("gloopblocks:shrubbery_large"), "dwellkit:shrubbery_large_green");
    EXPECT_EQ(reg().resolve("dwellkit:well_base"), "dwellkit:well");
    EXPECT_EQ(reg().resolve("dwellkit:barbecue_meat"), "air");
    // The owner is the package that registered the node, although the name carries the shared
    // dwellkit prefix.
    EXPECT_EQ(reg().owner_of("dwellkit:swing"), "dwellkit_exterior");
}

}  // namespace
}  // namespace tessera
