// Choosing a fight, fleeing from what a creature fears, and the melee/shooting switch.
#include <algorithm>
#include <vector>

#include "engine/core/random.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"

namespace tessera::mobs {

namespace {

// Line-of-sight tests of targets and threats run between points one cell above the feet.
constexpr Vec3 EYE{0, 1, 0};

// The scanner's rules, read once a scan rather than once a candidate.
struct TargetRules {
    // Players become targets only if four things hold together: damage is enabled, attack_players
    // is set, the creature's own type is "monster", and specific_attack is nil or lists "player".
    // An animal with attack_players set therefore still ignores them.
    explicit TargetRules(const Mob& mob)
        : mob(mob),
          specific(mob.get("specific_attack")),
          players(mob.mobs().settings.enable_damage && mob.flag("attack_players") &&
                  mob.is("type", "monster") &&
                  (specific.is_nil() || check_for("player", specific))),
          animals(mob.flag("attack_animals")),
          monsters(mob.flag("attack_monsters")),
          npcs(mob.flag("attack_npcs")) {}

    // For creatures the three flags act as vetoes by type, and specific_attack narrows what is
    // left. A type that is not a string, or is some other word, passes the flags and is judged by
    // that list alone. Entities that are not a Mob, and creatures of the same kind, are refused
    // outright.
    bool allows(const ObjectRef& o) const {
        if (o.is_player()) return players && !mob.mobs().invis.contains(o.get_player_name());
        const Mob* other = dynamic_cast<const Mob*>(o.entity());
        if (!other) return false;
        const std::string& name = other->kind().name;
        if (name == mob.kind().name) return false;
        const Value& type = other->get("type");
        if (type.is_string()) {
            const std::string& t = type.as_string();
            if ((t == "animal" && !animals) || (t == "monster" && !monsters) ||
                (t == "npc" && !npcs))
                return false;
        }
        return specific.is_nil() || check_for(name, specific);
    }

    const Mob& mob;
    // Must stay declared before the flags: members are initialised in declaration order, and
    // players is worked out from it.
    const Value& specific;
    bool players, animals, monsters, npcs;
};

// The name a fearful creature knows an object by; "" for none.
std::string threat_name(const Mob& mob, const std::string& owner, const ObjectRef& o) {
    if (o.is_player()) {
        const std::string name = o.get_player_name();
        // An invisible player and the creature's owner both yield "", which the caller skips.
        if (mob.mobs().invis.contains(name) || name == owner) return "";
        return "player";
    }
    // Objects that are not creatures can be feared too, by entity name; TargetRules, in contrast,
    // accepts only players and creatures.
    return o.get_entity_name();
}

struct Candidate {
    double dist = 0;
    ObjectRef object;
    Vec3 pos;
};

// The nearest candidate with a clear line between the eye points, the earlier of equals: the
// candidates nearest first, so that the sight line is cast only until one is clear.
Candidate nearest_in_sight(Server& server, Vec3 from, std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.dist < b.dist; });
    for (const Candidate& c : candidates)
        if (line_of_sight(server, from + EYE, c.pos + EYE)) return c;
    // The default Candidate holds no object, so callers must test is_valid() before using the
    // position.
    return {};
}

}  // namespace

// A creature already attacking keeps its target: the guard comes before the assignment, so a
// second call neither switches opponents nor repeats the war cry.
void do_attack(Mob& mob, const ObjectRef& target) {
    if (mob.is("state", "attack")) return;
    mob.attack = target;
    mob.set("state", "attack");
    if (mob.server().random().next(0, 100) < 90)
        mob_sound(mob, mob.get("sounds").get("war_cry").as_string());
}

bool day_docile(const Mob& mob) {
    if (!mob.flag("docile_by_day")) return false;
    const double t = mob.num("time_of_day", 0.5);
    // Both bounds are strict: 0.2 and 0.8 themselves do not count as day. With no time_of_day
    // stored, the fallback 0.5 falls inside the range and the creature is docile.
    return t > 0.2 && t < 0.8;
}

void general_attack(Mob& mob) {
    const std::string state = mob.text("state");
    if (mob.flag("passive") || state == "runaway" || state == "attack" || day_docile(mob)) return;
    const std::optional<Vec3> s = mob.object().get_pos();
    if (!s) return;
    Server& server = mob.server();
    const double view_range = mob.num("view_range");
    const TargetRules rules(mob);
    std::vector<Candidate> candidates;
    for (const ObjectRef& o : server.objects().objects_inside_radius(*s, view_range)) {
        if (!rules.allows(o)) continue;
        const std::optional<Vec3> p = o.get_pos();
        if (!p) continue;
        // A distance of 0 is dropped, which leaves out the creature itself and anything exactly on
        // its position.
        if (const double dist = get_distance(p, s); dist > 0 && dist < view_range + 1)
            candidates.push_back({dist, o, *p});
    }
    const ObjectRef chosen = nearest_in_sight(server, *s, candidates).object;
    // A higher attack_chance means fewer fights: at 95 only a roll of 96 or more starts one. The
    // roll is made only once a visible target is found.
    if (chosen.is_valid() && server.random().next(1, 100) > mob.num("attack_chance"))
        do_attack(mob, chosen);
}

// The current state is not consulted, so fear can break off an attack under way. Afterwards
// general_attack holds back for as long as the state stays "runaway".
void do_runaway_from(Mob& mob) {
    const Value& fears = mob.get("runaway_from");
    if (fears.is_nil()) return;
    const std::optional<Vec3> s = mob.object().get_pos();
    if (!s) return;
    Server& server = mob.server();
    const double view_range = mob.num("view_range");
    const std::string owner = mob.text("owner");
    std::vector<Candidate> candidates;
    for (const ObjectRef& o : server.objects().objects_inside_radius(*s, view_range)) {
        const std::string name = threat_name(mob, owner, o);
        if (name.empty() || name == mob.kind().name || !check_for(name, fears)) continue;
        const std::optional<Vec3> p = o.get_pos();
        if (!p) continue;
        if (const double dist = get_distance(p, s); dist < view_range + 1)
            candidates.push_back({dist, o, *p});
    }
    const Candidate threat = nearest_in_sight(server, *s, candidates);
    if (!threat.object.is_valid()) return;
    yaw_to_pos(mob, threat.pos, 3);
    mob.set("state", "runaway");
    mob.set("runaway_timer", 3);
    mob.following = {};
}

// Returns 0 when the creature has no switch or no time step is given, otherwise the mode after
// this step. With mode 1, a count of 9.5, a limit of 10 and a step of 1, the count reaches 10.5,
// so mode 2 is stored and returned and the count restarts at 0.
int dogswitch(Mob& mob, std::optional<double> dtime) {
    if (mob.get("dogshoot_switch").is_nil() || !dtime) return 0;
    const double count = mob.num("dogshoot_count") + *dtime;
    int mode = static_cast<int>(mob.num("dogshoot_switch"));
    const bool flips = (mode == 1 && count > mob.num("dogshoot_count_max")) ||
                       (mode == 2 && count > mob.num("dogshoot_count2_max"));
    // The excess over the limit is discarded, not carried into the next mode.
    mob.set("dogshoot_count", flips ? 0.0 : count);
    if (flips) {
        mode = mode == 1 ? 2 : 1;
        mob.set("dogshoot_switch", mode);
    }
    return mode;
}

}  // namespace tessera::mobs
