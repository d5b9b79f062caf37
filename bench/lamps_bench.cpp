// The lamps with every package of the game loaded, on sections made directly (no terrain), a
// player standing on a stone floor, the world in memory (no saves).
//
// BM_ConvertStoredSection: a section stored with 4,096 older lamps (glowlights, table, standing
// and desk lamps of the older per-colour names) is loaded: the load-time conversions replace
// every block and write its "dye" (the action), then the next step's light update of the whole
// section is timed on its own (the counter `light_us`).
// BM_LampClick: the player's right-click on a level-14 table lamp in a closed 15 x 7 x 15 room
// (reach test, protection query, the swap) with the light update it causes, 14 -> 0 -> 14 in
// turn; the counter `light_beside` is the night light beside the lamp after the last click.
//
// Measured by hand (RelWithDebInfo, shared machine, medians of five runs): the conversion of
// 4,096 older lamps 2.7 to 3.3 ms under a load of about 13 (goal under 5 ms; each replacement a
// whole block write by content id, the old and new kinds' callbacks and both metadata fields
// included; what each older name becomes is worked out once per name; 4.5 to 4.9 ms beside it
// when every block worked out its kind and colour again), the next step with the section's
// light 8.4 to 9.9 ms; a click 0.69 us under a load of about 25 (goal under 0.1 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "bench/loaded_world.h"

namespace tessera {
namespace {

struct Room : bench::LoadedWorld {
    ObjectRef player;

    // A closed room of stone, 15 x 7 x 15 cells inside, the player in it.
    Room() : LoadedWorld({{"fixed_map_seed", "1"}}) {
        World& w = server.world();
        const MapNode stone{server.registry().id_of("default:stone"), 0, 0};
        for (int z = -8; z <= 8; ++z)
            for (int y = -1; y <= 7; ++y)
                for (int x = -8; x <= 8; ++x) {
                    const bool wall = z == -8 || z == 8 || y == -1 || y == 7 || x == -8 || x == 8;
                    w.set_raw_create({x, y, z}, wall ? stone : MapNode{});
                }
        player = server.players().join("ann");
        player.set_pos(Vec3{0, 0, 0});
        server.step(0.09);  // the active area around the player
    }
};

void BM_ConvertStoredSection(benchmark::State& state) {
    Room room;
    Server& s = room.server;
    const std::vector<std::string> old = {
        "dwellkit:glowlight_half_yellow", "dwellkit:table_lamp_red_med",
        "dwellkit:standing_lamp_blue_hi", "dwellkit:desk_lamp_green"};
    std::vector<ContentId> ids;
    for (const std::string& n : old) ids.push_back(s.registry().id_for_stored_name(n));
    const Pos section{1, 0, 1};  // beside the room, in the player's active area
    double light_us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.world().ensure_section(section);
        int i = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    s.world().set_raw({16 + x, y, 16 + z}, MapNode{ids[i++ % ids.size()], 0, 0});
        state.ResumeTiming();
        s.env().on_section_loaded(section, -1);  // stored before the conversions existed
        s.env().step(0);                         // the load-time actions of the queued section
        state.PauseTiming();
        if (s.world().get_node({16, 0, 16}).name != "dwellkit:glowlight_half_14") {
            state.SkipWithError("the older lamps were not converted");
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        s.step(0.09);  // the light update of the converted section
        light_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                        .count();
        state.ResumeTiming();
    }
    state.counters["light_us"] = benchmark::Counter(light_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConvertStoredSection)->Unit(benchmark::kMillisecond);

void BM_LampClick(benchmark::State& state) {
    Room room;
    const Pos at{1, 0, 1};
    room.server.world().set_node(at, Node{"dwellkit:table_lamp_14"});
    PlayerActions& actions = room.server.actions();
    for (auto _ : state)
        if (!actions.rightclick_node("ann", at)) state.SkipWithError("the click was refused");
    const std::string now = room.server.world().get_node(at).name;
    if (now != (state.iterations() % 2 ? "dwellkit:table_lamp_0" : "dwellkit:table_lamp_14"))
        state.SkipWithError("the clicks did not switch the lamp");
    const int beside = room.server.lighting().get_node_light(at + Pos{1, 0, 0}, 0.0).value_or(-1);
    state.counters["light_beside"] = beside;
}
BENCHMARK(BM_LampClick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
