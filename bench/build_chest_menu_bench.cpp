// The build chest's menu and its world-folder loader, as a player and a server start meet
// them: every package loaded, a box placed on an empty world with a world folder of its own.
// The menu page of a level of 1,000 entries (goal: at most 1 ms), built alone and as the whole
// submit of a "next" press (the action, the page, its controls kept as the player's screen
// context, the stored screen and the screen shown); the loader over a world folder of 1,000
// files (goal: at most 20 ms), listing the folder and filling store and menu.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "bench/loaded_world.h"
#include "game/packages.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::bench {
namespace {

namespace hs = handle_schematics;

const Pos CHEST{0, 0, 0};

struct ChestWorld : bench::LoadedWorldWithFolder {
    ChestWorld() : LoadedWorldWithFolder("build_chest_menu_bench") {
        server.emerge_area({-16, -16, -16}, {16, 16, 16});
        server.players().join("ann");
        server.world().set_node(CHEST, Node{std::string(hs::HandleSchematics::BUILD_CHEST), 0, 1});
    }
    hs::HandleSchematics& package() { return game->get<hs::HandleSchematics>(); }
};

// A level of 1,000 entries under the root, where the box's menu stands.
ChestWorld& menu_world() {
    static ChestWorld* w = [] {
        auto* cw = new ChestWorld;
        char label[32];
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(label, sizeof label, "building %04d", i);
            cw->package().build_chest->add_entry({"thousand", label});
        }
        hs::set_current_path(cw->server.world().get_meta(CHEST), {"thousand"});
        return cw;
    }();
    return *w;
}

void BM_MenuPageOf1000Entries(benchmark::State& state) {
    ChestWorld& w = menu_world();
    hs::HandleSchematics& package = w.package();
    NodeMeta& meta = w.server.world().get_meta(CHEST);
    meta.set_int(hs::chest_key::PAGE_NR, 20);
    hs::ChestFields fields;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string page = package.update_uidesc(CHEST, "main", "ann", fields);
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MenuPageOf1000Entries)->Unit(benchmark::kMicrosecond);

void BM_MenuNextPressOf1000Entries(benchmark::State& state) {
    ChestWorld& w = menu_world();
    hs::HandleSchematics& package = w.package();
    NodeMeta& meta = w.server.world().get_meta(CHEST);
    meta.set_string(hs::chest_key::OWNER, "ann");
    int64_t n = 0;
    for (auto _ : state) {
        // Pages 0 to 40 and back to 0, one press each.
        w.server.world().get_meta(CHEST).set_int(hs::chest_key::PAGE_NR, n++ % 41);
        package.on_receive_fields(CHEST, std::string(hs::HandleSchematics::BUILD_CHEST),
                                  {{"next", "next"}}, "ann");
    }
}
BENCHMARK(BM_MenuNextPressOf1000Entries)->Unit(benchmark::kMicrosecond);

// 450 saved buildings, 450 landscape backups and 100 metadata sidecars.
void BM_WorldFolderLoaderOf1000Files(benchmark::State& state) {
    static ChestWorld w;
    static const bool written = [] {
        char name[64];
        for (int i = 0; i < 1000; ++i) {
            if (i < 450)
                std::snprintf(name, sizeof name, "house_%d_0_90.qdf", i);
            else if (i < 900)
                std::snprintf(name, sizeof name, "backup_ann_%d:0:0_0_0.qdf", i);
            else
                std::snprintf(name, sizeof name, "house_%d_0_90.meta", i - 900);
            std::ofstream(w.dir / "schems" / name, std::ios::binary) << "x";
        }
        return true;
    }();
    benchmark::DoNotOptimize(written);
    hs::HandleSchematics& package = w.package();
    for (auto _ : state) {
        state.PauseTiming();
        package.build_chest = std::make_unique<hs::BuildChest>();
        state.ResumeTiming();
        package.add_files_to_menu_from_directory();
        benchmark::DoNotOptimize(package.build_chest->building.size());
    }
    state.counters["entries"] = static_cast<double>(package.build_chest->building.size());
}
BENCHMARK(BM_WorldFolderLoaderOf1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
