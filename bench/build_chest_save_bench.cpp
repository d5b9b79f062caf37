// Saving an area with the build chest, as a player meets it: every package loaded, a world
// folder of its own, a 64 x 64 x 64 block of stone holding 1,000 chests with metadata between
// an end box and a start box.
//
// BM_SaveSubmit: the whole submit of "Save building now" through the screen handlers: the
//   screen check, the action (numbers, name, the area made present, the compact file and its
//   sidecar of 1,000 entries written by temporary file and rename, the markers, the menu and
//   the chest's keys, the chat line), then the page that selects the saved building (its file
//   read back, the start position, the replacement list and the materials table) stored and
//   shown. Untimed: the end and start markers set again before each run.
// BM_CreateSchematicWithMeta: create_schematic_with_meta of the same area alone.
// BM_CreateSchematicFile: the engine's create_schematic_file of the same area alone (no file
//   written, no sidecar).
// BM_WriteBothFiles: the two files of that save (their bytes made beforehand) written alone,
//   each by temporary file, flush to disk and rename: the share of the save's wall time that
//   waits for the disk rather than the processor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/schematic.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "bench/loaded_world.h"
#include "game/packages.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::bench {
namespace {

namespace hs = handle_schematics;

constexpr int SIDE = 64;
const Pos LO{0, 0, 0}, HI{SIDE - 1, SIDE - 1, SIDE - 1};
// Boxes one step outside the area on z, the end box behind it facing 2, the start box facing 0.
const Pos END{SIDE - 1, 0, SIDE}, START{0, 0, -1};
const std::string SCREEN(hs::HandleSchematics::BUILD_CHEST);

struct SaveWorld : bench::LoadedWorldWithFolder {
    SaveWorld() : LoadedWorldWithFolder("build_chest_save_bench") {
        server.emerge_area(LO - Pos{4, 4, 4}, HI + Pos{4, 4, 4});
        World& w = server.world();
        {
            VoxelBuffer vm(w, LO, HI);
            std::fill(vm.data().begin(), vm.data().end(), server.registry().id_of("default:stone"));
            vm.write();
        }
        for (int i = 0; i < 1000; ++i) {
            const Pos p{(i % 10) * 6, (i / 10 % 10) * 6, (i / 100) * 6};
            w.set_node(p, Node{"default:chest", 0, 0});
            w.get_meta(p).set_string("infotext", "chest " + std::to_string(i));
        }
        server.players().join("ann");
        w.set_node(END, Node{SCREEN, 0, 2});
        w.set_node(START, Node{SCREEN, 0, 0});
    }
    hs::HandleSchematics& package() { return game->get<hs::HandleSchematics>(); }
    bool press(Fields f) {
        f["pos2str"] = pos_to_string(START);
        return server.screens().accept_fields("ann", SCREEN, f);
    }
    // The markers and the save form shown at the start box.
    void mark() {
        hs::HandleSchematics& p = package();
        p.build_chest->end_pos_list["ann"] = hs::EndMarker{END, 2, {}};
        NodeMeta& meta = server.world().get_meta(START);
        hs::set_current_path(meta, {"save a building"});
        meta.set_string(hs::chest_key::START_POS, "");
        meta.set_string(hs::chest_key::BUILDING_NAME, "");
        Fields none;
        meta.set_string(hs::chest_key::STORED_SCREEN,
                        p.update_uidesc(START, "main", "ann", none) +
                            "field[-20,-20;0.1,0.1;pos2str;Pos;]");
        Fields f{{"set_start_pos", "Proceed with saving"}, {"pos2str", pos_to_string(START)}};
        p.receive_stored_screen_fields(START, f, "ann");
    }
};

void BM_SaveSubmit(benchmark::State& state) {
    SaveWorld w;
    for (auto _ : state) {
        state.PauseTiming();
        w.mark();
        state.ResumeTiming();
        w.press({{"save_as", "Save building now"}, {"save_as_filename", "block"},
                 {"save_as_height", std::to_string(SIDE)}, {"save_as_yoff", "0"}});
    }
    if (!std::filesystem::exists(w.dir / "schems" / "block_0_90.qdf") ||
        !std::filesystem::exists(w.dir / "schems" / "block_0_90.meta"))
        state.SkipWithError("nothing was saved");
}
BENCHMARK(BM_SaveSubmit)->Unit(benchmark::kMillisecond);

void BM_CreateSchematicWithMeta(benchmark::State& state) {
    SaveWorld w;
    hs::HandleSchematics& p = w.package();
    for (auto _ : state) benchmark::DoNotOptimize(p.create_schematic_with_meta(LO, HI, "alone"));
}
BENCHMARK(BM_CreateSchematicWithMeta)->Unit(benchmark::kMillisecond);

void BM_CreateSchematicFile(benchmark::State& state) {
    SaveWorld w;
    for (auto _ : state) benchmark::DoNotOptimize(create_schematic_file(w.server.world(), LO, HI));
}
BENCHMARK(BM_CreateSchematicFile)->Unit(benchmark::kMillisecond);

void BM_WriteBothFiles(benchmark::State& state) {
    SaveWorld w;
    if (!w.package().create_schematic_with_meta(LO, HI, "alone")) {
        state.SkipWithError("nothing was saved");
        return;
    }
    const PathResolver& files = w.server.files();
    const std::optional<std::string> qdf = files.read_file(WorldStorage::ROOT, "schems/alone.qdf");
    const std::optional<std::string> meta =
        files.read_file(WorldStorage::ROOT, "schems/alone.meta");
    if (!qdf || !meta) {
        state.SkipWithError("files not read back");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.write_file(WorldStorage::ROOT, "schems/alone.qdf", *qdf));
        benchmark::DoNotOptimize(files.write_file(WorldStorage::ROOT, "schems/alone.meta", *meta));
    }
    state.counters["qdf_kB"] = static_cast<double>(qdf->size()) / 1e3;
    state.counters["meta_kB"] = static_cast<double>(meta->size()) / 1e3;
}
BENCHMARK(BM_WriteBothFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera::bench

BENCHMARK_MAIN();
