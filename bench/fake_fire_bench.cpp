// The fancy fires' flames coming back as their sections load: a world holds 64 stored map
// sections (a 4 x 4 x 4 block of them) with 1,000 fancy fires spread over them, and the first
// server step after the sections come back from the world database runs the load-time action
// that starts each fire's three flame layers. Every package of the game is loaded; no player is
// online and every section is in play.
//
// BM_FancyFireSectionsStep: untimed, the 64 sections are taken out of the map and loaded again
// from the database. Timed: the server step that runs the reload action over the 1,000 fires:
// per fire, the three layers the earlier round started there are deleted and three new ones
// started, each with its event, and the three ids written into the block's metadata; the
// step's other work (every package's step hooks, the periodic actions' visit, timers) is
// included. 3,000 emitters a round.
// BM_StepWithoutFires: the same server's step with nothing loaded anew, for comparison.
//
// Measured by hand (RelWithDebInfo, shared machine of 15 cores under a load of about 12 to 19,
// median of five): the step over the 64 reloaded sections 10.0 ms (3.3 us an emitter; goal under
// 3 ms), the step without sections loaded anew 0.23 ms; a profile put about a third of the run in
// the engine's load-time action pass over the sections' cells (`Env::run_lbms`), which looked
// each section up again for every cell and action. With the pass reading only sections holding
// the kinds taken, each cell once in place (load 25 to 32, where the wall clock is two to three
// times the processor time; two runs each of the commit before and after): 54 and 57 ms wall,
// 22 and 24 ms processor time before; 14 and 22 ms wall, 6.5 and 6.8 ms processor time after
// (3.4 times less); without sections loaded anew 0.5 to 0.8 ms wall, 0.18 to 0.25 ms processor.
// What is left is the package's own part (deletes, adds, their events, metadata).
// Then the fire writes its three keys once per restart instead of clearing and writing them,
// spawners keep the definition given without copying it, write their lines without interim
// texts and are found by id in a hash table, and the load-time pass passes runs of kinds it
// does not take four cells at a time. Against the commit before, alternating in one run (load
// 17 to 21, two runs each): 6.32 and 4.77 ms -> 2.45 and 2.64 ms (0.82 to 0.88 us an emitter,
// events included); without sections loaded anew 0.23 and 0.27 -> 0.09 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr int kFires = 1000;

void set_common(Server& s) {
    s.settings().set("mg_name", "singlenode");
    s.settings().set("fixed_map_seed", "1");
    s.settings().set("fixed_wall_clock", "1700000000");
    s.settings().set("server_map_save_interval", "0");
}

std::vector<Pos> sections() {
    std::vector<Pos> out;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) out.push_back({x, y, z});
    return out;
}

struct FireWorld {
    fs::path dir;
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;

    FireWorld() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tessera-fire-bench-" + std::to_string(rd()));
        server = std::make_unique<Server>();
        set_common(*server);
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        std::string err;
        if (!server->open_world(dir, &err)) throw std::runtime_error(err);
        server->set_all_sections_active(true);
        const std::vector<Pos> secs = sections();
        for (const Pos& sp : secs)
            server->emerge_area(section_origin(sp), section_origin(sp) + Pos{15, 15, 15});
        World& w = server->world();
        for (int i = 0; i < kFires; ++i) {
            const Pos origin = section_origin(secs[size_t(i) % secs.size()]);
            const int k = i / int(secs.size());  // 0..15 within the section
            w.set_node(origin + Pos{k % 4 * 4, k / 4 * 4, 2}, Node{"fake_fire:fancy_fire"});
        }
        if (!server->save(&err)) throw std::runtime_error(err);
        server->step(0.05);
    }
    ~FireWorld() {
        server.reset();
        game.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void reload() {
        for (const Pos& sp : sections()) {
            server->world().map().take_section(sp);
            server->emerge_area(section_origin(sp), section_origin(sp) + Pos{15, 15, 15});
        }
    }
};

FireWorld& world() {
    static FireWorld w;
    return w;
}

void BM_FancyFireSectionsStep(benchmark::State& state) {
    FireWorld& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reload();
        const int before = w.server->particles().next_id();
        state.ResumeTiming();
        w.server->step(0.05);
        state.PauseTiming();
        if (w.server->particles().next_id() - before != 3 * kFires ||
            w.server->particles().spawner_ids().size() != size_t(3 * kFires)) {
            state.SkipWithError("the step did not restart every fire's three layers");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kFires);
}
BENCHMARK(BM_FancyFireSectionsStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StepWithoutFires(benchmark::State& state) {
    FireWorld& w = world();
    for (auto _ : state) w.server->step(0.05);
}
BENCHMARK(BM_StepWithoutFires)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
