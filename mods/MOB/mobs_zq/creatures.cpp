// The set's animals and monsters.
#include <utility>

#include "engine/host/game.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

namespace {

using mobs::MobDef;

Value box(double x1, double y1, double z1, double x2, double y2, double z2) {
    return Value::list({x1, y1, z1, x2, y2, z2});
}

// Every creature here passes a chance of 1, so what varies is the amount. A min of 0, as for the
// ghoul's rotten flesh, lets a kill yield nothing of that item.
Value drop(const char* name, int chance, int min, int max) {
    return Value(Table{{"name", name}, {"chance", chance}, {"min", min}, {"max", max}});
}

// Wraps the names twice, because the definition holds a list of looks and each look is itself a
// list of textures. {"a.png"} therefore becomes {{"a.png"}}: a single look with one texture.
Value texture_set(std::initializer_list<const char*> names) {
    std::vector<Value> v;
    for (const char* n : names) v.emplace_back(n);
    return Value::list({Value::list(std::move(v))});
}

// Copies the names in order into a list value; an empty vector gives an empty table, not a null
// value.
Value names(const std::vector<std::string>& list) {
    Value v = Value::table();
    for (const std::string& n : list) v.push_back(n);
    return v;
}

Value animation(std::initializer_list<std::pair<const char*, double>> frames) {
    Value a = Value::table();
    for (const auto& [k, v] : frames) a[k] = v;
    return a;
}

// Supplies what all six creatures share, and each builder then writes its own fields over the
// result. That makes these values defaults: the chicken, for instance, lowers lava_damage from 4
// to 1. Equal hp_min and hp_max give a fixed health, while the horse's 15 and 30 give a range.
MobDef base(const char* type, const char* mesh, Value textures, Value colbox, double hp_min,
            double hp_max) {
    MobDef d;
    // A reference, not a copy, so that writes through `f` land in the definition being returned.
    // The builders below rely on the same thing.
    Value& f = d.fields;
    f["type"] = type;
    f["visual"] = "mesh";
    f["mesh"] = mesh;
    f["textures"] = std::move(textures);
    f["collisionbox"] = std::move(colbox);
    f["hp_min"] = hp_min;
    f["hp_max"] = hp_max;
    f["makes_footstep_sound"] = true;
    f["lava_damage"] = 4;
    // Walking and running share frames 0 to 40 and standing holds frame 0, so a mesh with another
    // frame layout needs its own animation table set after base() returns.
    f["animation"] = animation({{"speed_normal", 25}, {"stand_start", 0}, {"stand_end", 0},
                                {"walk_start", 0}, {"walk_end", 40}, {"run_start", 0},
                                {"run_end", 40}});
    return d;
}

MobDef chicken(const MobsZq& cfg) {
    MobDef d = base("animal", "mobs_zq_chicken.b3d", texture_set({"mobs_zq_chicken.png"}),
                    box(-0.2, -0.01, -0.2, 0.2, 0.69, 0.2), 4, 4);
    Value& f = d.fields;
    f["passive"] = true;
    f["runaway"] = true;
    f["lava_damage"] = 1;
    f["fall_damage"] = 0;
    f["fall_speed"] = -2.25;
    f["fear_height"] = 4;
    f["floats"] = 1;
    f["walk_velocity"] = 1;
    f["run_velocity"] = 3;
    f["drops"] = Value::list({drop("mobs_zq:chicken_raw", 1, 1, 1),
                              drop("mobs_zq:feather", 1, 1, 2)});
    f["sounds"] = Value(Table{{"random", "mobs_zq_chicken"}, {"damage", "mobs_zq_chicken_hurt"},
                              {"death", "mobs_zq_chicken_hurt"}});
    // Needs the "chicken" entry made by load_config(); the sheep and horse depend on their entries
    // in the same way.
    f["follow"] = names(cfg.follow.at("chicken"));
    f["view_range"] = 16;
    return d;
}

MobDef sheep(const MobsZq& cfg) {
    MobDef d = base("animal", "mobs_zq_sheep.b3d", texture_set({"mobs_zq_sheep.png"}),
                    box(-0.45, -0.01, -0.45, 0.45, 1.29, 0.45), 8, 8);
    Value& f = d.fields;
    f["passive"] = true;
    f["runaway"] = true;
    f["fear_height"] = 4;
    f["walk_velocity"] = 1;
    f["run_velocity"] = 3;
    // The sheared look needs only the inner list, so the first element is taken out of the nested
    // one. The index is 1 because list values count from one.
    f["gotten_texture"] = texture_set({"mobs_zq_sheep_sheared.png"}).get(Value(1));
    // The drops name their items directly and do not go through the roles, so pointing wool_white
    // at another item in the configuration leaves this drop as it is.
    f["drops"] = Value::list({drop("mobs_zq:mutton_raw", 1, 1, 2), drop("wool:white", 1, 1, 1)});
    f["follow"] = names(cfg.follow.at("sheep"));
    f["replace_rate"] = 10;
    Value what = Value::table();
    // Each row is passed on by position as what, with, offset, for example
    // {"default:dirt_with_grass", "default:dirt", -1}, so the order of the three must not change.
    for (const MobsZq::Replacement& r : cfg.replace.at("sheep"))
        what.push_back(Value::list({r.what, r.with, r.offset}));
    f["replace_what"] = std::move(what);
    f["view_range"] = 8;
    return d;
}

MobDef horse(const MobsZq& cfg) {
    MobDef d = base("animal", "mobs_zq_horse.b3d", texture_set({"mobs_zq_horse.png"}),
                    box(-0.69825, -0.01, -0.69825, 0.69825, 1.59, 0.69825), 15, 30);
    Value& f = d.fields;
    f["passive"] = true;
    f["runaway"] = true;
    f["fear_height"] = 4;
    f["walk_velocity"] = 1;
    f["run_velocity"] = 8;
    f["jump_height"] = 5.5;
    // Slightly more than one block, so the horse walks up a full block without having to jump.
    f["stepheight"] = 1.1;
    f["drops"] = Value::list({drop("mobs:leather", 1, 0, 2)});
    f["follow"] = names(cfg.follow.at("horse"));
    f["view_range"] = 16;
    // Ridden: the seat on its back (tenths of a cell), the rider's eyes a little higher.
    f["driver_attach_at"] = Value(Table{{"x", 0}, {"y", 16}, {"z", -2}});
    f["driver_eye_offset"] = Value(Table{{"x", 0}, {"y", 5}, {"z", 0}});
    f["accel"] = 6;
    f["max_speed_forward"] = 7;
    f["max_speed_reverse"] = 2;
    f["terrain_type"] = 3;
    return d;
}

// The rideable animal: a player holding the saddle sits on it, its rider steers it and
// gets off with another right-click; anyone else's click is an animal's.
void rideable(MobDef& d, mobs::Mobs& m) {
    // Takes over the click handler already in the definition and keeps it as the fallback. This
    // must therefore run after animal_uses(), which assigns on_rightclick outright and would
    // discard the riding code if it came later. The hooks hold `m` by reference, so the Mobs
    // object has to outlive them.
    auto uses = std::move(d.hooks.on_rightclick);
    d.hooks.on_rightclick = [&m, uses](mobs::Mob& mob, const ObjectRef& clicker) {
        // The rider is checked first, so that their click always means getting off, even with food
        // or a saddle in hand.
        if (mob.driver.is_valid() && mob.driver == clicker) {
            m.detach(clicker, {1, 0, 1});
            return;
        }
        // Mounting needs an empty seat, so a second player with a saddle cannot displace the
        // rider; that click falls through to the animal's usual handling. The saddle is only
        // looked at here, not taken from the player.
        if (!mob.driver.is_valid() && clicker.is_player() &&
            clicker.get_wielded_item().name() == "mobs:saddle") {
            m.attach(mob, clicker);
            return;
        }
        if (uses) uses(mob, clicker);
    };
    // Without a rider it returns true and the animal's own behaviour carries on. With one it
    // drives the horse and returns false, so that the same step does not also move it by its own
    // will. Any do_custom set earlier is replaced, not wrapped as the click handler is.
    d.hooks.do_custom = [&m](mobs::Mob& mob, double dtime) {
        if (!mob.driver.is_valid()) return true;
        m.drive(mob, "walk", "stand", false, dtime);
        return false;
    };
}

// The monsters take no configuration argument because they have no food or grazing lists;
// everything they need is written out in their builders.
MobDef ghoul() {
    MobDef d = base("monster", "mobs_zq_ghoul.b3d", texture_set({"mobs_zq_ghoul.png"}),
                    box(-0.3, -0.01, -0.3, 0.3, 1.94, 0.3), 20, 20);
    Value& f = d.fields;
    f["attack_type"] = "dogfight";
    f["pathfinding"] = 2;
    f["damage"] = 3;
    f["reach"] = 2;
    f["walk_velocity"] = 0.8;
    f["run_velocity"] = 1.6;
    f["view_range"] = 16;
    f["group_attack"] = true;
    f["light_damage"] = 1;
    f["drops"] = Value::list({drop("mobs_zq:rotten_flesh", 1, 0, 2)});
    f["sounds"] = Value(Table{{"random", "mobs_zq_ghoul_idle"}, {"war_cry", "mobs_zq_ghoul_war_cry"},
                              {"damage", "mobs_zq_ghoul_hurt"}, {"death", "mobs_zq_ghoul_death"}});
    return d;
}

MobDef archer() {
    MobDef d = base("monster", "mobs_zq_archer.b3d", texture_set({"mobs_zq_archer.png"}),
                    box(-0.3, -0.01, -0.3, 0.3, 1.98, 0.3), 20, 20);
    Value& f = d.fields;
    // Mixes shooting with close fighting, which is why the archer has arrow and shooting fields as
    // well as damage and reach.
    f["attack_type"] = "dogshoot";
    f["dogshoot_switch"] = 1;
    f["dogshoot_count_max"] = 3;
    // Must match the name under which register_arrows() registers the arrow. The arrow's wound is
    // set there by ARROW_DAMAGE, so changing `damage` below does not change what a shot deals.
    f["arrow"] = "mobs_zq:arrow_entity";
    f["shoot_interval"] = 2.5;
    f["shoot_offset"] = 0.5;  // aims at a player's middle from its own
    f["damage"] = 2;
    f["reach"] = 2;
    f["view_range"] = 16;
    f["light_damage"] = 1;
    f["drops"] = Value::list({drop("mobs_zq:bone", 1, 0, 2)});
    return d;
}

MobDef bomber() {
    MobDef d = base("monster", "mobs_zq_bomber.b3d", texture_set({"mobs_zq_bomber.png"}),
                    box(-0.3, -0.01, -0.3, 0.3, 1.69, 0.3), 20, 20);
    Value& f = d.fields;
    f["attack_type"] = "explode";
    // The damage radius of 7 goes well beyond both the blast radius and the reach of 3, so a
    // player who has only just stepped out of reach can still be hurt when it goes off.
    f["explosion_radius"] = 3;
    f["explosion_damage_radius"] = 7;
    f["explosion_timer"] = 1.5;
    f["allow_fuse_reset"] = true;
    f["stop_to_explode"] = true;
    f["reach"] = 3;
    f["view_range"] = 16;
    f["walk_velocity"] = 1.05;
    f["run_velocity"] = 2.1;
    f["drops"] = Value::list({drop("tnt:gunpowder", 1, 0, 2)});
    f["sounds"] = Value(Table{{"fuse", "tnt_ignite"}, {"explode", "tnt_explode"}});
    return d;
}

// An animal's right-click: food first (it heals, readies and tames), then a name tag, then
// catching by hand, net or lasso (chances in percent) for its owner.
void animal_uses(MobDef& d, mobs::Mobs& m, double hand, double net, double lasso) {
    // Each step that returns true has used up the click and ends the chain, so one click never
    // both feeds and catches. Catching comes last and its result is not needed. The three chances
    // are copied into the handler, so each kind keeps its own.
    d.hooks.on_rightclick = [&m, hand, net, lasso](mobs::Mob& mob, const ObjectRef& clicker) {
        if (m.feed_tame(mob, clicker, 8, true, true)) return;
        if (m.protect(mob, clicker)) return;
        m.capture_mob(mob, clicker, hand, net, lasso, false);
    };
}

// One spawn egg. The kind has to be a name registered by register_creatures(), and a new creature
// gets no egg until it has a row here.
struct EggRow {
    const char* kind;
    const char* description;
    const char* background;
};

// kind                description  background
const EggRow kEggs[] = {
    {"mobs_zq:chicken", "Chicken", "mobs_zq_chicken_inv.png"},
    {"mobs_zq:sheep",   "Sheep",   "wool_white.png"},
    {"mobs_zq:horse",   "Horse",   "mobs_zq_horse_inv.png"},
    {"mobs_zq:ghoul",   "Ghoul",   "mobs_zq_ghoul_inv.png"},
    {"mobs_zq:archer",  "Archer",  "mobs_zq_archer_inv.png"},
    {"mobs_zq:bomber",  "Bomber",  "mobs_zq_bomber_inv.png"},
};


}  // namespace

// Builds the animals from the lists load_config() made, so it must run after it. The animals are
// held in local variables because their click handlers are added before registration, while the
// monsters need none and are passed on directly.
void MobsZq::register_creatures() {
    mobs::Mobs& m = game().get<mobs::Mobs>();
    MobDef c = chicken(*this), s = sheep(*this), h = horse(*this);
    // creature  hand  net  lasso (percent)
    animal_uses(c, m, 30,  50,  80);
    // A hand chance of 0 means sheep and horses cannot be caught bare-handed, and a net succeeds
    // only 5 times in 100, against 50 for the chicken.
    animal_uses(s, m, 0,   5,   60);
    animal_uses(h, m, 0,   5,   60);
    rideable(h, m);
    // name                 definition
    m.register_mob("mobs_zq:chicken", std::move(c));
    // The definition is moved away here, so any change to it has to be made above this line.
    m.register_mob("mobs_zq:sheep", std::move(s));
    m.register_mob("mobs_zq:horse", std::move(h));
    m.register_mob("mobs_zq:ghoul", ghoul());
    m.register_mob("mobs_zq:archer", archer());
    m.register_mob("mobs_zq:bomber", bomber());
    for (const EggRow& e : kEggs) m.register_egg(e.kind, S(e.description), e.background, 1);
}

void MobsZq::register_spawns() {
    mobs::Mobs& m = game().get<mobs::Mobs>();
    // Fills in what all the rules share, the overworld's height band, and leaves the rest to the
    // caller. The node list is copied into the rule, so the lists below need not outlive this
    // method. The day argument is optional, though all six calls give it a value.
    auto rule = [this](const char* name, const std::vector<std::string>& nodes, double min_light,
                       double max_light, double chance, double count, std::optional<bool> day) {
        mobs::MobSpawnDef d;
        d.name = name;
        d.nodes = nodes;
        d.min_light = min_light;
        d.max_light = max_light;
        d.chance = chance;
        d.active_object_count = count;
        d.min_height = spawn_height.at("overworld_min");
        d.max_height = spawn_height.at("overworld_max");
        d.day_toggle = day;
        return d;
    };
    // Animals on grass by day, monsters in the dark by night on the surface (a rule over all
    // of `solid` would visit most of the cells underground each interval).
    const std::vector<std::string>& grass = spawn.at("grassland");
    // A copy, so that adding the desert's names does not also change the `grassland` list in the
    // configuration. The result is the two grassland nodes followed by default:desert_sand and
    // group:sand.
    std::vector<std::string> ground = grass;
    for (const std::string& n : spawn.at("desert")) ground.push_back(n);
    //      kind               nodes    light   chance  count  by day
    m.spawn(rule("mobs_zq:chicken", grass,   10, 15, 8000,  2,     true));
    m.spawn(rule("mobs_zq:sheep",   grass,   10, 15, 8000,  2,     true));
    // The chance is one in the given number, so a larger number means rarer: at 15000 against
    // 8000, horses are tried for about half as often as sheep, and only one is allowed where sheep
    // may be two.
    m.spawn(rule("mobs_zq:horse",   grass,   10, 15, 15000, 1,     true));
    // The monsters' light range of 0 to 7 stays clear of the animals' 10 to 15, so no rule here
    // covers light 8 or 9. Monsters also use `ground`, which lets them appear on sand as well as
    // grass.
    m.spawn(rule("mobs_zq:ghoul",   ground,  0,  7,  7000,  2,     false));
    m.spawn(rule("mobs_zq:archer",  ground,  0,  7,  9000,  1,     false));
    m.spawn(rule("mobs_zq:bomber",  ground,  0,  7,  9000,  1,     false));
}

}  // namespace tessera::mobs_zq
