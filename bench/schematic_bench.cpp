// Placing a 64^3 schematic into a bulk buffer against a plain copy of the same cells, so the
// cost of turning, probabilities and the force rule stays visible; reading schematic files
// against a bare inflate of their block data (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/registry.h"
#include "engine/core/compress.h"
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

// Reading files: decode_schematic against a bare inflate of the same block data into buffers
// of the known size (the floor a reader cannot go under), for the 64^3 file above and for
// every file of the base package.
struct SchematicFile {
    std::string bytes;
    size_t body_at;  // where the block data starts
    size_t body_size;
};

SchematicFile file_of(std::string bytes) {
    const Schematic s = *decode_schematic(bytes);
    size_t at = 4 + 2 + 6 + static_cast<size_t>(s.size.y) + 2;
    for (const std::string& n : s.names) at += 2 + n.size();
    return {std::move(bytes), at, 4 * s.volume()};
}

const std::vector<SchematicFile>& files(bool game) {
    static const std::vector<SchematicFile> big = {file_of(encode_schematic(fixture().schematic))};
    static const std::vector<SchematicFile> base = [] {
        std::vector<SchematicFile> out;
        for (const auto& e : std::filesystem::directory_iterator(TESSERA_MODS_DIR "/default/schematics")) {
            if (e.path().extension() != ".qdf") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out.push_back(file_of(bytes.str()));
        }
        return out;
    }();
    return game ? base : big;
}

void BM_ReadSchematic(benchmark::State& state) {
    const auto& fs = files(state.range(0) != 0);
    int64_t bytes = 0;
    for (auto _ : state)
        for (const SchematicFile& f : fs) {
            auto s = decode_schematic(f.bytes);
            benchmark::DoNotOptimize(s->ids.data());
            bytes += static_cast<int64_t>(f.body_size);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadSchematic)->Arg(0)->Arg(1)->ArgName("game_files");

void BM_BareInflate(benchmark::State& state) {
    const auto& fs = files(state.range(0) != 0);
    std::vector<char> out;
    int64_t bytes = 0;
    for (auto _ : state)
        for (const SchematicFile& f : fs) {
            out.resize(f.body_size);
            zlib_inflate_exact(std::string_view(f.bytes).substr(f.body_at), {{out.data(), out.size()}});
            benchmark::DoNotOptimize(out.data());
            bytes += static_cast<int64_t>(f.body_size);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BareInflate)->Arg(0)->Arg(1)->ArgName("game_files");

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
