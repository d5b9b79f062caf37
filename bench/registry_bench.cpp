// Name lookups with every package loaded: a block kind found by its own name, by an old name
// that is an alias, and a name that is neither (what a stray name in a saved stack costs), and
// a stack string read against the registry (split, count, wear, then the name's alias chain).
#include <benchmark/benchmark.h>

#include "bench/loaded_world.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"

namespace tessera {
namespace {

bench::LoadedWorld& scene() {
    static bench::LoadedWorld world;
    return world;
}

const char* const LOOKUP_NAMES[] = {"default:stone", "wool:gold", "nopackage:nothing"};
const char* const LOOKUP_LABELS[] = {"registered name", "alias", "unknown name"};

void BM_FindNode(benchmark::State& state) {
    const Registry& reg = scene().server.registry();
    const std::string name = LOOKUP_NAMES[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(reg.find_node(name));
    state.SetLabel(LOOKUP_LABELS[state.range(0)]);
}
BENCHMARK(BM_FindNode)->DenseRange(0, 2);

const char* const STACK_TEXTS[] = {"default:stone 33", "wool:gold 12"};
const char* const STACK_LABELS[] = {"registered name", "alias"};

void BM_ReadStackString(benchmark::State& state) {
    const Registry& reg = scene().server.registry();
    const std::string text = STACK_TEXTS[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(ItemStack::from_string(text, reg));
    state.SetLabel(STACK_LABELS[state.range(0)]);
}
BENCHMARK(BM_ReadStackString)->DenseRange(0, 1);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
