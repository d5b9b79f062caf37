#pragma once
// The creature framework: one table shared by every animal, monster and trader, the kinds
// registered through it and the settings it reads once while loading.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/core/value.h"
#include "engine/host/package.h"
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

class Mobs : public Package {
public:
    explicit Mobs(Game& game) : Package(game) {}
    void load() override;

    const std::string mod = "plenk";
    const std::string version = "20200904";
    Translator translator{"mobs_plenk"};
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

    // Shared by every creature's route search: searches wait for the next loss of sight or
    // change of level once one has been used.
    bool los_switcher = false;
    bool height_switcher = false;

    // Creatures counted against `mob_active_limit` (kept only while it is above 0).
    int active_mobs = 0;
    void lower_active_count() { active_mobs = std::max(0, active_mobs - 1); }

private:
    void read_settings();
    std::map<std::string, std::shared_ptr<const MobKind>> kinds_;
};

}  // namespace tessera::mobs
