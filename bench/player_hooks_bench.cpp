// The per-step hooks of the player model (automatic animation) and of key events with 100
// players in, measured as the environment's part of a step (step hooks, delayed calls, block
// actions, timers) with only the named packages loaded, so that the difference to the row with
// none is the hooks' cost. Players stand idle, or hold forward and dig (the walk playing, a
// hold event per key and step, nobody listening).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;
constexpr int PLAYERS = 100;

// Which packages: 0 none, 1 player_api, 2 controls, 3 both.
std::vector<PackageEntry> packages(int which) {
    std::vector<PackageEntry> out;
    for (PackageEntry& e : game_packages())
        if ((e.name == "player_api" && (which & 1)) || (e.name == "controls" && (which & 2)))
            out.push_back(std::move(e));
    return out;
}

void BM_PlayerHooks(benchmark::State& state) {
    auto server = std::make_unique<Server>();
    server->settings().set("mg_name", "flat");
    server->apply_settings();
    server->set_all_sections_active(true);
    Game game(*server, game_mods_dir());
    game.load(packages(static_cast<int>(state.range(0))));
    const bool walking = state.range(1) != 0;
    for (int i = 0; i < PLAYERS; ++i) {
        ObjectRef p = server->players().join("player" + std::to_string(i));
        if (walking) p.player()->set_player_control({.up = true, .dig = true});
    }
    for (int i = 0; i < 3; ++i) server->step(STEP);
    for (auto _ : state) server->env().step(STEP);
}
BENCHMARK(BM_PlayerHooks)
    ->ArgNames({"packages", "walking"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
