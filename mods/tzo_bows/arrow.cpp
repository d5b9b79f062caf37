// The arrow: its item, the model block that gives the arrow object its look, and the object's
// flight, hits, sticking, pickup and saved state.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/path/path.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/tzo_bows/tzo_bows.h"

namespace tessera::tzo_bows {

namespace {

// How far from the arrow's position `hit_step` looks for a target; the nearest candidate inside is
// taken, with no test of its collision box.
constexpr double HIT_RADIUS = 1.8;
constexpr double PICKUP_RADIUS = 1;
// An arrow that slows down without finding a block to stick in keeps two thirds of its velocity,
// at most once per cool-off: 30 becomes about 20.
constexpr double DEFLECTION = 0.6667;
constexpr double DEFLECTION_COOLOFF = 1.0;
// Below these speeds an axis counts as stopped, which `block_step` takes as a possible impact.
constexpr double STOP_HORIZONTAL = 0.0001;
constexpr double STOP_VERTICAL = 0.00001;

// The model's boxes in seventeenths of a cell, corners in either order.
// clang-format off
//                 x1    y1    z1    x2    y2    z2
const double kArrowBoxes[13][6] = {
    // shaft
    {-6.5, -1.5, -1.5, -4.5,  1.5,  1.5},
    {-4.5, -0.5, -0.5,  5.5,  0.5,  0.5},
    { 5.5, -1.5, -1.5,  6.5,  1.5,  1.5},
    // tip
    {-4.5,  2.5,  2.5, -3.5, -2.5, -2.5},
    {-8.5,  0.5,  0.5, -6.5, -0.5, -0.5},
    // fletching
    { 6.5,  1.5,  1.5,  7.5,  2.5,  2.5},
    { 7.5, -2.5,  2.5,  6.5, -1.5,  1.5},
    { 7.5,  2.5, -2.5,  6.5,  1.5, -1.5},
    { 6.5, -1.5, -1.5,  7.5, -2.5, -2.5},
    { 7.5,  2.5,  2.5,  8.5,  3.5,  3.5},
    { 8.5, -3.5,  3.5,  7.5, -2.5,  2.5},
    { 8.5,  3.5, -3.5,  7.5,  2.5, -2.5},
    { 7.5, -2.5, -2.5,  8.5, -3.5, -3.5},
};
// clang-format on

Value pos_value(Vec3 p) {
    // The counterpart of `read_pos`; both must use the same keys for saved arrows to load.
    Value v = Value::table();
    v.set("x", p.x);
    v.set("y", p.y);
    v.set("z", p.z);
    return v;
}

std::optional<double> finite_number(const Value& v) {
    // Saved data may hold anything, so infinities and NaN are treated like a missing value before
    // they can reach positions or timers.
    if (!v.is_number() || !std::isfinite(v.as_number())) return std::nullopt;
    return v.as_number();
}

// A table {x, y, z} of finite numbers.
std::optional<Vec3> read_pos(const Value& v) {
    if (!v.is_table()) return std::nullopt;
    auto x = finite_number(v.get("x")), y = finite_number(v.get("y")), z = finite_number(v.get("z"));
    // All or nothing: one bad coordinate discards the whole position.
    if (!x || !y || !z) return std::nullopt;
    return Vec3{*x, *y, *z};
}

// The horizontal unit direction (±x or ±z) nearest to the heading `yaw`.
Pos nearest_horizontal(double yaw) {
    const Vec3 d = yaw_to_dir(yaw);
    // On an exact tie the z axis wins.
    if (std::abs(d.x) > std::abs(d.z)) return {d.x > 0 ? 1 : -1, 0, 0};
    return {0, 0, d.z > 0 ? 1 : -1};
}

}  // namespace

void TzoBows::register_arrow() {
    Server& s = server();
    Registry& reg = s.registry();

    ItemDef item;
    item.name = std::string(ARROW);
    item.description = S("Arrow");
    item.inventory_image = "tzo_bows_arrow_inv.png";
    item.groups = {{"ammo", 1}, {"ammo_bow", 1}};
    reg.register_craftitem(std::move(item));

    NodeDef box;
    box.name = std::string(ARROW_BOX);
    box.drawtype = "nodebox";
    box.paramtype = "light";
    box.paramtype2 = "facedir";
    box.sunlight_propagates = true;
    box.is_ground_content = false;
    box.groups = {{"not_in_creative_inventory", 1}, {"dig_immediate", 3}};
    box.drop = DropSpec::nothing();
    box.node_placement_prediction = "";
    box.tiles = {Tile("tzo_bows_arrow.png^[transformFX"), Tile("tzo_bows_arrow.png^[transformFX"),
                 Tile("tzo_bows_arrow_back.png"),         Tile("tzo_bows_arrow_front.png"),
                 Tile("tzo_bows_arrow.png"),              Tile("tzo_bows_arrow.png^[transformFX")};
    box.node_box.type = "fixed";
    for (const auto& b : kArrowBoxes) {
        Box cells;
        for (int axis = 0; axis < 3; ++axis) {
            // The table gives corners in either order, so each axis is sorted first. For the
            // second tip box, y runs from 2.5 to -2.5 and becomes -0.147 to 0.147. Along x the
            // boxes span -8.5 to 8.5, which is exactly one cell.
            cells[axis] = std::min(b[axis], b[axis + 3]) / 17;
            cells[axis + 3] = std::max(b[axis], b[axis + 3]) / 17;
        }
        box.node_box.fixed.push_back(cells);
    }
    // The block exists only to be drawn as the object's `wield_item`. If it is ever constructed in
    // the world it logs an error and removes itself.
    box.on_construct = [&s](Pos pos) {
        s.log().error("[tzo_bows] Trying to construct tzo_bows:arrow_box at " +
                      pos_to_string(pos));
        s.world().remove_node(pos);
    };
    reg.register_node(std::move(box));

    EntityDef entity;
    entity.name = std::string(ARROW_ENTITY);
    ObjectProperties& p = entity.initial_properties;
    p.physical = true;
    // Blocks stop the arrow physically, but objects do not; hits on those come from the search in
    // `hit_step`.
    p.collide_with_objects = false;
    p.visual = "wielditem";
    p.wield_item = std::string(ARROW_BOX);
    p.textures = {std::string(ARROW_BOX)};
    p.visual_size = {0.4, 0.4, 0.4};
    p.collisionbox = {-0.19, -0.125, -0.19, 0.19, 0.125, 0.19};
    p.selectionbox = p.collisionbox;
    entity.make = [this] { return std::make_shared<Arrow>(*this); };
    reg.register_entity(std::move(entity));

    const std::vector<std::vector<std::string>> column = {
        {item_role("flint", "default:flint")},
        {item_role("stick", "default:stick")},
        {item_role("feather", "mobs_zq:feather")}};
    s.crafting().register_shaped(std::string(ARROW) + " 4", column);
}

// --- the arrow object --------------------------------------------------------------------------

void Arrow::on_step(double dtime, const MoveResult&) {
    // A step is either stuck or flying. `stuck_step` and `hit_step` return true once they have
    // removed the object, and nothing may touch it after that. `block_step` reads `lastpos`, so it
    // is skipped until one is known. `orient` is skipped on the step that sticks, so the arrow
    // keeps the angle it arrived with.
    const ObjectRef self = object();
    const std::optional<Vec3> at = self.get_pos();
    if (!at) return;
    const Vec3 pos = *at;
    if (stuck) {
        if (stuck_step(pos, dtime)) return;
    } else {
        if (hit_step(pos, dtime)) return;
        if (lastpos) block_step(pos);
        if (!stuck) orient();
    }
    // Updated last, so that `block_step` can compare the previous position with the current one.
    lastpos = pos;
}

bool Arrow::stuck_step(Vec3 pos, double dtime) {
    Server& s = bows_.server();
    const ObjectRef self = object();
    // The timers may be unset after loading; counting then starts from zero.
    stucktimer = stucktimer.value_or(0) + dtime;
    stuckrechecktimer = stuckrechecktimer.value_or(0) + dtime;
    if (*stucktimer > ARROW_TIMEOUT) {
        self.remove();
        return true;
    }
    // Looking up the block is done only now and then, not on every step. If the block that holds
    // the arrow is no longer walkable, for example because it was dug, the arrow drops as an item.
    // A block without a definition keeps holding it.
    if (*stuckrechecktimer > STUCK_RECHECK_TIME) {
        if (stuckin) {
            const NodeDef* def = s.registry().find_node(s.world().get_node(*stuckin).name);
            if (def && !def->walkable) {
                spawn_item(pos);
                return true;
            }
        }
        stuckrechecktimer = 0;
    }
    // The first player found settles the matter, whether the arrow is picked up or not. In
    // creative mode the arrow vanishes without adding an item.
    for (const ObjectRef& o : s.objects().objects_inside_radius(pos, PICKUP_RADIUS)) {
        if (!o.is_player()) continue;
        const std::string name = o.get_player_name();
        if (!bows_.creative(name)) {
            Inventory* inv = o.get_inventory();
            const ItemStack item{std::string(ARROW)};
            // A full main list leaves the arrow where it is.
            if (!inv || !inv->room_for_item("main", item)) return false;
            inv->add_item("main", item);
            SoundParams params;
            params.pos = pos;
            params.max_hear_distance = 16;
            params.gain = 1.0;
            s.sounds().play(SimpleSound{.name = "item_drop_pickup"}, params, true);
        }
        self.remove();
        return true;
    }
    return false;
}

bool Arrow::hit_step(Vec3 pos, double dtime) {
    Server& s = bows_.server();
    const ObjectRef self = object();
    // Counted down here because this runs on every flying step; `block_step` only tests it and
    // sets it again.
    if (deflection_cooloff > 0) deflection_cooloff -= dtime;
    ObjectRef target;
    double best = 0;
    for (const ObjectRef& o : s.objects().objects_inside_radius(pos, HIT_RADIUS)) {
        // The shooter is never a target, so an arrow does not hit its owner on leaving the bow.
        if (o == shooter || o == self) continue;
        if (!o.is_player()) {
            const EntityDef* kind = s.registry().find_entity(o.get_entity_name());
            // Only the presence of the key marks a creature; its value is not looked at. Dropped
            // items and other objects without it are passed through.
            if (!kind || !kind->custom.contains("_cmi_is_mob")) continue;
        }
        const double d = pos.distance(o.get_pos().value_or(pos));
        // The first candidate is always taken, since `best` has no meaning until then.
        if (!target.is_valid() || d < best) {
            target = o;
            best = d;
        }
    }
    if (!target.is_valid()) return false;
    // A target with no health left takes no punch, but still uses up the arrow.
    if (target.get_hp() > 0) {
        const Vec3 to = target.get_pos().value_or(pos);
        // Because the search is a sphere, it can reach through a wall. The ray to the target
        // checks this: a walkable or unknown block met before the target destroys the arrow
        // without damage, while other objects and blocks like plants that are not walkable are
        // ignored. Stopping at the target relies on hits coming in order along the ray.
        for (const RayHit& hit : raycast(s.world(), s.objects(), pos, to, true, false)) {
            if (hit.type == RayHit::Type::Object) {
                if (hit.object_id == target.id()) break;
                continue;
            }
            const NodeDef* def = s.registry().find_node(s.world().get_node(hit.under).name);
            if (!def || def->walkable) {
                self.remove();
                return true;
            }
        }
        // The critical flag only adds particles here; it does not change `damage`.
        if (is_critical) damage_particles(pos);
        ToolCapabilities caps;
        caps.full_punch_interval = 1.0;
        // The clamp keeps the value inside the range of `int`, where the cast is defined.
        // Fractions are cut off, so 4.7 deals 4.
        caps.damage_groups = {{"fleshy", static_cast<int>(std::clamp(damage, -1e9, 1e9))}};
        // Only the shooter hears this sound, and only when one player hits another.
        if (target.is_player() && shooter.is_valid() && shooter.is_player()) {
            SoundParams params;
            params.to_player = shooter.get_player_name();
            params.gain = 0.1;
            s.sounds().play(SimpleSound{.name = "tzo_bows_hit_player"}, params, true);
        }
        target.punch(self, 1.0, caps, std::nullopt);
    }
    self.remove();
    return true;
}

// Decides whether a flying arrow has struck a block, and otherwise slows it in liquid. A collision
// shows as a velocity component near zero. That can also happen in free flight, so the
// neighbouring cell is checked before the arrow sticks.
void Arrow::block_step(Vec3 pos) {
    Server& s = bows_.server();
    const ObjectRef self = object();
    Vec3 v = self.get_velocity().value_or(Vec3{});
    const Pos cell = pos.round();
    if (std::abs(v.x) < STOP_HORIZONTAL || std::abs(v.z) < STOP_HORIZONTAL ||
        std::abs(v.y) < STOP_VERTICAL) {
        Pos dir;
        if (std::abs(v.y) < STOP_VERTICAL)
            dir = lastpos->y < pos.y ? Pos{0, 1, 0} : Pos{0, -1, 0};
        else
            dir = nearest_horizontal(self.get_yaw().value_or(0) - YAW_OFFSET);
        const Pos in = cell + dir;
        const Node node = s.world().get_node(in);
        const NodeDef* def = s.registry().find_node(node.name);
        // Only a known, walkable block other than "ignore" can hold an arrow. Otherwise it flies
        // on, slowed if the cool-off has run out; without the cool-off the slowing would repeat on
        // each step.
        if (!def || !def->walkable || node.name == "ignore") {
            stuckin.reset();
            if (deflection_cooloff <= 0) {
                self.set_velocity(v * DEFLECTION);
                deflection_cooloff = DEFLECTION_COOLOFF;
            }
            return;
        }
        // The cell of the block is remembered, not the arrow's own, because `stuck_step` watches
        // that block.
        stuckin = in;
        stuck = true;
        stucktimer = 0;
        stuckrechecktimer = 0;
        self.set_velocity({});
        // Acceleration has to be cleared as well, or it would set the stuck arrow moving again.
        self.set_acceleration({});
        return;
    }
    const NodeDef* def = s.registry().find_node(s.world().get_node(cell).name);
    if (!def || !def->is_liquid()) return;
    viscosity = def->liquid_viscosity;
    // Viscosity 1 keeps 0.88 of the horizontal velocity per step and viscosity 7 keeps 0.28. From
    // 9 upwards the floor of 0.1 applies, so the factor cannot reach zero or turn negative.
    // Vertical velocity is left alone.
    const double factor = std::max(0.1, 0.98 - 0.1 * viscosity);
    if (std::abs(v.x) > 0.001) v.x *= factor;
    if (std::abs(v.z) > 0.001) v.z *= factor;
    self.set_velocity(v);
}

void Arrow::orient() {
    const ObjectRef self = object();
    const Vec3 v = self.get_velocity().value_or(Vec3{});
    // The horizontal part is the sum of |x| and |z|. Velocity (10, 10, 0) gives a pitch of about
    // 0.785, and (10, -10, 0) gives -0.785. The pitch goes into the z rotation because the model
    // lies along its x axis.
    const double pitch = -std::atan2(-v.y, std::abs(v.x) + std::abs(v.z));
    self.set_rotation({0, dir_to_yaw(v) + YAW_OFFSET, pitch});
}

void Arrow::damage_particles(Vec3 pos) const {
    ParticleSpawnerDef d;
    d.amount = 15;
    d.time = 0.1;
    d.minpos = pos - Vec3{0.5, 0.5, 0.5};
    d.maxpos = pos + Vec3{0.5, 0.5, 0.5};
    d.minvel = {-0.1, -0.1, -0.1};
    d.maxvel = {0.1, 0.1, 0.1};
    d.minexptime = 1;
    d.maxexptime = 2;
    d.minsize = d.maxsize = 1.5;
    d.collisiondetection = false;
    d.vertical = false;
    d.texture = "tzo_particles_crit.png^[colorize:#bc7a57:127";
    bows_.server().particles().add_particlespawner(d);
}

// The arrow object is removed in every case, even if no item could be created. The item starts at
// rest and takes over the arrow's yaw.
void Arrow::spawn_item(Vec3 pos) {
    Server& s = bows_.server();
    const ObjectRef self = object();
    if (!bows_.creative("")) {
        const ObjectRef item = s.objects().spawn_item(pos, ItemStack{std::string(ARROW)});
        if (item.is_valid()) {
            item.set_velocity({});
            item.set_yaw(self.get_yaw().value_or(0));
        }
    }
    self.remove();
}

bool Arrow::on_punch(const ObjectRef&, double, const ToolCapabilities&, Vec3, int) {
    // Brings the recheck forward: the next step passes the threshold and looks at the block at
    // once.
    if (stuck) stuckrechecktimer = STUCK_RECHECK_TIME;
    return true;
}

std::string Arrow::get_staticdata(StaticReason) {
    Value t = Value::table();
    if (lastpos) t.set("lastpos", pos_value(*lastpos));
    if (startpos) t.set("startpos", pos_value(*startpos));
    t.set("damage", damage);
    t.set("is_critical", is_critical);
    t.set("stuck", stuck);
    if (stuckin) t.set("stuckin", pos_value(Vec3(*stuckin)));
    // Saves the moment the arrow got stuck, not the time elapsed, so time spent unloaded counts as
    // well. Stuck for 20 seconds at game time 1000 saves 980; loaded at 1050, the timer reads 70.
    // An unset timer is saved as if the full timeout had passed.
    if (stuck)
        t.set("stuckstarttime",
              bows_.server().clocks().game_time - stucktimer.value_or(ARROW_TIMEOUT));
    // A shooter is kept by name, and only if it is a player; any other shooter is forgotten on
    // saving.
    if (shooter.is_valid() && shooter.is_player())
        t.set("shootername", shooter.get_player_name());
    return serialize(t);
}

void Arrow::on_activate(const std::string& staticdata, double) {
    const ObjectRef self = object();
    // Set before the data is read, so that new arrows, which may carry no readable state and
    // return early below, get it too.
    self.set_armor_groups({{"immortal", 1}});
    const std::optional<Value> read = deserialize(staticdata);
    if (!read || !read->is_table()) return;
    const Value& t = *read;
    Server& s = bows_.server();
    stuck = t.get("stuck").is_bool() && t.get("stuck").as_bool();
    if (stuck) {
        if (auto start = finite_number(t.get("stuckstarttime"))) {
            // An arrow whose time ran out while it was unloaded is removed here, before its first
            // step.
            stucktimer = s.clocks().game_time - *start;
            if (*stucktimer > ARROW_TIMEOUT) {
                self.remove();
                return;
            }
        }
        // The block may have changed in the meantime, so the first step after loading checks it
        // again.
        stuckrechecktimer = STUCK_RECHECK_TIME;
        if (auto in = read_pos(t.get("stuckin"))) stuckin = in->round();
    }
    lastpos = read_pos(t.get("lastpos"));
    startpos = read_pos(t.get("startpos"));
    // Missing or malformed damage falls back to 1, so such an arrow still hurts a little.
    damage = finite_number(t.get("damage")).value_or(1);
    is_critical = t.get("is_critical").is_bool() && t.get("is_critical").as_bool();
    const Value& name = t.get("shootername");
    shooter = name.is_string() ? s.objects().find_player(name.as_string()) : ObjectRef{};
}

}  // namespace tessera::tzo_bows
