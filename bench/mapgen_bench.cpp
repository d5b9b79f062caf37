// One 80-cell chunk of the biome-driven generator with a registration the size of the base
// game's (43 biomes, 33 ore rules, 44 decoration rules), against the same noise fields alone.
// Goals: under twice the noise time, and 20 chunks a second or more on one core. The whole
// server path (BM_ServerChunk): under 4 times the noise time, 60 chunks a second on one core,
// and 5 times that with worker threads (BM_ServerChunkBlock).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/mapgen/generator.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "engine/core/settings.h"
#include "engine/world/world.h"
#include "bench/chunk_noise.h"

namespace tessera {
namespace {

constexpr int64_t SEED = 12345;
// A chunk at the surface: land, sea, rivers, caves and every layer.
const Pos CHUNK{-32, -32, -32};

NoiseParams np(double offset, double scale, double spread, int32_t seed, int octaves, double persistence) {
    NoiseParams p;
    p.offset = offset;
    p.scale = scale;
    p.spread = {spread, spread, spread};
    p.seed = seed;
    p.octaves = octaves;
    p.persistence = persistence;
    return p;
}

// The registration the size of the base game's: block kinds, aliases, biomes, ores, decorations.
void register_bench_set(Registry& reg, MapgenRegistry& r) {
    const char* kinds[] = {"stone", "dirt", "grass", "sand", "gravel", "clay", "desert_stone",
                           "desert_sand", "snow", "ice", "cobble", "mossy", "stair", "tree",
                           "leaves", "ore1", "ore2", "ore3", "ore4", "ore5", "ore6", "ore7",
                           "strata", "plant1", "plant2", "plant3", "plant4", "plant5"};
    reg.set_current_package("bench");
    for (const char* k : kinds) {
        NodeDef d;
        d.name = std::string("bench:") + k;
        if (std::string(k).rfind("plant", 0) == 0) d.walkable = false;
        reg.register_node(d);
    }
    for (const char* k : {"water", "river_water", "lava"}) {
        NodeDef d;
        d.name = std::string("bench:") + k;
        d.walkable = false;
        d.liquidtype = LiquidType::Source;
        reg.register_node(d);
    }
    reg.set_current_package("");
    reg.register_alias("mapgen_stone", "bench:stone");
    reg.register_alias("mapgen_water_source", "bench:water");
    reg.register_alias("mapgen_river_water_source", "bench:river_water");

    // 12 climates of land, shore, ocean and under biomes (43 in all).
    const float points[12][2] = {{0, 73},  {0, 40},  {25, 70}, {20, 35}, {50, 35}, {45, 70},
                                 {60, 68}, {92, 16}, {60, 0},  {40, 0},  {89, 42}, {86, 65}};
    int made = 0;
    for (int c = 0; c < 12; ++c) {
        const std::string n = "climate" + std::to_string(c);
        BiomeDef land;
        land.name = n;
        land.heat_point = points[c][0];
        land.humidity_point = points[c][1];
        land.y_min = c < 7 ? 4 : 1;
        land.node_top = c == 7 ? "bench:desert_sand" : "bench:grass";
        land.depth_top = 1;
        land.node_filler = "bench:dirt";
        land.depth_filler = 3;
        land.node_riverbed = "bench:sand";
        land.depth_riverbed = 2;
        if (c == 7) land.node_stone = "bench:desert_stone";
        if (c < 2) land.node_dust = "bench:snow";
        BiomeDef ocean = land;
        ocean.name = n + "_ocean";
        ocean.y_min = -255;
        ocean.y_max = land.y_min - (c < 7 ? 3 : 1);
        ocean.node_top = ocean.node_filler = "bench:sand";
        ocean.node_cave_liquid = {"bench:water"};
        ocean.vertical_blend = 1;
        BiomeDef under = land;
        under.name = n + "_under";
        under.y_min = MAPGEN_Y_MIN;
        under.y_max = -256;
        under.node_cave_liquid = {"bench:water", "bench:lava"};
        r.register_biome(land);
        r.register_biome(ocean);
        r.register_biome(under);
        made += 3;
        if (made < 43 && c < 7) {
            BiomeDef strip = land;
            strip.name = n + "_shore";
            strip.y_min = ocean.y_max + 1;
            strip.y_max = land.y_min - 1;
            strip.node_top = strip.node_filler = "bench:sand";
            r.register_biome(strip);
            ++made;
        }
    }

    // 33 ore rules: strata, blobs, then scatter ores.
    for (int i = 0; i < 5; ++i) {
        OreDef o;
        o.ore_type = OreType::Stratum;
        o.ore = "bench:strata";
        o.wherein = {"bench:desert_stone", "bench:stone"};
        o.noise_params = np(20 + i * 4, 16, 128, 90122, 1, 0);
        o.stratum_thickness = 2 + i % 2 * 2;
        o.y_min = 3;
        o.y_max = 46;
        o.biomes = {"climate7", "climate9"};
        r.register_ore(o);
    }
    for (int i = 0; i < 4; ++i) {
        OreDef o;
        o.ore_type = OreType::Blob;
        o.ore = i == 0 ? "bench:clay" : "bench:gravel";
        o.wherein = {i == 0 ? "bench:sand" : "bench:stone"};
        o.clust_scarcity = 16 * 16 * 16;
        o.clust_size = 5;
        o.noise_params = np(0.5, 0.2, 5, -316 + i * 1000, 1, 0);
        r.register_ore(o);
    }
    for (int i = 0; i < 24; ++i) {
        OreDef o;
        o.ore = "bench:ore" + std::to_string(1 + i % 7);
        o.wherein = {"bench:stone"};
        const int side = 8 + i % 8;
        o.clust_scarcity = side * side * side;
        o.clust_num_ores = 3 + i % 6;
        o.clust_size = 2 + i % 3;
        o.y_min = i % 3 == 0 ? 1025 : i % 3 == 1 ? -31 : MAPGEN_Y_MIN;
        o.y_max = i % 3 == 0 ? MAPGEN_Y_MAX : i % 3 == 1 ? 256 : -32;
        r.register_ore(o);
    }

    // 44 decoration rules: 22 single blocks, 22 schematics (a small tree).
    auto tree = std::make_shared<Schematic>(Schematic::filled({5, 7, 5}, "air"));
    const uint16_t trunk = tree->name_index("bench:tree"), leaves = tree->name_index("bench:leaves");
    for (int y = 0; y < 7; ++y)
        for (int z = 0; z < 5; ++z)
            for (int x = 0; x < 5; ++x) {
                if (x == 2 && z == 2 && y < 6) tree->ids[tree->index(x, y, z)] = trunk;
                else if (y >= 3) tree->ids[tree->index(x, y, z)] = leaves;
            }
    for (int i = 0; i < 44; ++i) {
        DecorationDef d;
        d.name = "bench:deco" + std::to_string(i);
        d.place_on = {i % 4 == 3 ? "bench:sand" : "bench:grass"};
        d.sidelen = i % 5 == 0 ? 80 : 16;
        d.noise_params = np(i % 2 ? 0.01 : 0.0, 0.05, 200, 329 + i % 6, 3, 0.6);
        d.biomes = {"climate" + std::to_string(i % 12)};
        d.y_min = i % 4 == 3 ? -10 : 1;
        if (i < 22) {
            d.decoration = {"bench:plant" + std::to_string(1 + i % 5)};
            if (i % 7 == 0) d.height_max = 3;
        } else {
            d.deco_type = DecorationType::Schematic;
            d.schematic_data = tree;
            d.flags.place_center_x = d.flags.place_center_z = true;
            d.rotation = Rotation::Random;
            d.noise_params->scale = 0.01;
        }
        r.register_decoration(d);
    }
    r.request_gen_notify(GENNOTIFY_DUNGEON, {0, 1, 2});

}

struct Setup {
    Registry reg;
    Logger log{LogLevel::Error};
    World world{reg, log};
    MapGenerator gen{world, log};

    Setup() {
        register_bench_set(reg, gen.registries());
        MapgenParams p;
        p.mg_name = "biomes";
        p.seed = SEED;
        gen.configure(p);
    }
};

void BM_GenerateChunk(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        state.PauseTiming();
        s.world.map().clear();
        state.ResumeTiming();
        s.gen.generate_chunk(CHUNK);
        benchmark::DoNotOptimize(s.gen.last_chunk().heightmap.data());
    }
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateChunk)->Unit(benchmark::kMillisecond);

// The noise fields the generator evaluates for that chunk, and nothing else (chunk_noise.h).
void BM_NoiseFieldsAlone(benchmark::State& state) {
    Setup s;
    MapgenParams params;
    params.seed = SEED;
    const mapgen_detail::TerrainModel terrain(MapgenKind::Biomes, params);
    std::vector<mapgen_detail::ColumnShape> columns;
    for (auto _ : state) {
        float sum = bench::chunk_noise_fields(terrain, s.gen.registries(), SEED, CHUNK, 80, columns);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(BM_NoiseFieldsAlone)->Unit(benchmark::kMillisecond);

// A server (in memory, no packages) with the same registration, on `threads` workers.
struct ServerSetup {
    Server server;
    explicit ServerSetup(int threads) {
        server.settings().set("mg_name", "biomes");
        server.settings().set("fixed_map_seed", std::to_string(SEED));
        server.settings().set("num_emerge_threads", std::to_string(threads));
        server.apply_settings();
        register_bench_set(server.registry(), server.mapgen().registries());
    }
};

// The same chunk through the server's path: generation, light, the liquid queue and the
// generation hooks, on the server's own thread.
void BM_ServerChunk(benchmark::State& state) {
    ServerSetup s(0);
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().map().clear();
        state.ResumeTiming();
        s.server.emerge_area(CHUNK, CHUNK);
    }
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

// 4 x 2 x 4 chunks around it in one emerge, made by `threads` workers (0: the server's own
// thread) and written, lit and announced by the server's thread.
void BM_ServerChunkBlock(benchmark::State& state) {
    ServerSetup s(static_cast<int>(state.range(0)));
    const Pos lo = CHUNK - Pos{160, 80, 160}, hi = CHUNK + Pos{160 + 79, 79, 160 + 79};
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().map().clear();
        state.ResumeTiming();
        s.server.emerge_area(lo, hi);
    }
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 32,
                                                        benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ServerChunkBlock)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
