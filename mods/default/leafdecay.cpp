/*
 * Makes leaves vanish once no trunk of their set is left near them. Registration overrides the
 * kinds of a set: a removed trunk starts timers on the leaves around it, and a leaf whose timer
 * fires looks for a trunk again before it drops its items and goes. Both callbacks share one
 * DecaySet, so waking and checking use the same radius. load_leafdecay fills the table's members
 * and has to run before anything calls register_leafdecay through it.
 */
#include <algorithm>
#include <memory>

#include "engine/content/drops.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/media/particles.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// Grown leaves carry anything else; decay spares only this mark.
constexpr uint8_t PLACED_LEAF = 1;

// One registered set; the callbacks of its kinds share it.
struct DecaySet {
    std::vector<std::string> trunks;
    std::vector<std::string> leaves;
    int radius = 0;
};

// From 0 to 0.999999 in steps of a millionth; 1 is never reached.
double random_unit(RandomGenerator& rng) {
    return static_cast<double>(rng.next(0, 999999)) / 1000000.0;
}

Pos offset(int r) {
    return {r, r, r};
}

// A trunk went: wake the grown leaves around it that are not already counting down.
void wake_leaves(Server& s, const DecaySet& set, Pos pos) {
    // With radius 3 the area runs from 3 cells below to 3 above on each axis, a cube 7 cells wide.
    World& w = s.world();
    for (const Pos& p :
         w.find_nodes_in_area(pos - offset(set.radius), pos + offset(set.radius), set.leaves)) {
        if (w.get_raw(p).param2 == PLACED_LEAF) continue;
        NodeTimer timer = w.get_node_timer(p);
        if (timer.is_started()) continue;
        // 20 to 120 tenths give 2.0 to 12.0 seconds, so a crown thins out leaf by leaf.
        timer.start(s.random().next(20, 120) / 10.0);
    }
}

void decay_leaf(Default& d, const DecaySet& set, Pos pos) {
    Server& s = d.server();
    World& w = s.world();
    // The trunk is looked for now, not when the timer started, so one put back in the meantime
    // saves the leaf.
    if (w.find_node_near(pos, set.radius, set.trunks, true)) return;

    // Taken before the cell is emptied: the drops and the particles below still need the old kind.
    const Node node = w.get_node(pos);
    const NodeDef& def = w.def_at(pos);
    const Registry& reg = s.registry();
    RandomGenerator& rng = s.random();
    for (const ItemStack& item : get_node_drops(def, node, "", rng)) {
        const bool own_leaf =
            std::find(set.leaves.begin(), set.leaves.end(), item.name()) != set.leaves.end();
        // A drop that is itself a leaf kind of the set is left out unless it has the group; other
        // drops, such as saplings, pass.
        if (own_leaf && reg.item_group(item.name(), "leafdecay_drop") == 0) continue;
        // Separate declarations fix the order of the three draws, which function arguments would
        // not.
        const double x = random_unit(rng), y = random_unit(rng), z = random_unit(rng);
        s.objects().spawn_item(Vec3(pos) + Vec3(x - 0.5, y - 0.5, z - 0.5), item);
    }

    w.remove_node(pos);
    s.objects().check_for_falling(pos);

    ParticleSpawnerDef burst;
    burst.amount = 8;
    burst.time = 0.001;
    burst.minpos = Vec3(pos) - Vec3(0.5, 0.5, 0.5);
    burst.maxpos = Vec3(pos) + Vec3(0.5, 0.5, 0.5);
    burst.minvel = {-0.5, -1, -0.5};
    burst.maxvel = {0.5, 0, 0.5};
    burst.minacc = burst.maxacc = {0, -d.leafdecay_gravity, 0};
    burst.minsize = burst.maxsize = 0;
    burst.node = node.name;
    s.particles().add_particlespawner(burst);
}

[[noreturn]] void missing_field(const Registry& reg, const char* field) {
    throw RegistrationError(package_label(reg.current_package()) +
                            " cannot register leaf decay: the definition has no \"" + field + "\"");
}

void register_leafdecay(Default& d, const LeafdecayDef& def) {
    Registry& reg = d.server().registry();
    if (!def.trunks) missing_field(reg, "trunks");
    if (!def.leaves) missing_field(reg, "leaves");
    if (!def.radius) missing_field(reg, "radius");
    // The set is copied and owned jointly by the callbacks, so the caller's definition may go away
    // after the call.
    auto set = std::make_shared<DecaySet>(DecaySet{*def.trunks, *def.leaves, *def.radius});

    // A kind that is not registered stops the load (the registry names it).
    for (const std::string& trunk : set->trunks) {
        reg.override_node(trunk, [&d, set](NodeDef& n) {
            n.after_destruct = [&d, set](Pos pos, const Node&) {
                wake_leaves(d.server(), *set, pos);
            };
        });
    }
    for (const std::string& leaf : set->leaves) {
        reg.override_node(leaf, [&d, set](NodeDef& n) {
            n.on_timer = [&d, set](Pos pos, double) {
                decay_leaf(d, *set, pos);
                return false;
            };
        });
    }
}

}  // namespace

void load_leafdecay(Default& d) {
    d.leafdecay_gravity = d.server().setting_table().get_number("movement_gravity");
    d.register_leafdecay = [&d](const LeafdecayDef& def) { register_leafdecay(d, def); };
    d.after_place_leaves = [&d](Pos pos, const ObjectRef& placer, const ItemStack&,
                                const PointedThing&) {
        // Leaves set by anything but a player keep their byte and can decay.
        if (!placer.is_player()) return;
        World& w = d.server().world();
        Node node = w.get_node(pos);
        node.param2 = PLACED_LEAF;
        w.set_node(pos, node);
    };
}

}  // namespace tessera::default_
