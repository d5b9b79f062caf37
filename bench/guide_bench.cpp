// The recipe guide: its build pass with every package loaded (measured as the game's load with
// the guide against the same load without it), and drawing one full screen of the item grid
// with a chosen item, which only reads the caches.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "mods/HUD/guide/recipedex.h"

namespace tessera {
namespace {

std::vector<PackageEntry> packages(bool with_guide) {
    std::vector<PackageEntry> all = game_packages();
    if (!with_guide)
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const PackageEntry& e) { return e.name == "recipedex"; }),
                  all.end());
    return all;
}

void BM_LoadAllPackages(benchmark::State& state) {
    const bool with_guide = state.range(0) != 0;
    for (auto _ : state) {
        Server server;
        server.settings().set("mg_name", "singlenode");
        server.apply_settings();
        Game game(server, game_mods_dir());
        game.load(packages(with_guide));
        benchmark::DoNotOptimize(&game);
    }
    state.SetLabel(with_guide ? "with the guide" : "without the guide");
}
BENCHMARK(BM_LoadAllPackages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawScreenWithChosenItem(benchmark::State& state) {
    Server server;
    server.settings().set("mg_name", "singlenode");
    server.apply_settings();
    Game game(server, game_mods_dir());
    game.load(game_packages());
    auto& dex = game.get<recipedex::Recipedex>();
    server.players().join("ann", "en");
    dex.show("ann", "default:stick");
    recipedex::GuideState& st = *dex.state("ann");
    size_t bytes = 0;
    for (auto _ : state) {
        std::string desc = dex.make_uidesc("ann", st, false);
        bytes += desc.size();
        benchmark::DoNotOptimize(desc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(std::to_string(st.items.size()) + " items listed, " +
                   std::to_string(st.usages.size()) + " usages of the stick");
}
BENCHMARK(BM_DrawScreenWithChosenItem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
