// The building-file package's load against the whole server start it is part of.
#include <benchmark/benchmark.h>

#include "bench/loaded_world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::bench {
namespace {

// One load of the package into a game whose other packages are loaded: its name tables, the
// material groups, the rotation tables and the walk over every registered block kind's drop.
void BM_HandleSchematicsLoad(benchmark::State& state) {
    LoadedWorld world;
    for (auto _ : state) {
        handle_schematics::HandleSchematics package(*world.game);
        package.load();
        benchmark::DoNotOptimize(package.also_acceptable.size());
    }
}
BENCHMARK(BM_HandleSchematicsLoad)->Unit(benchmark::kMillisecond);

// A whole server start with every package on a "singlenode" world (nothing generated).
void BM_ServerStart(benchmark::State& state) {
    for (auto _ : state) {
        LoadedWorld world;
        benchmark::DoNotOptimize(world.game->load_order().size());
    }
}
BENCHMARK(BM_ServerStart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
