// What bow arrows cost a server step: 100 arrows in flight and 100 stuck in the ground among
// 20 or 1,000 players (ten of them holding a drawn bow) and 500 creatures of the creature set (chickens and sheep), every package loaded
// on a stone floor (bench/loaded_world.h). Flying arrows cross the crowd a little above the
// ground (1.5 cells above the creatures' feet), slowly and without gravity, so that they stay in
// flight: each looks for a creature or player within 1.8 cells every step, and those that find
// one (a few a step) cast their ray and strike, with damage 0 so that nobody dies. Stuck
// ones look for a player within 1 cell. Arrows gone (a hit, a pickup, a stuck arrow's minute
// over) or flown off the floor are replaced between the timed steps.
//
// Each figure is one whole Server::step(0.09) (`arrows` 0: the same scene without arrows); the
// drawn bows are checked by the package's step pass every step.
// Counters: median_ms and p99_ms of the whole step; arrows_median_ms and arrows_p99_ms of the
// time spent in the arrows' own step callbacks in that step (their motion is in the whole
// step only); replaced_per_step, the flying arrows replaced after a step (struck or flown off).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "mods/tzo_bows/tzo_bows.h"

namespace tessera {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double STEP = 0.09;
constexpr int NEAR = 30;  // players, creatures and arrows within +-NEAR of the origin
constexpr int FLOOR = NEAR + 10;
constexpr size_t FLYING = 100;
constexpr size_t STUCK = 100;
constexpr int DRAWING = 10;  // players holding a drawn bow

// Time inside the arrows' step callbacks since last read.
double arrow_seconds = 0;

class TimedArrow : public tzo_bows::Arrow {
public:
    using Arrow::Arrow;
    void on_step(double dtime, const MoveResult& moveresult) override {
        const auto t0 = Clock::now();
        Arrow::on_step(dtime, moveresult);
        arrow_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

struct Scene {
    bench::LoadedWorld world;
    tzo_bows::TzoBows& bows;
    std::vector<ObjectRef> flying, stuck;
    size_t replaced = 0;  // flying arrows gone (nearly all by a hit) or flown off, replaced
    PcgRandom rng{11};

    Scene(bool arrows, int players) : bows(world.game->get<tzo_bows::TzoBows>()) {
        Server& s = world.server;
        world.fill({-FLOOR, -1, -FLOOR}, {FLOOR, -1, FLOOR}, "default:stone");
        world.fill({-FLOOR, 0, -FLOOR}, {FLOOR, 8, FLOOR}, "air");
        s.registry().override_entity(tzo_bows::ARROW_ENTITY, [this](EntityDef& d) {
            d.make = [this] { return std::make_shared<TimedArrow>(bows); };
        });
        for (int i = 0; i < players; ++i) {
            ObjectRef p = s.players().join("player" + std::to_string(i));
            p.set_pos({coord(), -0.5, coord()});
            if (i >= DRAWING) continue;
            p.set_wielded_item(ItemStack(std::string(tzo_bows::BOW)));
            p.get_inventory()->add_item("main", ItemStack(std::string(tzo_bows::ARROW), 10));
            bows.on_hold(p, "LMB");
        }
        for (int i = 0; i < 500; ++i)
            s.objects().add_entity({coord(), 0, coord()},
                                   i % 2 ? "mobs_zq:sheep" : "mobs_zq:chicken");
        for (int i = 0; i < 30; ++i) s.step(STEP);
        if (!arrows) return;
        top_up();
        for (int i = 0; i < 30; ++i) {
            s.step(STEP);
            top_up();
        }
    }

    double coord() { return rng.next(-NEAR * 10, NEAR * 10) / 10.0; }

    void top_up() {
        std::erase_if(flying, [](const ObjectRef& a) {
            const auto pos = a.get_pos();
            return !pos || std::abs(pos->x) > NEAR + 5 || std::abs(pos->z) > NEAR + 5;
        });
        std::erase_if(stuck, [](const ObjectRef& a) { return !a.is_valid(); });
        replaced += FLYING - flying.size();
        while (flying.size() < FLYING) {
            const Vec3 dir = yaw_to_dir(rng.next(0, 628) / 100.0);
            // Damage 0: the creatures struck live on, so that the crowd stays as it is.
            ObjectRef a = bows.shoot_arrow(std::string(tzo_bows::ARROW),
                                           {coord(), 1.0, coord()}, dir, dir_to_yaw(dir), {}, 3,
                                           0);
            // Level flight, rising a little: a vertical speed of exactly 0 would count as
            // stopped against the ground below.
            a.set_velocity(dir * 3 + Vec3{0, 0.01, 0});
            a.set_acceleration({});
            flying.push_back(a);
        }
        while (stuck.size() < STUCK) {
            const Vec3 at{coord(), -0.375, coord()};
            ObjectRef a = bows.shoot_arrow(std::string(tzo_bows::ARROW), at, {0, -1, 0}, 0, {});
            // As it is once it has struck the floor.
            auto& arrow = dynamic_cast<tzo_bows::Arrow&>(*a.entity());
            arrow.stuck = true;
            arrow.stucktimer = 0;
            arrow.stuckrechecktimer = 0;
            arrow.stuckin = at.round() + Pos{0, -1, 0};
            a.set_velocity({});
            a.set_acceleration({});
            stuck.push_back(a);
        }
    }
};

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_BowArrows(benchmark::State& state) {
    const bool arrows = state.range(0) != 0;
    Scene scene(arrows, static_cast<int>(state.range(1)));
    std::vector<double> ms, arrow_ms;
    scene.replaced = 0;
    for (auto _ : state) {
        arrow_seconds = 0;
        const auto t0 = Clock::now();
        scene.world.server.step(STEP);
        const double t = ms_since(t0);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
        arrow_ms.push_back(arrow_seconds * 1000);
        if (arrows) scene.top_up();
    }
    auto quantile = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * q))];
    };
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
    state.counters["arrows_median_ms"] = quantile(arrow_ms, 0.5);
    state.counters["arrows_p99_ms"] = quantile(arrow_ms, 0.99);
    state.counters["replaced_per_step"] = static_cast<double>(scene.replaced) / ms.size();
    state.counters["drawing"] = static_cast<double>(scene.bows.bow_load.size());
}
// Args: arrows (0 the scene without arrows, 1 with 100 flying and 100 stuck), players.
BENCHMARK(BM_BowArrows)
    ->ArgNames({"arrows", "players"})
    ->ArgsProduct({{0, 1}, {20, 1000}})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
