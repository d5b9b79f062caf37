// A creature punched: damage from the hit and its armour, the hitter's tool wear and hunger,
// sound, blood, death, knockback, flight, and striking back with help from its kind.
#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"

namespace tessera::mobs {

namespace {

// The interval the capabilities name; 1.4 when they name none.
double punch_interval(const ToolCapabilities& caps) {
    // Infinite, NaN, zero and negative intervals all count as unnamed, which keeps the division in
    // hit_damage defined.
    const double i = caps.full_punch_interval;
    return std::isfinite(i) && i > 0 ? i : 1.4;
}

// Adds up each damage group the creature has an armour rating for; groups without a rating add
// nothing. The time since the last punch scales the hit up to one full interval and no further: 6
// damage at half the interval against a rating of 50 gives 6 * 0.5 * 0.5 = 1.5.
double hit_damage(const Mob& mob, double tflp, const ToolCapabilities& caps) {
    const double factor = std::clamp(tflp / punch_interval(caps), 0.0, 1.0);
    const ArmorGroups armor = mob.object().get_armor_groups();
    double damage = 0;
    for (const auto& [kind, value] : caps.damage_groups) {
        const auto rating = armor.find(kind);
        if (rating != armor.end()) damage += value * factor * rating->second / 100.0;
    }
    return damage;
}

// Entries are pairs of a name and the damage that replaces the computed one; it is not a factor.
// An entry for the weapon returns at once, while "all" only sets the value and lets the search go
// on, so the weapon's entry wins in either order. With "all" at 0 and a sword at 4, the sword does
// 4 and everything else 0.
double apply_immunities(const Mob& mob, const std::string& weapon, double damage) {
    const Value& immune = mob.get("immune_to");
    for (size_t i = 1; i <= immune.list_size(); ++i) {
        const Value& entry = immune.get(Value(static_cast<double>(i)));
        const std::string name = entry.get(Value(1)).as_string();
        const double value = entry.get(Value(2)).as_number(0);
        // The test for an empty name keeps a bare hand from matching an entry whose name is empty.
        if (!weapon.empty() && name == weapon) return std::isfinite(value) ? value : 0;
        if (name == "all") damage = std::isfinite(value) ? value : 0;
    }
    return damage;
}

// Tools only, and none while the hitter's creative query holds.
void wear_weapon(Mob& mob, const ObjectRef& hitter, ItemStack weapon, const ItemDef* def,
                 double interval) {
    if (!hitter.is_player() || weapon.empty() || !def || !def->tool_capabilities) return;
    if (mob.mobs().is_creative(hitter.get_player_name())) return;
    // Wear grows with the punch interval, not with the damage done: 0.75 seconds costs 90. Very
    // short intervals round down to 0 and leave the stack untouched.
    const auto wear = static_cast<uint32_t>(std::floor(interval / 75 * 9000));
    if (wear == 0) return;
    weapon.add_wear(wear);
    // The stack is a copy, so the wear counts only once it is put back in the hand.
    hitter.set_wielded_item(weapon);
}

void hit_sound(Mob& mob, const ItemDef* def) {
    Server& s = mob.server();
    SoundParams params;
    params.object = mob.object().id();
    if (def) {
        // A list of sounds of its own picks one; a block kind's sounds are keyed by event and
        // give none.
        if (auto it = def->custom.find("sounds"); it != def->custom.end()) {
            if (const size_t n = it->second.list_size(); n > 0) {
                params.max_hear_distance = 8;
                const Value& pick =
                    it->second.get(Value(static_cast<double>(s.random().next(1, int(n)))));
                s.sounds().play(SimpleSound{.name = pick.as_string()}, params, true);
            }
            // An item with a sounds entry never falls through to the default punch, even when its
            // list is empty.
            return;
        }
        if (const auto* node = dynamic_cast<const NodeDef*>(def);
            node && node->sounds != NodeSounds{})
            return;
    }
    params.max_hear_distance = 5;
    s.sounds().play(SimpleSound{.name = "default_punch"}, params, true);
}

// Blood appears half the collision box's height above the position: a box from -0.25 to 0.25 gives
// 0.25. A blood_amount of 0 or less turns it off for the kind, and damage above 10 doubles the
// amount, from 4 to 8.
void bleed(Mob& mob, double damage) {
    const MobSettings& st = mob.mobs().settings;
    const int amount = static_cast<int>(mob.num("blood_amount"));
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (st.mobs_disable_blood || amount <= 0 || !pos) return;
    const Value& box = mob.get("collisionbox");
    const double half =
        (-box.get(Value(2)).as_number(-0.25) + box.get(Value(5)).as_number(0.25)) / 2;
    const Value& tex = mob.get("blood_texture");
    std::string texture = tex.as_string();
    // The texture may be one name or a list; a list gives a random entry at each hit.
    if (const size_t n = tex.list_size(); tex.is_table() && n > 0)
        texture =
            tex.get(Value(static_cast<double>(mob.server().random().next(1, int(n))))).as_string();
    effect(mob.server(), *pos + Vec3{0, half, 0}, damage > 10 ? amount * 2 : amount, texture, 1, 2,
           1.75, 1.5, 0, true);
}

// The caller must have checked that the object still has a velocity, as it is read here without a
// test. A "knockback" damage group replaces the damage as the strength, even when it is smaller.
// The new velocity overwrites the old one, and without a direction there is no sideways push.
void knock_back(Mob& mob, double damage, const ToolCapabilities& caps, std::optional<Vec3> dir) {
    double strength = damage;
    if (auto it = caps.damage_groups.find("knockback"); it != caps.damage_groups.end())
        strength = it->second;
    if (!std::isfinite(strength)) strength = 0;
    const std::optional<Vec3> v = mob.object().get_velocity();
    // The lift of 2 is left out for flyers and for creatures already rising, so repeated hits
    // don't renew it in mid-air.
    const double up = (v->y > 0 || mob.flag("fly")) ? 0 : 2;
    const Vec3 d = dir.value_or(Vec3{});
    mob.object().set_velocity({d.x * strength, up, d.z * strength});
    mob.set("pause_timer", 0.25);
}

// The punched creature turns on the hitter and calls its kind (and the loyal creatures of its
// hitter's enemies) to help.
void strike_back(Mob& mob, const ObjectRef& hitter, const std::string& name) {
    mob.set("state", "");
    do_attack(mob, hitter);
    const std::optional<Vec3> at = hitter.get_pos();
    if (!at) return;
    const std::string group_helper = mob.text("group_helper");
    for (const ObjectRef& o :
         mob.server().objects().objects_inside_radius(*at, mob.num("view_range"))) {
        // The search is centred on the hitter but uses the punched creature's view range. Helpers
        // must have group_attack set, not be attacking already and not belong to the hitter.
        Mob* other = dynamic_cast<Mob*>(o.entity());
        if (!other) continue;
        const std::string owner = other->text("owner");
        if (other->flag("group_attack") && !other->is("state", "attack") && owner != name &&
            (other->kind().name == mob.kind().name || other->kind().name == group_helper))
            do_attack(*other, hitter);
        // Loyal creatures owned by the hitter take the hitter's side and attack the punched
        // creature.
        if (owner == name && other->flag("owner_loyal")) do_attack(*other, mob.object());
    }
}

}  // namespace

// Returns true when the punch healed or killed the creature and false in every other case,
// including an ordinary wounding hit. The refusals come first, before hunger, tool wear or health
// are touched.
bool mob_punch(Mob& mob, const ObjectRef& hitter, double tflp, const ToolCapabilities* caps,
               std::optional<Vec3> dir) {
    if (mob.health() <= 0) return false;
    // The kind's own hook can cancel the punch by returning false, and it runs before the
    // protection check.
    if (const auto& hook = mob.kind().hooks.do_punch;
        hook && caps && !hook(mob, hitter, tflp, *caps, dir))
        return false;
    Server& s = mob.server();
    if (!caps) {
        s.log().warning("[mobs] Mod profiling enabled, damage not enabled");
        return false;
    }
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (mob.flag("protected") && hitter.is_player() && pos &&
        s.routines().is_protected(pos->round(), hitter.get_player_name())) {
        s.chat().send_player(hitter.get_player_name(),
                             mob.mobs().texts()("Mob has been protected!"));
        return false;
    }
    const ItemStack weapon = hitter.get_wielded_item();
    const ItemDef* wdef = weapon.empty() ? nullptr : s.registry().find_item(weapon.name());
    // Hunger is charged for each punch that gets this far, even if immunities then reduce the
    // damage to nothing. The hunger package is optional.
    if (hitter.is_player())
        if (auto* hunger = mob.mobs().game().find<tzo_hunger::TzoHunger>())
            hunger->exhaust(hitter.get_player_name(), tzo_hunger::TzoHunger::EXHAUST_ATTACK);
    if (!std::isfinite(tflp) || tflp < 0) tflp = 0;
    // A time of 0 would scale the damage to nothing, so it counts as 0.2 seconds: with an interval
    // of 1.4, about a seventh of full damage.
    if (tflp == 0) tflp = 0.2;
    double damage = apply_immunities(mob, weapon.name(), hit_damage(mob, tflp, *caps));
    // Negative damage, from an immunity entry for example, heals: -3.5 floors to -4 and adds 4
    // health. Such a punch costs no wear and causes no flight or anger.
    if (damage <= -1) {
        mob.set_health(mob.health() - std::floor(damage));
        return true;
    }
    const double interval = punch_interval(*caps);
    wear_weapon(mob, hitter, weapon, wdef, interval);
    // Fractions are dropped, so 2.7 takes 2 health. Between -1 and 1 health stays as it is, but
    // the wear above and the reactions below still happen.
    if (damage >= 1) {
        hit_sound(mob, wdef);
        bleed(mob, damage);
        mob.set_health(mob.health() - std::floor(damage));
        DeathCause cause{.type = "punch", .pos = pos, .puncher = hitter};
        cause.hot = caps->damage_groups.contains("fire");
        // A dead creature must not be pushed, sent running or set on the hitter, so everything
        // below is skipped.
        if (check_for_death(mob, cause)) return true;
    }
    // Only a punch that waited the full interval pushes: with 1.4, one after 1.3 seconds does not.
    if (mob.flag("knock_back") && tflp >= interval) {
        if (!mob.object().get_velocity()) return false;
        knock_back(mob, damage, *caps, dir);
    }
    if (mob.flag("runaway") && !mob.is("order", "stand")) {
        if (const std::optional<Vec3> from = hitter.get_pos()) yaw_to_pos(mob, *from, 3);
        mob.set("state", "runaway");
        mob.set("runaway_timer", 0);
        mob.following = {};
    }
    const std::string name = hitter.get_player_name();
    // A creature that has just been set to run away can still pass these tests; strike_back then
    // clears that state and attacks. Owners, invisible players and the creature itself are never
    // struck back at.
    if (!mob.flag("passive") && !mob.is("state", "flop") && !mob.flag("child") &&
        mob.flag("attack_players") && name != mob.text("owner") &&
        !mob.mobs().invis.contains(name) && hitter != mob.object())
        strike_back(mob, hitter, name);
    return false;
}

// The capabilities come in by reference, so the null branch of mob_punch cannot be reached from
// here. Its result is dropped.
bool Mob::on_punch(const ObjectRef& puncher, double time_from_last_punch,
                   const ToolCapabilities& tool_caps, Vec3 dir, int) {
    mob_punch(*this, puncher, time_from_last_punch, &tool_caps, dir);
    // Always handled: the engine would otherwise take its own damage off the object as well.
    return true;
}

}  // namespace tessera::mobs
