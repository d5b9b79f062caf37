// A whole chunk through the server, as a player walking into new land makes one: generation
// with every package's terrain sets, ores and decorations, lighting, the packages' on-generated
// hooks (timers at notices), the sections put in place. Each iteration makes a chunk not made
// before (fixed seed), so nothing is cached between them.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "game/packages.h"

namespace tessera {
namespace {

void BM_ChunkThroughServer(benchmark::State& state) {
    Server server;
    server.settings().set("mg_name", "biomes");
    server.settings().set("fixed_map_seed", "1234");
    server.apply_settings();
    Game game(server, game_mods_dir());
    game.load(game_packages());
    MapGenerator& mapgen = server.mapgen();
    int i = 0;
    for (auto _ : state) {
        // Chunks along a line at the surface, each new.
        const Pos minp = mapgen.chunk_min(Pos{80 * i++, 0, 0});
        server.emerge_area(minp, minp);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkThroughServer)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
