/*
 * Moves a cart along rails. A punch only stores a push in velocity and punched; the next step adds
 * it to the real velocity, picks the rail ahead, works out speed and acceleration in a StepState
 * and writes them back. Between cells the engine carries the cart by itself, so most of a step's
 * work runs once per cell, tracked by old_pos, old_dir and old_switch. The rest handles riders,
 * picked up items, the looping sound, saving, and registration of the item and the entity.
 */
#include "mods/carts/cart.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/player_api/player_api.h"

namespace tessera::carts {

namespace {

// A whole number from 0, as a saved rail kind must be.
std::optional<int> read_railtype(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    const double n = v.as_number();
    // Written as a negated range so that NaN fails as well. The upper bound keeps the cast to int
    // defined, and the floor test turns away fractions such as 2.5.
    if (!(n >= 0 && n <= std::numeric_limits<int>::max()) || std::floor(n) != n)
        return std::nullopt;
    return static_cast<int>(n);
}

// Three components, each -1, 0 or 1.
std::optional<RailDir> read_dir(const Value& v) {
    // All or nothing: one missing or odd component rejects the direction, and on_activate then
    // keeps the old_dir it has.
    if (!v.is_table()) return std::nullopt;
    double c[3];
    const char* keys[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const Value& part = v.get(keys[i]);
        if (!part.is_number()) return std::nullopt;
        c[i] = part.as_number();
        if (c[i] != -1 && c[i] != 0 && c[i] != 1) return std::nullopt;
    }
    return RailDir{c[0], c[1], c[2]};
}

// Adds the item to the puncher's main list (what does not fit drops at `at`), unless the
// creative query holds for them and the list already has one.
void give_back(Server& s, const ObjectRef& puncher, const std::string& item, Vec3 at) {
    Inventory* inv = puncher.get_inventory();
    if (!inv) return;
    const ItemStack stack(item);
    // A creative player who already holds a cart gets no second one, so picking carts up does not
    // fill the inventory.
    if (s.routines().is_creative_enabled(puncher.get_player_name()) &&
        inv->contains_item("main", stack))
        return;
    const ItemStack left = inv->add_item("main", stack);
    if (!left.empty()) s.objects().spawn_item(at, left);
}

}  // namespace

// Working copy of the motion for one step. Helpers change it and set update_vel or update_pos, and
// finish writes only what is flagged; acceleration is written in any case. ctrl points at a local
// of rail_on_step, so it must not be kept beyond the step, and it is null without a driver who can
// be found.
struct Cart::StepState {
    Vec3 pos, vel, acc;
    RailDir n;
    bool update_vel = false, update_pos = false;
    bool changed = false;
    const PlayerControls* ctrl = nullptr;
};

void Cart::on_activate(const std::string& staticdata, double) {
    object().set_armor_groups({{"immortal", 1}});
    // Only text that starts like a serialized table is read; a new cart with other data keeps its
    // defaults.
    if (staticdata.rfind("return", 0) != 0) return;
    const std::optional<Value> data = deserialize(staticdata);
    if (!data || !data->is_table()) return;
    railtype = read_railtype(data->get("railtype"));
    if (auto dir = read_dir(data->get("old_dir"))) old_dir = *dir;
}

// Saves the rail kind and the last direction only. Driver, attached items and a pending push are
// not written, so a reloaded cart starts without them.
std::string Cart::get_staticdata(StaticReason) {
    Value t = Value::table();
    if (railtype) t["railtype"] = *railtype;
    Value dir = Value::table();
    dir["x"] = old_dir.x;
    dir["y"] = old_dir.y;
    dir["z"] = old_dir.z;
    t["old_dir"] = std::move(dir);
    return serialize(t);
}

// Toggles for the driver, boards when the seat is free, and does nothing for a third player.
void Cart::on_rightclick(const ObjectRef& clicker) {
    if (!clicker.is_player()) return;
    const std::string name = clicker.get_player_name();
    if (name == driver) {
        // Cleared before detaching, so that on_detach_child finds no driver and returns at once if
        // the detaching calls it. take_back keeps the same order.
        driver.clear();
        carts_.manage_attachment(clicker, {});
    } else if (driver.empty()) {
        driver = name;
        carts_.manage_attachment(clicker, object());
        if (auto* model = carts_.game().find<player_api::PlayerApi>())
            model->set_animation(clicker, "stand", std::nullopt);
    }
}

void Cart::on_detach_child(const ObjectRef& child) {
    if (driver.empty() || child.get_player_name() != driver) return;
    driver.clear();
    carts_.manage_attachment(child, {});
}

bool Cart::on_punch(const ObjectRef& puncher, double time_from_last_punch,
                    const ToolCapabilities& tool_caps, Vec3, int) {
    Server& s = carts_.server();
    const ObjectRef self = object();
    const std::optional<Vec3> pos = self.get_pos();
    if (!pos) return true;
    const Vec3 vel = self.get_velocity().value_or(Vec3{});
    // The rail kind is read again when it is unknown or the cart stands still; a moving cart keeps
    // the kind it started on.
    if (!railtype || vel == Vec3{})
        railtype =
            s.registry().item_group(s.world().get_node(pos->round()).name, "connect_to_raillike");

    // A punch by anything but a player pushes along the last direction at a fixed speed of 2, with
    // no regard to timing.
    if (!puncher.is_player()) {
        const RailTurn t = carts_.get_rail_direction(*pos, old_dir, nullptr, 0, railtype);
        if (t.dir == RailDir{}) return true;
        velocity = t.dir * 2;
        punched = true;
        return true;
    }
    if (puncher.get_player_control().sneak) {
        take_back(puncher);
        return true;
    }
    // On level track one of x and z is zero, so the sum is the signed speed. The limit holds for
    // the driver alone; a punch from someone else still pushes.
    if (puncher.get_player_name() == driver && std::abs(vel.x + vel.z) > carts_.punch_speed_max)
        return true;

    RailDir push = carts_.velocity_to_dir(puncher.get_look_dir());
    // Only the horizontal look counts, so looking down at the cart still pushes it forward.
    push.y = 0;
    const RailTurn t = carts_.get_rail_direction(*pos, push, nullptr, 0, railtype);
    if (t.dir == RailDir{}) return true;

    // The negated tests also catch NaN: a bad interval becomes 1, and a bad time counts as a full
    // wait.
    double interval = tool_caps.full_punch_interval;
    if (!(interval > 0)) interval = 1;
    double since = time_from_last_punch;
    if (!(since >= 0)) since = interval;
    // The push grows with the wait up to 2. With an interval of 1, a punch after 0.5 s gives 1,
    // and one after 3 s gives 2.
    const double f = 2 * std::min(since, interval) / interval;
    velocity = t.dir * f;
    old_dir = t.dir;
    punched = true;
    return true;
}

void Cart::take_back(const ObjectRef& puncher) {
    Server& s = carts_.server();
    const ObjectRef self = object();
    if (sound_handle) {
        s.sounds().stop(sound_handle);
        sound_handle = 0;
    }
    if (!driver.empty()) {
        if (old_pos) self.set_pos(*old_pos);
        // By name: the driver may have left, and then the lookup finds nobody.
        const ObjectRef rider = s.objects().find_player(driver);
        driver.clear();
        carts_.manage_attachment(rider, {});
    }
    // Undoes collect_items: without turning physics back on, the items would stay switched off
    // after the cart is gone. An object whose entity is no longer a dropped item is only detached.
    for (const ObjectRef& item : attached_items) {
        item.set_detach();
        if (auto* dropped = dynamic_cast<DroppedItem*>(item.entity())) dropped->enable_physics();
    }
    attached_items.clear();
    // Must come before remove, since the cart's position is where a cart that does not fit is
    // dropped.
    give_back(s, puncher, std::string(Carts::CART), self.get_pos().value_or(Vec3{}));
    self.remove();
}

void Cart::on_step(double dtime, const MoveResult& moveresult) {
    rail_on_step(dtime, moveresult.motion_time);
    // A rail's own handler runs inside rail_on_step and may remove the cart; no sound may be
    // started for it then.
    if (!object().is_valid()) return;
    rail_sound(dtime);
}

// Order matters here: apply the push, leave early if the cell is already handled, correct the
// position, choose the next rail, then stop or run, cap the speed and write back. The old_ fields
// are updated only after run has compared against them.
void Cart::rail_on_step(double dtime, double moved) {
    const ObjectRef self = object();
    const std::optional<Vec3> at = self.get_pos();
    if (!at) return;
    StepState st;
    st.pos = *at;
    st.vel = self.get_velocity().value_or(Vec3{});
    st.acc = self.get_acceleration().value_or(Vec3{});
    const bool push = punched;
    if (push) {
        st.vel += velocity;
        self.set_velocity(st.vel);
        // Levels the remembered direction, so that a push from a slope is compared as horizontal
        // travel.
        old_dir.y = 0;
    } else if (st.vel == Vec3{}) {
        return;
    }
    RailDir d = carts_.velocity_to_dir(st.vel);
    const bool same = d == old_dir;
    // Each cell once: in between, the platform carries the cart by velocity and acceleration.
    if (old_pos && !push && same && st.pos.round() == old_pos->round()) return;

    PlayerControls controls;
    if (!driver.empty()) {
        const ObjectRef rider = carts_.server().objects().find_player(driver);
        if (rider.is_valid()) {
            controls = rider.get_player_control();
            st.ctrl = &controls;
        }
    }
    bool stop_wiggle = false;
    if (old_pos && same) {
        // Distance covered under constant acceleration, v*t + a*t*t/2. With t 0.1, speed 4 and
        // acceleration 2 it is 0.1 * (4 + 0.1) = 0.41. The pathfinder gets it as the way to
        // retrace from old_pos; a result replaces position and direction before the next rail is
        // chosen.
        const double distance = moved * (st.vel.length() + 0.5 * moved * st.acc.length());
        if (auto fix = carts_.pathfinder(st.pos, *old_pos, old_dir, distance, st.ctrl, old_switch,
                                         railtype)) {
            st.pos = fix->pos;
            st.update_pos = true;
            d = fix->dir;
        }
    } else if (old_pos && old_dir.y != 1 && !push) {
        // Friction turned the cart round on level or falling track.
        stop_wiggle = true;
    }

    const RailTurn turn = carts_.get_rail_direction(st.pos, d, st.ctrl, old_switch, railtype);
    st.n = turn.dir;
    st.changed = st.n != old_dir;
    if (stop_wiggle || st.n == RailDir{})
        stop(st, stop_wiggle);
    else
        run(st);
    limit_speed(st);

    self.set_acceleration(st.acc);
    // The rounded cell is what the early return above compares with, so this cell is not worked on
    // again until the cart leaves it, turns or is pushed.
    old_pos = Vec3(st.pos.round());
    // A stopped cart keeps its last direction, which finish uses for the yaw and a later punch by
    // a non-player for its push.
    if (st.n != RailDir{} && !stop_wiggle) old_dir = st.n;
    old_switch = turn.switch_value;
    // Also sets update_vel, so a pushed step goes on to finish.
    if (push) collect_items(st);
    if (!st.update_vel && !st.update_pos) {
        call_rail_handler(dtime);
        return;
    }
    finish(st, dtime);
}

// Chooses where the cart comes to rest. Off the rails it returns to the last cell, if there is
// one; at the end of a track it takes the middle of its cell; after friction turned it round it
// stays where it is along the track and only its height is rounded, such as 4.6 to 5.
void Cart::stop(StepState& st, bool stop_wiggle) {
    st.vel = {};
    const Pos cell = st.pos.round();
    if (!carts_.is_rail(cell, railtype) && old_pos)
        st.pos = *old_pos;
    else if (!stop_wiggle)
        st.pos = Vec3(cell);
    else
        st.pos.y = std::floor(st.pos.y + 0.5);
    st.update_vel = st.update_pos = true;
    st.acc = {};
}

void Cart::run(StepState& st) {
    const RailDir& n = st.n;
    if (st.changed) {
        // Turns the speed into the new direction without loss: (0, 0, -5) with n (1, 0, 0) becomes
        // (5, 0, 0). On a slope the vertical part gets the same amount.
        st.vel = n * std::abs(st.vel.x + st.vel.z);
        st.update_vel = true;
        // Entering or leaving a slope starts from the middle of the cell, so that the climb lines
        // up with the rail.
        if (n.y != old_dir.y) {
            st.pos = Vec3(st.pos.round());
            st.update_pos = true;
        }
    }
    // Back onto the middle of the rail across the direction of travel.
    const auto centre = [&st](double& c) {
        // Rail middles lie on whole numbers. 3.3 moves to 3 and 3.8 to 4, while a centred cart is
        // left alone and causes no position update.
        if (std::floor(c) == c) return;
        c = std::floor(c + 0.5);
        st.update_pos = true;
    };
    if (n.z != 0)
        centre(st.pos.x);
    else if (n.x != 0)
        centre(st.pos.z);

    // Acceleration along the travel direction: -4 uphill, 4 downhill, 0 on the level.
    double a = -4 * n.y;
    const std::string rail = carts_.server().world().get_node(st.pos.round()).name;
    auto params = carts_.railparams.find(rail);
    const std::optional<double> rail_acc =
        params != carts_.railparams.end() ? params->second.acceleration : std::nullopt;
    // A rail with its own acceleration replaces both braking and friction; zero counts as having
    // none. Uphill with the brake held gives -4 - 3 = -7, and rolling on the level gives -0.4.
    if (rail_acc && *rail_acc != 0)
        a += *rail_acc;
    else if (st.ctrl && st.ctrl->down)
        a -= 3;
    else
        a -= 0.4;
    // Scaled by direction, so a negative value slows the cart whichever way it goes. Downhill with
    // n (1, -1, 0) and a 3.6 gives (3.6, -3.6, 0).
    st.acc = n * a;
}

// Caps each axis by itself and drops the acceleration there, or the engine would push past the
// limit again before the next cell. With a limit of 7, an x speed of -9 becomes -7.
void Cart::limit_speed(StepState& st) {
    const double max = carts_.speed_max;
    double* v[3] = {&st.vel.x, &st.vel.y, &st.vel.z};
    double* a[3] = {&st.acc.x, &st.acc.y, &st.acc.z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(*v[i]) <= max) continue;
        *v[i] = Carts::get_sign(*v[i]) * max;
        *a[i] = 0;
        st.update_vel = true;
    }
}

void Cart::collect_items(StepState& st) {
    const ObjectRef self = object();
    for (const ObjectRef& o : carts_.server().objects().objects_inside_radius(st.pos, 1)) {
        auto* item = dynamic_cast<DroppedItem*>(o.entity());
        // Items with physics already off are skipped, so one that rides in a cart is not taken
        // twice.
        if (!item || !item->physics_enabled()) continue;
        item->disable_physics();
        o.set_attach(self, "", Vec3{}, Vec3{});
        attached_items.push_back(o);
    }
    // The push is used up here; left set, it would be added again on the next step.
    punched = false;
    st.update_vel = true;
}

void Cart::finish(StepState& st, double dt) {
    const ObjectRef self = object();
    // old_dir already holds the new direction at this point, or the last one if the cart stopped.
    // Facing +z is 0, and x wins when both x and z are set.
    double yaw = 0;
    if (old_dir.x < 0)
        yaw = 0.5 * std::numbers::pi;
    else if (old_dir.x > 0)
        yaw = 1.5 * std::numbers::pi;
    else if (old_dir.z < 0)
        yaw = std::numbers::pi;
    self.set_yaw(yaw);
    // The animation is held on a single frame: 1 going down, 2 going up, 0 on the level.
    const double frame = st.n.y == -1 ? 1 : st.n.y == 1 ? 2 : 0;
    self.set_animation({frame, frame}, 1, 0);
    if (st.update_vel) self.set_velocity(st.vel);
    if (st.update_pos) {
        if (st.changed)
            self.set_pos(st.pos);
        else
            self.move_to(st.pos, true);
    }
    call_rail_handler(dt);
}

void Cart::call_rail_handler(double dt) {
    // Reads the position afresh because finish may just have moved the cart onto another rail.
    // Callers do nothing more with the cart afterwards, as the handler is free to change it.
    const std::optional<Vec3> pos = object().get_pos();
    if (!pos) return;
    const std::string rail = carts_.server().world().get_node(pos->round()).name;
    auto params = carts_.railparams.find(rail);
    if (params != carts_.railparams.end() && params->second.on_step)
        params->second.on_step(*this, dt);
}

void Cart::rail_sound(double dt) {
    // The first call only starts the countdown, so a new cart is silent for its first second.
    if (!sound_ttl) {
        sound_ttl = 1.0;
        return;
    }
    // Steps that add up to a second count as a second, whatever their rounding.
    constexpr double EPSILON = 1e-9;
    // Ten steps of 0.1 taken from 1.0 leave a tiny rest above zero; without the margin the sound
    // would wait for an eleventh step.
    if (*sound_ttl > EPSILON) {
        *sound_ttl -= dt;
        if (*sound_ttl > EPSILON) return;
    }
    sound_ttl = 1.0;
    Server& s = carts_.server();
    if (sound_handle) {
        // The old sound ends a little after the new one starts, so that they overlap.
        const int old = sound_handle;
        // Captures the handle by value, since sound_handle is overwritten below, and the server
        // instead of the cart, which may be gone by then.
        s.env().after(0.2, [&s, old] { s.sounds().stop(old); });
        sound_handle = 0;
    }
    // A standing cart starts no new sound, so the loop dies out within about a second of stopping.
    // The gain follows the speed: half of speed_max gives 0.25, full speed 0.5.
    const double speed = object().get_velocity().value_or(Vec3{}).length();
    if (speed > 0) {
        SoundParams params;
        params.object = object().id();
        params.loop = true;
        params.gain = speed / carts_.speed_max / 2;
        sound_handle = s.sounds().play(SimpleSound{"carts_cart_moving"}, params);
    }
}

// --- registration ----------------------------------------------------------------------------

void Carts::register_cart_item() {
    Server& s = server();
    ItemDef def;
    def.name = std::string(CART);
    def.description = get_translator("Cart") + "\n" + get_translator("(Sneak+Click to pick up)");
    def.inventory_image =
        "[inventorycube{carts_cart_top.png{carts_cart_front.png{carts_cart_side.png";
    def.wield_image = "carts_cart_side.png";
    def.on_place = [this, &s](ItemStack stack, const ObjectRef& placer,
                              const PointedThing& pt) -> std::optional<ItemStack> {
        // The pointed node gets the click first; if it handles it, no cart is placed.
        if (auto handled = s.routines().pass_rightclick(stack, placer, pt)) return *handled;
        if (pt.type != PointedThing::Type::Node) return std::nullopt;
        Pos at;
        // The pointed cell is tried before the one in front of it, so both clicking a rail and
        // clicking the ground behind it work. With no rail in either, the item is kept.
        if (is_rail(pt.under))
            at = pt.under;
        else if (is_rail(pt.above))
            at = pt.above;
        else
            return std::nullopt;
        s.objects().add_entity(Vec3(at), CART);
        SoundParams params;
        params.pos = Vec3(pt.above);
        params.gain = 0.5;
        s.sounds().play(SimpleSound{"default_place_node_metal"}, params, true);
        if (!s.routines().is_creative_enabled(placer.get_player_name())) stack.take_item(1);
        return stack;
    };
    s.registry().register_craftitem(std::move(def));
    s.crafting().register_shaped(
        std::string(CART), {{"default:steel_ingot", "", "default:steel_ingot"},
                            {"default:steel_ingot", "default:steel_ingot", "default:steel_ingot"}});
}

void Carts::register_cart_entity() {
    EntityDef def;
    def.name = std::string(CART);
    ObjectProperties& p = def.initial_properties;
    p.physical = false;  // so that it can climb slopes
    p.collisionbox = {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    p.visual = "mesh";
    p.mesh = "carts_cart.b3d";
    p.visual_size = {1, 1, 1};
    p.textures = {"carts_cart.png"};
    // Each cart holds a reference to this package, which therefore has to outlive the carts it
    // makes.
    def.make = [this] { return std::make_shared<Cart>(*this); };
    server().registry().register_entity(std::move(def));
}

}  // namespace tessera::carts
