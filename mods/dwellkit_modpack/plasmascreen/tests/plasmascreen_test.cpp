/*
 * Tests the wall television in a running test game: which neighbours block it, the order of its
 * cells, switching, drops, aliases and recipes. Televisions are mostly put up through the ordinary
 * place action, so checkwall runs as the hook it is in play, and the result is read from both the
 * world and the player's hand. area_cells is also called directly, to fill the neighbours and to
 * check their order.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/plasmascreen/plasmascreen.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using plasmascreen::Plasmascreen;

// The television's own cell. For facings 1 and 3 its side cells lie along z, at 1 and 3.
constexpr Pos AT{0, 0, 2};

class PlasmaTv : public ::testing::Test {
protected:
    void SetUp() override {
        ann = g.arena("default:stone", 3, "ann").player;
        // A block that is not air yet can be built into, which separates the buildable_to rule
        // from a mere test for air.
        NodeDef mist;
        mist.name = "test:mist";
        mist.buildable_to = true;
        g.define_node(mist);
    }
    World& world() { return g.server().world(); }
    // Places one television looking along facing 0 (+z), 1 (+x), 2 (-z) or 3 (-x); what the
    // hand holds after it.
    ItemStack place_tv(int facing) {
        // Yaw grows counter-clockwise seen from above, so +x is a negative quarter turn and -x a
        // positive one.
        static const double yaw[4] = {0, -std::numbers::pi / 2, std::numbers::pi,
                                      std::numbers::pi / 2};
        ann.set_look_horizontal(yaw[facing]);
        // A stack of three makes the outcome readable: two left means the television stayed, three
        // means it was refused.
        ann.set_wielded_item(ItemStack(Plasmascreen::TV, 3));
        // This holds for refused televisions too, so callers must judge by the cell and the
        // returned stack, not by the action's answer.
        EXPECT_TRUE(g.server().actions().place("ann", AT.below(), AT));
        return ann.get_wielded_item();
    }

    // Declared before ann, so the player reference is destroyed before the game.
    TestGame g{{.packages = {"default", "plasmascreen"}}};
    ObjectRef ann;
};

// For each facing, each of the five cells in turn holds something: replaceable blocks let the
// television stay (and stay themselves), a solid or unknown block sends it back to the hand.
TEST_F(PlasmaTv, TheFiveCellsDecideWhetherTheTelevisionStays) {
    const std::string gone = "gone:block";
    struct Filler {
        std::string name;
        bool stays;
    };
    const std::vector<Filler> fillers = {
        {"air", true}, {"test:mist", true}, {"default:stone", false}, {gone, false}};
    // Four facings, five cells and four fillers make 80 placements, each with a single cell
    // filled.
    for (int facing = 0; facing < 4; ++facing) {
        const auto cells = Plasmascreen::area_cells(AT, facing);
        for (size_t i = 0; i < cells.size(); ++i) {
            for (const Filler& f : fillers) {
                SCOPED_TRACE("facing " + std::to_string(facing) + " cell " + std::to_string(i) +
                             " " + f.name);
                // No definition exists for this name, so the block is written as a raw map node
                // with an id made for the stored name. It exercises the null branch of checkwall.
                if (f.name == gone)
                    world().set_raw(cells[i],
                                    MapNode{g.server().registry().id_for_stored_name(gone), 0, 0});
                else
                    world().set_node(cells[i], Node{f.name});
                const ItemStack held = place_tv(facing);
                if (f.stays) {
                    // param2 equal to facing also proves that the yaw table matches the facing
                    // numbers.
                    EXPECT_EQ(world().get_node(AT), (Node{Plasmascreen::TV, 0, uint8_t(facing)}));
                    EXPECT_EQ(held.count(), 2u);
                    // The television only reaches over its neighbours; it must not overwrite them.
                    EXPECT_EQ(world().get_node(cells[i]).name, f.name);
                } else {
                    EXPECT_EQ(world().get_node(AT).name, "air");
                    EXPECT_EQ(held.count(), 3u);
                }
                // Both cells are cleared before the next case. The cell above AT belongs to the
                // area of every facing, so a stone left there would block the later placements.
                world().remove_node(AT);
                world().remove_node(cells[i]);
            }
        }
    }
}

TEST_F(PlasmaTv, CellsAreLeftRightThenTheRowAboveByFacing) {
    const Pos up{0, 1, 0};
    const Pos l0{-1, 0, 2}, r0{1, 0, 2};
    EXPECT_EQ(Plasmascreen::area_cells(AT, 0),
              (std::array<Pos, 5>{l0, r0, l0 + up, AT + up, r0 + up}));
    const Pos l1{0, 0, 3}, r1{0, 0, 1};
    EXPECT_EQ(Plasmascreen::area_cells(AT, 1),
              (std::array<Pos, 5>{l1, r1, l1 + up, AT + up, r1 + up}));
    // Set by other code, a facing above 3 tests as its value mod 4.
    EXPECT_EQ(Plasmascreen::area_cells(AT, 5), Plasmascreen::area_cells(AT, 1));
    // 23 mod 4 is 3, as 5 mod 4 is 1 in the line before.
    EXPECT_EQ(Plasmascreen::area_cells(AT, 23), Plasmascreen::area_cells(AT, 3));
    world().set_node({0, 0, 1}, Node{"default:stone"});  // the right of facing 1
    // 13 mod 4 is 1, so the stone at z 1 is on the television's right and must block it.
    world().set_node(AT, Node{Plasmascreen::TV, 0, 13});
    // Called by hand, since this television was set straight into the world and not placed by a
    // player.
    EXPECT_TRUE(g.game().get<Plasmascreen>().checkwall(AT));
    EXPECT_EQ(world().get_node(AT).name, "air");
}

// A refused placement takes away the replaceable block it went into; the cell behind is not
// looked at.
TEST_F(PlasmaTv, ARefusalLeavesAirAndNothingBehindIsNeeded) {
    world().set_node(AT, Node{"test:mist"});
    // For facing 0 this is the cell above right, the last one tested.
    world().set_node({1, 1, 2}, Node{"default:stone"});
    EXPECT_EQ(place_tv(0).count(), 3u);
    EXPECT_EQ(world().get_node(AT).name, "air");

    world().remove_node({1, 1, 2});
    // For facing 0 the back of the television is towards +z, so this is the cell behind it; air
    // there does not stop the placement.
    world().set_node({0, 0, 3}, Node{"air"});
    EXPECT_EQ(place_tv(0).count(), 2u);
    EXPECT_EQ(world().get_node(AT).name, Plasmascreen::TV);
}

TEST_F(PlasmaTv, AClickSwitchesKeepingTheFacingAndTheOffOneDigsOn) {
    // Facing 3 rather than 0, so that a param2 lost in switching would show.
    place_tv(3);
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
    EXPECT_EQ(world().get_node(AT), (Node{Plasmascreen::TV_OFF, 0, 3}));
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
    EXPECT_EQ(world().get_node(AT), (Node{Plasmascreen::TV, 0, 3}));
    // One of three went into the placement; the two clicks took nothing.
    EXPECT_EQ(ann.get_wielded_item().count(), 2u);

    const Registry& reg = g.server().registry();
    EXPECT_EQ(g.drops(Plasmascreen::TV_OFF), std::vector<ItemStack>{ItemStack(Plasmascreen::TV)});
    EXPECT_EQ(reg.find_node(Plasmascreen::TV_OFF)->light_source, 10);
    EXPECT_EQ(reg.find_node(Plasmascreen::TV_OFF)->group("not_in_creative_inventory"), 1);
    EXPECT_EQ(reg.find_node(Plasmascreen::TV)->on_rotate({}, {}, {}, 1, 0), RotateAnswer::Refuse);
    // The stand sets no rotate handler, unlike the television, which refuses.
    EXPECT_FALSE(reg.find_node("plasmascreen:stand")->on_rotate);
    EXPECT_EQ(reg.resolve("plasmascreen:screen5"), Plasmascreen::TV);
    EXPECT_EQ(reg.resolve("plasmascreen:screen6"), "air");
}

TEST_F(PlasmaTv, TwoSmallTelevisionsMakeOneAndTheStandSitsLow) {
    EXPECT_EQ(g.craft({{"dwellkit:television", "dwellkit:television"}}).item,
              ItemStack(Plasmascreen::TV));
    // A plain stick fills the cells where the recipe asks for the group "stick".
    EXPECT_EQ(g.craft({{"", "", ""},
                       {"", "default:steel_ingot", ""},
                       {"default:stick", "default:coal_lump", "default:stick"}})
                  .item,
              ItemStack("plasmascreen:stand"));
}

}  // namespace
}  // namespace tessera
