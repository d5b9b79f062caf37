// Health, punches, death and respawn, and the per-player ticks of falling, breath and
// harmful blocks.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/content/dig.h"
#include "engine/content/registry.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// Landing faster than this hurts: a free fall of about 9 cells under standard gravity.
constexpr double SAFE_LANDING_SPEED = 13.5;
// Health points per cell/s of landing speed beyond the safe speed.
constexpr double FALL_DAMAGE_PER_SPEED = 2.0;

// A landing at 16 gives (16 - 13.5) * 2 = 5 points. Rounding is to the nearest whole number, so
// 13.7 gives 0.4 and costs nothing.
int fall_damage(double landing_speed) {
    if (landing_speed <= SAFE_LANDING_SPEED) return 0;
    return static_cast<int>(
        std::lround((landing_speed - SAFE_LANDING_SPEED) * FALL_DAMAGE_PER_SPEED));
}

}  // namespace

// Players take the path with modifiers, observers and death handlers. Other objects are clamped
// and, at 0, told of their death and removed.
void ObjectTable::set_hp_of(ObjectData& o, int hp, const HpChangeReason& reason) {
    if (o.player) {
        apply_player_hp(o, hp, reason);
        return;
    }
    hp = std::max(hp, 0);
    // A maximum of 0 or less means no upper limit here, unlike for players, whose health is then
    // held at 0.
    if (o.props.hp_max > 0) hp = std::min(hp, o.props.hp_max);
    o.hp = hp;
    if (hp > 0) return;
    // The id is copied because on_death may remove the object and leave o dangling. The shared
    // pointer keeps the entity alive during its own callback.
    uint32_t id = o.id;
    if (std::shared_ptr<ScriptedObject> e = o.entity) e->on_death(reason.object);
    remove_object(id);
}

void ObjectTable::apply_player_hp(ObjectData& o, int hp, const HpChangeReason& reason) {
    const uint32_t id = o.id;
    const ObjectRef player(this, id);
    // The change is cut to the valid range before handlers see it: with 3 health left, a request
    // for -5 becomes a change of -3, not -8. A request that changes nothing runs no handlers.
    int change = std::clamp(hp, 0, std::max(o.props.hp_max, 0)) - o.hp;
    if (change == 0) return;

    // The whole change is one dispatch: handlers registered meanwhile wait for the next change.
    const auto observers_held = hp_observers_.hold();
    const auto die_handlers_held = die_handlers_.hold();
    hp_modifiers_.each([&](const HpModifier& fn) {
        HpModifierResult r = fn(player, change, reason);
        change = r.hp_change;
        return r.stop;
    });
    // Modifiers may remove the player or change its health, so the record is looked up again and
    // the result is computed from the health it has now.
    ObjectData* p = find_data(id);
    if (!p || change == 0) return;
    const int before = p->hp;
    // Clamped a second time, since a modifier can return a change of any size.
    const int after = std::clamp(before + change, 0, std::max(p->props.hp_max, 0));
    if (after == before) return;
    p->hp = after;

    // Observers get the change that really took place and run after the new health is stored.
    hp_observers_.run_all(player, after - before, reason);
    if (after == 0 && before > 0) {
        // A dead player sits in nothing: the seat learns of it (on_detach_child) before the
        // death handlers run, and the respawn places a free player.
        detach_object(id);
        if (!find_data(id)) return;
        die_handlers_.run_all(player, reason);
    }
}

double ObjectTable::default_knockback(const ObjectRef&, const ObjectRef&, double,
                                      const ToolCapabilities&, Vec3, double, int damage) {
    if (damage <= 0) return 0;
    // Damage 4 pushes at 6; from damage 14 on the cap of 20 applies.
    return std::min(1.5 * damage, 20.0);
}

// Resolves one punch and returns the computed hit, also when a handler swallows the damage.
// Entities decide first through on_punch; players go through the punch handlers, then knockback,
// then health. The record is looked up again after each callback before it is used, because a
// callback may remove the target.
HitParams ObjectTable::punch_object(uint32_t id, const ObjectRef& puncher,
                                    double time_from_last_punch, const ToolCapabilities& tool_caps,
                                    std::optional<Vec3> given_dir) {
    ObjectData* o = find_data(id);
    if (!o) return {};
    if (o->player && o->hp <= 0) return {};  // the dead are not hit again
    const ObjectRef target(this, id);

    std::optional<Vec3> puncher_pos = puncher.get_pos();
    // A given direction is used as it is, without being normalized. With neither a direction nor a
    // puncher position the vector is zero, so knockback adds no velocity.
    Vec3 dir =
        given_dir ? *given_dir : (puncher_pos ? (o->pos - *puncher_pos).normalized() : Vec3{});
    HitParams hit;
    auto immortal = o->armor.find("immortal");
    // A positive immortal rating skips the hit calculation, leaving the default hit, but the
    // entity or punch handlers below are still called.
    if (immortal == o->armor.end() || immortal->second <= 0)
        hit = get_hit_params(o->armor, tool_caps, time_from_last_punch);
    const int damage = hit.hp;

    if (std::shared_ptr<ScriptedObject> e = o->entity) {
        bool handled = e->on_punch(puncher, time_from_last_punch, tool_caps, dir, damage);
        o = find_data(id);
        // Negative damage passes this test and raises health, since it is subtracted.
        if (!handled && damage != 0 && o)
            set_hp_of(*o, o->hp - damage, HpChangeReason::punch(puncher));
        return hit;
    }
    if (!o->player) return hit;

    if (punch_handlers_.run_any(target, puncher, time_from_last_punch, tool_caps, dir, damage))
        return hit;
    o = find_data(id);
    if (!o || damage == 0 || !enable_damage_) return hit;
    // Healing hits give no push, and an unset calculate_knockback turns knockback off.
    if (damage > 0 && calculate_knockback) {
        double distance = puncher_pos ? o->pos.distance(*puncher_pos) : 0;
        double push = calculate_knockback(target, puncher, time_from_last_punch, tool_caps, dir,
                                          distance, damage);
        o = find_data(id);
        if (!o) return hit;
        if (push > 0) {
            o->velocity += dir * push;
            o->disturb();
        }
    }
    apply_player_hp(*o, o->hp - damage, HpChangeReason::punch(puncher));
    return hit;
}

void ObjectTable::right_click_object(uint32_t id, const ObjectRef& clicker) {
    ObjectData* o = find_data(id);
    if (!o) return;
    // An object without an entity ignores the click. The local shared pointer keeps the entity
    // alive if its callback removes the object.
    if (std::shared_ptr<ScriptedObject> e = o->entity) e->on_rightclick(clicker);
}

// Restores health first, then breath and timers, then finds a place. Handlers run during the
// health change and the placing, so the player is looked up again after each.
void ObjectTable::respawn_player(const ObjectRef& player) {
    ObjectData* o = find_data(player.id());
    if (!o || !o->player || player.table() != this) return;
    const uint32_t id = o->id;
    // Goes through the normal health path, so modifiers see the heal and can change or cancel it.
    apply_player_hp(*o, o->props.hp_max, HpChangeReason::of("respawn"));
    o = find_data(id);
    if (!o) return;
    o->breath = std::max(o->props.breath_max, 0);
    o->ticks = PlayerTicks{};

    const bool placed = respawn_handlers_.run_any(player);
    o = find_data(id);
    // A handler that reports having placed the player keeps its position; otherwise spawn_provider
    // chooses it, or the origin if none is set.
    if (!o || placed) return;
    o->pos = spawn_provider ? spawn_provider() : Vec3{};
    position_changed(id);
    o->velocity = {};
    o->disturb();
}

// Runs just the handlers: unlike respawn_player it leaves health, breath and position as they are.
bool ObjectTable::run_respawn_handlers_until_placed(const ObjectRef& player) {
    if (!find_data(player.id()) || player.table() != this) return false;
    return respawn_handlers_.run_until_true(player);
}

void ObjectTable::player_ticks(ObjectData& o, double dtime) {
    if (o.hp <= 0) return;
    const uint32_t id = o.id;
    const Registry& reg = world_.registry();
    // Damage can run handlers that remove or kill the player, so pointers are renewed through
    // this; null means the rest of the tick is skipped.
    auto reload = [&]() -> ObjectData* {
        ObjectData* p = find_data(id);
        return p && p->hp > 0 ? p : nullptr;
    };

    // Falling: the speed of the landing hurts.
    bool on_ground = o.move.touching_ground || o.parent != 0;
    // Fires on the change from air to ground, so standing still is not a new landing. Being
    // attached to a parent also counts as ground.
    if (on_ground && !o.ticks.was_on_ground) {
        double landing = 0;
        for (const Collision& c : o.move.collisions)
            if (c.axis == 1 && c.old_velocity.y < 0) landing = std::max(landing, -c.old_velocity.y);
        int damage = fall_damage(landing);
        // Set before the damage, because after the handlers have run o may no longer be valid.
        o.ticks.was_on_ground = true;
        if (damage > 0 && enable_damage_)
            apply_player_hp(o, o.hp - damage, HpChangeReason::of("fall"));
    }
    ObjectData* p = reload();
    if (!p) return;
    p->ticks.was_on_ground = on_ground;

    // Breath: spent each second with the head in a drowning block, refilled outside.
    const Pos head = (p->pos + Vec3(0, p->props.eye_height, 0)).round();
    // Cells are centred on whole numbers, so feet at y 0.5 lie on the border of cells 0 and 1. The
    // extra 0.1 puts them clearly in cell 1, above the ground they stand on.
    const Pos feet = (p->pos + Vec3(0, 0.1, 0)).round();
    const NodeDef& head_def = reg.node(world_.get_raw(head).id);
    if (head_def.drowning > 0) {
        p->ticks.refill_timer = 0;
        p->ticks.breath_timer += dtime;
        // A loop rather than a single test, so a long step counts in full: 2.5 s spends two
        // breaths and leaves 0.5 on the timer. Once breath is 0, each further second costs health
        // instead.
        while (p->ticks.breath_timer >= 1) {
            p->ticks.breath_timer -= 1;
            if (p->breath > 0) {
                --p->breath;
            } else if (enable_damage_) {
                apply_player_hp(*p, p->hp - head_def.drowning, HpChangeReason::of("drown"));
                if (!(p = reload())) return;
            }
        }
    } else {
        p->ticks.breath_timer = 0;
        if (p->breath < p->props.breath_max) {
            p->ticks.refill_timer += dtime;
            // One breath returns per half second: 1.2 s gives two and leaves 0.2. It stops at the
            // maximum, and the timer is reset on the next tick with full breath.
            while (p->ticks.refill_timer >= 0.5 && p->breath < p->props.breath_max) {
                p->ticks.refill_timer -= 0.5;
                ++p->breath;
            }
        } else {
            p->ticks.refill_timer = 0;
        }
    }

    // Harmful blocks at the feet or the head, once a second (the stronger one; feet on a tie).
    p->ticks.node_damage_timer += dtime;
    if (p->ticks.node_damage_timer >= 1 &&
        (!enable_damage_ || (head_def.damage_per_second == 0 &&
                             reg.node(world_.get_raw(feet).id).damage_per_second == 0))) {
        // Nothing here hurts: the seconds pass at once, however long the step.
        p->ticks.node_damage_timer = std::fmod(p->ticks.node_damage_timer, 1.0);
    }
    while (p->ticks.node_damage_timer >= 1) {
        p->ticks.node_damage_timer -= 1;
        // Read again on each pass, since a damage handler may have changed the block. The cell
        // itself, like the head block, stays as found earlier in this tick.
        const NodeDef& feet_def = reg.node(world_.get_raw(feet).id);
        const NodeDef& hurt =
            head_def.damage_per_second > feet_def.damage_per_second ? head_def : feet_def;
        if (hurt.damage_per_second != 0 && enable_damage_) {
            apply_player_hp(*p, p->hp - hurt.damage_per_second,
                            HpChangeReason::node_damage(hurt.name));
            if (!(p = reload())) return;
        }
    }
}

}  // namespace tessera
