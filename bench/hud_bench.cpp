// The per-step cost of the display bars' refresh and the held-item label with idle players:
// one Server::step(0.09) on flat land with the game's packages, once without and once with the
// two HUD packages, so that the difference is what their step hooks cost. Idle players change
// nothing, so the bars' redraws send nothing; the figure is the work of looking.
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

    Scene(int players, bool hud) {
        server = std::make_unique<Server>();
        Settings& s = server->settings();
        s.set("mg_name", "flat");
        s.set("fixed_map_seed", "1234");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        std::vector<PackageEntry> order;
        for (PackageEntry& e : game_packages())
            if (hud || (e.name != "gaugerows" && e.name != "show_wielded_item"))
                order.push_back(std::move(e));
        game->load(order);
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

// Args: players, hud (0 without the two packages, 1 with them).
void BM_IdlePlayersStep(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    Scene scene(players, state.range(1) != 0);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.server->step(STEP);
        const double t =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["per_player_us"] = ms[ms.size() / 2] * 1000 / players;
}
BENCHMARK(BM_IdlePlayersStep)
    ->ArgNames({"players", "hud"})
    ->ArgsProduct({{100}, {0, 1}})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
