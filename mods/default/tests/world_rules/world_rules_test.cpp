/*
 * Drives the default package's world rules (lava cooling, cactus and papyrus growth, dirt cover,
 * moss, column digging, inventory drops) inside a real test game. A fixture loads the package,
 * fills in block kinds that are not registered, and lays a neutral floor under lit air; the tests
 * place a few cells on it and read the map back. Rules are reached in three ways: by direct call,
 * through a periodic action's callback, or through a player's dig. Tables of cases share one
 * world, so their cells are spaced to keep one case from influencing the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;

// Registers a block kind the package does not (yet, or ever) register, under its own name.
void ensure_node(Server& s, NodeDef def) {
    Registry& reg = s.registry();
    // A kind that is already registered wins, so the definitions passed in by the tests take
    // effect only where the package has none of that name.
    if (reg.find_node(def.name)) return;
    PackageScope scope(reg);
    // The leading colon is not part of the stored name: lookups and map reads further down use the
    // plain "default:stone" form. It lets a name with another package's prefix be registered from
    // this scope.
    def.name = ":" + def.name;
    reg.register_node(std::move(def));
}

NodeDef plain(const std::string& name, Groups groups = {}) {
    NodeDef d;
    d.name = name;
    d.description = name;
    d.groups = std::move(groups);
    return d;
}

// The real package on a floor of test stone at y = -1 with lit air above, at noon; the kinds
// of other files that may not be there yet stand in as fixtures of the same name.
class WorldRulesTest : public ::testing::Test {
protected:
    // Kinds come first, then the map, because the fill below names "test:floor" and a kind has to
    // exist before cells can be made of it. The member g is already constructed when this body
    // runs, so s() is usable here.
    WorldRulesTest() {
        Server& srv = s();
        for (const char* name : {"default:stone", "default:obsidian", "default:cobble",
                                 "default:mossycobble", "default:glass"})
            ensure_node(srv, plain(name, {{"cracky", 3}}));
        // The groups matter more than the looks: the cactus action looks for group:sand as a
        // neighbour, while the cover action picks its cells through group:spreading_dirt_type.
        ensure_node(srv, plain("default:sand", {{"crumbly", 3}, {"sand", 1}}));
        for (const char* name : {"default:dirt", "default:dry_dirt"})
            ensure_node(srv, plain(name, {{"crumbly", 3}, {"soil", 1}}));
        for (const char* name : {"default:dirt_with_grass", "default:dirt_with_snow",
                                 "default:dirt_with_dry_grass"})
            ensure_node(srv, plain(name, {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}));
        // Left out of spreading_dirt_type on purpose of the table below: the "Grass covered"
        // action lists this kind by name next to the group.
        ensure_node(srv, plain("default:dry_dirt_with_dry_grass", {{"crumbly", 3}, {"soil", 1}}));
        NodeDef snow = plain("default:snow", {{"crumbly", 3}, {"snowy", 1}});
        snow.paramtype = "light";
        snow.walkable = false;
        ensure_node(srv, snow);
        // Both water and ice carry cools_lava, which is one of the two neighbour groups the lava
        // action accepts; ice has no water group and so exercises cools_lava alone.
        NodeDef water = plain("default:water_source", {{"water", 3}, {"cools_lava", 1}});
        water.drawtype = "liquid";
        water.liquidtype = LiquidType::Source;
        water.walkable = false;
        water.buildable_to = true;
        ensure_node(srv, water);
        NodeDef lava = plain("default:lava_source", {{"lava", 3}, {"igniter", 1}});
        lava.liquidtype = LiquidType::Source;
        ensure_node(srv, lava);
        NodeDef lava_flowing = plain("default:lava_flowing", {{"lava", 3}, {"igniter", 1}});
        lava_flowing.liquidtype = LiquidType::Flowing;
        ensure_node(srv, lava_flowing);
        NodeDef ice = plain("default:ice", {{"cracky", 3}, {"cools_lava", 1}});
        ensure_node(srv, ice);
        for (const char* name : {"default:cactus", "default:papyrus"}) {
            NodeDef plant = plain(name, {{"snappy", 3}});
            plant.paramtype2 = "facedir";
            ensure_node(srv, plant);
        }
        // Lets light and sun through, so a plant standing on dirt does not itself darken the cell
        // that the spreading rule measures.
        NodeDef tall = plain("test:tall_grass", {{"grass", 1}, {"snappy", 3}});
        tall.drawtype = "plantlike";
        tall.paramtype = "light";
        tall.sunlight_propagates = true;
        tall.walkable = false;
        ensure_node(srv, tall);
        // Copies the light properties of the tall grass but replaces the whole group list, so this
        // kind is in dry_grass and not in grass; the two must lead to different covers.
        NodeDef dry = tall;
        dry.name = "test:dry_grass";
        dry.groups = {{"dry_grass", 1}, {"snappy", 3}};
        ensure_node(srv, dry);
        // Has no soil, sand, water or cover group, so the ground around a test cell can't satisfy
        // a rule by accident.
        ensure_node(srv, plain("test:floor", {{"cracky", 3}}));

        // Loads more than is filled: the floor and air span -12 to 12 sideways, and the loaded
        // area reaches at least -16 to 15, so cells next to the edge of the floor can still be
        // read.
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        g.fill(Pos{-12, -3, -12}, Pos{12, -1, 12}, "test:floor");
        g.fill(Pos{-12, 0, -12}, Pos{12, 14, 12}, "air");
        // Half of the day cycle is noon, which gives the open air full sunlight; cases marked as
        // sunlit depend on it and set no light of their own.
        srv.env().set_time_of_day(0.5);
    }

    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    // Returns the live package instance, so assigning to one of its rule members changes the
    // running game, as the replacement test does.
    Default& d() { return g.game().get<Default>(); }
    void put(Pos p, const std::string& name, uint8_t param2 = 0) {
        // A fatal assertion in a helper leaves only the helper. The calling test carries on with
        // the failure recorded, so later mismatches may just follow from a placement that failed.
        ASSERT_TRUE(w().set_node(p, Node{name, 0, param2})) << name;
    }
    std::string at(Pos p) { return w().get_node(p).name; }
    // Finds an action by its label and gives a pointer into the environment's own list, or nullptr
    // if there is none; callers assert on it before use.
    const PeriodicAction* abm(const std::string& label) {
        for (const PeriodicAction& a : s().env().abms())
            if (a.label == label) return &a;
        return nullptr;
    }
    // Runs the periodic action's own callback on one cell, as the platform does when the
    // chance falls on it.
    void run_abm_on(const std::string& label, Pos p) {
        const PeriodicAction* a = abm(label);
        ASSERT_TRUE(a) << label;
        // Interval, chance and neighbour list play no part in this direct call. Whatever stops the
        // rule here is the rule's own check, which makes single-cell tests deterministic.
        a->action(p, w().get_node(p), 0, 0);
    }

    TestGame g{{.packages = {"default"}}};
};

// --- the table of periodic actions ------------------------------------------------------

TEST_F(WorldRulesTest, TheSixPeriodicActionsAreRegisteredAsTheirRows) {
    struct Row {
        const char* label;
        std::vector<std::string> nodenames, neighbors;
        double interval;
        int chance;
        bool catch_up;
    };
    // Names are compared as ordered lists, so reordering a row's nodes or neighbours in the
    // package fails the test as surely as adding one.
    const Row rows[] = {
        {"Lava cooling", {"default:lava_source", "default:lava_flowing"},
         {"group:cools_lava", "group:water"}, 2, 2, false},
        {"Grow cactus", {"default:cactus"}, {"group:sand"}, 12, 83, true},
        {"Grow papyrus", {"default:papyrus"},
         {"default:dirt", "default:dirt_with_grass", "default:dirt_with_dry_grass",
          "default:dirt_with_rainforest_litter", "default:dry_dirt",
          "default:dry_dirt_with_dry_grass"},
         14, 71, true},
        {"Grass spread", {"default:dirt"},
         {"air", "group:grass", "group:dry_grass", "default:snow"}, 6, 50, false},
        {"Grass covered", {"group:spreading_dirt_type", "default:dry_dirt_with_dry_grass"}, {}, 8,
         50, false},
        {"Moss growth",
         {"default:cobble", "stairs:slab_cobble", "stairs:stair_cobble",
          "stairs:stair_inner_cobble", "stairs:stair_outer_cobble", "walls:cobble"},
         {"group:water"}, 16, 200, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const PeriodicAction* a = abm(r.label);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->nodenames, r.nodenames);
        EXPECT_EQ(a->neighbors, r.neighbors);
        EXPECT_EQ(a->interval, r.interval);
        EXPECT_EQ(a->chance, r.chance);
        EXPECT_EQ(a->catch_up, r.catch_up);
    }
}

TEST_F(WorldRulesTest, ActionsCallTheRuleInTheTableAtTheMomentTheyRun) {
    // Replaced after loading: the registered actions must still reach the new rules.
    std::vector<std::string> calls;
    // The actions have to look the member up when they fire. If they had copied the function at
    // load time, these recorders would stay silent and calls would be empty.
    d().cool_lava = [&](Pos, const Node& n) { calls.push_back("cool " + n.name); };
    d().grow_cactus = [&](Pos, const Node& n) {
        calls.push_back("cactus " + n.name);
        return false;
    };
    d().grow_papyrus = [&](Pos, const Node& n) {
        calls.push_back("papyrus " + n.name);
        return false;
    };
    put({0, 0, 0}, "default:lava_source");
    put({2, 0, 0}, "default:cactus");
    put({4, 0, 0}, "default:papyrus");
    run_abm_on("Lava cooling", {0, 0, 0});
    run_abm_on("Grow cactus", {2, 0, 0});
    run_abm_on("Grow papyrus", {4, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"cool default:lava_source", "cactus default:cactus",
                                               "papyrus default:papyrus"}));
    // The recorder only notes the call, so lava that is still lava shows that the built-in cooling
    // did not run beside its replacement.
    EXPECT_EQ(at({0, 0, 0}), "default:lava_source");
}

// --- lava cooling -----------------------------------------------------------------------

TEST_F(WorldRulesTest, LavaNextToWaterOrIceCoolsWithTheHiss) {
    put({0, 0, 0}, "default:lava_source");
    put({1, 0, 0}, "default:water_source");
    // Starts with param2 = 3 so that the later check for 0 proves the flow level is not carried
    // over into the stone.
    put({5, 0, 0}, "default:lava_flowing", 3);
    put({5, 1, 0}, "default:ice");
    // The action has a chance of 2, so one pass may leave a cell untouched. Passes repeat until
    // both cells have turned, and the cap of 64 makes a broken rule fail instead of looping
    // forever.
    for (int i = 0; i < 64 && (at({0, 0, 0}) != "default:obsidian" ||
                               at({5, 0, 0}) != "default:stone");
         ++i)
        s().env().run_abm_now("Lava cooling");
    EXPECT_EQ(at({0, 0, 0}), "default:obsidian");
    EXPECT_EQ(at({5, 0, 0}), "default:stone");
    EXPECT_EQ(w().get_node({5, 0, 0}).param2, 0);
    std::vector<std::string> sounds;
    for (const Event& e : s().events().of_kind("sound")) sounds.push_back(e.text);
    // The cells may cool in either order, on different passes, so the sounds are sorted before
    // comparing. Exactly two entries also means that a cooled cell does not hiss again on later
    // passes.
    std::sort(sounds.begin(), sounds.end());
    EXPECT_EQ(sounds,
              (std::vector<std::string>{
                  "play -1 default_cool_lava gain=0.25 pos=(0,0,0) max_hear_distance=16 ephemeral",
                  "play -1 default_cool_lava gain=0.25 pos=(5,0,0) max_hear_distance=16 ephemeral"}));
}

struct LavaSetting {
    const char* value;  // nullptr: unset
    bool cools;
};

class LavaCoolingSetting : public ::testing::TestWithParam<LavaSetting> {};

// Builds its own game for each value, because the setting must be present while the package loads
// and decides whether to register the action. An unset value counts as on.
TEST_P(LavaCoolingSetting, OnlyAnExplicitFalseTurnsCoolingOff) {
    std::vector<std::pair<std::string, std::string>> settings;
    if (GetParam().value) settings.emplace_back("enable_lavacooling", GetParam().value);
    TestGame g({.packages = {"default"}, .settings = settings});
    bool registered = false;
    for (const PeriodicAction& a : g.server().env().abms())
        registered = registered || a.label == "Lava cooling";
    EXPECT_EQ(registered, GetParam().cools);
    // run_abm_now reports whether an action of that label exists, so it must agree with the scan
    // of the list above.
    EXPECT_EQ(g.server().env().run_abm_now("Lava cooling"), GetParam().cools);
}

INSTANTIATE_TEST_SUITE_P(Values, LavaCoolingSetting,
                         ::testing::Values(LavaSetting{nullptr, true}, LavaSetting{"true", true},
                                           LavaSetting{"false", false}));

// --- cactus and papyrus -----------------------------------------------------------------

TEST_F(WorldRulesTest, CactusGrowsOnlyFromTheFootOfAShortUprightColumnOnSand) {
    struct Case {
        const char* what;
        int height;
        const char* below;
        uint8_t param2;
        int light_on_top;  // -1: sunlit
        const char* on_top;
        bool grows;
    };
    // Each refusal differs from a growing case in one respect. The limits sit between neighbouring
    // values: height 3 grows to 4 but 4 stays, light 13 is enough but 12 is not, and param2 3 is
    // upright while 5 is tipped over.
    const Case cases[] = {
        {"3 on sand, lit air above", 3, "default:sand", 0, -1, "air", true},
        {"1 on sand", 1, "default:sand", 0, -1, "air", true},
        {"4 is the limit", 4, "default:sand", 0, -1, "air", false},
        {"lying on its side", 1, "default:sand", 5, -1, "air", false},
        {"facing 3 still stands", 1, "default:sand", 3, -1, "air", true},
        {"on dirt", 1, "default:dirt", 0, -1, "air", false},
        {"light 12 on top", 2, "default:sand", 0, 12, "air", false},
        {"light 13 on top", 2, "default:sand", 0, 13, "air", true},
        {"blocked", 2, "default:sand", 0, -1, "default:stone", false},
    };
    int x = -10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The foot is at y = 1 because the ground under test goes at y = 0, on top of the floor.
        // Stepping x by 2 leaves an empty column between cases.
        const Pos foot{x, 1, 0};
        x += 2;
        put(foot.below(), c.below);
        for (int i = 0; i < c.height; ++i) put(foot + Pos{0, i, 0}, "default:cactus", c.param2);
        // The first cell above the column, where growth would go. With height 3 and the foot at y
        // = 1 the cactus fills y = 1 to 3, so top is y = 4.
        const Pos top = foot + Pos{0, c.height, 0};
        if (std::string(c.on_top) != "air") put(top, c.on_top);
        if (c.light_on_top >= 0) s().lighting().set_light_override(top, c.light_on_top);
        EXPECT_EQ(d().grow_cactus(foot, w().get_node(foot)), c.grows);
        // The map is checked along with the return value: a refusal must also leave the top cell
        // as it was, including the stone of the blocked case.
        EXPECT_EQ(at(top), c.grows ? "default:cactus" : c.on_top);
    }
}

TEST_F(WorldRulesTest, CactusBesideSandButStandingOnOtherGroundStaysPut) {
    put({0, 0, 0}, "default:cactus");
    put({1, 0, 0}, "default:sand");  // the neighbour the action asks for
    // The sand at the side satisfies the action's neighbour list, which does not say on which side
    // the sand lies. The rule itself therefore has to look at the cell below, here plain floor.
    EXPECT_FALSE(d().grow_cactus({0, 0, 0}, w().get_node({0, 0, 0})));
    run_abm_on("Grow cactus", {0, 0, 0});
    EXPECT_EQ(at({0, 1, 0}), "air");
}

TEST_F(WorldRulesTest, PapyrusNeedsOneOfItsDirtsAndWaterWithinThreeCellsOfIt) {
    struct Case {
        const char* what;
        const char* soil;
        int water_dx;  // water at soil + (dx, 0, 0); 0: none
        int height;
        bool grows;
    };
    // Soil is matched by kind, not by group: dirt with snow is refused with water right beside it.
    // Water counts at a distance of 3 and no longer at 4, measured from the soil and not from the
    // plant.
    const Case cases[] = {
        {"dry dirt, water 3 away", "default:dry_dirt", 3, 1, true},
        {"dry dirt, water 4 away", "default:dry_dirt", 4, 1, false},
        {"dirt, water beside", "default:dirt", 1, 3, true},
        {"dirt with snow", "default:dirt_with_snow", 1, 1, false},
        {"sand", "default:sand", 1, 1, false},
        {"column of 4", "default:dirt_with_grass", 1, 4, false},
    };
    int z = -10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pos soil{0, -1, z};
        // Water counts up to three cells away, so rows four apart in z keep one case's water out
        // of reach of the next case's soil.
        z += 4;
        put(soil, c.soil);
        if (c.water_dx != 0) put(soil + Pos{c.water_dx, 0, 0}, "default:water_source");
        for (int i = 0; i < c.height; ++i) put(soil + Pos{0, 1 + i, 0}, "default:papyrus");
        const Pos base = soil.above();
        EXPECT_EQ(d().grow_papyrus(base, w().get_node(base)), c.grows);
        EXPECT_EQ(at(base + Pos{0, c.height, 0}), c.grows ? "default:papyrus" : "air");
    }
}

TEST_F(WorldRulesTest, PapyrusInTheDarkDoesNotGrow) {
    put({0, -1, 0}, "default:dirt");
    put({1, -1, 0}, "default:water_source");
    put({0, 0, 0}, "default:papyrus");
    // The light that counts is that of the cell the plant would grow into. Both calls use the same
    // column, so the refusal at 12 must leave it unchanged for the growth at 13.
    s().lighting().set_light_override({0, 1, 0}, 12);
    EXPECT_FALSE(d().grow_papyrus({0, 0, 0}, w().get_node({0, 0, 0})));
    s().lighting().set_light_override({0, 1, 0}, 13);
    EXPECT_TRUE(d().grow_papyrus({0, 0, 0}, w().get_node({0, 0, 0})));
}

// --- digging a column -------------------------------------------------------------------

class DigUpTest : public WorldRulesTest {
protected:
    DigUpTest() {
        Registry& reg = s().registry();
        {
            PackageScope scope(reg);
            NodeDef stalk = plain("test:stalk", {{"snappy", 3}});
            // Hands each dug cell on to dig_up, which digs the same kind above; that dig fires
            // this callback again, and so the column is consumed cell by cell. The captured
            // fixture owns the game that holds this definition.
            stalk.after_dig_node = [this](Pos p, const Node& n, const NodeMeta&, const ObjectRef& who) {
                d().dig_up(p, n, who);
            };
            reg.register_node(stalk);
            ItemDef knife;
            knife.name = "test:knife";
            ToolCapabilities caps;
            // Covers snappy, the stalk's group, with a limited number of uses, so each dig leaves
            // measurable wear on the knife.
            caps.groupcaps["snappy"] = GroupCap{{{1, 0}, {2, 0}, {3, 0}}, 10, 3};
            knife.tool_capabilities = caps;
            reg.register_tool(knife);
        }
        ann = g.join("ann");
        ann.set_pos(Vec3{0, 0, -2});
        ann.set_wielded_item(ItemStack("test:knife"));
    }
    // Sums the counts over all stacks of the name, so the result does not depend on how the drops
    // were merged into slots.
    uint32_t in_main(const std::string& name) {
        uint32_t n = 0;
        for (const ItemStack& st : ann.get_inventory()->get_list("main"))
            if (st.name() == name) n += st.count();
        return n;
    }
    ObjectRef ann;
};

TEST_F(DigUpTest, DiggingTheFootDigsTheColumnBottomUpWithEachDropAndTheToolsWear) {
    // A lone stalk is dug first to measure the wear of one dig. It also leaves one stalk in the
    // inventory, which is why the total below is 4 and not 3.
    put({2, 0, 0}, "test:stalk");
    ASSERT_TRUE(s().actions().dig("ann", {2, 0, 0}));
    const uint32_t one_dig = ann.get_wielded_item().wear();
    ASSERT_GT(one_dig, 0u);
    for (int y = 0; y < 3; ++y) put({0, y, 0}, "test:stalk");
    put({0, 3, 0}, "default:stone");
    std::vector<int> order;
    // Registered after the trial dig, so only the column's cells are recorded.
    s().callbacks().register_on_dignode(
        [&](Pos p, const Node&, const ObjectRef&) { order.push_back(p.y); });
    ASSERT_TRUE(s().actions().dig("ann", {0, 0, 0}));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(at({0, y, 0}), "air") << y;
    EXPECT_EQ(at({0, 3, 0}), "default:stone");
    EXPECT_EQ(in_main("test:stalk"), 4u);
    // The dig handlers of each cell run after its after-dig callback, which digs the cell
    // above: the top's handlers come first.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    // Each of the three digs wore the tool.
    EXPECT_GT(ann.get_wielded_item().wear(), 3 * one_dig);
}

TEST_F(DigUpTest, AProtectedCellStopsTheColumnAndNoDiggerDigsNothingAbove) {
    for (int y = 0; y < 3; ++y) put({0, y, 0}, "test:stalk");
    // Only the middle cell is protected, and only from ann. The top cell is free to dig, yet it
    // stays, because the chain passes from cell to cell and ends at the first one refused.
    s().routines().is_protected = [](Pos p, const std::string& name) {
        return p == Pos{0, 1, 0} && name == "ann";
    };
    ASSERT_TRUE(s().actions().dig("ann", {0, 0, 0}));
    EXPECT_EQ(at({0, 0, 0}), "air");
    EXPECT_EQ(at({0, 1, 0}), "test:stalk");
    EXPECT_EQ(at({0, 2, 0}), "test:stalk");

    // The foot is already air, so the call passes the old node by hand, as an after-dig callback
    // would. The empty reference stands for no digger, and the matching stalk above must stay.
    d().dig_up({0, 0, 0}, Node{"test:stalk"}, ObjectRef());
    EXPECT_EQ(at({0, 1, 0}), "test:stalk");
}

// The plain papyrus of the base fixture has no after-dig callback, so the column coming down shows
// that the package's own papyrus is wired to dig upwards.
TEST_F(DigUpTest, ThePapyrusDigsItsColumn) {
    put({0, -1, 0}, "default:dirt");
    for (int y = 0; y < 3; ++y) put({0, y, 0}, "default:papyrus");
    ASSERT_TRUE(s().actions().dig("ann", {0, 0, 0}));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(at({0, y, 0}), "air") << y;
    EXPECT_EQ(in_main("default:papyrus"), 3u);
}

// --- dirt cover and moss ----------------------------------------------------------------

TEST_F(WorldRulesTest, BareDirtTakesTheCoverOfItsSurroundingsInTheLight) {
    struct Case {
        const char* what;
        const char* neighbour;  // beside the dirt, or nullptr
        const char* on_top;     // nullptr: air
        int light_above;        // -1: sunlit
        const char* becomes;
    };
    // The order of the checks shows in the third row: a neighbour's cover is taken before any
    // plant or snow on top is considered. The light limit is the same as for growth, with 12
    // refused and 13 enough.
    const Case cases[] = {
        {"light 12", "default:dirt_with_grass", nullptr, 12, "default:dirt"},
        {"light 13, grass beside", "default:dirt_with_grass", nullptr, 13, "default:dirt_with_grass"},
        {"snowy beside wins over a grass plant on top", "default:dirt_with_snow", "test:tall_grass",
         -1, "default:dirt_with_snow"},
        {"snow on top", nullptr, "default:snow", -1, "default:dirt_with_snow"},
        {"grass plant on top", nullptr, "test:tall_grass", -1, "default:dirt_with_grass"},
        {"dry grass on top", nullptr, "test:dry_grass", -1, "default:dirt_with_dry_grass"},
        {"nothing around", nullptr, nullptr, -1, "default:dirt"},
    };
    int x = -10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pos dirt{x, -1, 0};
        // A neighbour sits at x + 1 and the next dirt at x + 3, so it is two cells away from that
        // dirt and not adjacent to it.
        x += 3;
        put(dirt, "default:dirt");
        if (c.neighbour) put(dirt + Pos{1, 0, 0}, c.neighbour);
        if (c.on_top) put(dirt.above(), c.on_top);
        if (c.light_above >= 0) s().lighting().set_light_override(dirt.above(), c.light_above);
        run_abm_on("Grass spread", dirt);
        EXPECT_EQ(at(dirt), c.becomes);
    }
}

TEST_F(WorldRulesTest, CoverGoesUnderSolidBlocksAndLiquidsButNotUnderGlass) {
    NodeDef glass = *s().registry().find_node("default:glass");
    // The glass row means something only if glass passes light, so this precondition is asserted
    // first; otherwise a wrong definition would look like a wrong rule.
    ASSERT_TRUE(glass.sunlight_propagates || glass.paramtype == "light")
        << "glass lets light through";
    struct Case {
        const char* cover;
        const char* above;
        const char* becomes;
    };
    // Cover is lost under a liquid or a block that stops light, and kept under glass, snow or air.
    // Dry dirt falls back to dry dirt, the other covers to plain dirt.
    const Case cases[] = {
        {"default:dirt_with_grass", "default:water_source", "default:dirt"},
        {"default:dirt_with_grass", "default:glass", "default:dirt_with_grass"},
        {"default:dirt_with_grass", "default:stone", "default:dirt"},
        {"default:dirt_with_snow", "default:snow", "default:dirt_with_snow"},
        {"default:dry_dirt_with_dry_grass", "default:stone", "default:dry_dirt"},
        {"default:dirt_with_grass", "air", "default:dirt_with_grass"},
    };
    int x = -10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cover) + " under " + c.above);
        const Pos p{x, -1, 0};
        x += 2;
        put(p, c.cover);
        if (std::string(c.above) != "air") put(p.above(), c.above);
        run_abm_on("Grass covered", p);
        EXPECT_EQ(at(p), c.becomes);
    }
}

TEST_F(WorldRulesTest, CoverStaysWhenTheCellAboveIsNotLoadedOrOfAnUnknownKind) {
    int y = 0;
    while (w().get_node_or_nil({0, y + 1, 0})) ++y;
    // Found by climbing instead of being written as a number, so the test does not depend on how
    // far above the requested area the world really loaded.
    const Pos top{0, y, 0};  // the highest loaded cell of the column
    put(top, "default:dirt_with_grass");
    ASSERT_FALSE(w().get_node_or_nil(top.above()));
    run_abm_on("Grass covered", top);
    EXPECT_EQ(at(top), "default:dirt_with_grass");

    // A block of a kind no package registers (left by a package now gone) above.
    const Pos p{3, -1, 0};
    put(p, "default:dirt_with_grass");
    // Written raw with an id made for a stored name, since this kind has no definition. The
    // assertion after it confirms that the map yields a name the registry can't resolve, the case
    // in which the rule must leave the cover alone.
    ASSERT_TRUE(w().set_raw(p.above(), MapNode{s().registry().id_for_stored_name("gone:block"),
                                              0, 0}));
    ASSERT_EQ(s().registry().find_node(at(p.above())), nullptr);
    run_abm_on("Grass covered", p);
    EXPECT_EQ(at(p), "default:dirt_with_grass");
}

TEST_F(WorldRulesTest, CobblestoneTurnsMossyKeepingItsFacing) {
    // Only the default package is loaded, so the stair kinds named by the moss action are supplied
    // here, both the plain one and the mossy one it turns into.
    for (const char* name : {"stairs:stair_cobble", "stairs:stair_mossycobble"}) {
        NodeDef stair = plain(name, {{"cracky", 3}});
        stair.paramtype2 = "facedir";
        ensure_node(s(), stair);
    }
    put({0, 0, 0}, "stairs:stair_cobble", 7);
    put({3, 0, 0}, "default:cobble");
    run_abm_on("Moss growth", {0, 0, 0});
    run_abm_on("Moss growth", {3, 0, 0});
    // Compares the whole node, so the facing 7 has to survive the change of kind.
    EXPECT_EQ(w().get_node({0, 0, 0}), (Node{"stairs:stair_mossycobble", 0, 7}));
    EXPECT_EQ(at({3, 0, 0}), "default:mossycobble");
}

// --- inventory drops --------------------------------------------------------------------

TEST_F(WorldRulesTest, InventoryDropsAppendTheFilledSlotsInOrder) {
    put({0, 0, 0}, "default:stone");
    Inventory& inv = w().get_meta({0, 0, 0}).inventory();
    inv.set_size("main", 8);
    // Carries wear and a metadata note, so comparing the whole stack later shows that a drop is
    // the full stack and not just its name and count.
    ItemStack worn("default:stone", 1, 500);
    worn.meta().set_string("note", "kept");
    inv.set_stack("main", 2, ItemStack("default:cobble", 7));
    inv.set_stack("main", 5, worn);
    // Starts with one item already in the list, to show that drops are appended after it and that
    // nothing is cleared. The six empty slots must add no entries, which gives 1 + 2 = 3.
    std::vector<ItemStack> drops{ItemStack("default:dirt")};
    d().get_inventory_drops({0, 0, 0}, "main", drops);
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0], ItemStack("default:dirt"));
    EXPECT_EQ(drops[1], ItemStack("default:cobble", 7));
    EXPECT_EQ(drops[2], worn);

    // A missing list or a cell without metadata adds nothing.
    d().get_inventory_drops({0, 0, 0}, "other", drops);
    d().get_inventory_drops({4, 0, 0}, "main", drops);
    EXPECT_EQ(drops.size(), 3u);
}

}  // namespace
}  // namespace tessera
