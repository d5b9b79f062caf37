// The shop with every package of the game loaded, a player standing in an empty world.
//
// BM_GrantLargestPackIntoFullList: the advert report of pack 5 (the most stacks: five) for a
// pending request, into a main list that is full: the request found and consumed, the client
// told, list 5 run, each stack string read and tried against every slot, and the five
// leftovers dropped as items; the request made before it and the dropped items removed
// after it are left out (untimed).
// BM_OpenShop: the shop request on the player's client: the availability read, the screen
// text built (nine cards) and recorded as the client's shown screen.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 25): a grant of the
// largest pack into a full main list 45 us (goal under 50 us); opening the shop 5.1 us (goal
// under 20 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "client/client.h"
#include "client/shop.h"
#include "engine/content/inventory.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

struct Shop {
    std::unique_ptr<Server> server = std::make_unique<Server>();
    std::unique_ptr<Game> game;
    std::unique_ptr<client::ClientPlatform> clients;
    ObjectRef player;

    Shop() {
        server->settings().set("mg_name", "singlenode");
        server->settings().set("fixed_map_seed", "1");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        clients = std::make_unique<client::ClientPlatform>(*server);
        client::install_shop(*clients);
        player = server->players().join("ann");
        InventoryList& main = *player.get_inventory()->find_list("main");
        main.set_stacks(
            std::vector<ItemStack>(main.stacks().size(), ItemStack("default:dirt", 99)));
    }
};

void BM_GrantLargestPackIntoFullList(benchmark::State& state) {
    Shop s;
    client::Client& c = *s.clients->client("ann");
    for (auto _ : state) {
        state.PauseTiming();
        c.advert_request(5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.clients->report_advert_watched("ann", 5));
        state.PauseTiming();
        for (const ObjectRef& o : s.server->objects().all_objects())
            if (dynamic_cast<DroppedItem*>(o.entity())) o.remove();
        s.server->step(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrantLargestPackIntoFullList)->Unit(benchmark::kMicrosecond);

void BM_OpenShop(benchmark::State& state) {
    Shop s;
    client::Client& c = *s.clients->client("ann");
    for (auto _ : state) {
        c.run_shop_screen_request();
        benchmark::DoNotOptimize(c.shown());
    }
}
BENCHMARK(BM_OpenShop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
