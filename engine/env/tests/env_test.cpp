#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/env/active_area.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// An action on every cell of the kinds, each step, with no catching up.
PeriodicAction each_step(const char* label, std::vector<std::string> nodenames,
                         std::function<void(Pos, const Node&, int, int)> action) {
    PeriodicAction a;
    a.label = label;
    a.nodenames = std::move(nodenames);
    a.interval = 1;
    a.chance = 1;
    a.catch_up = false;
    a.action = std::move(action);
    return a;
}

class EnvTest : public ::testing::Test {
protected:
    EnvTest() : world(reg, log), env(world, log) {
        for (const char* name : {"test:dirt", "test:grass", "test:water", "test:stone", "test:old"}) {
            NodeDef d;
            d.name = name;
            if (std::string(name) == "test:water") d.groups = {{"water", 1}};
            if (std::string(name) == "test:grass") d.groups = {{"spreading", 1}};
            reg.register_node(d);
        }
        NodeDef clock;
        clock.name = "test:clock";
        clock.on_timer = [this](Pos p, double elapsed) {
            timer_calls.push_back({p, elapsed, env.game_time()});
            return restart;
        };
        reg.register_node(clock);
        world.ensure_section({0, 0, 0});
    }

    void put(Pos p, const char* name) { ASSERT_TRUE(world.set_raw(p, *world.to_map_node({name}))); }

    struct TimerCall {
        Pos pos;
        double elapsed;
        double at;
    };

    Registry reg;
    Logger log;
    World world;
    Env env;
    std::vector<TimerCall> timer_calls;
    bool restart = false;
};

// --- step order, hooks, delayed calls ------------------------------------------------------

TEST_F(EnvTest, OneStepRunsItsPartsInTheDocumentedOrder) {
    std::vector<std::string> order;
    put({1, 1, 1}, "test:dirt");
    put({2, 2, 2}, "test:clock");
    world.get_node_timer({2, 2, 2}).start(1);
    env.add_step_hook([&](double dt) { order.push_back("hook1 " + std::to_string(dt).substr(0, 3)); });
    env.add_step_hook([&](double) { order.push_back("hook2"); });
    env.after(0, [&] { order.push_back("delayed"); });
    PeriodicAction abm;
    abm.label = "mark";
    abm.nodenames = {"test:dirt"};
    abm.interval = 1;
    abm.chance = 1;
    abm.action = [&](Pos, const Node&, int, int) { order.push_back("abm"); };
    env.register_abm(abm);
    LoadAction lbm;
    lbm.name = "test:every";
    lbm.nodenames = {"test:dirt"};
    lbm.run_at_every_load = true;
    lbm.action = [&](Pos, const Node&, double) { order.push_back("lbm"); };
    env.register_lbm(lbm);
    reg.override_node("test:clock", [&](NodeDef& d) {
        d.on_timer = [&](Pos, double) {
            order.push_back("timer");
            return false;
        };
    });
    env.on_section_loaded({0, 0, 0}, TIMESTAMP_UNDEFINED);

    env.step(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"hook1 1.0", "hook2", "delayed", "abm", "lbm", "timer"}));
    EXPECT_EQ(env.game_time(), 1.0);
}

TEST_F(EnvTest, StepHooksAddedDuringAStepRunFromTheNextStep) {
    std::vector<int> seen;
    env.add_step_hook([&](double) {
        seen.push_back(1);
        if (seen.size() == 1) env.add_step_hook([&](double) { seen.push_back(2); });
    });
    env.step(0.1);
    env.step(0.1);
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
}

TEST_F(EnvTest, DelayedCallsRunWhenDueEarliestFirst) {
    std::vector<std::string> ran;
    env.after(2.0, [&] { ran.push_back("b 2.0"); });
    env.after(1.0, [&] { ran.push_back("a 1.0"); });
    env.after(2.0, [&] { ran.push_back("c 2.0"); });  // same due time: in creation order
    env.after(5.0, [&] { ran.push_back("d 5.0"); });
    env.step(0.5);
    EXPECT_TRUE(ran.empty());
    env.step(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"a 1.0"}));
    env.step(2.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"a 1.0", "b 2.0", "c 2.0"}));
    env.step(2.0);
    EXPECT_EQ(ran.back(), "d 5.0");
}

TEST_F(EnvTest, CallsMadeDuringAStepWaitForALaterStep) {
    std::vector<std::string> ran;
    env.add_step_hook([&](double) {
        if (env.game_time() == 1.0) env.after(0, [&] { ran.push_back("from hook"); });
    });
    env.after(0, [&] {
        ran.push_back("first");
        env.after(0, [&] { ran.push_back("from call"); });
    });
    env.step(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    env.step(0.0);
    // Both wait a step; the hook's call was made earlier in game time, so it is due first.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from hook", "from call"}));
}

TEST_F(EnvTest, CancelledCallsNeverRun) {
    std::vector<std::string> ran;
    DelayedCall a = env.after(1, [&] { ran.push_back("a"); });
    DelayedCall b;
    env.after(0.5, [&] {
        ran.push_back("canceller");
        b.cancel();  // due in the same step, later
    });
    b = env.after(1, [&] { ran.push_back("b"); });
    EXPECT_TRUE(a.pending());
    a.cancel();
    EXPECT_FALSE(a.pending());
    env.step(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"canceller"}));
    DelayedCall done = env.after(0, [] {});
    env.step(0.1);
    EXPECT_FALSE(done.pending());
    done.cancel();  // harmless after the run
    DelayedCall none;
    none.cancel();
    EXPECT_FALSE(none.pending());
}

// --- time -----------------------------------------------------------------------------------

TEST_F(EnvTest, DayLastsTwentyMinutesAtTheDefaultSpeed) {
    EXPECT_EQ(env.time_speed(), 72);
    ASSERT_TRUE(env.set_time_of_day(0.25));
    env.step(600);  // half a day
    EXPECT_NEAR(env.time_of_day(), 0.75, 1e-9);
    EXPECT_EQ(env.get_day_count(), 0);
    env.step(600);
    EXPECT_NEAR(env.time_of_day(), 0.25, 1e-9);
    EXPECT_EQ(env.get_day_count(), 1);
    env.step(1200 * 3);
    EXPECT_EQ(env.get_day_count(), 4);
    EXPECT_EQ(env.game_time(), 1200 * 4);

    // Going to an earlier hour is the next morning.
    ASSERT_TRUE(env.set_time_of_day(0.2));
    EXPECT_EQ(env.get_day_count(), 5);
    ASSERT_TRUE(env.set_time_of_day(0.9));
    EXPECT_EQ(env.get_day_count(), 5);
    EXPECT_FALSE(env.set_time_of_day(1.5));
    EXPECT_FALSE(env.set_time_of_day(-0.1));
    EXPECT_EQ(env.time_of_day(), 0.9);

    Settings settings;
    SettingTable table(settings);
    env.declare_settings(table);
    settings.set("time_speed", "144");
    ASSERT_TRUE(env.set_time_of_day(0));
    env.step(300);
    EXPECT_NEAR(env.time_of_day(), 0.5, 1e-9);
}

TEST_F(EnvTest, ClocksMoveOnlyWhenMoved) {
    Clocks shared;
    shared.wall_seconds = 1700000000;
    shared.process_seconds = 3.5;
    shared.game_time = 100;
    env.attach_clocks(shared);
    env.step(2);
    EXPECT_EQ(shared.game_time, 102);
    EXPECT_EQ(shared.wall_seconds, 1700000000);
    EXPECT_EQ(shared.process_seconds, 3.5);
    shared.wall_seconds += 60;
    EXPECT_EQ(env.clocks().wall_seconds, 1700000060);
}

// --- periodic block actions -------------------------------------------------------------

class AbmTest : public EnvTest {
protected:
    AbmTest() {
        PeriodicAction a;
        a.label = "Grass spread";
        a.nodenames = {"test:dirt"};
        a.neighbors = {"group:spreading"};
        a.interval = 6;
        a.chance = 1;
        a.action = [this](Pos p, const Node& n, int objects, int wider) {
            hits.push_back(p);
            EXPECT_EQ(n.name, "test:dirt");
            last_objects = {objects, wider};
            world.set_node(p, {"test:grass"});
        };
        env.register_abm(a);
    }
    std::vector<Pos> hits;
    std::pair<int, int> last_objects;
};

TEST_F(AbmTest, ForcedRunWithNeighboursAndChanceOne) {
    put({5, 5, 5}, "test:dirt");
    put({6, 6, 6}, "test:grass");  // diagonal neighbour
    put({9, 5, 5}, "test:dirt");   // no neighbour
    put({5, 5, 4}, "test:dirt");   // scanned before its neighbour turns to grass
    EXPECT_FALSE(env.run_abm_now("no such label"));
    ASSERT_TRUE(env.run_abm_now("Grass spread"));
    EXPECT_EQ(hits, (std::vector<Pos>{{5, 5, 5}}));
    EXPECT_EQ(world.get_node({5, 5, 5}).name, "test:grass");
    // The grass spread, so the next run reaches the third cell.
    ASSERT_TRUE(env.run_abm_now("Grass spread"));
    EXPECT_EQ(hits, (std::vector<Pos>{{5, 5, 5}, {5, 5, 4}}));
}

TEST_F(AbmTest, RunsWhenStepsPassTheInterval) {
    put({5, 5, 5}, "test:dirt");
    put({5, 6, 5}, "test:grass");
    env.step(5);
    EXPECT_TRUE(hits.empty());
    env.step(1);
    EXPECT_EQ(hits.size(), 1u);
    put({5, 5, 5}, "test:dirt");
    env.step(60);  // a long step runs it once, not ten times
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(AbmTest, NeighboursInOtherSectionsCount) {
    world.ensure_section({-1, 0, 0});
    put({0, 0, 0}, "test:dirt");
    put({-1, 1, 1}, "test:grass");
    env.run_abm_now("Grass spread");
    EXPECT_EQ(hits, (std::vector<Pos>{{0, 0, 0}}));
}

TEST_F(AbmTest, OnlyActiveSectionsAndHeightLimits) {
    world.ensure_section({1, 0, 0});
    put({5, 5, 5}, "test:dirt");
    put({5, 6, 5}, "test:grass");
    put({20, 5, 5}, "test:dirt");
    put({20, 6, 5}, "test:grass");
    env.set_active_sections({{1, 0, 0}, {7, 7, 7}});  // a missing section is skipped
    env.run_abm_now("Grass spread");
    EXPECT_EQ(hits, (std::vector<Pos>{{20, 5, 5}}));

    PeriodicAction high;
    high.label = "high";
    high.nodenames = {"test:stone"};
    high.chance = 1;
    high.min_y = 3;
    high.max_y = 4;
    std::vector<Pos> high_hits;
    high.action = [&](Pos p, const Node&, int, int) { high_hits.push_back(p); };
    env.register_abm(high);
    for (int y = 0; y < 8; ++y) put({20, y, 9}, "test:stone");
    env.run_abm_now("high");
    EXPECT_EQ(high_hits, (std::vector<Pos>{{20, 3, 9}, {20, 4, 9}}));
}

TEST_F(AbmTest, ObjectCountsComeFromTheServer) {
    world.ensure_section({1, 0, 0});
    put({5, 5, 5}, "test:dirt");
    put({5, 6, 5}, "test:grass");
    env.set_object_counter([](Pos spos) { return spos == Pos{0, 0, 0} ? 2 : spos == Pos{1, 0, 0} ? 3 : 0; });
    env.run_abm_now("Grass spread");
    EXPECT_EQ(last_objects, (std::pair<int, int>{2, 5}));
}

// Records the ranges asked for and answers 1 (a hit) every time.
class RecordingRandom : public RandomGenerator {
public:
    int next(int min, int max) override {
        ranges.push_back(max);
        return min;
    }
    uint32_t next_raw() override { return 0; }
    std::vector<int> ranges;
};

TEST_F(EnvTest, ChanceIsOneInN) {
    for (int x = 0; x < 16; ++x) put({x, 0, 0}, "test:stone");
    PeriodicAction a;
    a.label = "rare";
    a.nodenames = {"test:stone"};
    a.chance = 4;
    int n = 0;
    a.action = [&](Pos, const Node&, int, int) { ++n; };
    env.register_abm(a);
    SequenceRandom rng{1, 2, 3, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 1};
    env.set_random(rng);
    env.run_abm_now("rare");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rng.calls(), 16u);
}

TEST_F(EnvTest, CatchUpRunsOnceWithChanceDividedByMissedIntervals) {
    put({1, 1, 1}, "test:stone");
    int caught = 0, plain = 0;
    PeriodicAction c;
    c.label = "catching";
    c.nodenames = {"test:stone"};
    c.interval = 10;
    c.chance = 50;
    c.action = [&](Pos, const Node&, int, int) { ++caught; };
    env.register_abm(c);
    PeriodicAction nc = c;
    nc.label = "no catch-up";
    nc.catch_up = false;
    nc.action = [&](Pos, const Node&, int, int) { ++plain; };
    env.register_abm(nc);
    RecordingRandom rng;
    env.set_random(rng);

    env.set_active_sections({{0, 0, 0}});
    env.step(1);  // active from t=0..1; timestamp 1
    EXPECT_EQ(caught, 0);
    env.set_active_sections({});
    for (int i = 0; i < 12; ++i) env.step(10);  // away 120 s: 12 intervals missed
    EXPECT_EQ(caught, 0);
    env.set_active_sections({{0, 0, 0}});
    rng.ranges.clear();
    env.step(1);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(rng.ranges, (std::vector<int>{4}));  // 50 / 12 intervals

    // A long absence brings the chance to 1 (no draw at all).
    env.set_active_sections({});
    for (int i = 0; i < 100; ++i) env.step(10);
    env.set_active_sections({{0, 0, 0}});
    rng.ranges.clear();
    env.step(0.5);
    EXPECT_EQ(caught, 2);
    EXPECT_TRUE(rng.ranges.empty());
}

TEST_F(EnvTest, ActionsMayChangeTheWorldTheyWalk) {
    for (int x = 0; x < 16; ++x) put({x, 3, 3}, "test:stone");
    PeriodicAction a;
    a.label = "eat";
    a.nodenames = {"test:stone"};
    a.chance = 1;
    int n = 0;
    a.action = [&](Pos p, const Node&, int, int) {
        ++n;
        world.remove_node(p + Pos{1, 0, 0});  // the next cell is gone before it is reached
        if (n == 3) world.map().remove_section({0, 0, 0});
    };
    env.register_abm(a);
    env.run_abm_now("eat");
    EXPECT_EQ(n, 3);
}

class KindSkipTest : public EnvTest {
protected:
    KindSkipTest() {
        PeriodicAction a;
        a.label = "stone";
        a.nodenames = {"test:stone"};
        a.chance = 1;
        a.action = [this](Pos p, const Node&, int, int) { hits.push_back(p); };
        env.register_abm(a);
        world.ensure_section({1, 0, 0});
    }
    // The cells the action reached and how many sections it read, in one forced run.
    std::pair<std::vector<Pos>, uint64_t> run() {
        hits.clear();
        const uint64_t before = env.abm_sections_scanned();
        env.run_abm_now("stone");
        return {hits, env.abm_sections_scanned() - before};
    }
    std::vector<Pos> hits;
};

TEST_F(KindSkipTest, ASectionWhoseLastCellOfAKindIsOverwrittenIsSkipped) {
    put({3, 3, 3}, "test:stone");
    put({4, 3, 3}, "test:stone");
    EXPECT_EQ(run(), (std::pair<std::vector<Pos>, uint64_t>{{{3, 3, 3}, {4, 3, 3}}, 1}));
    put({3, 3, 3}, "test:dirt");
    EXPECT_EQ(run().second, 1u);  // one stone is left
    ASSERT_TRUE(world.set_node({4, 3, 3}, {"test:water"}));
    EXPECT_EQ(run(), (std::pair<std::vector<Pos>, uint64_t>{{}, 0}));
}

TEST_F(KindSkipTest, EveryWayOfWritingAKindMakesTheSectionSeenAgain) {
    const Pos cell{20, 5, 6};  // in section (1, 0, 0)
    const MapNode stone = *world.to_map_node({"test:stone"});
    auto replace_section = [&](const MapSection& with) {
        SectionDecodeResult r = decode_section(encode_section(with, reg), {1, 0, 0}, reg);
        ASSERT_TRUE(r) << r.error;
        world.map().insert_section(std::move(r.section));
    };
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"set_node", [&] { ASSERT_TRUE(world.set_node(cell, {"test:stone"})); }},
        {"swap_node", [&] { ASSERT_TRUE(world.swap_node(cell, {"test:stone"})); }},
        {"set_raw", [&] { ASSERT_TRUE(world.set_raw(cell, stone)); }},
        {"map set", [&] { ASSERT_TRUE(world.map().set(cell, stone)); }},
        {"bulk buffer",
         [&] {
             VoxelBuffer vm(world, cell - Pos{1, 1, 1}, cell + Pos{1, 1, 1});
             vm.set_node_at(cell, stone);
             EXPECT_EQ(vm.write(), 1u);
         }},
        {"decoded section",
         [&] {
             MapSection loaded({1, 0, 0});
             loaded.set(MapSection::index_of(cell), stone);
             replace_section(loaded);
         }},
    };
    for (const auto& [how, write] : writes) {
        SCOPED_TRACE(how);
        EXPECT_EQ(run().second, 0u);
        write();
        EXPECT_EQ(run(), (std::pair<std::vector<Pos>, uint64_t>{{cell}, 1}));
        ASSERT_TRUE(world.set_node(cell, {"air"}));
    }
    world.map().section({1, 0, 0})->fill(stone);
    EXPECT_EQ(run().first.size(), size_t{SECTION_VOLUME});
    world.map().section({1, 0, 0})->fill(MapNode{});
    EXPECT_EQ(run().second, 0u);
}

TEST_F(EnvTest, ARoundIsSpreadOverItsIntervalAndVisitsEverySectionOncePerInterval) {
    constexpr int SECTIONS = 20;
    for (int x = 0; x < SECTIONS; ++x) {
        world.ensure_section({x, 0, 0});
        put({x * 16 + 3, 4, 5}, "test:stone");
    }
    PeriodicAction a;
    a.label = "spread";
    a.nodenames = {"test:stone"};
    a.interval = 1;
    a.chance = 1;
    int step = 0;
    std::map<int, std::vector<int>> visits;  // section x -> steps it was visited in
    std::map<int, int> per_step;
    a.action = [&](Pos p, const Node&, int, int) {
        visits[p.x >> 4].push_back(step);
        ++per_step[step];
    };
    env.register_abm(a);
    for (step = 1; step <= 40; ++step) env.step(0.1);

    ASSERT_EQ(visits.size(), size_t{SECTIONS});
    for (const auto& [x, steps] : visits) {
        SCOPED_TRACE(x);
        EXPECT_GT(steps.front(), 9);  // not before the interval has come
        ASSERT_EQ(steps.size(), 3u);  // rounds begin at about 1, 2 and 3 s
        for (size_t k = 1; k < steps.size(); ++k) EXPECT_NEAR(steps[k] - steps[k - 1], 10, 1);
    }
    for (const auto& [s, n] : per_step) EXPECT_LE(n, 3) << "step " << s;

    // A step as long as the interval takes the whole round at once.
    visits.clear();
    step = 100;
    env.step(1);
    EXPECT_EQ(visits.size(), size_t{SECTIONS});
}

// Sections crowded with an action's kinds side by side, among many holding none: the round
// spreads its work (the cells it acts on), not just its sections, over the interval's steps.
TEST_F(EnvTest, ARoundSpreadsCrowdedSectionsOverTheStepsOfItsInterval) {
    constexpr int SECTIONS = 100, CROWDED_FROM = 40, CROWDED = 10, CELLS = 30;
    for (int x = 0; x < SECTIONS; ++x) {
        world.ensure_section({x, 0, 0});
        if (x >= CROWDED_FROM && x < CROWDED_FROM + CROWDED)
            for (int c = 0; c < CELLS; ++c) put({x * 16 + c % 16, c / 16, 0}, "test:stone");
    }
    PeriodicAction a;
    a.label = "crowded";
    a.nodenames = {"test:stone"};
    a.interval = 1;
    a.chance = 1;
    int step = 0;
    std::map<Pos, std::vector<int>> visits;  // cell -> steps it was acted on in
    std::map<int, int> per_step;
    a.action = [&](Pos p, const Node&, int, int) {
        visits[p].push_back(step);
        ++per_step[step];
    };
    env.register_abm(a);
    constexpr int STEPS = 50;  // rounds begin at about 1, 2, 3 and 4 s
    for (step = 1; step <= STEPS; ++step) env.step(0.1);

    ASSERT_EQ(visits.size(), size_t{CROWDED * CELLS});
    for (const auto& [cell, steps] : visits) {
        SCOPED_TRACE(std::to_string(cell.x) + "," + std::to_string(cell.y));
        ASSERT_EQ(steps.size(), 4u);
        for (size_t k = 1; k < steps.size(); ++k) EXPECT_NEAR(steps[k] - steps[k - 1], 10, 1);
    }
    // 300 cells over ten steps: no step takes more than two crowded sections, and the steps
    // of a whole round (the second, steps 20 to 29) all carry some.
    for (const auto& [s, n] : per_step) EXPECT_LE(n, 2 * CELLS) << "step " << s;
    int busy = 0;
    for (int s = 20; s < 30; ++s) busy += per_step.count(s) ? 1 : 0;
    EXPECT_GE(busy, 7);
}

TEST_F(EnvTest, KindsAreResolvedAgainWhenTheRegistryChanges) {
    put({1, 1, 1}, "test:stone");
    put({2, 1, 1}, "test:water");
    PeriodicAction a;
    a.label = "wet";
    a.nodenames = {"group:water"};
    a.interval = 1;
    a.chance = 1;
    std::vector<std::string> seen;
    a.action = [&](Pos, const Node& n, int, int) { seen.push_back(n.name); };
    env.register_abm(a);
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"test:water"}));
    reg.override_node("test:stone", [](NodeDef& d) { d.groups["water"] = 1; });
    seen.clear();
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"test:stone", "test:water"}));
}

// Two actions due in the same section in the same step: each takes its own kinds with its
// own neighbours, also after the registry changed.
TEST_F(EnvTest, ActionsMeetingInASectionKeepTheirOwnKindsAndNeighbours) {
    put({1, 1, 1}, "test:stone");
    put({2, 1, 1}, "test:water");
    put({8, 1, 1}, "test:stone");  // no water beside it
    std::vector<std::string> seen;
    auto add = [&](const char* label, std::vector<std::string> kinds,
                   std::vector<std::string> neighbors) {
        PeriodicAction a;
        a.label = label;
        a.nodenames = std::move(kinds);
        a.neighbors = std::move(neighbors);
        a.interval = 1;
        a.chance = 1;
        a.action = [&seen, label](Pos p, const Node& n, int, int) {
            seen.push_back(std::string(label) + " " + n.name + " " + std::to_string(p.x));
        };
        env.register_abm(a);
    };
    add("wet", {"test:stone"}, {"test:water"});
    add("flow", {"group:water"}, {"group:water"});
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"wet test:stone 1"}));
    reg.override_node("test:stone", [](NodeDef& d) { d.groups["water"] = 1; });
    seen.clear();
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"wet test:stone 1", "flow test:stone 1",
                                              "flow test:water 2"}));
}

TEST_F(EnvTest, ASectionThatLeavesDuringARoundIsNotVisitedWhileAway) {
    for (int x = 0; x < 10; ++x) {
        world.ensure_section({x, 0, 0});
        put({x * 16, 0, 0}, "test:stone");
    }
    std::vector<int> seen;
    env.register_abm(each_step("spread", {"test:stone"}, [&](Pos p, const Node&, int, int) { seen.push_back(p.x >> 4); }));
    std::vector<Pos> all;
    for (int x = 0; x < 10; ++x) all.push_back({x, 0, 0});
    env.set_active_sections(all);
    env.step(0.5);
    env.step(0.5);  // the round begins and takes half the sections
    ASSERT_EQ(seen.size(), 5u);
    std::vector<Pos> without_last(all.begin(), all.end() - 1);
    env.set_active_sections(without_last);
    env.step(0.5);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// A periodic round reads only the cells of the kinds its actions take, compared side by side
// or through a table, and draws its chances inline; what it does must be what reading every
// cell of every section in turn does, each action on the cell read afresh with its chance drawn
// by the generator's next(1, chance): actions writing cells ahead (of their own kinds and of
// another action's), changing the cell's kind, taking the section out and putting a new one in
// its place, with kinds of ids past 64 and sections holding more than four wanted kinds.
struct PeriodicScanScene {
    Registry reg;
    Logger log;
    World world{reg, log};
    Env env{world, log};
    PcgRandom rng;
    std::vector<std::string> calls;
    std::vector<Pos> sections;
    bool replaced = false;

    static constexpr const char* FLOWERS[] = {"test:f1", "test:f2", "test:f3", "test:f4", "test:f5", "test:f6"};

    explicit PeriodicScanScene(uint64_t seed) : rng(seed * 7919 + 1) {
        std::vector<std::string> names = {"test:dirt", "test:grass", "test:stone", "test:sand", "test:water"};
        names.insert(names.end(), std::begin(FLOWERS), std::end(FLOWERS));
        for (int i = 0; i < 60; ++i) names.push_back("test:filler" + std::to_string(i));
        names.push_back("test:late");  // an id past 64, taken by an action
        for (const std::string& name : names) {
            NodeDef d;
            d.name = name;
            if (name == "test:water") d.groups = {{"water", 1}};
            if (name == "test:grass") d.groups = {{"spreading", 1}};
            reg.register_node(d);
        }
        env.set_random(rng);
        PcgRandom place(seed);
        std::vector<std::string> kinds = {"test:dirt", "test:grass", "test:stone", "test:sand",
                                          "test:water", "test:late", "test:filler59", "test:filler3"};
        kinds.insert(kinds.end(), std::begin(FLOWERS), std::end(FLOWERS));
        for (int x = 0; x < 7; ++x) {
            const Pos sp{x, x % 2, 0};
            world.ensure_section(sp);
            sections.push_back(sp);
            // Every kind in the first six sections, so that every action visits each; section
            // 4 holds two flowers only. The last holds only dirt, stone and one flower: it is
            // read for those three kinds, then, once the dirt action wrote other flowers ahead,
            // for every kind wanted.
            for (int n = 0; n < 420; ++n) {
                const int i = static_cast<int>(place.next(0, SECTION_VOLUME - 1));
                std::string kind = kinds[static_cast<size_t>(n) % kinds.size()];
                if (x == 4 && kind.rfind("test:f", 0) == 0 && kind != "test:f1" && kind != "test:filler59" &&
                    kind != "test:filler3")
                    kind = "test:f2";
                if (x == 6) kind = n % 3 == 0 ? "test:dirt" : n % 3 == 1 ? "test:stone" : "test:f1";
                put(section_origin(sp) + MapSection::local_pos(i), kind.c_str());
            }
        }
        std::sort(sections.begin(), sections.end());
        auto log_call = [this](const char* who, Pos p, const Node& n) {
            calls.push_back(std::string(who) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                            "," + std::to_string(p.z) + " " + n.name);
        };
        auto add = [this](const char* label, std::vector<std::string> nodenames,
                          std::vector<std::string> neighbors, int chance,
                          std::function<void(Pos, const Node&, int, int)> action, int min_y = INT_MIN,
                          int max_y = INT_MAX) {
            PeriodicAction a = each_step(label, std::move(nodenames), std::move(action));
            a.neighbors = std::move(neighbors);
            a.chance = chance;
            a.min_y = min_y;
            a.max_y = max_y;
            env.register_abm(a);
        };
        // dirt -> grass beside air; every fourth also puts dirt and a flower ahead.
        add("spread", {"test:dirt"}, {"air"}, 3, [this, log_call](Pos p, const Node& n, int, int) {
            log_call("spread", p, n);
            put(p, "test:grass");
            if (calls.size() % 4 == 0 && (p.x & 15) < 13) {
                put(p + Pos{2, 0, 0}, "test:dirt");
                put(p + Pos{3, 0, 0}, "test:f5");
            }
        });
        // grass within heights 18..27 (section 1 of y only partly); takes section (3,1,0) out
        // once, putting a new one of grass in its place.
        add("grass", {"group:spreading"}, {}, 1, [this, log_call](Pos p, const Node& n, int, int) {
            log_call("grass", p, n);
            const Pos sp = section_of(p);
            if (sp == Pos{3, 1, 0} && !replaced) {
                replaced = true;
                world.map().insert_section(std::make_unique<MapSection>(sp, *world.to_map_node({"test:grass"})));
            }
            if (sp == Pos{5, 1, 0}) world.map().remove_section(sp);
        }, 18, 27);
        // Six flowers beside water: one flower becomes the next.
        add("flowers", {"test:f1", "test:f2", "test:f3", "test:f4", "test:f5", "test:f6"}, {"group:water"}, 2,
            [this, log_call](Pos p, const Node& n, int, int) {
                log_call("flowers", p, n);
                const std::string next = n.name == "test:f6" ? "test:f1" : "test:f" + std::to_string(n.name.back() - '0' + 1);
                put(p, next.c_str());
            });
        add("three", {"test:stone", "test:sand", "test:dirt"}, {}, 50,
            [log_call](Pos p, const Node& n, int, int) { log_call("three", p, n); });
        // A chance past 2^30: next() throws away nearly a third of the raw draws.
        add("rare", {"test:stone", "test:late"}, {}, 1500000000,
            [log_call](Pos p, const Node& n, int, int) { log_call("rare", p, n); });
        add("late", {"test:late"}, {"test:filler59"}, 7,
            [log_call](Pos p, const Node& n, int, int) { log_call("late", p, n); });
    }
    void put(Pos p, const char* name) { ASSERT_TRUE(world.set_raw(p, *world.to_map_node({name}))); }
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (Pos sp : sections) {
            const MapSection* s = world.map().section(sp);
            std::string ids = s ? "" : "gone";
            for (int i = 0; s && i < SECTION_VOLUME; ++i) ids += std::to_string(s->ids()[i]) + " ";
            out.push_back(ids);
        }
        return out;
    }
};

TEST(PeriodicScan, DoesWhatReadingEveryCellOfEverySectionInTurnDoes) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        PeriodicScanScene round(seed), plain(seed);
        round.env.step(1);  // every round begins and is taken whole

        const auto& abms = plain.env.abms();
        std::vector<ContentFilter> kinds, neighbors;
        for (const PeriodicAction& a : abms) {
            kinds.emplace_back(plain.reg, a.nodenames);
            neighbors.emplace_back(plain.reg, a.neighbors);
        }
        auto has_neighbor = [&](Pos p, const ContentFilter& f) {
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy || dz) && f.contains(plain.world.map().get(p + Pos{dx, dy, dz}).id)) return true;
            return false;
        };
        for (Pos sp : plain.sections)
            for (int i = 0; i < SECTION_VOLUME; ++i) {
                const MapSection* s = plain.world.map().section(sp);
                if (!s) break;
                const ContentId id = s->ids()[i];
                for (size_t k = 0; k < abms.size(); ++k) {
                    s = plain.world.map().section(sp);
                    if (!s || s->ids()[i] != id) break;  // the cell is done once its kind changed
                    const PeriodicAction& a = abms[k];
                    const Pos p = section_origin(sp) + MapSection::local_pos(i);
                    if (!kinds[k].contains(id) || p.y < a.min_y || p.y > a.max_y) continue;
                    if (a.chance > 1 && plain.rng.next(1, a.chance) != 1) continue;
                    if (!a.neighbors.empty() && !has_neighbor(p, neighbors[k])) continue;
                    a.action(p, plain.world.to_node(s->get(i)), 0, 0);
                }
            }

        EXPECT_GT(plain.calls.size(), 2000u);
        for (const char* who : {"spread", "grass", "flowers", "three", "late"})
            EXPECT_TRUE(std::any_of(plain.calls.begin(), plain.calls.end(),
                                    [&](const std::string& c) { return c.rfind(who, 0) == 0; }))
                << who;
        EXPECT_TRUE(plain.replaced);
        EXPECT_EQ(round.calls, plain.calls);
        EXPECT_EQ(round.cells(), plain.cells());
        EXPECT_EQ(round.rng.next_raw(), plain.rng.next_raw());  // as many draws
        // The kind bits the area keeps beside each section are the section's own after every
        // write of the actions, the section put in place of another and the one taken out.
        round.env.active_area().update();
        for (const ActiveArea::Entry& e : round.env.active_area().entries())
            EXPECT_EQ(e.kinds, e.section ? e.section->kind_mask() : 0) << e.pos.x;
    }
}

// A round spread over several steps decides from the area's list whether a section that held
// none of the wanted kinds when the round began holds some by its turn: the kind bits the list
// keeps follow writes made between the steps, as do the sections put in place of others.
TEST_F(EnvTest, ARoundSpreadOverStepsMeetsKindsWrittenBeforeEachSectionsTurn) {
    for (int x = 1; x < 8; ++x) world.ensure_section({x, 0, 0});
    put({1, 1, 1}, "test:dirt");
    std::vector<Pos> ran;
    env.register_abm(each_step("dirt", {"test:dirt"}, [&](Pos p, const Node&, int, int) { ran.push_back(p); }));
    // The round begins in the fourth step and is taken over four (weights: one a section, one
    // a cell of dirt), the first share the sections before (3, 0, 0).
    for (int i = 0; i < 4; ++i) env.step(0.25);
    EXPECT_EQ(ran, (std::vector<Pos>{{1, 1, 1}}));
    put({16 * 7 + 2, 3, 4}, "test:dirt");                // into a section of air, by a write
    world.map().insert_section(std::make_unique<MapSection>(Pos{6, 0, 0}, *world.to_map_node({"test:dirt"})));
    world.ensure_section({5, 0, 0});                      // the last dirt of (5,0,0) will go
    put({16 * 5 + 9, 9, 9}, "test:dirt");
    put({16 * 5 + 9, 9, 9}, "air");
    for (const ActiveArea::Entry& e : env.active_area().entries())
        if (e.section) {
            EXPECT_EQ(e.kinds, e.section->kind_mask()) << e.pos.x;
        }
    for (int i = 0; i < 3; ++i) env.step(0.25);
    ASSERT_EQ(ran.size(), 2u + SECTION_VOLUME);
    EXPECT_EQ(ran[1], (Pos{16 * 6, 0, 0}));
    EXPECT_EQ(ran.back(), (Pos{16 * 7 + 2, 3, 4}));
    for (const ActiveArea::Entry& e : env.active_area().entries())
        EXPECT_EQ(e.kinds, e.section ? e.section->kind_mask() : 0) << e.pos.x;
}

// --- load-time block actions --------------------------------------------------------------

class LbmTest : public EnvTest {
protected:
    LbmTest() {
        LoadAction once;
        once.name = "test:convert_old";
        once.nodenames = {"test:old"};
        once.action = [this](Pos p, const Node&, double dtime) {
            once_runs.push_back(p);
            once_dtime = dtime;
        };
        env.register_lbm(once);
        LoadAction every;
        every.name = "test:count";
        every.nodenames = {"test:old"};
        every.run_at_every_load = true;
        every.action = [this](Pos p, const Node&, double) { every_runs.push_back(p); };
        env.register_lbm(every);
    }
    std::vector<Pos> once_runs, every_runs;
    double once_dtime = -1;
};

TEST_F(LbmTest, OnceForSectionsStoredBeforeItExistedAndEveryLoadForRepeatingOnes) {
    // The world has run for a while before the action came with a package.
    Clocks& c = env.clocks();
    c.game_time = 500;
    env.load_lbm_record("");  // nothing known yet: introduced now (t=500)
    EXPECT_EQ(env.lbm_record(), "500 test:convert_old\n");

    world.ensure_section({1, 0, 0});
    put({3, 3, 3}, "test:old");
    put({20, 3, 3}, "test:old");
    env.on_section_loaded({0, 0, 0}, 400);  // stored before: runs
    env.on_section_loaded({1, 0, 0}, 600);  // stored after: does not
    env.step(1);
    EXPECT_EQ(once_runs, (std::vector<Pos>{{3, 3, 3}}));
    EXPECT_DOUBLE_EQ(once_dtime, 101);
    EXPECT_EQ(every_runs, (std::vector<Pos>{{3, 3, 3}, {20, 3, 3}}));

    // Loaded again later: the once-only action stays quiet; the repeating one runs.
    env.on_section_loaded({0, 0, 0}, 501);
    env.step(1);
    EXPECT_EQ(once_runs.size(), 1u);
    EXPECT_EQ(every_runs.size(), 3u);
    // Nothing queued, nothing run.
    env.step(1);
    EXPECT_EQ(every_runs.size(), 3u);
}

TEST_F(LbmTest, TheRecordSurvivesARestart) {
    env.clocks().game_time = 50;
    std::string record = env.lbm_record();

    // Next run: the record says the action exists since t=50, plus lines of a package gone.
    Registry reg2;
    Logger log2;
    World world2(reg2, log2);
    Env env2(world2, log2);
    LoadAction once;
    once.name = "test:convert_old";
    once.nodenames = {"air"};
    int runs = 0;
    once.action = [&](Pos, const Node&, double) { ++runs; };
    env2.register_lbm(once);
    env2.clocks().game_time = 900;
    env2.load_lbm_record(record + "12 test:gone_package\nbad line\nnan test:x\n");
    EXPECT_EQ(env2.lbm_record(), "50 test:convert_old\n12 test:gone_package\n");
    log2.set_capture(true);
    env2.load_lbm_record("oops\n");
    EXPECT_TRUE(log2.has_captured(LogLevel::Warning,
                                  "Skipped a bad line of the load-time action record: \"oops\""));
    world2.ensure_section({0, 0, 0});
    env2.on_section_loaded({0, 0, 0}, 60);  // stored after t=50
    env2.step(1);
    EXPECT_EQ(runs, 0);
    env2.on_section_loaded({0, 0, 0}, 40);
    env2.step(1);
    EXPECT_EQ(runs, SECTION_VOLUME);
}

// A world saved by a version without the action: its last save stamped the sections with the
// game time the world reopens at, which is also when the action is introduced.
TEST_F(LbmTest, SectionsOfTheLastSaveBeforeTheActionExistedAreConverted) {
    env.clocks().game_time = 700;
    env.load_lbm_record("");
    put({3, 3, 3}, "test:old");
    env.on_section_loaded({0, 0, 0}, 700);
    env.step(1);
    EXPECT_EQ(once_runs, (std::vector<Pos>{{3, 3, 3}}));

    // Stored after it ran (the step moved the time on): loaded again, it stays quiet.
    env.on_section_loaded({0, 0, 0}, env.clocks().game_time);
    env.step(1);
    EXPECT_EQ(once_runs.size(), 1u);
}

// The pass keeps to the kinds a section holds, yet a block one action writes further on in
// the section is seen by the action of its kind, and an action that removes the section ends
// the pass there.
TEST_F(LbmTest, BlocksWrittenDuringThePassAreSeenFurtherOn) {
    std::vector<Pos> stones;
    LoadAction writer;
    writer.name = "test:lay_stone";
    writer.nodenames = {"test:dirt"};
    writer.run_at_every_load = true;
    writer.action = [&](Pos p, const Node&, double) {
        world.set_node(p + Pos{0, 0, 5}, Node{"test:stone"});  // a later cell
        world.set_node(p + Pos{0, 0, -1}, Node{"test:stone"});  // one already passed
    };
    env.register_lbm(writer);
    LoadAction reader;
    reader.name = "test:see_stone";
    reader.nodenames = {"test:stone"};
    reader.run_at_every_load = true;
    reader.action = [&](Pos p, const Node&, double) { stones.push_back(p); };
    env.register_lbm(reader);
    put({2, 2, 4}, "test:dirt");
    put({9, 9, 9}, "test:old");
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_EQ(stones, (std::vector<Pos>{{2, 2, 9}}));
    EXPECT_EQ(every_runs, (std::vector<Pos>{{9, 9, 9}}));

    // A section holding none of their kinds is not visited at all; one whose action takes it
    // away stops there.
    stones.clear();
    every_runs.clear();
    world.ensure_section({1, 0, 0});
    env.on_section_loaded({1, 0, 0}, 0);
    LoadAction remover;
    remover.name = "test:remove";
    remover.nodenames = {"test:grass"};
    remover.run_at_every_load = true;
    remover.action = [&](Pos, const Node&, double) { world.map().remove_section({0, 0, 0}); };
    env.register_lbm(remover);
    put({1, 1, 1}, "test:grass");
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_TRUE(every_runs.empty());
    EXPECT_TRUE(stones.empty());
}

TEST_F(LbmTest, UnloadedBeforeTheStepIsSkipped) {
    put({3, 3, 3}, "test:old");
    env.on_section_loaded({0, 0, 0}, 0);
    world.map().remove_section({0, 0, 0});
    env.step(1);
    EXPECT_TRUE(every_runs.empty());
}

// What an action matches is kept between loads, yet a stored name first read later, an alias
// and a kind registered since are all matched at the next load.
TEST_F(LbmTest, NamesThatAppearAfterALoadAreMatchedAtTheNext) {
    std::vector<std::string> seen;
    LoadAction convert;
    convert.name = "test:convert_gone";
    convert.nodenames = {"gone:thing", "older:thing", "later:thing"};
    convert.run_at_every_load = true;
    convert.action = [&](Pos, const Node& n, double) { seen.push_back(n.name); };
    env.register_lbm(convert);
    put({1, 1, 1}, "test:old");
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_TRUE(seen.empty());

    // A section read from storage holding a name no kind carries.
    world.set_raw({2, 1, 1}, MapNode{reg.id_for_stored_name("gone:thing"), 0, 0});
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"gone:thing"}));

    seen.clear();
    world.set_raw({2, 1, 1}, MapNode{});
    ASSERT_TRUE(reg.register_alias("older:thing", "test:stone"));
    put({3, 1, 1}, "test:stone");
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"test:stone"}));

    seen.clear();
    world.set_raw({3, 1, 1}, MapNode{});
    NodeDef later;
    later.name = "later:thing";
    reg.register_node(later);
    put({4, 1, 1}, "later:thing");
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"later:thing"}));
}

// The pass of load-time actions reads only the sections holding what they take; what it does
// is what reading every cell of every loaded section would do, each action in turn on the cell
// read afresh: actions writing cells ahead (of their own kinds and of another action's), taking
// a section out and putting a new one in its place, mid-pass.
struct LoadPassScene {
    Registry reg;
    Logger log;
    World world{reg, log};
    Env env{world, log};
    std::vector<std::string> calls;
    std::vector<Pos> loaded;

    explicit LoadPassScene(uint64_t seed) {
        for (const char* name : {"test:dirt", "test:grass", "test:stone", "test:old", "test:water"}) {
            NodeDef d;
            d.name = name;
            reg.register_node(d);
        }
        const char* kinds[] = {"air", "test:stone", "test:old", "test:dirt", "test:grass", "test:water"};
        PcgRandom rng(seed);
        for (int x = 0; x < 8; ++x) {
            const Pos sp{x, 0, 0};
            world.ensure_section(sp);
            loaded.push_back(sp);
            if (x == 5) continue;  // air only: nothing to read
            // Mostly air and stone, a few of each kind the actions take.
            for (int n = 0; n < 60; ++n) {
                const int i = rng.next(0, SECTION_VOLUME - 1);
                const char* kind = kinds[n % 6];
                if (x == 6 && std::string(kind) == "test:water") kind = "test:stone";
                put(section_origin(sp) + MapSection::local_pos(i), kind);
            }
        }
        auto log_call = [this](const char* who, Pos p, const Node& n) {
            calls.push_back(std::string(who) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                            "," + std::to_string(p.z) + " " + n.name);
        };
        LoadAction a;  // old -> dirt; every third also turns a cell ahead old and one grass
        a.name = "test:a";
        a.nodenames = {"test:old"};
        a.run_at_every_load = true;
        a.action = [this, log_call](Pos p, const Node& n, double) {
            log_call("a", p, n);
            put(p, "test:dirt");
            if (p.x % 3 == 0 && (p.x & 15) < 10) {
                put(p + Pos{5, 0, 0}, "test:old");
                put(p + Pos{2, 0, 0}, "test:grass");
            }
        };
        env.register_lbm(a);
        LoadAction b;  // once: grass -> stone
        b.name = "test:b";
        b.nodenames = {"test:dirt", "test:grass"};
        b.action = [this, log_call](Pos p, const Node& n, double) {
            log_call("b", p, n);
            if (n.name == "test:grass") put(p, "test:stone");
        };
        env.register_lbm(b);
        LoadAction c;  // water: takes section 2 out, puts a section of old in section 3's place
        c.name = "test:c";
        c.nodenames = {"test:water"};
        c.run_at_every_load = true;
        c.action = [this, log_call](Pos p, const Node& n, double) {
            log_call("c", p, n);
            const Pos sp = section_of(p);
            if (sp.x == 2) world.map().remove_section(sp);
            if (sp.x == 3 && !replaced) {
                replaced = true;
                world.map().insert_section(
                    std::make_unique<MapSection>(sp, *world.to_map_node({"test:old"})));
            }
        };
        env.register_lbm(c);
        LoadAction d;  // takes a kind no section holds
        d.name = "test:d";
        d.nodenames = {"test:nothing_here"};
        d.run_at_every_load = true;
        d.action = [this, log_call](Pos p, const Node& n, double) { log_call("d", p, n); };
        env.register_lbm(d);
    }
    void put(Pos p, const char* name) { ASSERT_TRUE(world.set_raw(p, *world.to_map_node({name}))); }
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (Pos sp : loaded) {
            const MapSection* s = world.map().section(sp);
            if (!s) {
                out.push_back("gone");
                continue;
            }
            std::string ids;
            for (int i = 0; i < SECTION_VOLUME; ++i) ids += std::to_string(s->ids()[i]) + " ";
            out.push_back(ids);
        }
        return out;
    }
    bool replaced = false;
};

TEST(LoadPass, DoesWhatReadingEveryCellOfEverySectionDoes) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        LoadPassScene pass(seed), plain(seed);
        for (Pos sp : pass.loaded) pass.env.on_section_loaded(sp, 0);
        pass.env.step(1);

        // Every cell of every section, each action (all are due) on the cell read afresh.
        std::vector<ContentFilter> filters;
        for (const LoadAction& l : plain.env.lbms()) filters.emplace_back(plain.reg, l.nodenames, true);
        for (Pos sp : plain.loaded)
            for (int i = 0; i < SECTION_VOLUME; ++i)
                for (size_t k = 0; k < filters.size(); ++k) {
                    const MapSection* s = plain.world.map().section(sp);
                    if (!s) break;
                    const MapNode n = s->get(i);
                    if (!filters[k].contains(n.id)) continue;
                    plain.env.lbms()[k].action(section_origin(sp) + MapSection::local_pos(i),
                                               plain.world.to_node(n), 0);
                }

        EXPECT_GT(plain.calls.size(), 4000u);  // the new section's cells too
        EXPECT_EQ(pass.calls, plain.calls);
        EXPECT_EQ(pass.cells(), plain.cells());
        EXPECT_EQ(pass.cells()[2], "gone");
    }
}

// --- block timers --------------------------------------------------------------------------

TEST_F(EnvTest, TimerFiresAtItsTimeoutAndRestartsOnTrue) {
    put({1, 1, 1}, "test:clock");
    world.get_node_timer({1, 1, 1}).start(2);
    env.step(1);
    EXPECT_TRUE(timer_calls.empty());
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 1);
    restart = true;
    env.step(1.5);
    ASSERT_EQ(timer_calls.size(), 1u);
    EXPECT_EQ(timer_calls[0].pos, (Pos{1, 1, 1}));
    EXPECT_DOUBLE_EQ(timer_calls[0].elapsed, 2.5);
    EXPECT_TRUE(world.get_node_timer({1, 1, 1}).is_started());
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_timeout(), 2);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 0);
    restart = false;
    env.step(2);
    ASSERT_EQ(timer_calls.size(), 2u);
    EXPECT_FALSE(world.get_node_timer({1, 1, 1}).is_started());
}

TEST_F(EnvTest, TimerOfAKindWithoutCallbackIsDroppedAndInactiveSectionsWait) {
    put({1, 1, 1}, "test:stone");
    world.get_node_timer({1, 1, 1}).start(1);
    env.step(2);
    EXPECT_FALSE(world.get_node_timer({1, 1, 1}).is_started());

    world.ensure_section({5, 0, 0});
    put({80, 0, 0}, "test:clock");
    world.get_node_timer({80, 0, 0}).start(1);
    env.set_active_sections({{0, 0, 0}});
    env.step(5);
    EXPECT_TRUE(timer_calls.empty());
    EXPECT_EQ(world.get_node_timer({80, 0, 0}).get_elapsed(), 0);
}

TEST_F(EnvTest, TimerAfterALongAbsenceFiresOnceWithTheWholeElapsedTime) {
    put({1, 1, 1}, "test:clock");
    world.get_node_timer({1, 1, 1}).set(10, 2);
    env.step(1);  // elapsed 3
    // Leaving memory from within the area stamps it with the time it was last current, t=1.
    std::unique_ptr<MapSection> gone = world.map().take_section({0, 0, 0});
    std::string stored = encode_section(*gone, reg);

    // The section is away while the world runs on for 1000 s.
    for (int i = 0; i < 100; ++i) env.step(10);
    ASSERT_EQ(env.game_time(), 1001);
    SectionDecodeResult r = decode_section(stored, {0, 0, 0}, reg);
    ASSERT_TRUE(r) << r.error;
    const double stamp = r.section->timestamp();
    EXPECT_EQ(stamp, 1);
    world.map().insert_section(std::move(r.section));
    env.on_section_loaded({0, 0, 0}, stamp);
    restart = true;
    env.step(0.5);
    ASSERT_EQ(timer_calls.size(), 1u);
    EXPECT_DOUBLE_EQ(timer_calls[0].elapsed, 3 + 1000 + 0.5);
    // Restarted with the same timeout from zero, and not fired again in the next steps.
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 0);
    env.step(5);
    EXPECT_EQ(timer_calls.size(), 1u);
    env.step(5);
    EXPECT_EQ(timer_calls.size(), 2u);
    EXPECT_DOUBLE_EQ(timer_calls[1].elapsed, 10);
}

TEST_F(EnvTest, TimersStartedByATimerCallbackWaitForTheNextStep) {
    put({1, 1, 1}, "test:clock");
    put({15, 15, 15}, "test:clock");
    world.get_node_timer({1, 1, 1}).start(1);
    reg.override_node("test:clock", [&](NodeDef& d) {
        d.on_timer = [&](Pos p, double elapsed) {
            timer_calls.push_back({p, elapsed, env.game_time()});
            if (p == Pos{1, 1, 1}) world.get_node_timer({15, 15, 15}).start(0.5);
            return false;
        };
    });
    env.step(1);
    ASSERT_EQ(timer_calls.size(), 1u);
    EXPECT_EQ(world.get_node_timer({15, 15, 15}).get_elapsed(), 0);
    env.step(1);
    ASSERT_EQ(timer_calls.size(), 2u);
    EXPECT_EQ(timer_calls[1].pos, (Pos{15, 15, 15}));
}

// Where in a step a timer is set decides the step it fires in: before the timer pass it gains
// this step's time, after it (a timer callback, or between steps) it starts counting next step.
TEST_F(EnvTest, ATimerSetDuringAStepFiresInTheRightStep) {
    put({1, 1, 1}, "test:clock");
    put({2, 1, 1}, "test:clock");
    put({3, 1, 1}, "test:clock");
    put({4, 1, 1}, "test:clock");
    int step = 0;
    env.add_step_hook([&](double) {
        if (step == 1) world.get_node_timer({1, 1, 1}).start(0.5);  // due within this step
        if (step == 1) world.get_node_timer({2, 1, 1}).start(0.75);  // due in the next one
        if (step == 2) world.get_node_timer({4, 1, 1}).stop();       // stopped when due
    });
    world.get_node_timer({4, 1, 1}).start(1);
    PeriodicAction abm;
    abm.label = "arm";
    abm.nodenames = {"test:clock"};
    abm.interval = 0.5;
    abm.chance = 1;
    abm.action = [&](Pos p, const Node&, int, int) {
        if (step == 1 && p == Pos{3, 1, 1}) world.get_node_timer(p).start(0.5);
    };
    env.register_abm(abm);
    auto fired_in = [&](int at) {
        std::vector<Pos> out;
        for (const TimerCall& c : timer_calls)
            if (c.at == at * 0.5) out.push_back(c.pos);
        return out;
    };
    for (step = 1; step <= 3; ++step) env.step(0.5);
    EXPECT_EQ(fired_in(1), (std::vector<Pos>{{1, 1, 1}, {3, 1, 1}}));
    EXPECT_EQ(fired_in(2), (std::vector<Pos>{{2, 1, 1}}));
    EXPECT_TRUE(fired_in(3).empty());
    EXPECT_EQ(timer_calls.size(), 3u);

    // Between steps: the timer waits for the next pass and gains only its time.
    world.get_node_timer({1, 1, 1}).start(0.5);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 0);
    env.step(0.25);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 0.25);
    // Set again while running: the new timeout and elapsed time count, not the old ones.
    world.get_node_timer({1, 1, 1}).set(2, 1.5);
    env.step(0.25);
    EXPECT_EQ(timer_calls.size(), 3u);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 1.75);
    env.step(0.25);
    ASSERT_EQ(timer_calls.size(), 4u);
    EXPECT_EQ(timer_calls[3].elapsed, 2);
}

// Many timers of many timeouts over several sections, some set again or stopped on the way:
// each fires in the first step its elapsed time reaches its timeout, and in map order.
TEST_F(EnvTest, TimersOfManyTimeoutsFireEachInItsStepInMapOrder) {
    for (int sx = 0; sx < 3; ++sx) world.ensure_section({sx, 0, 0});
    struct Expect {
        double at;       // game time of the step it fires in
        double elapsed;  // what its callback is given
    };
    std::vector<Pos> cells;
    std::map<Pos, Expect> expected;
    for (int k = 0; k < 300; ++k) {
        const Pos p{(k * 7) % 48, (k / 48) % 16, k % 5};
        if (expected.count(p)) continue;
        put(p, "test:clock");
        // Whole steps of 0.25 s, so each fires with exactly its timeout.
        const double timeout = 0.25 * (1 + (k * 13) % 40);
        world.get_node_timer(p).start(timeout);
        cells.push_back(p);
        expected[p] = {timeout, timeout};
    }
    // A few are stopped (one through a bad timeout), a few set to fire at the first step.
    for (size_t k = 0; k < cells.size(); k += 37) {
        world.get_node_timer(cells[k]).stop();
        expected.erase(cells[k]);
    }
    world.get_node_timer(cells[3]).set(-1, 0);
    expected.erase(cells[3]);
    for (size_t k = 5; k < cells.size(); k += 41) {
        world.get_node_timer(cells[k]).set(1, 1);
        expected[cells[k]] = {0.25, 1.25};
    }

    for (int step = 1; step <= 41; ++step) env.step(0.25);
    std::map<Pos, Expect> fired;
    for (const TimerCall& c : timer_calls)
        EXPECT_TRUE(fired.emplace(c.pos, Expect{c.at, c.elapsed}).second) << "fired twice";
    ASSERT_EQ(fired.size(), expected.size());
    for (const auto& [p, e] : expected) {
        EXPECT_EQ(fired[p].at, e.at) << p.x << "," << p.y << "," << p.z;
        EXPECT_EQ(fired[p].elapsed, e.elapsed) << p.x << "," << p.y << "," << p.z;
    }
    for (size_t k = 1; k < timer_calls.size(); ++k) {
        if (timer_calls[k].at != timer_calls[k - 1].at) continue;
        const Pos a = timer_calls[k - 1].pos, b = timer_calls[k].pos;
        EXPECT_TRUE(section_of(a) < section_of(b) ||
                    (section_of(a) == section_of(b) && MapSection::index_of(a) < MapSection::index_of(b)));
    }
}

// A section that leaves play keeps its timers' elapsed time; when it comes back it makes up
// for the time away. Taken out and put back in place while in play, it simply runs on.
TEST_F(EnvTest, TimersOfSectionsLeavingAndEnteringPlay) {
    world.ensure_section({1, 0, 0});
    put({1, 1, 1}, "test:clock");
    put({17, 1, 1}, "test:clock");
    world.get_node_timer({1, 1, 1}).start(100);
    world.get_node_timer({17, 1, 1}).start(100);
    env.set_active_sections({{0, 0, 0}, {1, 0, 0}});
    env.step(1);
    env.step(1);
    env.set_active_sections({{0, 0, 0}});
    for (int i = 0; i < 3; ++i) env.step(1);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 5);
    EXPECT_EQ(world.get_node_timer({17, 1, 1}).get_elapsed(), 2);
    // Set while out of play: it stays put until the section is back, and then makes up for the
    // section's whole absence like the others.
    world.get_node_timer({18, 1, 1}).start(100);
    env.step(1);
    EXPECT_EQ(world.get_node_timer({18, 1, 1}).get_elapsed(), 0);
    env.set_active_sections({{0, 0, 0}, {1, 0, 0}});
    env.step(1);
    EXPECT_EQ(world.get_node_timer({17, 1, 1}).get_elapsed(), 7);  // 2 + 4 away + 1
    EXPECT_EQ(world.get_node_timer({18, 1, 1}).get_elapsed(), 5);  // 4 away + 1

    // Taken out and put back between two steps: it runs on.
    std::unique_ptr<MapSection> s = world.map().take_section({0, 0, 0});
    EXPECT_EQ(s->find_timer(MapSection::index_of({1, 1, 1}))->elapsed, 7);
    world.map().insert_section(std::move(s));
    env.step(1);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 8);
    // Away for a step: back, it makes up for that step.
    s = world.map().take_section({0, 0, 0});
    env.step(1);
    world.map().insert_section(std::move(s));
    env.step(1);
    EXPECT_EQ(world.get_node_timer({1, 1, 1}).get_elapsed(), 10);
    EXPECT_EQ(world.get_node_timer({17, 1, 1}).get_elapsed(), 10);
    EXPECT_TRUE(timer_calls.empty());
}

}  // namespace
}  // namespace tessera
