// The two objects of a cast line and the throw that makes them.
#include <cmath>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/tzo_fishing/tzo_fishing.h"

namespace tessera::tzo_fishing {

namespace {

constexpr int OWNER_CHECK_STEPS = 5;
constexpr double OWNER_REACH = 33;

// The cell at the point's x and z, at its height rounded down.
Pos cell_below(Vec3 p) {
    // Rounding alone would lift a bobber at y 2.7 into cell 3; the floor keeps it in cell 2.
    return Vec3(p.x, std::floor(p.y), p.z).round();
}

// A random fraction from 0 to 1 of the general random source.
double fraction(RandomGenerator& rng) {
    constexpr int STEPS = 1 << 30;
    return rng.next(0, STEPS) / static_cast<double>(STEPS);
}

void play_global(Server& s, const char* sound) {
    s.sounds().play(SimpleSound{sound}, {}, true);
}

// NaN and infinities are refused, so a damaged save cannot become the place where a bobber is
// made.
bool finite(const Value& v) {
    return v.is_number() && std::isfinite(v.as_number());
}

}  // namespace

// --- flying bobber ----------------------------------------------------------------------

void FlyingBobber::on_activate(const std::string& staticdata, double) {
    if (staticdata.empty()) return;
    const std::optional<Value> data = deserialize(staticdata);
    if (!data || !data->is_table()) return;
    const Value& last = data->get("_lastpos");
    // Anything but three finite numbers counts as no position yet.
    if (finite(last.get("x")) && finite(last.get("y")) && finite(last.get("z")))
        lastpos =
            Vec3(last.get("x").as_number(), last.get("y").as_number(), last.get("z").as_number());
    else
        lastpos.reset();
    const Value& who = data->get("_thrower");
    if (who.is_string()) thrower = who.as_string();
}

// The keys must match those on_activate reads. With no position yet, `_lastpos` is written as an
// empty table, which reads back as none.
std::string FlyingBobber::get_staticdata(StaticReason) {
    Value data = Value::table();
    Value last = Value::table();
    if (lastpos) {
        last["x"] = lastpos->x;
        last["y"] = lastpos->y;
        last["z"] = lastpos->z;
    }
    data["_lastpos"] = std::move(last);
    if (thrower) data["_thrower"] = *thrower;
    return serialize(data);
}

// The engine moves the object; this watches the cell it is in. The first step merely records a
// position, so there is one to fall back on when the bobber lands.
void FlyingBobber::on_step(double, const MoveResult&) {
    const std::optional<Vec3> pos = object().get_pos();
    if (!pos) return;
    if (!lastpos) {
        lastpos = pos;
        return;
    }
    Server& s = fishing_.server();
    const std::optional<Node> node = s.world().get_node_or_nil(pos->round());
    const NodeDef* def = node ? s.registry().find_node(node->name) : nullptr;
    // A solid cell, a liquid, a cell that is not loaded and an unknown block fail this test alike
    // and end the flight.
    if (def && !def->walkable && !def->is_liquid()) {
        lastpos = pos;
        return;
    }
    // It hangs where it was a step ago, without velocity.
    const ObjectRef bobber = s.objects().add_entity(*lastpos, TzoFishing::BOBBER);
    // check_owner looks the owner up by this name, and a bobber without one removes itself on its
    // first step.
    if (auto* b = dynamic_cast<Bobber*>(bobber.entity())) b->player = thrower;
    object().remove();
}

// --- bobber -----------------------------------------------------------------------------

bool Bobber::check_owner() {
    // Returns true once the object has been removed, and the caller must then stop. The owner's
    // presence is tested on each call, the rod and the distance when `tick` is a multiple of
    // OWNER_CHECK_STEPS.
    Server& s = fishing_.server();
    const ObjectRef owner =
        player && !player->empty() ? s.objects().find_player(*player) : ObjectRef{};
    if (!owner.is_valid()) {
        object().remove();
        return true;
    }
    if (tick % OWNER_CHECK_STEPS != 0) return false;
    bool gone = owner.get_wielded_item().name() != TzoFishing::ROD;
    const std::optional<Vec3> own = owner.get_pos(), here = object().get_pos();
    if (own && here) {
        const Vec3 d = *own - *here;
        // Sums of two axes count as well as single ones: 20 along x and 14 along z are each under
        // 33, but their 34 ends the line.
        for (double v : {d.x, d.y, d.z, d.x + d.z, d.x + d.y, d.y + d.z})
            if (std::abs(v) >= OWNER_REACH) gone = true;
    }
    if (gone) object().remove();
    return gone;
}

void Bobber::emit_bubbles(Vec3 pos) {
    Server& s = fishing_.server();
    RandomGenerator& rng = s.random();
    for (int i = 0; i < 2; ++i) {
        ParticleDef p;
        const double u = rng.next(-1, 1) * fraction(rng) / 2;
        const double w = rng.next(-1, 1) * fraction(rng) / 2;
        p.pos = {pos.x + u, std::floor(pos.y) + 0.1, pos.z + w};
        // Rising at 4 against a pull of 5, a bubble stops climbing after 0.8 s; its life is at
        // most 1 s.
        p.velocity = {0, 4, 0};
        p.acceleration = {0, -5, 0};
        p.expirationtime = fraction(rng);
        p.size = 0.5 + fraction(rng);
        p.collisiondetection = true;
        p.vertical = false;
        p.texture = "tzo_particles_bubble.png";
        s.particles().add_particle(p);
    }
}

// Alternates between waiting and diving, with `tick` counting both and `waittick` as the target.
// Outside source water it returns early, so the counts stand still.
void Bobber::on_step(double, const MoveResult&) {
    if (check_owner()) return;
    Server& s = fishing_.server();
    const ObjectRef self = object();
    std::optional<Vec3> pos = self.get_pos();
    if (!pos) return;
    const std::optional<Node> node = s.world().get_node_or_nil(cell_below(*pos));
    const NodeDef* def = node ? s.registry().find_node(node->name) : nullptr;
    const bool in_water = def && def->liquidtype == LiquidType::Source && def->group("water") != 0;
    if (!in_water) return;

    if (!oldy) {
        oldy = std::floor(pos->y) + 0.5;
        pos->y = *oldy;
        self.set_pos(*pos);
        play_global(s, "bob_splash");
    }
    // Ends the rise after a dive: without it the upward acceleration would carry the bobber past
    // its floating height.
    if (pos->y > *oldy) {
        self.set_pos({pos->x, *oldy, pos->z});
        self.set_velocity({});
        self.set_acceleration({});
    }
    if (dive) {
        emit_bubbles(*pos);
        if (!waittick || tick != *waittick) {
            ++tick;
        } else {
            dive = false;
            waittick.reset();
            tick = 0;
        }
    } else if (!waittick) {
        waittick = s.random().next(50, 333);
    } else if (tick != *waittick) {
        ++tick;
    } else {
        dive = true;
        // Sent down at 2 and pulled up at 5, it sinks 0.4 at most and is back after 0.8 s. From
        // half a cell up, that keeps it inside the cell it floats in.
        self.set_velocity({0, -2, 0});
        self.set_acceleration({0, 5, 0});
        // The dive reuses the counter, so `tick` must go back to 0 with the new target; a tick
        // already past it would not meet the equality test.
        waittick = DIVE_STEPS;
        tick = 0;
        play_global(s, "surface_bubble");
    }
}

// --- throw ------------------------------------------------------------------------------

ObjectRef TzoFishing::throw_(std::string_view item, Vec3 pos, Vec3 dir,
                             std::optional<double> velocity, std::optional<std::string> thrower) {
    // A count or wear in the item text is dropped; any name but the two below makes no object.
    const std::string name = ItemStack::from_string(item).name();
    const char* kind = nullptr;
    double speed = 0;
    if (name == "tzo_fishing:flying_bobber") {
        kind = FLYING_BOBBER;
        speed = velocity.value_or(5);
    } else if (name == "tzo_fishing:bobber") {
        kind = BOBBER;
        speed = velocity.value_or(22);
    } else {
        return {};
    }
    const ObjectRef obj = server().objects().add_entity(pos, kind);
    if (!obj.is_valid()) return {};
    obj.set_velocity(dir * speed);
    // The horizontal drag is a constant 3 against the throw, whatever the speed: a level throw at
    // 5 has lost its forward speed after about 1.7 s.
    obj.set_acceleration({-3 * dir.x, -gravity, -3 * dir.z});
    if (thrower)
        if (auto* f = dynamic_cast<FishingObject*>(obj.entity())) f->thrower = std::move(thrower);
    return obj;
}

}  // namespace tessera::tzo_fishing
