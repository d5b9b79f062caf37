/*
 * Loads the creature framework and turns creature definitions into entity kinds the engine can
 * create. Loading reads the settings once into a plain struct, and registration scales health and
 * damage from that struct, so kinds must be registered after it is filled. Each registration
 * builds a shared kind from the definition's fields, stores it by name and gives the engine a
 * factory that wraps the same kind in a new creature. The class defaults are a separate table,
 * built on first use. The creature count and the creative check combine the stored settings with
 * the server's state at the moment of the call.
 */
#include "mods/MOB/mobs/mobs.h"

#include <cmath>
#include <numbers>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "mods/MOB/mobs/mob.h"

namespace tessera::mobs {

namespace {

// The corners form a flat list counted from 1, lowest corner first. Entry 2 is therefore the
// bottom and entry 5 the top, and bleed and dig_or_build read heights by those numbers.
Value box(double x1, double y1, double z1, double x2, double y2, double z2) {
    return Value::list({x1, y1, z1, x2, y2, z2});
}

Value make_class_defaults() {
    Value d = Value::table();
    // field                 default
    d["visual_size"] = Value(Table{{"x", 1}, {"y", 1}});
    d["collisionbox"] = box(-0.25, -0.25, -0.25, 0.25, 0.25, 0.25);
    d["rotate"] = 0;
    d["texture_mods"] = "";
    d["makes_footstep_sound"] = false;
    d["stepheight"] = 1.1;
    d["walk_velocity"] = 1;
    d["run_velocity"] = 2;
    d["jump"] = true;
    // With jump on, path_jump turns 4 into ceil(4 / 4) = 1 block; below 4 it falls back to the
    // stepheight rule.
    d["jump_height"] = 4;
    d["walk_chance"] = 50;
    d["stand_chance"] = 30;
    d["randomly_turn"] = true;
    d["fly_in"] = "air";
    d["floats"] = 1;
    d["fall_speed"] = -10;
    // Zero means no limit of its own: path_drop then passes a drop of 6 to the route search.
    d["fear_height"] = 0;
    d["view_range"] = 5;
    d["passive"] = false;
    d["docile_by_day"] = false;
    d["attack_chance"] = 5;
    d["attack_players"] = true;
    d["attack_monsters"] = false;
    d["attack_animals"] = false;
    d["attack_npcs"] = true;
    d["group_attack"] = false;
    d["damage"] = 0;
    d["reach"] = 3;
    d["shoot_offset"] = 0;
    d["explosion_timer"] = 3;
    d["allow_fuse_reset"] = true;
    d["stop_to_explode"] = true;
    d["dogshoot_count_max"] = 5;
    d["dogshoot_count2_max"] = 5;
    // register_mob writes hp_min, hp_max and damage for each kind itself, falling back to the same
    // 5, 10 and 0 before scaling, so a new default has to be changed there too.
    d["hp_min"] = 5;
    d["hp_max"] = 10;
    d["armor"] = 100;
    d["immune_to"] = Value::table();
    d["knock_back"] = true;
    d["blood_amount"] = 4;
    d["blood_texture"] = "mobs_blood.png";
    d["water_damage"] = 0;
    d["lava_damage"] = 0;
    d["light_damage"] = 0;
    d["light_damage_min"] = 14;
    d["light_damage_max"] = 15;
    d["suffocation"] = 2;
    d["fall_damage"] = 1;
    d["drops"] = Value::table();
    d["replace_offset"] = 0;
    d["sounds"] = Value::table();
    d["owner"] = "";
    d["order"] = "";
    d["lifetimer"] = 180;
    d["msg_textures"] = Value::table();
    // Class-only.
    d["physical"] = true;
    d["_cmi_is_mob"] = true;
    // Run-time fields.
    d["health"] = 0;
    d["tamed"] = false;
    d["child"] = false;
    d["gotten"] = false;
    d["horny"] = false;
    d["hornytimer"] = 0;
    d["htimer"] = 0;
    d["timer"] = 0;
    d["env_damage_timer"] = 0;
    d["pause_timer"] = 0;
    d["runaway_timer"] = 0;
    d["dogshoot_count"] = 0;
    d["facing_fence"] = false;
    d["time_of_day"] = 0.5;
    return d;
}

// Copied from the definition as they are.
const char* const kCopied[] = {
    "stepheight", "type", "attack_type", "msg_textures", "fly", "fly_in", "keep_flying", "owner",
    "order", "jump_height", "drawtype", "glow", "lifetimer", "collisionbox", "visual",
    "visual_size", "mesh", "makes_footstep_sound", "view_range", "walk_velocity", "run_velocity",
    "light_damage", "light_damage_min", "light_damage_max", "water_damage", "lava_damage",
    "suffocation", "fall_damage", "fall_speed", "drops", "armor", "arrow", "shoot_interval",
    "sounds", "animation", "follow", "jump", "walk_chance", "stand_chance", "attack_chance",
    "passive", "knock_back", "blood_amount", "blood_texture", "shoot_offset", "floats",
    "replace_rate", "replace_what", "replace_with", "replace_offset", "reach", "child_texture",
    "docile_by_day", "fear_height", "runaway", "pathfinding", "immune_to", "explosion_radius",
    "explosion_damage_radius", "explosion_timer", "allow_fuse_reset", "stop_to_explode",
    "dogshoot_switch", "dogshoot_count_max", "group_attack", "group_helper", "attack_animals",
    "attack_players", "attack_npcs", "specific_attack", "runaway_from", "owner_loyal", "pushable",
    "stay_near",
    // riding
    "accel", "max_speed_forward", "max_speed_reverse", "terrain_type", "driver_attach_at",
    "driver_eye_offset", "driver_scale", "player_rotation"};

}  // namespace

// The table is built on the first call and lives until the program ends. Callers share the one
// object, so the reference may be kept.
const Value& class_defaults() {
    static const Value defaults = make_class_defaults();
    return defaults;
}

// Declares the framework's keys with their defaults and ranges, then copies the values into the
// settings struct. Other code reads the struct, so a key changed later has no effect there until
// this runs again.
void Mobs::read_settings() {
    SettingTable& t = server().setting_table();
    t.declare("mobs",
              {
                  // key                   type                default  min  max   help
                  {"mobs_spawn", SettingType::Bool, "true", 0, 0, "Creatures spawn"},
                  {"only_peaceful_mobs", SettingType::Bool, "false", 0, 0,
                   "No monsters: they remove themselves"},
                  {"mobs_disable_blood", SettingType::Bool, "false", 0, 0, "Hits show no blood"},
                  {"mobs_drop_items", SettingType::Bool, "true", 0, 0, "Dead creatures drop loot"},
                  {"mobs_griefing", SettingType::Bool, "true", 0, 0,
                   "Creatures may change blocks"},
                  {"mobs_spawn_protected", SettingType::Bool, "true", 0, 0,
                   "Creatures spawn in protected cells"},
                  {"remove_far_mobs", SettingType::Bool, "true", 0, 0,
                   "Wild creatures vanish when their area is stored"},
                  {"mob_difficulty", SettingType::Number, "1.0", 0, NO_LIMIT,
                   "Multiplies creature health and damage"},
                  {"mob_show_health", SettingType::Bool, "true", 0, 0,
                   "A punched creature shows its health"},
                  {"mob_nospawn_range", SettingType::Number, "12", 0, NO_LIMIT,
                   "No spawn this close to a player"},
                  {"mob_active_limit", SettingType::Int, "0", 0, NO_LIMIT,
                   "Most active creatures (0: no limit)"},
                  {"mob_chance_multiplier", SettingType::Number, "1", 0, NO_LIMIT,
                   "Multiplies every spawn chance"},
              });
    MobSettings& s = settings;
    s.mobs_spawn = t.get_bool("mobs_spawn");
    s.only_peaceful_mobs = t.get_bool("only_peaceful_mobs");
    s.mobs_disable_blood = t.get_bool("mobs_disable_blood");
    s.mobs_drop_items = t.get_bool("mobs_drop_items");
    s.mobs_griefing = t.get_bool("mobs_griefing");
    s.mobs_spawn_protected = t.get_bool("mobs_spawn_protected");
    s.remove_far_mobs = t.get_bool("remove_far_mobs");
    s.mob_difficulty = t.get_number("mob_difficulty");
    s.mob_show_health = t.get_bool("mob_show_health");
    s.mob_nospawn_range = t.get_number("mob_nospawn_range");
    s.mob_active_limit = t.get_int("mob_active_limit");
    s.mob_chance_multiplier = t.get_number("mob_chance_multiplier");
    // The engine's own keys.
    s.max_objects_per_block = t.get_int("max_objects_per_block");
    s.creative_mode = t.get_bool("creative_mode");
    s.enable_damage = t.get_bool("enable_damage");
    s.active_block_range = t.get_int("active_block_range");
}

// The settings are read first because the peaceful-mode test below depends on them.
void Mobs::load() {
    Server& s = server();
    read_settings();
    const std::string dirt = s.registry().resolve("mapgen_dirt");
    // A name that comes back unchanged leads to no other block, so fallback_node keeps the value
    // set in the class.
    if (dirt != "mapgen_dirt") fallback_node = dirt;
    // Decided once, at load: with the setting off, no join handler exists at all. The handler
    // captures this package, which must outlive the callback list.
    if (settings.only_peaceful_mobs)
        s.callbacks().register_on_joinplayer([this](const ObjectRef& player, auto) {
            server().chat().send_player(
                player.get_player_name(),
                texts_("** Peaceful Mode Active - No Monsters Will Spawn"));
        });
    // The framework's own handlers, then its items (no riding items or lucky-block entries
    // exist here).
    load_eggs();
    load_items();
    s.log().action("[MOD] Mobs Plenk loaded");
}

bool Mobs::is_creative(const std::string& name) {
    return settings.creative_mode || server().players().has_priv(name, "creative");
}

// The pointer is borrowed from the map and null for an unknown name. Registering the same name
// again replaces the entry, so look it up afresh instead of storing it.
const MobKind* Mobs::kind(const std::string& name) const {
    auto it = kinds_.find(name);
    return it == kinds_.end() ? nullptr : it->second.get();
}

// Builds the kind in three passes: plain copies, then values that are scaled or have a fallback,
// then the engine's entity definition. Registering a name a second time replaces both the stored
// kind and the entity.
void Mobs::register_mob(const std::string& name, MobDef def_in) {
    spawning_mobs[name] = Value::table();
    auto def = std::make_shared<MobDef>(std::move(def_in));
    const Value& d = def->fields;
    auto kind = std::make_shared<MobKind>();
    kind->name = name;
    kind->def = def;
    kind->hooks = def->hooks;
    Value& k = kind->fields;
    // Keys the definition lacks are left out of the kind instead of being stored empty, so a later
    // test for presence still tells given from not given.
    for (const char* key : kCopied)
        if (d.has(key)) k[key] = d.get(key);
    const double difficulty = settings.mob_difficulty;
    k["name"] = name;
    k["talking"] = false;
    // Definitions give degrees and the kind holds radians: 90 becomes about 1.571.
    k["rotate"] = d.get("rotate").as_number(0) * std::numbers::pi / 180;
    // Health never drops below 1 however low the difficulty is: 5 at 0.1 gives 0.5, raised to 1.
    // Damage has a floor of 0 instead, so difficulty 0 makes harmless creatures.
    k["hp_min"] = std::max(1.0, d.get("hp_min").as_number(5) * difficulty);
    k["hp_max"] = std::max(1.0, d.get("hp_max").as_number(10) * difficulty);
    k["damage"] = std::max(0.0, d.get("damage").as_number(0) * difficulty);
    // A definition's own selection box wins, then its collision box; with neither, the key stays
    // absent.
    if (d.has("selectionbox")) k["selectionbox"] = d.get("selectionbox");
    else if (d.has("collisionbox")) k["selectionbox"] = d.get("collisionbox");
    if (d.has("textures")) k["texture_list"] = d.get("textures");
    k["texture_mods"] = d.get("texture_mods").as_string_or("");
    // The second count follows the first unless given: a definition with only dogshoot_count_max =
    // 8 gets 8 for both.
    if (d.has("dogshoot_count2_max")) k["dogshoot_count2_max"] = d.get("dogshoot_count2_max");
    else if (d.has("dogshoot_count_max")) k["dogshoot_count2_max"] = d.get("dogshoot_count_max");
    // Two spellings of the key are accepted, and either one being truthy turns it on.
    k["attack_monsters"] = d.get("attacks_monsters").truthy() || d.get("attack_monsters").truthy();
    // Only an explicit boolean false switches this off; a missing key or a value of another type
    // counts as true.
    k["randomly_turn"] = !(d.get("randomly_turn").is_bool() && !d.get("randomly_turn").as_bool());

    EntityDef e;
    e.name = name;
    e.initial_properties.physical = true;
    e.custom["_cmi_is_mob"] = true;
    std::shared_ptr<const MobKind> shared = kind;
    // The factory holds its own share of the kind, so the kind outlives a replaced map entry for
    // as long as this entity definition exists.
    e.make = [this, shared] { return std::make_shared<Mob>(*this, shared); };
    kinds_[name] = shared;
    Registry& reg = server().registry();
    // An existing entity is overwritten whole, so nothing of its earlier definition remains.
    if (reg.find_entity(name)) reg.override_entity(name, [&](EntityDef& old) { old = e; });
    else reg.register_entity(std::move(e));
}

// Counts the creatures of one kind around a position and notes whether a player is among the
// objects found. The radius is twice the active range in blocks of 16 nodes: a range of 4 searches
// 128 nodes.
MobCount Mobs::count_mobs(Vec3 pos, const std::string& name) {
    MobCount c;
    const double radius = 2.0 * 16 * static_cast<double>(settings.active_block_range);
    for (const ObjectRef& o : server().objects().objects_inside_radius(pos, radius)) {
        if (o.is_player()) c.player_present = true;
        else if (o.get_entity_name() == name) ++c.total;
    }
    return c;
}

}  // namespace tessera::mobs
