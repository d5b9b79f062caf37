// Following a player with food, the flop of a flier out of its medium, growing up, mating and
// grazing.
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"

namespace tessera::mobs {

namespace {

void grow_up(Mob& mob) {
    mob.set("child", false);
    mob.set("hornytimer", 0);
    mob.set("textures", mob.get("base_texture"));
    if (mob.get("base_mesh").is_string()) mob.set("mesh", mob.get("base_mesh"));
    mob.set("visual_size", mob.get("base_size"));
    mob.set("collisionbox", mob.get("base_colbox"));
    mob.set("selectionbox", mob.get("base_selbox"));
    show_looks(mob);
    if (mob.kind().hooks.on_grown)
        mob.kind().hooks.on_grown(mob);
    else
        mob.object().set_velocity({0, mob.num("jump_height"), 0});  // not to stick in the ground
}

// A mate within 3 cells: kin, other than itself, in its open window.
Mob* find_partner(Mob& mob, Vec3 pos) {
    for (const ObjectRef& o : mob.server().objects().objects_inside_radius(pos, 3)) {
        Mob* other = dynamic_cast<Mob*>(o.entity());
        if (!other || other == &mob || !is_kin(other->kind().name, mob.kind().name)) continue;
        if (other->flag("horny") && other->num("hornytimer") <= MATING_OPEN) return other;
    }
    return nullptr;
}

// The baby of `parent` at `pos`, a tamed child of the parent's owner.
void give_birth(Mob& parent, Vec3 pos) {
    Server& s = parent.server();
    const ObjectRef baby_ref = s.objects().add_entity(pos, parent.kind().name);
    Mob* baby = dynamic_cast<Mob*>(baby_ref.entity());
    if (!baby) return;
    show_as_child(*baby, parent);
    baby->set("tamed", true);
    baby->set("owner", parent.text("owner"));
}

// The set of what grazing looks for and puts: {what, with, y offset}.
struct Replacement {
    Value what;
    std::string with;
    double offset = 0;
};

Replacement choose_replacement(const Mob& mob) {
    const Value& what = mob.get("replace_what");
    if (what.list_size() > 0 && what.get(Value(1)).is_table()) {
        const size_t n = what.list_size();
        const Value& t = what.get(
            Value(static_cast<double>(mob.server().random().next(1, static_cast<int>(n)))));
        return {t.get(Value(1)).is_nil() ? Value("") : t.get(Value(1)),
                t.get(Value(2)).as_string_or(""), t.get(Value(3)).as_number(0)};
    }
    return {what, mob.get("replace_with").as_string_or(""), mob.num("replace_offset")};
}

// One name or "group:" name; an unknown block kind never matches.
bool matches_one(const Registry& reg, const std::string& pattern, const NodeDef& block) {
    if (pattern.rfind("group:", 0) == 0) return block.group(pattern.substr(6)) != 0;
    return reg.find_node(pattern) && pattern == block.name;
}

}  // namespace

void show_as_child(Mob& mob, const Mob& model) {
    Value textures = model.get("base_texture");
    if (const Value& ct = model.kind().def->fields.get("child_texture"); ct.list_size() > 0)
        textures = ct.get(Value(1));
    const Value& size = model.get("base_size");
    mob.set("textures", textures);
    mob.set("visual_size", Value(Table{{"x", size.get("x").as_number(1) / 2},
                                       {"y", size.get("y").as_number(1) / 2}}));
    mob.set("collisionbox", halved_box(model.get("base_colbox")));
    mob.set("selectionbox", halved_box(model.get("base_selbox")));
    show_looks(mob);
    mob.set("child", true);
}

bool is_kin(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const size_t ca = a.find(':'), cb = b.find(':');
    if (ca == std::string::npos || cb == std::string::npos) return false;
    if (a.compare(0, ca, b, 0, cb) != 0) return false;
    const std::string ra = a.substr(ca + 1), rb = b.substr(cb + 1);
    return ra.substr(0, ra.find('_')) == rb.substr(0, rb.find('_'));
}

bool follow_holding(const Mob& mob, const ObjectRef& player) {
    if (mob.mobs().invis.contains(player.get_player_name())) return false;
    const std::string held = player.get_wielded_item().name();
    return !held.empty() && check_for(held, mob.get("follow"));
}

void follow_flop(Mob& mob) {
    const ObjectRef& self = mob.object();
    const std::optional<Vec3> s = self.get_pos();
    const std::string state = mob.text("state");
    const double view_range = mob.num("view_range");
    Mobs& mobs = mob.mobs();
    const Value& follow = mob.get("follow");
    const bool no_food = follow.is_string() && follow.as_string().empty();
    if ((!no_food || mob.is("order", "follow")) && !mob.following.is_valid() &&
        state != "attack" && state != "runaway") {
        for (const ObjectRef& p : mob.server().objects().players())
            if (get_distance(p.get_pos(), s) < view_range &&
                !mobs.invis.contains(p.get_player_name())) {
                mob.following = p;
                break;
            }
    }
    if (mob.following.is_valid()) {
        if (mob.is("type", "npc") && mob.is("order", "follow") && state != "attack" &&
            !mob.is("owner", "")) {
            if (mob.following.get_player_name() != mob.text("owner")) mob.following = {};
        } else if (!follow_holding(mob, mob.following)) {
            mob.following = {};
        }
    }
    if (const std::optional<Vec3> p = mob.following.get_pos(); p && s) {
        const double dist = get_distance(p, s);
        if (dist > view_range) {
            mob.following = {};
        } else {
            yaw_to_pos(mob, *p);
            if (dist > mob.num("reach") && !mob.is("order", "stand")) {
                set_velocity(mob, mob.num("walk_velocity"));
                if (mob.num("walk_chance") != 0) set_animation(mob, "walk");
            } else {
                set_velocity(mob, 0);
                set_animation(mob, "stand");
            }
            return;
        }
    }
    if (!mob.flag("fly")) return;
    if (!attempt_flight_correction(mob)) {
        mob.set("state", "flop");
        self.set_velocity({0, -5, 0});
        set_animation(mob, "stand");
    } else if (mob.is("state", "flop")) {
        mob.set("state", "stand");
    }
}

void breed(Mob& mob) {
    if (mob.flag("child")) {
        mob.set("hornytimer", mob.num("hornytimer") + 1);
        if (mob.num("hornytimer") > MATING_END) grow_up(mob);
        return;
    }
    if (mob.flag("horny") && mob.num("hornytimer") < MATING_END) {
        mob.set("hornytimer", mob.num("hornytimer") + 1);
        if (mob.num("hornytimer") >= MATING_END) {
            mob.set("hornytimer", 0);
            mob.set("horny", false);
        }
    }
    if (!mob.flag("horny") || mob.num("hornytimer") > MATING_OPEN) return;
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return;
    Server& s = mob.server();
    effect(s, *pos + Vec3{0, 1, 0}, 8, "heart.png", 3, 4, 1, 0.1);
    Mob* partner = find_partner(mob, *pos);
    if (!partner) return;
    mob.set("hornytimer", MATING_OPEN + 1);
    partner->set("hornytimer", MATING_OPEN + 1);
    Mobs& mobs = mob.mobs();
    if (const int64_t limit = mobs.settings.mob_active_limit;
        limit > 0 && mobs.active_mobs >= limit) {
        if (const std::string owner = mob.text("owner"); !owner.empty())
            s.chat().send_player(owner, mobs.texts()("Active Mob Limit Reached!") + "  (" +
                                            std::to_string(mobs.active_mobs) + " / " +
                                            std::to_string(limit) + ")");
        return;
    }
    const ObjectRef self = mob.object(), mate = partner->object();
    const Vec3 at = *pos;
    s.env().after(5, [self, mate, at] {
        Mob* parent = dynamic_cast<Mob*>(self.entity());
        if (!parent) return;
        if (parent->kind().hooks.on_breed) {
            if (!parent->kind().hooks.on_breed(*parent, mate.is_valid() ? mate : ObjectRef{}))
                return;
        } else {
            effect(parent->server(), at, 15, "tzo_particles_smoke.png", 1, 2, 2, 15, 5);
        }
        if ((parent = dynamic_cast<Mob*>(self.entity()))) give_birth(*parent, at);
    });
}

void replace(Mob& mob, Vec3 pos) {
    const ObjectRef& self = mob.object();
    if (!self.is_valid() || !mob.mobs().settings.mobs_griefing ||
        mob.get("replace_rate").is_nil() || mob.get("replace_what").is_nil() || mob.flag("child"))
        return;
    if (self.get_velocity().value_or(Vec3{}).y != 0) return;
    Server& s = mob.server();
    const int rate = static_cast<int>(mob.num("replace_rate"));
    if (s.random().next(1, std::max(1, rate)) != 1) return;
    const Replacement r = choose_replacement(mob);
    const Vec3 at{pos.x, pos.y + r.offset, pos.z};
    const Pos cell = at.round();
    const Registry& reg = s.registry();
    const NodeDef* block = reg.find_node(s.world().get_node(cell).name);
    if (!block) return;
    bool found = false;
    if (r.what.is_string()) {
        found = matches_one(reg, r.what.as_string(), *block);
    } else {
        for (size_t i = 1; i <= r.what.list_size() && !found; ++i)
            found = matches_one(reg, r.what.get(Value(static_cast<double>(i))).as_string(), *block);
    }
    if (!found) return;
    if (const auto& hook = mob.kind().hooks.on_replace) {
        const bool plain = r.what.is_string() && r.what.as_string().rfind("group:", 0) != 0;
        const std::string old_name = plain ? r.what.as_string() : block->name;
        if (!hook(mob, at, old_name, r.with)) return;
    }
    // An empty or unknown kind to put is no block: the cell is left as it is.
    if (reg.find_node(r.with)) s.world().set_node(cell, Node{r.with});
}

}  // namespace tessera::mobs
