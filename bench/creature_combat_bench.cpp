// What target and threat scans and creature arrows add to a server step: 200 creatures of the
// creature framework near 20 players (every package, flat land, in memory), half of them
// monsters that scan for a target once a second and never attack (attack chance 100), half
// animals that scan for players to flee from once a second, and 100 creature arrows in flight
// (each tests its cell and the objects within 1 cell every step; any that leaves play is
// replaced outside the timed step). The creatures come into being over one second, so that
// their once-a-second ticks spread over the steps as they do for creatures that spawn over
// time. Against it: the same 200 creatures idle (passive, nothing
// to flee from, no arrows). Each figure is one whole Server::step(0.09).
//
// Counters: median_ms and p99_ms over the timed steps, max_ms the slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/mobs.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int NEAR = 20;  // players and creatures within +-NEAR of the origin
constexpr int ARROWS = 100;

mobs::MobDef kind_def(const std::string& type, bool scanning) {
    mobs::MobDef d;
    Value& f = d.fields;
    f["type"] = type;
    f["visual"] = "mesh";
    f["collisionbox"] = Value::list({-0.4, -0.5, -0.4, 0.4, 0.5, 0.4});
    f["view_range"] = 16;
    f["hp_min"] = 20;
    f["hp_max"] = 20;
    f["lifetimer"] = 20000;
    if (!scanning)
        f["passive"] = true;
    else if (type == "monster")
        f["attack_chance"] = 100;
    else {
        f["passive"] = true;
        f["runaway_from"] = Value::list({"player"});
    }
    return d;
}

struct Scene {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;
    std::vector<ObjectRef> arrows;
    bool scanning;
    PcgRandom rng{7};

    Scene(int players, int creatures, bool scanning_) : scanning(scanning_) {
        server = std::make_unique<Server>();
        Settings& s = server->settings();
        s.set("mg_name", "flat");
        s.set("fixed_map_seed", "1234");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        mobs::Mobs& m = game->get<mobs::Mobs>();
        Registry& reg = server->registry();
        reg.set_current_package("bench");
        m.register_mob("bench:hunter", kind_def("monster", scanning));
        m.register_mob("bench:hare", kind_def("animal", scanning));
        mobs::MobArrowDef arrow;
        arrow.lifetime = 1e9;
        arrow.hit_player = [](mobs::MobArrow&, const ObjectRef&) {};
        arrow.hit_mob = [](mobs::MobArrow&, const ObjectRef&) {};
        arrow.hit_node = [](mobs::MobArrow&, Vec3, const std::string&) {};
        m.register_arrow("bench:arrow", arrow);
        reg.set_current_package("");

        auto coord = [&] { return static_cast<int>(rng.next(-NEAR, NEAR)); };
        auto ground = [&](int x, int z) {
            return static_cast<double>(server->mapgen().spawn_height(x, z));
        };
        for (int i = 0; i < players; ++i) {
            ObjectRef p = server->players().join("player" + std::to_string(i));
            const int x = coord(), z = coord();
            p.set_pos({double(x), ground(x, z), double(z)});
        }
        for (int i = 0; i < 3; ++i) server->step(STEP);
        for (int i = 0; i < creatures; ++i) {
            const int x = coord(), z = coord();
            const Vec3 pos{double(x), ground(x, z) + 0.5, double(z)};
            server->emerge_cell(Pos{x, static_cast<int>(pos.y), z});
            server->objects().add_entity(pos, i % 2 ? "bench:hare" : "bench:hunter");
            // Spread over a second, as creatures that spawn over time are: their once-a-second
            // ticks fall into different steps.
            if (i % (creatures / 11 + 1) == 0) server->step(STEP);
        }
        top_up_arrows();
        for (int i = 0; i < 30; ++i) server->step(STEP);
    }

    // Arrows fly slowly across the crowd, a little above the ground.
    void top_up_arrows() {
        if (!scanning) return;
        std::erase_if(arrows, [](const ObjectRef& a) { return !a.is_valid(); });
        while (arrows.size() < ARROWS) {
            const int x = static_cast<int>(rng.next(-NEAR, NEAR));
            const int z = static_cast<int>(rng.next(-NEAR, NEAR));
            const double y = server->mapgen().spawn_height(x, z) + 1.2;
            ObjectRef a = server->objects().add_entity({double(x), y, double(z)}, "bench:arrow");
            auto* e = dynamic_cast<mobs::MobArrow*>(a.entity());
            e->switch_ = 1;
            a.set_velocity({rng.next(-10, 10) / 20.0, 0, rng.next(-10, 10) / 20.0});
            arrows.push_back(a);
        }
    }
};

void BM_CreatureScans(benchmark::State& state) {
    Scene scene(20, 200, state.range(0) != 0);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.server->step(STEP);
        const double t =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
        scene.top_up_arrows();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}
// Arg: 0 idle creatures, 1 scanning creatures with arrows in flight.
BENCHMARK(BM_CreatureScans)
    ->ArgName("scanning")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
