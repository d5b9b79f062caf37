// The step driver: what a creature does in each step, in this order.
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/states.h"

namespace tessera::mobs {

namespace {

// A list of names, or one name.
std::vector<std::string> names_of(const Value& v) {
    std::vector<std::string> out;
    // A single string becomes a list of one, so the caller can pass either form to the node
    // search.
    if (v.is_string()) out.push_back(v.as_string());
    else
        for (size_t i = 1; i <= v.list_size(); ++i)
            out.push_back(v.get(Value(static_cast<double>(i))).as_string());
    return out;
}

}  // namespace

void Mob::probe_cells(Vec3 pos) {
    // The box held by a child is halved already (at activation): its bottom is the foot level.
    const BoxReach box = box_reach(*this);
    // One sample lies 0.25 above the foot and one 0.25 below. With the position at y 10 and a
    // bottom of -0.5, they fall at 9.75 and 9.25, which round to cells 10 and 9.
    const double foot = box.bottom;
    static const std::string AIR = "air";
    const NodeKind in_kind =
        node_kind_ok(*this, Vec3{pos.x, pos.y + foot + 0.25, pos.z}.round(), AIR);
    const std::string& in = in_kind.name;
    const std::string& on =
        node_name_ok(*this, Vec3{pos.x, pos.y + foot - 0.25, pos.z}.round(), AIR);
    // Written only when the block changed: a creature mostly stands where it stood, and each
    // write made a copy of the name and freed the last one.
    auto keep = [this](std::string_view field, const std::string& name) {
        Value& held = own_field(field);
        if (!held.is_string() || held.as_string() != name) held = Value(name);
    };
    keep("standing_in", in);
    keep("standing_on", on);
    // A foot inside a solid full block means the creature is stuck in it, so it is pushed upward
    // with no sideways speed.
    if (const NodeDef* def = in_kind.def; def && def->walkable && def->drawtype == "normal")
        object().set_velocity({0, num("jump_height"), 0});
    const bool cliff = is_at_cliff(*this, box);
    set("at_cliff", cliff);
    if (cliff) {
        // The sideways speed is dropped at an edge while the vertical part is kept, so a fall or
        // jump in progress is not cut short.
        const Vec3 v = object().get_velocity().value_or(Vec3{});
        object().set_velocity({0, v.y, 0});
    }
    // Gets the probe interval and not a step's dtime, because this method runs about once per
    // interval.
    mob_expire(pos, NODE_PROBE_INTERVAL);
}

bool do_stay_near(Mob& mob) {
    const Value& near = mob.get("stay_near");
    if (!near.is_table()) return false;
    // Slot 1 of stay_near holds the block names and slot 2 the odds, 1 in 10 if unset. The lower
    // bound of 1 below keeps the draw's range valid for 0 or a negative number.
    const int chance = static_cast<int>(near.get(Value(2)).as_int(10));
    Server& s = mob.server();
    if (s.random().next(1, std::max(1, chance)) != 1) return false;
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return false;
    const double r = mob.num("view_range");
    // The search is wide but flat: a view_range of 10 covers 21 by 21 cells on three levels.
    const std::vector<Pos> cells = s.world().find_nodes_in_area(
        Vec3{pos->x - r, pos->y - 1, pos->z - r}.round(),
        Vec3{pos->x + r, pos->y + 1, pos->z + r}.round(), names_of(near.get(Value(1))));
    if (cells.empty()) return false;
    const Pos target = cells[s.random().next(0, static_cast<int>(cells.size()) - 1)];
    yaw_to_pos(mob, Vec3{double(target.x), double(target.y), double(target.z)});
    set_animation(mob, "walk");
    // The state field is not changed, so a creature in the "stand" state walks only until
    // state_stand next runs and halts it.
    set_velocity(mob, mob.num("walk_velocity"));
    return true;
}

void Mob::on_step(double dtime, const MoveResult&) {
    const std::optional<Vec3> pos = object().get_pos();
    if (removed_ || !pos || !object().get_yaw()) return;
    const double node_timer = num("node_timer") + dtime;
    set("node_timer", node_timer);
    if (node_timer > NODE_PROBE_INTERVAL) {
        set("node_timer", 0);
        probe_cells(*pos);
        // The probe can end in the creature's removal, after which nothing more may be done in
        // this step.
        if (removed_) return;
    }
    // Falling and turning come before the pause test, so a paused creature still drops and
    // finishes its turn.
    if (falling(*this, *pos)) return;
    do_turn(*this);
    if (const double pause = num("pause_timer"); pause > 0) {
        set("pause_timer", pause - dtime);
        return;
    }
    // A custom hook that returns false ends the step here, before the timer moves or any behaviour
    // runs. One that returns true may still have removed the creature, hence the next test.
    if (kind_.hooks.do_custom && !kind_.hooks.do_custom(*this, dtime)) return;
    if (removed_) return;
    const bool attacking = is("state", "attack");
    double timer = num("timer") + dtime;
    // Outside an attack, behaviour runs once the timer reaches 1: with steps of 0.25, on every
    // fourth. During an attack it runs in each step, and the timer is left to climb for the attack
    // code to read and reset.
    if (!attacking) {
        if (timer < 1) {
            set("timer", timer);
            return;
        }
        timer = 0;
    }
    if (timer > 100) timer = 1;
    set("timer", timer);
    // Passes the length of this one step, even when a full second has built up since the last
    // tick.
    behaviour_tick(*pos, dtime, attacking);
}

void Mob::behaviour_tick(Vec3 pos, double dtime, bool attacking) {
    Server& s = server();
    if (s.random().next(1, 100) == 1) mob_sound(*this, get("sounds").get("random").as_string());
    const double env_timer = num("env_damage_timer") + dtime;
    set("env_damage_timer", env_timer);
    // Attackers tick in each step, so their own timer holds environment damage and replace to
    // about once a second. Others tick that slowly already and do both each time.
    if (!attacking || env_timer > 1) {
        set("env_damage_timer", 0);
        if (do_env_damage(*this) || removed_) return;
        replace(*this, pos);
    }
    general_attack(*this);
    breed(*this);
    follow_flop(*this);
    // True from do_states means the creature has exploded. removed_ is tested on both sides
    // because the calls before it and the attack itself may remove the creature in other ways.
    if (removed_ || do_states(*this, dtime) || removed_) return;
    do_jump(*this);
    do_runaway_from(*this);
    do_stay_near(*this);
}

void Mob::report(ReportFields& fields) const {
    auto id_of = [](const ObjectRef& o) {
        return o.is_valid() ? "#" + std::to_string(o.id()) : std::string("none");
    };
    auto number = [](double v) {
        char buf[32];
        // "%g" drops trailing zeros, so health reads "20/20" or "7.5/20", and its six significant
        // digits fit easily in the buffer.
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    // The properties may be null, in which case the tag is reported as empty.
    const ObjectProperties* props = object().properties();
    fields.emplace_back("state", text("state"));
    fields.emplace_back("health", number(health()) + "/" + number(num("hp_max")));
    fields.emplace_back("owner", text("owner"));
    fields.emplace_back("tamed", flag("tamed") ? "true" : "false");
    fields.emplace_back("child", flag("child") ? "true" : "false");
    fields.emplace_back("order", text("order"));
    fields.emplace_back("target", id_of(attack));
    fields.emplace_back("following", id_of(following));
    fields.emplace_back("tag", props ? props->nametag + " " + props->nametag_color : "");
    fields.emplace_back("animation", current_animation);
    fields.emplace_back("texture_mod", object().get_texture_mod());
}

}  // namespace tessera::mobs
