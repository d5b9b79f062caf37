/*
 * Runs furnaces made by `register_furnace` one second at a time and checks their slots, stored
 * times, status text and node kind. A typical test registers a kind, builds it at `AT`, fills the
 * slots directly and calls `tick`. What an oven remembers between ticks sits in the node's
 * metadata: the three lists and the numbers `fuel_time`, `fuel_totaltime` and `src_time`. The tick
 * that takes a fuel item doesn't cook yet, so cooking results and the change to the active kind
 * show one tick later.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/world/map.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"

namespace tessera::dwellkit_common {
namespace {

constexpr Pos AT{2, 0, 2};

// An oven with its own test food and fuels: dough cooks to bread in 3 s, a log burns 40 s, a
// twig 2 s, a lava pail 60 s and gives its pail back.
class OvenTest : public ::testing::Test, public DwellkitFixture {
protected:
    OvenTest() {
        PackageScope scope(reg());
        // `test:rock` gets neither a recipe nor a burn time below, so it serves as the item that
        // an oven can neither cook nor burn.
        for (const char* name : {"test:dough", "test:bread", "test:log", "test:twig",
                                 "test:lava_pail", "test:pail", "test:rock"}) {
            ItemDef item;
            item.name = name;
            if (std::string(name) == "test:lava_pail" || std::string(name) == "test:pail")
                item.stack_max = 1;
            reg().register_craftitem(item);
        }
        Crafting& c = s().crafting();
        c.register_cooking("test:bread", "test:dough", 3);
        c.register_fuel("test:log", 40);
        c.register_fuel("test:twig", 2);
        // The last argument names what stays behind when the fuel is used: a lava pail turns into
        // an empty pail.
        c.register_fuel("test:lava_pail", 60, {{"test:lava_pail", "test:pail"}});
    }
    // `def` is a copy, so the defaults that `register_furnace` writes back are lost here. A test
    // that wants to see them must call `register_furnace` itself.
    void make(const std::string& name, FurnaceDef def) {
        PackageScope scope(reg(), "dwellkit_test");
        dk().register_furnace(name, def);
    }
    // The node is set without a player, so no owner text appears, not even on a locked kind. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    void build(const std::string& kind, Pos at = AT) { ASSERT_TRUE(world().set_node(at, Node{kind})); }
    Inventory& inv(Pos at = AT) { return meta(at).inventory(); }
    // Writes slot 0 directly and asks no callback, so a test can also store what the oven would
    // refuse, such as a stack in the output.
    void put(const std::string& list, const std::string& stack, Pos at = AT) {
        inv(at).set_stack(list, 0, ItemStack::from_string(stack));
    }
    std::string info(Pos at = AT) { return meta(at).get_string("infotext"); }
    // Seconds of the game: the action comes once a second.
    void tick(int times = 1) { g.step(1.0, times); }
    // Only asks the node's callback how many items it would accept. Nothing is moved, so a test
    // that needs the stack in the slot must also call `put`.
    int allow_put(const std::string& list, const std::string& stack, Pos at = AT) {
        const NodeDef& def = world().def_at(at);
        return def.allow_metadata_inventory_put(at, list, 0, ItemStack::from_string(stack),
                                                player("ann"));
    }
};

TEST_F(OvenTest, DefaultsAreWrittenBackAndFourKindsRegistered) {
    FurnaceDef def;
    def.tile_format = "oven_%s%s.png";
    PackageScope scope(reg(), "dwellkit_test");
    // Called without `make`, because the defaults are written into the very object passed in and
    // are read from it below.
    dk().register_furnace("oven", def);
    EXPECT_EQ(def.description, "Furnace");
    EXPECT_EQ(def.fire_fg, "default_furnace_fire_fg.png");
    EXPECT_EQ(def.fire_bg, "default_furnace_fire_bg.png");
    EXPECT_EQ(def.output_slots, 4);
    EXPECT_EQ(def.output_width, 2);
    EXPECT_EQ(def.cook_speed, 1.0);

    std::vector<std::string> front;
    // Tile 5 is the front. The first `%s` of the format takes the face and the second a suffix
    // that is filled for the lit front: `oven_front.png` becomes `oven_front_active.png`, while
    // the lit side stays `oven_side.png`.
    for (const char* k : {"dwellkit:oven", "dwellkit:oven_active"})
        front.push_back(reg().find_node(k)->tiles.at(5).name);
    EXPECT_EQ(front, (std::vector<std::string>{"oven_front.png", "oven_front_active.png"}));
    EXPECT_EQ(reg().find_node("dwellkit:oven")->tiles.at(0).name, "oven_top.png");
    EXPECT_EQ(reg().find_node("dwellkit:oven_active")->tiles.at(4).name, "oven_side.png");

    const NodeDef* lit = reg().find_node("dwellkit:oven_active");
    EXPECT_EQ(lit->description, "Furnace (active)");
    EXPECT_EQ(lit->light_source, 8);
    EXPECT_EQ(lit->group("not_in_creative_inventory"), 1);
    EXPECT_EQ(reg().find_node("dwellkit:oven")->group("not_in_creative_inventory"), 0);
    EXPECT_EQ(reg().find_node("dwellkit:oven_locked")->description, "Furnace (Locked)");
    // The suffixes add up in a fixed order, the active one before the locked one.
    EXPECT_EQ(reg().find_node("dwellkit:oven_active_locked")->description,
              "Furnace (active) (Locked)");
}

// A burning oven dug gives back the oven it was placed as: the locked one stays locked.
TEST_F(OvenTest, EachActiveKindDropsItsOwnInactiveKind) {
    make("oven", {});
    const struct {
        const char* kind;
        const char* drop;
    } cases[] = {{"dwellkit:oven", "dwellkit:oven"},
                 {"dwellkit:oven_active", "dwellkit:oven"},
                 {"dwellkit:oven_locked", "dwellkit:oven_locked"},
                 {"dwellkit:oven_active_locked", "dwellkit:oven_locked"}};
    for (const auto& c : cases) {
        const std::vector<ItemStack> drops = g.drops(c.kind);
        // ASSERT rather than EXPECT, since reading `drops[0]` of an empty list would be undefined.
        ASSERT_EQ(drops.size(), 1u) << c.kind;
        EXPECT_EQ(drops[0].name(), c.drop) << c.kind;
    }
}

TEST_F(OvenTest, ConstructStoresTheIdleScreenAndTheThreeLists) {
    make("oven", {.description = "Oven"});
    make("microwave", {.description = "Microwave", .output_slots = 2, .output_width = 2});
    build("dwellkit:oven");
    // The whole string is compared, so a change to the order or position of any element of the
    // idle screen has to be repeated here. The flame is the plain background picture, without the
    // `lowpart` overlay of a burning oven.
    EXPECT_EQ(meta(AT).get_string("uidesc"),
              "size[10,8.5]image[3.75,1.5;1,1;default_furnace_fire_bg.png]"
              "bgcolor[#080808BB;true]listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
              "background[5,5;1,1;gui_formbg_furnace.png;true]"
              "list[current_name;fuel;3.75,2.5;1,1;]list[current_name;src;3.75,0.5;1,1;]"
              "list[current_name;dst;5.75,0.96;2,2;]"
              "list[current_player;main;2.5,7.37;5,1;]list[current_player;main;1,4.25;8,3;5]"
              "listring[current_name;dst]listring[current_player;main]"
              "listring[current_name;src]listring[current_player;main]"
              "image_button_exit[9.1,0.5;1.2,1.2;btn_x.png;quit;]");
    EXPECT_EQ(info(), "Oven");
    EXPECT_EQ(inv().get_size("fuel"), 1u);
    EXPECT_EQ(inv().get_size("src"), 1u);
    EXPECT_EQ(inv().get_size("dst"), 4u);

    const Pos other{-2, 0, 2};
    build("dwellkit:microwave_active", other);
    // The height of the output grid follows from slots and width: 4 slots at width 2 give `2,2`,
    // and 2 slots at width 2 give `2,1`.
    EXPECT_NE(meta(other).get_string("uidesc").find("list[current_name;dst;5.75,0.96;2,1;]"),
              std::string::npos);
    // An active kind that is set directly starts with the plain description, without a word about
    // burning.
    EXPECT_EQ(info(other), "Microwave");
    EXPECT_EQ(inv(other).get_size("dst"), 2u);
}

TEST_F(OvenTest, OnlyAnEmptyOvenCanBeDug) {
    make("oven", {});
    build("dwellkit:oven");
    const NodeDef& def = world().def_at(AT);
    EXPECT_TRUE(def.can_dig(AT, player("ann")));
    // Each list is filled alone and emptied again, so every one of the three is shown to block
    // digging by itself.
    for (const char* list : {"fuel", "src", "dst"}) {
        put(list, "test:rock");
        EXPECT_FALSE(def.can_dig(AT, player("ann"))) << list;
        put(list, "");
    }
}

TEST_F(OvenTest, FuelGoesOnlyIntoFuelAndNothingIntoTheOutput) {
    make("oven", {.description = "Oven"});
    build("dwellkit:oven");
    EXPECT_EQ(allow_put("fuel", "test:rock 5"), 0);
    EXPECT_EQ(allow_put("dst", "test:bread 5"), 0);
    // The source slot takes the full 5 although a rock cooks to nothing; what can be cooked is
    // decided later, during the ticks.
    EXPECT_EQ(allow_put("src", "test:rock 5"), 5);
    // Neither the two refusals nor the accepted source stack touched the status text. Only
    // accepted fuel does.
    EXPECT_EQ(info(), "Oven");
    // Fuel into an oven with nothing to cook says so at once.
    EXPECT_EQ(allow_put("fuel", "test:log 3"), 3);
    EXPECT_EQ(info(), "Oven (empty)");

    // Moves follow the target list, judged by the stack at the source slot.
    put("src", "test:log 4");
    const NodeDef& def = world().def_at(AT);
    // A permitted move gets the count that was asked for, here 2 of the 4 logs in the slot.
    EXPECT_EQ(def.allow_metadata_inventory_move(AT, "src", 0, "fuel", 0, 2, player("ann")), 2);
    EXPECT_EQ(def.allow_metadata_inventory_move(AT, "src", 0, "dst", 0, 2, player("ann")), 0);
    put("src", "test:rock 4");
    EXPECT_EQ(def.allow_metadata_inventory_move(AT, "src", 0, "fuel", 0, 2, player("ann")), 0);
}

// Cooking progress per burning step is the cooking speed; a 3 s item is done when it reaches 3.
TEST_F(OvenTest, CookingSpeedDecidesHowManyStepsAnItemTakes) {
    // Progress adds up per step until it reaches 3. Speed 1 gives 1, 2, 3; speed 1.25 gives 1.25,
    // 2.5, 3.75; speed 1.5 gives 1.5, 3. The first two need three steps, the last one two.
    const struct {
        double speed;
        int steps;
    } cases[] = {{1, 3}, {1.25, 3}, {1.5, 2}};
    // Registrations last for the whole test, so each speed needs a node name of its own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const std::string name = "oven" + std::to_string(n++);
        make(name, {.cook_speed = c.speed});
        build("dwellkit:" + name);
        put("src", "test:dough 2");
        put("fuel", "test:log");
        tick();  // starts the log
        // The single log leaves the slot when it is lit, not when it has burnt down.
        EXPECT_EQ(inv().get_stack("fuel", 0).to_string(), "");
        // Runs all cooking steps but the last, so that the empty output below proves the item
        // isn't done early.
        for (int i = 1; i < c.steps; ++i) tick();
        EXPECT_TRUE(inv().is_empty("dst"));
        tick();
        EXPECT_EQ(inv().get_stack("dst", 0).to_string(), "test:bread");
        EXPECT_EQ(inv().get_stack("src", 0).to_string(), "test:dough");
        // Surplus progress isn't carried over: at speed 1.25 the item finishes at 3.75, yet the
        // next one starts from 0 and not from 0.75.
        EXPECT_EQ(meta(AT).get_float("src_time"), 0);
        // Removing the node also drops its lists and times, so the next speed starts with a fresh
        // oven.
        world().remove_node(AT);
    }
}

// What a finished item becomes is the recipe's for that stack: a container given back only
// for the last item, and recipes or groups changed since the oven last cooked count as they
// now stand.
TEST_F(OvenTest, AFinishedItemFollowsTheRecipesAsTheyNowStand) {
    {
        PackageScope scope(reg());
        for (const char* name : {"test:jam_jar", "test:jar", "test:jam", "test:pebble"}) {
            ItemDef item;
            item.name = name;
            reg().register_craftitem(item);
        }
        s().crafting().register_cooking("test:jam", "test:jam_jar", 2, {{"test:jam_jar", "test:jar"}});
        s().crafting().register_cooking("test:bread", "group:doughy", 2);
    }
    // At speed 2 a 2 s recipe is done in one step and the 3 s dough in two (2, then 4). The one
    // log burns 40 s and so lasts through the 11 ticks of this test.
    make("oven", {.cook_speed = 2});
    build("dwellkit:oven");
    put("fuel", "test:log");
    put("src", "test:jam_jar 2");
    tick(2);  // the log starts, then the first jar is done
    EXPECT_EQ(inv().get_stack("dst", 0).to_string(), "test:jam");
    // One jar is still waiting in the slot, so the empty container isn't handed out yet. After the
    // last jar, the slot itself holds `test:jar`.
    EXPECT_EQ(inv().get_stack("src", 0).to_string(), "test:jam_jar");
    tick();
    EXPECT_EQ(inv().get_stack("dst", 0).to_string(), "test:jam 2");
    EXPECT_EQ(inv().get_stack("src", 0).to_string(), "test:jar");

    // Dough cooked once, then a newer recipe for it.
    inv().set_list("dst", std::vector<ItemStack>(4));
    put("src", "test:dough 2");
    tick(2);
    EXPECT_EQ(inv().get_stack("dst", 0).to_string(), "test:bread");
    {
        PackageScope scope(reg());
        // The same input now has two recipes, and the one registered later wins. The second dough
        // must follow it although the first was cooked by the older one.
        s().crafting().register_cooking("test:pebble", "test:dough", 3);
    }
    tick(2);
    // The bread still lies in slot 0 and doesn't stack with a pebble, so the pebble goes to slot
    // 1.
    EXPECT_EQ(inv().get_stack("dst", 1).to_string(), "test:pebble");

    // A pebble that cooks to nothing, until it joins the group of a recipe.
    inv().set_list("dst", std::vector<ItemStack>(4));
    put("src", "test:pebble");
    tick(2);
    EXPECT_TRUE(inv().is_empty("dst"));
    // The group is added while the pebble already lies in the oven. An oven that remembered "cooks
    // to nothing" for this item would never start on it.
    reg().override_item("test:pebble", [](ItemDef& d) { d.groups["doughy"] = 1; });
    tick(2);
    EXPECT_EQ(inv().get_stack("dst", 0).to_string(), "test:bread");
    EXPECT_TRUE(inv().is_empty("src"));
}

TEST_F(OvenTest, ABurningOvenShowsItsPercentageAndShrinkingFlame) {
    make("oven", {.description = "Oven"});
    build("dwellkit:oven");
    put("src", "test:dough 99");
    put("fuel", "test:log");
    tick();
    EXPECT_EQ(node(AT).name, "dwellkit:oven");  // the kind changes at the next action
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
        tick();
        lines.push_back(info());
    }
    // The share of the log's 40 s is rounded down: 1/40 is 2.5 and shows 2, 2/40 shows 5, 3/40 is
    // 7.5 and shows 7.
    EXPECT_EQ(lines, (std::vector<std::string>{"Oven (active: 2%)", "Oven (active: 5%)",
                                               "Oven (active: 7%)"}));
    EXPECT_EQ(node(AT).name, "dwellkit:oven_active");
    // The overlay number is what remains of the shown percentage: 100 - 7 = 93.
    EXPECT_NE(meta(AT).get_string("uidesc").find(
                  "image[3.75,1.5;1,1;default_furnace_fire_bg.png^[lowpart:93:"
                  "default_furnace_fire_fg.png]"),
              std::string::npos);
}

TEST_F(OvenTest, AnOvenWithoutFuelIsOutOfFuelAndLosesTheOwnerText) {
    make("oven", {.description = "Oven"});
    wield("ann", ItemStack("dwellkit:oven_locked"));
    // Only a real placement by a player writes the owner text, which is why this test doesn't use
    // `build`.
    ASSERT_TRUE(place_on_floor("ann", AT));
    EXPECT_EQ(info(), "Oven (owned by ann)");
    tick();
    // Both slots are empty, and the missing fuel is what gets reported. "(empty)" appears when
    // there is fuel but nothing to cook.
    EXPECT_EQ(info(), "Oven (Locked) (out of fuel)");
    EXPECT_EQ(node(AT).name, "dwellkit:oven_locked");
}

TEST_F(OvenTest, FuelWithNothingToCookIsKept) {
    make("oven", {.description = "Oven"});
    build("dwellkit:oven");
    // The callback only changes the status text; the next line puts the logs into the slot for
    // real.
    ASSERT_EQ(allow_put("fuel", "test:log 3"), 3);
    put("fuel", "test:log 3");
    tick(5);
    EXPECT_EQ(inv().get_stack("fuel", 0).to_string(), "test:log 3");
    EXPECT_EQ(info(), "Oven (empty)");
    EXPECT_EQ(node(AT).name, "dwellkit:oven");
}

// A locked oven names its lock in every status line and stays locked through its swaps.
TEST_F(OvenTest, ALockedOvenStaysLockedThroughBurningAndGoingOut) {
    make("oven", {.description = "Oven"});
    build("dwellkit:oven_locked");
    put("src", "test:dough 5");
    put("fuel", "test:twig");
    // The first tick lights the twig, the second burns 1 of its 2 seconds, hence 50%.
    tick(2);
    EXPECT_EQ(info(), "Oven (Locked) (active: 50%)");
    EXPECT_EQ(node(AT).name, "dwellkit:oven_active_locked");
    // The twig's second second is its last. With no fuel left, the status, the node kind and the
    // screen all go back to idle within this same tick.
    tick();
    EXPECT_EQ(info(), "Oven (Locked) (out of fuel)");
    EXPECT_EQ(node(AT).name, "dwellkit:oven_locked");
    EXPECT_EQ(meta(AT).get_string("uidesc").find("^[lowpart:"), std::string::npos);
}

TEST_F(OvenTest, FullOutputStopsTheOvenAndTheDoneItemStays) {
    make("microwave", {.description = "Microwave", .output_slots = 1, .output_width = 1});
    build("dwellkit:microwave");
    put("dst", "test:rock 99");
    put("src", "test:dough");
    put("fuel", "test:log");
    tick();
    EXPECT_EQ(info(), "Microwave (output bins are full)");
    // The output is checked before fuel is taken, so no log is wasted on an item that has nowhere
    // to go.
    EXPECT_EQ(inv().get_stack("fuel", 0).to_string(), "test:log");

    // Burning with a full output: the item stays and starts again from 0.
    meta(AT).set_float("fuel_totaltime", 10);
    // A total burn time of 10 makes the oven count as burning without a log being used. Three
    // ticks are just what the 3 s dough needs at speed 1, so the output is found full when the
    // dough is done.
    tick(3);
    EXPECT_EQ(inv().get_stack("src", 0).to_string(), "test:dough");
    EXPECT_EQ(meta(AT).get_float("src_time"), 0);
}

TEST_F(OvenTest, AFuelThatGivesItsContainerBackLeavesItInTheFuelSlot) {
    make("oven", {});
    build("dwellkit:oven");
    put("src", "test:dough");
    put("fuel", "test:lava_pail");
    tick();
    // The pail is back as soon as the fuel is lit, long before its 60 s are over.
    EXPECT_EQ(inv().get_stack("fuel", 0).to_string(), "test:pail");
    EXPECT_EQ(meta(AT).get_float("fuel_totaltime"), 60);
}

// Stored times that no oven writes: text, negatives and a burn time beyond any fuel's.
TEST_F(OvenTest, HandEditedTimesReadAsZeroOrAreClamped) {
    make("oven", {.description = "Oven"});
    build("dwellkit:oven");
    put("src", "test:dough 5");
    meta(AT).set_string("fuel_time", "lots");
    meta(AT).set_string("fuel_totaltime", "-4");
    meta(AT).set_string("src_time", "nan");
    tick();
    EXPECT_EQ(info(), "Oven (out of fuel)");
    // A stored nan must not survive: comparisons with it are false, so the progress would never
    // reach the cooking time.
    EXPECT_EQ(meta(AT).get_float("src_time"), 0);

    put("fuel", "test:twig 3");
    meta(AT).set_string("fuel_time", "0");
    meta(AT).set_string("fuel_totaltime", "1e9");
    tick();
    EXPECT_EQ(meta(AT).get_float("fuel_totaltime"), 2);  // the twig's
    // One second of the corrected total of 2 gives 50%; against the stored 1e9 the share would
    // round down to 0%.
    EXPECT_EQ(info(), "Oven (active: 50%)");
}

TEST_F(OvenTest, AnIdleOvenWritesNothing) {
    make("oven", {});
    build("dwellkit:oven");
    put("fuel", "test:log");
    // These ticks let the oven write its "(empty)" status once, so that the later ticks have
    // nothing new to store.
    tick(2);
    MapSection* section = world().map().section(section_of(AT));
    ASSERT_NE(section, nullptr);
    section->set_dirty(false);
    // The flag was just cleared, so it stays false only if three idle ticks leave the node and its
    // metadata unwritten.
    tick(3);
    EXPECT_FALSE(section->dirty());
}

}  // namespace
}  // namespace tessera::dwellkit_common
