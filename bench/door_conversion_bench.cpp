// The one-time conversion of the home-decoration family's older doors, as a player meets it:
// a world saved before the conversion existed holds a map section packed with old doors, and
// the first server step after that section comes back from the world database runs the
// conversion over it. Every package of the game is loaded; no player is online and every
// section is in play.
//
// BM_OldDoorSectionStep: the section holds 2,048 old doors (eight layers of 256, the 32 old
// names in turn, facings 0..3) each with its old upper block (a name no kind carries) in the
// cell above. Untimed: taking the converted section out of the map and loading it again from
// the database. Timed: the server step that runs the load-time actions over it, which per door
// finds the name and facing, writes the "Want to replace" line to a sink that counts lines,
// swaps the door in and writes the hidden block into the cell above; the step's other work
// (every package's step hooks, the periodic actions' visit, timers) is included.
// BM_StepWithoutOldDoors: the same server's step with nothing loaded anew, for comparison.
//
// The older version's doors let light through, so the section is stored lit as that version
// lit it; the converted doors and hidden blocks keep those light bytes, and the light update
// after the step's writes finds them right (its check of each changed cell is included).
//
// Measured by hand (RelWithDebInfo, shared machine under a load of about 25, median of nine):
// the step over the old-door section 3.3 ms (1.6 us a door; goal under 4 ms); the step
// without a section loaded anew 0.002 ms. Before, with each name looked up and its line built
// per door, the hidden block written unlit, every load-time action's filter rebuilt at each
// load and each changed cell's light checked up to seven times, the step took over 7 ms here
// (11 ms over a section stored unlit).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "mods/dwellkit_modpack/dwellkit_doors_and_gates/dwellkit_doors_and_gates.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr Pos kSection{2, 0, 2};
constexpr int kDoors = 2048;

void set_common(Server& s) {
    s.settings().set("mg_name", "singlenode");
    s.settings().set("fixed_map_seed", "1");
    s.settings().set("fixed_wall_clock", "1700000000");
    // The converted section must not be saved over the stored one between rounds.
    s.settings().set("server_map_save_interval", "0");
}

// A world as an older version left it: the section of old doors, stored before the game time
// at which the world was saved, and no record of the conversion.
void write_old_world(const fs::path& dir, const std::vector<std::string>& old_names) {
    Server s;
    set_common(s);
    s.apply_settings();
    std::string err;
    if (!s.open_world(dir, &err)) throw std::runtime_error(err);
    s.emerge_area(section_origin(kSection), section_origin(kSection) + Pos{15, 15, 15});
    // The older version's doors and their upper blocks let light through, so the section is
    // stored lit as that version lit it.
    Registry& reg = s.registry();
    for (const std::string& old : old_names)
        for (const std::string& name : {old, old + "_top"}) {
            NodeDef def;
            def.name = name;
            def.drawtype = "nodebox";
            def.paramtype = "light";
            def.sunlight_propagates = true;
            reg.register_node(def);
        }
    World& w = s.world();
    const Pos origin = section_origin(kSection);
    int n = 0;
    for (int y = 0; y < 16; y += 2)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x, ++n) {
                const std::string& old = old_names[size_t(n) % old_names.size()];
                const Pos cell = origin + Pos{x, y, z};
                w.set_node(cell, Node{old, 0, uint8_t(n % 4)});
                w.set_node(cell.above(), Node{old + "_top", 0, 0});
            }
    s.step(10);
    w.map().section(kSection)->set_timestamp(1);
    if (!s.save(&err)) throw std::runtime_error(err);
}

struct OldDoorWorld {
    fs::path dir;
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;
    int printed = 0, warnings = 0;

    OldDoorWorld() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tessera-door-bench-" + std::to_string(rd()));
        {
            // The old names come from the package itself, so the figure follows its list.
            Server probe;
            set_common(probe);
            probe.apply_settings();
            Game g(probe, game_mods_dir());
            g.load(game_packages());
            write_old_world(
                dir, g.get<dwellkit_doors_and_gates::DwellkitDoorsAndGates>().conversion_list());
        }
        server = std::make_unique<Server>();
        set_common(*server);
        server->apply_settings();
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        std::string err;
        if (!server->open_world(dir, &err)) throw std::runtime_error(err);
        server->set_all_sections_active(true);
        server->log().add_sink([this](LogLevel level, std::string_view) {
            if (level == LogLevel::None) ++printed;
            if (level == LogLevel::Warning) ++warnings;
        });
        server->step(0.05);
    }
    ~OldDoorWorld() {
        server.reset();
        game.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The section back as stored: old doors, waiting for the step that converts them.
    void reload() {
        server->world().map().take_section(kSection);
        const Pos origin = section_origin(kSection);
        server->emerge_area(origin, origin + Pos{15, 15, 15});
        printed = warnings = 0;
    }
};

OldDoorWorld& world() {
    static OldDoorWorld w;
    return w;
}

void BM_OldDoorSectionStep(benchmark::State& state) {
    OldDoorWorld& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reload();
        state.ResumeTiming();
        w.server->step(0.05);
        state.PauseTiming();
        if (w.printed != kDoors || w.warnings != 0) {
            state.SkipWithError("the step did not convert every door");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_OldDoorSectionStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StepWithoutOldDoors(benchmark::State& state) {
    OldDoorWorld& w = world();
    for (auto _ : state) w.server->step(0.05);
}
BENCHMARK(BM_StepWithoutOldDoors)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
