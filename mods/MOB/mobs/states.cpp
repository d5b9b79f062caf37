// Standing, walking, fleeing and attacking (exploding, close combat, shooting), the talk pause
// of traders, and falling.
#include "mods/MOB/mobs/states.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/tnt/tnt.h"

namespace tessera::mobs {

namespace {

// Gives the first player in the order of the object list, not the nearest one. With nobody in
// range the reference is empty, so callers test the optional that get_pos gives.
ObjectRef first_player_within(Mob& mob, Vec3 pos, double radius) {
    for (const ObjectRef& o : mob.server().objects().objects_inside_radius(pos, radius))
        if (o.is_player()) return o;
    return {};
}

// The current yaw plus a random amount within half a radian either way.
double random_turn(Mob& mob) {
    const double yaw = mob.object().get_yaw().value_or(0);
    return yaw + mob.server().random().next(-500, 500) / 1000.0;
}

// Ends in the "stand" state, so the next do_states call runs state_stand. `force` is handed on to
// set_animation.
void stop(Mob& mob, bool force = false) {
    set_velocity(mob, 0);
    mob.set("state", "stand");
    set_animation(mob, "stand", force);
}

// True while a trader faces a player close by and shows its bubble.
bool talk_facing(Mob& mob, Vec3 pos) {
    if (mob.is("type", "npc")) {
        const ObjectRef p = first_player_within(mob, pos, 5);
        const std::optional<Vec3> at = p.get_pos();
        // A fleeing trader is not held up by a player nearby. Otherwise it turns and halts in each
        // tick that a player is within 5, whether or not it has a bubble to show.
        if (at && !mob.is("state", "runaway")) {
            yaw_to_pos(mob, *at);
            set_velocity(mob, 0);
            const Value& bubbles = mob.get("msg_textures");
            // The "talking" flag keeps a second bubble from appearing until the timer below clears
            // it.
            if (!mob.flag("talking") && bubbles.list_size() > 0) {
                // Value lists count from 1, so the draw runs from 1 to n inclusive.
                const int n = static_cast<int>(bubbles.list_size());
                msg(mob, pos,
                    bubbles.get(Value(static_cast<double>(mob.server().random().next(1, n))))
                        .as_string());
                // The timer keeps an object reference instead of `mob`, because the creature may
                // be removed within the 7.5 seconds. The Mob is looked up again when the timer
                // fires.
                const ObjectRef self = mob.object();
                mob.server().env().after(7.5, [self] {
                    if (auto* m = dynamic_cast<Mob*>(self.entity())) m->set("talking", false);
                });
                set_animation(mob, "stand");
                mob.set("talking", true);
            }
        }
    }
    // The flag outlasts the player's visit: a trader whose customer leaves at once stays paused
    // until the timer clears it.
    return mob.flag("talking");
}

void state_stand(Mob& mob, Vec3 pos) {
    Server& s = mob.server();
    if (mob.flag("randomly_turn") && s.random().next(1, 4) == 1) {
        double yaw;
        if (const std::optional<Vec3> p = first_player_within(mob, pos, 3).get_pos())
            yaw = yaw_to_pos(mob, *p);
        else
            yaw = random_turn(mob);
        set_yaw(mob, yaw, 8);
    }
    set_velocity(mob, 0);
    set_animation(mob, "stand");
    // The flag must be a boolean and false. A creature whose at_cliff is still unset does not set
    // off.
    const Value& cliff = mob.get("at_cliff");
    // walk_chance is a percentage tested once per tick: at 30, draws of 1 to 30 start a walk and
    // 31 to 100 leave it standing. A chance of 0 skips the draw.
    if (!mob.is("order", "stand") && mob.num("walk_chance") != 0 && !mob.flag("facing_fence") &&
        s.random().next(1, 100) <= mob.num("walk_chance") && cliff.is_bool() && !cliff.as_bool()) {
        set_velocity(mob, mob.num("walk_velocity"));
        mob.set("state", "walk");
        set_animation(mob, "walk");
    }
}

// Water or an igniter among the 26 cells around `cell`, read one by one (a search by group
// names would first match every registered kind). Neighbouring cells mostly hold the same
// kind, whose groups are then not looked up again.
bool danger_near(const World& world, Pos cell, bool water, bool lava) {
    const Map& map = world.map();
    const Registry& reg = world.registry();
    // `known` marks that `last` holds a real id. Without it, a first cell whose id is 0 would
    // match the initial value and skip its group lookup.
    bool known = false, danger = false;
    ContentId last = 0;
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
                if (x == 0 && y == 0 && z == 0) continue;
                const ContentId id = map.get(cell + Pos{x, y, z}).id;
                if (!known || id != last) {
                    const NodeDef& def = reg.node(id);
                    danger = (water && def.group("water") != 0) ||
                             (lava && def.group("igniter") != 0);
                    known = true;
                    last = id;
                }
                // Leaving at the first hit means that a remembered `danger` carried on to the next
                // cell is false, so skipping the lookup for an equal id is correct.
                if (danger) return true;
            }
    return false;
}

void state_walk(Mob& mob, Vec3 pos) {
    Server& s = mob.server();
    // A creature that takes no damage from a liquid does not steer away from it. With both at 0
    // the scan of the neighbouring cells is skipped.
    const bool water = mob.num("water_damage") > 0, lava = mob.num("lava_damage") > 0;
    if ((water || lava) && danger_near(s.world(), pos.round(), water, lava)) {
        double yaw;
        std::vector<Pos> land;
        if (!is_node_dangerous(mob, mob.text("standing_in")))
            land = s.world().find_nodes_in_area_under_air(
                Vec3{pos.x - 5, pos.y - 1, pos.z - 5}.round(),
                Vec3{pos.x + 5, pos.y + 2, pos.z + 5}.round(),
                {"group:soil", "group:stone", "group:sand", "default:ice", "default:snowblock"});
        if (!land.empty()) {
            // Both ends of the draw are included, hence size minus one. The list is known not to
            // be empty here.
            const Pos t = land[s.random().next(0, static_cast<int>(land.size()) - 1)];
            yaw = yaw_to_pos(mob, Vec3{double(t.x), double(t.y), double(t.z)});
            do_jump(mob);
            set_velocity(mob, mob.num("walk_velocity"));
        } else {
            yaw = random_turn(mob);
        }
        // There is no return after the turn, so the stop test below can still end the walk in this
        // same tick.
        set_yaw(mob, yaw, 8);
    } else if (mob.flag("randomly_turn") && s.random().next(1, 100) <= 30) {
        set_yaw(mob, random_turn(mob), 8);
        if (!mob.get("fly_in").is_nil() && !mob.following.is_valid())
            attempt_flight_correction(mob, true);
    }
    if (mob.flag("facing_fence") || mob.flag("at_cliff") ||
        s.random().next(1, 100) <= mob.num("stand_chance")) {
        // A flyer with keep_flying ignores fences, cliffs and the stand chance and goes on moving.
        // Others stop here, and the return keeps the walking speed below from undoing that.
        if (!(mob.flag("fly") && mob.flag("keep_flying"))) {
            stop(mob, true);
            return;
        }
    }
    set_velocity(mob, mob.num("walk_velocity"));
    const Value& anim = mob.get("animation");
    // The flying animation needs both frame limits as well as a passed flight_check. A flyer
    // without them uses the walk animation.
    if (flight_check(mob) && anim.has("fly_start") && anim.has("fly_end"))
        set_animation(mob, "fly");
    else
        set_animation(mob, "walk");
}

// The timer counts ticks, not seconds. Starting from 0, ticks 1 to 5 run and the sixth, finding 6
// > 5, stops and resets the count for the next flight. A cliff or a "stand" order ends it early.
void state_runaway(Mob& mob) {
    mob.set("runaway_timer", mob.num("runaway_timer") + 1);
    if (mob.num("runaway_timer") > 5 || mob.flag("at_cliff") || mob.is("order", "stand")) {
        mob.set("runaway_timer", 0);
        stop(mob);
        return;
    }
    set_velocity(mob, mob.num("run_velocity"));
    set_animation(mob, "walk");
}

void run_animation(Mob& mob) {
    set_animation(mob, mob.get("animation").has("run_start") ? "run" : "walk");
}

// Puts back the creature's own texture modifier too, since the fuse may go out while the
// brightened one is showing.
void fuse_out(Mob& mob) {
    mob.set("v_start", false);
    mob.set("timer", 0);
    mob.set("blinktimer", 0);
    mob.set("blinkstatus", false);
    mob.object().set_texture_mod(mob.text("texture_mods"));
}

// The creature goes off; true once it is gone.
bool explode(Mob& mob, Vec3 s, Vec3 p, double dist, double dtime) {
    Server& server = mob.server();
    yaw_to_pos(mob, p);
    const Value& r = mob.get("explosion_radius");
    // An unset radius counts as 1, and an unset damage radius as twice the radius: a radius of 3
    // alone gives damage out to 6.
    double radius = r.is_nil() ? 1 : r.as_number(1);
    const Value& dr = mob.get("explosion_damage_radius");
    const double damage_radius = dr.is_nil() ? radius * 2 : dr.as_number(radius * 2);
    const Vec3 up{0, 0.5, 0};
    const double reach = mob.num("reach");
    // Lighting needs the target within reach and in sight. Once lit, the fuse burns on even if the
    // target gets away, unless allow_fuse_reset is set.
    const bool burning = mob.flag("v_start");
    if (!burning && dist <= reach && line_of_sight(server, s + up, p + up)) {
        mob.set("v_start", true);
        mob.set("timer", 0);
        mob.set("blinktimer", 0);
        mob_sound(mob, mob.get("sounds").get("fuse").as_string());
    } else if (mob.flag("allow_fuse_reset") && burning &&
               (dist > reach || !line_of_sight(server, s + up, p + up))) {
        fuse_out(mob);
    }
    if (mob.flag("v_start") && (mob.flag("stop_to_explode") || dist < 1.5))
        set_velocity(mob, 0);
    else
        set_velocity(mob, mob.num("run_velocity"));
    run_animation(mob);
    // The flag is read again instead of using `burning`, because the fuse may have been lit or put
    // out just above.
    if (!mob.flag("v_start")) return false;
    mob.set("timer", mob.num("timer") + dtime);
    mob.set("blinktimer", mob.num("blinktimer") + dtime);
    // Each time more than 0.2 has built up, the texture switches between plain and brightened, and
    // `blinkstatus` remembers which one is showing.
    if (mob.num("blinktimer") > 0.2) {
        mob.set("blinktimer", 0);
        const bool bright = mob.flag("blinkstatus");
        mob.object().set_texture_mod(bright ? mob.text("texture_mods")
                                            : mob.text("texture_mods") + "^[brighten");
        mob.set("blinkstatus", !bright);
    }
    if (mob.num("timer") <= mob.num("explosion_timer")) return false;
    // Position, protection, sounds and the Mobs reference are all fetched before remove_mob, so
    // that nothing below has to read from the removed creature.
    const Vec3 at = mob.object().get_pos().value_or(s);
    const Pos cell = at.round();
    const bool prot = server.routines().is_protected(cell, "");
    // Water next to the cell, or protection, cuts the radius to 1. The damage radius was worked
    // out earlier and stays: a radius of 3 with the default damage radius becomes 1 and 6.
    if (server.world().find_node_near(cell, 1, {"group:water"}) || prot) radius = 1;
    const Value sounds = mob.get("sounds");
    Mobs& mobs = mob.mobs();
    mob.remove_mob();
    tnt::Tnt* blast = mobs.game().find<tnt::Tnt>();
    if (blast && !prot) {
        tnt::ExplosionDef def;
        def.radius = radius;
        def.damage_radius = damage_radius;
        if (const Value& e = sounds.get("explode"); e.is_string()) def.sound = e.as_string();
        blast->boom(at, def);
    } else {
        // Reached in a protected place or when the tnt mod is not found: sound, entity_physics and
        // smoke stand in for the call to boom.
        if (const std::string bang = sounds.get("explode").as_string(); !bang.empty()) {
            SoundParams params;
            params.pos = at;
            params.max_hear_distance = sounds.get("distance").as_number(32);
            server.sounds().play(SimpleSound{.name = bang}, params, true);
        }
        entity_physics(server, at, damage_radius);
        effect(server, at, 32, "tzo_particles_smoke.png", 0.5, 1.5, radius, 1, 0);
    }
    return true;
}

// The next cell of a route being followed becomes the point aimed at; false when the route is
// given up and nothing more happens this step.
bool follow_route(Mob& mob, Vec3 s, Vec3& p, double dist) {
    Value& path = mob.own_field("path");
    if (!path.get("following").truthy()) return true;
    Value& way = path["way"];
    if (!way.is_table()) return true;
    const size_t n = way.list_size();
    // `dist` is the distance to the target, not to the next cell, so the route is dropped as soon
    // as the target is within reach. It is also dropped when used up or longer than 50 cells.
    if (n > 50 || dist < mob.num("reach") || n == 0) {
        path.set(Value("following"), false);
        return false;
    }
    const Value& first = way.get(Value(1));
    // The coordinates are copied out first, since `first` refers into the table that is shifted
    // below.
    const Vec3 wp{first.get("x").as_number(), first.get("y").as_number(),
                  first.get("z").as_number()};
    // Height is left out: offsets of 0.3 in x and 0.2 in z sum to 0.5, so the cell counts as
    // reached. It is still the aim for this step, and the one after it follows in the next.
    if (std::abs(wp.x - s.x) + std::abs(wp.z - s.z) < 0.6) {
        // The list moves up by one; what lies past its end (never written here) stays.
        Table& t = way.as_table();
        for (size_t i = 2; i <= n; ++i)
            t[Value(static_cast<double>(i - 1))] = std::move(t[Value(static_cast<double>(i))]);
        // With a single cell left the loop above does nothing and this erases it. The next call
        // then finds n at 0 and gives the route up.
        t.erase(Value(static_cast<double>(n)));
    }
    p = wp;
    return true;
}

// `dist` stays the distance to the target even after follow_route has replaced `p` with a cell of
// the route. The reach tests below therefore concern the target.
void close_combat(Mob& mob, Vec3 s, Vec3 p, double dist, double dtime, bool dogshoot) {
    Server& server = mob.server();
    const double reach = mob.num("reach");
    if (mob.flag("fly") && dist > reach) {
        // Whole levels are compared, with the target raised by 1. A flyer at 10.4 and a target at
        // 12.2 give 10 and 13, so it climbs; equal levels leave the vertical speed alone.
        const double mine = std::floor(s.y), theirs = std::floor(p.y + 1);
        const Vec3 v = mob.object().get_velocity().value_or(Vec3{});
        const double speed = flight_check(mob) ? mob.num("walk_velocity") : 0.01;
        if (mine < theirs)
            mob.object().set_velocity({v.x, speed, v.z});
        else if (mine > theirs)
            mob.object().set_velocity({v.x, -speed, v.z});
    }
    if (!dogshoot && !follow_route(mob, s, p, dist)) return;
    yaw_to_pos(mob, p);
    if (dist > reach) {
        const Value& pathfinding = mob.get("pathfinding");
        if (pathfinding.truthy()) smart_mobs(mob, s, p, dtime);
        if (mob.flag("at_cliff")) {
            set_velocity(mob, 0);
            set_animation(mob, "stand");
        } else {
            const bool stuck = mob.get("path").get("stuck").truthy();
            set_velocity(mob, stuck ? mob.num("walk_velocity") : mob.num("run_velocity"));
            run_animation(mob);
        }
        return;
    }
    // Within reach no route is needed, so its progress is cleared and the next chase starts
    // straight at the target.
    Value& path = mob.own_field("path");
    path.set(Value("stuck"), false);
    path.set(Value("stuck_timer"), 0);
    path.set(Value("following"), false);
    set_velocity(mob, 0);
    // on_step adds to this timer during an attack and a punch sets it back to 0, which spaces the
    // punches by more than 1.
    if (mob.num("timer") <= 1) return;
    // A hook that returns false replaces the punch below. The timer is not reset then, so unless
    // the hook does so itself it is called again in the next step within reach.
    if (const auto& hook = mob.kind().hooks.custom_attack; hook && !hook(mob, p)) return;
    mob.set("timer", 0);
    set_animation(mob, "punch");
    const Vec3 up{0, 0.5, 0};
    if (line_of_sight(server, p + up, s + up))
        mob_sound(mob, mob.get("sounds").get("attack").as_string());
    ObjectRef target = mob.attack;
    // A target attached to something, such as a rider, is not hit itself: the punch goes to what
    // it is attached to.
    if (const std::optional<Attachment> a = target.get_attach(); a && a->parent.is_valid())
        target = a->parent;
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    // Damage groups hold whole numbers, so a damage of 2.7 hits for 2.
    caps.damage_groups["fleshy"] = static_cast<int>(std::floor(mob.num("damage")));
    target.punch(mob.object(), 1.0, caps, std::nullopt);
}

void shoot(Mob& mob, Vec3 s, Vec3 p) {
    Server& server = mob.server();
    const Vec3 from = s + Vec3{0, 0.5, 0};
    // The aim runs from 0.5 above the shooter's position to 0.5 below the target's. With y at 10
    // and 12 that is 11.5 - 10.5, a rise of 1.
    Vec3 aim = (p - Vec3{0, 0.5, 0}) - from;
    yaw_to_pos(mob, p);
    set_velocity(mob, 0);
    const Value& interval = mob.get("shoot_interval");
    // Without an interval it does not shoot. Once the interval has passed, each step has a 60 in
    // 100 chance, and a failed draw leaves the timer running, so the next step tries again.
    if (interval.is_nil() || mob.num("timer") <= interval.as_number() ||
        server.random().next(1, 100) > 60)
        return;
    mob.set("timer", 0);
    set_animation(mob, "shoot");
    mob_sound(mob, mob.get("sounds").get("shoot_attack").as_string());
    const std::string kind = mob.text("arrow");
    // An aim of length 0 (the target's lowered point on the shooter's raised one) has no
    // direction to scale: the shot is spent as a miss rather than leaving an arrow at rest.
    const double length = aim.length();
    if (!server.registry().find_entity(kind) || length == 0) return;
    const Value& box = mob.get("collisionbox");
    // Slots 2 and 5 are the box's lower and upper y, so the arrow starts at mid-height: -1 and 0.8
    // give -0.1.
    const double middle =
        (box.get(Value(2)).as_number(-0.25) + box.get(Value(5)).as_number(0.25)) / 2;
    const ObjectRef arrow = server.objects().add_entity(s + Vec3{0, middle, 0}, kind);
    auto* a = dynamic_cast<MobArrow*>(arrow.entity());
    if (!a) return;
    a->switch_ = 1;
    a->owner_id = object_identity(mob.object());
    // The offset is added after the length was taken, so it raises the shot without rescaling it.
    // An aim of (3, 0, 4) at speed 10 with offset 1 becomes (6, 2, 8).
    aim.y += mob.num("shoot_offset");
    const double v = a->def().velocity.value_or(1);
    arrow.set_velocity(aim * (v / length));
}

bool state_attack(Mob& mob, Vec3 s, double dtime) {
    const std::optional<Vec3> p = mob.attack.get_pos();
    const double dist = p ? get_distance(s, p) : 500;
    const bool invisible =
        mob.attack.is_player() && mob.mobs().invis.contains(mob.attack.get_player_name());
    if (dist > mob.num("view_range") || !mob.attack.is_valid() || !p || mob.attack.get_hp() <= 0 ||
        invisible) {
        stop(mob);
        mob.attack = {};
        mob.set("v_start", false);
        mob.set("timer", 0);
        mob.set("blinktimer", 0);
        mob.own_field("path").set(Value("way"), Value::table());
        return false;
    }
    const std::string kind = mob.text("attack_type");
    if (kind == "explode") return explode(mob, s, *p, dist, dtime);
    if (kind == "dogfight") {
        close_combat(mob, s, *p, dist, dtime, false);
    } else if (kind == "shoot") {
        shoot(mob, s, *p);
    } else if (kind == "dogshoot") {
        // Within reach it fights hand to hand whatever dogswitch answers.
        if (dogswitch(mob, dtime) == 2 || dist <= mob.num("reach")) {
            close_combat(mob, s, *p, dist, dtime, true);
        } else {
            dogswitch(mob, dtime);
            shoot(mob, s, *p);
        }
    }
    return false;
}

}  // namespace

void msg(Mob& mob, Vec3 pos, const std::string& texture) {
    ParticleDef d;
    d.pos = pos + Vec3{0, 1, 0};
    // The bubble lasts 5 seconds, less than the 7.5 for which talk_facing holds the flag, so it
    // has gone before the next one can appear.
    d.expirationtime = 5;
    d.size = 10;
    d.texture = texture;
    mob.server().particles().add_particle(d);
}

bool do_states(Mob& mob, double dtime) {
    const std::optional<Vec3> pos = mob.object().get_pos();
    if (!pos || !mob.object().get_yaw()) return false;
    // Runs before the state is looked at, but its answer holds back just standing and walking.
    // Fleeing and attacking go on while the flag is set.
    const bool talking = talk_facing(mob, *pos);
    const std::string state = mob.text("state");
    if (state == "stand") {
        if (!talking) state_stand(mob, *pos);
    } else if (state == "walk") {
        if (!talking) state_walk(mob, *pos);
    } else if (state == "runaway") {
        state_runaway(mob);
    } else if (state == "attack") {
        return state_attack(mob, *pos, dtime);
    }
    return false;
}

namespace {

const Mob::KnownBlock& known_block(const Registry& reg, Mob::KnownBlock& known,
                                   const std::string& name) {
    // The definition is looked up again when the name or the registry's revision changes, so a
    // pointer from an older revision is not used. An unknown name is remembered with a null
    // definition and liquid 0.
    if (known.revision != reg.revision() || known.name != name) {
        known.name = name;
        known.def = reg.find_node(name);
        known.liquid = known.def ? known.def->group("liquid") : 0;
        known.revision = reg.revision();
    }
    return known;
}

}  // namespace

bool falling(Mob& mob, Vec3 pos) {
    if (mob.flag("fly") || mob.flag("disable_falling")) return false;
    const std::optional<Vec3> v = mob.object().get_velocity();
    if (!v) return false;
    const double fall_speed = mob.num("fall_speed", -10);
    double acc = v->y < fall_speed ? fall_speed : -10;
    const Registry& reg = mob.server().registry();
    const Mob::KnownBlock& in = known_block(reg, mob.known_in, mob.get("standing_in").as_string());
    const Mob::KnownBlock& on = known_block(reg, mob.known_on, mob.get("standing_on").as_string());
    if (in.liquid != 0 || on.liquid != 0) {
        // Viscosity comes from the block the creature is in. If that is 0, as when the liquid is
        // just underneath, the acceleration chosen above stays in force.
        const int viscosity = in.def ? std::min(in.def->liquid_viscosity, 7) : 0;
        if (viscosity > 0) {
            // At rest in a liquid of viscosity 1 the push is 1 / 2 = 0.5, upward if `floats` is 1
            // and downward otherwise. Thicker liquids push less.
            const double push = std::max(1.0, v->y) / (viscosity + 1);
            acc = mob.num("floats") == 1 ? push : -push;
        }
    } else if (mob.num("fall_damage") == 1) {
        // No vertical speed is taken as resting on something. old_y is updated just at such
        // moments, so during a fall it keeps the height where the creature last rested.
        if (v->y == 0) {
            const double drop = mob.num("old_y") - pos.y;
            if (drop > 5) {
                // The first 5 are free and the rest is rounded down: a drop of 8.5 costs 3 health,
                // one of 5.5 costs none.
                mob.set_health(mob.health() - std::floor(drop - 5));
                effect(mob.server(), pos, 5, "tzo_particles_smoke.png", 1, 2, 2);
                if (check_for_death(mob, DeathCause{.type = "fall"})) return true;
            }
            mob.set("old_y", pos.y);
        }
    }
    mob.object().set_acceleration({0, acc, 0});
    return false;
}

}  // namespace tessera::mobs
