// Item frames and pedestals coming back with their sections: a world holds 64 stored map
// sections (a 4 x 4 x 4 block of them) with 500 item frames and pedestals spread over them,
// each showing an item, their pictures stored with the sections. Every package of the game is
// loaded; no player is online and every section is in play.
//
// BM_ItemFrameSectionsLoad: untimed, the sections' objects are stored with them, the world is
// saved and the 64 sections are taken out of memory. Timed: the sections read again from the
// database (each stored picture coming into play with its search for a twin at its cell), the
// server step that runs the load-time action "itemframes:maintain_entities" on the 500 blocks
// (each scheduling its check a step later) and the next step, which runs the 500 delayed checks
// (each finds its picture and makes none). Both steps' other work (every package's step hooks,
// the periodic actions' visit, timers) is included.
// BM_ItemFrameSectionsLoadPicturesLost: the same with the pictures lost before the save (as
// after a clearing of all objects): the delayed checks make all 500 again, each with its log
// line and its own twin search.
// BM_SectionsWithoutFramesLoad: the same load of 64 sections beside them holding the same floor
// and no frames, for comparison: the difference is what the frames add.
// BM_StepsWithoutLoad: the same server's two steps with nothing loaded anew.
//
// Measured by hand (RelWithDebInfo, shared machine, medians of three): at a load of about 9,
// 6.0 ms with the frames against 4.8 ms without, so the frames add 1.2 ms (goal under 2 ms);
// at a load of about 30, 6.3 / 6.9 ms against 3.6 / 3.4 ms (2.7 / 3.5 ms added); the lost
// pictures' load 5.8 / 6.8 ms. Before load-time actions kept to the cells of their kinds, the
// engine's pass over the 64 sections' cells alone took about 1 ms of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/objects/object_table.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/itemframes/itemframes.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
using itemframes::Itemframes;

constexpr int kBlocks = 500;

// The 64 sections holding the frames, or (`empty`) 64 others beside them holding none.
std::vector<Pos> sections(bool empty = false) {
    std::vector<Pos> out;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) out.push_back({x + (empty ? 8 : 0), y, z});
    return out;
}

struct FrameWorld {
    fs::path dir;
    bench::LoadedWorld w{{{"server_map_save_interval", "0"}, {"fixed_map_seed", "1"}}};

    FrameWorld() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tessera-itemframes-bench-" + std::to_string(rd()));
        Server& s = w.server;
        std::string err;
        if (!s.open_world(dir, &err)) throw std::runtime_error(err);
        s.set_all_sections_active(true);
        const std::vector<Pos> secs = sections();
        for (bool empty : {false, true})
            for (const Pos& sp : sections(empty)) {
                s.emerge_area(section_origin(sp), section_origin(sp) + Pos{15, 15, 15});
                // Both sets hold the same stone floor, so that they differ only by the frames.
                w.fill(section_origin(sp), section_origin(sp) + Pos{15, 0, 15}, "default:stone");
            }
        Itemframes& frames = w.game->get<Itemframes>();
        const char* items[] = {"default:torch", "default:diamond", "default:apple",
                               "default:sword_steel 1 300"};
        for (int i = 0; i < kBlocks; ++i) {
            const Pos origin = section_origin(secs[size_t(i) % secs.size()]);
            const int k = i / int(secs.size());  // 0..7 within the section
            const Pos cell = origin + Pos{k % 4 * 4, k / 4 * 4, 2};
            const bool pedestal = i % 2 == 1;
            s.world().set_node(cell, Node{pedestal ? Itemframes::PEDESTAL : Itemframes::FRAME, 0,
                                          uint8_t(pedestal ? 0 : i / 2 % 4)});
            s.world().get_meta(cell).set_string("item", items[i % 4]);
            frames.update_item(cell, s.world().get_node(cell));
        }
        s.step(0.05);
    }
    ~FrameWorld() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Stores the sections' objects (or drops them: `lost`), saves, and takes the sections out
    // of memory.
    void unload(bool lost, bool empty) {
        Server& s = w.server;
        if (lost)
            for (const ObjectRef& o : s.objects().all_objects())
                if (o.get_entity_name() == Itemframes::PICTURE) o.remove();
        for (const Pos& sp : sections(empty)) s.objects().deactivate_section(sp);
        std::string err;
        if (!s.save(&err)) throw std::runtime_error(err);
        for (const Pos& sp : sections(empty)) s.world().map().take_section(sp);
    }
    // Reads them again from the database, their stored objects coming into play.
    void load(bool empty) {
        for (const Pos& sp : sections(empty))
            w.server.emerge_area(section_origin(sp), section_origin(sp) + Pos{15, 15, 15});
    }

    int pictures() {
        int n = 0;
        for (const ObjectRef& o : w.server.objects().all_objects())
            n += o.get_entity_name() == Itemframes::PICTURE;
        return n;
    }
};

FrameWorld& world() {
    static FrameWorld w;
    return w;
}

void run_load(benchmark::State& state, bool lost, bool empty) {
    FrameWorld& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.unload(lost, empty);
        if (w.pictures() != (empty ? kBlocks : 0)) {
            state.SkipWithError("pictures stayed in play");
            break;
        }
        state.ResumeTiming();
        w.load(empty);
        w.w.server.step(0.05);
        w.w.server.step(0.05);
        state.PauseTiming();
        if (w.pictures() != kBlocks) {
            state.SkipWithError("the load did not leave exactly one picture per block");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_ItemFrameSectionsLoad(benchmark::State& state) { run_load(state, false, false); }
BENCHMARK(BM_ItemFrameSectionsLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ItemFrameSectionsLoadPicturesLost(benchmark::State& state) {
    run_load(state, true, false);
}
BENCHMARK(BM_ItemFrameSectionsLoadPicturesLost)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SectionsWithoutFramesLoad(benchmark::State& state) { run_load(state, false, true); }
BENCHMARK(BM_SectionsWithoutFramesLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StepsWithoutLoad(benchmark::State& state) {
    FrameWorld& w = world();
    for (auto _ : state) {
        w.w.server.step(0.05);
        w.w.server.step(0.05);
    }
}
BENCHMARK(BM_StepsWithoutLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
