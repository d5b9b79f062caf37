// The per-step hooks of the player model (automatic animation) and of key events with 100
// players in, measured as the environment's part of a step (step hooks, delayed calls, block
// actions, timers) with only the named packages loaded, so that the difference to the row with
// none is the hooks' cost. Players stand idle, or hold forward and dig (the walk playing, a
// hold event per key and step, nobody listening).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int PLAYERS = 100;

// Which packages: 0 none, 1 player_api, 2 controls, 3 both.
std::vector<PackageEntry> packages(int which) {
    std::vector<PackageEntry> out;
    for (PackageEntry& e : game_packages())
        if ((e.name == "player_api" && (which & 1)) || (e.name == "controls" && (which & 2)))
            out.push_back(std::move(e));
    return out;
}

void BM_PlayerHooks(benchmark::State& state) {
    auto server = std::make_unique<Server>();
    server->settings().set("mg_name", "flat");
    server->apply_settings();
    server->set_all_sections_active(true);
    Game game(*server, game_mods_dir());
    game.load(packages(static_cast<int>(state.range(0))));
    const bool walking = state.range(1) != 0;
    for (int i = 0; i < PLAYERS; ++i) {
        ObjectRef p = server->players().join("player" + std::to_string(i));
        if (walking) p.player()->set_player_control({.up = true, .dig = true});
    }
    for (int i = 0; i < 3; ++i) server->step(STEP);
    for (auto _ : state) server->env().step(STEP);
}
BENCHMARK(BM_PlayerHooks)
    ->ArgNames({"packages", "walking"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Every package loaded (the shared bench scene: nothing generated), `players` players in,
// idle or holding forward and dig: the environment's part of a step as above, which holds every
// package's per-player hooks (bars, held-item label, animation, keys, pickup pass, compass,
// armour, hunger). Counters: median_us and p99_us over the timed steps (the bars refresh every
// 0.1 s and the pickup pass every 0.2 s, so the steps differ); cpu_median_us and cpu_p99_us
// the same by the thread's processor time (without the waits for a processor of a loaded
// machine).
void BM_EveryPackageHooks(benchmark::State& state) {
    bench::LoadedWorld scene;
    Server& server = scene.server;
    const bool walking = state.range(1) != 0;
    for (int i = 0; i < state.range(0); ++i) {
        ObjectRef p = server.players().join("player" + std::to_string(i));
        p.set_pos({double(i % 100), 10, double(i / 100)});
        if (walking) p.player()->set_player_control({.up = true, .dig = true});
    }
    for (int i = 0; i < 40; ++i) server.step(STEP);  // past the pickup pass's first wait
    auto cpu_us = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
    };
    std::vector<double> us, cpu;
    for (auto _ : state) {
        const double c0 = cpu_us();
        const auto t0 = std::chrono::steady_clock::now();
        server.env().step(STEP);
        const double t = std::chrono::duration<double, std::micro>(
                             std::chrono::steady_clock::now() - t0)
                             .count();
        cpu.push_back(cpu_us() - c0);
        state.SetIterationTime(t / 1e6);
        us.push_back(t);
    }
    auto put = [&state](std::vector<double>& v, const std::string& prefix) {
        std::sort(v.begin(), v.end());
        state.counters[prefix + "median_us"] = v[v.size() / 2];
        state.counters[prefix + "p99_us"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    put(us, "");
    put(cpu, "cpu_");
}
BENCHMARK(BM_EveryPackageHooks)
    ->ArgNames({"players", "walking"})
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
