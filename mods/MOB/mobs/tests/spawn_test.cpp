// Spawn rules: the three forms, the per-kind setting, the checks of the spawn action, add_mob.
#include <cmath>

#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

const std::vector<std::string> kGrass = {"default:dirt_with_grass"};

// A grass field by day with ann standing 14 cells off, outside the no-spawn range of the cells
// near the middle but well inside the counted area.
class SpawnTest : public MobTest {
protected:
    explicit SpawnTest(std::vector<std::pair<std::string, std::string>> settings = {})
        : MobTest(std::move(settings)) {
        g.fill({-8, -1, -8}, {8, -1, 8}, "default:dirt_with_grass");
        player.set_pos({0, -0.5, 14});
        server().env().set_time_of_day(0.5);
    }

    const PeriodicAction* abm(const std::string& label) {
        for (const PeriodicAction& a : server().env().abms())
            if (a.label == label) return &a;
        return nullptr;
    }
    // Runs the rule of `kind` at the block `pos` with `wider` objects around.
    void run(const std::string& kind, Pos pos = {0, -1, 0}, int wider = 0) {
        const PeriodicAction* a = abm(kind + " spawning");
        ASSERT_NE(a, nullptr);
        a->action(pos, Node{"default:dirt_with_grass"}, 0, wider);
    }
    int count(const std::string& kind) {
        int n = 0;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == kind) ++n;
        return n;
    }
    void rule(const std::string& kind, std::optional<bool> day = std::nullopt, double aoc = 5) {
        mobs().spawn_specific(kind, kGrass, {"air"}, 0, 15, 30, 100, aoc, -31000, 31000, day);
    }
};

TEST_F(SpawnTest, TheOlderFormPutsMaximumLightFirstAndTakesItsDefaults) {
    define("test:cow", test_def());
    mobs().register_spawn("test:cow", kGrass, 20, 10, 3000, 1, 31000, true);
    const PeriodicAction* a = abm("test:cow spawning");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->interval, 30);
    EXPECT_EQ(a->chance, 3000);
    EXPECT_FALSE(a->catch_up);
    EXPECT_EQ(a->neighbors, std::vector<std::string>{"air"});
    EXPECT_EQ(a->nodenames, kGrass);
    EXPECT_EQ(mobs().spawning_mobs["test:cow"].get("aoc").as_number(), 1);
    // Light 10 to 15 by day: the lit field spawns, a dark cell does not.
    run("test:cow");
    EXPECT_EQ(count("test:cow"), 1);

    // The table form and its defaults.
    define("test:pig", test_def());
    MobSpawnDef d;
    d.name = "test:pig";
    mobs().spawn(d);
    a = abm("test:pig spawning");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nodenames, (std::vector<std::string>{"group:soil", "group:stone"}));
    EXPECT_EQ(a->chance, 5000);
    EXPECT_EQ(a->interval, 30);
    EXPECT_EQ(mobs().spawning_mobs["test:pig"].get("aoc").as_number(), 1);
}

TEST_F(SpawnTest, NothingForAnUnknownKind) {
    mobs().register_spawn("test:nobody", kGrass, 15, 0, 100, 1, 31000, std::nullopt);
    EXPECT_EQ(abm("test:nobody spawning"), nullptr);
    EXPECT_FALSE(server().setting_table().declared("test:nobody"));
}

class SpawnOffTest : public SpawnTest {
protected:
    SpawnOffTest() : SpawnTest({{"mobs_spawn", "false"}}) {}
};

TEST_F(SpawnOffTest, NothingWhileSpawningIsOff) {
    define("test:cow", test_def());
    rule("test:cow");
    EXPECT_EQ(abm("test:cow spawning"), nullptr);
}

struct SettingCase {
    const char* text;
    double chance;  // the rule's 3000 and 4 when the text changes nothing
    double aoc;
    bool disabled;
};

TEST(SpawnSetting, TheKindsSettingChangesChanceAndCount) {
    // text          chance  count  off
    const SettingCase cases[] = {
        {"3000",      3000,   4,     false},
        {"200",       200,    4,     false},
        {"200,2",     200,    2,     false},
        {",5",        5,      4,     false},
        {"7,,9",      7,      9,     false},
        {"0",         0,      4,     true},
        {"0,3",       0,      3,     true},
        {"x",         3000,   4,     false},
        {"-5,-1",     3000,   4,     false},
        {"inf,nan",   3000,   4,     false},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.text);
        TestGame g({.packages = {"default", "mobs"}, .settings = {{"test:cow", c.text}}});
        g.arena("default:dirt_with_grass", 2);
        Mobs& m = g.game().get<Mobs>();
        {
            PackageScope scope(g.server().registry());
            m.register_mob("test:cow", test_def());
        }
        m.spawn_specific("test:cow", kGrass, {"air"}, 0, 15, 30, 3000, 4, -31000, 31000,
                         std::nullopt);
        const PeriodicAction* a = nullptr;
        for (const PeriodicAction& x : g.server().env().abms())
            if (x.label == "test:cow spawning") a = &x;
        EXPECT_TRUE(g.server().setting_table().declared("test:cow"));
        if (c.disabled) {
            EXPECT_EQ(a, nullptr);
            EXPECT_TRUE(g.logged("[mobs] test:cow has spawning disabled"));
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->chance, c.chance);
        EXPECT_EQ(m.spawning_mobs["test:cow"].get("aoc").as_number(), c.aoc);
        char line[120];
        std::snprintf(line, sizeof line, "[mobs] Chance setting for test:cow changed to %g (total: %g)",
                      c.chance, c.aoc);
        EXPECT_TRUE(g.logged(line)) << line;
    }
}

TEST(SpawnSetting, WithoutTheKeyNothingIsLoggedAndTheMultiplierRoundsToAWholeChance) {
    struct Case {
        const char* multiplier;
        int chance;
    };
    // multiplier  chance of 3000
    const Case cases[] = {{"1", 3000}, {"0.5", 1500}, {"0.3333", 1000}, {"0.0001", 1}, {"0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplier);
        TestGame g({.packages = {"default", "mobs"},
                    .settings = {{"mob_chance_multiplier", c.multiplier}}});
        Mobs& m = g.game().get<Mobs>();
        {
            PackageScope scope(g.server().registry());
            m.register_mob("test:cow", test_def());
        }
        m.register_spawn("test:cow", kGrass, 15, 0, 3000, 1, 31000, std::nullopt);
        ASSERT_FALSE(g.server().env().abms().empty());
        EXPECT_EQ(g.server().env().abms().back().chance, c.chance);
        EXPECT_FALSE(g.logged("Chance setting"));
    }
}

TEST_F(SpawnTest, TheLastRulesCountIsKept) {
    define("test:cow", test_def());
    rule("test:cow", std::nullopt, 3);
    rule("test:cow", std::nullopt, 1);
    EXPECT_EQ(mobs().spawning_mobs["test:cow"].get("aoc").as_number(), 1);
    run("test:cow");
    run("test:cow", {3, -1, 3});
    EXPECT_EQ(count("test:cow"), 1);  // each rule keeps its own count of 3 and 1
}

TEST_F(SpawnTest, DayIsStrictlyBetween4500And19500) {
    define("test:day", test_def());
    define("test:night", test_def());
    rule("test:day", true);
    rule("test:night", false);
    struct Case {
        double tod;
        bool day;
    };
    // time of day (of 1)  day
    const Case cases[] = {{0.1875, false}, {0.18755, true}, {0.5, true},
                          {0.8125, false}, {0.81245, true}, {0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tod);
        for (const ObjectRef& o : server().objects().all_objects())
            if (!o.is_player()) o.remove();
        server().env().set_time_of_day(c.tod);
        // Light does not stand in the way: the rule takes 0 to 15.
        run("test:day");
        run("test:night");
        EXPECT_EQ(count("test:day"), c.day ? 1 : 0);
        EXPECT_EQ(count("test:night"), c.day ? 0 : 1);
    }
}

TEST_F(SpawnTest, ThePlayersTheCountsAndTheVetoDecide) {
    define("test:cow", test_def());
    rule("test:cow", std::nullopt, 2);
    // Objects of the wider area at the limit refuse; one fewer does not.
    run("test:cow", {0, -1, 0}, 99);
    EXPECT_EQ(count("test:cow"), 0);
    run("test:cow", {0, -1, 0}, 98);
    EXPECT_EQ(count("test:cow"), 1);
    // The hook's true stops the spawn.
    int asked = 0;
    mobs().spawn_dez_check = [&](Pos, const Node& node, const std::string& name) {
        ++asked;
        EXPECT_EQ(node.name, "default:dirt_with_grass");
        EXPECT_EQ(name, "test:cow");
        return true;
    };
    run("test:cow", {3, -1, 0});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count("test:cow"), 1);
    mobs().spawn_dez_check = [](Pos, const Node&, const std::string&) { return false; };
    // Two of the kind in the counted area: no third.
    run("test:cow", {3, -1, 0});
    run("test:cow", {-3, -1, 0});
    EXPECT_EQ(count("test:cow"), 2);
}

TEST_F(SpawnTest, NoSpawnNearAPlayerOrWithoutOneInTheArea) {
    define("test:cow", test_def());
    rule("test:cow");
    // ann 12 cells from the spawn cell: within the no-spawn range.
    player.set_pos({0, 0, 12});
    run("test:cow");
    EXPECT_EQ(count("test:cow"), 0);
    player.set_pos({0, 0, 12.5});
    run("test:cow");
    EXPECT_EQ(count("test:cow"), 1);
    // Beyond twice the active range (2 x 16 x 4 = 128): nobody to spawn for.
    player.set_pos({0, 0, 140});
    run("test:cow", {3, -1, 3});
    EXPECT_EQ(count("test:cow"), 1);
}

TEST_F(SpawnTest, LightMustBeKnownAndInRange) {
    define("test:cow", test_def());
    mobs().spawn_specific("test:cow", kGrass, {"air"}, 14, 15, 30, 100, 5, -31000, 31000,
                          std::nullopt);
    // A roofed cell is dark.
    g.fill({2, 0, 0}, {2, 0, 0}, "air");
    g.fill({2, 2, 0}, {2, 2, 0}, "default:stone");
    g.fill({1, 0, 0}, {1, 1, 0}, "default:stone");
    g.fill({3, 0, 0}, {3, 1, 0}, "default:stone");
    g.fill({2, 0, -1}, {2, 1, -1}, "default:stone");
    g.fill({2, 0, 1}, {2, 1, 1}, "default:stone");
    run("test:cow", {2, -1, 0});
    EXPECT_EQ(count("test:cow"), 0);
    // Beyond the loaded map the light is not known.
    run("test:cow", {0, 199, 0});
    EXPECT_EQ(count("test:cow"), 0);
    run("test:cow", {-3, -1, -3});
    EXPECT_EQ(count("test:cow"), 1);
}

TEST_F(SpawnTest, HeightRangeIsOfTheCellAbove) {
    define("test:cow", test_def());
    mobs().spawn_specific("test:cow", kGrass, {"air"}, 0, 15, 30, 100, 5, 1, 31000, std::nullopt);
    run("test:cow");  // the cell above is at 0
    EXPECT_EQ(count("test:cow"), 0);
    mobs().spawn_specific("test:cow", kGrass, {"air"}, 0, 15, 30, 100, 5, -31000, 0, std::nullopt);
    server().env().abms().back().action({0, -1, 0}, Node{"default:dirt_with_grass"}, 0, 0);
    EXPECT_EQ(count("test:cow"), 1);
}

TEST_F(SpawnTest, RoomForTheBoxOfOddAndEvenWidths) {
    struct Case {
        double half;     // half of the box's width in x and z
        Pos wall;        // a stone block near the spawn cell (0, 0, 0)
        bool spawns;
        double x;        // where it is placed
    };
    // half  wall         spawns  x
    const Case cases[] = {
        {0.35, {1, 0, 0},  true,  0},    // width 1: only the cell
        {0.35, {0, 1, 0},  false, 0},    // ... and the one above (box 1.8 high)
        {0.35, {0, 2, 0},  true,  0},
        {1.0,  {1, 0, 0},  false, 0.5},  // width 2: x and x + 1
        {1.0,  {-1, 0, 0}, true,  0.5},
        {1.0,  {0, 0, -1}, true,  0.5},
        {1.0,  {0, 0, 1},  false, 0.5},
        {1.5,  {-1, 0, 0}, false, 0},    // width 3: x - 1 to x + 1
        {1.5,  {2, 0, 0},  true,  0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string kind = "test:box" + std::to_string(n++);
        MobDef d = test_def();
        d.fields["collisionbox"] = box_of(-c.half, -1.0, -c.half, c.half, 0.8, c.half);
        define(kind, d);
        rule(kind);
        g.fill(c.wall, c.wall, "default:stone");
        run(kind);
        g.fill(c.wall, c.wall, "air");
        ASSERT_EQ(count(kind), c.spawns ? 1 : 0);
        if (!c.spawns) continue;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == kind) {
                // Half a cell above the spawn cell, which is the one above the block.
                EXPECT_NEAR(o.get_pos()->x, c.x, 1e-9);
                EXPECT_NEAR(o.get_pos()->z, c.x, 1e-9);
                EXPECT_NEAR(o.get_pos()->y, 0.5, 1e-9);
                o.remove();
            }
    }
}

TEST_F(SpawnTest, OnSpawnOnlyForACreatedCreature) {
    MobDef d = test_def();
    define("test:cow", d);
    MobDef gone = test_def("monster");
    define("test:gone", gone);
    int calls = 0;
    Vec3 where;
    auto hook = [&](Mob& m, Vec3 at) {
        ++calls;
        where = at;
        EXPECT_EQ(m.kind().name, "test:cow");
    };
    mobs().spawn_specific("test:cow", kGrass, {"air"}, 0, 15, 30, 100, 5, -31000, 31000,
                          std::nullopt, hook);
    run("test:cow");
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(where.y, 0.5, 1e-9);
    // A monster in peaceful mode removes itself as it starts: no call.
    mobs().settings.only_peaceful_mobs = true;
    mobs().spawn_specific("test:gone", kGrass, {"air"}, 0, 15, 30, 100, 5, -31000, 31000,
                          std::nullopt, hook);
    run("test:gone");
    EXPECT_EQ(calls, 1);
}

TEST_F(SpawnTest, AddMobChecksTheLimitsAndMakesChildOwnerAndTag) {
    define("test:cow", test_def());
    // No rule: the count limit is 1.
    std::optional<Mob*> a = mobs().add_mob({0, 0, 0}, {.name = "test:cow"});
    ASSERT_TRUE(a && *a);
    EXPECT_FALSE(mobs().add_mob({1, 0, 0}, {.name = "test:cow"}));
    // ignore_count passes the count, never the need of a player.
    a = mobs().add_mob({1, 0, 0}, {.name = "test:cow",
                                   .child = true,
                                   .owner = "ann",
                                   .nametag = std::string(63, 'a') + "\xC3\xA9",
                                   .ignore_count = true});
    ASSERT_TRUE(a && *a);
    Mob& m = **a;
    EXPECT_TRUE(m.flag("child"));
    EXPECT_TRUE(m.flag("tamed"));
    EXPECT_EQ(m.text("owner"), "ann");
    // 65 bytes: cut before the two-byte character, never inside it.
    EXPECT_EQ(m.text("nametag"), std::string(63, 'a'));
    EXPECT_EQ(m.object().properties()->nametag, std::string(63, 'a'));
    EXPECT_NEAR(m.object().properties()->visual_size.x, 0.5, 1e-9);
    EXPECT_NEAR(m.object().properties()->collisionbox[4], 0.25, 1e-9);
    player.set_pos({0, 0, 200});
    EXPECT_FALSE(mobs().add_mob({2, 0, 0}, {.name = "test:cow", .ignore_count = true}));
    player.set_pos({0, 0, 14});
    EXPECT_FALSE(mobs().add_mob({2, 0, 0}, {.name = "test:nobody", .ignore_count = true}));
    // The active limit holds over ignore_count.
    mobs().settings.mob_active_limit = 1;
    mobs().active_mobs = 1;
    EXPECT_FALSE(mobs().add_mob({2, 0, 0}, {.name = "test:cow", .ignore_count = true}));
}

TEST(CutUtf8, CutsAtTheLastWholeCharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    };
    const Case cases[] = {
        {"abc", 64, "abc"},
        {std::string(70, 'x'), 64, std::string(64, 'x')},
        {"ab\xE2\x82\xAC", 4, "ab"},           // a three-byte character over the end
        {"ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
        {"\xF0\x9F\x90\x91\xF0\x9F\x90\x91", 7, "\xF0\x9F\x90\x91"},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_utf8(c.text, c.max), c.want) << c.text;
}

TEST_F(SpawnTest, ALoadTimeRuleRunsOnceOnAStoredSection) {
    define("test:cow", test_def());
    mobs().spawn_specific("test:cow", kGrass, {"air"}, 0, 15, 30, 1, 5, -31000, 31000,
                          std::nullopt, {}, true);
    EXPECT_EQ(abm("test:cow spawning"), nullptr);
    const LoadAction* l = nullptr;
    for (const LoadAction& x : server().env().lbms())
        if (x.name == "test:cow_spawning") l = &x;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->label, "test:cow spawning");
    EXPECT_FALSE(l->run_at_every_load);
    // The section holding the field, as storage puts it back, stored before the rule existed.
    g.step(1);
    server().env().on_section_loaded({0, -1, 0}, 0);
    g.step(0.1);
    // A chance of 1: each grass block next to air tries, the count limit of 5 stops it.
    EXPECT_EQ(count("test:cow"), 5);
}

}  // namespace
}  // namespace tessera::mobs
