/*
 * Drives a simulated player, ann, through right-clicks, punches, digs, placing and crafting, and
 * checks what the bathroom pieces leave behind. The test class builds a game with the needed
 * packages and adds two kitchen node names that the taps look for. Tests put nodes straight into
 * the world, act through PlayerActions or call a registered callback, then read node names,
 * param2, metadata, sent messages and the counts of live spawners and sounds. GoogleTest
 * constructs the class afresh for each test, so cells and inventories never carry over from one
 * test to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_bathroom/dwellkit_bathroom.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using ::testing::HasSubstr;

class Bathroom : public ::testing::Test {
protected:
    // `g` is declared further down but is already built when this body runs, because members are
    // initialised before the constructor body. The packages are therefore loaded before the two
    // nodes are added.
    Bathroom() {
        {
            // The kitchen's under-sink cabinet and its locked twin, as that package names them.
            PackageScope scope(reg(), "dwellkit_kitchen");
            // The leading colon allows a name outside the registering package's own prefix. A bare
            // definition is enough, because the taps compare nothing but the name of the node
            // below them.
            for (const char* name : {":dwellkit:kitchen_cabinet_with_sink",
                                     ":dwellkit:kitchen_cabinet_with_sink_locked"}) {
                NodeDef d;
                d.name = name;
                reg().register_node(d);
            }
        }
        ann = g.arena("default:stone", 4, "ann").player;
        // Cells are centred on whole numbers, so y = -0.5 puts ann's feet on top of the layer at y
        // = -1, level with the bottom of the cells under test.
        ann.set_pos(Vec3{0, -0.5, -3});
    }

    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    // Gives 0 both for a stopped stream and for a cell without metadata, so a zero alone does not
    // prove that the fixture is still there.
    int64_t active(Pos p) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_int("active") : 0;
    }
    // ann digs from beside the cell, with a pickaxe for the stone-like pieces ("" : by hand).
    bool dig(Pos p, const char* tool = "default:pick_steel") {
        // For p = (0, 0, 1) ann stands at (0, -0.5, -1), two cells in front of the target. The
        // tool replaces whatever she was holding, so a test must take the earlier stack out of her
        // hand first if it still needs it.
        ann.set_pos(Vec3(p) + Vec3{0, -0.5, -2});
        ann.set_wielded_item(ItemStack(tool));
        return actions().dig("ann", p);
    }
    // Counts the whole game's spawners, not one fixture's, so expected numbers must include every
    // stream the test has started.
    size_t spawners() { return g.server().particles().spawner_ids().size(); }
    size_t sounds() { return g.server().sounds().live_count(); }
    size_t heard(const std::string& name) {
        size_t n = 0;
        // The spaces around the name make it match as a whole word, so a longer sound name that
        // merely contains it is not counted.
        for (const std::string& line : g.seen("ann", "sound"))
            if (line.find(" " + name + " ") != std::string::npos) ++n;
        return n;
    }

    // The kitchen package is not loaded here, which is why the constructor registers its two
    // names.
    TestGame g{{.packages = {"default", "dye", "stairs", "bucket", "screwdriver", "creative",
                             "palettor", "dwellkit_common", "building_blocks",
                             "dwellkit_bathroom"}}};
    ObjectRef ann;
};

// What a tap or shower head stands over decides whether a right-click starts its stream.
TEST_F(Bathroom, FixturesStreamOnlyOverWhatCatchesTheirWater) {
    struct Case {
        const char* fixture;
        int height;          // cells above the support
        const char* support;
        bool streams;
    };
    // The false rows cover both ways to fail: a support that is not in the fixture's list, and a
    // listed one at the wrong distance. Taps at height 2 over a sink find an empty cell directly
    // below; a shower head at height 1 over a tray looks past the tray to the cell beneath it.
    const Case cases[] = {
        {"dwellkit:taps", 1, "dwellkit:sink", true},
        {"dwellkit:taps_brass", 1, "dwellkit:shower_tray", true},
        {"dwellkit:taps", 1, "dwellkit:kitchen_cabinet_with_sink", true},
        {"dwellkit:taps", 1, "dwellkit:kitchen_cabinet_with_sink_locked", true},
        {"dwellkit:taps", 1, "dwellkit:bathtub_clawfoot_brass_taps", false},
        {"dwellkit:taps", 2, "dwellkit:sink", false},
        {"dwellkit:shower_head", 2, "dwellkit:shower_tray", true},
        {"dwellkit:shower_head", 2, "dwellkit:bathtub_clawfoot_chrome_taps", true},
        {"dwellkit:shower_head", 1, "dwellkit:shower_tray", false},
        {"dwellkit:shower_head", 2, "dwellkit:sink", false},
    };
    int x = -3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " over " + c.support);
        // Each of the ten cases gets its own column, x = -3 to 6, so a fixture never finds an
        // earlier case's support below it.
        const Pos support{x++, 0, 1};
        const Pos fixture = support + Pos{0, c.height, 0};
        world().set_node(support, Node{c.support});
        world().set_node(fixture, Node{c.fixture});
        // Held dirt shows that the click goes to the fixture: the stack must still be three
        // afterwards, with none placed or used up.
        ann.set_wielded_item(ItemStack("default:dirt 3"));
        ASSERT_TRUE(actions().rightclick_node("ann", fixture));
        EXPECT_EQ(active(fixture) != 0, c.streams);
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:dirt 3"));
        if (!c.streams) continue;
        // The second click turns the stream off again, which is why the totals after the loop must
        // be zero.
        ASSERT_TRUE(actions().rightclick_node("ann", fixture));
        EXPECT_EQ(active(fixture), 0);
    }
    g.step(0.1);
    EXPECT_EQ(spawners(), 0u);
    EXPECT_EQ(sounds(), 0u);
}

// A stream ends when its fixture or what carries it goes; a bathtub has no such callback.
TEST_F(Bathroom, DiggingTheSupportStopsTheStreamsAbove) {
    // Three separate columns: taps on a sink, taps and a shower head sharing one tray, and a
    // shower head over a tub.
    const Pos sink{0, 0, 1}, tray{2, 0, 1}, tub{-3, 0, 1};
    world().set_node(sink, Node{"dwellkit:sink"});
    world().set_node(sink.above(), Node{"dwellkit:taps"});
    world().set_node(tray, Node{"dwellkit:shower_tray"});
    world().set_node(tray.above(), Node{"dwellkit:taps"});
    world().set_node(tray + Pos{0, 2, 0}, Node{"dwellkit:shower_head"});
    world().set_node(tub, Node{"dwellkit:bathtub_clawfoot_brass_taps"});
    world().set_node(tub + Pos{0, 2, 0}, Node{"dwellkit:shower_head"});
    for (Pos p : {sink.above(), tray.above(), tray + Pos{0, 2, 0}, tub + Pos{0, 2, 0}})
        ASSERT_TRUE(actions().rightclick_node("ann", p));
    // One stream each over the sink and the tub, and two over the tray.
    ASSERT_EQ(spawners(), 4u);

    ASSERT_TRUE(dig(sink));
    EXPECT_EQ(active(sink.above()), 0);
    ASSERT_TRUE(dig(tray));
    EXPECT_EQ(active(tray.above()), 0);
    EXPECT_EQ(active(tray + Pos{0, 2, 0}), 0);
    // The sink's dig ended one stream and the tray's ended two, so of four only the one over the
    // tub is left.
    EXPECT_EQ(spawners(), 1u);

    ASSERT_TRUE(dig(tub));
    EXPECT_NE(active(tub + Pos{0, 2, 0}), 0);
    // With the tub dug, the handler finds no catcher two cells down and does nothing, so the
    // running stream stays on.
    ASSERT_TRUE(actions().rightclick_node("ann", tub + Pos{0, 2, 0}));
    EXPECT_NE(active(tub + Pos{0, 2, 0}), 0);
    // Digging the shower head itself ends the last stream, through its on_destruct.
    ASSERT_TRUE(dig(tub + Pos{0, 2, 0}, ""));
    g.step(0.1);
    EXPECT_EQ(spawners(), 0u);
    EXPECT_EQ(sounds(), 0u);
}

TEST_F(Bathroom, ToiletOpensSilentlyAndFlushesOnClosing) {
    const Pos p{0, 0, 1};
    // A non-zero param2 is used so that a handler which dropped the facing would show up below.
    world().set_node(p, Node{"dwellkit:toilet", 0, 2});
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:toilet_open");
    EXPECT_EQ(world().get_node(p).param2, 2);
    EXPECT_EQ(heard("dwellkit_toilet_flush"), 0u);
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:toilet");
    EXPECT_EQ(heard("dwellkit_toilet_flush"), 1u);
    // The open state must drop the closed toilet, and its empty description shows that the copy's
    // text was cleared.
    EXPECT_EQ(g.drops("dwellkit:toilet_open"), std::vector<ItemStack>{ItemStack("dwellkit:toilet")});
    EXPECT_TRUE(reg().find_node("dwellkit:toilet_open")->description.empty());
}

// A punch swaps the cabinet's states keeping its items and screen; either state refuses to
// be dug while it holds anything, and the open one logs no storage lines.
TEST_F(Bathroom, MedicineCabinetOpensOnAPunchAndKeepsItsContents) {
    const Pos p{0, 0, 1};
    world().set_node(p, Node{"dwellkit:medicine_cabinet", 0, 3});
    NodeMeta& meta = world().get_meta(p);
    ASSERT_EQ(meta.inventory().get_size("main"), 6u);
    // The apple is written straight into the list, so no player move or storage callback is
    // involved.
    meta.inventory().set_stack("main", 0, ItemStack("default:apple"));
    ASSERT_TRUE(actions().punch_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:medicine_cabinet_open");
    EXPECT_EQ(world().get_node(p).param2, 3);
    EXPECT_EQ(world().find_meta(p)->inventory().get_stack("main", 0), ItemStack("default:apple"));
    const size_t shown = g.seen("ann", "screen").size();
    // The open state sets no right-click handler of its own; the screen that appears comes from
    // the metadata kept through the swap.
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_GT(g.seen("ann", "screen").size(), shown);
    EXPECT_FALSE(dig(p, ""));
    ASSERT_TRUE(actions().punch_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:medicine_cabinet");
    EXPECT_FALSE(dig(p, ""));

    // Opened once more so that the last dig hits the open state, which must give back the closed
    // cabinet once it is empty.
    ASSERT_TRUE(actions().punch_node("ann", p));
    const NodeDef* open = reg().find_node("dwellkit:medicine_cabinet_open");
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->on_metadata_inventory_put);
    world().get_meta(p).inventory().set_stack("main", 0, ItemStack());
    ASSERT_TRUE(dig(p, ""));
    EXPECT_TRUE(ann.get_inventory()->contains_item("main", ItemStack("dwellkit:medicine_cabinet")));
}

TEST_F(Bathroom, RotationToolLeavesTapsAndShowerHeadAlone) {
    for (const char* kind : {"dwellkit:taps", "dwellkit:taps_brass", "dwellkit:shower_head"}) {
        const NodeDef* d = reg().find_node(kind);
        // Checks the pointer before the callback, and asserts because the next line would call an
        // empty function if on_rotate were unset.
        ASSERT_TRUE(d && d->on_rotate) << kind;
        EXPECT_EQ(d->on_rotate({0, 0, 1}, Node{kind}, ann, 1, 1), RotateAnswer::Refuse) << kind;
    }
}

// Sections stored with the older tile names: each becomes a palette tile in its colour,
// marked with its dye and the extended palette.
TEST_F(Bathroom, OlderTilesTakeTheirPaletteColourOnLoad) {
    // Found by name, so the test does not depend on registration order. The assertion after the
    // loop stops the test before a null pointer is used.
    const LoadAction* lbm = nullptr;
    for (const LoadAction& l : g.server().env().lbms())
        if (l.name == "dwellkit:convert_bathroom_tiles") lbm = &l;
    ASSERT_NE(lbm, nullptr);
    EXPECT_FALSE(lbm->run_at_every_load);
    EXPECT_EQ(lbm->nodenames.size(), 9u);
    struct Case {
        const char* old;
        const char* kind;
        const char* dye;
        int index;
    };
    // Indices from 16 up are 16 + 12 * row + column: yellow_s50 is 16 + 36 + 2 = 54, yellow is 16
    // + 24 + 2 = 42 and blue_s50 is 16 + 36 + 8 = 60. The two grey-scale cases lie below 16.
    const Case cases[] = {
        {"dwellkit:tiles_1", "dwellkit:bathroom_tiles_light", "light_grey", 1},
        {"dwellkit:tiles_4", "dwellkit:bathroom_tiles_medium", "black", 4},
        {"dwellkit:tiles_tan", "dwellkit:bathroom_tiles_light", "yellow_s50", 16 + 12 * 3 + 2},
        {"dwellkit:tiles_yellow", "dwellkit:bathroom_tiles_light", "yellow", 16 + 12 * 2 + 2},
        {"dwellkit:tiles_blue", "dwellkit:bathroom_tiles_light", "blue_s50", 16 + 12 * 3 + 8},
    };
    Pos cell{-3, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_FALSE(reg().is_known(c.old));
        // The old names are not registered, so the cell gets the id kept for a stored name. The
        // node read back for the action must still carry that name, since it decides the
        // conversion.
        world().set_raw(cell, MapNode{reg().id_for_stored_name(c.old), 0, 0});
        lbm->action(cell, world().get_node(cell), 0);
        EXPECT_EQ(world().get_node(cell).name, c.kind);
        EXPECT_EQ(world().get_node(cell).param2, c.index);
        EXPECT_EQ(world().find_meta(cell)->get_string("dye"), std::string("palettor:") + c.dye);
        EXPECT_EQ(world().find_meta(cell)->get_string("palette"), "ext");
        cell.x += 1;
    }
}

// A coloured tile dug comes back in its colour; the colour recipe gives the dye's colour.
TEST_F(Bathroom, TilesKeepTheirColourThroughDigAndPlace) {
    const Pos p{0, 0, 1};
    world().set_node(p, Node{"dwellkit:bathroom_tiles_dark", 0, 54});
    ann.get_inventory()->set_list("main", {});
    // An emptied list of known size makes slots predictable: dig() puts the pickaxe in the hand,
    // slot 0, so the tile lands in slot 1.
    ann.get_inventory()->set_size("main", 32);
    ASSERT_TRUE(dig(p));
    const ItemStack got = ann.get_inventory()->get_stack("main", 1);
    ASSERT_EQ(got.name(), "dwellkit:bathroom_tiles_dark");
    EXPECT_EQ(got.meta().get_int("palette_index"), 54);
    ann.set_wielded_item(got);
    // The cell below is the one pointed at and p is the one filled. The colour must travel from
    // param2 to the item's palette_index and back to param2.
    ASSERT_TRUE(actions().place("ann", p.below(), p));
    EXPECT_EQ(world().get_node(p).param2, 54);
    EXPECT_EQ(world().find_meta(p)->get_string("palette"), "ext");
    const ItemStack red =
        g.craft({{"dwellkit:bathroom_tiles_light", "dye:red"}}).item;
    EXPECT_EQ(red.name(), "dwellkit:bathroom_tiles_light");
    // Red is column 0 of row 2, so 16 + 24 + 0 = 40.
    EXPECT_EQ(red.meta().get_int("palette_index"), 16 + 12 * 2 + 0);
}

TEST_F(Bathroom, OlderNamesAndRecipes) {
    EXPECT_EQ(reg().resolve("3vodoruvuze:toilet"), "dwellkit:toilet");
    EXPECT_EQ(reg().resolve("shower_head"), "dwellkit:shower_head");
    EXPECT_EQ(reg().resolve("3vodoruvuze:toilet_open"), "dwellkit:toilet_open");
    const std::string m = "building_blocks:Marble";
    // Four marble in a square give four light tiles; the same square with dark grey dye beside it
    // gives four dark ones. Empty strings are empty grid slots.
    EXPECT_EQ(g.craft({{m, m}, {m, m}}).item, ItemStack("dwellkit:bathroom_tiles_light", 4));
    EXPECT_EQ(g.craft({{m, m, ""}, {m, m, "dye:dark_grey"}}).item,
              ItemStack("dwellkit:bathroom_tiles_dark", 4));
    EXPECT_EQ(g.craft({{"", "", "bucket:bucket_water"}, {m, m, m}, {"", "bucket:bucket_empty", ""}})
                  .item,
              ItemStack("dwellkit:toilet"));
}

}  // namespace
}  // namespace tessera
