// What the creature set's spawn rules cost a server step: 20 players within +-120 of the origin
// on generated terrain (fixed seed), 500 chickens and sheep of the set among them, every
// package loaded, in memory. The same scene is stepped with the rules registered
// (`mobs_spawn` true) and without them (false); the difference is what the rules add: the
// periodic actions' visits of the grass, stone and sand blocks near the players, the checks of
// each attempt, count_mobs' scan of the objects within 128 cells and the creatures made. By day
// (the animals' rules) and by night (the monsters'), the time of day held still.
//
// BM_StepWithSpawnRules: the creatures the rules make stay and are stepped with the others.
// BM_StepWithSpawnRulesCulled: the creatures the rules make are removed after each step, outside
// the timing, so every step has the same 500 creatures and the on/off difference is the rules'
// own cost (the engine's visits of the blocks plus the actions) and not the steps of the new
// creatures.
// BM_StepWithOwnerTeleport: see beside it.
//
// Counters: median_ms and p99_ms of the whole Server::step(0.09) over the timed steps, max_ms
// the slowest; attempts the spawn attempts that reached the veto hook (past the kind and limit
// checks) per step; made the creatures the rules made during the timed steps.
// spawn_median_ms, spawn_p99_ms, spawn_max_ms and spawn_mean_ms: the time spent inside the
// periodic actions labelled "KIND spawning" in each step (every check of every attempt,
// count_mobs included, and the making of the creature when one is made; not the engine's walk
// over the sections and cells that picks the cells the actions are called on), taken by a
// timing wrapper around each registered action; calls the calls of those actions per step
// (each call adds about two clock reads to the figure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "engine/content/registry.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int SPREAD = 120;
constexpr int PLAYERS = 20;
constexpr int CREATURES = 500;

struct Scene {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;
    int attempts = 0;
    // Time spent in the spawn actions since last read, and their calls.
    double spawn_ms = 0;
    long spawn_calls = 0;

    Scene(bool spawning, bool day) {
        server = std::make_unique<Server>();
        Settings& s = server->settings();
        s.set("mg_name", "biomes");
        s.set("fixed_map_seed", "1234");
        s.set("mobs_spawn", spawning ? "true" : "false");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        mobs::Mobs& m = game->get<mobs::Mobs>();
        m.spawn_dez_check = [this](Pos, const Node&, const std::string&) {
            ++attempts;
            return false;
        };
        time_spawn_actions();
        server->env().set_time_speed(0);
        server->env().set_time_of_day(day ? 0.5 : 0.0);
        PcgRandom rng(7);
        auto coord = [&] { return static_cast<int>(rng.next(-SPREAD, SPREAD)); };
        auto ground = [&](int x, int z) {
            return static_cast<double>(server->mapgen().spawn_height(x, z));
        };
        for (int i = 0; i < PLAYERS; ++i) {
            ObjectRef p = server->players().join("player" + std::to_string(i));
            const int x = coord(), z = coord();
            p.set_pos({double(x), ground(x, z), double(z)});
        }
        for (int i = 0; i < 3; ++i) server->step(STEP);
        for (int i = 0; i < CREATURES; ++i) {
            const int x = coord(), z = coord();
            const Vec3 pos{double(x), ground(x, z) + 0.5, double(z)};
            server->emerge_cell(Pos{x, static_cast<int>(pos.y), z});
            server->objects().add_entity(pos, i % 2 ? "mobs_zq:sheep" : "mobs_zq:chicken");
        }
        for (int i = 0; i < 30; ++i) server->step(STEP);
    }

    // Wraps every registered periodic action whose label ends in " spawning" so that its time
    // is added to spawn_ms. The engine hands out its list read-only; the list itself is not
    // const, so the actions may be replaced in place (the bench's own reach into it).
    void time_spawn_actions() {
        auto& actions = const_cast<std::deque<PeriodicAction>&>(server->env().abms());
        for (PeriodicAction& a : actions) {
            if (!a.label.ends_with(" spawning")) continue;
            a.action = [this, inner = std::move(a.action)](Pos pos, const Node& node, int count,
                                                           int wider) {
                const auto t0 = std::chrono::steady_clock::now();
                inner(pos, node, count, wider);
                spawn_ms += std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - t0)
                                .count();
                ++spawn_calls;
            };
        }
    }
};

double timed_step(Server& server) {
    const auto t0 = std::chrono::steady_clock::now();
    server.step(STEP);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Args: spawning (0/1), day (0/1). 400 steps: 36 s of game time, more than one 30 s interval
// of every rule. cull: remove the creatures made after each step (outside the timing).
void run_spawn_rules(benchmark::State& state, bool cull) {
    Scene scene(state.range(0) != 0, state.range(1) != 0);
    scene.attempts = 0;
    ObjectTable& objects = scene.server->objects();
    const size_t before = objects.size();
    std::unordered_set<uint32_t> present;
    for (const ObjectRef& o : objects.all_objects()) present.insert(o.id());
    size_t removed = 0;
    long calls = 0;
    std::vector<double> ms, spawn;
    for (auto _ : state) {
        scene.spawn_ms = 0;
        scene.spawn_calls = 0;
        const double t = timed_step(*scene.server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
        spawn.push_back(scene.spawn_ms);
        calls += scene.spawn_calls;
        // Only the step is timed (manual time), so the culling is outside the figures.
        if (cull)
            for (const ObjectRef& o : objects.all_objects())
                if (!present.count(o.id()) && dynamic_cast<mobs::Mob*>(o.entity())) {
                    o.remove();
                    ++removed;
                }
    }
    const double mean_spawn =
        spawn.empty() ? 0 : std::accumulate(spawn.begin(), spawn.end(), 0.0) / double(spawn.size());
    auto pct = [](std::vector<double>& v, size_t num) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * num / 100)];
    };
    state.counters["median_ms"] = pct(ms, 50);
    state.counters["p99_ms"] = pct(ms, 99);
    state.counters["max_ms"] = ms.back();
    state.counters["attempts"] = double(scene.attempts) / double(ms.size());
    state.counters["made"] = double(objects.size()) - double(before) + double(removed);
    state.counters["spawn_median_ms"] = pct(spawn, 50);
    state.counters["spawn_p99_ms"] = pct(spawn, 99);
    state.counters["spawn_max_ms"] = spawn.back();
    state.counters["spawn_mean_ms"] = mean_spawn;
    state.counters["calls"] = double(calls) / double(ms.size());
}

// Rules off and on, by day and at night, 400 timed steps each.
void spawn_rule_cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"spawning", "day"})
        ->Args({0, 1})
        ->Args({1, 1})
        ->Args({0, 0})
        ->Args({1, 0})
        ->Iterations(400)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void BM_StepWithSpawnRules(benchmark::State& state) { run_spawn_rules(state, false); }
BENCHMARK(BM_StepWithSpawnRules)->Apply(spawn_rule_cases);

void BM_StepWithSpawnRulesCulled(benchmark::State& state) { run_spawn_rules(state, true); }
BENCHMARK(BM_StepWithSpawnRulesCulled)->Apply(spawn_rule_cases);

// The set's owner teleport on 200 owned creatures, their 20 owners connected and standing 30
// cells off (so every check, once per 4 s each, looks for a spot beside the owner): the whole
// step with the hook against the same creatures without it (flat land, in memory).
void BM_StepWithOwnerTeleport(benchmark::State& state) {
    auto server = std::make_unique<Server>();
    server->settings().set("mg_name", "flat");
    server->settings().set("mobs_spawn", "false");
    server->apply_settings();
    auto game = std::make_unique<Game>(*server, game_mods_dir());
    game->load(game_packages());
    mobs::Mobs& m = game->get<mobs::Mobs>();
    mobs_zq::MobsZq& zq = game->get<mobs_zq::MobsZq>();
    mobs::MobDef d;
    d.fields["type"] = "animal";
    d.fields["passive"] = true;
    d.fields["collisionbox"] = Value::list({-0.4, -0.5, -0.4, 0.4, 0.5, 0.4});
    if (state.range(0)) d.hooks.do_custom = zq.make_owner_teleport_function();
    server->registry().set_current_package("bench");
    m.register_mob("bench:pet", d);
    server->registry().set_current_package("");
    const double ground = server->mapgen().spawn_height(0, 0);
    for (int i = 0; i < 20; ++i) {
        ObjectRef p = server->players().join("owner" + std::to_string(i));
        p.set_pos({double(i * 4), ground, 30});
    }
    for (int i = 0; i < 3; ++i) server->step(STEP);
    for (int i = 0; i < 200; ++i) {
        const ObjectRef o =
            server->objects().add_entity({double(i % 80), ground + 0.5, double(i / 80)}, "bench:pet");
        if (auto* pet = dynamic_cast<mobs::Mob*>(o.entity())) {
            pet->set("owner", "owner" + std::to_string(i % 20));
            pet->set("tamed", true);
        }
    }
    for (int i = 0; i < 30; ++i) server->step(STEP);
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = timed_step(*server);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_StepWithOwnerTeleport)
    ->ArgNames({"teleport"})
    ->Args({0})
    ->Args({1})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
