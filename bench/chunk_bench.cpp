// A whole chunk through the server, as a player walking into new land makes one: generation
// with every package's terrain sets, ores and decorations, lighting, the packages' on-generated
// hooks (timers at notices), the sections put in place. Each iteration makes a chunk not made
// before (fixed seed), so nothing is cached between them.
//
// BM_ChunkBlockThroughServer/threads:N: 16 new chunks (4 x 1 x 4) in one emerge, made by N
// workers (0: the server's own thread), each put in place, lit and announced to the packages by
// the server's thread. chunks_per_s is the whole; main_ms_per_chunk the processor time of the
// server's thread per chunk (with workers: its share, which bounds what more workers can give).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>

#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

void BM_ChunkThroughServer(benchmark::State& state) {
    Server server;
    server.settings().set("mg_name", "biomes");
    server.settings().set("fixed_map_seed", "1234");
    server.apply_settings();
    Game game(server, game_mods_dir());
    game.load(game_packages());
    MapGenerator& mapgen = server.mapgen();
    int i = 0;
    for (auto _ : state) {
        // Chunks along a line at the surface, each new.
        const Pos minp = mapgen.chunk_min(Pos{80 * i++, 0, 0});
        server.emerge_area(minp, minp);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkThroughServer)->Iterations(60)->Unit(benchmark::kMillisecond);

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_ChunkBlockThroughServer(benchmark::State& state) {
    Server server;
    server.settings().set("mg_name", "biomes");
    server.settings().set("fixed_map_seed", "1234");
    server.settings().set("num_emerge_threads", std::to_string(state.range(0)));
    server.apply_settings();
    Game game(server, game_mods_dir());
    game.load(game_packages());
    MapGenerator& mapgen = server.mapgen();
    const int side = mapgen.chunk_cells();
    int i = 0;
    double main_ms = 0;
    for (auto _ : state) {
        // A row of blocks at the surface, each new.
        const Pos lo = mapgen.chunk_min(Pos{4 * side * i++, 0, 0});
        const double t0 = thread_cpu_ms();
        server.emerge_area(lo, lo + Pos{4 * side - 1, side - 1, 4 * side - 1});
        main_ms += thread_cpu_ms() - t0;
    }
    const double chunks = static_cast<double>(state.iterations()) * 16;
    state.counters["chunks_per_s"] = benchmark::Counter(chunks, benchmark::Counter::kIsRate);
    state.counters["main_ms_per_chunk"] = main_ms / chunks;
}
BENCHMARK(BM_ChunkBlockThroughServer)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(8)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
