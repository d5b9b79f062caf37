// The periodic conversions of the older wall and ceiling table tops, with every package of the
// game loaded, on sections made directly (nothing generated, a fixed wall clock).
//
// BM_StepIdle: one Server::step(0.09) over 125 active sections of stone (active_block_range 2
// around the one player), no old top anywhere, in two servers stepped in turn: one with every
// package, one with every package but the tables package, so that the difference is what its
// two conversions (and the rest of that package, which adds nothing to a step) cost a step.
// Each whole step is timed: hooks, delayed calls, every periodic action's share of the sections
// (each section skipped on its kind list unless it holds a kind the action wants), timers and
// objects; the worlds are in memory. Counters: the median step of each server, and the median
// of the differences of steps taken side by side (median_added_us). The time column is the
// pair's.
//
// BM_ConvertFullSection/old:1: the player's section alone is active (active_block_range 0) and
// holds 4,096 old tops under their stored names, half wall and half ceiling tops, facings 0 to
// 3; untimed, the section is filled again. Timed: the Server::step(1.0) whose round visits the
// section and sets each cell to the current top (every periodic action of the game is due in a
// step of 1 s and visits the section too). Counter cells_converted checks the visit did them
// all. /old:0: the same step over the section holding the current tops instead, which nothing
// converts, so that the difference is the conversion's own cost.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of 28 to 43): the idle step
// with the tables package 16.7 to 18.0 us median against 15.6 to 17.0 without, 0.87 to 0.91 us
// added (median of side-by-side differences, three runs; goal under 5 us). The step converting
// the 4,096 old tops 3.46 and 6.47 ms against 2.21 and 3.97 ms for the same step over the
// section of current tops (two runs; goal under 4 ms: met in the quieter run only), so the
// conversion itself takes 1.3 to 2.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

struct Scene {
    Server server;
    std::unique_ptr<Game> game;

    Scene(bool tables, const char* range) {
        server.settings().set("mg_name", "singlenode");
        server.settings().set("fixed_wall_clock", "1700000000");
        server.settings().set("server_map_save_interval", "0");
        server.settings().set("active_block_range", range);
        server.apply_settings();
        std::vector<PackageEntry> entries = game_packages();
        if (!tables)
            entries.erase(
                std::remove_if(entries.begin(), entries.end(),
                               [](const PackageEntry& e) { return e.name == "dwellkit_tables"; }),
                entries.end());
        game = std::make_unique<Game>(server, game_mods_dir());
        game->load(std::move(entries));
    }
    void fill(Pos a, Pos b, MapNode n) {
        World& w = server.world();
        for (int z = a.z; z <= b.z; ++z)
            for (int y = a.y; y <= b.y; ++y)
                for (int x = a.x; x <= b.x; ++x) w.set_raw_create({x, y, z}, n);
    }
    void join_at(Vec3 pos) {
        ObjectRef player = server.players().join("ann");
        player.set_pos(pos);
    }
};

// A scene of 125 active sections of stone around one player, stepped until settled.
std::unique_ptr<Scene> idle_scene(bool tables) {
    auto scene = std::make_unique<Scene>(tables, "2");
    const MapNode stone{scene->server.registry().id_of("default:stone"), 0, 0};
    // Sections -2..2 on each axis around the player's section (0, 0, 0).
    scene->fill({-32, -32, -32}, {47, 47, 47}, stone);
    scene->join_at({8, 8, 8});
    for (int i = 0; i < 30; ++i) scene->server.step(STEP);
    return scene;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StepIdle(benchmark::State& state) {
    // Both scenes are stepped in turn, so that the machine's load changing during the run
    // falls on both alike.
    const std::unique_ptr<Scene> without = idle_scene(false), with = idle_scene(true);
    std::vector<double> us[2];
    const auto timed = [](Scene& scene) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.server.step(STEP);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    for (auto _ : state) {
        us[0].push_back(timed(*without));
        us[1].push_back(timed(*with));
    }
    state.counters["median_us_without"] = median(us[0]);
    state.counters["median_us_with"] = median(us[1]);
    std::vector<double> added(us[0].size());
    for (size_t i = 0; i < added.size(); ++i) added[i] = us[1][i] - us[0][i];
    state.counters["median_added_us"] = median(added);
}
BENCHMARK(BM_StepIdle)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_ConvertFullSection(benchmark::State& state) {
    const bool old_tops = state.range(0) != 0;
    Scene scene(true, "0");
    Registry& reg = scene.server.registry();
    const std::string wall[] = {"dwellkit:wood_table_small_round_s",
                                "dwellkit:glass_table_large_s"};
    const std::string ceiling[] = {"dwellkit:wood_table_large_t",
                                   "dwellkit:glass_table_small_square_t"};
    std::vector<MapNode> old;
    // Without old tops: the current tops those would become, which nothing converts.
    const auto id = [&](const std::string& name) {
        return old_tops ? reg.id_for_stored_name(name) : reg.id_of(name.substr(0, name.size() - 2));
    };
    for (int i = 0; i < 4; ++i) {
        old.push_back(MapNode{id(wall[i % 2]), 0, uint8_t(i)});
        old.push_back(MapNode{id(ceiling[i % 2]), 0, uint8_t(i)});
    }
    World& w = scene.server.world();
    const auto refill = [&] {
        size_t i = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) w.set_raw_create({x, y, z}, old[i++ % old.size()]);
    };
    refill();
    scene.join_at({8, 8, 8});
    scene.server.step(STEP);

    size_t converted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        refill();
        state.ResumeTiming();
        scene.server.step(1.0);
        state.PauseTiming();
        converted = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (const std::string n = w.get_node({x, y, z}).name;
                        n.back() != 's' && n.back() != 't')
                        ++converted;
        state.ResumeTiming();
    }
    state.counters["cells_converted"] = double(converted);
}
BENCHMARK(BM_ConvertFullSection)
    ->ArgName("old")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
