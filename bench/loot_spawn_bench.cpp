// The dungeon-loot chunk handler against generating the chunk it runs on, and a spawn search
// that walks every one of its sample points.
//
// BM_GenerateDungeonChunk: one underground chunk through the server (terrain, caves, dungeons,
//   ores, lighting, every package's hooks, the loot handler included), each iteration a chunk
//   not made before.
// BM_LootHandler: the handler alone on a generated chunk with at least 8 dungeon notices: the
//   notice list, room detection for 8 rooms, the draws, and placing and filling the chests it
//   chooses (they are taken away again, untimed, before the next iteration).
// BM_SpawnSearchAllPoints: the search over all 16384 points with no biome accepted, so every
//   point costs one biome query and none ends it.
// BM_SpawnLevelQueries: 16384 spawn-height queries along the spiral, the other half of a
//   search's worst case (a point in an accepted biome asks for one).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/content/registry.h"
#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "mods/spawn/spawn.h"

namespace tessera {
namespace {

struct World1 {
    Server server;
    Game game{server, game_mods_dir()};
    World1() {
        server.settings().set("mg_name", "biomes");
        server.settings().set("fixed_map_seed", "1");
        server.apply_settings();
        game.load(game_packages());
    }
};

void BM_GenerateDungeonChunk(benchmark::State& state) {
    World1 w;
    int i = 0;
    for (auto _ : state) {
        const Pos minp = w.server.mapgen().chunk_min(Pos{80 * i++, -100, 0});
        w.server.emerge_area(minp, minp);
    }
}
BENCHMARK(BM_GenerateDungeonChunk)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_LootHandler(benchmark::State& state) {
    World1 w;
    MapGenerator& mg = w.server.mapgen();
    // The first underground chunk with 8 rooms or more; it stays the generator's last chunk.
    for (int i = 0;; ++i) {
        const Pos minp = mg.chunk_min(Pos{-80 * i, -180, 80 * (i % 3)});
        w.server.emerge_area(minp, minp);
        if (mg.last_chunk().notices("dungeon").size() >= 8) break;
        if (i > 400) {
            state.SkipWithError("no chunk with 8 dungeon rooms");
            return;
        }
    }
    const GeneratedChunk& chunk = mg.last_chunk();
    const ContentId chest = w.server.registry().id_of("default:chest");
    auto& loot = w.game.get<dungeon_loot::DungeonLoot>();
    World& world = w.server.world();
    for (auto _ : state) {
        loot.on_generated();
        state.PauseTiming();
        for (int z = chunk.minp.z; z <= chunk.maxp.z; ++z)
            for (int y = chunk.minp.y; y <= chunk.maxp.y; ++y)
                for (int x = chunk.minp.x; x <= chunk.maxp.x; ++x)
                    if (world.get_raw({x, y, z}).id == chest) world.remove_node({x, y, z});
        state.ResumeTiming();
    }
    state.counters["notices"] = static_cast<double>(chunk.notices("dungeon").size());
}
BENCHMARK(BM_LootHandler)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void reset_spiral(spawn::Spawn& s) {
    s.pos = {0, 0};
    s.dir_index = 0;
    s.edge_len = 1;
    s.edge_dist = 0;
    s.dir_changes = 0;
}

void BM_SpawnSearchAllPoints(benchmark::State& state) {
    World1 w;
    auto& s = w.game.get<spawn::Spawn>();
    s.biome_ids.clear();
    for (auto _ : state) {
        reset_spiral(s);
        benchmark::DoNotOptimize(s.search());
    }
}
BENCHMARK(BM_SpawnSearchAllPoints)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SpawnLevelQueries(benchmark::State& state) {
    World1 w;
    auto& s = w.game.get<spawn::Spawn>();
    const MapGenerator& mg = w.server.mapgen();
    for (auto _ : state) {
        reset_spiral(s);
        for (int i = 0; i < spawn::Spawn::checks; ++i, s.next_pos())
            benchmark::DoNotOptimize(mg.get_spawn_level(s.pos.x, s.pos.z));
    }
}
BENCHMARK(BM_SpawnLevelQueries)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
