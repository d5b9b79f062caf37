// The owner teleport: a step function that brings an owned creature back beside its owner.
#include <cmath>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

namespace {

// A block kind that holds a creature's feet: registered and walkable (an unknown kind is no fit).
std::optional<bool> walkable(const Registry& reg, const World& world, Pos p) {
    const NodeDef* def = reg.find_node(world.get_node(p).name);
    // An empty result equals neither true nor false, so an unknown block fails both tests of the
    // teleport.
    if (!def) return std::nullopt;
    return def->walkable;
}

}  // namespace

// Seeds from the wall clock, so the spots drawn differ from one start to another.
void MobsZq::seed_teleport() {
    teleport_rng_.seed(static_cast<uint64_t>(5 * server().env().clocks().wall_seconds));
}

// The countdown is kept on the creature, so one returned function can serve many. It holds `this`,
// so the package must outlive it.
std::function<bool(mobs::Mob&, double)> MobsZq::make_owner_teleport_function(
    double dist, double teleport_check_interval) {
    return [this, dist, teleport_check_interval](mobs::Mob& mob, double dtime) {
        const std::string owner = mob.text("owner");
        if (owner.empty() || mob.text("order") == "sit") return true;
        const Value& timer = mob.get("_teleport_timer");
        if (timer.is_nil()) {
            mob.set("_teleport_timer", teleport_check_interval);
            return true;
        }
        // With 4 s set and 3.9 s passed, 0.1 is left and nothing happens; 1 s more gives -0.9,
        // which starts a search and refills the timer to 4. The overshoot is dropped.
        const double left = timer.as_number() - dtime;
        mob.set("_teleport_timer", left > 0 ? left : teleport_check_interval);
        if (left > 0) return true;
        Server& s = server();
        const ObjectRef player = s.objects().find_player(owner);
        const std::optional<Vec3> at = player.get_pos();
        const std::optional<Vec3> pos = mob.object().get_pos();
        // An owner who is not connected has no position, and a creature at exactly `dist` still
        // counts as near.
        if (!at || !pos || at->distance(*pos) <= dist) return true;
        std::vector<Pos> offsets;
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) offsets.push_back({x, 0, z});
        const Pos base = at->round();
        const Registry& reg = s.registry();
        // Each of the 25 cells is drawn at most once, so the loop ends even when none fits.
        while (!offsets.empty()) {
            const size_t i = static_cast<size_t>(
                teleport_rng_.next(0, static_cast<int>(offsets.size()) - 1));
            const Pos off = offsets[i];
            offsets.erase(offsets.begin() + static_cast<std::ptrdiff_t>(i));
            const Pos spot = base + off;
            if (walkable(reg, s.world(), spot) == false &&
                walkable(reg, s.world(), spot - Pos{0, 1, 0}) == true) {
                // The cell was tested at rounded coordinates, but the move keeps the owner's
                // fraction: an owner at x 0.3 with offset 1 puts the creature at 1.3.
                mob.object().set_pos(*at + Vec3{double(off.x), 0, double(off.z)});
                break;
            }
        }
        return true;
    };
}

}  // namespace tessera::mobs_zq
