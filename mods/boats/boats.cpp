/*
 * Registers the boat as an item, placed on water, and as an entity that can be ridden. A right
 * click seats or unseats a rider, a punch turns the boat back into an item, and every step works
 * out a new velocity from the steering keys, the drag and the cells around the hull. Two values
 * tie this together: driver, the rider's name or empty, and v, the signed speed along the heading,
 * negative when going backwards.
 */
#include "mods/boats/boats.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/player_api/player_api.h"

namespace tessera::boats {

namespace {

constexpr Vec3 SEAT{0.05, 0.1, -0.3};  // (0.5, 1, -3) in tenths of a cell
constexpr double THRUST = 2.0;
constexpr double TURN = 0.9;
constexpr double ANIMATION_SPEED = 30;

// Zero stays zero, so a boat with v at 0 gets a speed only through thrust, not from being pushed.
double sign_of(double x) {
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

// The whole text as a finite number.
std::optional<double> read_speed(const std::string& text) {
    // Without this test an empty text would pass as 0, since strtod then stops at the end without
    // reading anything. The later test rejects trailing characters, as in "5x", and the words inf
    // and nan, which strtod accepts.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double n = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

}  // namespace

// --- the package -----------------------------------------------------------------------------

Vec3 Boats::heading_velocity(double s, double yaw, double y) {
    // Yaw 0 points along +z and a quarter turn along -x: speed 2 at yaw pi/2 gives x = -2 and z =
    // 0. A negative speed goes the opposite way; y passes through unchanged.
    return {-std::sin(yaw) * s, y, std::cos(yaw) * s};
}

bool Boats::is_water(Pos pos) const {
    Server& s = server();
    return s.registry().node(s.world().get_raw(pos).id).group("water") != 0;
}

bool Boats::creative(const std::string& name) const {
    return server().routines().is_creative_enabled(name);
}

void Boats::set_attached(const std::string& name, bool attached) {
    // The player model package is optional; without it there is nothing to tell.
    if (auto* model = game().find<player_api::PlayerApi>()) model->player_attached[name] = attached;
}

void Boats::set_animation(const ObjectRef& player, const std::string& name) {
    // Also called from a timer after seating, by which time the player may have left.
    if (!player.is_valid()) return;
    if (auto* model = game().find<player_api::PlayerApi>())
        model->set_animation(player, name, ANIMATION_SPEED);
}

void Boats::load() {
    register_entity();
    register_item();
    Crafting& c = server().crafting();
    c.register_shaped(std::string(BOAT), {{"", "", ""},
                                          {"group:wood", "", "group:wood"},
                                          {"group:wood", "group:wood", "group:wood"}});
    c.register_fuel(std::string(BOAT), 20);
}

void Boats::register_entity() {
    EntityDef def;
    def.name = std::string(BOAT);
    ObjectProperties& p = def.initial_properties;
    p.physical = true;
    // The top must stay at 0.3: lower, a submerged boat falls through the world.
    p.collisionbox = {-0.5, -0.35, -0.5, 0.5, 0.3, 0.5};
    p.selectionbox = p.collisionbox;
    p.visual = "mesh";
    p.mesh = "boats_boat.obj";
    p.textures = {"default_wood.png"};
    // Each boat is handed this package and uses it throughout its life, so the package must
    // outlive the boats.
    def.make = [this] { return std::make_shared<Boat>(*this); };
    server().registry().register_entity(std::move(def));
}

void Boats::register_item() {
    Server& s = server();
    ItemDef def;
    def.name = std::string(BOAT);
    def.description = S("Boat");
    def.inventory_image = "boats_inventory.png";
    def.wield_image = "boats_wield.png";
    def.wield_scale = {2, 2, 1};
    // Lets the pointer stop at water; otherwise it would pass through to the ground below and the
    // water test in on_place would fail.
    def.liquids_pointable = true;
    def.groups = {{"flammable", 2}};
    def.on_place = [this, &s](ItemStack stack, const ObjectRef& placer,
                              const PointedThing& pt) -> std::optional<ItemStack> {
        // The node pointed at has the first say; if it handles the click, no boat is placed.
        if (auto handled = s.routines().pass_rightclick(stack, placer, pt)) return *handled;
        if (pt.type != PointedThing::Type::Node || !is_water(pt.under)) return std::nullopt;
        // Half a cell above the centre of the water cell, the height at which on_step holds a
        // floating boat: water at y = 4 puts it at 4.5.
        const ObjectRef boat = s.objects().add_entity(Vec3(pt.under) + Vec3(0, 0.5, 0), BOAT);
        if (!boat.is_valid()) return std::nullopt;
        if (placer.is_valid()) boat.set_yaw(placer.get_look_horizontal());
        if (!creative(placer.get_player_name())) stack.take_item(1);
        return stack;
    };
    s.registry().register_craftitem(std::move(def));
}

// --- the boat --------------------------------------------------------------------------------

void Boat::on_activate(const std::string& staticdata, double) {
    object().set_armor_groups({{"immortal", 1}});
    // Text that does not read as a number leaves v as it was.
    if (auto speed = read_speed(staticdata)) v = *speed;
}

// Only the speed is saved, not the driver, so a boat that is loaded again has an empty seat.
std::string Boat::get_staticdata(StaticReason) {
    return serialize_number(v);
}

void Boat::unseat(const ObjectRef& player) {
    // Cleared before the detach, which calls on_detach_child: with no driver left, that returns at
    // once and the work is not done twice.
    driver.clear();
    auto_ = false;
    player.set_detach();
    boats_.set_attached(player.get_player_name(), false);
}

void Boat::on_rightclick(const ObjectRef& clicker) {
    if (!clicker.is_player()) return;
    Server& s = boats_.server();
    const std::string name = clicker.get_player_name();
    if (name == driver) {
        unseat(clicker);
        boats_.set_animation(clicker, "stand");
        const Vec3 back = clicker.get_pos().value_or(Vec3{}) + Vec3(0, 0.2, 0);
        // The handle reads as gone once the player has left, even after a rejoin.
        s.env().after(0.1, [clicker, back] { clicker.set_pos(back); });
        return;
    }
    // The seat is taken by someone else.
    if (!driver.empty()) return;
    // Out of whatever else the player sits in: its on_detach_child forgets its driver.
    if (clicker.get_attach()) clicker.set_detach();
    if (!clicker.set_attach(object(), "", SEAT)) return;
    // Set only once the attachment has succeeded, so a failed one leaves the seat free.
    driver = name;
    boats_.set_attached(name, true);
    // The timer holds the package and not this boat, which may be removed before the 0.2 s are
    // over.
    Boats& boats = boats_;
    s.env().after(0.2, [&boats, clicker] { boats.set_animation(clicker, "sit"); });
    clicker.set_look_horizontal(object().get_yaw().value_or(0));
}

bool Boat::on_punch(const ObjectRef& puncher, double, const ToolCapabilities&, Vec3, int) {
    // The removed flag keeps a second punch from giving a second item.
    if (!puncher.is_player() || removed) return true;
    const std::string name = puncher.get_player_name();
    if (name == driver) unseat(puncher);
    // Still set only when another player is riding, and then the boat stays. A rider who punches
    // their own boat was unseated just above and goes on to pick it up.
    if (!driver.empty()) return true;
    removed = true;
    Server& s = boats_.server();
    const ObjectRef self = object();
    Inventory* inv = puncher.get_inventory();
    const ItemStack item{std::string(Boats::BOAT)};
    // A creative player who already carries a boat gets no further one. What does not fit in the
    // inventory is dropped where the boat was.
    if (inv && !(boats_.creative(name) && inv->contains_item("main", item))) {
        const ItemStack left = inv->add_item("main", item);
        if (!left.empty()) s.objects().spawn_item(self.get_pos().value_or(Vec3{}), left);
    }
    // At once, the rider already off: a boat saved in between would come back beside its item.
    self.remove();
    return true;
}

void Boat::on_detach_child(const ObjectRef& child) {
    // Ignores children other than the rider, and the detach made by unseat.
    if (driver.empty() || child.get_player_name() != driver) return;
    driver.clear();
    auto_ = false;
    boats_.set_attached(child.get_player_name(), false);
}

void Boat::steer(double dtime) {
    const ObjectRef rider = boats_.server().objects().find_player(driver);
    if (!rider.is_valid()) return;
    const PlayerControls ctrl = rider.get_player_control();
    Chat& chat = boats_.server().chat();
    // Both keys together switch cruise on without adding thrust in that step. Afterwards the boat
    // speeds up as if up were held, until down is pressed alone. The messages are sent only when
    // the mode changes.
    if (ctrl.up && ctrl.down) {
        if (!auto_) {
            auto_ = true;
            chat.send_player(driver, boats_.S("Boat cruise mode on"));
        }
    } else if (ctrl.down) {
        v -= THRUST * dtime;
        if (auto_) {
            auto_ = false;
            chat.send_player(driver, boats_.S("Boat cruise mode off"));
        }
    } else if (ctrl.up || auto_) {
        v += THRUST * dtime;
    }
    // Backwards the turn is mirrored, so that the boat swings towards the key's side as seen
    // from the seat.
    const double turn = (v < -0.001 ? -TURN : TURN) * dtime;
    const double yaw = object().get_yaw().value_or(0);
    // With both keys held, left wins. In a step of 0.1 s the yaw changes by 0.09.
    if (ctrl.left)
        object().set_yaw(yaw + turn);
    else if (ctrl.right)
        object().set_yaw(yaw - turn);
}

void Boat::on_step(double dtime, const MoveResult&) {
    const ObjectRef self = object();
    const std::optional<Vec3> at = self.get_pos();
    if (!at) return;
    Vec3 pos = *at;
    const Vec3 vel = self.get_velocity().value_or(Vec3{});
    // Speed comes from the real velocity, so a boat slowed by a collision does not keep its old v.
    // The length has no sign, so the previous v supplies it: v = -3 with a velocity of (0, 0, -2)
    // becomes -2.
    v = std::hypot(vel.x, vel.z) * sign_of(v);
    if (!driver.empty()) steer(dtime);
    // At rest and without thrust, the drag and water checks below are skipped.
    if (v == 0 && vel == Vec3{}) {
        self.set_pos(pos);
        return;
    }
    // Drag grows with the square of the speed and so sets the top speed: at v = 5 it is 0.01 +
    // 0.0796 * 25 = 2, which equals THRUST.
    const double drag = dtime * sign_of(v) * (0.01 + 0.0796 * v * v);
    // Drag larger than the speed left would turn the boat round, so it stops instead.
    if (std::abs(v) <= std::abs(drag))
        v = 0;
    else
        v -= drag;

    const double yaw = self.get_yaw().value_or(0);
    const Pos below = (pos - Vec3(0, 0.5, 0)).round();
    Vec3 new_vel, new_acc;
    if (!boats_.is_water(below)) {
        Server& s = boats_.server();
        const NodeDef* def = s.registry().find_node(s.world().get_node(below).name);
        // A node without a definition counts as solid ground. Solid ground stops the boat; over
        // anything else that is not water it falls and keeps its speed.
        if (!def || def->walkable) {
            v = 0;
            new_acc = {0, 1, 0};
        } else {
            new_acc = {0, -9.8, 0};
        }
        new_vel = Boats::heading_velocity(v, yaw, vel.y);
    } else if (boats_.is_water((pos + Vec3(0, 0.5, 0)).round())) {
        // Water above as well: the boat is submerged and rises. While sinking it is pushed up with
        // 20, once rising with 5, and from an upward speed of 5 on it is held there without
        // acceleration.
        double y = vel.y;
        if (y >= 5)
            y = 5;
        else
            new_acc = {0, y < 0 ? 20.0 : 5.0, 0};
        new_vel = Boats::heading_velocity(v, yaw, y);
    } else if (std::abs(vel.y) < 1) {
        // At the surface and slow enough to settle: the height snaps to the middle of the cell
        // range, 4.3 to 4.5, and vertical motion ends. A faster boat goes on through the surface
        // at its present vertical speed.
        pos.y = std::floor(pos.y) + 0.5;
        new_vel = Boats::heading_velocity(v, yaw, 0);
    } else {
        new_vel = Boats::heading_velocity(v, yaw, vel.y);
    }
    self.set_pos(pos);
    self.set_velocity(new_vel);
    self.set_acceleration(new_acc);
}

}  // namespace tessera::boats
