// One object step: 100 players and 2,000 scripted objects on a flat world, with no package
// code beyond a walker that turns back when it bumps into something.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/walker.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

using bench::Walker;

struct Scene {
    Logger logger{LogLevel::Error};
    Registry reg;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectTable> objects;

    explicit Scene(bool walking) {
        NodeDef stone;
        stone.name = "bench:stone";
        reg.register_node(stone);
        EntityDef mob;
        mob.name = "bench:mob";
        mob.initial_properties.physical = true;
        mob.initial_properties.stepheight = 0.6;
        mob.initial_properties.collisionbox = {-0.4, -0.5, -0.4, 0.4, 0.5, 0.4};
        mob.make = [] { return std::make_shared<Walker>(); };
        reg.register_entity(mob);

        world = std::make_unique<World>(reg, logger);
        // 256 x 256 cells of ground, its top face at y = -0.5, air above up to y = 31.
        const ContentId id = *reg.find_id("bench:stone");
        for (int sx = -8; sx < 8; ++sx)
            for (int sz = -8; sz < 8; ++sz)
                for (int sy = -1; sy <= 1; ++sy) {
                    MapSection& s = world->ensure_section({sx, sy, sz});
                    if (sy == -1) s.fill(MapNode{id, 0, 0});
                }
        objects = std::make_unique<ObjectTable>(*world, logger);

        PcgRandom rng(7);
        auto coord = [&] { return rng.next(-1200, 1200) / 10.0; };
        for (int i = 0; i < 100; ++i)
            objects->add_player("player" + std::to_string(i), {coord(), -0.5, coord()});
        for (int i = 0; i < 2000; ++i) {
            ObjectRef o = objects->add_entity({coord(), 0, coord()}, "bench:mob");
            o.set_acceleration({0, -9.81, 0});
            if (walking) o.set_velocity({rng.next(-10, 10) / 10.0, 0, rng.next(-10, 10) / 10.0});
        }
        for (int i = 0; i < 20; ++i) objects->step(0.05);  // settle on the ground
    }
};

void BM_StepAtRest(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) scene.objects->step(0.05);
}
BENCHMARK(BM_StepAtRest)->Unit(benchmark::kMicrosecond);

void BM_StepAllWalking(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) scene.objects->step(0.05);
}
BENCHMARK(BM_StepAllWalking)->Unit(benchmark::kMicrosecond);

// Steps of 50 ms against steps of 1000 s (a server catching up, a fast-forward by hand). A
// block written before each step makes every object work its motion out again instead of
// staying at rest; the walking scene keeps moving whatever happens.
void step_after_block_change(benchmark::State& state, bool walking) {
    Scene scene(walking);
    const double dtime = static_cast<double>(state.range(0)) / 1000;
    const ContentId stone = *scene.reg.find_id("bench:stone");
    bool on = false;
    for (auto _ : state) {
        on = !on;
        scene.world->set_raw({0, 20, 0}, MapNode{on ? stone : CONTENT_AIR, 0, 0});
        scene.objects->step(dtime);
    }
}

void BM_StepAtRestAfterBlockChange(benchmark::State& state) {
    step_after_block_change(state, false);
}
BENCHMARK(BM_StepAtRestAfterBlockChange)
    ->ArgName("dtime_ms")
    ->Arg(50)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

void BM_StepWalkingAfterBlockChange(benchmark::State& state) {
    step_after_block_change(state, true);
}
BENCHMARK(BM_StepWalkingAfterBlockChange)
    ->ArgName("dtime_ms")
    ->Arg(50)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// What a package meets when it moves one object and then looks around it (a creature that
// teleports and then seeks its neighbours): one set_pos among 1,000 objects spread over
// 240 x 240 cells, then one radius-5 query. Each figure includes both calls.
void BM_RadiusQueryAfterSetPos(benchmark::State& state) {
    Logger logger{LogLevel::Error};
    Registry reg;
    EntityDef thing;
    thing.name = "bench:thing";
    thing.make = [] { return std::make_shared<ScriptedObject>(); };
    reg.register_entity(thing);
    World world(reg, logger);
    ObjectTable objects(world, logger);
    PcgRandom rng(11);
    auto coord = [&] { return rng.next(-1200, 1200) / 10.0; };
    std::vector<ObjectRef> made;
    for (int i = 0; i < 1000; ++i) made.push_back(objects.add_entity({coord(), 0, coord()}, "bench:thing"));
    size_t found = 0, i = 0;
    for (auto _ : state) {
        const Vec3 to{coord(), 0, coord()};
        made[i++ % made.size()].set_pos(to);
        found += objects.objects_inside_radius(to, 5).size();
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RadiusQueryAfterSetPos)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
