// Riding: seating a player on a creature, steering it from their keys, and taking them off.
#include <cmath>
#include <numbers>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/player_api/player_api.h"

namespace tessera::mobs {

namespace {

// The speed every rider animation here is set with.
constexpr double RIDER_ANIMATION_SPEED = 30;

Vec3 vec_of(const Value& v) {
    return {v.get("x").as_number(), v.get("y").as_number(), v.get("z").as_number()};
}

Value vec_value(double x, double y, double z) {
    return Value(Table{{"x", x}, {"y", y}, {"z", z}});
}

// Zero stays 0 rather than counting as positive; drive relies on this to tell a creature at rest
// from one that moves.
double sign_of(double x) {
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

// The turn between the creature's model and the rider's view: a quarter turn for a model
// that faces sideways.
double view_turn(const Mob& mob) {
    return mob.get("player_rotation").get("y").as_number() == 90 ? std::numbers::pi / 2 : 0;
}

// A handle that is no longer valid is passed over quietly, which the delayed call in attach needs.
void rider_animation(Game& game, const ObjectRef& player, const std::string& name) {
    if (!player.is_valid()) return;
    if (auto* model = game.find<player_api::PlayerApi>())
        model->set_animation(player, name, RIDER_ANIMATION_SPEED);
}

void set_rider_flag(Game& game, const ObjectRef& player, bool attached) {
    if (auto* model = game.find<player_api::PlayerApi>())
        model->player_attached[player.get_player_name()] = attached;
}

// Works on a copy of all the properties, so that only the x and y size change; z and the rest are
// written back as they were.
void set_visual_size(const ObjectRef& player, double x, double y) {
    const ObjectProperties* now = player.properties();
    if (!now) return;
    ObjectProperties props = *now;
    props.visual_size = {x, y, props.visual_size.z};
    player.set_properties(props);
}

// What the cell is for a driven creature: "air", "lava", "liquid", "walkable" or "other".
std::string cell_class(Mob& mob, Vec3 at) {
    Server& s = mob.server();
    const std::string name = node_ok(s, at.round(), mob.mobs().fallback_node);
    if (name == "air") return "air";
    const NodeDef* def = s.registry().find_node(name);
    // Lava is tested before liquid, so a block in both groups counts as "lava" and drive can apply
    // its damage. A name with no definition is "other", which drive treats like firm ground.
    if (!def) return "other";
    if (def->group("lava") != 0) return "lava";
    if (def->group("liquid") != 0) return "liquid";
    if (def->walkable) return "walkable";
    return "other";
}

}  // namespace

// Puts back fixed values, not remembered ones: no eye offset, the "stand" animation and a visual
// size of 1 by 1, whatever the player had before mounting.
void Mobs::reset_rider(const ObjectRef& player) {
    set_rider_flag(game(), player, false);
    if (Player* p = player.player()) p->set_eye_offset({0, 0, 0}, {0, 0, 0});
    rider_animation(game(), player, "stand");
    set_visual_size(player, 1, 1);
}

void Mobs::unseat(const ObjectRef& player) {
    const std::optional<Attachment> seat = player.get_attach();
    if (!seat) return;
    // The driver is cleared before the detaching, so if on_detach_child runs during set_detach it
    // finds no driver and leaves the one reset to the call below. A parent that is no Mob, or has
    // another driver, keeps its state.
    if (Mob* mount = dynamic_cast<Mob*>(seat->parent.entity()); mount && mount->driver == player)
        mount->driver = ObjectRef{};
    player.set_detach();
    reset_rider(player);
}

void Mob::on_detach_child(const ObjectRef& child) {
    // Only the driver leaving matters; any other attached child goes without touching the mount or
    // that child's looks.
    if (!driver.is_valid() || !(child == driver)) return;
    driver = ObjectRef{};
    mobs_.reset_rider(child);
}

void Mobs::attach(Mob& mob, const ObjectRef& player) {
    if (!player.is_player()) return;
    // The defaults are stored on the creature itself, so later readers such as view_turn in drive
    // find them too. They must be in place before view_turn and vec_of below.
    if (mob.get("player_rotation").is_nil()) mob.set("player_rotation", vec_value(0, 0, 0));
    if (mob.get("driver_attach_at").is_nil()) mob.set("driver_attach_at", vec_value(0, 0, 0));
    if (mob.get("driver_eye_offset").is_nil()) mob.set("driver_eye_offset", vec_value(0, 0, 0));
    if (mob.get("driver_scale").is_nil())
        mob.set("driver_scale", Value(Table{{"x", 1}, {"y", 1}}));
    const double turn = view_turn(mob);
    // Off the old seat first: were it this very creature, its unseating would clear the
    // driver just set.
    unseat(player);
    // The seat position is kept in tenths of the unit handed to set_attach: a y of 20 becomes 2.
    const Vec3 at = vec_of(mob.get("driver_attach_at")) / 10;
    // When the attaching is refused the creature gets no new driver, but the player has already
    // been taken off any former seat.
    if (!player.set_attach(mob.object(), "", at, vec_of(mob.get("player_rotation")))) return;
    mob.driver = player;
    set_rider_flag(game(), player, true);
    if (Player* p = player.player())
        p->set_eye_offset(vec_of(mob.get("driver_eye_offset")), {0, 0, 0});
    const Value& scale = mob.get("driver_scale");
    set_visual_size(player, scale.get("x").as_number(1), scale.get("y").as_number(1));
    Game& g = game();
    // The handle reads as gone once the player has left.
    server().env().after(0.2, [&g, player] { rider_animation(g, player, "sit"); });
    // The player starts out facing the way the creature faces, less the quarter turn of a sideways
    // model.
    player.set_look_horizontal(mob.object().get_yaw().value_or(0) - turn);
}

// The target is fixed now, from the place the player has after unseating, and applied 0.1 s later
// if the handle is still valid. With the player at y 10 and an offset of {0, 1, 0} the target y is
// 11.2.
void Mobs::detach(const ObjectRef& player, Vec3 offset) {
    unseat(player);
    rider_animation(game(), player, "stand");
    const Vec3 target = player.get_pos().value_or(Vec3{}) + offset + Vec3{0, 0.2, 0};
    server().env().after(0.1, [player, target] {
        if (player.is_valid()) player.set_pos(target);
    });
}

// Keeps a signed forward speed in "v": keys change it, drag and the limit reduce it, and it is
// turned back into a velocity along the yaw. Without a driver the key part is skipped and the
// creature coasts to a stop.
void Mobs::drive(Mob& mob, const std::string& moving_anim, const std::string& stand_anim,
                 bool can_fly, double dtime) {
    const ObjectRef self = mob.object();
    const std::optional<Vec3> at = self.get_pos();
    if (!at) return;
    Vec3 pos = *at;
    const double turn = view_turn(mob);
    double extra_y = 0;
    const Vec3 vel = self.get_velocity().value_or(Vec3{});
    // The size comes from the real velocity and the sign from the stored "v", since a length
    // cannot show reversing. A velocity of x 3, z 4 with a stored -2 reads as -5; a stored 0 makes
    // it 0.
    double v = std::hypot(vel.x, vel.z) * sign_of(mob.num("v"));
    double vy = vel.y;
    mob.set("v", v);
    const double accel = mob.num("accel");

    if (mob.driver.is_valid()) {
        const PlayerControls keys = mob.driver.get_player_control();
        if (keys.up) {
            v += accel / 10;
        } else if (keys.down) {
            // A creature with no reverse speed that stands still ignores the back key, and the
            // whole step ends here, before yaw, animation or velocity is touched.
            if (mob.num("max_speed_reverse") == 0 && v == 0) return;
            v -= accel / 10;
        }
        self.set_yaw(mob.driver.get_look_horizontal() - mob.num("rotate"));
        // Climbing and sinking change by 1 a call, up to `accel` either way. With the key released
        // the vertical speed drifts back by 0.1 a call and stops at exactly 0 instead of
        // overshooting.
        if (can_fly) {
            if (keys.jump)
                vy = std::min(vy + 1, accel);
            else if (vy > 0)
                vy = std::max(vy - 0.1, 0.0);
            if (keys.sneak)
                vy = std::max(vy - 1, -accel);
            else if (vy < 0)
                vy = std::min(vy + 0.1, 0.0);
        } else if (keys.jump && vel.y == 0) {
            vy += mob.num("jump_height");
            extra_y = 1;
        }
    }

    if (v == 0 && vel.x == 0 && vy == 0 && vel.z == 0) {
        mob.set("v", 0);
        if (!stand_anim.empty()) set_animation(mob, stand_anim);
        return;
    }
    if (!moving_anim.empty()) set_animation(mob, moving_anim);

    const double s = sign_of(v);
    // Drag of 0.02 a call. When it carries the speed past zero the creature is stopped: 0.01 would
    // become -0.01. With v already 0 the sign stays 0, so a purely vertical movement goes on.
    v -= 0.02 * s;
    if (sign_of(v) != s) {
        self.set_velocity({0, 0, 0});
        mob.set("v", 0);
        return;
    }
    const double limit = v >= 0 ? mob.num("max_speed_forward") : mob.num("max_speed_reverse");
    // Excess speed is shed by 1 a call, not cut to the limit: at a limit of 6, a speed of 8
    // becomes 7.
    if (std::abs(v) > limit) v -= sign_of(v);

    double speed = v;
    Vec3 acc{0, -9.8, 0};
    const std::string below = cell_class(mob, pos - Vec3{0, 0.5, 0});
    if (below == "air") {
        if (can_fly) acc.y = 0;
    } else if (below == "lava" || below == "liquid") {
        if (below == "lava" && mob.num("lava_damage") != 0) {
            // Time in lava adds up over calls, and a hit falls once it passes 1 second: with steps
            // of 0.4 the third call, at 1.2, hurts.
            const double counter = mob.num("lava_counter") + dtime;
            mob.set("lava_counter", counter);
            if (counter > 1) {
                SoundParams params;
                params.object = self.id();
                params.max_hear_distance = 5;
                server().sounds().play(SimpleSound{.name = "default_punch"}, params, true);
                ToolCapabilities caps;
                caps.full_punch_interval = 1.0;
                caps.damage_groups["fleshy"] = static_cast<int>(mob.num("lava_damage"));
                self.punch(self, 1.0, caps, std::nullopt);
                mob.set("lava_counter", 0);
                // The punch may have removed the creature, so nothing more is done with an invalid
                // handle.
                if (!self.is_valid()) return;
            }
        }
        const double terrain = mob.num("terrain_type");
        if (terrain == 2 || terrain == 3) {
            acc.y = 0;
            if (cell_class(mob, pos + Vec3{0, 0.5, 0}) == "liquid") {
                // Liquid above as well means submerged: the rise is held to 5, and a sinking
                // creature is pushed up harder (20) than one already level or rising (5).
                if (vy >= 5)
                    vy = 5;
                else
                    acc.y = vy < 0 ? 20 : 5;
            } else if (std::abs(vy) < 1) {
                // At the surface with little vertical speed it is set to the middle of its cell
                // height, 7.3 becoming 7.5, and held level.
                pos.y = std::floor(pos.y) + 0.5;
                self.set_pos(pos);
                vy = 0;
            }
        } else {
            speed = v / 4;
        }
    }
    mob.set("v", v);
    // Yaw 0 points along +z, hence -sin for x and cos for z; the model's turn is taken off to get
    // the direction of travel.
    const double angle = self.get_yaw().value_or(0) - turn;
    self.set_velocity({-std::sin(angle) * speed, vy, std::cos(angle) * speed});
    self.set_acceleration({acc.x, acc.y + extra_y, acc.z});
}

void Mobs::fly(Mob& mob, double, double speed, bool shoots, const std::string& arrow,
               const std::string& moving_anim, const std::string& stand_anim) {
    const ObjectRef rider = mob.driver;
    const ObjectRef self = mob.object();
    if (!rider.is_valid()) return;
    const std::optional<Vec3> pos = self.get_pos();
    if (!pos) return;
    const PlayerControls keys = rider.get_player_control();
    const Vec3 vel = self.get_velocity().value_or(Vec3{});
    const Vec3 dir = rider.get_look_dir();
    const double look = rider.get_look_horizontal();
    // The velocity is set outright from the look direction, with no build-up. The 2 is added to
    // the vertical part both ways, and dir.y is not reversed when backing; with neither key the
    // creature sinks at 2.
    if (keys.up)
        self.set_velocity({dir.x * speed, dir.y * speed + 2, dir.z * speed});
    else if (keys.down)
        self.set_velocity({-dir.x * speed, dir.y * speed + 2, -dir.z * speed});
    else
        self.set_velocity({0, -2, 0});
    // The two constants add up to almost a full turn (1.57 + 4.71 = 6.28), so the yaw is in effect
    // the look angle less "rotate".
    self.set_yaw(look + 1.57 + 3 * std::numbers::pi / 2 - mob.num("rotate"));
    if (keys.dig && keys.sneak && shoots) {
        const Vec3 from = *pos + Vec3{dir.x * 2.5, 1.5 + dir.y, dir.z * 2.5};
        const ObjectRef made = server().objects().add_entity(from, arrow);
        // Only a MobArrow is given an owner, a yaw and a speed of 6 along the view; another entity
        // stays as it was created.
        if (auto* a = dynamic_cast<MobArrow*>(made.entity())) {
            a->switch_ = 1;
            a->owner_id = object_identity(self);
            made.set_yaw(look + std::numbers::pi / 2);
            made.set_velocity(dir * 6);
        }
    }
    // `vel` was read before the new velocity was set, so the animation follows the movement the
    // creature had on entry.
    const std::string& anim = vel == Vec3{} ? stand_anim : moving_anim;
    if (!anim.empty()) set_animation(mob, anim);
}

}  // namespace tessera::mobs
