/*
 * Checks which cells a placed piece takes, how it is turned and when a placement is refused. Some
 * tests go through the player's place action with `place_fridge`; others call `stack_vertically`,
 * `stack_sideways`, `stack_wing` or `find_ceiling` directly with a hand-made pointed position. A
 * refusal is read from an unchanged stack count and from the cells, while the callbacks record
 * their calls in `after_places`, `clicks` and `violations`. The final test compares box shapes and
 * needs no world.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/privileges.h"
#include "engine/world/map.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

// Supplies a fridge that needs two cells and a block that reacts to right-clicks. The callbacks of
// both write into this object, so a test that loops must clear `after_places` itself.
class PlacementTest : public ::testing::Test, public DwellkitFixture {
protected:
    PlacementTest() {
        FurnitureDef fridge;
        fridge.description = "Fridge";
        // The `placeholder` top asks for a free upper cell but leaves it as air; no second node is
        // set there.
        fridge.expand = Expand{.top = "placeholder"};
        fridge.after_place_node = [this](Pos p, const ObjectRef&, ItemStack&, const PointedThing&) {
            after_places.push_back(p);
            return true;  // ignored by the two-cell placement
        };
        register_piece("fridge", fridge);
        NodeDef clicky;
        clicky.name = "test:clicky";
        clicky.on_rightclick = [this](Pos, const Node&, const ObjectRef&, ItemStack st,
                                      const PointedThing&) -> std::optional<ItemStack> {
            ++clicks;
            // With the flag set, the handler returns a stack that is one smaller. Without it, the
            // empty result means that the hand stays as it was.
            if (takes_from_hand) {
                st.take_item(1);
                return st;
            }
            return std::nullopt;
        };
        g.define_node(clicky);
        // The look decides the facing of a placed piece, so it gets a known start value.
        face("ann", 0);
    }
    // The wielded fridge placed at `cell` from the floor below it.
    ItemStack place_fridge(Pos cell, uint32_t count = 5) {
        // The hand is refilled on each call, so the result can be read alone: with 5 given, 4
        // means one was used and 5 means none was.
        wield("ann", ItemStack("dwellkit:fridge", count));
        place_on_floor("ann", cell);
        return wielded("ann");
    }
    // The top cell of a section of air far above, with nothing loaded over it.
    Pos lone_section_top() {
        // The height is 1023, the last cell of a section of 16; the cell at 1024 belongs to the
        // next section, which nobody has created. The check below makes sure of that.
        const Pos top{0, 16 * 64 - 1, 0};
        world().set_raw_create(top, MapNode{});
        EXPECT_FALSE(world().get_node_or_nil(top.above()));
        return top;
    }
    std::vector<Pos> after_places;
    int clicks = 0;
    bool takes_from_hand = false;
    Pos at{0, 0, 2};
};

TEST_F(PlacementTest, ATwoCellPieceFillsBothCellsFacingTheLook) {
    for (int facing = 0; facing < 4; ++facing) {
        SCOPED_TRACE(facing);
        face("ann", facing);
        world().set_node(at.above(), Node{"test:tall_grass"});
        EXPECT_EQ(place_fridge(at).count(), 4u);
        EXPECT_EQ(node(at).name, "dwellkit:fridge");
        EXPECT_EQ(node(at).param2, facing);
        EXPECT_EQ(node(at.above()).name, "air");  // the plant made room
        // The piece's own callback runs once and gets the lower cell. The item was still taken
        // although the callback returned true.
        EXPECT_EQ(after_places, std::vector<Pos>{at});
        after_places.clear();
        world().remove_node(at);
    }
}

TEST_F(PlacementTest, ARefusedPlacementIsSilentAndLeavesTheStack) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"one-cell gap", [&] { world().set_node(at.above(), Node{"default:stone"}); }},
        {"upper cell protected", [&] { protected_cells.insert(at.above()); }},
        {"lower cell protected", [&] { protected_cells.insert(at); }},
        {"upper cell of an unknown kind",
         [&] {
             // A stored name without a definition must refuse the upper cell, just as stone does.
             world().set_raw(at.above(), MapNode{reg().id_for_stored_name("gone:block"), 0, 0});
         }},
        {"target occupied", [&] { world().set_node(at, Node{"default:stone"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(place_fridge(at).count(), 5u);
        // Compares against the fridge and not against air, since in the last case the stone
        // rightly stays.
        EXPECT_NE(node(at).name, "dwellkit:fridge");
        EXPECT_TRUE(g.chat_lines("ann").empty());
        // Protected cells refuse the two-cell placement without reporting a violation, unlike
        // `find_ceiling` further down.
        EXPECT_TRUE(violations.empty());
        EXPECT_TRUE(after_places.empty());
        protected_cells.clear();
        world().remove_node(at);
        world().remove_node(at.above());
    }
}

TEST_F(PlacementTest, TheUpperCellOutsideTheLoadedWorldRefusesTheHandlers) {
    Dwellkit& d = dk();
    const Pos top = lone_section_top();
    world().set_node(top.below(), Node{"default:stone"});
    // The piece would stand at `top`, which is loaded, but its upper half would reach into the
    // cell that isn't.
    const PointedThing pt = PointedThing::node(top.below(), top);
    const ItemStack stack("dwellkit:fridge", 3);
    EXPECT_EQ(
        d.stack_vertically(stack, player("ann"), pt, "dwellkit:fridge", "placeholder").count(), 3u);
    // Both cells are judged before anything is set, so no half piece is left in the lower one.
    EXPECT_EQ(node(top).name, "air");
}

TEST_F(PlacementTest, TheSecondCellFollowsTheFacingSidewaysAndAhead) {
    register_piece("desk_end", FurnitureDef{});
    Dwellkit& d = dk();
    for (int facing = 0; facing < 4; ++facing)
        for (bool right : {true, false}) {
            SCOPED_TRACE(std::to_string(facing) + (right ? " right" : " ahead"));
            face("ann", facing);
            const ItemStack left = d.stack_sideways(ItemStack("dwellkit:fridge", 2), player("ann"),
                                                    PointedThing::node(at.below(), at),
                                                    "dwellkit:fridge", "dwellkit:desk_end", right);
            EXPECT_EQ(left.count(), 1u);
            // For facing 0 and `at` = (0, 0, 2), the second cell is (1, 0, 2) to the right or (0,
            // 0, 3) ahead.
            const Pos second =
                at + (right ? Dwellkit::fdir_to_right : Dwellkit::fdir_to_fwd)[facing];
            // The second piece is turned like the first, and the pair costs one item.
            EXPECT_EQ(node(second),
                      (Node{"dwellkit:desk_end", node(second).param1, uint8_t(facing)}));
            world().remove_node(at);
            world().remove_node(second);
        }
}

TEST_F(PlacementTest, TheWingPairTakesOverWhileSneakingOrBesideALeftWing) {
    register_piece("wing_top", FurnitureDef{});
    register_piece("wing", FurnitureDef{});
    register_piece("wing_right", FurnitureDef{});
    Dwellkit& d = dk();
    // Gives the names of the lower and upper cell after the call. The right wing has `placeholder`
    // as its top, so its upper cell reads as air.
    const auto wing = [&](Pos cell) {
        d.stack_wing(ItemStack("dwellkit:wing"), player("ann"),
                     PointedThing::node(cell.below(), cell), "dwellkit:wing", "dwellkit:wing_top",
                     "dwellkit:wing_right", "placeholder");
        return std::make_pair(node(cell).name, node(cell.above()).name);
    };
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(wing(at), (Pair{"dwellkit:wing", "dwellkit:wing_top"}));
    // Facing 0: the cell at +x has the first wing on its left.
    EXPECT_EQ(wing(at + Dwellkit::fdir_to_right[0]), (Pair{"dwellkit:wing_right", "air"}));
    sneak("ann", true);
    // This cell has no wing on its left, so sneaking alone must be what selects the right wing.
    EXPECT_EQ(wing({-2, 0, 3}), (Pair{"dwellkit:wing_right", "air"}));
}

TEST_F(PlacementTest, ThePointedBlocksRightClickComesFirstAlsoWhileSneaking) {
    // The clickable block replaces the floor block that `place_fridge` points at.
    world().set_node(at.below(), Node{"test:clicky"});
    for (bool sneaking : {false, true}) {
        SCOPED_TRACE(sneaking);
        sneak("ann", sneaking);
        EXPECT_EQ(place_fridge(at).count(), 5u);
        EXPECT_EQ(node(at).name, "air");
    }
    EXPECT_EQ(clicks, 2);
    // What the click hands back becomes the held stack.
    takes_from_hand = true;
    // The missing item was taken by the click handler, not by a placement: the cell above stays
    // empty.
    EXPECT_EQ(place_fridge(at).count(), 4u);
    EXPECT_EQ(node(at).name, "air");
}

TEST_F(PlacementTest, ABuildableTargetIsReplacedAndCreativeKeepsTheItem) {
    wield("ann", ItemStack("dwellkit:fridge", 5));
    world().set_node(at, Node{"test:tall_grass"});
    // The plant itself is the pointed node here, so the fridge goes into the plant's cell and not
    // into the one above it.
    actions().place("ann", at, at.above());
    EXPECT_EQ(node(at).name, "dwellkit:fridge");
    EXPECT_EQ(wielded("ann").count(), 4u);

    s().privileges().grant("ann", "creative");
    EXPECT_EQ(place_fridge({-2, 0, 2}).count(), 5u);
    EXPECT_EQ(node({-2, 0, 2}).name, "dwellkit:fridge");
}

TEST_F(PlacementTest, DirectionTablesAgreeWithTheWorldsFacings) {
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Dwellkit::fdir_to_fwd[f], facedir_to_dir(f));
        // Right is forward of the next facing, and the remainder wraps facing 3 round to 0.
        EXPECT_EQ(Dwellkit::fdir_to_right[f], Dwellkit::fdir_to_fwd[(f + 1) % 4]);
        EXPECT_EQ(Dwellkit::fdir_to_left[f], -Dwellkit::fdir_to_right[f]);
    }
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        const auto& right = Dwellkit::wall_fdir_to_right[side];
        const auto& left = Dwellkit::wall_fdir_to_left[side];
        const auto& fwd = Dwellkit::wall_fdir_to_fwd[side];
        // Sides 0 and 1 are the vertical ones. They have no horizontal directions, so their
        // entries are empty and must not be dereferenced.
        if (side < 2) {
            EXPECT_FALSE(right || left || fwd);
            continue;
        }
        ASSERT_TRUE(right && left && fwd);
        // Left points at the wall, right away from it, forward a quarter turn on from right.
        EXPECT_EQ(*left, wallmounted_to_dir(side));
        EXPECT_EQ(*right, -*left);
        // For side 2, left is (1, 0, 0), so right is (-1, 0, 0) and forward becomes (0, 0, -1),
        // the direction in which the bed tests expect the headboard.
        EXPECT_EQ(*fwd, (Pos{-right->z, 0, right->x}));
    }
    for (int f = 0; f < 4; ++f) {
        // The floor tables obey the same quarter turn: for facing 0, right (1, 0, 0) gives forward
        // (0, 0, 1).
        const Pos right = Dwellkit::fdir_to_right[f];
        EXPECT_EQ(Dwellkit::fdir_to_fwd[f], (Pos{-right.z, 0, right.x}));
    }
}

class CeilingTest : public PlacementTest {
protected:
    // `stack` is passed on by reference, because a clicked block may take items from it even when
    // no place is found.
    std::optional<Ceiling> ceiling(Pos under, Pos above, ItemStack& stack) {
        return dk().find_ceiling(stack, player("ann"), PointedThing::node(under, above));
    }
    // Two cells above the floor level, so the block has free cells under it, over it and beside
    // it.
    Pos block{0, 2, 2};
};

TEST_F(CeilingTest, UndersidesAreCeilingsAndSidesWalls) {
    world().set_node(block, Node{"default:stone"});
    ItemStack stack("default:torch");
    struct Case {
        const char* what;
        Pos above;
        bool isceiling;
    };
    for (const Case& c :
         {Case{"underside", block.below(), true}, Case{"side", block + Pos{1, 0, 0}, false},
          Case{"top", block.above(), false}}) {
        SCOPED_TRACE(c.what);
        const auto found = ceiling(block, c.above, stack);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->isceiling, c.isceiling);
        // For a solid block the target is the cell in front of the pointed face, whichever face
        // that is.
        EXPECT_EQ(found->target, c.above);
    }
    // A pointed block that can be built over is itself the target.
    world().set_node(block, Node{"test:tall_grass"});
    const auto grass = ceiling(block, block.below(), stack);
    ASSERT_TRUE(grass);
    EXPECT_EQ(grass->target, block);
}

TEST_F(CeilingTest, NoPlaceForOccupiedProtectedOrUnloadedTargets) {
    world().set_node(block, Node{"default:stone"});
    ItemStack stack("default:torch");
    world().set_node(block.below(), Node{"default:stone"});
    EXPECT_FALSE(ceiling(block, block.below(), stack));
    world().remove_node(block.below());

    protected_cells.insert(block.below());
    EXPECT_FALSE(ceiling(block, block.below(), stack));
    // Here a protected target is reported, once and with the player's name.
    EXPECT_EQ(violations, (std::vector<std::pair<Pos, std::string>>{{block.below(), "ann"}}));
    protected_cells.clear();

    const Pos top = lone_section_top();
    world().set_node(top, Node{"default:stone"});
    // The first call has its target in the unloaded cell, the second points at that cell. Neither
    // may find a place.
    EXPECT_FALSE(ceiling(top, top.above(), stack));
    EXPECT_FALSE(ceiling(top.above(), top, stack));
}

TEST_F(CeilingTest, ARightClickableBlockTakesTheClickAndWhatItTookStaysTaken) {
    world().set_node(block, Node{"test:clicky"});
    ItemStack stack("default:torch", 3);
    // The click uses up the attempt: no place is returned although the cell below is free.
    EXPECT_FALSE(ceiling(block, block.below(), stack));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(stack.count(), 3u);
    takes_from_hand = true;
    EXPECT_FALSE(ceiling(block, block.below(), stack));
    EXPECT_EQ(stack.count(), 2u);
}

TEST(BoxShapes, TheBoxesCallersRelyOn) {
    const NodeboxMakers nodebox;
    const BoxMakers box;
    struct Case {
        const char* what;
        NodeBox shape;
        std::vector<Box> boxes;
    };
    // A box lists its low x, y, z corner and then the high one, in a cell that runs from -0.5 to
    // 0.5. `slab_y` grows up from the floor, and its second argument shifts it: height 0.5 shifted
    // by 0.5 fills 0 to 0.5. A negative depth counts from the back, so `slab_z(-0.25)` starts at
    // 0.5 - 0.25 = 0.25.
    const Case cases[] = {
        {"null", nodebox.null, {}},
        {"slab_y 1/2", nodebox.slab_y(0.5), {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}}},
        {"slab_y 1/4", nodebox.slab_y(0.25), {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}}},
        {"slab_y two cells", nodebox.slab_y(2), {{-0.5, -0.5, -0.5, 0.5, 1.5, 0.5}}},
        {"slab_y upper half", nodebox.slab_y(0.5, 0.5), {{-0.5, 0, -0.5, 0.5, 0.5, 0.5}}},
        {"slab_z -0.25", nodebox.slab_z(-0.25), {{-0.5, -0.5, 0.25, 0.5, 0.5, 0.5}}},
        {"slab_z -0.75", nodebox.slab_z(-0.75), {{-0.5, -0.5, -0.25, 0.5, 0.5, 0.5}}},
        {"corner_xz",
         nodebox.corner_xz(0.125, -0.125),
         {{-0.5, -0.5, -0.5, -0.375, 0.5, 0.5}, {-0.5, -0.5, 0.375, 0.5, 0.5, 0.5}}},
        {"bar_y", nodebox.bar_y(0.25), {{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shape.type, "fixed");
        EXPECT_EQ(c.shape.fixed, c.boxes);
    }
    EXPECT_EQ(box.slab_y(0.0625), (Box{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5}));
    // The two makers must agree on the same slab, one giving the bare box and the other wrapping
    // it in a node box.
    EXPECT_EQ(box.slab_z(-3.0 / 16), nodebox.slab_z(-3.0 / 16).fixed.at(0));
    // Thin fences drawn from z = 5/16 and 14/32 to the back lie inside their selections.
    EXPECT_LE(box.slab_z(-3.0 / 16)[2], 5.0 / 16);
    // Index 2 is the low z edge. Here it is 0.5 - 0.08 = 0.42, just under 14/32 = 0.4375; the line
    // above meets its limit exactly, since 0.5 - 3/16 is 5/16.
    EXPECT_LE(box.slab_z(-0.08)[2], 14.0 / 32);
}

}  // namespace
}  // namespace tessera::dwellkit_common
