// The coffee makers' steam with every package of the game loaded, on sections made directly (a
// stone floor, no terrain), one player standing in the middle so that every maker lies in the
// active area.
//
// BM_Step/makers:0 and /makers:1: one Server::step(0.09) without coffee makers, and with 1,000
// of them. Every 2 s of game time each maker adds a spawner of one particle lasting 1 s, with
// its event line, and the spawner ends by itself a second later. The figure includes the whole
// step: hooks, delayed calls, every periodic action (the makers' visits spread over the steps of
// their 2 s interval), the particles' own step ending the spawners, timers and objects; the
// world is in memory, so no save falls inside. Counters median_ms, p99_ms, max_ms over the timed
// steps, and spawners (how many were running after the last step).
//
// Measured by hand (RelWithDebInfo, shared machine under a load of 15 to 42, three runs): the
// step without makers 0.092, 0.201 and 0.108 ms on average (CPU 0.092, 0.144, 0.103), with
// them 0.154, 0.646 and 0.230 ms (CPU 0.154, 0.305, 0.203), so 0.06 to 0.45 ms added on
// average by the wall clock and 0.06 to 0.16 ms by the CPU (goal 0.5 ms); medians 0.013 to
// 0.019 against 0.028 to 0.055 ms; p99 1.4 to 3.5 against 1.6 to 8.8 ms, the p99 following the
// load. About 500 spawners run at any time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/media/particles.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

void BM_Step(benchmark::State& state) {
    const bool makers = state.range(0) != 0;
    bench::LoadedWorld lw({{"server_map_save_interval", "0"}});
    Server& s = lw.server;
    lw.fill({-24, -1, -24}, {24, -1, 24}, "default:stone");
    lw.fill({-24, 0, -24}, {24, 2, 24}, "air");
    if (makers) {
        // Rows of 40 along x, a cell apart in z, turned every way.
        World& w = s.world();
        for (int i = 0; i < 1000; ++i)
            w.set_node({i % 40 - 20, 0, i / 40 * 2 - 24},
                       Node{"dwellkit:coffee_maker", 0, uint8_t(i % 4)});
    }
    ObjectRef player = s.players().join("ann");
    player.set_pos(Vec3{0, 0, 0});
    for (int i = 0; i < 40; ++i) s.step(STEP);  // every maker has steamed at least once

    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.step(STEP);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    const size_t running = s.particles().spawner_ids().size();
    if (makers && running == 0) state.SkipWithError("no coffee maker is steaming");
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["spawners"] = double(running);
}
BENCHMARK(BM_Step)->ArgName("makers")->Arg(0)->Arg(1)->Iterations(2000)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
