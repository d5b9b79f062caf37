// One server step with every package of the game loaded, as a busy server takes it: players
// and objects spread over +-120 blocks, on flat land or on generated terrain (fixed seed).
// Each figure includes the whole Server::step(0.09): step hooks, delayed calls, periodic block
// actions, block timers, object motion, liquids, the active area and the automatic save.
//
// Counters: median_ms and p99_ms over the timed steps (a step that sometimes takes 70 ms is a
// lag every player feels, so the tail is reported beside the middle), max_ms the slowest;
// cpu_median_ms and cpu_p99_ms the same by the main thread's processor time (on a loaded
// machine the wall clock also holds the waits for a processor; the save's worker is left out).
//
// BM_Step keeps the world in memory (no saves). BM_StepWithWorld runs as the program does, with
// a world folder open: the automatic saves (every 5.3 s of game time, the first one the largest,
// since every generated section is new) fall inside the timed steps; players spread over
// +-`spread` blocks. Its counters also give the loaded sections of the active area at the end
// (active_sections) and the sections the periodic actions read cell by cell per step
// (scans_per_step): the step should cost what these hold, not the size of the area.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/walker.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/env/active_area.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int SPREAD = 120;

using bench::Walker;

enum class Terrain { Flat, Generated };
// FightingCreatures: the set's animals, and every fourth creature a ghoul placed 3 to 8 cells
// from a player (the players in turn), at night, so that it fights her.
enum class Kind { RestingItems, WalkingCreatures, SetCreatures, FightingCreatures };

struct Scene {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;

    // `world`: a world folder to open (the program always has one); none keeps the world in
    // memory, without automatic saves, and the figure is the step alone.
    // far: resting items 2,000 cells from every player besides the objects near them.
    Scene(int players, int objects, Terrain terrain, Kind kind, int spread = SPREAD,
          const std::filesystem::path* world = nullptr, int far = 0) {
        server = std::make_unique<Server>();
        Settings& s = server->settings();
        s.set("mg_name", terrain == Terrain::Flat ? "flat" : "biomes");
        s.set("fixed_map_seed", "1234");
        if (world) server->open_world(*world);
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());

        Registry& reg = server->registry();
        reg.set_current_package("bench");
        EntityDef mob;
        mob.name = "bench:walker";
        mob.initial_properties.physical = true;
        mob.initial_properties.stepheight = 0.6;
        mob.initial_properties.collisionbox = {-0.4, -0.5, -0.4, 0.4, 0.5, 0.4};
        mob.make = [] { return std::make_shared<Walker>(); };
        reg.register_entity(mob);
        reg.set_current_package("");

        PcgRandom rng(7);
        auto coord = [&] { return static_cast<int>(rng.next(-spread, spread)); };
        auto near = [&] { return static_cast<int>(rng.next(-SPREAD, SPREAD)); };
        auto ground = [&](int x, int z) {
            return static_cast<double>(server->mapgen().spawn_height(x, z));
        };
        std::vector<Pos> player_cells;
        for (int i = 0; i < players; ++i) {
            ObjectRef p = server->players().join("player" + std::to_string(i));
            const int x = coord(), z = coord();
            p.set_pos({double(x), ground(x, z), double(z)});
            player_cells.push_back({x, 0, z});
        }
        if (kind == Kind::FightingCreatures) {
            // Night all the time: the ghouls take no light damage.
            server->env().set_time_speed(0);
            server->env().set_time_of_day(0);
        }
        // Players moved to their places: the area around each of them is made present.
        for (int i = 0; i < 3; ++i) server->step(STEP);
        for (int i = 0; i < objects; ++i) {
            const bool fighter = kind == Kind::FightingCreatures && i % 4 == 0 && players > 0;
            int x = near(), z = near();
            if (fighter) {
                const Pos& p = player_cells[static_cast<size_t>(i / 4) % player_cells.size()];
                x = p.x + static_cast<int>(rng.next(3, 8)) * (rng.next(0, 1) ? 1 : -1);
                z = p.z + static_cast<int>(rng.next(-3, 3));
            }
            const Vec3 pos{double(x), ground(x, z) + 0.5, double(z)};
            server->emerge_cell(Pos{x, static_cast<int>(pos.y), z});
            if (kind == Kind::RestingItems) {
                server->objects().spawn_item(pos, ItemStack("default:cobble"));
            } else if (fighter) {
                server->objects().add_entity(pos, "mobs_zq:ghoul");
            } else if (kind == Kind::SetCreatures || kind == Kind::FightingCreatures) {
                // The creature set's own animals, through the creature framework's step.
                server->objects().add_entity(pos, i % 2 ? "mobs_zq:sheep" : "mobs_zq:chicken");
            } else {
                ObjectRef o = server->objects().add_entity(pos, "bench:walker");
                o.set_acceleration({0, -9.81, 0});
                o.set_velocity({rng.next(-10, 10) / 10.0, 0, rng.next(-10, 10) / 10.0});
            }
        }
        for (int i = 0; i < far; ++i) {
            const int x = 2000 + coord(), z = coord();
            const Vec3 pos{double(x), ground(x, z) + 0.5, double(z)};
            server->emerge_cell(Pos{x, static_cast<int>(pos.y), z});
            server->objects().spawn_item(pos, ItemStack("default:cobble"));
        }
        for (int i = 0; i < 30; ++i) server->step(STEP);  // settle on the ground
    }
};

// The main thread's processor time of each timed step (left out: the waits for a processor on
// a loaded machine, and the save's worker), reported beside the wall-clock figures.
std::vector<double> cpu_ms;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    if (!cpu_ms.empty()) {
        std::sort(cpu_ms.begin(), cpu_ms.end());
        state.counters["cpu_median_ms"] = cpu_ms[cpu_ms.size() / 2];
        state.counters["cpu_p99_ms"] = cpu_ms[std::min(cpu_ms.size() - 1, cpu_ms.size() * 99 / 100)];
        cpu_ms.clear();
    }
}

double timed_step(Server& server) {
    const double c0 = thread_cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    server.step(STEP);
    cpu_ms.push_back(thread_cpu_ms() - c0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Args: players, objects, terrain (0 flat, 1 generated), kind (0 resting items, 1 creatures).
void BM_Step(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                state.range(2) ? Terrain::Generated : Terrain::Flat,
                state.range(3) ? Kind::WalkingCreatures : Kind::RestingItems);
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = timed_step(*scene.server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    report(state, ms);
}
BENCHMARK(BM_Step)
    ->ArgNames({"players", "objects", "terrain", "creatures"})
    ->ArgsProduct({{10, 100, 1000}, {200, 2000, 20000}, {0, 1}, {0, 1}})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 100 players with 2,000 resting items near them, on flat land, with `far` more items placed
// 2,000 cells from every player (a world a player walked through and left): the figure is the
// whole step, as in BM_Step, after 30 steps of settling.
void BM_StepWithFarObjects(benchmark::State& state) {
    Scene scene(100, 2000, Terrain::Flat, Kind::RestingItems, SPREAD, nullptr,
                static_cast<int>(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = timed_step(*scene.server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    report(state, ms);
}
BENCHMARK(BM_StepWithFarObjects)
    ->ArgName("far")
    ->Arg(0)
    ->Arg(10000)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Args: players, objects (within +-120 of the origin), spread of the players, creatures (0
// resting items, 1 walking creatures); generated terrain, a world folder open.
void BM_StepWithWorld(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessera_bench_step_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Terrain::Generated,
                    state.range(3) ? Kind::WalkingCreatures : Kind::RestingItems,
                    static_cast<int>(state.range(2)), &dir);
        Env& env = scene.server->env();
        const uint64_t scans0 = env.abm_sections_scanned();
        std::vector<double> ms;
        for (auto _ : state) {
            const double t = timed_step(*scene.server);
            state.SetIterationTime(t / 1000);
            ms.push_back(t);
        }
        report(state, ms);
        state.counters["active_sections"] = static_cast<double>(env.active_area().entries().size());
        state.counters["scans_per_step"] =
            static_cast<double>(env.abm_sections_scanned() - scans0) / static_cast<double>(state.iterations());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StepWithWorld)
    ->ArgNames({"players", "objects", "spread", "creatures"})
    ->Args({100, 2000, 120, 0})
    ->Args({100, 0, 120, 0})
    ->Args({100, 0, 5000, 0})
    ->Args({1000, 2000, 120, 1})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: players, creatures of the set (chickens and sheep within +-120 of the origin, every
// package, generated terrain, in memory): what the creature framework's steps and ticks add.
// With fighting/1 a quarter of the creatures are ghouls fighting the players (their behaviour
// tick, sight tests and route searches run every step); the players' health is put back to
// full after each timed step, outside the figure, so that nobody dies.
// The creatures come into play over 120 steps (about 11 s), 4 or 5 a step, as players meet
// them when they spawn or when their sections come into play: a creature's once-a-second tick
// and its cell probe count from its first step, so a crowd made in a single step would tick
// in the same steps, which no server meets. They stand where the scene would have put them
// (the scene's random source, drawn in its order), then 30 more steps settle them.
void add_set_creatures_over_steps(Scene& scene, int players, int creatures, bool fighting) {
    Server& server = *scene.server;
    PcgRandom rng(7);
    std::vector<Pos> player_cells;
    for (int i = 0; i < players; ++i) {
        const int x = static_cast<int>(rng.next(-SPREAD, SPREAD));
        const int z = static_cast<int>(rng.next(-SPREAD, SPREAD));
        player_cells.push_back({x, 0, z});
    }
    constexpr int ARRIVAL_STEPS = 120;
    for (int i = 0; i < creatures; ++i) {
        const bool fighter = fighting && i % 4 == 0 && players > 0;
        int x = static_cast<int>(rng.next(-SPREAD, SPREAD));
        int z = static_cast<int>(rng.next(-SPREAD, SPREAD));
        if (fighter) {
            const Pos& p = player_cells[static_cast<size_t>(i / 4) % player_cells.size()];
            x = p.x + static_cast<int>(rng.next(3, 8)) * (rng.next(0, 1) ? 1 : -1);
            z = p.z + static_cast<int>(rng.next(-3, 3));
        }
        const Vec3 pos{double(x), server.mapgen().spawn_height(x, z) + 0.5, double(z)};
        server.emerge_cell(Pos{x, static_cast<int>(pos.y), z});
        server.objects().add_entity(pos, fighter ? "mobs_zq:ghoul"
                                         : i % 2 ? "mobs_zq:sheep"
                                                 : "mobs_zq:chicken");
        if ((i + 1) * ARRIVAL_STEPS / creatures != i * ARRIVAL_STEPS / creatures) server.step(STEP);
    }
    for (int i = 0; i < 30; ++i) server.step(STEP);
}

void BM_StepWithSetCreatures(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const bool fighting = state.range(2) != 0;
    Scene scene(players, 0, Terrain::Generated,
                fighting ? Kind::FightingCreatures : Kind::SetCreatures);
    add_set_creatures_over_steps(scene, players, static_cast<int>(state.range(1)), fighting);
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = timed_step(*scene.server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
        if (fighting)
            for (int i = 0; i < players; ++i)
                scene.server->players().get("player" + std::to_string(i)).set_hp(20);
    }
    report(state, ms);
}
BENCHMARK(BM_StepWithSetCreatures)
    ->ArgNames({"players", "creatures", "fighting"})
    ->Args({20, 0, 0})
    ->Args({20, 500, 0})
    ->Args({20, 500, 1})
    ->Args({1000, 0, 0})
    ->Args({1000, 500, 0})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The step right after one block write near 2,000 resting items (100 players, generated
// terrain): the write may wake every object at rest.
void BM_StepAfterBlockWrite(benchmark::State& state) {
    Scene scene(100, 2000, Terrain::Generated, Kind::RestingItems);
    Server& server = *scene.server;
    const int y = server.mapgen().spawn_height(0, 0) + 3;
    server.emerge_cell({0, y, 0});
    const Node stone{"default:stone"};
    const Node air{"air"};
    bool on = false;
    std::vector<double> ms;
    for (auto _ : state) {
        on = !on;
        server.world().set_node({0, y, 0}, on ? stone : air);
        const double t = timed_step(server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    report(state, ms);
}
BENCHMARK(BM_StepAfterBlockWrite)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
