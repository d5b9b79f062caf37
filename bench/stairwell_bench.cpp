// A player placing one stone block through the place action (the reach test, the pointed
// block, the place routine with its sound, after-place and placement hooks, one item taken),
// on a stone floor of a "singlenode" world whose sections are present; the cell set back to
// air after each placement is included in every figure.
//
// BM_PlaceWithEveryPackage: every package of the game loaded, so the stairwell hook runs: no
//   staircase below, one read of the cell below.
// BM_PlaceWithoutTheStairwell: the same game without the miscellaneous pieces' package, so no
//   stairwell hook.
// BM_PlaceIntoTheStairwell: placed directly above a staircase's base: the hook removes the
//   block and sets it at the landing two cells higher (both cells set back to air).
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 21, medians of six
// runs): with every package 2.7 us, without the stairwell 2.5 us, so the hook adds about
// 0.15 us with no staircase below (goal under 1 us; the runs scatter by about that much);
// into the stairwell 3.2 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/item_stack.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

struct Floor {
    Server server;
    std::unique_ptr<Game> game;
    ObjectRef player;

    explicit Floor(bool stairwell) {
        server.settings().set("mg_name", "singlenode");
        server.settings().set("fixed_wall_clock", "1700000000");
        server.apply_settings();
        game = std::make_unique<Game>(server, game_mods_dir());
        std::vector<PackageEntry> packages;
        for (PackageEntry& e : game_packages())
            if (stairwell || e.name != "dwellkit_misc") packages.push_back(std::move(e));
        game->load(std::move(packages));
        World& w = server.world();
        const MapNode stone = *w.to_map_node(Node{"default:stone"});
        for (int z = -8; z <= 8; ++z)
            for (int y = -2; y <= 8; ++y)
                for (int x = -8; x <= 8; ++x)
                    w.set_raw_create({x, y, z}, y < 0 ? stone : MapNode{});
        player = server.players().join("ann");
        player.set_pos(Vec3{0, 0, -2});
    }
};

void place_loop(benchmark::State& state, Floor& f, Pos under, Pos at, Pos landing) {
    World& w = f.server.world();
    for (auto _ : state) {
        f.player.set_wielded_item(ItemStack("default:stone", 99));
        if (!f.server.actions().place("ann", under, at)) state.SkipWithError("not placed");
        w.set_node(at, Node{"air"});
        w.set_node(landing, Node{"air"});
    }
}

void BM_PlaceWithEveryPackage(benchmark::State& state) {
    Floor f(true);
    place_loop(state, f, {0, -1, 1}, {0, 0, 1}, {0, 0, 1});
}
BENCHMARK(BM_PlaceWithEveryPackage)->Unit(benchmark::kMicrosecond);

void BM_PlaceWithoutTheStairwell(benchmark::State& state) {
    Floor f(false);
    place_loop(state, f, {0, -1, 1}, {0, 0, 1}, {0, 0, 1});
}
BENCHMARK(BM_PlaceWithoutTheStairwell)->Unit(benchmark::kMicrosecond);

void BM_PlaceIntoTheStairwell(benchmark::State& state) {
    Floor f(true);
    f.server.world().set_node({0, 0, 1}, Node{"dwellkit:spiral_staircase"});
    place_loop(state, f, {0, 0, 1}, {0, 1, 1}, {0, 3, 1});
    if (f.server.world().get_node({0, 3, 1}).name != "air") state.SkipWithError("not cleared");
}
BENCHMARK(BM_PlaceIntoTheStairwell)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
