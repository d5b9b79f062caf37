// Placing a building of 64 x 64 x 64 solid blocks into empty air (every package loaded, a
// "singlenode" world whose sections are present), against a plain buffer of the same box.
//
// BM_BufferReadCopyWrite: the placement's box (65 x 66 x 65) read into a buffer, every cell of
//   the building's 64 cubed set to wood, the buffer written back with light recomputed.
// BM_PlaceDirect: place_building_from_file_or_cache of the record (given, as the build chest
//   gives it): the record copied, the protection query over the box, the box emerged and read,
//   the name list translated, every cell turned and written, the write-back with light, the
//   construct and door follow-ups and the sidecar look-up (no file).
// BM_PlaceScaffolding: the same in scaffolding mode: every cell becomes a scaffolding block
//   whose three metadata keys are written.
// Untimed: the box set back to air (and its metadata removed) before each run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/storage/world_storage.h"
#include "engine/world/schematic.h"

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "bench/loaded_world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera {
namespace {

constexpr int SIDE = 64;

struct Site : bench::LoadedWorld {
    handle_schematics::Binfo record;
    Pos start{0, 0, 0};
    Pos box_hi{SIDE, SIDE + 1, SIDE};

    Site() : LoadedWorld({{"fixed_map_seed", "1"}}) {
        server.emerge_area(start, box_hi);
        record.resize({SIDE, SIDE, SIDE});
        record.nodenames = {"default:wood"};
        std::fill(record.cells.begin(), record.cells.end(), uint16_t{1});
        record.sizex = record.sizez = record.ysize = record.sizey = SIDE;
        record.yoff = 0;
    }
    void clear() {
        World& w = server.world();
        for (Pos p : w.find_nodes_with_meta(start, box_hi)) w.remove_meta_and_timer(p);
        VoxelBuffer vm(w, start, box_hi);
        std::fill(vm.data().begin(), vm.data().end(), CONTENT_AIR);
        std::fill(vm.param2_data().begin(), vm.param2_data().end(), uint8_t{0});
        vm.write();
    }
    handle_schematics::HandleSchematics& hs() {
        return game->get<handle_schematics::HandleSchematics>();
    }
};

void BM_BufferReadCopyWrite(benchmark::State& state) {
    Site s;
    const ContentId wood = s.server.registry().id_of("default:wood");
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        VoxelBuffer vm(s.server.world(), s.start, s.box_hi);
        const VoxelArea& a = vm.area();
        for (int z = 0; z < SIDE; ++z)
            for (int y = 0; y < SIDE; ++y)
                for (int x = 0; x < SIDE; ++x) vm.data()[a.index(x, y, z)] = wood;
        benchmark::DoNotOptimize(vm.write());
    }
}
BENCHMARK(BM_BufferReadCopyWrite)->Unit(benchmark::kMillisecond);

void place(benchmark::State& state, bool scaffolding) {
    Site s;
    handle_schematics::PlaceRequest q;
    q.start_pos = s.start;
    q.end_pos = s.start + Pos{SIDE - 1, SIDE - 1, SIDE - 1};
    q.building_name = "bench";
    q.binfo = &s.record;
    q.scaffolding_only = scaffolding;
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.hs().place_building_from_file_or_cache(q));
    }
}

void BM_PlaceDirect(benchmark::State& state) {
    place(state, false);
}
BENCHMARK(BM_PlaceDirect)->Unit(benchmark::kMillisecond);

void BM_PlaceScaffolding(benchmark::State& state) {
    place(state, true);
}
BENCHMARK(BM_PlaceScaffolding)->Unit(benchmark::kMillisecond);

// --- the follow-on handlers and the restore --------------------------------------------------
// BM_ScaffoldingClick: a right-click on a scaffolding block wanting wood, wood in the hand:
//   access, the column look-down, the metadata read, the supplied item, the take, the chat
//   line, the block set (set_node with its callbacks). BM_SetNodeAlone: that set_node alone.
// BM_DigHereClick: a right-click on a dig-here block whose list names the dirt below it: the
//   list read and checked, the dig through the player's dig routine. BM_NodeDigAlone: that dig.
// BM_DirectRestore: restore_landscape with force of a 64 x 64 x 64 backup of stone holding 1,000
//   chests with metadata: the checks (corners, owner, file read, protection over the box,
//   containers), metadata cleared, the forced placement, the sidecar's 1,000 entries restored.
//   BM_PlaceSchematicAlone: the forced placement of the same file bytes. Untimed: the area set
//   back to air before each run (its chests' metadata stays, as a restore clears it first).
struct Clicks : Site {
    ObjectRef bob;
    Clicks() { bob = server.players().join("bob"); }
};

void BM_ScaffoldingClick(benchmark::State& state) {
    Clicks s;
    const Pos p{2, 1, 2};
    const ContentId wood = s.server.registry().id_of("default:wood");
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().set_node(p, Node{handle_schematics::SUPPORT_SETUP, 0, 0});
        s.hs().setup_scaffolding({p, wood, 0, 0, {}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            s.hs().place_node_using_support_setup(p, s.bob, ItemStack("default:wood", 5)));
    }
}
BENCHMARK(BM_ScaffoldingClick)->Unit(benchmark::kMicrosecond);

void BM_SetNodeAlone(benchmark::State& state) {
    Clicks s;
    const Pos p{2, 1, 2};
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().set_node(p, Node{handle_schematics::SUPPORT_SETUP, 0, 0});
        state.ResumeTiming();
        s.server.world().remove_node(p);
        benchmark::DoNotOptimize(s.server.world().set_node(p, Node{"default:wood", 0, 0}));
    }
}
BENCHMARK(BM_SetNodeAlone)->Unit(benchmark::kMicrosecond);

void BM_DigHereClick(benchmark::State& state) {
    Clicks s;
    const Pos ind{4, 3, 4}, below{4, 2, 4};
    const std::string list =
        "return {{2, " + std::to_string(s.server.registry().id_of("default:wood")) + ", 0}}";
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().set_node(below, Node{"default:dirt", 0, 0});
        s.server.world().set_node(ind, Node{handle_schematics::DIG_HERE, 0, 0});
        s.server.world().get_meta(ind).set_string("node_wanted_down_there", list);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.hs().dig_node_using_dig_here_indicator(ind, s.bob, ItemStack()));
    }
}
BENCHMARK(BM_DigHereClick)->Unit(benchmark::kMicrosecond);

void BM_NodeDigAlone(benchmark::State& state) {
    Clicks s;
    const Pos below{4, 2, 4};
    for (auto _ : state) {
        state.PauseTiming();
        s.server.world().set_node(below, Node{"default:dirt", 0, 0});
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            s.server.routines().node_dig(below, Node{"default:dirt", 0, 0}, s.bob));
    }
}
BENCHMARK(BM_NodeDigAlone)->Unit(benchmark::kMicrosecond);

struct Backup {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "placement_bench_world";
    std::unique_ptr<Server> server = std::make_unique<Server>();
    std::unique_ptr<Game> game;
    Pos lo{0, 0, 0}, hi{SIDE - 1, SIDE - 1, SIDE - 1}, chest{-3, 0, -3};
    std::string bytes;
    Backup() {
        std::filesystem::remove_all(dir);
        server->settings().set("mg_name", "singlenode");
        server->settings().set("fixed_map_seed", "1");
        server->apply_settings();
        server->open_world(dir);
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        server->emerge_area(lo - Pos{4, 4, 4}, hi + Pos{4, 4, 4});
        World& w = server->world();
        VoxelBuffer vm(w, lo, hi);
        std::fill(vm.data().begin(), vm.data().end(), server->registry().id_of("default:stone"));
        vm.write();
        for (int i = 0; i < 1000; ++i) {
            const Pos p{(i % 10) * 6, (i / 10 % 10) * 6, (i / 100) * 6};
            w.set_node(p, Node{"default:chest", 0, 0});
            w.get_meta(p).set_string("infotext", "chest " + std::to_string(i));
        }
        w.set_node(chest, Node{"default:chest", 0, 0});
        w.get_meta(chest).set_string("owner", "builder");
        auto& hs = game->get<handle_schematics::HandleSchematics>();
        hs.backup_landscape(w.get_meta(chest), lo, hi, "", false);
        bytes = *hs.read_building_file(server->storage()->dir().string() + "/schems/" +
                                       w.get_meta(chest).get_string("backup") + ".qdf");
    }
    // The area back to air between runs, so that every run places the whole landscape.
    void clear() {
        VoxelBuffer vm(server->world(), lo, hi);
        std::fill(vm.data().begin(), vm.data().end(), CONTENT_AIR);
        vm.write();
    }
    ~Backup() {
        game.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_DirectRestore(benchmark::State& state) {
    Backup b;
    auto& hs = b.game->get<handle_schematics::HandleSchematics>();
    NodeMeta& chest = b.server->world().get_meta(b.chest);
    const std::string base = chest.get_string("backup");
    for (auto _ : state) {
        state.PauseTiming();
        chest.set_string("backup", base);
        b.clear();
        state.ResumeTiming();
        hs.restore_landscape(chest, "", true, b.chest);
    }
}
BENCHMARK(BM_DirectRestore)->Unit(benchmark::kMillisecond);

void BM_PlaceSchematicAlone(benchmark::State& state) {
    Backup b;
    for (auto _ : state) {
        state.PauseTiming();
        b.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(place_schematic(b.server->world(), b.lo, b.bytes, Rotation::R0,
                                                 nullptr, nullptr, {}, true));
    }
}
BENCHMARK(BM_PlaceSchematicAlone)->Unit(benchmark::kMillisecond);

// --- chest loot --------------------------------------------------------------------------------
// BM_FillDefaultChest: fill_chests of one default chest (32 slots) of a building of type "hut",
//   as a placement on flat land calls it: the generator seeded from the chest's cell, the
//   inventory found, the chest type chosen, one draw per try of every row serving a default
//   chest or a hut (the whole game's table), the stacks put. The chest is not emptied between
//   runs: a put replaces the slot's stack either way.
void BM_FillDefaultChest(benchmark::State& state) {
    Site s;
    const Pos p{3, 1, 5};
    World& w = s.server.world();
    w.set_node(p, Node{"default:chest", 0, 0});
    const std::vector<handle_schematics::ExtraCalls::Chest> chests = {
        {p, s.server.registry().id_of("default:chest"), 0, "default:chest"}};
    const std::optional<std::string> typ = "hut";
    for (auto _ : state) s.hs().fill_chests(chests, nullptr, typ);
    const std::vector<ItemStack> main = w.get_meta(p).inventory().get_list("main");
    state.counters["stacks"] = static_cast<double>(
        main.size() - static_cast<size_t>(std::count(main.begin(), main.end(), ItemStack())));
}
BENCHMARK(BM_FillDefaultChest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
