// The periodic conversions of the older wall and ceiling table tops, with every package of the
// game loaded, on sections made directly (nothing generated, a fixed wall clock).
//
// BM_StepIdle/tables:0 and /tables:1: one Server::step(0.09) over 125 active sections of stone
// (active_block_range 2 around the one player), no old top anywhere; tables:1 loads every
// package, tables:0 every package but the tables package, so that the difference is what its
// two conversions (and the rest of that package, which adds nothing to a step) cost a step.
// The whole step is timed: hooks, delayed calls, every periodic action's share of the sections
// (each section skipped on its kind list unless it holds a kind the action wants), timers and
// objects; the world is in memory. Counters median_us, p99_us over the timed steps.
//
// BM_ConvertFullSection/old:1: the player's section alone is active (active_block_range 0) and
// holds 4,096 old tops under their stored names, half wall and half ceiling tops, facings 0 to
// 3; untimed, the section is filled again. Timed: the Server::step(1.0) whose round visits the
// section and sets each cell to the current top (every periodic action of the game is due in a
// step of 1 s and visits the section too). Counter cells_converted checks the visit did them
// all. /old:0: the same step over the section holding the current tops instead, which nothing
// converts, so that the difference is the conversion's own cost.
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
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const PackageEntry& e) {
                                             return e.name == "dwellkit_tables";
                                         }),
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

void BM_StepIdle(benchmark::State& state) {
    Scene scene(state.range(0) != 0, "2");
    const MapNode stone{scene.server.registry().id_of("default:stone"), 0, 0};
    // Sections -2..2 on each axis around the player's section (0, 0, 0).
    scene.fill({-32, -32, -32}, {47, 47, 47}, stone);
    scene.join_at({8, 8, 8});
    for (int i = 0; i < 30; ++i) scene.server.step(STEP);

    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.server.step(STEP);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_StepIdle)->ArgName("tables")->Arg(0)->Arg(1)->Iterations(3000)->Unit(
    benchmark::kMicrosecond);

void BM_ConvertFullSection(benchmark::State& state) {
    const bool old_tops = state.range(0) != 0;
    Scene scene(true, "0");
    Registry& reg = scene.server.registry();
    const std::string wall[] = {"dwellkit:wood_table_small_round_s", "dwellkit:glass_table_large_s"};
    const std::string ceiling[] = {"dwellkit:wood_table_large_t",
                                   "dwellkit:glass_table_small_square_t"};
    std::vector<MapNode> old;
    // Without old tops: the current tops those would become, which nothing converts.
    const auto id = [&](const std::string& name) {
        return old_tops ? reg.id_for_stored_name(name)
                        : reg.id_of(name.substr(0, name.size() - 2));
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
BENCHMARK(BM_ConvertFullSection)->ArgName("old")->Arg(0)->Arg(1)->Iterations(20)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
