/*
 * Drives the furnace of the default package through a real test server and checks its slots,
 * stored times, info text, screen and node kind. A fixture registers test items and recipes,
 * places one furnace next to a player and offers helpers that read its state afresh from the
 * world. Items enter either through player moves, which the furnace's guards judge, or by direct
 * writes to the inventory, which go round them. Time passes either by stepping the server, so that
 * the node timer fires, or by calling the timer handler directly with a chosen number of seconds.
 * Nearly all the expected numbers follow from two recipes: ore cooks in 5 s and coal burns for 40
 * s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;

// Cooking and fuel recipes of the kinds the furnace is tested with.
void register_fixtures(Server& s) {
    Registry& reg = s.registry();
    PackageScope scope(reg);
    auto item = [&](const char* name, uint32_t stack_max = 99) {
        ItemDef d;
        d.name = name;
        d.stack_max = stack_max;
        reg.register_craftitem(d);
    };
    NodeDef floor;
    floor.name = "test:floor";
    reg.register_node(floor);
    item("test:ore");
    item("test:ore2");
    // The stack limit of 10 is what lets a test fill the output: four slots hold 40 ingots, which
    // is 200 s of cooking.
    item("test:ingot", 10);
    item("test:ingot2");
    item("test:coal");
    item("test:rock");
    item("test:lava_bucket", 1);
    item("test:bucket", 1);
    ItemDef pick;
    pick.name = "test:pick";
    ToolCapabilities caps;
    // The furnace is in group cracky with rating 2, so this entry is the one that lets the pick
    // dig it.
    caps.groupcaps["cracky"] = GroupCap{{{1, 0.5}, {2, 0.5}, {3, 0.5}}, 0, 3};
    pick.tool_capabilities = caps;
    reg.register_tool(pick);
    Crafting& c = s.crafting();
    c.register_cooking("test:ingot", "test:ore", 5);
    c.register_cooking("test:ingot2", "test:ore2", 3);
    c.register_fuel("test:coal", 40);
    // The last argument names what is left when the fuel is lit: a lava bucket burns for 60 s and
    // gives back an empty bucket.
    c.register_fuel("test:lava_bucket", 60, {{"test:lava_bucket", "test:bucket"}});
}

// Each test gets a fresh server and furnace. The members g and furnace are both initialised before
// the constructor body runs, so the body may place nodes at the furnace's position.
class FurnaceTest : public ::testing::Test {
protected:
    // With all_active true the furnace runs wherever the player is. The absence test passes false
    // so that its area can go out of play.
    explicit FurnaceTest(bool all_active = true)
        : g({.packages = {"default"}, .all_sections_active = all_active}) {
        register_fixtures(g.server());
        g.arena("test:floor", 4, "ann").player.set_pos(Vec3{0, 0.5, 0});
        world().set_node(furnace.above(), Node{"air"});
        // The param2 of 1 is there to be compared later: a change of kind that lost it would show
        // up once the furnace has burnt out.
        world().set_node(furnace, Node{"default:furnace", 0, 1});
    }
    World& world() { return g.server().world(); }
    Default& d() { return g.game().get<Default>(); }
    Routines& routines() { return g.server().routines(); }
    PlayerActions& actions() { return g.server().actions(); }
    NodeMeta& meta() { return world().get_meta(furnace); }
    Inventory& inv() { return meta().inventory(); }
    std::string kind() { return world().get_node(furnace).name; }
    std::string info() { return meta().get_string("infotext"); }
    std::string loc() { return PlayerActions::nodemeta_screen_name(furnace); }
    bool timer_on() { return world().get_node_timer(furnace).is_started(); }
    static std::string state(const std::string& heading, const std::string& item,
                             const std::string& fuel) {
        // For example, heading "Furnace active" with "20%" and "98%" gives a first line "Furnace
        // active" and a second line "(Item: 20%; Fuel: 98%)".
        return heading + "\n(Item: " + item + "; Fuel: " + fuel + ")";
    }
    // A player's put into one of the furnace's lists.
    int put(const std::string& list, ItemStack stack, const std::string& who = "ann") {
        // Overwrites the player's first main slot, so whatever an earlier refused put left there
        // is gone. The result is the number of items moved: the whole stack if let in, 0 if
        // refused.
        g.player(who).get_inventory()->set_stack("main", 0, std::move(stack));
        return actions().move_item(who, {"current_player", "main", 0}, {loc(), list, 0});
    }
    std::string slot(const std::string& list, int i = 0) {
        // An empty slot reads as "", a single item as its bare name and a larger stack as name and
        // count, such as "test:coal 4".
        return inv().get_stack(list, static_cast<size_t>(i)).to_string();
    }
    // Looks up the definition of the node standing there now, so a lit furnace runs the lit kind's
    // handler. The result tells whether the timer is to go on: true while the furnace burns, false
    // once it is cold.
    bool run_timer(double elapsed) { return world().def_at(furnace).on_timer(furnace, elapsed); }

    TestGame g;
    Pos furnace{2, 0, 0};
};

TEST_F(FurnaceTest, APlacedFurnaceIsColdAndEmpty) {
    EXPECT_EQ(inv().get_size("src"), 1u);
    EXPECT_EQ(inv().get_size("fuel"), 1u);
    EXPECT_EQ(inv().get_size("dst"), 4u);
    EXPECT_EQ(info(), state("Furnace inactive", "Empty", "Empty"));
    EXPECT_EQ(meta().get_string("uidesc"), d().get_furnace_inactive_uidesc());
    EXPECT_EQ(meta().get_float("fuel_totaltime"), 0);
    EXPECT_EQ(meta().get_float("src_time"), 0);
    EXPECT_FALSE(timer_on());
    EXPECT_EQ(world().get_node(furnace).param2, 1);

    // Its stored screen is what a right-click shows.
    ASSERT_TRUE(actions().rightclick_node("ann", furnace));
    ASSERT_NE(g.server().screens().shown("ann"), nullptr);
    EXPECT_EQ(g.server().screens().shown("ann")->name, loc());
}

TEST_F(FurnaceTest, OneItemOneFuelSecondBySecond) {
    ASSERT_EQ(put("src", ItemStack("test:ore")), 1);
    ASSERT_EQ(put("fuel", ItemStack("test:coal")), 1);
    // No test code starts the timer here; the player's puts did.
    EXPECT_TRUE(timer_on());

    struct Run {
        int number;
        std::string item, fuel;
    };
    // The item figure is seconds cooked out of 5, so run 1 shows 20%. The fuel figure is what
    // remains of 40 s, with halves rounded up: after run 1, 39/40 is 97.5% and shows as 98%; after
    // run 39, 1/40 is 2.5% and shows as 3%.
    const std::vector<Run> expected = {
        {1, "20%", "98%"},   {2, "40%", "95%"},   {4, "80%", "90%"},   {5, "0%", "88%"},
        {6, "Empty", "85%"}, {39, "Empty", "3%"}, {40, "Empty", "0%"},
    };
    int run = 0;
    for (const Run& e : expected) {
        // Steps one second at a time up to the next listed run, so the gap from 6 to 39 is 33
        // separate timer runs and not one long one.
        while (run < e.number) {
            g.step(1.0);
            ++run;
        }
        EXPECT_EQ(info(), state("Furnace active", e.item, e.fuel)) << "run " << run;
        EXPECT_EQ(kind(), "default:furnace_active") << "run " << run;
        EXPECT_TRUE(timer_on()) << "run " << run;
        // The coal leaves its slot when it is lit, not when it has burnt out. From then on the
        // stored times alone carry the fire.
        if (run == 1) {
            EXPECT_EQ(slot("fuel"), "");
            EXPECT_EQ(meta().get_string("uidesc"), d().get_furnace_active_uidesc(98, 20));
        }
        // The fifth second completes the ore and puts the ingot out. The info text still says 0%
        // in this run and turns to Empty only in the sixth.
        if (run == 5) {
            EXPECT_EQ(slot("dst"), "test:ingot");
        }
    }
    // Run 40 ends with 0% fuel but the furnace still lit. It is run 41, finding nothing to burn,
    // that turns it cold, clears the total and stops the timer.
    g.step(1.0);
    EXPECT_EQ(info(), state("Furnace inactive", "Empty", "Empty"));
    EXPECT_EQ(kind(), "default:furnace");
    EXPECT_EQ(world().get_node(furnace).param2, 1);
    EXPECT_FALSE(timer_on());
    EXPECT_EQ(meta().get_float("fuel_totaltime"), 0);
}

// Stored times edited by hand: one that is not a number of seconds a furnace reaches counts as 0
// with one warning naming the cell, and the furnace then works as a fresh one (once a NaN
// total burnt five coal and left the ore raw, and a huge time showed a negative percentage).
TEST_F(FurnaceTest, AStoredTimeOutOfRangeCountsAsNone) {
    for (const char* key : {"fuel_time", "src_time", "fuel_totaltime"})
        for (const char* value : {"nan", "inf", "-inf", "1e300", "-1e300", "-1"}) {
            SCOPED_TRACE(std::string(key) + " = " + value);
            // Clears all three times first, so that the one written below is the only bad value
            // and exactly one warning can be expected.
            for (const char* k : {"fuel_time", "src_time", "fuel_totaltime"})
                meta().set_string(k, "");
            meta().set_string(key, value);
            // The pass before left an ingot in the output, which would turn the expected single
            // ingot into two.
            inv().set_list("dst", std::vector<ItemStack>(4));
            inv().set_stack("src", 0, ItemStack("test:ore"));
            inv().set_stack("fuel", 0, ItemStack("test:coal", 5));
            g.server().log().clear_captured();
            // Five seconds cook one ore and light one of the five coals, leaving 35/40 of it,
            // shown as 88%. A single warning over five runs means that the bad value is no longer
            // there after the first.
            for (int i = 0; i < 5; ++i) run_timer(1.0);
            EXPECT_EQ(slot("dst"), "test:ingot");
            EXPECT_EQ(slot("fuel"), "test:coal 4");
            EXPECT_EQ(info(), state("Furnace active", "0%", "88%"));
            const auto warnings = g.server().log().captured_messages(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], std::string("default: the furnace at (2,0,0) stores ") + key +
                                       " = " + value + ", out of range: 0 taken");
        }
}

TEST_F(FurnaceTest, NothingToCookOrNothingToBurnStaysCold) {
    // Not cookable: the fuel is left alone.
    put("src", ItemStack("test:rock"));
    put("fuel", ItemStack("test:coal", 3));
    g.step(1.0);
    // Fuel reads 0% here because coal lies in the slot unlit; an empty slot reads Empty, as in the
    // second half.
    EXPECT_EQ(info(), state("Furnace inactive", "Not cookable", "0%"));
    EXPECT_EQ(slot("fuel"), "test:coal 3");
    EXPECT_EQ(kind(), "default:furnace");
    EXPECT_FALSE(timer_on());

    // Cookable, no fuel.
    inv().set_stack("fuel", 0, ItemStack());
    inv().set_stack("src", 0, ItemStack("test:ore"));
    // The run above ended with the timer stopped, so it has to be started by hand for the next
    // step to reach the furnace.
    world().get_node_timer(furnace).start(1.0);
    g.step(1.0);
    EXPECT_EQ(info(), state("Furnace inactive", "0%", "Empty"));
    EXPECT_FALSE(timer_on());
}

TEST_F(FurnaceTest, ExchangedSourceKeepsTheSecondsReachedAndRunningOutResetsThem) {
    put("src", ItemStack("test:ore"));
    put("fuel", ItemStack("test:coal"));
    g.step(1.0, 2);
    // The seconds cooked belong to the furnace and not to the item. After 2 s on ore, the
    // exchanged ore2 needs just one more to reach its 3 s.
    EXPECT_EQ(meta().get_float("src_time"), 2);
    inv().set_stack("src", 0, ItemStack("test:ore2"));  // 3 s to cook
    g.step(1.0);
    EXPECT_EQ(slot("dst"), "test:ingot2");
    EXPECT_EQ(meta().get_float("src_time"), 0);

    // Fuel running out with nothing further to burn drops the progress of the item.
    inv().set_stack("src", 0, ItemStack("test:ore"));
    // fuel_time counts seconds already burnt. With the total still 40 from the coal lit earlier,
    // 39 leaves exactly one second of fire.
    meta().set_float("fuel_time", 39);
    meta().set_float("src_time", 2);
    run_timer(1.0);  // the coal's last second
    EXPECT_EQ(meta().get_float("src_time"), 3);
    // The coal is spent at 40 of 40 and the slot is empty, so this run goes cold and drops the 3 s
    // reached by the ore, which needs 5.
    EXPECT_FALSE(run_timer(1.0));
    EXPECT_EQ(meta().get_float("src_time"), 0);
    EXPECT_EQ(info(), state("Furnace inactive", "0%", "Empty"));
}

TEST_F(FurnaceTest, ALongAbsenceSettlesInOneRunUntilTheOutputIsFull) {
    inv().set_stack("src", 0, ItemStack("test:ore", 99));
    inv().set_stack("fuel", 0, ItemStack("test:coal", 20));
    // 40 ingots fill the output (stacks of 10): 200 s of cooking, five coals, and the sixth
    // lit before the output turns out full.
    EXPECT_TRUE(run_timer(600));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slot("dst", i), "test:ingot 10");
    // 99 ore less the 40 cooked. The 41st stays in the source slot, fully cooked but with nowhere
    // to go.
    EXPECT_EQ(slot("src"), "test:ore 59");
    EXPECT_EQ(slot("fuel"), "test:coal 14");
    // Five coals cover the first 200 s. The sixth burns 5 s to bring the 41st ore to 100%, then
    // the fire halts and the other 395 s of the 600 are not spent.
    EXPECT_EQ(meta().get_float("fuel_time"), 5);
    EXPECT_EQ(meta().get_float("fuel_totaltime"), 40);
    EXPECT_EQ(info(), state("Furnace active", "100% (output full)", "88%"));
    EXPECT_EQ(kind(), "default:furnace_active");

    // While the output is full the fire stands still.
    EXPECT_TRUE(run_timer(1));
    EXPECT_EQ(meta().get_float("fuel_time"), 5);
    EXPECT_EQ(info(), state("Furnace active", "100% (output full)", "88%"));
    inv().set_stack("dst", 0, ItemStack());
    // The waiting ore is already done, so one second is enough to put it out. Only one ingot
    // appears, since the next needs another 5 s.
    EXPECT_TRUE(run_timer(1));
    EXPECT_EQ(slot("dst"), "test:ingot");
}

class FurnaceAbsenceTest : public FurnaceTest {
protected:
    FurnaceAbsenceTest() : FurnaceTest(false) {}
};

TEST_F(FurnaceAbsenceTest, TheTimerMakesUpForTheTimeItsAreaWasAway) {
    put("src", ItemStack("test:ore", 5));
    put("fuel", ItemStack("test:coal", 5));
    g.step(1.0);
    EXPECT_EQ(kind(), "default:furnace_active");

    const Vec3 far{5000, 0.5, 0};
    // Brings the far area into being before the player is moved there.
    g.emerge(Pos{4990, -10, -10}, Pos{5010, 10, 10});
    g.player("ann").set_pos(far);
    g.step(1.0);  // the furnace's area goes out of play
    g.step(300.0);
    // The 300 s have passed on the server, yet the timer has not run while the area was away.
    EXPECT_EQ(slot("dst"), "");
    g.player("ann").set_pos(Vec3{0, 0.5, 0});
    // The first step back hands the timer the whole absence at once. Five ore need 25 s, which
    // fits into the one coal of 40 s, so four coals stay.
    g.step(1.0);
    EXPECT_EQ(slot("dst"), "test:ingot 5");
    EXPECT_EQ(slot("src"), "");
    EXPECT_EQ(slot("fuel"), "test:coal 4");
}

TEST_F(FurnaceTest, AReplacementGoesToTheOutputOrAboveTheFurnace) {
    put("src", ItemStack("test:ore", 3));
    put("fuel", ItemStack("test:lava_bucket"));
    g.step(1.0);
    // Lighting the bucket takes it out of the fuel slot, and its replacement goes to the first
    // output slot in the same run.
    EXPECT_EQ(slot("fuel"), "");
    EXPECT_EQ(slot("dst"), "test:bucket");

    // Output full: the empty bucket lands on air next to the cell above.
    for (int i = 0; i < 4; ++i) inv().set_stack("dst", i, ItemStack("test:rock", 99));
    // 60 is the full burning time of the first lava bucket, so it counts as spent and the next run
    // has to light the second one.
    meta().set_float("fuel_time", 60);
    inv().set_stack("fuel", 0, ItemStack("test:lava_bucket"));
    run_timer(1.0);
    std::vector<std::string> dropped;
    for (const ObjectRef& o :
         g.server().objects().objects_inside_radius(Vec3(furnace.above()), 2.5)) {
        // The cast gives null for objects of other kinds, so they are passed over and only dropped
        // items are compared.
        if (auto* item = dynamic_cast<DroppedItem*>(o.entity()))
            dropped.push_back(item->itemstring());
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{"test:bucket"}));
}

TEST_F(FurnaceTest, GuardsLetInOnlyFuelAsFuelAndNothingIntoTheOutput) {
    EXPECT_EQ(put("fuel", ItemStack("test:rock", 4)), 0);
    EXPECT_EQ(put("dst", ItemStack("test:ore", 4)), 0);
    EXPECT_EQ(put("fuel", ItemStack("test:coal", 4)), 4);
    // A put rewrites the info text at once, before any timer run: with the source slot still empty
    // it says so even though coal is in.
    EXPECT_EQ(info(), "Furnace is empty");
    EXPECT_EQ(put("src", ItemStack("test:rock", 2)), 2);
    // Moves inside are judged as puts of the whole source stack.
    auto move = [&](const std::string& from, const std::string& to) {
        return actions().move_item("ann", {loc(), from, 0}, {loc(), to, 0}, 1);
    };
    EXPECT_EQ(move("src", "fuel"), 0);
    EXPECT_EQ(move("fuel", "dst"), 0);
    // Written directly, because the guards let no player put anything into the output.
    inv().set_stack("dst", 1, ItemStack("test:coal", 2));
    EXPECT_EQ(actions().move_item("ann", {loc(), "dst", 1}, {loc(), "src", 0}, 1), 0);  // no merge
    EXPECT_EQ(actions().move_item("ann", {loc(), "dst", 1}, {loc(), "dst", 2}, 1), 0);
    // With the rock gone the same move succeeds, which shows that the refusal above came from the
    // occupied slot and not from a guard.
    inv().set_stack("src", 0, ItemStack());
    EXPECT_EQ(actions().move_item("ann", {loc(), "dst", 1}, {loc(), "src", 0}, 1), 1);
    EXPECT_EQ(actions().move_item("ann", {loc(), "fuel", 0}, {"current_player", "main", 3}, 2), 2);

    // A cell the protection query keeps from the player: nothing in, nothing out.
    routines().is_protected = [](Pos, const std::string& name) { return name == "ann"; };
    EXPECT_EQ(put("src", ItemStack("test:ore")), 0);
    // Two of the four coals are still in the slot, so the 0 comes from the protection and not from
    // an empty source.
    EXPECT_EQ(actions().move_item("ann", {loc(), "fuel", 0}, {"current_player", "main", 4}), 0);
}

TEST_F(FurnaceTest, DiggingNeedsEveryListEmpty) {
    for (const char* list : {"src", "fuel", "dst"}) {
        inv().set_stack(list, 0, ItemStack("test:rock"));
        EXPECT_FALSE(actions().dig("ann", furnace)) << list;
        inv().set_stack(list, 0, ItemStack());
    }
    // swap_node changes the kind in place. Digging the lit kind must still give the player the
    // cold furnace, which is what its drop names.
    world().swap_node(furnace, Node{"default:furnace_active", 0, 1});
    g.player("ann").set_wielded_item(ItemStack("test:pick"));
    EXPECT_TRUE(actions().dig("ann", furnace));
    EXPECT_EQ(kind(), "air");
    EXPECT_TRUE(
        g.player("ann").get_inventory()->contains_item("main", ItemStack("default:furnace")));
}

TEST_F(FurnaceTest, BlastDropsTheContentsBurningOrNot) {
    for (const char* k : {"default:furnace", "default:furnace_active"}) {
        // The blast of the first pass left air here, so the furnace is placed anew and filled
        // again for the second.
        world().set_node(furnace, Node{"default:furnace"});
        inv().set_stack("src", 0, ItemStack("test:ore", 3));
        inv().set_stack("fuel", 0, ItemStack("test:coal", 2));
        inv().set_stack("dst", 2, ItemStack("test:ingot", 4));
        // Swapped only after filling, because a swap keeps the stored contents, and the lit kind
        // is then tested with the same stacks as the cold one.
        world().swap_node(furnace, Node{k});
        const NodeDef& def = world().def_at(furnace);
        ASSERT_TRUE(def.on_blast) << k;
        std::vector<std::string> drops;
        // Contents come first, in the order source, fuel, output, and the furnace itself last,
        // always as the cold kind. The ingots lie in output slot 2, so looking at the first slot
        // alone would miss them.
        for (const ItemStack& s : def.on_blast(furnace, 2.0)) drops.push_back(s.to_string());
        EXPECT_EQ(drops, (std::vector<std::string>{"test:ore 3", "test:coal 2", "test:ingot 4",
                                                   "default:furnace"}))
            << k;
        EXPECT_EQ(kind(), "air") << k;
    }
}

TEST_F(FurnaceTest, KindsScreensAndRecipe) {
    const NodeDef* cold = g.server().registry().find_node("default:furnace");
    const NodeDef* lit = g.server().registry().find_node("default:furnace_active");
    ASSERT_TRUE(cold && lit);
    EXPECT_EQ(lit->light_source, 8);
    EXPECT_EQ(cold->light_source, 0);
    EXPECT_EQ(lit->drop.simple, "default:furnace");
    EXPECT_EQ(lit->group("not_in_creative_inventory"), 1);
    EXPECT_EQ(cold->group("cracky"), 2);
    EXPECT_EQ(lit->description, "Furnace");
    ASSERT_EQ(lit->tiles.size(), 6u);
    EXPECT_EQ(cold->tiles[5].name, "default_furnace_front.png");
    EXPECT_EQ(lit->tiles[5].name, "default_furnace_front_active.png");
    EXPECT_FALSE(lit->tiles[5].backface_culling);
    EXPECT_EQ(lit->tiles[5].animation_length, 1.5);
    EXPECT_EQ(cold->tiles[0].name, "default_furnace_top.png");
    EXPECT_EQ(cold->tiles[1].name, "default_furnace_bottom.png");

    auto recipe = g.server().crafting().get_craft_recipe("default:furnace");
    ASSERT_TRUE(recipe);
    // Index 4 is the centre of the three by three grid: eight stones around an empty middle.
    EXPECT_EQ(recipe->items[4], "");
    EXPECT_EQ(std::count(recipe->items.begin(), recipe->items.end(), "group:stone"), 8);
    EXPECT_EQ(g.burn("default:furnace"), 0);

    // The first argument is the fuel percentage and the second the item's. They differ here so
    // that a mix-up would show in the two images checked below.
    const auto active = parse_screen(d().get_furnace_active_uidesc(37, 64));
    const auto inactive = parse_screen(d().get_furnace_inactive_uidesc());
    // Both screens must have the same elements in the same order, which is what lets the checks
    // below address the fire as element 6 and the arrow as element 7.
    for (const auto* screen : {&active, &inactive}) {
        std::vector<std::string> names;
        for (const auto& e : *screen) {
            EXPECT_FALSE(e.malformed()) << e.raw << ": " << e.error;
            names.push_back(e.name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{
                             "size", "bgcolor", "listcolors", "background", "list", "list", "image",
                             "image", "list", "list", "list", "listring", "listring", "listring",
                             "listring", "listring", "listring", "image_button_exit"}));
        EXPECT_EQ((*screen)[0].arg(0), "10,8.5");
        EXPECT_EQ((*screen)[3].arg(2), "gui_formbg_furnace.png");
        std::vector<std::string> rings;
        for (const auto* r : find_elements(*screen, "listring"))
            rings.push_back(r->arg(0) + ":" + r->arg(1));
        // Each furnace list is paired with the player's main list, so a quick move has a partner
        // on the other side whichever list it starts from.
        EXPECT_EQ(rings, (std::vector<std::string>{"context:dst", "current_player:main",
                                                   "context:src", "current_player:main",
                                                   "context:fuel", "current_player:main"}));
    }
    EXPECT_EQ(active[6].arg(2),
              "default_furnace_fire_bg.png^[lowpart:37:default_furnace_fire_fg.png");
    // The arrow is filled to 64% first and the result is then rotated as a whole, so the transform
    // has to stay at the end of the string.
    EXPECT_EQ(active[7].arg(2),
              "gui_furnace_arrow_bg.png^[lowpart:64:gui_furnace_arrow_fg.png^[transformR270");
    EXPECT_EQ(inactive[6].arg(2), "default_furnace_fire_bg.png");
    EXPECT_EQ(inactive[7].arg(2), "gui_furnace_arrow_bg.png^[transformR270");
    // Two by two slots, matching the output size of 4.
    EXPECT_EQ(active[8].arg(3), "2,2");
}

}  // namespace
}  // namespace tessera
