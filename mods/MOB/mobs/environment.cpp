#include "mods/MOB/mobs/environment.h"

#include <algorithm>
#include <cmath>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/path/path.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"

namespace tessera::mobs {

namespace {

// Stands for "not looked up yet" in the table of definitions by id (never one of the
// registry's).
const NodeDef UNREAD_ID{};

double box_value(const Mob& mob, int i, double fallback) {
    return mob.get("collisionbox").get(Value(i)).as_number(fallback);
}

const NodeDef* node_def(const Mob& mob, const std::string& name) {
    return mob.server().registry().find_node(name);
}

bool walkable(const Mob& mob, const std::string& name) {
    const NodeDef* def = node_def(mob, name);
    return def && def->walkable;
}

// Health drops by `amount`, a burst shows where, and the check runs.
bool hurt(Mob& mob, double amount, const DeathCause& cause, Vec3 at, int particles,
          const std::string& texture) {
    mob.set_health(mob.health() - amount);
    effect(mob.server(), at, particles, texture);
    return check_for_death(mob, cause);
}

}  // namespace

std::string node_ok(Server& server, Pos pos, const std::string& fallback) {
    if (!server.world().map().section_at(pos)) return fallback;
    std::string name = server.world().get_node(pos).name;
    if (!server.registry().find_node(name)) return fallback;
    return name;
}

std::string node_ok(const Mob& mob, Pos pos, const std::string& fallback) {
    return node_name_ok(mob, pos, fallback);
}

const std::string& node_name_ok(const Mob& mob, Pos pos, const std::string& fallback) {
    return node_kind_ok(mob, pos, fallback).name;
}

NodeKind node_kind_ok(const Mob& mob, Pos pos, const std::string& fallback) {
    Server& server = mob.server();
    const Registry& reg = server.registry();
    const MapSection* section = server.world().map().section_at(pos);
    if (!section) return {fallback, reg.find_node(fallback)};
    const ContentId id = section->get(MapSection::index_of(pos)).id;
    const std::string& name = reg.name_of(id);
    Mobs& mobs = mob.mobs();
    std::vector<const NodeDef*>& known = mobs.registered_ids;
    // Stands for "not looked up yet" (never a definition of the registry).
    if (mobs.registered_ids_revision != reg.revision() || known.size() != reg.id_count()) {
        known.assign(reg.id_count(), &UNREAD_ID);
        mobs.registered_ids_revision = reg.revision();
    }
    const NodeDef* def;
    if (id >= known.size()) {
        def = reg.find_node(name);
    } else {
        if (known[id] == &UNREAD_ID) known[id] = reg.find_node(name);
        def = known[id];
    }
    if (!def) return {fallback, reg.find_node(fallback)};
    return {name, def};
}

bool is_node_dangerous(const Mob& mob, const std::string& name) {
    return is_kind_dangerous(mob, node_def(mob, name));
}

bool is_kind_dangerous(const Mob& mob, const NodeDef* def) {
    if (!def) return false;
    if (mob.num("water_damage") > 0 && def->group("water") != 0) return true;
    if (mob.num("lava_damage") > 0 && def->group("igniter") != 0) return true;
    return def->damage_per_second > 0;
}

BoxReach box_reach(const Mob& mob) {
    BoxReach out;
    // One pass over the list, in place of a search of the table for each entry: the probes
    // read these several times a second for every creature.
    if (const Table* box = mob.get("collisionbox").table_ptr())
        for (const auto& [key, value] : *box) {
            if (!key.is_number()) continue;
            const double k = key.as_number();
            if (k == 2) out.bottom = value.as_number(out.bottom);
            else if (k == 4) out.x_max = value.as_number(out.x_max);
            else if (k == 5) out.top = value.as_number(out.top);
        }
    return out;
}

bool is_at_cliff(Mob& mob) { return is_at_cliff(mob, box_reach(mob)); }

bool is_at_cliff(Mob& mob, const BoxReach& box) {
    const double fear = mob.num("fear_height");
    const std::optional<double> yaw = mob.object().get_yaw();
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (fear == 0 || !yaw || !pos) return false;
    const double reach = box.x_max + 0.5;
    const Vec3 probe{pos->x - std::sin(*yaw) * reach, pos->y + box.bottom,
                     pos->z + std::cos(*yaw) * reach};
    Server& s = mob.server();
    const std::optional<Pos> met = line_of_sight(s.world(), probe, probe - Vec3{0, fear, 0});
    if (!met) return true;
    // A plant or a liquid that does no harm is no cliff: the probe stopped on it.
    return is_kind_dangerous(mob, node_kind_ok(mob, *met, mob.mobs().fallback_node).def);
}

bool do_env_damage(Mob& mob) {
    if (mob.num("htimer") > 0) mob.set("htimer", mob.num("htimer") - 1);
    if (mob.num("htimer") < 1 && mob.get("nametag2").is_string()) {
        mob.set("nametag", mob.get("nametag2"));
        mob.set("nametag2", Value());
        update_tag(mob);
    }
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return false;
    Server& s = mob.server();
    mob.set("time_of_day", s.env().time_of_day());
    const std::string in = mob.text("standing_in");
    if (in == "ignore") {
        mob.object().set_velocity({0, 0, 0});
        return true;
    }
    const double bottom = box_value(mob, 2, -0.25), top = box_value(mob, 5, 0.25);
    const Vec3 at{pos->x, pos->y + bottom + (s.random().next_raw() * (1.0 / 4294967296.0)) * (top - bottom), pos->z};
    const NodeDef* def = node_def(mob, in);
    DeathCause cause{.type = "environment", .pos = pos, .node = in};
    if (def) {
        if (def->group("water") != 0) {
            if (const double d = mob.num("water_damage"); d != 0) {
                mob.set_health(mob.health() - d);
                effect(s, at, 5, "bubble.png", 0.5, 1.5, 1);
                if (check_for_death(mob, cause)) return true;
            }
        } else if (def->group("igniter") != 0) {
            if (const double d = mob.num("lava_damage"); d != 0) {
                mob.set_health(mob.health() - d);
                effect(s, at, 15, "fire_basic_flame.png", 1, 5, 1, 0.2, 15, true);
                cause.hot = true;
                if (check_for_death(mob, cause)) return true;
            }
        } else if (def->damage_per_second != 0) {
            if (hurt(mob, def->damage_per_second, cause, at, 5, "tzo_particles_smoke.png"))
                return true;
        }
    }
    if (const double d = mob.num("light_damage"); d != 0) {
        const int light = get_node_light(s.world(), at.round(), s.env().time_of_day()).value_or(0);
        if (light >= mob.num("light_damage_min") && light <= mob.num("light_damage_max") &&
            hurt(mob, d, DeathCause{.type = "light"}, at, 5, "tzo_particles_smoke.png"))
            return true;
    }
    const Value& suffocation = mob.get("suffocation");
    if (suffocation.truthy() && !(suffocation.is_number() && suffocation.as_number() == 0) &&
        def && def->walkable && def->collision_box.is_regular() && def->node_box.is_regular() &&
        def->group("disable_suffocation") != 1) {
        mob.set_health(mob.health() - (suffocation.is_bool() ? 2 : suffocation.as_number()));
        if (check_for_death(mob, DeathCause{.type = "suffocation", .pos = pos, .node = in}))
            return true;
    }
    return check_for_death(mob, DeathCause{});
}

bool check_for_death(Mob& mob, const DeathCause& cause) {
    if (mob.is("state", "die")) return true;
    const double health = mob.health();
    if (health == mob.num("old_health") && health > 0) return false;
    const bool damaged = health < mob.num("old_health");
    mob.set("old_health", health);
    if (health > 0) {
        if (damaged) mob_sound(mob, mob.get("sounds").get("damage").as_string());
        const double hp_max = mob.num("hp_max");
        if (health > hp_max) mob.set_health(hp_max);
        if (!mob.get("nametag2").is_string()) mob.set("nametag2", mob.text("nametag"));
        if (mob.mobs().settings.mob_show_health && cause.type == "punch") {
            mob.set("htimer", 2);
            auto whole = [](double v) {
                return v == std::floor(v) ? std::to_string(static_cast<long long>(v))
                                          : std::to_string(v);
            };
            mob.set("nametag", "\u2665 " + whole(mob.health()) + " / " + whole(hp_max));
            update_tag(mob);
        }
        return false;
    }
    mob.cause_of_death = cause;
    const std::optional<Vec3> pos = mob.object().get_pos();
    item_drop(mob, cause);
    mob_sound(mob, mob.get("sounds").get("death").as_string());
    Server& s = mob.server();
    if (mob.kind().hooks.on_die) {
        mob.kind().hooks.on_die(mob, pos.value_or(Vec3{}));
        mob.remove_mob();
        return true;
    }
    const Value& anim = mob.get("animation");
    if (anim.has("die_start") && anim.has("die_end")) {
        const double length =
            std::max((anim.get("die_end").as_number() - anim.get("die_start").as_number()) /
                         anim.get("die_speed").as_number(15),
                     0.0);
        mob.attack = {};
        mob.set("v_start", false);
        mob.set("timer", 0);
        mob.set("blinktimer", 0);
        mob.set("passive", true);
        mob.set("state", "die");
        set_velocity(mob, 0);
        set_animation(mob, "die");
        const ObjectRef obj = mob.object();
        s.env().after(length, [obj] {
            if (auto* m = dynamic_cast<Mob*>(obj.entity())) m->remove_mob();
        });
    } else {
        mob.remove_mob();
    }
    if (pos) effect(s, *pos + Vec3{0, 0.5, 0}, 40, "tzo_particles_smoke.png");
    return true;
}

void item_drop(Mob& mob, const DeathCause& cause) {
    if (!mob.mobs().settings.mobs_drop_items || mob.flag("child")) return;
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return;
    Value drops = mob.get("drops");
    if (mob.kind().hooks.drops) drops = mob.kind().hooks.drops(*pos);
    if (drops.list_size() == 0) return;
    Server& s = mob.server();
    RandomGenerator& rng = s.random();
    const bool players_kill = cause.puncher.is_player();
    for (size_t i = 1; i <= drops.list_size(); ++i) {
        const Value& entry = drops.get(Value(static_cast<double>(i)));
        const double chance = entry.get("chance").as_number(0);
        const double min = entry.get("min").as_number(0), max = entry.get("max").as_number(1);
        if (chance < 1 || min > max) {
            s.log().warning("mobs: " + mob.kind().name + " has a drop of " +
                            entry.get("name").as_string() + " with a chance or count that is " +
                            "not possible; skipped");
            continue;
        }
        if (rng.next(1, static_cast<int>(chance)) != 1) continue;
        const int count = rng.next(static_cast<int>(min), static_cast<int>(max));
        std::string item = entry.get("name").as_string();
        if (cause.hot) {
            const CraftResult cooked =
                s.crafting().get_craft_result(CraftMethod::Cooking, 1, {ItemStack(item)});
            if (cooked.matched() && !cooked.item.empty()) item = cooked.item.name();
        }
        // An entry without `min` counts as one that gives loot in any death.
        const bool min_not_zero = !entry.has("min") || min != 0;
        if (count <= 0 || !(players_kill || min_not_zero)) continue;
        ItemStack stack(item);
        stack.set_count(count);
        const ObjectRef dropped = s.objects().spawn_item(*pos, stack);
        if (!dropped.is_valid()) continue;
        if (!s.registry().find_item(item)) {
            dropped.remove();
            continue;
        }
        dropped.set_velocity({rng.next(-10, 10) / 9.0, 6, rng.next(-10, 10) / 9.0});
    }
    mob.set("drops", Value::table());
}

bool do_jump(Mob& mob) {
    if (!mob.flag("jump") || mob.num("jump_height") == 0 || mob.flag("fly") ||
        mob.flag("child") || mob.is("order", "stand"))
        return false;
    mob.set("facing_fence", false);
    const ObjectRef& obj = mob.object();
    const Vec3 v = obj.get_velocity().value_or(Vec3{});
    if (!mob.is("state", "stand") && get_velocity(mob) > 0.5 && v.y != 0) return false;
    const std::optional<double> yaw = obj.get_yaw();
    const std::optional<Vec3> pos = obj.get_pos();
    if (!yaw || !pos) return false;
    if (const NodeDef* on = node_def(mob, mob.text("standing_on")); on && !on->walkable)
        return false;
    Server& s = mob.server();
    const double reach = box_value(mob, 4, 0.25) + 0.5;
    const double bottom = pos->y + box_value(mob, 2, -0.25);
    const double ax = pos->x - std::sin(*yaw) * reach, az = pos->z + std::cos(*yaw) * reach;
    const std::string& fallback = mob.mobs().fallback_node;
    const std::string front = node_ok(mob, Vec3{ax, bottom + 0.5, az}.round(), fallback);
    const std::string top = node_ok(mob, Vec3{ax, bottom + 1.5, az}.round(), fallback);
    const bool blocked = walkable(mob, top);
    if ((mob.num("walk_chance") == 0 || walkable(mob, front)) && !blocked &&
        front != "default:snow") {
        if (front.find("fence") == std::string::npos && front.find("gate") == std::string::npos &&
            front.find("wall") == std::string::npos) {
            const Vec3 jump_v{v.x, mob.num("jump_height"), v.z};
            obj.set_velocity(jump_v);
            set_animation(mob, "jump");
            s.env().after(0.3, [obj, jump_v] {
                if (obj.is_valid()) obj.set_acceleration({jump_v.x * 2, 0, jump_v.z * 2});
            });
            if (get_velocity(mob) > 0) mob_sound(mob, mob.get("sounds").get("jump").as_string());
            return true;
        }
        mob.set("facing_fence", true);
    }
    if (!mob.following.is_valid() && (mob.flag("facing_fence") || blocked)) {
        mob.set("jump_count", mob.num("jump_count") + 1);
        if (mob.num("jump_count") > 4) {
            const double turn = s.random().next(0, 2) + 1.35;
            set_yaw(mob, *yaw + turn, 12);
            mob.set("jump_count", 0);
        }
    }
    return false;
}

int blast_damage(double d, double radius) {
    return static_cast<int>(std::floor(4 / std::max(1.0, d) * (2 * radius)));
}

void entity_physics(Server& server, Vec3 pos, double radius) {
    for (const ObjectRef& o : server.objects().objects_inside_radius(pos, 2 * radius)) {
        const double d = get_distance(o.get_pos(), pos);
        ToolCapabilities caps;
        caps.full_punch_interval = 1.0;
        caps.damage_groups["fleshy"] = blast_damage(d, radius);
        o.punch(o, 1.0, caps, std::nullopt);
    }
}

}  // namespace tessera::mobs
