/*
 * Runs the kitchen package in a small game world and checks its pieces through what a player does
 * and what the world then holds. A shared fixture sets up a stone floor, the packages and one
 * player, and its helpers read node metadata and count the live water spawners and sounds. Most
 * cases put nodes down directly, act through the player's clicks, digging or placing, then compare
 * names, metadata and inventories. Since the counts cover the whole world, a case that leaves
 * water running would upset the next count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_kitchen/dwellkit_kitchen.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Each test gets a fresh game and player, so nothing placed in one test is seen by another.
class Kitchen : public ::testing::Test {
protected:
    // The game member is declared before the player, so it is ready when the body runs and is torn
    // down after the player handle.
    Kitchen() {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos(Vec3{0, 0, -2});
    }

    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    // A node without metadata and one whose water is off both give 0, so a faucet that was never
    // clicked counts as off.
    int64_t active(Pos p) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_int("active") : 0;
    }
    std::string meta_text(Pos p, const char* key) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_string(key) : "";
    }
    size_t spawners() { return g.server().particles().spawner_ids().size(); }
    size_t sounds() { return g.server().sounds().live_count(); }
    // Moves the player two cells to the -z side of the target and empties the hand first, so
    // digging does not depend on where the test left the player or what was held.
    bool dig(Pos p) {
        ann.set_pos(Vec3(p) + Vec3{0, 0, -2});
        ann.set_wielded_item(ItemStack());
        return actions().dig("ann", p);
    }
    // Under is the node clicked and above is the cell to be filled. The player is not moved, so
    // the facing and distance are those the test has set.
    void place(const std::string& item, Pos under, Pos above) {
        ann.set_wielded_item(ItemStack(item));
        actions().place("ann", under, above);
    }

    // The bathroom gives the sink the faucet runs over.
    TestGame g{{.packages = {"default", "dye", "stairs", "bucket", "screwdriver", "creative",
                             "palettor", "dwellkit_common", "building_blocks", "dwellkit_bathroom",
                             "dwellkit_kitchen"}}};
    ObjectRef ann;
};

// What stands below a faucet decides whether a right-click starts its water; the second click
// stops it, and the held stack never changes.
TEST_F(Kitchen, FaucetRunsOnlyOverASinkOrAnUnderSinkCabinet) {
    struct Case {
        const char* below;
        bool streams;
    } cases[] = {
        {"dwellkit:sink", true},
        {"dwellkit:kitchen_cabinet_with_sink", true},
        {"dwellkit:kitchen_cabinet_with_sink_locked", true},
        {"dwellkit:kitchen_cabinet", false},
        {"dwellkit:shower_tray", false},
        {"default:stone", false},
        {"air", false},
    };
    // The seven cases take x from -3 to 3, each in a column of its own.
    int x = -3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        const Pos support{x++, 0, 1};
        const Pos faucet = support.above();
        world().set_node(support, Node{c.below});
        world().set_node(faucet, Node{"dwellkit:kitchen_faucet", 0, 2});
        // A stack that could be placed as a block shows whether the click was wrongly taken as a
        // placing, even over a cell that catches no water.
        ann.set_wielded_item(ItemStack("default:dirt", 3));
        ASSERT_TRUE(actions().rightclick_node("ann", faucet));
        EXPECT_EQ(active(faucet) != 0, c.streams);
        // Counts every spawner in the world, which works because each wet case turns its water off
        // again before the next one.
        EXPECT_EQ(spawners(), c.streams ? 1u : 0u);
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:dirt", 3));
        if (!c.streams) continue;
        // The faucet keeps the number of its sound in its metadata, so this finds the very sound
        // that the click began.
        const PlayingSound* sound =
            g.server().sounds().get(int(world().find_meta(faucet)->get_int("sound")));
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->name, "dwellkit_faucet");
        EXPECT_TRUE(sound->params.loop);
        ASSERT_TRUE(actions().rightclick_node("ann", faucet));
        EXPECT_EQ(active(faucet), 0);
        EXPECT_EQ(spawners(), 0u);
        // The sound count is read after a step of the server, while the spawner is already gone
        // right after the click.
        g.step(0.1);
        EXPECT_EQ(sounds(), 0u);
    }
}

// A faucet whose cell below is not in memory does nothing.
TEST_F(Kitchen, FaucetOverAnUnloadedCellDoesNothing) {
    const Pos faucet{64, 0, 1};  // the lowest cell of a section made alone, far from the floor
    // Fills one cell alone, so the faucet has a loaded place to stand while the cell under it
    // stays unloaded.
    g.fill(faucet, faucet, "air");
    // Checks the premise: if the cell below were loaded, the test would pass for the wrong reason.
    ASSERT_EQ(world().get_node(faucet.below()).name, "ignore");
    world().set_node(faucet, Node{"dwellkit:kitchen_faucet"});
    ann.set_pos(Vec3{64, 0, -1});
    ASSERT_TRUE(actions().rightclick_node("ann", faucet));
    EXPECT_EQ(active(faucet), 0);
    EXPECT_EQ(spawners(), 0u);
}

// Taking away the cabinet below, locked or not, stops the water above it and leaves the faucet;
// taking away the faucet stops its own.
TEST_F(Kitchen, RemovingTheCabinetOrTheFaucetStopsTheWater) {
    // Three columns of sink and faucet: two lose their cabinet, the third loses its faucet.
    const Pos plain{-1, 0, 1}, locked{1, 0, 1}, kept{3, 0, 1};
    world().set_node(plain, Node{"dwellkit:kitchen_cabinet_with_sink"});
    world().set_node(locked, Node{"dwellkit:kitchen_cabinet_with_sink_locked"});
    world().set_node(kept, Node{"dwellkit:kitchen_cabinet_with_sink"});
    for (Pos p : {plain, locked, kept}) {
        world().set_node(p.above(), Node{"dwellkit:kitchen_faucet"});
        ASSERT_TRUE(actions().rightclick_node("ann", p.above()));
    }
    // All three must be running first, or the lower counts further down would prove nothing.
    ASSERT_EQ(spawners(), 3u);
    ASSERT_TRUE(dig(plain));
    ASSERT_TRUE(dig(locked));
    // The third faucet still runs, so removing a cabinet stops the water right above it and no
    // other.
    EXPECT_EQ(spawners(), 1u);
    for (Pos p : {plain, locked}) {
        EXPECT_EQ(world().get_node(p.above()).name, "dwellkit:kitchen_faucet");
        EXPECT_EQ(active(p.above()), 0);
    }
    // Digs the faucet itself this time, with its cabinet still in place, to reach the faucet's own
    // removal handler.
    ASSERT_TRUE(dig(kept.above()));
    EXPECT_EQ(spawners(), 0u);
    g.step(0.1);
    EXPECT_EQ(sounds(), 0u);
}

// Calls the handler straight from the definition, without the tool, and expects a refusal.
TEST_F(Kitchen, FaucetRefusesTheRotationTool) {
    const NodeDef* d = reg().find_node("dwellkit:kitchen_faucet");
    // Both the node and its handler must be there before the call, since calling an empty handler
    // would throw and hide the real cause.
    ASSERT_TRUE(d && d->on_rotate);
    EXPECT_EQ(d->on_rotate({0, 0, 1}, Node{"dwellkit:kitchen_faucet"}, ann, 1, 1),
              RotateAnswer::Refuse);
}

// A refrigerator stands two cells high with 50 slots; its locked twin carries the owner text
// built on "Refrigerator" whichever its colour.
TEST_F(Kitchen, RefrigeratorsNeedTwoCellsAndTheLockedOnesNameTheirOwner) {
    // A block in the upper of the two cells, with the lower one free.
    world().set_node({-2, 1, 1}, Node{"default:wood"});
    place("dwellkit:refrigerator_white", {-2, -1, 1}, {-2, 0, 1});
    // The lower cell stays empty, so a placing that does not fit leaves no half piece behind.
    EXPECT_EQ(world().get_node({-2, 0, 1}).name, "air");

    const struct {
        const char* kind;
        const char* locked_description;
        Pos at;
    } cases[] = {
        {"dwellkit:refrigerator_steel", "Refrigerator (stainless steel) (Locked)", {0, 0, 1}},
        {"dwellkit:refrigerator_white", "Refrigerator (Locked)", {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string locked = std::string(c.kind) + "_locked";
        EXPECT_EQ(reg().find_node(locked)->description, c.locked_description);
        place(locked, c.at.below(), c.at);
        // Stops here if the placing failed, because the metadata read below would then be missing.
        ASSERT_EQ(world().get_node(c.at).name, locked);
        EXPECT_EQ(world().get_node(c.at.above()).name, "air");
        // The text is the shared "Refrigerator" with the owner added, without the steel one's
        // longer description.
        EXPECT_EQ(meta_text(c.at, "infotext"), "Refrigerator (owned by ann)");
        EXPECT_EQ(world().find_meta(c.at)->inventory().get_size("main"), 50u);
        // Two cells further along z the unlocked kind is set directly, with no player involved,
        // and so shows no owner.
        world().set_node(c.at + Pos{0, 0, 2}, Node{c.kind});
        EXPECT_EQ(meta_text(c.at + Pos{0, 0, 2}, "infotext"), "Refrigerator");
    }
}

// The storage sizes of the cabinets, and the half-height one hanging in the cell's upper half.
TEST_F(Kitchen, CabinetsHoldTheirSlotsLockedOrNot) {
    const struct {
        const char* kind;
        size_t slots;
        const char* info;
    } cases[] = {
        {"dwellkit:kitchen_cabinet", 24, "Kitchen Cabinet"},
        {"dwellkit:kitchen_cabinet_granite_locked", 24, "Kitchen Cabinet"},
        {"dwellkit:kitchen_cabinet_half", 12, "Kitchen Cabinet"},
        {"dwellkit:kitchen_cabinet_with_sink_locked", 16, "Under-sink cabinet"},
    };
    int x = -2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Pos p{x++, 0, 1};
        // Setting the node is enough to give it its inventory and text; no player has to place it.
        world().set_node(p, Node{c.kind});
        EXPECT_EQ(world().find_meta(p)->inventory().get_size("main"), c.slots);
        EXPECT_EQ(meta_text(p, "infotext"), c.info);
    }
    const NodeDef* half = reg().find_node("dwellkit:kitchen_cabinet_half");
    ASSERT_EQ(half->node_box.fixed.size(), 1u);
    // The lower edge is at y 0, so the cabinet hangs in the upper half and leaves the lower half
    // open.
    EXPECT_EQ(half->node_box.fixed[0], (Box{-0.5, 0, -0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(reg().find_node("dwellkit:kitchen_cabinet_steel")->description,
              "Kitchen Cabinet (steel top)");
}

// The ovens cook in three burning seconds with four output slots in two rows; the microwave in
// two with two slots in one row, and keeps its small box while it runs.
TEST_F(Kitchen, CookersCookAtTheirOwnSpeedIntoTheirOwnOutput) {
    const struct {
        const char* kind;
        size_t outputs;
        const char* dst_rows;
        int steps;
    } cases[] = {
        {"dwellkit:oven", 4, "dst;5.75,0.96;2,2;", 3},
        {"dwellkit:oven_steel", 4, "dst;5.75,0.96;2,2;", 3},
        {"dwellkit:microwave_oven", 2, "dst;5.75,0.96;2,1;", 2},
    };
    int x = -2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The cookers stand at x -2, 0 and 2, and the checks further down use those numbers to
        // tell them apart.
        const Pos p{x, 0, 1};
        x += 2;
        world().set_node(p, Node{c.kind});
        Inventory& inv = world().get_meta(p).inventory();
        EXPECT_EQ(inv.get_size("dst"), c.outputs);
        // The last two numbers are the columns and rows of the output grid, so 2,2 is the ovens'
        // four slots and 2,1 the microwave's two.
        EXPECT_NE(meta_text(p, "uidesc").find(c.dst_rows), std::string::npos);
        // Two cobblestones and one coal each, so a cooker still has something to cook after its
        // first stone.
        inv.set_stack("src", 0, ItemStack("default:cobble", 2));
        inv.set_stack("fuel", 0, ItemStack("default:coal_lump"));
    }
    const auto stone_in = [&](int xx) {
        return world()
            .find_meta({xx, 0, 1})
            ->inventory()
            .contains_item("dst", ItemStack("default:stone"));
    };
    g.step(1.0);  // each starts its coal
    // Two more steps of one second: enough for the microwave at speed 1.5, not yet for the ovens
    // at 1.25.
    g.step(1.0, 2);
    EXPECT_FALSE(stone_in(-2));
    EXPECT_FALSE(stone_in(0));
    EXPECT_TRUE(stone_in(2));
    // Still running, as a second cobblestone is left, so the node has its active name.
    EXPECT_EQ(world().get_node({2, 0, 1}).name, "dwellkit:microwave_oven_active");
    // The third burning second finishes the first stone in both ovens.
    g.step(1.0);
    EXPECT_TRUE(stone_in(-2));
    EXPECT_TRUE(stone_in(0));

    const NodeDef* cold = reg().find_node("dwellkit:microwave_oven");
    const NodeDef* lit = reg().find_node("dwellkit:microwave_oven_active");
    const std::vector<Box> box = {{-0.5, -0.5, -0.125, 0.5, 0.125, 0.5}};
    EXPECT_EQ(cold->node_box.fixed, box);
    EXPECT_EQ(lit->node_box.fixed, box);
    // The front is the last of the six tiles, and the running node must show the active image
    // there.
    EXPECT_EQ(lit->tiles.back().name, "dwellkit_microwave_front_active.png");
}

// Copper pans take the rotate-and-place turn: the look on a floor, a wall facing against a wall,
// a ceiling facing under one.
TEST_F(Kitchen, CopperPansTurnWithWhereTheyArePlaced) {
    ann.set_pos(Vec3{0, 0, -1});
    ann.set_look_horizontal(0);  // facing +z
    ann.set_look_vertical(0);
    // One stone serves as the wall ahead of the player and the other as the ceiling, two cells
    // above the floor's free cell.
    world().set_node({0, 0, 1}, Node{"default:stone"});
    world().set_node({0, 2, 0}, Node{"default:stone"});
    const struct {
        Pos under, above;
        int facing;
    } cases[] = {{{0, -1, 0}, {0, 0, 0}, 0}, {{0, 0, 1}, {0, 0, 0}, 9}, {{0, 2, 0}, {0, 1, 0}, 20}};
    // Clicking the floor gives facing 0, the wall 9 and the ceiling 20, all with the same level
    // look along +z.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        // The floor and wall cases fill the same cell, so the pans of the first must go before the
        // second is placed.
        world().remove_node(c.above);
        place("dwellkit:copper_pans", c.under, c.above);
        EXPECT_EQ(world().get_node(c.above).name, "dwellkit:copper_pans");
        EXPECT_EQ(world().get_node(c.above).param2, c.facing);
    }
}

// The last grid has one dye too few for the refrigerator and must make nothing, even though the
// same two dyes are enough for the oven.
TEST_F(Kitchen, WhiteDyeTurnsSteelPiecesWhite) {
    const struct {
        std::vector<std::vector<std::string>> grid;
        const char* made;
    } cases[] = {
        {{{"dwellkit:refrigerator_steel", "dye:white"}, {"dye:white", "dye:white"}},
         "dwellkit:refrigerator_white"},
        {{{"dwellkit:oven_steel", "dye:white", "dye:white"}}, "dwellkit:oven"},
        {{{"dwellkit:refrigerator_steel", "dye:white", "dye:white"}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.craft(c.grid).item.name(), c.made) << c.made;
    }
}

// Cells stored under the refrigerators' older two-cell names load as the one-kind pieces, their
// upper halves as air.
TEST_F(Kitchen, OlderRefrigeratorNamesLeadToTheOneKindPieces) {
    // The old locked name without a colour means the white one.
    EXPECT_EQ(reg().resolve("dwellkit:refrigerator_locked"), "dwellkit:refrigerator_white_locked");
    EXPECT_EQ(reg().resolve("dwellkit:refrigerator_steel_bottom_locked"),
              "dwellkit:refrigerator_steel_locked");
    EXPECT_EQ(reg().resolve("dwellkit:refrigerator_white_top"), "air");
    // Setting a node under an old name stores the new one, so reading it back gives the present
    // name.
    world().set_node({0, 0, 1}, Node{"dwellkit:refrigerator_steel_bottom"});
    EXPECT_EQ(world().get_node({0, 0, 1}).name, "dwellkit:refrigerator_steel");
}

}  // namespace
}  // namespace tessera
