// Explosions and fire, with every package loaded on an empty world:
//   BM_BoomMerged100: 100 burning TNT merged into one blast (R 13) in stone, `boom` alone
//     (block phase with its write-back and light, falling checks, drops thrown, effects);
//   BM_VoxelBufferCube: reading and writing the same cube through a VoxelBuffer with the light
//     update, every cell changed (the floor the blast's time is compared with);
//   BM_TntFieldChain: a 10 × 10 field of TNT 3 cells apart set off at one corner, the chain
//     stepped at 0.1 s; the label gives the slowest step;
//   BM_FireForestStep: a 64 × 64 forest with fire enabled and 100 players near it, one 0.1 s
//     step (both fire actions and the flame sound update), against the same step without
//     flames (Arg 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/loaded_world.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/world/voxel_buffer.h"
#include "mods/tnt/tnt.h"

namespace tessera {
namespace {

// With or without fire, TNT enabled.
struct World3 : bench::LoadedWorld {
    explicit World3(bool fire)
        : LoadedWorld({{"enable_tnt", "true"}, {"enable_fire", fire ? "true" : "false"}}) {}
};

void BM_BoomMerged100(benchmark::State& state) {
    World3 w(false);
    for (auto _ : state) {
        state.PauseTiming();
        w.fill({-20, -20, -20}, {20, 20, 20}, "default:stone");
        int n = 0;
        for (int z = -2; z <= 2 && n < 100; ++z)
            for (int y = -2; y <= 2 && n < 100; ++y)
                for (int x = -2; x <= 2 && n < 100; ++x, ++n)
                    w.fill({x, y, z}, {x, y, z}, "tnt:tnt_burning");
        for (const ObjectRef& o : w.server.objects().all_objects())
            if (!o.is_player()) o.remove();
        state.ResumeTiming();
        tnt::ExplosionDef def;
        def.radius = 3;
        w.game->get<tnt::Tnt>().boom({0, 0, 0}, def);
    }
}
BENCHMARK(BM_BoomMerged100)->Unit(benchmark::kMillisecond);

void BM_VoxelBufferCube(benchmark::State& state) {
    World3 w(false);
    w.fill({-20, -20, -20}, {20, 20, 20}, "default:stone");
    const ContentId stone = *w.server.registry().find_id("default:stone");
    bool air = true;
    for (auto _ : state) {
        VoxelBuffer vm(w.server.world(), {-13, -13, -13}, {13, 13, 13});
        for (ContentId& id : vm.data()) id = air ? CONTENT_AIR : stone;
        vm.write();
        air = !air;
    }
}
BENCHMARK(BM_VoxelBufferCube)->Unit(benchmark::kMillisecond);

void BM_TntFieldChain(benchmark::State& state) {
    double slowest = 0;
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World3 w(false);
        w.fill({-5, -6, -5}, {35, -1, 35}, "default:stone");
        w.fill({-5, 0, -5}, {35, 8, 35}, "air");
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) w.fill({3 * i, 0, 3 * j}, {3 * i, 0, 3 * j}, "tnt:tnt");
        w.server.players().join("ann", "en");
        state.ResumeTiming();
        w.game->get<tnt::Tnt>().burn({0, 0, 0});
        for (int k = 0; k < 200; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            w.server.step(0.1);
            slowest = std::max(slowest,
                               std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count());
        }
        state.PauseTiming();
        left = w.server.world().find_nodes_in_area({-5, -6, -5}, {35, 8, 35}, {"group:tnt"}).size();
        state.ResumeTiming();
    }
    state.SetLabel("slowest step " + std::to_string(slowest) + " ms, " + std::to_string(100 - left) +
                   " of 100 went off");
}
BENCHMARK(BM_TntFieldChain)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FireForestStep(benchmark::State& state) {
    World3 w(true);
    w.fill({-2, -2, -2}, {66, -1, 66}, "default:dirt");
    w.fill({-2, 0, -2}, {66, 6, 66}, "air");
    for (int x = 0; x < 64; x += 2)
        for (int z = 0; z < 64; z += 2) {
            w.fill({x, 0, z}, {x, 3, z}, "default:tree");
            w.fill({x - 1, 4, z - 1}, {x + 1, 4, z + 1}, "default:leaves");
        }
    if (state.range(0) != 0)
        for (int x = 1; x < 64; x += 4)
            for (int z = 1; z < 64; z += 4) w.fill({x, 0, z}, {x, 0, z}, "fire:permanent_flame");
    for (int i = 0; i < 100; ++i) {
        const std::string name = "p" + std::to_string(i);
        w.server.players().join(name, "en").set_pos({1.0 * (i % 10) * 6, 1, 6.0 * (i / 10)});
    }
    // The first steps emerge the land around the players.
    for (int i = 0; i < 10; ++i) w.server.step(0.1);
    for (auto _ : state) w.server.step(0.1);
    state.SetLabel(state.range(0) ? "forest with flames" : "idle forest");
}
BENCHMARK(BM_FireForestStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
