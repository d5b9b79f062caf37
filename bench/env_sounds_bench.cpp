// The water sound with every package of the game loaded, on sections made directly (no
// terrain).
//
// BM_WaterSoundRun: one run of the 3.5 s loop (EnvSounds::update_all) for 100 players, 40
// cells apart, each standing beside its own river: a channel 3 cells wide of river sources with
// a flowing cell on either bank, running the whole length of the player's ±8 cube. Per player
// the run searches the 17 x 17 x 17 cube once and plays one sound at the mean of the sounding
// cells. Arg 0: river sources silent (34 flowing cells heard); arg 1: `river_source_sounds` on
// (85 cells). The timed run includes recording each sound as an event.
//
// Measured by hand (Release, shared machine under a load of 12 to 16): a run takes 0.6 to 0.8 ms
// (median of 5 repetitions 0.61 ms silent, 0.71 ms sounding; single runs up to 2.2 ms while the
// machine was busiest); goal under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/env_sounds/env_sounds.h"

namespace tessera {
namespace {

constexpr int PLAYERS_PER_SIDE = 10;
constexpr int SPACING = 40;
constexpr int REACH = env_sounds::EnvSounds::RADIUS;

struct Riverside {
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;

    explicit Riverside(bool river_sources_sound) {
        server = std::make_unique<Server>();
        server->settings().set("mg_name", "singlenode");
        server->settings().set("fixed_map_seed", "1");
        server->settings().set("river_source_sounds", river_sources_sound ? "true" : "false");
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        World& w = server->world();
        Registry& reg = server->registry();
        const MapNode air{CONTENT_AIR, 0, 0};
        const MapNode stone{reg.id_of("default:stone"), 0, 0};
        const MapNode source{reg.id_of("default:river_water_source"), 0, 0};
        const MapNode flowing{reg.id_of("default:river_water_flowing"), 0, 0};
        for (int i = 0; i < PLAYERS_PER_SIDE * PLAYERS_PER_SIDE; ++i) {
            const Pos at{(i % PLAYERS_PER_SIDE) * SPACING, 0, (i / PLAYERS_PER_SIDE) * SPACING};
            for (int z = -REACH; z <= REACH; ++z)
                for (int y = -REACH; y <= REACH; ++y)
                    for (int x = -REACH; x <= REACH; ++x) {
                        MapNode n = y < -1 ? stone : air;
                        if (y == -1)
                            n = x >= 2 && x <= 4 ? source : x == 1 || x == 5 ? flowing : stone;
                        w.set_raw_create(at + Pos{x, y, z}, n);
                    }
            const std::string name = "p" + std::to_string(i);
            server->players().join(name, "en");
            server->players().get(name).set_pos(Vec3(at) + Vec3{0, -0.5, 0});
        }
    }
};

void BM_WaterSoundRun(benchmark::State& state) {
    Riverside river(state.range(0) != 0);
    auto& sounds = river.game->get<env_sounds::EnvSounds>();
    // Every player hears its own river.
    sounds.update_all();
    const std::string expected = state.range(0) ? "gain=0.38" : "gain=0.176";
    for (int i = 0; i < PLAYERS_PER_SIDE * PLAYERS_PER_SIDE; ++i) {
        const auto heard = river.server->events().seen_by("p" + std::to_string(i), "sound");
        if (heard.empty() || heard.back().line().find(expected) == std::string::npos) {
            state.SkipWithError("a player does not hear its river as expected");
            return;
        }
    }
    for (auto _ : state) sounds.update_all();
    state.SetLabel(state.range(0) ? "100 players, river sources sound" : "100 players");
}
BENCHMARK(BM_WaterSoundRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
