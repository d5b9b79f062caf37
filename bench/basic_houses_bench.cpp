// The simple-house generator as new land meets it: one flat-land candidate search on a chunk's
// 80 x 80 heightmap (goal: at most 25 us), one 13 x 13 house of four floors written through its
// buffer into the map with light (goal: 3 ms), and over 100 new chunks of flat land the chunk
// handler's time against the chunks' generation (goal: at most 10 %). Every package is loaded.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/callbacks.h"
#include "engine/world/light.h"
#include "mods/basic_houses/basic_houses.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::bench {
namespace {

namespace hs = handle_schematics;
namespace bh = basic_houses;

// The heightmap of the chunk holding the ground at the origin, as the generator leaves it.
hs::Heightmap ground_heightmap(const char* mapgen, Pos& minp, Pos& maxp) {
    LoadedWorld world({{"mg_name", mapgen}, {"fixed_map_seed", "1234"}});
    MapGenerator& mg = world.server.mapgen();
    minp = mg.chunk_min(Pos{0, 8, 0});
    world.server.emerge_area(minp, minp);
    const GeneratedChunk& chunk = mg.last_chunk();
    maxp = chunk.maxp;
    return hs::Heightmap(chunk.heightmap.begin(), chunk.heightmap.end());
}

// Arg 0: flat land (every place a candidate), 1: the "biomes" generator's land.
void BM_CandidateSearch(benchmark::State& state) {
    Pos minp, maxp;
    const hs::Heightmap heightmap = ground_heightmap(state.range(0) ? "biomes" : "flat", minp, maxp);
    size_t found = 0;
    for (auto _ : state) {
        hs::FlatLandCandidates c =
            hs::find_flat_land_get_candidates_fast(heightmap, minp, maxp, 13, 10, 2, 1000);
        found = c.places_x.size() + c.places_z.size();
        benchmark::DoNotOptimize(c);
    }
    state.counters["columns"] = static_cast<double>(heightmap.size());
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_CandidateSearch)->ArgName("biomes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One 13 x 13 house of four floors with a saddle roof on level ground: the buffer read, floors,
// walls with windows, roof and gables, path, ladder, door, lamps, a chest filled when drawn,
// and the buffer written back with light computed anew, then the light queue flushed as the
// next step would. Each house stands on ground of its own that held no house before, laid
// (and lit) before the timing.
constexpr int HOUSES = 200;

void BM_FourFloorHouse(benchmark::State& state) {
    LoadedWorld world({{"fixed_random_seed", "7"}});
    for (int k = 0; k < HOUSES; ++k) {
        world.fill({32 * k, -16, 0}, {32 * k + 31, 7, 31}, "default:dirt");
        world.fill({32 * k, 8, 0}, {32 * k + 31, 47, 31}, "air");
    }
    world.server.lighting().flush();
    bh::BasicHouses& houses = world.game->get<bh::BasicHouses>();
    bh::HutMaterials m;
    m.walls = m.gable = "default:brick";
    m.glass = "default:glass";
    m.roof = "stairs:stair_wood";
    m.roof_middle = "stairs:slab_wood";
    m.first_floor = "default:brick";
    m.ceiling = "default:wood";
    m.window_at_height = {0, 0, 1, 1, 0};
    m.floors = 4;
    m.around_house = "default:stone_block";
    int k = 0;
    size_t queued = 0;
    for (auto _ : state) {
        bh::HutSite site;
        site.sizex = site.sizez = 13;
        site.p2 = {32 * k++ + 22, 8, 22};
        site.p1 = site.p2 - Pos{13, 0, 13};
        site.ymax = site.p2.y + 5 * m.floors + 1 + 4;
        auto placed = houses.simple_hut_place_hut(site, m, 47);
        if (!placed) state.SkipWithError("house refused");
        benchmark::DoNotOptimize(placed);
        // What the house leaves for the next step's light update is part of its cost.
        queued += world.server.lighting().pending();
        world.server.lighting().flush();
    }
    state.counters["light_queued_per_house"] =
        static_cast<double>(queued) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FourFloorHouse)->Iterations(HOUSES)->Unit(benchmark::kMillisecond);

double thread_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// 100 new chunks of flat land at the ground, one after another along x, each through the
// server as a walking player's emerge makes it. Arg houses 0: every package but the house
// generator; 1: with it, loaded last as in the game, its hook timed from just before to just
// after it (a roof reaching into the chunk above emerges that chunk: its making counts as the
// handler's). Arg threads 0: generation on the server's own thread, so that the thread's
// processor time is the whole work; -1: the default generation workers.
void BM_FlatChunksWithHouses(benchmark::State& state) {
    const bool with_houses = state.range(0) != 0;
    Server server;
    server.settings().set("mg_name", "flat");
    server.settings().set("fixed_map_seed", "1234");
    server.settings().set("fixed_random_seed", "7");
    server.settings().set("fixed_wall_clock", "1700000000");
    if (state.range(1) >= 0) server.settings().set("num_emerge_threads", std::to_string(state.range(1)));
    server.apply_settings();
    std::vector<PackageEntry> entries = game_packages();
    std::erase_if(entries, [](const PackageEntry& e) { return e.name == bh::BasicHouses::NAME; });
    Game game(server, game_mods_dir());
    game.load(entries);

    using Clock = std::chrono::steady_clock;
    struct Start {
        Clock::time_point wall;
        double cpu;
    };
    std::vector<Start> started;
    double handler_s = 0, handler_cpu_s = 0;
    int hook_runs = 0;
    std::unique_ptr<bh::BasicHouses> houses;
    if (with_houses) {
        server.callbacks().register_on_generated([&](Pos, Pos, uint32_t) {
            ++hook_runs;
            started.push_back({Clock::now(), thread_cpu_s()});
        });
        houses = std::make_unique<bh::BasicHouses>(game);
        houses->load();
        server.callbacks().register_on_generated([&](Pos, Pos, uint32_t) {
            const Start t0 = started.back();
            started.pop_back();
            if (!started.empty()) return;
            handler_s += std::chrono::duration<double>(Clock::now() - t0.wall).count();
            handler_cpu_s += thread_cpu_s() - t0.cpu;
        });
    }
    MapGenerator& mapgen = server.mapgen();
    int i = 0;
    double cpu_s = 0;
    for (auto _ : state) {
        const Pos minp = mapgen.chunk_min(Pos{80 * i++, 8, 0});
        const double c0 = thread_cpu_s();
        server.emerge_area(minp, minp);
        cpu_s += thread_cpu_s() - c0;
    }
    const double chunks = static_cast<double>(state.iterations());
    state.counters["main_cpu_ms_per_chunk"] = cpu_s * 1e3 / chunks;
    if (with_houses) {
        state.counters["handler_ms_per_chunk"] = handler_s * 1e3 / chunks;
        state.counters["handler_cpu_ms_per_chunk"] = handler_cpu_s * 1e3 / chunks;
        state.counters["houses"] = houses->houses_generated;
        state.counters["chunks_above_emerged"] = hook_runs - chunks;
    }
}
BENCHMARK(BM_FlatChunksWithHouses)
    ->ArgNames({"houses", "threads"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, -1})
    ->Args({1, -1})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
