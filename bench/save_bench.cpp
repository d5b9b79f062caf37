// Saving changed map sections and stepping a world full of block timers: both should cost what
// changed or fired, not what the world holds.
//
// BM_SaveChangedSections/changed:N — one Server::save of N changed sections among 4,000 loaded
//   ones (singlenode world, no packages): finding the changed sections, encoding each (id table,
//   cells, metadata, timers, deflate) and the SQLite transaction. Counter us_per_section.
// BM_EncodeSection — encode_section of one layered ground section with ores and light
//   (BM_EncodeSectionReused: the same through one SectionEncoder kept between calls).
// BM_SaveGeneratedSections — 1,500 sections of generated land (every package loaded, biomes
//   generator), all changed, saved as an automatic save does: main_ms is the step that takes the
//   copy (objects' saved states, the copy of each section, records; main_cpu_ms the same by
//   the main thread's processor time), total_ms that step plus the
//   wait for the encoding and commit off the step (saves 0.1 s apart, as a server's are seconds
//   apart, so that the copy of the log into the database after one does not delay the next);
//   sqlite_ms is the commit alone of the same stored bytes through the storage into another
//   folder. Medians of ten saves; main_cpu_max_ms and total_max_ms the slowest of them.
// BM_EncodeGeneratedSections — the encoding alone of those sections on one thread, as a save
//   packs them: us_per_section, bytes_per_section.
// BM_SaveGeneratedSectionsAtOnce — the same save through Server::save (the `save` command and
//   the exit save), which waits for it all.
// BM_StepIdleTimers — one Server::step(0.09) with every section active, 20,000 timers waiting
//   (an hour each) in 100 sections and 5 timers firing every step. Counters median_us, p99_us.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "engine/server/world_save.h"
#include "engine/storage/world_storage.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr int LOADED_SECTIONS = 4000;

class BenchDir {
public:
    explicit BenchDir(const char* name)
        : path_(fs::temp_directory_path() /
                ("tessera_bench_" + std::string(name) + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
    }
    ~BenchDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void register_kinds(Registry& reg) {
    reg.set_current_package("bench");
    for (const char* name : {"bench:stone", "bench:dirt", "bench:grass", "bench:ore", "bench:idle",
                             "bench:pulse"}) {
        NodeDef d;
        d.name = name;
        if (std::string(name) == "bench:idle") d.on_timer = [](Pos, double) { return true; };
        if (std::string(name) == "bench:pulse") d.on_timer = [](Pos, double) { return true; };
        reg.register_node(d);
    }
    reg.set_current_package("");
}

// Stone with scattered ore below, dirt, one layer of grass, then air; light rising with height.
void fill_ground(MapSection& s, const Registry& reg, uint32_t seed) {
    const ContentId stone = reg.id_of("bench:stone"), dirt = reg.id_of("bench:dirt"),
                    grass = reg.id_of("bench:grass"), ore = reg.id_of("bench:ore");
    for (int i = 0; i < SECTION_VOLUME; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int y = MapSection::local_pos(i).y;
        MapNode n;
        n.id = y < 9 ? ((seed >> 24) < 8 ? ore : stone) : y < 12 ? dirt : y == 12 ? grass : CONTENT_AIR;
        n.param1 = static_cast<uint8_t>(y > 12 ? 15 : 0);
        n.param2 = static_cast<uint8_t>(y == 12 ? (seed >> 16) & 3 : 0);
        s.set(i, n);
    }
}

Pos loaded_pos(int i) { return {i % 20 - 10, (i / 20) % 10 - 5, i / 200 - 10}; }

void BM_SaveChangedSections(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    BenchDir dir("save_sections");
    Server server;
    server.settings().set("mg_name", "singlenode");
    server.settings().set("server_map_save_interval", "0");
    server.apply_settings();
    register_kinds(server.registry());
    std::string error;
    if (!server.open_world(dir.path(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Map& map = server.world().map();
    for (int i = 0; i < LOADED_SECTIONS; ++i)
        fill_ground(map.ensure_section(loaded_pos(i)), server.registry(), static_cast<uint32_t>(i));
    server.save();
    const ContentId stone = server.registry().id_of("bench:stone");
    std::vector<double> us;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < changed; ++k) {
            const int i = (k * 37 + round) % LOADED_SECTIONS;
            map.section(loaded_pos(i))->set(round % SECTION_VOLUME, MapNode{stone, 0, 0});
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!server.save(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        us.push_back(t * 1e6 / changed);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) state.counters["us_per_section"] = us[us.size() / 2];
}
BENCHMARK(BM_SaveChangedSections)
    ->ArgName("changed")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_EncodeSection(benchmark::State& state) {
    Registry reg;
    register_kinds(reg);
    MapSection s({0, 0, 0});
    fill_ground(s, reg, 99);
    for (auto _ : state) benchmark::DoNotOptimize(encode_section(s, reg));
}
BENCHMARK(BM_EncodeSection)->Unit(benchmark::kMicrosecond);

// The same through one encoder kept between sections, as a save does.
void BM_EncodeSectionReused(benchmark::State& state) {
    Registry reg;
    register_kinds(reg);
    MapSection s({0, 0, 0});
    fill_ground(s, reg, 99);
    SectionEncoder encoder;
    for (auto _ : state) benchmark::DoNotOptimize(encoder.encode(s, reg).data());
}
BENCHMARK(BM_EncodeSectionReused)->Unit(benchmark::kMicrosecond);

constexpr int GENERATED_SECTIONS = 1500;

// A world folder with every package loaded and the sections of generated land around the origin.
struct GeneratedWorld {
    BenchDir dir{"save_generated"};
    Server server;
    std::unique_ptr<Game> game;
    std::vector<Pos> sections;

    GeneratedWorld() {
        server.settings().set("mg_name", "biomes");
        server.settings().set("fixed_map_seed", "1234");
        server.settings().set("server_map_save_interval", "1");
        server.open_world(dir.path());
        server.apply_settings();
        game = std::make_unique<Game>(server, game_mods_dir());
        game->load(game_packages());
        const int y = server.mapgen().spawn_height(0, 0);
        for (int r = 32; server.world().map().section_count() < GENERATED_SECTIONS; r += 32)
            server.emerge_area({-r, y - 48, -r}, {r, y + 31, r});
        sections = server.world().map().section_positions();
        sections.resize(GENERATED_SECTIONS);
        server.save();
    }
    void change_all() {
        for (const Pos& sp : sections) server.world().map().section(sp)->set_dirty();
    }
};

// The calling thread's processor time: on a loaded machine the wall clock also holds the
// waits for a processor.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SaveGeneratedSections(benchmark::State& state) {
    GeneratedWorld w;
    std::vector<double> main_ms, main_cpu_ms, total_ms;
    for (auto _ : state) {
        w.change_all();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        w.server.step(1.0);  // the automatic save falls due
        main_cpu_ms.push_back(thread_cpu_ms() - c0);
        main_ms.push_back(ms_since(t0));
        w.server.wait_for_save();
        total_ms.push_back(ms_since(t0));
        state.SetIterationTime(main_ms.back() / 1000);
        // A server's saves are seconds apart: the log is copied back into the database
        // between them, after a save is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The same stored bytes, committed alone.
    SaveBatch batch;
    for (const Pos& sp : w.sections) batch.put_section(sp, *w.server.storage()->load_section(sp));
    BenchDir other("save_generated_sqlite");
    auto storage = WorldStorage::open(other.path(), true);
    std::vector<double> sqlite_ms;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        storage->commit(batch);
        sqlite_ms.push_back(ms_since(t0));
    }
    for (auto* v : {&main_ms, &main_cpu_ms, &total_ms, &sqlite_ms}) std::sort(v->begin(), v->end());
    state.counters["main_ms"] = main_ms[main_ms.size() / 2];
    state.counters["main_cpu_ms"] = main_cpu_ms[main_cpu_ms.size() / 2];
    state.counters["total_ms"] = total_ms[total_ms.size() / 2];
    // The slowest of the ten saves: their p99.
    state.counters["main_cpu_max_ms"] = main_cpu_ms.back();
    state.counters["total_max_ms"] = total_ms.back();
    state.counters["sqlite_ms"] = sqlite_ms[sqlite_ms.size() / 2];
    state.counters["sections"] = static_cast<double>(w.sections.size());
}
BENCHMARK(BM_SaveGeneratedSections)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The encoding alone of the same generated sections on one thread, through one encoder packing
// as saves do.
void BM_EncodeGeneratedSections(benchmark::State& state) {
    GeneratedWorld w;
    const ContentNames names = content_names(w.server.registry());
    std::vector<const MapSection*> sections;
    for (const Pos& sp : w.sections) sections.push_back(w.server.world().map().section(sp));
    SectionEncoder encoder(SectionPacking::Strides);
    size_t bytes = 0;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = 0;
        for (const MapSection* s : sections) bytes += encoder.encode(*s, names).size();
        us.push_back(ms_since(t0) * 1e3 / static_cast<double>(sections.size()));
    }
    std::sort(us.begin(), us.end());
    state.counters["us_per_section"] = us[us.size() / 2];
    state.counters["bytes_per_section"] = static_cast<double>(bytes) / static_cast<double>(sections.size());
}
BENCHMARK(BM_EncodeGeneratedSections)->Unit(benchmark::kMillisecond);

void BM_SaveGeneratedSectionsAtOnce(benchmark::State& state) {
    GeneratedWorld w;
    for (auto _ : state) {
        w.change_all();
        const auto t0 = std::chrono::steady_clock::now();
        w.server.save();
        state.SetIterationTime(ms_since(t0) / 1000);
    }
}
BENCHMARK(BM_SaveGeneratedSectionsAtOnce)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StepIdleTimers(benchmark::State& state) {
    constexpr int SECTIONS = 100, PER_SECTION = 200, FIRING = 5;
    Server server;
    server.settings().set("mg_name", "singlenode");
    server.apply_settings();
    register_kinds(server.registry());
    server.set_all_sections_active(true);
    World& world = server.world();
    const MapNode idle{server.registry().id_of("bench:idle"), 0, 0};
    const MapNode pulse{server.registry().id_of("bench:pulse"), 0, 0};
    for (int s = 0; s < SECTIONS; ++s) {
        const Pos origin = section_origin({s % 10, 0, s / 10});
        world.ensure_section(section_of(origin));
        for (int k = 0; k < PER_SECTION; ++k) {
            const Pos p = origin + MapSection::local_pos(k * 19 % SECTION_VOLUME);
            world.set_raw(p, idle);
            world.get_node_timer(p).start(3600 + k);
        }
    }
    for (int k = 0; k < FIRING; ++k) {
        const Pos p{k * 3, 15, 1};
        world.set_raw(p, pulse);
        world.get_node_timer(p).start(0.09);
    }
    for (int i = 0; i < 3; ++i) server.step(0.09);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        server.step(0.09);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        us.push_back(t * 1e6);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}
BENCHMARK(BM_StepIdleTimers)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
