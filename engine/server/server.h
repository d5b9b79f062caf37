#pragma once
// Server: the whole platform state of one running world. Nothing is global, so a test builds a
// fresh server in microseconds and throws it away.
//
// A server without a world folder keeps its map in memory only (tests); open_world() attaches
// a folder, reads world.conf and loads sections from the database as they are needed.
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class Logger;
class Settings;
class SettingTable;
struct SettingValue;
class Registry;
class Crafting;
class World;
class Env;
struct Clocks;
class ObjectTable;
class LiquidSystem;
class Lighting;
class EventLog;
class Sounds;
class Particles;
class Screens;
class Hud;
class Chat;
class Privileges;
class WorldStorage;
class PathResolver;
class RandomGenerator;
class MapGenerator;
class Routines;
class PlayerActions;
class Players;
class Callbacks;

struct ServerOptions {
    // Engine and game settings (the --config file); world.conf overrides are merged on open.
    std::optional<std::filesystem::path> config_file;
    // Log to standard error as well as to the sinks (the server program does, tests don't).
    bool log_to_stderr = false;
    // Keep every log line for tests to read.
    bool capture_log = false;
};

class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // --- the platform's areas -------------------------------------------------------------
    Logger& log();
    // The raw key = value store; every change reaches the declared values of setting_table().
    Settings& settings();
    // The declared settings of the engine's areas and of every loaded package.
    SettingTable& setting_table();
    Registry& registry();
    Crafting& crafting();
    World& world();
    Env& env();
    Clocks& clocks();
    ObjectTable& objects();
    LiquidSystem& liquids();
    Lighting& lighting();  // light kept up to date with every write
    EventLog& events();
    Sounds& sounds();
    Particles& particles();
    Screens& screens();
    Hud& hud();
    Chat& chat();
    Privileges& privileges();
    Routines& routines();        // the slots packages replace or wrap
    PlayerActions& actions();    // what a player does with hands and screens
    Players& players();
    Callbacks& callbacks();  // the event lists (join, dig, place, ...)
    // The general random source (periodic actions' chances, packages' draws): seeded with
    // DEFAULT_RANDOM_SEED, or with `fixed_random_seed` whenever that is set.
    RandomGenerator& random();
    static constexpr uint64_t DEFAULT_RANDOM_SEED = 24301;
    void seed_random(uint64_t seed);
    // The server program's seeding: `fixed_random_seed` when set, else the calendar second
    // and a random device, so that two runs draw differently.
    void seed_random_at_start_up();
    MapGenerator& mapgen();
    // null while no world folder is open.
    WorldStorage* storage();
    // The one gate to files, present with or without a world folder: opening a world adds the
    // root "world" (WorldStorage::ROOT), making the Game the read-only "mods".
    PathResolver& files();

    // Makes the areas that keep settings apply them again (map generator, time speed, damage,
    // save interval). A change through settings() reaches them by itself.
    void apply_settings();

    // --- the world ------------------------------------------------------------------------
    // Opens (creating when absent) the world folder: world.conf (seed, map generator, setting
    // overrides), the database, the load-time action record and package data. A new world is
    // made with the generator its world.conf names, else the settings' mg_name, else
    // MAPGEN_DEFAULT_KIND; a world.conf written by hand keeps its keys. On failure
    // nothing is changed, `error` says why and false is returned.
    bool open_world(const std::filesystem::path& dir, std::string* error = nullptr);
    // Makes the sections of the area present: loaded from the database, else generated
    // (a whole generator chunk at a time). A stored section that cannot be read is logged,
    // set aside and generated anew.
    void emerge_area(Pos minp, Pos maxp);
    void emerge_cell(Pos cell) { emerge_area(cell, cell); }
    // Writes every changed section, the player records and package data in one transaction.
    bool save(std::string* error = nullptr);
    // Seconds between automatic saves while stepping (server_map_save_interval, default 5.3).
    double save_interval() const;

    // One server step: the wall clock moves by dtime (fractions carried to the next step),
    // then the environment (game time, hooks, delayed calls, block actions, timers), objects,
    // liquids, then an automatic save when its interval has passed. The wall clock starts at
    // the calendar time, or at `fixed_wall_clock` when that is set.
    void step(double dtime);
    // A step of the running program (its real-time loop and the console's `step`): the
    // process clock moves by the stepped seconds first, as game time does, so that what is
    // timed by it (held keys) follows the steps and transcripts stay fixed. Tests that call
    // step() move the process clock themselves.
    void program_step(double dtime);
    // Periodic actions and timers see every loaded section instead of those near players
    // (tests).
    void set_all_sections_active(bool on);

    // A flag a signal handler sets (the server program's SIGINT and SIGTERM): long work (a
    // console `step` of many steps, a big emerge) stops early once it is set, so that the
    // program can save and exit.
    void set_stop_flag(const volatile std::sig_atomic_t* flag) { stop_flag_ = flag; }
    bool stop_requested() const { return stop_flag_ && *stop_flag_; }

    // Runs the shutdown handlers, stores objects and players and saves.
    void shutdown();
    bool is_shut_down() const { return shut_down_; }

    // --- package data kept in the world database -----------------------------------------
    std::optional<std::string> get_world_data(const std::string& package, const std::string& key);
    void set_world_data(const std::string& package, const std::string& key,
                        std::optional<std::string> value);

    // The world folder ("" when in memory).
    const std::filesystem::path& world_dir() const { return world_dir_; }
    int64_t seed() const { return seed_; }

private:
    enum class StoredSection { Absent, Loaded, Unreadable };
    // Puts the stored section in place; a section that does not decode is set aside (Absent).
    StoredSection load_stored_section(Pos section_pos);
    void generate_chunk_at(Pos chunk_min);
    // Whether every section of the chunk is in the map.
    bool chunk_present(Pos chunk_min) const;
    void emerge_sections(Pos section_lo, Pos section_hi);
    void update_active_area();
    void declare_settings();
    // Completes a world's world.conf (a new seed, or the one kept in the database when the
    // file lost it) and keeps its seed and generator kind in the database.
    bool settle_world_conf(WorldStorage& storage, std::map<std::string, std::string, std::less<>>& conf,
                           const std::map<std::string, std::string>& engine_data,
                           std::string* error);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path world_dir_;
    int64_t seed_ = 0;
    const SettingValue* save_interval_ = nullptr;
    const SettingValue* active_range_ = nullptr;
    double since_save_ = 0;
    bool shut_down_ = false;
    const volatile std::sig_atomic_t* stop_flag_ = nullptr;
    bool all_sections_active_ = false;
};

}  // namespace tessera
