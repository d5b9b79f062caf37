// The ovens of the home-decoration framework with every package of the game loaded, on sections
// made directly (a stone floor, no terrain), one player standing in the middle so that every
// oven lies in the active area.
//
// BM_Step/ovens:0 and /ovens:1: one Server::step(0.09) without ovens, and with 1,000 burning
// ovens (each with a stack of fuel and of food, cooking) and 1,000 idle ones (no fuel, their
// status already settled). The figure includes the whole step: hooks, delayed calls, every
// periodic action (the ovens' visits spread over the second's steps), timers and objects; the
// world is in memory, so no save falls inside.
// BM_SaveAfterIdleMinute: a minute of game time with the 1,000 idle ovens (world folder open,
// automatic saves off), then one Server::save: the timed figure; the counter dirty_sections is
// how many sections the minute left to encode again (idle ovens write nothing).
//
// Counters median_ms, p99_ms, max_ms over the timed steps by the wall clock; cpu_median_ms,
// cpu_p99_ms by the thread's processor time, which leaves out the waits for a processor on a
// loaded machine.
//
// Measured by hand (RelWithDebInfo, shared machine of 15 cores under a load of 25 to 40, where
// the wall clock of a step is two to three times its processor time; runs of the commit before
// and after alternating, four before and two after): before the periodic actions spread a
// round by the cells of their kinds, the ovens added 1.0 to 1.3 ms of processor time a step on
// average, a median step of 0.29 ms, p99 9.1 to 17 ms (wall p99 25 to 35 ms): the 24 sections
// of ovens side by side were met within one or two of the second's eleven steps. After: 1.2
// and 1.35 ms on average, median 0.66 and 0.70 ms, p99 6.1 and 7.1 ms (wall 23 and 24 ms);
// without ovens the processor p99 is 1.4 to 2.4 ms on this machine. What is left of the p99 is
// the ovens' own work in the rounds in which all 1,000 burning ovens (started together) finish
// an item, one round in three, spread over that round's steps a section (up to 128 ovens) at a
// time, and burning and idle sections (alike by their cell counts) taken in map order.
// The save after an idle minute: 2.2 ms, with 0 sections left to encode again.
// A profile of the slow steps then put a third of the step in the ovens asking the recipe
// lists for the cooking result of each finished item (every recipe tried in turn) and a
// quarter in the periodic actions' plans for each set of actions meeting in a section, made
// again from the registry whenever more than 64 such sets had come up. The ovens now keep each
// kind's cooking result and status lines and compare metadata in place; a set's plan joins the
// plans of its single actions. Against the commit before, both built and run alternately in one
// run (load 17 to 21, two runs each; mean step by the benchmark's time column): without ovens
// 0.146 and 0.163 ms -> 0.022 ms (processor p99 1.7 and 1.9 -> 0.06 ms); with them 1.34 and
// 1.35 -> 0.35 and 0.43 ms, so the ovens add 0.33 to 0.41 ms (before 1.19 ms); processor p99
// 5.2 and 5.6 -> 0.73 and 0.94 ms, wall p99 5.2 and 5.7 -> 0.73 and 0.93 ms. The save after an
// idle minute: 0.84 ms wall, 0.60 ms processor, 0 sections to encode again (before 0.93 and 2.1
// ms wall, 0.59 and 0.63 ms processor).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
constexpr double STEP = 0.09;

// Oven i of n: rows of 40 along x, one cell apart in z, at floor height.
Pos oven_pos(int i) { return {i % 40 - 20, 0, i / 40 * 2 - 40}; }

struct Kitchen {
    std::unique_ptr<Server> server = std::make_unique<Server>();
    std::unique_ptr<Game> game;

    Kitchen(int burning, int idle, const fs::path* folder = nullptr) {
        server->settings().set("mg_name", "singlenode");
        server->settings().set("fixed_map_seed", "1");
        server->settings().set("server_map_save_interval", "0");
        server->apply_settings();
        if (folder) server->open_world(*folder);
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        Registry& reg = server->registry();
        reg.set_current_package("dwellkit_bench");
        dwellkit_common::FurnaceDef def;
        def.description = "Oven";
        def.cook_speed = 1.25;
        game->get<dwellkit_common::Dwellkit>().register_furnace("bench_oven", def);
        reg.set_current_package("");

        World& w = server->world();
        const MapNode stone{reg.id_of("default:stone"), 0, 0};
        for (int z = -48; z <= 48; ++z)
            for (int y = -1; y <= 2; ++y)
                for (int x = -24; x <= 24; ++x) w.set_raw_create({x, y, z}, y < 0 ? stone : MapNode{});
        for (int i = 0; i < burning + idle; ++i) {
            const Pos p = oven_pos(i);
            w.set_node(p, Node{"dwellkit:bench_oven"});
            if (i < burning) {
                Inventory& inv = w.get_meta(p).inventory();
                inv.set_stack("fuel", 0, ItemStack("default:coalblock", 99));
                inv.set_stack("src", 0, ItemStack("default:cobble", 99));
            }
        }
        ObjectRef player = server->players().join("ann");
        player.set_pos(Vec3{0, 0, 0});
        for (int i = 0; i < 40; ++i) server->step(STEP);  // every oven settled and burning
    }
};

void BM_Step(benchmark::State& state) {
    const bool ovens = state.range(0) != 0;
    Kitchen k(ovens ? 1000 : 0, ovens ? 1000 : 0);
    // Wall clock, and the thread's processor time (which leaves out the waits for a processor
    // on a loaded machine).
    std::vector<double> ms, cpu;
    auto thread_cpu_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        const double c0 = thread_cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        k.server->step(STEP);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                         .count());
        cpu.push_back(thread_cpu_ms() - c0);
    }
    if (ovens && k.server->world().get_node(oven_pos(0)).name != "dwellkit:bench_oven_active")
        state.SkipWithError("the first oven is not burning");
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["cpu_p99_ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
}
BENCHMARK(BM_Step)->ArgName("ovens")->Arg(0)->Arg(1)->Iterations(2000)->Unit(
    benchmark::kMillisecond);

void BM_SaveAfterIdleMinute(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("tessera_bench_ovens_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        Kitchen k(0, 1000, &dir);
        k.server->save();
        size_t dirty = 0;
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < int(60 / STEP); ++i) k.server->step(STEP);
            dirty = 0;
            Map& map = k.server->world().map();
            for (int x = -2; x <= 1; ++x)
                for (int z = -3; z <= 2; ++z)
                    if (const MapSection* s = map.section({x, 0, z}); s && s->dirty()) ++dirty;
            state.ResumeTiming();
            k.server->save();
        }
        state.counters["dirty_sections"] = double(dirty);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveAfterIdleMinute)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
