// The per-step cost of the display bars' refresh and the held-item label with idle players:
// one Server::step(0.09) on flat land with the game's packages, once without and once with the
// two HUD packages, so that the difference is what their step hooks cost. Idle players change
// nothing, so the bars' redraws send nothing; the figure is the work of looking.
//
// BM_IdlePlayersHooks times the packages' step hooks alone, between two hooks of its own
// registered before and after the packages load (the game's other packages add none today;
// the key, animation and zoom hooks will land between the same two).
//
// Counters: median_ms and p99_ms over the timed steps; per_player_us is the median divided by
// the players.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int SPREAD = 120;

struct Scene {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;

    // Steady-clock time between the two bracketing hooks in the last step.
    std::chrono::steady_clock::time_point hooks_start;
    double hooks_ms = 0;

    // hud: with the two HUD packages; others: with the rest of the game's packages.
    Scene(int players, bool hud, bool others = true) {
        server = std::make_unique<Server>();
        Settings& s = server->settings();
        s.set("mg_name", "flat");
        s.set("fixed_map_seed", "1234");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        server->env().add_step_hook(
            [this](double) { hooks_start = std::chrono::steady_clock::now(); });
        std::vector<PackageEntry> order;
        for (PackageEntry& e : game_packages())
            if (e.name == "gaugerows" || e.name == "show_wielded_item" ? hud : others)
                order.push_back(std::move(e));
        game->load(order);
        server->env().add_step_hook([this](double) {
            hooks_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 hooks_start)
                           .count();
        });
        PcgRandom rng(7);
        for (int i = 0; i < players; ++i) {
            ObjectRef p = server->players().join("player" + std::to_string(i));
            const int x = static_cast<int>(rng.next(-SPREAD, SPREAD));
            const int z = static_cast<int>(rng.next(-SPREAD, SPREAD));
            p.set_pos({double(x), double(server->mapgen().spawn_height(x, z)), double(z)});
        }
        for (int i = 0; i < 30; ++i) server->step(STEP);  // areas made present, players settled
    }
};

void report(benchmark::State& state, std::vector<double>& ms, int players) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["per_player_us"] = ms[ms.size() / 2] * 1000 / players;
}

template <class Fn>
void timed(benchmark::State& state, int players, Fn step) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const double t =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    report(state, ms, players);
}

// Args: players, hud (0 without the two packages, 1 with them).
void BM_IdlePlayersStep(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    Scene scene(players, state.range(1) != 0);
    timed(state, players, [&] { scene.server->step(STEP); });
}
BENCHMARK(BM_IdlePlayersStep)
    ->ArgNames({"players", "hud"})
    ->ArgsProduct({{100}, {0, 1}})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdlePlayersHooks(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    Scene scene(players, state.range(1) != 0);
    std::vector<double> ms;
    for (auto _ : state) {
        scene.server->step(STEP);
        state.SetIterationTime(scene.hooks_ms / 1000);
        ms.push_back(scene.hooks_ms);
    }
    report(state, ms, players);
}
BENCHMARK(BM_IdlePlayersHooks)
    ->ArgNames({"players", "hud"})
    ->ArgsProduct({{100}, {0, 1}})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
