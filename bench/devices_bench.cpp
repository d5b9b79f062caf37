// The home-decoration devices with every package of the game loaded, on sections made directly
// (no terrain), a player standing on a stone floor, the world in memory (no saves).
//
// BM_StepDeskFans/N: one whole Server::step(0.09) (step hooks, delayed calls, periodic block
// actions, timers, object motion and steps, the active area) with N desk fans and their model
// objects in the active area around the player. What the fans add is the figure at 200 less the
// figure at 0.
// BM_DeskFanClick: the player's right-click on a fan through the player's actions (reach test,
// the fan's handler: the search for its blades among the objects near the cell, the metadata
// write and the animation), spinning and stopping it in turn.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 20; medians of five
// runs): a step 38.2 us without fans and 54.5 us with 200 (16 us added, about 80 ns a model
// object, goal under 20 us); a click 0.64 us (goal under 10 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "bench/loaded_world.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

struct Room : bench::LoadedWorld {
    ObjectRef player;

    Room() : LoadedWorld({{"fixed_map_seed", "1"}}) {
        World& w = server.world();
        const MapNode stone{server.registry().id_of("default:stone"), 0, 0};
        for (int z = -16; z <= 16; ++z)
            for (int y = -2; y <= 4; ++y)
                for (int x = -16; x <= 16; ++x)
                    w.set_raw_create({x, y, z}, y < 0 ? stone : MapNode{});
        player = server.players().join("ann");
        player.set_pos(Vec3{0, 0, 0});
    }
};

void BM_StepDeskFans(benchmark::State& state) {
    Room room;
    World& w = room.server.world();
    const int fans = static_cast<int>(state.range(0));
    // Rows of twenty, two cells apart, around the player.
    for (int i = 0; i < fans; ++i)
        w.set_node({-10 + i % 20, 0, -10 + 2 * (i / 20)},
                   Node{"dwellkit:desk_fan", 0, uint8_t(i % 4)});
    if (room.server.objects().size() != size_t(fans) + 1)
        state.SkipWithError("the fans' model objects are missing");
    for (int i = 0; i < 20; ++i) room.server.step(STEP);
    for (auto _ : state) room.server.step(STEP);
}
BENCHMARK(BM_StepDeskFans)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_DeskFanClick(benchmark::State& state) {
    Room room;
    const Pos at{1, 0, 1};
    room.server.world().set_node(at, Node{"dwellkit:desk_fan"});
    PlayerActions& actions = room.server.actions();
    for (auto _ : state)
        if (!actions.rightclick_node("ann", at)) state.SkipWithError("the click was refused");
}
BENCHMARK(BM_DeskFanClick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
