// Carts and boats, with every package loaded on an empty world:
//   BM_CartsOnLoop: 100 carts running on a closed loop of 1,000 powered rails (a 250 × 250
//     square), one 0.09 s server step (object motion, every cart's step and rolling sound,
//     the delayed sound stops); the counters give the rail queries per cell crossed, measured
//     over the timed steps;
//   BM_BoatsAfloat: 100 boats on a pool, each driven in a circle by its seated player (forward
//     and left held), one 0.09 s server step (motion with collision, the boats' steps, the
//     seated players' own ticks and every package's step hooks); Arg 0 is the same 100
//     players swimming in the pool without boats, the share of the step that is not the boats'.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "mods/carts/carts.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

using bench::LoadedWorld;

void BM_CartsOnLoop(benchmark::State& state) {
    LoadedWorld w;
    constexpr int SIDE = 250;  // 4 × 250 = 1,000 rails
    w.fill({0, -1, 0}, {SIDE, -1, SIDE}, "default:stone");
    w.fill({0, 0, 0}, {SIDE - 1, 0, 0}, "carts:powerrail");
    w.fill({SIDE, 0, 0}, {SIDE, 0, SIDE - 1}, "carts:powerrail");
    w.fill({1, 0, SIDE}, {SIDE, 0, SIDE}, "carts:powerrail");
    w.fill({0, 0, 1}, {0, 0, SIDE}, "carts:powerrail");
    ObjectTable& objects = w.server.objects();
    std::vector<ObjectRef> carts;
    for (int i = 0; i < 100; ++i) {
        // Ten cells apart along the loop.
        const int along = i * 10;
        const int side = along / SIDE, at = along % SIDE;
        const Pos p = side == 0   ? Pos{at, 0, 0}
                      : side == 1 ? Pos{SIDE, 0, at}
                      : side == 2 ? Pos{SIDE - at, 0, SIDE}
                                  : Pos{0, 0, SIDE - at};
        carts.push_back(objects.add_entity(Vec3(p), "carts:cart"));
        carts.back().punch(ObjectRef{}, 1, ToolCapabilities{});
    }
    // Up to speed first: on powered rails they run at 7 cells a second from then on.
    for (int i = 0; i < 50; ++i) w.server.step(STEP);
    const carts::Carts& c = w.game->get<carts::Carts>();
    std::vector<Pos> cells;
    for (const ObjectRef& o : carts) cells.push_back(o.get_pos()->round());
    const uint64_t queries0 = c.rail_queries();
    uint64_t crossed = 0;
    for (auto _ : state) {
        w.server.step(STEP);
        state.PauseTiming();
        for (size_t i = 0; i < carts.size(); ++i) {
            const Pos now = carts[i].get_pos()->round();
            if (now != cells[i]) {
                const Pos d = now - cells[i];
                crossed += std::abs(d.x) + std::abs(d.z);
                cells[i] = now;
            }
        }
        state.ResumeTiming();
    }
    state.counters["cells_crossed"] = static_cast<double>(crossed);
    state.counters["queries_per_cell"] =
        crossed ? static_cast<double>(c.rail_queries() - queries0) / crossed : 0;
}
BENCHMARK(BM_CartsOnLoop)->Unit(benchmark::kMicrosecond);

void BM_BoatsAfloat(benchmark::State& state) {
    LoadedWorld w;
    constexpr int SPACING = 14;
    constexpr int SIZE = 10 * SPACING;
    w.fill({-4, -2, -4}, {SIZE + 4, -2, SIZE + 4}, "default:stone");
    w.fill({-4, -1, -4}, {SIZE + 4, -1, SIZE + 4}, "default:water_source");
    ObjectTable& objects = w.server.objects();
    PlayerControls circle;
    circle.up = circle.left = true;
    const bool boats = state.range(0) != 0;
    for (int i = 0; i < 100; ++i) {
        const Vec3 at(SPACING * (i % 10) + 3, -0.5, SPACING * (i / 10) + 3);
        const ObjectRef p = w.server.players().join("p" + std::to_string(i), "en");
        p.set_pos(at);
        if (!boats) continue;
        objects.add_entity(at, "boats:boat").right_click(p);
        p.player()->set_player_control(circle);
    }
    for (int i = 0; i < 50; ++i) w.server.step(STEP);
    for (auto _ : state) w.server.step(STEP);
}
BENCHMARK(BM_BoatsAfloat)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
