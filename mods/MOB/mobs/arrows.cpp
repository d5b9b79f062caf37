// Creature arrows and the framework's explosions.
#include "mods/MOB/mobs/arrows.h"

#include <cmath>
#include <numbers>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/tnt/tnt.h"

namespace tessera::mobs {

// Flies creature arrows step by step, registers their kinds as entities and sets off explosions.
// register_arrow puts a definition into a shared constant object, and on_step runs either that
// kind's own step or arrow_step, which ends the arrow at its first reported hit or when its time
// is up. Hits on the shooter are avoided by comparing object_identity texts with owner_id; an
// invalid reference gives the empty text. explosion goes through boom, which chooses between a tnt
// blast and safe_boom.
std::string object_identity(const ObjectRef& o) {
    return o.is_valid() ? std::to_string(o.id()) : "";
}

void MobArrow::on_activate(const std::string& staticdata, double dtime_s) {
    if (def_.on_activate) def_.on_activate(*this, staticdata, dtime_s);
}

void MobArrow::on_step(double dtime, const MoveResult&) {
    if (def_.on_step)
        def_.on_step(*this, dtime);
    else
        arrow_step(dtime);
}

bool MobArrow::on_punch(const ObjectRef& puncher, double, const ToolCapabilities&, Vec3, int) {
    if (def_.on_punch) def_.on_punch(*this, puncher);
    return true;
}

std::string MobArrow::get_staticdata(StaticReason) {
    return "";
}

void MobArrow::arrow_step(double dtime) {
    const ObjectRef self = object();
    const std::optional<Vec3> pos = self.get_pos();
    timer += dtime;
    // switch_ starts at 0, so an arrow that no shooter has set going is removed on its first step.
    // With the default lifetime of 4.5 and steps of 0.5 s, the ninth step still flies and the
    // tenth removes it.
    if (!pos || switch_ == 0 || timer > def_.lifetime) {
        self.remove();
        return;
    }
    Server& s = mobs_.server();
    if (def_.tail == 1 && !def_.tail_texture.empty()) {
        ParticleDef p;
        p.pos = *pos;
        p.expirationtime = def_.expire;
        p.size = def_.tail_size;
        p.texture = def_.tail_texture;
        p.glow = def_.glow;
        s.particles().add_particle(p);
    }
    // Arrows are not physical, so a kind without hit_node passes through blocks. A block hit
    // returns before the object search, so one step never reports both.
    if (def_.hit_node) {
        const std::string node = node_ok(s, pos->round(), mobs_.fallback_node);
        if (const NodeDef* nd = s.registry().find_node(node); nd && nd->walkable) {
            def_.hit_node(*this, *pos, node);
            // lastpos is still the previous step's position here, since it is updated at the very
            // end; without one the item appears one block above the hit.
            if (def_.drop)
                s.objects().spawn_item(lastpos.value_or(*pos + Vec3{0, 1, 0}), ItemStack(name()));
            self.remove();
            return;
        }
    }
    if (def_.hit_player || def_.hit_mob || def_.hit_object) {
        for (const ObjectRef& o : s.objects().objects_inside_radius(*pos, 1.0)) {
            if (o.is_player()) {
                if (!def_.hit_player) continue;
                def_.hit_player(*this, o);
                self.remove();
                return;
            }
            // The name test skips the arrow itself, which lies within its own search radius, along
            // with others of its kind.
            if (!o.entity() || object_identity(o) == owner_id || o.get_entity_name() == name())
                continue;
            const bool creature = dynamic_cast<Mob*>(o.entity()) != nullptr;
            const auto& hit = creature ? def_.hit_mob : def_.hit_object;
            // A creature is passed over when only hit_object is set; the search then goes on to
            // the next object.
            if (!hit) continue;
            hit(*this, o);
            self.remove();
            return;
        }
    }
    lastpos = pos;
}

// The factory and each arrow share ownership of the definition, so an arrow in flight keeps its
// own when the kind is registered again.
void Mobs::register_arrow(const std::string& name, std::optional<MobArrowDef> def_in) {
    if (name.empty() || !def_in) return;
    auto def = std::make_shared<const MobArrowDef>(std::move(*def_in));
    EntityDef e;
    e.name = name;
    ObjectProperties& p = e.initial_properties;
    p.physical = false;
    p.collide_with_objects = false;
    if (!def->visual.empty()) p.visual = def->visual;
    if (def->visual_size) p.visual_size = *def->visual_size;
    p.textures = def->textures;
    p.collisionbox = def->collisionbox;
    if (def->rotate) {
        p.automatic_face_movement_dir = true;
        p.automatic_face_movement_dir_offset = *def->rotate - std::numbers::pi / 180;
    }
    e.make = [this, def] {
        auto arrow = std::make_shared<MobArrow>(*this, def);
        arrow->owner_id = def->owner_id;
        return arrow;
    };
    Registry& reg = server().registry();
    if (reg.find_entity(name))
        reg.override_entity(name, [&](EntityDef& old) { old = e; });
    else
        reg.register_entity(std::move(e));
}

void Mobs::safe_boom(const Value& sounds, Vec3 pos, double radius) {
    Server& s = server();
    SoundParams params;
    params.pos = pos;
    params.gain = 1.0;
    params.max_hear_distance = sounds.get("distance").as_number(32);
    s.sounds().play(SimpleSound{.name = sounds.get("explode").as_string_or("tnt_explode")}, params,
                    true);
    entity_physics(s, pos, radius);
    effect(s, pos, 32, "tzo_particles_smoke.png", radius * 3, radius * 5, radius, 1, 0);
}

// The tnt blast needs the griefing setting, the tnt package and an unprotected centre cell;
// otherwise safe_boom takes over.
void Mobs::boom(const Value& sounds, Vec3 pos, double radius) {
    tnt::Tnt* blast = game().find<tnt::Tnt>();
    if (settings.mobs_griefing && blast && !server().routines().is_protected(pos.round(), "")) {
        tnt::ExplosionDef def;
        def.radius = radius;
        def.damage_radius = radius;
        def.explode_center = true;
        if (const Value& explode = sounds.get("explode"); explode.is_string())
            def.sound = explode.as_string();
        blast->boom(pos, def);
        return;
    }
    safe_boom(sounds, pos, radius);
}

void Mobs::explosion(Vec3 pos, double radius) {
    boom(Value(Table{{"explode", "tnt_explode"}}), pos, radius);
}

}  // namespace tessera::mobs
