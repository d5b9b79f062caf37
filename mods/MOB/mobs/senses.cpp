/*
 * Turns a creature's stored fields into movement, looks and sound on its engine object, and
 * answers questions about its surroundings. The functions keep no state of their own: what must
 * last between calls is held on the Mob, such as "target_yaw" and "delay", which set_yaw writes
 * and do_turn uses up one step per call. Headings follow one convention, with yaw 0 along +z and x
 * moving by -sin, so yaw_to_pos and set_velocity agree. Functions that change looks read the
 * object's properties, alter the copy and write it back, leaving other properties alone.
 */
#include "mods/MOB/mobs/senses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/path/path.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/mob.h"

namespace tessera::mobs {

namespace {
constexpr double TWO_PI = 2 * std::numbers::pi;
}

double get_distance(std::optional<Vec3> a, std::optional<Vec3> b) {
    if (!a || !b) return 50;
    const Vec3 d = *a - *b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool check_for(const std::string& name, const Value& what) {
    if (what.is_string()) return what.as_string() == name;
    if (const Table* t = what.table_ptr())
        for (const auto& [k, v] : *t)
            if (v.is_string() && v.as_string() == name) return true;
    return false;
}

void mob_sound(Mob& mob, const std::string& sound) {
    if (sound.empty()) return;
    Server& s = mob.server();
    double pitch = mob.flag("child") ? 1.5 : 1.0;
    // A random shift of up to 0.05 either way keeps repeated sounds from being identical: a
    // child's pitch falls between 1.45 and 1.55.
    pitch += s.random().next(-10, 10) * 0.005;
    SoundParams params;
    params.object = mob.object().id();
    params.gain = 1.0;
    params.pitch = pitch;
    params.max_hear_distance = mob.get("sounds").get("distance").as_number(10);
    s.sounds().play(SimpleSound{.name = sound}, params, true);
}

Vec3 collision(Mob& mob) {
    Vec3 push{};
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return push;
    const Value& box = mob.get("collisionbox");
    // Entries 1 and 4 are the box's x bounds, so the reach is its width plus half a block: 0.25 +
    // 0.25 + 0.5 = 1 for the defaults.
    const double radius =
        box.get(Value(4)).as_number(0.25) - box.get(Value(1)).as_number(-0.25) + 0.5;
    for (const ObjectRef& o : mob.server().objects().objects_inside_radius(*pos, radius)) {
        if (o == mob.object()) continue;
        bool counts = o.is_player();
        if (!counts)
            if (const EntityDef* e = mob.server().registry().find_entity(o.get_entity_name()))
                counts = e->custom.contains("_cmi_is_mob");
        if (!counts) continue;
        // Each neighbour adds the horizontal offset from it to this creature, so the push points
        // away from it. One without a position adds nothing.
        const Vec3 op = o.get_pos().value_or(*pos);
        push.x += pos->x - op.x;
        push.z += pos->z - op.z;
    }
    return push;
}

void set_velocity(Mob& mob, double v) {
    const ObjectRef& obj = mob.object();
    // An order to stand also clears the vertical velocity and ignores pushes, unlike the normal
    // path below, which keeps the fall or jump speed.
    if (mob.is("order", "stand")) {
        obj.set_velocity({0, 0, 0});
        return;
    }
    const Vec3 push = mob.flag("pushable") ? collision(mob) : Vec3{};
    const double angle = obj.get_yaw().value_or(0) + mob.num("rotate");
    if (v > 0) {
        const std::string in = mob.text("standing_in");
        if (const NodeDef* def = mob.server().registry().find_node(in)) {
            const int viscosity = std::min(def->liquid_viscosity, 7);
            // Thick liquid divides forward speed by viscosity + 1, at most 8: a speed of 4 at
            // viscosity 1 becomes 2. Creatures whose `fly_in` names the liquid are not slowed.
            if (viscosity > 0 && !check_for(in, mob.get("fly_in"))) v /= viscosity + 1;
        }
    }
    const Vec3 old = obj.get_velocity().value_or(Vec3{});
    obj.set_velocity({-std::sin(angle) * v + push.x, old.y, std::cos(angle) * v + push.z});
}

double get_velocity(const Mob& mob) {
    const std::optional<Vec3> v = mob.object().get_velocity();
    if (!v) return 0;
    return std::sqrt(v->x * v->x + v->z * v->z);
}

double set_yaw(Mob& mob, double yaw, int delay) {
    // A NaN or infinite angle would spread into every later heading computed from this yaw, so it
    // becomes 0.
    if (!std::isfinite(yaw)) yaw = 0;
    if (delay <= 0) {
        mob.object().set_yaw(yaw);
        return yaw;
    }
    mob.set("target_yaw", yaw);
    mob.set("delay", delay);
    return yaw;
}

void do_turn(Mob& mob) {
    const double delay = mob.num("delay");
    if (delay <= 0) return;
    const ObjectRef& obj = mob.object();
    const double target = mob.num("target_yaw");
    double yaw = obj.get_yaw().value_or(0);
    // The last step takes the target itself, so rounding in the earlier steps cannot leave the
    // creature slightly off.
    if (delay == 1) {
        yaw = target;
    } else {
        // Turns the shorter way round, splitting what is left over the remaining steps. From 6.0
        // to 0.2 in two steps the gap is 5.8, more than half a turn, so the yaw rises by (6.28 -
        // 5.8) / 2 to about 6.24, and the next step lands on 0.2.
        const double d = std::abs(yaw - target);
        const double step = (d > std::numbers::pi ? TWO_PI - d : d) / delay;
        const bool wraps = d > std::numbers::pi;
        if (yaw > target) yaw += wraps ? step : -step;
        else yaw += wraps ? -step : step;
        if (yaw > TWO_PI) yaw -= TWO_PI;
        if (yaw < 0) yaw += TWO_PI;
    }
    mob.set("delay", delay - 1);
    obj.set_yaw(yaw);
}

double yaw_to_pos(Mob& mob, Vec3 target, double rot) {
    const Vec3 pos = mob.object().get_pos().value_or(target);
    const double dx = target.x - pos.x, dz = target.z - pos.z;
    // With the target straight above, below or at the creature there is no direction to compute,
    // and this quarter turn is used.
    double base = std::numbers::pi / 2;
    if (dx != 0 || dz != 0) {
        base = std::atan2(-dx, dz);
        if (base < 0) base += TWO_PI;
    }
    return set_yaw(mob, base + rot - mob.num("rotate"), static_cast<int>(rot));
}

void set_animation(Mob& mob, const std::string& name, bool force) {
    const Value& anim = mob.get("animation");
    if (!anim.is_table() || name.empty()) return;
    // Matches part of the name, so a running "walk2" satisfies a request for "walk" and is not
    // swapped for another variant on each call. "punch" and "shoot" skip this test and may draw a
    // new variant.
    if (!force && name != "punch" && name != "shoot" &&
        mob.current_animation.find(name) != std::string::npos)
        return;
    auto has = [&](const std::string& n) {
        return anim.has(Value(n + "_start")) && anim.has(Value(n + "_end"));
    };
    int variants = 0;
    // Holds the highest numbered variant, not a count. The draw below includes 0, which means the
    // plain name; if it falls on a name without a start and end, the current animation simply
    // stays.
    for (int i = 1; i <= 4; ++i)
        if (has(name + std::to_string(i))) variants = i;
    std::string chosen = name;
    if (variants > 0) {
        const int r = mob.server().random().next(0, variants);
        if (r > 0) chosen = name + std::to_string(r);
    }
    // Even a forced call does not restart the animation already playing.
    if (chosen == mob.current_animation || !has(chosen)) return;
    mob.current_animation = chosen;
    const double speed = anim.get(Value(chosen + "_speed"))
                             .as_number(anim.get("speed_normal").as_number(15));
    const Value& loop = anim.get(Value(chosen + "_loop"));
    // Loops unless the "_loop" field is explicitly false; an absent field means looping.
    mob.object().set_animation({anim.get(Value(chosen + "_start")).as_number(),
                                anim.get(Value(chosen + "_end")).as_number()},
                               speed, 0, !(loop.is_bool() && !loop.as_bool()));
}

bool line_of_sight(Server& server, Vec3 a, Vec3 b) {
    const Registry& reg = server.registry();
    for (const RayHit& hit : raycast(server.world(), server.objects(), a, b, true, false)) {
        if (hit.type != RayHit::Type::Node) continue;
        const NodeDef* def = reg.find_node(server.world().get_node(hit.under).name);
        // A block without a definition does not obstruct the view.
        if (def && def->walkable) return false;
    }
    return true;
}

bool flight_check(const Mob& mob) {
    const std::string in = mob.text("standing_in");
    const NodeDef* def = mob.server().registry().find_node(in);
    // An unknown block fails even when `fly_in` names it. After that `fly_in` comes first, so a
    // swimmer passes in its own liquid although the drawtype test would refuse it.
    if (!def) return false;
    if (check_for(in, mob.get("fly_in"))) return true;
    return def->drawtype != "airlike" && def->drawtype != "liquid" &&
           def->drawtype != "flowingliquid";
}

bool attempt_flight_correction(Mob& mob, bool override_) {
    if (flight_check(mob) && !override_) return true;
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos) return false;
    // The 27 cells read one by one in scan order (z, then y, then x): cheaper than a search
    // by names, which first matches every registered kind against them.
    const Value& fly_in = mob.get("fly_in");
    Server& s = mob.server();
    const Pos c = pos->round();
    std::vector<Pos> cells;
    for (int z = c.z - 1; z <= c.z + 1; ++z)
        for (int y = c.y - 1; y <= c.y + 1; ++y)
            for (int x = c.x - 1; x <= c.x + 1; ++x)
                if (check_for(s.world().def_at({x, y, z}).name, fly_in)) cells.push_back({x, y, z});
    if (cells.empty()) return false;
    // One fitting cell is picked at random, and the creature heads for it at speed 1, since the
    // direction is normalized.
    const Pos t = cells[s.random().next(0, static_cast<int>(cells.size()) - 1)];
    const Vec3 to = Vec3{double(t.x), double(t.y), double(t.z)} - *pos;
    mob.object().set_velocity(to.normalized());
    return true;
}

// Quarter marks are rounded down. With hp_max 10 they are 2, 5 and 7: health 2 is red, 5 orange, 7
// yellow and 8 green.
std::string tag_colour(double health, double hp_max) {
    const double q = hp_max / 4;
    if (health <= std::floor(q)) return "#FF0000";
    if (health <= std::floor(2 * q)) return "#FF6600";
    if (health <= std::floor(3 * q)) return "#FFFF00";
    return "#00FF00";
}

Value halved_box(const Value& box) {
    Value out = Value::table();
    for (size_t i = 1; i <= box.list_size(); ++i)
        out.push_back(box.get(Value(static_cast<double>(i))).as_number() / 2);
    return out;
}

void show_looks(Mob& mob) {
    auto props = mob.object().get_properties();
    if (!props) return;
    // Emptied first, so a creature without a texture table ends up with none.
    props->textures.clear();
    if (const Value& t = mob.get("textures"); t.is_table())
        for (size_t i = 1; i <= t.list_size(); ++i)
            props->textures.push_back(t.get(Value(static_cast<double>(i))).as_string());
    props->mesh = mob.text("mesh");
    const Value& size = mob.get("visual_size");
    // The depth repeats x, as the field holds only a width and a height.
    props->visual_size = {size.get("x").as_number(1), size.get("y").as_number(1),
                          size.get("x").as_number(1)};
    auto box = [](const Value& v, Box fallback) {
        if (v.list_size() < 6) return fallback;
        auto at = [&](int i) { return v.get(Value(i)).as_number(); };
        return Box{at(1), at(2), at(3), at(4), at(5), at(6)};
    };
    props->collisionbox = box(mob.get("collisionbox"), props->collisionbox);
    // Must follow the line above: a selection box with fewer than six entries falls back to the
    // collision box just set.
    props->selectionbox = box(mob.get("selectionbox"), props->collisionbox);
    mob.object().set_properties(*props);
}

void update_tag(Mob& mob) {
    auto props = mob.object().get_properties();
    if (!props) return;
    props->nametag = mob.text("nametag");
    props->nametag_color = tag_colour(mob.health(), mob.num("hp_max"));
    mob.object().set_properties(*props);
}

void effect(Server& server, Vec3 pos, int amount, const std::string& texture, double min_size,
            double max_size, double radius, double gravity, int glow, std::optional<bool> fall) {
    // The lowest vertical speed for a radius of 2: -2 when `fall` is unset, 0 when it is true, and
    // 2 when it is false, which leaves a single upward speed as the maximum is also 2.
    const double low = !fall ? -radius : (*fall ? 0 : radius);
    ParticleSpawnerDef def;
    def.amount = amount;
    def.time = 0.25;
    def.minpos = def.maxpos = pos;
    def.minvel = {-radius, low, -radius};
    def.maxvel = {radius, radius, radius};
    def.minacc = def.maxacc = {0, gravity, 0};
    def.minexptime = 0.1;
    def.maxexptime = 1;
    def.minsize = min_size;
    def.maxsize = max_size;
    def.texture = texture;
    def.glow = glow;
    server.particles().add_particlespawner(def);
}

}  // namespace tessera::mobs
