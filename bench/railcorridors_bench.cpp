// Rail corridors: generating a deep chunk that gets a corridor system against the same chunks
// without one, and a system whose lines fork with probability 0.2.
//
// Every benchmark generates one underground chunk a iteration through the server (terrain,
// caves, dungeons, ores, lighting and every package's chunk hooks), each a chunk not made
// before, in a row along x so that the chunk before stands beside it.
// BM_ChunkWithoutSystem: chunk probability 0: the corridor hook re-seeds and stops.
// BM_ChunkWithSystem: chunk probability 1 (as the transcript's world): the room, the corridors
//   with their floors, frames, rails, chests, carts and cobwebs, within this chunk and the one
//   before it (cells of chunks not made yet are left alone).
// BM_ChunkWithSystemFork02: as BM_ChunkWithSystem with a fork probability of 0.2, where each
//   line begets more than one new line on average; the counter "lines" is the average number of
//   lines a system started (the cap is WrxRailcorridors::LINES_MAX).
//
// Measured (release, a shared 15-core machine under load, mean of 3 x 40 chunks, wall time):
// without a system 17.7 ms, with one 18.5 ms (4.8 lines a system), with forks at 0.2 21.1 ms
// (21 lines a system, far below the cap).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "mods/MAPGEN/wrx_railcorridors/wrx_railcorridors.h"

namespace tessera {
namespace {

struct DeepWorld {
    Server server;
    Game game{server, game_mods_dir()};
    DeepWorld(const std::string& chunk_probability, const std::string& fork) {
        server.settings().set("mg_name", "biomes");
        server.settings().set("fixed_map_seed", "1");
        server.settings().set("wrx_railcorridors_probability_railcaves_in_mapchunk",
                              chunk_probability);
        server.settings().set("wrx_railcorridors_probability_fork", fork);
        server.apply_settings();
        game.load(game_packages());
    }
};

void run(benchmark::State& state, const std::string& chunk_probability, const std::string& fork) {
    DeepWorld w(chunk_probability, fork);
    auto& rc = w.game.get<wrx_railcorridors::WrxRailcorridors>();
    int i = 0;
    double lines = 0;
    for (auto _ : state) {
        const Pos minp = w.server.mapgen().chunk_min(Pos{80 * i++, -150, 0});
        rc.lines_started = 0;
        w.server.emerge_area(minp, minp);
        lines += rc.lines_started;
    }
    state.counters["lines"] = lines / static_cast<double>(i);
}

void BM_ChunkWithoutSystem(benchmark::State& state) { run(state, "0", "0.04"); }
BENCHMARK(BM_ChunkWithoutSystem)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_ChunkWithSystem(benchmark::State& state) { run(state, "1", "0.04"); }
BENCHMARK(BM_ChunkWithSystem)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_ChunkWithSystemFork02(benchmark::State& state) { run(state, "1", "0.2"); }
BENCHMARK(BM_ChunkWithSystemFork02)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
