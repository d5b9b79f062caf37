// Looking and route finding as creatures and arrows use them, on generated terrain (generator
// "biomes", seed 1) with every package loaded and 1,000 boats standing on the ground within 24
// cells of the middle:
//   BM_Raycast16: one ray of 16 cells from 1.5 above a ground cell in a direction of its own,
//     objects included and liquids not (the walk over the cells, their turned selection boxes,
//     the object candidates from the position grid and their boxes, the hits sorted); with
//     objects/0 the same rays without objects, which shows what the candidates cost;
//   BM_Sight16: the sight line along the same segments;
//   BM_FindPath16: a route search at distance 16 (jump 1, drop 6) between two ground cells 6 to
//     12 cells apart, whether or not a route exists;
//   BM_FindPathNoRoute: a search at distance 16 for a goal walled in on the ground: every cell
//     the walk can reach within the bound is visited before it answers none.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/path/path.h"

namespace tessera {
namespace {

struct Terrain : bench::LoadedWorld {
    std::vector<Pos> ground;  // cells standing on the surface, near the middle
    std::vector<std::pair<Vec3, Vec3>> segments;

    Terrain() : LoadedWorld({{"mg_name", "biomes"}, {"fixed_map_seed", "1"}}) {
        server.emerge_area({-48, -48, -48}, {47, 79, 47});
        const World& w = server.world();
        for (int x = -24; x <= 24; ++x)
            for (int z = -24; z <= 24; ++z)
                for (int y = 78; y > -47; --y) {
                    const NodeDef& def = w.def_at({x, y, z});
                    if (w.get_raw({x, y, z}).id == CONTENT_AIR) continue;
                    if (def.walkable && !def.is_liquid()) ground.push_back({x, y + 1, z});
                    break;
                }
        std::mt19937 gen(1);
        auto pick = [&] { return ground[gen() % ground.size()]; };
        for (int i = 0; i < 1000; ++i) {
            const Pos g = pick();
            server.objects().add_entity(Vec3(g) + Vec3(0, 0.2, 0), "boats:boat");
        }
        for (int i = 0; i < 1024; ++i) {
            const Vec3 from = Vec3(pick()) + Vec3(0, 1.5, 0);
            const double yaw = (gen() % 3600) / 3600.0 * 2 * 3.14159265358979;
            const double pitch = ((gen() % 1000) / 1000.0 - 0.5) * 1.2;
            const Vec3 dir{std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                           std::cos(pitch) * std::sin(yaw)};
            segments.push_back({from, from + dir * 16});
        }
    }
};

Terrain& terrain() {
    static Terrain t;
    return t;
}

void BM_Raycast16(benchmark::State& state) {
    Terrain& t = terrain();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [from, to] = t.segments[i++ % t.segments.size()];
        hits += raycast(t.server.world(), t.server.objects(), from, to, state.range(0), false).size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hits_per_ray"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast16)->ArgName("objects")->Arg(1)->Arg(0);

void BM_Sight16(benchmark::State& state) {
    Terrain& t = terrain();
    size_t i = 0, blocked = 0;
    for (auto _ : state) {
        const auto& [from, to] = t.segments[i++ % t.segments.size()];
        blocked += line_of_sight(t.server.world(), from, to).has_value();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["blocked_share"] = double(blocked) / double(state.iterations());
}
BENCHMARK(BM_Sight16);

void BM_FindPath16(benchmark::State& state) {
    Terrain& t = terrain();
    std::mt19937 gen(2);
    std::vector<std::pair<Pos, Pos>> pairs;
    while (pairs.size() < 256) {
        const Pos a = t.ground[gen() % t.ground.size()], b = t.ground[gen() % t.ground.size()];
        const int d = std::max(std::abs(a.x - b.x), std::abs(a.z - b.z));
        if (d >= 6 && d <= 12 && std::abs(a.y - b.y) <= 8) pairs.push_back({a, b});
    }
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[i++ % pairs.size()];
        found += find_path(t.server.world(), Vec3(a), Vec3(b), 16, 1, 6, "Dijkstra").has_value();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["found_share"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_FindPath16);

void BM_FindPathNoRoute(benchmark::State& state) {
    Terrain& t = terrain();
    // A goal on the ground near the middle, shut in by stone on every side and above.
    const Pos goal = t.ground[t.ground.size() / 2];
    const Pos start = t.ground[t.ground.size() / 2 + 7];
    t.fill(goal + Pos{-1, -1, -1}, goal + Pos{1, 2, 1}, "default:stone");
    t.fill(goal, goal + Pos{0, 1, 0}, "air");
    for (auto _ : state) {
        auto route = find_path(t.server.world(), Vec3(start), Vec3(goal), 16, 1, 6, "Dijkstra");
        benchmark::DoNotOptimize(route);
        if (route) state.SkipWithError("the walled-in goal was reached");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindPathNoRoute)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
