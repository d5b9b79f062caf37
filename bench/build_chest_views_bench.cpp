// The build chest's views of a building: reading a 64^3 building into the chest's store with
// its statistic and six views, against the file read alone (goal: statistic and views cost no
// more than the read), and the description of one 50 x 50 view (2,500 tiles; goal: at most
// 5 ms). Every package loaded, the file in the world's folder of saved buildings (read from
// the page cache).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/schematic_format.h"
#include "bench/loaded_world.h"
#include "game/packages.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "mods/handle_schematics/preview_images.h"

namespace tessera::bench {
namespace {

namespace hs = handle_schematics;

// Every package on an empty world with a world folder of its own (removed afterwards).
struct WorldWithFiles : bench::LoadedWorldWithFolder {
    WorldWithFiles() : LoadedWorldWithFolder("build_chest_views_bench") {}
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

const char* const NAMES[] = {"default:stone", "default:cobble",        "default:wood",
                             "default:glass", "stairs:stair_wood",     "default:tree",
                             "default:brick", "default:torch",         "default:sandstonebrick",
                             "old:unknown",   "default:obsidianbrick", "default:dirt"};

// A building of `size`: floors every eighth layer and outer walls, the rooms mostly air with
// one cell in eight holding a random block (torches among them), so that views look deep.
Schematic building(Pos size, uint64_t seed) {
    Schematic s = Schematic::filled(size, "air");
    for (const char* n : NAMES) s.name_index(n);
    PcgRandom rng(seed);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const size_t k = (static_cast<size_t>(z) * size.y + y) * size.x + x;
                const bool shell =
                    y % 8 == 0 || x == 0 || z == 0 || x == size.x - 1 || z == size.z - 1;
                if (shell) {
                    s.ids[k] = static_cast<uint16_t>(1 + (x + z) % 3);
                } else if (rng.next(0, 7) == 0) {
                    s.ids[k] = static_cast<uint16_t>(1 + rng.next(0, 11));
                    s.param2[k] = static_cast<uint8_t>(rng.next(0, 3));
                }
            }
    return s;
}

struct ReadFixture {
    std::string name;
    ReadFixture() {
        world().write("views_64_0_0.qdf", encode_schematic(building({64, 64, 64}, 3)));
        name = world().name("views_64_0_0");
    }
};

ReadFixture& read_fixture() {
    static ReadFixture f;
    return f;
}

// What the chest's read does besides the statistic and views: the file read and decoded
// into the record.
void BM_ReadFileOnly(benchmark::State& state) {
    ReadFixture& f = read_fixture();
    hs::HandleSchematics& pkg = world().package();
    for (auto _ : state) {
        std::optional<hs::Binfo> r = pkg.analyze_file(f.name, {}, false, {});
        if (!r) state.SkipWithError("not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond);

// The statistic and the six views of the read record.
void BM_StatisticAndViews(benchmark::State& state) {
    ReadFixture& f = read_fixture();
    std::optional<hs::Binfo> r = world().package().analyze_file(f.name, {}, false, {});
    if (!r) {
        state.SkipWithError("not read");
        return;
    }
    for (auto _ : state) {
        hs::NodeStatistic stat = hs::HandleSchematics::count_nodes(*r);
        hs::PreviewViews views = hs::preview_image_create_views(*r);
        benchmark::DoNotOptimize(stat);
        benchmark::DoNotOptimize(views);
    }
}
BENCHMARK(BM_StatisticAndViews)->Unit(benchmark::kMillisecond);

// The chest's whole read: file, record, statistic, views, stored.
void BM_ReadBuildingIntoStore(benchmark::State& state) {
    ReadFixture& f = read_fixture();
    hs::HandleSchematics& pkg = world().package();
    for (auto _ : state) {
        const hs::BuildingEntry* e = pkg.read_building(f.name);
        if (!e || !e->preview) state.SkipWithError("not read");
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_ReadBuildingIntoStore)->Unit(benchmark::kMillisecond);

// The selector and tiles of the front of a 50^3 building whose every column sees a block:
// 2,500 tiles, each name resolved through a replacement list once.
void BM_PreviewPage50(benchmark::State& state) {
    hs::HandleSchematics& pkg = world().package();
    static const std::string name = [] {
        world().write("views_50_0_0.qdf", encode_schematic(building({50, 50, 50}, 5)));
        return world().name("views_50_0_0");
    }();
    const hs::BuildingEntry* e = pkg.read_building(name);
    if (!e || !e->preview || !(*e->preview)[0]) {
        state.SkipWithError("not read");
        return;
    }
    const hs::ReplacementList list{{"default:wood", "default:junglewood"},
                                   {"old:unknown", "air"},
                                   {"default:dirt", "nowhere:x"}};
    size_t bytes = 0, tiles = 0;
    for (auto _ : state) {
        const std::string desc = hs::preview_image_uidesc(pkg, name, list, "front");
        bytes = desc.size();
        benchmark::DoNotOptimize(desc.data());
    }
    for (const std::vector<int>& row : *(*e->preview)[0])
        for (int v : row) tiles += v > 0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["tiles_seen"] = static_cast<double>(tiles);
}
BENCHMARK(BM_PreviewPage50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
