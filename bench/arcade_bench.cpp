// The arcade cabinets of the devices package with every package of the game loaded, on
// sections made directly (a stone floor), one player in the middle so that every cabinet lies
// in the active area.
//
// BM_Step/cabinets:0 and /cabinets:100: one Server::step(0.09) without cabinets and with 100
// running games (started with "New Game" and left to their ticks, a new game started wherever
// one ends so that all 100 keep running). The figure includes the whole step: hooks, delayed
// calls, periodic actions, the cabinets' timers (each tick reads the record, moves or locks the
// shape, rebuilds the screen from its cached fragments and writes screen and record) and
// objects; no save falls inside. Counters median_ms, p99_ms, max_ms over the timed steps.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 22): without cabinets a
// step takes 0.026 ms on average; with 100 running games 0.44 ms (median 0.027, p99 2.2: the
// games started together tick in the same step, about 100 ticks of 20 us), so 0.41 ms added
// on average (goal under 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/dwellkit_modpack/computer/computer.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

Pos cabinet_pos(int i) {
    return {i % 10 * 2 - 10, 0, i / 10 * 2 - 10};
}

void BM_Step(benchmark::State& state) {
    const int cabinets = int(state.range(0));
    auto server = std::make_unique<Server>();
    server->settings().set("mg_name", "singlenode");
    server->settings().set("fixed_map_seed", "1");
    server->apply_settings();
    auto game = std::make_unique<Game>(*server, game_mods_dir());
    game->load(game_packages());
    World& w = server->world();
    const MapNode stone{server->registry().id_of("default:stone"), 0, 0};
    for (int z = -12; z <= 12; ++z)
        for (int y = -1; y <= 2; ++y)
            for (int x = -12; x <= 12; ++x) w.set_raw_create({x, y, z}, y < 0 ? stone : MapNode{});
    computer::Computer& pc = game->get<computer::Computer>();
    const Fields start{{"new", ""}};
    for (int i = 0; i < cabinets; ++i) {
        w.set_node(cabinet_pos(i), Node{"computer:tumblix_arcade"});
        pc.step(cabinet_pos(i), &start);
    }
    ObjectRef player = server->players().join("ann");
    player.set_pos(Vec3{0, 0, 0});
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        server->step(STEP);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        state.PauseTiming();
        for (int i = 0; i < cabinets; ++i)
            if (!w.get_node_timer(cabinet_pos(i)).is_started()) pc.step(cabinet_pos(i), &start);
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_Step)
    ->ArgName("cabinets")
    ->Arg(0)
    ->Arg(100)
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
