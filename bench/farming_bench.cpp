// Farming with every package of the game loaded, on sections made directly (no terrain).
//
// BM_GrowingCrops: one Server::step(0.09) with 10,000 wheat stages waiting on their block
// timers (166..286 s, so none comes due during the timed steps), against the same world
// without crops. The difference is what the crops cost a step between expiries: the timer
// pass reads only the front of the schedule, which is kept by due time.
// BM_SoilAction: one run of the "Farming soil" action (every cell of group field, chance 1 in
// 4) over a 100 x 100 field of wet soil with a water channel every seventh column, so the
// field stays as it is and each run does the same work: the soil record, the cell above and
// the 7 x 7 x 7 cube around each chosen cell until water is found.
//
// Measured by hand (Release, shared machine): a step 0.048 ms without crops and 0.057 ms with
// 10,000 (the crops' share about 0.01 ms, goal under 0.1 ms); the soil action 3.3 ms a run.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

constexpr int SIDE = 100;

struct Farm {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;

    explicit Farm(bool crops, bool soil_field) {
        server = std::make_unique<Server>();
        server->settings().set("mg_name", "singlenode");
        server->settings().set("fixed_map_seed", "1");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        server->set_all_sections_active(true);
        World& w = server->world();
        Registry& reg = server->registry();
        const MapNode air{CONTENT_AIR, 0, 0};
        const MapNode soil{reg.id_of(soil_field ? "farming:soil_wet" : "default:dirt"), 0, 0};
        const MapNode water{reg.id_of("default:water_source"), 0, 0};
        const MapNode stone{reg.id_of("default:stone"), 0, 0};
        for (int z = -4; z < SIDE + 4; ++z)
            for (int x = -4; x < SIDE + 4; ++x) {
                for (int y = -4; y <= 3; ++y) w.set_raw_create({x, y, z}, y < -1 ? stone : air);
                w.set_raw_create({x, -1, z}, x % 7 == 3 ? water : soil);
            }
        if (crops) {
            PcgRandom rng(5);
            for (int z = 0; z < SIDE; ++z)
                for (int x = 0; x < SIDE; ++x) {
                    w.set_raw({x, 0, z}, MapNode{reg.id_of("farming:wheat_1"), 0, 3});
                    w.get_node_timer({x, 0, z}).start(rng.next(166, 286));
                }
        }
        for (int i = 0; i < 3; ++i) server->step(0.09);
    }
};

void BM_GrowingCrops(benchmark::State& state) {
    Farm farm(state.range(0) != 0, false);
    for (auto _ : state) farm.server->step(0.09);
    state.SetLabel(state.range(0) ? "10000 crops" : "no crops");
}
// 1,000 steps are 90 s of game time: no crop's timer comes due.
BENCHMARK(BM_GrowingCrops)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_SoilAction(benchmark::State& state) {
    Farm farm(false, true);
    for (auto _ : state) farm.server->env().run_abm_now("Farming soil");
}
BENCHMARK(BM_SoilAction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
