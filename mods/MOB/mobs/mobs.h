#pragma once
// The creature framework: one table shared by every animal, monster and trader, the kinds
// registered through it and the settings it reads once while loading.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/content/definitions.h"
#include "engine/content/item_stack.h"
#include "engine/core/value.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"
#include "mods/MOB/mobs/arrows.h"
#include "mods/MOB/mobs/mob_def.h"

namespace tessera::mobs {

struct MobSettings {
    bool mobs_spawn = true;
    bool only_peaceful_mobs = false;
    bool mobs_disable_blood = false;
    bool mobs_drop_items = true;
    bool mobs_griefing = true;
    bool mobs_spawn_protected = true;
    bool remove_far_mobs = true;
    double mob_difficulty = 1.0;
    bool mob_show_health = true;
    int64_t max_objects_per_block = 99;
    double mob_nospawn_range = 12;
    int64_t mob_active_limit = 0;
    double mob_chance_multiplier = 1;
    bool creative_mode = false;
    bool enable_damage = true;
    int64_t active_block_range = 4;
};

struct MobCount {
    int total = 0;
    bool player_present = false;
};

class Mob;

// Called with the new creature and where it was made.
using SpawnHook = std::function<void(Mob&, Vec3 pos)>;

// The table form of a spawn rule, with its defaults.
struct MobSpawnDef {
    std::string name;
    std::vector<std::string> nodes = {"group:soil", "group:stone"};
    std::vector<std::string> neighbors = {"air"};
    double min_light = 0;
    double max_light = 15;
    double interval = 30;
    double chance = 5000;
    double active_object_count = 1;
    double min_height = -31000;
    double max_height = 31000;
    std::optional<bool> day_toggle;  // nothing: any time; true: by day; false: by night
    SpawnHook on_spawn;
    bool on_map_load = false;
};

// One creature made by add_mob.
struct AddMobDef {
    std::string name;
    bool child = false;
    std::string owner;  // "": wild
    std::string nametag;
    bool ignore_count = false;
};

// What a capture attempt answers: false (refused or missed), true (no room, or a chance of 0),
// or the stack handed out.
using CaptureAnswer = std::variant<bool, ItemStack>;

// Name tags and texture names are kept to this many bytes (whole characters).
constexpr size_t MAX_TAG_BYTES = 64;
// `text` cut to at most `max` bytes without splitting a UTF-8 character.
std::string cut_utf8(std::string_view text, size_t max);
// A number as players and the log read it: whole numbers without a point.
std::string number_text(double v);

class Mobs : public Package {
public:
    explicit Mobs(Game& game) : Package(game) {}
    void load() override;

    const std::string mod = "plenk";
    const std::string version = "20200904";
    // The translator published for packages loaded later; the traders set theirs here. The
    // framework's own texts never read it: they stay in its domain whatever this holds.
    Translator translator{"mobs_plenk"};
    const Translator& texts() const { return texts_; }
    std::set<std::string> invis;  // players creatures neither see nor follow; none here
    std::string fallback_node = "default:dirt";
    std::map<std::string, Value> spawning_mobs;
    MobSettings settings;

    bool is_creative(const std::string& name);
    // Registers a scripted object kind `name` from the definition.
    void register_mob(const std::string& name, MobDef def);
    const MobKind* kind(const std::string& name) const;
    MobCount count_mobs(Vec3 pos, const std::string& name);

    // Registers the arrow kind `name`; nothing without a name or a definition.
    void register_arrow(const std::string& name, std::optional<MobArrowDef> def);
    // Explosions of creature code; `sounds` is the table whose `explode` and `distance` they
    // play with (nothing: the blast's own). `boom` breaks blocks where griefing is on and the
    // spot unprotected; `safe_boom` never does.
    void boom(const Value& sounds, Vec3 pos, double radius);
    void safe_boom(const Value& sounds, Vec3 pos, double radius);
    void explosion(Vec3 pos, double radius);

    // The block definition each content id's name finds (the cell probe's rule: none when the
    // name is no registered block), by id: kept while the registry is unchanged (node_ok of a
    // creature). An entry not looked up yet holds UNREAD_ID.
    std::vector<const NodeDef*> registered_ids;
    uint64_t registered_ids_revision = ~uint64_t{0};

    // Shared by every creature's route search: searches wait for the next loss of sight or
    // change of level once one has been used.
    bool los_switcher = false;
    bool height_switcher = false;

    // Creatures counted against `mob_active_limit` (kept only while it is above 0).
    int active_mobs = 0;
    void lower_active_count() { active_mobs = std::max(0, active_mobs - 1); }

    // --- spawning ------------------------------------------------------------------------
    void spawn_specific(const std::string& name, const std::vector<std::string>& nodes,
                        const std::vector<std::string>& neighbors, double min_light,
                        double max_light, double interval, double chance, double aoc,
                        double min_height, double max_height, std::optional<bool> day_toggle,
                        SpawnHook on_spawn = {}, bool map_load = false);
    // The older order: maximum light before minimum light.
    void register_spawn(const std::string& name, const std::vector<std::string>& nodes,
                        double max_light, double min_light, double chance,
                        double active_object_count, double max_height,
                        std::optional<bool> day_toggle);
    void spawn(const MobSpawnDef& def);
    // Asked before each spawn; true stops it. Other packages may replace it.
    std::function<bool(Pos pos, const Node& node, const std::string& name)> spawn_dez_check =
        [](Pos, const Node&, const std::string&) { return false; };
    // Nothing when a check refuses, null when the creature could not be made.
    std::optional<Mob*> add_mob(Vec3 pos, const AddMobDef& def);

    // --- eggs, capture, taming and name tags ---------------------------------------------
    // The plain egg `mob` and the captured egg `mob` + "_set". `addegg` 1 draws the egg over
    // the background.
    void register_egg(const std::string& mob, const std::string& desc,
                      const std::string& background, int addegg = 0, bool no_creative = false);
    void force_capture(Mob& mob, const ObjectRef& clicker);
    // Chances are percentages (nothing: that way of catching is not offered); `force_take`
    // exactly false asks for a creature tamed and owned by the clicker.
    CaptureAnswer capture_mob(Mob& mob, const ObjectRef& clicker, std::optional<double> chance_hand,
                              std::optional<double> chance_net, std::optional<double> chance_lasso,
                              std::optional<bool> force_take = std::nullopt,
                              std::optional<std::string> replacewith = std::nullopt);
    bool protect(Mob& mob, const ObjectRef& clicker);
    // True when the creature was fed.
    bool feed_tame(Mob& mob, const ObjectRef& clicker, int feed_count, bool breed, bool tame);
    void alias_mob(const std::string& old_name, const std::string& new_name);

    // --- riding --------------------------------------------------------------------------
    // Seats the player on the creature (its `driver_attach_at`, `driver_eye_offset`,
    // `driver_scale` and `player_rotation`).
    void attach(Mob& mob, const ObjectRef& player);
    // Unseats the player and sets them down `offset` away (and 0.2 up) shortly after.
    void detach(const ObjectRef& player, Vec3 offset);
    // One step of a ridden creature on the ground, in liquids or (`can_fly`) in the air, from
    // the rider's keys. An empty animation name shows none.
    void drive(Mob& mob, const std::string& moving_anim, const std::string& stand_anim,
               bool can_fly, double dtime);
    // One step of flying along the rider's look; with `shoots`, dig and sneak fire an arrow of
    // kind `arrow` every step.
    void fly(Mob& mob, double dtime, double speed, bool shoots, const std::string& arrow,
             const std::string& moving_anim, const std::string& stand_anim);
    // Takes the player off whatever they sit on and gives them back their standing looks.
    void unseat(const ObjectRef& player);
    // The standing looks of a rider just taken off.
    void reset_rider(const ObjectRef& player);

private:
    Translator texts_{"mobs_plenk"};  // the framework's own texts
    void read_settings();
    void load_eggs();
    void load_items();
    // The per-kind setting's chance and count over the rule's; false: spawning switched off.
    bool apply_spawn_setting(const std::string& name, double& chance, double& aoc);
    void show_nametag_screen(const std::string& player, Mob& mob);
    void on_nametag_fields(const std::string& player, const Fields& fields);
    void reset_stick_use(const ObjectRef& user, const PointedThing& pointed);
    void on_texture_fields(const std::string& player, const Fields& fields);
    std::map<std::string, std::shared_ptr<const MobKind>> kinds_;
    // Per player: the creature being named, and the one chosen for a new texture.
    std::map<std::string, ObjectRef> naming_;
    std::map<std::string, ObjectRef> retexturing_;
};

}  // namespace tessera::mobs
