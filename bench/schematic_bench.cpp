// Placing a 64^3 schematic into a bulk buffer against a plain copy of the same cells, so the
// cost of turning, probabilities and the force rule stays visible.
#include <benchmark/benchmark.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/schematic.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

constexpr int N = 64;

struct Fixture {
    Registry reg;
    Logger log;
    World world{reg, log};
    Schematic schematic;
    std::vector<ContentId> ids_by_name;

    Fixture() {
        schematic = Schematic::filled({N, N, N}, "air");
        for (int i = 0; i < 8; ++i) {
            NodeDef d;
            d.name = "bench:n" + std::to_string(i);
            if (i % 2) d.paramtype2 = "facedir";
            reg.register_node(d);
            schematic.name_index(d.name);
        }
        for (const auto& n : schematic.names) ids_by_name.push_back(reg.id_of(n));
        PcgRandom rng(1);
        for (size_t k = 0; k < schematic.volume(); ++k) {
            schematic.ids[k] = static_cast<uint16_t>(rng.next(0, 8));
            schematic.param2[k] = static_cast<uint8_t>(rng.next(0, 23));
        }
        for (int x = 0; x < N / SECTION_SIZE; ++x)
            for (int y = 0; y < N / SECTION_SIZE; ++y)
                for (int z = 0; z < N / SECTION_SIZE; ++z) world.ensure_section({x, y, z});
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PlaceSchematicOnBuffer(benchmark::State& state) {
    Fixture& f = fixture();
    const Rotation rotation = state.range(0) ? Rotation::R90 : Rotation::R0;
    VoxelBuffer buffer(f.world, {0, 0, 0}, {N - 1, N - 1, N - 1});
    for (auto _ : state) {
        place_schematic_on_buffer(buffer, {0, 0, 0}, f.schematic, rotation, nullptr, {}, true);
        benchmark::DoNotOptimize(buffer.data().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * N * N * N);
}
BENCHMARK(BM_PlaceSchematicOnBuffer)->Arg(0)->Arg(1)->ArgName("quarter_turn");

// The same cells copied straight: name index to content id, orientation byte as stored.
void BM_PlainCopyIntoBuffer(benchmark::State& state) {
    Fixture& f = fixture();
    VoxelBuffer buffer(f.world, {0, 0, 0}, {N - 1, N - 1, N - 1});
    const Schematic& s = f.schematic;
    for (auto _ : state) {
        auto& data = buffer.data();
        auto& p2 = buffer.param2_data();
        const VoxelArea& area = buffer.area();
        for (int z = 0; z < N; ++z)
            for (int y = 0; y < N; ++y) {
                size_t i = s.index(0, y, z);
                size_t vi = area.index(0, y, z);
                for (int x = 0; x < N; ++x, ++i, ++vi) {
                    data[vi] = f.ids_by_name[s.ids[i]];
                    p2[vi] = s.param2[i];
                }
            }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * N * N * N);
}
BENCHMARK(BM_PlainCopyIntoBuffer);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
