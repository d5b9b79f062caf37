// Reading building files into a record, each against the bare work its format cannot avoid:
// a compact file of about 1 MB against a bare inflate of its block stream (goal: at most 1.5
// times), a 64^3 world-editor file of version 5 against the bare deserialise of its text (goal:
// 1.3 times), an NBT file of the same box against a plain copy of its two byte arrays (goal: 3
// times). The readers run as a player's command reaches them: every package loaded, the file in
// the world's folder of saved buildings (read from the page cache), the record with its names,
// beds and callbacks' lists.
#include <benchmark/benchmark.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/compress.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/schematic_format.h"
#include "bench/loaded_world.h"
#include "game/packages.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::bench {
namespace {

namespace hs = handle_schematics;

constexpr int N = 64;

// Every package on an empty world with a world folder of its own (removed afterwards).
struct WorldWithFiles : bench::LoadedWorldWithFolder {
    WorldWithFiles() : LoadedWorldWithFolder("building_files_bench") {}
    hs::HandleSchematics& package() { return game->get<hs::HandleSchematics>(); }
    std::string name(const std::string& base) { return schems_name(base); }
    void write(const std::string& base_with_ext, const std::string& bytes) const {
        write_schems_file(base_with_ext, bytes);
    }
};

WorldWithFiles& world() {
    static WorldWithFiles w;
    return w;
}

// --- compact file -----------------------------------------------------------------------------

struct CompactFixture {
    std::string bytes;
    size_t stream_at = 0;
    size_t cells = 0;

    CompactFixture() {
        // 300 names (a few beds among them) in short runs with turned cells: about 1 MB
        // compressed.
        Schematic s = Schematic::filled({144, 64, 144}, "air");
        for (int i = 1; i < 300; ++i)
            s.name_index(i % 50 == 0 ? "beds:bed_bottom" + std::to_string(i)
                                     : "default:bench_" + std::to_string(i));
        s.name_index("beds:bed_bottom");
        PcgRandom rng(7);
        size_t k = 0;
        while (k < s.volume()) {
            const uint16_t id = static_cast<uint16_t>(rng.next(0, 299));
            const uint8_t p2 = static_cast<uint8_t>(rng.next(0, 3));
            for (int run = rng.next(1, 6); run > 0 && k < s.volume(); --run, ++k) {
                s.ids[k] = id;
                s.param2[k] = p2;
            }
        }
        bytes = encode_schematic(s);
        stream_at = 4 + 2 + 6 + static_cast<size_t>(s.size.y) + 2;
        for (const std::string& n : s.names) stream_at += 2 + n.size();
        cells = s.volume();
        world().write("compact_bench.qdf", bytes);
    }
};

CompactFixture& compact() {
    static CompactFixture f;
    return f;
}

void BM_CompactBareInflate(benchmark::State& state) {
    CompactFixture& f = compact();
    std::vector<uint8_t> out(4 * f.cells);
    const std::string_view stream = std::string_view(f.bytes).substr(f.stream_at);
    for (auto _ : state) {
        const bool ok = zlib_inflate_exact(stream, {{out.data(), out.size()}});
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_MB"] = static_cast<double>(f.bytes.size()) / 1e6;
    state.counters["cells"] = static_cast<double>(f.cells);
}
BENCHMARK(BM_CompactBareInflate)->Unit(benchmark::kMillisecond);

// The file read, decoded and turned into the record (empty cells, beds, callbacks' names).
void BM_CompactIntoRecord(benchmark::State& state) {
    compact();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("compact_bench");
    for (auto _ : state) {
        std::optional<hs::Binfo> r = pkg.analyze_qdf_file(name);
        if (!r) state.SkipWithError("compact file not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CompactIntoRecord)->Unit(benchmark::kMillisecond);

// --- world-editor file --------------------------------------------------------------------------

const char* const WE_NAMES[] = {"default:stone",        "default:cobble",
                                "default:wood",         "default:desert_stonebrick",
                                "default:glass",        "stairs:stair_wood",
                                "default:tree",         "default:brick",
                                "beds:bed_bottom",      "default:sandstonebrick",
                                "default:obsidianbrick", "doors:door_wood_a"};

struct WeFixture {
    std::string text;  // the whole file, header included

    WeFixture() {
        PcgRandom rng(5);
        text = "5:return {";
        for (int x = 0; x < N; ++x)
            for (int y = 0; y < N; ++y)
                for (int z = 0; z < N; ++z) {
                    text += "{x=" + std::to_string(x) + ",y=" + std::to_string(y) +
                            ",z=" + std::to_string(z) + ",name=\"" + WE_NAMES[rng.next(0, 11)] +
                            "\",param1=0,param2=" + std::to_string(rng.next(0, 3)) + "},";
                }
        text += "}";
        world().write("we_bench.we", text);
    }
};

WeFixture& we() {
    static WeFixture f;
    return f;
}

void BM_WeBareDeserialise(benchmark::State& state) {
    WeFixture& f = we();
    const std::string_view content = std::string_view(f.text).substr(2);
    SerializeLimits limits;
    limits.max_input = hs::weditor_file::MAX_TEXT;
    limits.max_values = hs::weditor_file::MAX_VALUES;
    for (auto _ : state) {
        std::optional<Value> v = deserialize(content, nullptr, limits);
        if (!v) state.SkipWithError("text not read");
        benchmark::DoNotOptimize(v);
    }
    state.counters["file_MB"] = static_cast<double>(f.text.size()) / 1e6;
}
BENCHMARK(BM_WeBareDeserialise)->Unit(benchmark::kMillisecond);

// The file read, its version told, the node list read and the record built (names, cells,
// beds).
void BM_WeIntoRecord(benchmark::State& state) {
    we();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("we_bench");
    for (auto _ : state) {
        std::optional<hs::Binfo> r = pkg.analyze_we_file(name);
        if (!r || r->volume() != size_t{N} * N * N) state.SkipWithError("file not read whole");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WeIntoRecord)->Unit(benchmark::kMillisecond);

// --- NBT file -------------------------------------------------------------------------------

void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}
std::string head(uint8_t kind, const std::string& name) {
    std::string out(1, static_cast<char>(kind));
    put16(out, static_cast<unsigned>(name.size()));
    return out + name;
}

// The cells' block ids and data values, in the file's order (y, then z, then x).
struct NbtCells {
    std::string blocks, data;
};

// Mostly the ids with a row (stone, planks and logs by kind, leaves, glass-like sand), some air
// and some ids without one, at random: no two neighbours alike as a rule.
NbtCells random_cells(size_t cells) {
    static const int IDS[] = {0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 12, 13, 17, 17, 18, 18, 35, 53};
    PcgRandom rng(3);
    NbtCells c{std::string(cells, '\0'), std::string(cells, '\0')};
    for (size_t k = 0; k < cells; ++k) {
        c.blocks[k] = static_cast<char>(IDS[rng.next(0, 17)]);
        c.data[k] = static_cast<char>(rng.next(0, 3));
    }
    return c;
}

// A building as files hold them: four levels of stone and dirt, twenty levels of plank walls
// every 16 cells with air between, air above.
NbtCells building_cells(size_t cells) {
    PcgRandom rng(4);
    NbtCells c{std::string(cells, '\0'), std::string(cells, '\0')};
    for (size_t k = 0; k < cells; ++k) {
        const size_t x = k % N, z = k / N % N, y = k / (size_t{N} * N);
        if (y < 4) {
            c.blocks[k] = static_cast<char>(rng.next(0, 1) ? 1 : 3);
        } else if (y < 24 && (x % 16 == 0 || z % 16 == 0)) {
            c.blocks[k] = 5;
            c.data[k] = static_cast<char>(rng.next(0, 3));
        }
    }
    return c;
}

struct NbtFixture {
    std::string bytes;
    size_t blocks_at = 0, data_at = 0, cells = size_t{N} * N * N;

    NbtFixture(const std::string& base, NbtCells (*make)(size_t)) {
        const NbtCells c = make(cells);
        std::string inner;
        for (const char* side : {"Width", "Height", "Length"}) {
            inner += head(2, side);
            put16(inner, N);
        }
        inner += head(8, "Materials");
        put16(inner, 5);
        inner += "Alpha";
        inner += head(7, "Blocks");
        put32(inner, static_cast<uint32_t>(cells));
        const size_t blocks_off = inner.size();
        inner += c.blocks;
        inner += head(7, "Data");
        put32(inner, static_cast<uint32_t>(cells));
        const size_t data_off = inner.size();
        inner += c.data;
        inner += head(9, "Entities");
        inner.push_back(10);
        put32(inner, 0);
        inner += head(9, "TileEntities");
        inner.push_back(10);
        put32(inner, 0);
        bytes = head(10, "Schematic");
        blocks_at = bytes.size() + blocks_off;
        data_at = bytes.size() + data_off;
        bytes += inner;
        bytes.push_back('\0');
        world().write(base + ".schematic", bytes);
    }
};

NbtFixture& nbt() {
    static NbtFixture f("nbt_bench", random_cells);
    return f;
}

NbtFixture& nbt_building() {
    static NbtFixture f("nbt_building_bench", building_cells);
    return f;
}

void BM_NbtPlainCopy(benchmark::State& state) {
    NbtFixture& f = nbt();
    std::vector<uint8_t> blocks(f.cells), data(f.cells);
    for (auto _ : state) {
        std::memcpy(blocks.data(), f.bytes.data() + f.blocks_at, f.cells);
        std::memcpy(data.data(), f.bytes.data() + f.data_at, f.cells);
        benchmark::DoNotOptimize(blocks.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.counters["file_MB"] = static_cast<double>(f.bytes.size()) / 1e6;
}
BENCHMARK(BM_NbtPlainCopy)->Unit(benchmark::kMicrosecond);

// The file read alone, through the package's file access, into a new buffer each time.
void BM_NbtFileRead(benchmark::State& state) {
    nbt();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("nbt_bench") + ".schematic";
    for (auto _ : state) {
        std::optional<std::string> bytes = pkg.read_building_file(name);
        if (!bytes) state.SkipWithError("NBT file not read");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_NbtFileRead)->Unit(benchmark::kMicrosecond);

// The file read into a buffer kept from the read before, as the reader reads it: the share of
// the reader's time that the engine's file access takes.
void BM_NbtFileReadKept(benchmark::State& state) {
    nbt();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("nbt_bench") + ".schematic";
    std::string bytes;
    for (auto _ : state) {
        if (!pkg.read_building_file(name, bytes)) state.SkipWithError("NBT file not read");
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NbtFileReadKept)->Unit(benchmark::kMicrosecond);

// The least any reader into the record does: the file read into a kept buffer and the record's
// two cell arrays filled straight from the byte arrays (ids widened, no lookup, no mirroring),
// arrays kept from the read before so no fresh memory is touched. The reader below can come no
// closer to the plain copy than this.
void BM_NbtReadIntoRecordArrays(benchmark::State& state) {
    NbtFixture& f = nbt();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("nbt_bench") + ".schematic";
    std::string bytes;
    std::vector<uint16_t> cells(f.cells);
    std::vector<uint8_t> param2(f.cells);
    for (auto _ : state) {
        if (!pkg.read_building_file(name, bytes)) state.SkipWithError("NBT file not read");
        const char* ids = bytes.data() + f.blocks_at;
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= f.cells; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells.data() + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells.data() + i + 8), _mm_unpackhi_epi8(v, zero));
        }
#endif
        for (; i < f.cells; ++i) cells[i] = static_cast<uint8_t>(ids[i]);
        std::memcpy(param2.data(), bytes.data() + f.data_at, f.cells);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(param2.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NbtReadIntoRecordArrays)->Unit(benchmark::kMicrosecond);

// The file read, the tags walked, every cell's id converted and mirrored into the record.
void BM_NbtIntoRecord(benchmark::State& state) {
    nbt();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("nbt_bench");
    for (auto _ : state) {
        std::optional<hs::Binfo> r = pkg.analyze_zq_schematic_file(name);
        if (!r) state.SkipWithError("NBT file not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_NbtIntoRecord)->Unit(benchmark::kMicrosecond);

// The same over a building's cells, mostly air: what rows of one pair cost.
void BM_NbtBuildingIntoRecord(benchmark::State& state) {
    nbt_building();
    hs::HandleSchematics& pkg = world().package();
    const std::string name = world().name("nbt_building_bench");
    for (auto _ : state) {
        std::optional<hs::Binfo> r = pkg.analyze_zq_schematic_file(name);
        if (!r) state.SkipWithError("NBT file not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_NbtBuildingIntoRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
