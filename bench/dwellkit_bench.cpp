// The home-decoration framework with every package of the game loaded, on sections made
// directly (no terrain), a player standing on a stone floor.
//
// BM_FrameworkLoad: the framework package's load (its settings, the alias, the craft items and
// the seven recipes) on a fresh server that has loaded every package before it (untimed).
// BM_TwoCellPlacement: a two-high piece placed by its place handler (right-click test, target,
// both cells free, both cells set, the creative query, one item taken), then its two cells set
// back to air, which the figure includes.
// BM_BanisterPlacement: a banister placed beside a diagonal it follows (every rule tested up
// to the seventh), then its cell set back to air, included.
// BM_LoggedStorageMove: a player moving a stack between two slots of an owned cabinet: the
// reach test, the interaction check, the move and its action line.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 24): the framework's
// load 0.07 ms (goal under 5 ms); a two-cell placement 1.4 us, a banister placement 1.8 us, a
// logged storage move 1.2 us (goals under 20 us each).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera {
namespace {

using dwellkit_common::Dwellkit;
using dwellkit_common::Expand;
using dwellkit_common::FurnitureDef;
using dwellkit_common::InventoryDef;

std::unique_ptr<Server> make_server() {
    auto server = std::make_unique<Server>();
    server->settings().set("mg_name", "singlenode");
    server->settings().set("fixed_map_seed", "1");
    server->apply_settings();
    return server;
}

// The game's load order up to the framework.
std::vector<PackageEntry> packages_before_framework() {
    std::vector<PackageEntry> out;
    for (PackageEntry& e : game_packages()) {
        if (e.name == "dwellkit_common") break;
        out.push_back(std::move(e));
    }
    return out;
}

struct Room {
    std::unique_ptr<Server> server = make_server();
    std::unique_ptr<Game> game = std::make_unique<Game>(*server, game_mods_dir());
    ObjectRef player;

    Room() {
        game->load(game_packages());
        World& w = server->world();
        const MapNode stone{server->registry().id_of("default:stone"), 0, 0};
        for (int z = -8; z <= 8; ++z)
            for (int y = -2; y <= 6; ++y)
                for (int x = -8; x <= 8; ++x)
                    w.set_raw_create({x, y, z}, y < 0 ? stone : MapNode{});
        player = server->players().join("ann");
        player.set_pos(Vec3{0, 0, 0});
        Registry& reg = server->registry();
        reg.set_current_package("dwellkit_bench");
        FurnitureDef fridge;
        fridge.expand = Expand{.top = "placeholder"};
        dk().register_("bench_fridge", fridge);
        FurnitureDef cabinet;
        cabinet.inventory = InventoryDef{.size = 16, .locked = true};
        dk().register_("bench_cabinet", cabinet);
        for (const char* side : {"horizontal", "diagonal_left", "diagonal_right"})
            dk().register_(std::string("banister_bench_") + side, FurnitureDef{});
        reg.set_current_package("");
    }
    Dwellkit& dk() { return game->get<Dwellkit>(); }
};

void BM_FrameworkLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto server = make_server();
        auto game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(packages_before_framework());
        state.ResumeTiming();
        server->registry().set_current_package("dwellkit_common");
        Dwellkit framework(*game);
        framework.load();
        benchmark::DoNotOptimize(&framework);
        state.PauseTiming();
        game.reset();
        server.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameworkLoad)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_TwoCellPlacement(benchmark::State& state) {
    Room room;
    World& w = room.server->world();
    const Pos at{2, 0, 2};
    const PointedThing pt = PointedThing::node(at.below(), at);
    const ItemStack stack("dwellkit:bench_fridge", 99);
    for (auto _ : state) {
        ItemStack left = room.dk().stack_vertically(stack, room.player, pt, "dwellkit:bench_fridge",
                                                    "placeholder");
        benchmark::DoNotOptimize(left);
        w.set_node(at, Node{"air"});
        w.set_node(at.above(), Node{"air"});
    }
    if (w.get_node(at).name != "air") state.SkipWithError("the piece was not cleared");
}
BENCHMARK(BM_TwoCellPlacement)->Unit(benchmark::kMicrosecond);

void BM_BanisterPlacement(benchmark::State& state) {
    Room room;
    World& w = room.server->world();
    const Pos at{2, 1, 2};
    w.set_node(at.below(), Node{"default:stone"});
    // Facing 0: the cell on the left is -x.
    w.set_node(at + Pos{-1, 0, 0}, Node{"dwellkit:banister_bench_diagonal_left", 0, 2});
    const PointedThing pt = PointedThing::node(at.below(), at);
    const ItemStack stack("dwellkit:banister_bench_horizontal", 99);
    for (auto _ : state) {
        ItemStack left = room.dk().place_banister(stack, room.player, pt);
        benchmark::DoNotOptimize(left);
        w.set_node(at, Node{"air"});
    }
}
BENCHMARK(BM_BanisterPlacement)->Unit(benchmark::kMicrosecond);

void BM_LoggedStorageMove(benchmark::State& state) {
    Room room;
    World& w = room.server->world();
    const Pos at{1, 0, 1};
    w.set_node(at, Node{"dwellkit:bench_cabinet"});
    w.get_meta(at).set_string("owner", "ann");
    w.get_meta(at).inventory().set_stack("main", 0, ItemStack("default:dirt", 10));
    const std::string loc = PlayerActions::nodemeta_screen_name(at);
    int from = 0;
    for (auto _ : state) {
        const int moved = room.server->actions().move_item("ann", InvLocation{loc, "main", from},
                                                           InvLocation{loc, "main", 1 - from});
        if (moved != 10) state.SkipWithError("nothing moved");
        from = 1 - from;
    }
}
BENCHMARK(BM_LoggedStorageMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
