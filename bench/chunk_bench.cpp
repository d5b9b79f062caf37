// A whole chunk through the server, as a player walking into new land makes one: generation
// with every package's terrain sets, ores and decorations, lighting, the packages' on-generated
// hooks (timers at notices), the sections put in place. Each iteration makes a chunk not made
// before (fixed seed), so nothing is cached between them.
//
// BM_ChunkThroughServer: one new chunk an emerge, all of it on the server's own thread (no
// workers), with what the packages' hooks emerge meanwhile (houses reach into the chunk above).
// ms_per_chunk is that thread's processor time per chunk made; noise_ms_per_chunk the bare noise
// (chunk_noise.h) of the very chunks made, taken after each emerge (outside the timing) on the
// same generator; x_noise the ratio of the two; p50_ms and p99_ms of the emerges one by one.
// BM_NoiseOfServerChunks: that bare noise alone, of the same chunk positions.
//
// BM_ChunkBlockThroughServer/threads:N/side:S: S x 1 x S new chunks in one emerge (16 or 64),
// made by N workers (0: the server's own thread), each put in place, lit and announced to the
// packages by the server's thread. With 16 chunks each of 8 workers makes two, and the emerge
// waits for whichever pair took longest (chunks cost 12-27 ms each); 64 chunks is generation
// kept busy, as when players spread over new land ask for much at once. chunks_per_s is the whole; main_ms_per_chunk the processor
// time of the server's thread per chunk (with workers: its share, which bounds what more
// workers can give).
// With workers, workers_cpu_ms_per_chunk is the processor time of the other threads per chunk
// (against ms_per_chunk of BM_ChunkThroughServer: what a chunk costs a worker while the others
// run), and workers_idle_ms_per_chunk the workers' time not spent on it (N x the wall time less
// their processor time, per chunk): waiting for work, or for a processor.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "bench/chunk_noise.h"
#include "engine/mapgen/generator.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

// A server with every package, generating on `threads` workers.
struct ChunkServer {
    Server server;
    std::unique_ptr<Game> game;
    explicit ChunkServer(int threads) {
        server.settings().set("mg_name", "biomes");
        server.settings().set("fixed_map_seed", "1234");
        server.settings().set("num_emerge_threads", std::to_string(threads));
        server.apply_settings();
        game = std::make_unique<Game>(server, game_mods_dir());
        game->load(game_packages());
    }
};

// The i-th chunk of the single-chunk benchmarks: along a line at the surface.
Pos line_chunk(const MapGenerator& mapgen, int i) { return mapgen.chunk_min(Pos{80 * i, 0, 0}); }

// The bare noise of each chunk, on the generator's own settings and registrations.
double noise_ms(const MapGenerator& mapgen, const std::vector<Pos>& chunks) {
    const mapgen_detail::TerrainModel terrain(mapgen.kind(), mapgen.params());
    std::vector<mapgen_detail::ColumnShape> columns;
    const double t0 = thread_cpu_ms();
    float sum = 0;
    for (const Pos& c : chunks)
        sum += bench::chunk_noise_fields(terrain, mapgen.registries(), mapgen.params().seed, c,
                                         mapgen.chunk_cells(), columns);
    benchmark::DoNotOptimize(sum);
    return thread_cpu_ms() - t0;
}

void BM_ChunkThroughServer(benchmark::State& state) {
    ChunkServer s(0);
    MapGenerator& mapgen = s.server.mapgen();
    // Every chunk made, the hooks' own emerges included.
    std::vector<Pos> made;
    mapgen.add_generated_hook([&made](Pos minp, Pos, uint32_t) { made.push_back(minp); });
    int i = 0;
    double cpu_ms = 0, noise = 0;
    std::vector<double> each;  // per emerge
    for (auto _ : state) {
        const Pos minp = line_chunk(mapgen, i++);
        const size_t before = made.size();
        const double t0 = thread_cpu_ms();
        s.server.emerge_area(minp, minp);
        each.push_back(thread_cpu_ms() - t0);
        cpu_ms += each.back();
        // Right after, so that both see the same load on the machine.
        state.PauseTiming();
        noise += noise_ms(mapgen, std::vector<Pos>(made.begin() + static_cast<std::ptrdiff_t>(before), made.end()));
        state.ResumeTiming();
    }
    const double chunks = static_cast<double>(made.size());
    state.SetItemsProcessed(state.iterations());
    state.counters["chunks_made"] = chunks;
    state.counters["ms_per_chunk"] = cpu_ms / chunks;
    state.counters["noise_ms_per_chunk"] = noise / chunks;
    state.counters["x_noise"] = cpu_ms / noise;
    std::sort(each.begin(), each.end());
    state.counters["p50_ms"] = each[each.size() / 2];
    state.counters["p99_ms"] = each[std::min(each.size() - 1, each.size() * 99 / 100)];
}
BENCHMARK(BM_ChunkThroughServer)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_NoiseOfServerChunks(benchmark::State& state) {
    ChunkServer s(0);
    const MapGenerator& mapgen = s.server.mapgen();
    const mapgen_detail::TerrainModel terrain(mapgen.kind(), mapgen.params());
    std::vector<mapgen_detail::ColumnShape> columns;
    int i = 0;
    for (auto _ : state) {
        float sum = bench::chunk_noise_fields(terrain, mapgen.registries(), mapgen.params().seed,
                                              line_chunk(mapgen, i++ % 60), mapgen.chunk_cells(), columns);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NoiseOfServerChunks)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_ChunkBlockThroughServer(benchmark::State& state) {
    ChunkServer s(static_cast<int>(state.range(0)));
    Server& server = s.server;
    MapGenerator& mapgen = server.mapgen();
    const int side = mapgen.chunk_cells();
    const int across = static_cast<int>(state.range(1));
    int i = 0;
    double main_ms = 0, all_ms = 0, wall_ms = 0;
    for (auto _ : state) {
        // A row of blocks at the surface, each new.
        const Pos lo = mapgen.chunk_min(Pos{across * side * i++, 0, 0});
        const double t0 = thread_cpu_ms(), all0 = clock_ms(CLOCK_PROCESS_CPUTIME_ID),
                     wall0 = clock_ms(CLOCK_MONOTONIC);
        server.emerge_area(lo, lo + Pos{across * side - 1, side - 1, across * side - 1});
        main_ms += thread_cpu_ms() - t0;
        all_ms += clock_ms(CLOCK_PROCESS_CPUTIME_ID) - all0;
        wall_ms += clock_ms(CLOCK_MONOTONIC) - wall0;
    }
    const double chunks = static_cast<double>(state.iterations()) * across * across;
    state.counters["chunks_per_s"] = benchmark::Counter(chunks, benchmark::Counter::kIsRate);
    state.counters["main_ms_per_chunk"] = main_ms / chunks;
    if (const double workers = static_cast<double>(state.range(0)); workers > 0) {
        state.counters["workers_cpu_ms_per_chunk"] = (all_ms - main_ms) / chunks;
        state.counters["workers_idle_ms_per_chunk"] = (workers * wall_ms - (all_ms - main_ms)) / chunks;
    }
}
BENCHMARK(BM_ChunkBlockThroughServer)
    ->ArgNames({"threads", "side"})
    ->Args({0, 4})
    ->Args({4, 4})
    ->Args({8, 4})
    ->Args({0, 8})
    ->Args({8, 8})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
