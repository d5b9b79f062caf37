// A melee fighter that cannot simply run at its target: noticing that it is stuck, lost sight
// or stands at another height, asking the path search for a route, and, where its kind and the
// griefing setting allow, digging a doorway or building itself up.
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/path/path.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/states.h"

namespace tessera::mobs {

namespace {

constexpr double STUCK_TIME = 3;  // without progress, not on a route: search
constexpr double PATH_TIME = 10;  // without progress on a route: search again
constexpr int SEARCH_DISTANCE = 16;

double half_up(double v) {
    return std::floor(v + 0.5);
}

Value cell_value(Pos p) {
    return Value(Table{{"x", p.x}, {"y", p.y}, {"z", p.z}});
}

// Writes a cell into a record that holds one already ({x, y, z} and nothing else); false for
// any other record.
bool rewrite_cell(Value& record, Pos p) {
    if (!record.is_table()) return false;
    Table& t = record.as_table();
    if (t.size() != 3) return false;
    static const Value X("x"), Y("y"), Z("z");
    const auto x = t.find(X), y = t.find(Y), z = t.find(Z);
    if (x == t.end() || y == t.end() || z == t.end()) return false;
    x->second = p.x;
    y->second = p.y;
    z->second = p.z;
    return true;
}

// The record's `way` becomes the list of the route's cells (empty without one). A search runs
// again and again while a creature closes in, and the routes mostly keep their length: the
// cell records already there are written over rather than made anew.
void write_way(Value& path, const std::optional<std::vector<Pos>>& route) {
    const size_t n = route ? route->size() : 0;
    Value& way = path[Value("way")];
    if (!way.is_table()) way = Value::table();
    Table& t = way.as_table();
    // Whatever lies outside 1..n goes.
    for (auto it = t.begin(); it != t.end();) {
        const double i = it->first.is_number() ? it->first.as_number() : 0;
        if (i >= 1 && i <= static_cast<double>(n) && i == std::floor(i))
            ++it;
        else
            it = t.erase(it);
    }
    for (size_t i = 0; i < n; ++i) {
        Value& cell = t[Value(static_cast<double>(i + 1))];
        if (!rewrite_cell(cell, (*route)[i])) cell = cell_value((*route)[i]);
    }
}

// Sets `following` of the path record false a second later, if the creature is still there.
void stop_following_later(Mob& mob) {
    const ObjectRef self = mob.object();
    mob.server().env().after(1, [self] {
        if (auto* m = dynamic_cast<Mob*>(self.entity()))
            m->own_field("path").set(Value("following"), false);
    });
}

// A block that holds items or belongs to someone: digging it would drop only the block
// itself and its contents would be lost, so a digger leaves it standing.
bool keeps_belongings(const World& world, Pos cell) {
    const NodeMeta* meta = world.find_meta(cell);
    if (!meta) return false;
    if (!meta->get_string("owner").empty()) return true;
    const Inventory& inv = meta->inventory();
    for (const std::string& list : inv.list_names())
        if (!inv.is_empty(list)) return true;
    return false;
}

bool dig(Mob& mob, Pos cell) {
    Server& s = mob.server();
    if (s.routines().is_protected(cell, "")) return false;
    const std::string name = node_ok(s, cell, "air");
    if (name == "air" || name == "ignore") return false;
    const NodeDef* def = s.registry().find_node(name);
    if (!def || def->group("level") != 0 || def->group("unbreakable") != 0 ||
        def->group("liquid") != 0 || keeps_belongings(s.world(), cell))
        return false;
    s.world().set_node(cell, Node{"air"});
    s.objects().spawn_item(Vec3{double(cell.x), double(cell.y), double(cell.z)}, ItemStack(name));
    return true;
}

// After a failed search: up toward a higher target, else a doorway ahead.
void dig_or_build(Mob& mob, Vec3 s, bool goal_higher) {
    Server& server = mob.server();
    const Pos cell = s.round();
    if (goal_higher) {
        const NodeDef* in = server.registry().find_node(mob.text("standing_in"));
        if (!server.routines().is_protected(cell, "") && in &&
            (in->buildable_to || in->group("liquid") != 0))
            server.world().set_node(cell, Node{mob.mobs().fallback_node});
        const double top = mob.get("collisionbox").get(Value(5)).as_number(0.25);
        dig(mob, cell + Pos{0, static_cast<int>(std::ceil(top)) + 1, 0});
        mob.object().set_pos(s + Vec3{0, 2, 0});
        return;
    }
    const double yaw = mob.object().get_yaw().value_or(0);
    const Pos ahead = Vec3{s.x - std::sin(yaw), s.y, s.z + std::cos(yaw)}.round();
    dig(mob, ahead);
    dig(mob, ahead + Pos{0, 1, 0});
}

}  // namespace

int path_jump(const Mob& mob) {
    const double jump_height = mob.num("jump_height");
    if (mob.flag("jump") && jump_height >= 4)
        return std::min(static_cast<int>(std::ceil(jump_height / 4)), 4);
    return mob.num("stepheight") > 0.5 ? 1 : 0;
}

int path_drop(const Mob& mob) {
    const double fear = mob.num("fear_height");
    return fear != 0 ? static_cast<int>(fear) : 6;
}

void smart_mobs(Mob& mob, Vec3 s, Vec3 p, double dtime) {
    Server& server = mob.server();
    Mobs& mobs = mob.mobs();
    // Changed in place: the record holds the last route, and a copy each step cost more than
    // the rest of the fighter's step.
    Value& path = mob.own_field("path");
    Value& last = path["lastpos"];
    double stuck = path.get("stuck_timer").as_number(0);
    if (std::abs(last.get("x").as_number(0) - s.x) + std::abs(last.get("z").as_number(0) - s.z) <
        0.5)
        stuck += dtime;
    else
        stuck = 0;
    if (!last.is_table()) last = Value::table();
    last.set(Value("x"), s.x);
    last.set(Value("y"), s.y);
    last.set(Value("z"), s.z);
    const bool following = path.get("following").truthy();
    const bool sight = !line_of_sight(server.world(), s + Vec3{0, 0.5, 0}, p + Vec3{0, 1.5, 0});
    bool search = false;
    if (!sight && mobs.los_switcher) {
        search = true;
        mobs.los_switcher = false;
    } else if (sight && !mobs.los_switcher) {
        mobs.los_switcher = true;
        stop_following_later(mob);
    }
    if ((stuck > STUCK_TIME && !following) || (stuck > PATH_TIME && following)) {
        search = true;
        stuck = 0;
        if (sight) stop_following_later(mob);
    }
    if (std::abs(s.y - p.y) > mob.num("stepheight")) {
        if (mobs.height_switcher) {
            search = true;
            mobs.height_switcher = false;
        } else {
            search = false;
            mobs.height_switcher = true;
        }
    }
    path.set(Value("stuck_timer"), stuck);
    if (!search) return;

    s.x = half_up(s.x);
    s.z = half_up(s.z);
    if (const std::optional<Pos> floor = line_of_sight(server.world(), s, s - Vec3{0, 4, 0}))
        s.y = floor->y + 1;
    const Vec3 target = mob.attack.get_pos().value_or(p);
    const Vec3 goal{half_up(target.x), half_up(target.y), half_up(target.z)};
    const std::optional<std::vector<Pos>> way = find_path(
        server.world(), s, goal, SEARCH_DISTANCE, path_jump(mob), path_drop(mob), "Dijkstra");
    write_way(path, way);
    mob.set("state", "");
    if (mob.attack.is_valid()) do_attack(mob, mob.attack);
    if (!way) {
        mob.own_field("path").set(Value("following"), false);
        if (mob.num("pathfinding") == 2 && mobs.settings.mobs_griefing)
            dig_or_build(mob, s, goal.y > s.y);
        mob.own_field("path").set(Value("stuck_timer"), 1);
        return;
    }
    mob.own_field("path").set(Value("following"), true);
    if (goal.y > s.y && !mob.flag("fly")) {
        do_jump(mob);
        return;
    }
    mob_sound(mob, mob.get("sounds").get(mob.attack.is_valid() ? "war_cry" : "random").as_string());
    set_velocity(mob, mob.num("walk_velocity"));
}

}  // namespace tessera::mobs
