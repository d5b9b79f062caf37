#include "engine/server/server.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/active_area.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/media/events.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/media_ids.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/storage/path_resolver.h"
#include "engine/server/world_save.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screens.h"
#include "engine/world/light.h"
#include "engine/world/liquid.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// The --config file, read before the areas that take their settings when they are made.
Settings initial_settings(const ServerOptions& opts, Logger& log) {
    Settings s;
    s.set_warning_callback([&log](const std::string& m) { log.warning(m); });
    if (opts.config_file) {
        std::string err;
        if (!s.load(*opts.config_file, &err))
            log.error("cannot read settings file " + opts.config_file->string() + ": " + err);
    }
    return s;
}

// One core is the server's own.
int default_emerge_threads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 8);
}

}  // namespace

struct Server::Impl {
    explicit Impl(const ServerOptions& opts)
        : log(make_logger(opts)),
          settings(initial_settings(opts, log)),
          table(settings),
          crafting(registry),
          world(registry, log),
          area(world.map()),
          env(world, log),
          objects(world, log),
          liquids(world),
          lighting(world),
          events(),
          sounds(events),
          particles(events),
          screens(events, log),
          hud(events),
          chat(events),
          rng(DEFAULT_RANDOM_SEED),
          mapgen(world, log) {
        // Refused aliases and the registry's other non-fatal problems go to the server's log.
        registry.set_logger(&log);
        env.attach_clocks(clocks);
        env.set_random(rng);
        env.set_active_area(area);  // also the clock sections leaving it are stamped by
        area.set_leave_listener([this](Pos sp) { use(sp, clocks.game_time); });
        objects.set_active_area(&area);
        env.set_object_counter([this](Pos sp) { return objects.count_in_section(sp); });
        objects.set_clock([this] { return clocks.game_time; });
        objects.set_removal_hook([this](uint32_t id) {
            sounds.forget_object(id);
            particles.forget_object(id);
        });
    }

    static Logger make_logger(const ServerOptions& opts) {
        Logger l(LogLevel::Info);
        if (opts.capture_log) l.set_capture(true);
        if (opts.log_to_stderr) l.add_stderr_sink();
        return l;
    }

    Logger log;
    Settings settings;
    SettingTable table;
    Registry registry;
    Crafting crafting;
    World world;
    ActiveArea area;
    Clocks clocks;
    Env env;
    ObjectTable objects;
    LiquidSystem liquids;
    Lighting lighting;
    EventLog events;
    Sounds sounds;
    Particles particles;
    Screens screens;
    Hud hud;
    Chat chat;
    Privileges privileges;
    PcgRandom rng;
    MapGenerator mapgen;
    Callbacks callbacks;
    std::unique_ptr<Players> players;
    std::unique_ptr<Routines> routines;
    std::unique_ptr<PlayerActions> actions;
    std::unique_ptr<WorldStorage> storage;
    PathResolver files;
    std::unique_ptr<WorldSave> saver;

    // Per loaded section that may leave memory, the game time it was last in the area,
    // written or emerged: what has been left alone for server_unload_unused_data_timeout
    // leaves. Sections listed in the area are in use and not kept here (one is listed again
    // when it leaves the area). `unused_queue` holds the same times in the order they were
    // given, so that a pass reaches the sections whose time is up without looking at the
    // others; an entry whose section got a later time since is passed over.
    std::unordered_map<Pos, double, PosHash> last_used;
    std::deque<std::pair<double, Pos>> unused_queue;
    std::vector<Pos> unused_held;  // time up, but kept for work waiting or objects in play
    std::vector<Pos> arrived;      // came into memory since the last pass
    bool unused_rescan = true;     // the next pass lists every loaded section outside the area
    Pos last_written{INT32_MIN, INT32_MIN, INT32_MIN};  // writes come in runs
    double last_written_at = -1;
    double unload_timer = 0;
    int write_observer = 0;
    void touch(Pos sp) { use(sp, clocks.game_time); }
    void use(Pos sp, double t) {
        last_used[sp] = t;
        unused_queue.emplace_back(t, sp);
    }

    // Sections coming into memory are first seen by the next pass.
    struct ArrivalWatcher final : SectionWatcher {
        Impl& m;
        explicit ArrivalWatcher(Impl& impl) : m(impl) { m.world.map().add_watcher(*this); }
        ~ArrivalWatcher() { m.world.map().remove_watcher(*this); }
        ArrivalWatcher(const ArrivalWatcher&) = delete;
        ArrivalWatcher& operator=(const ArrivalWatcher&) = delete;
        void section_arrived(MapSection& s) override { m.arrived.push_back(s.pos()); }
        void section_leaving(MapSection&) override {}
    };
    ArrivalWatcher arrival_watcher{*this};

};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(options)) {
    declare_settings();
    impl_->players = std::make_unique<Players>(*this);
    impl_->routines = std::make_unique<Routines>(*this);
    impl_->actions = std::make_unique<PlayerActions>(*this);
    impl_->saver = std::make_unique<WorldSave>(*this);
    // The workers light each chunk on its own and list its liquid cells; what is left here is
    // the light across its faces and the queueing (generate_chunk_at).
    // An object leaving play for a section not in memory needs the section to go into.
    impl_->objects.set_section_maker([this](Pos sp) {
        emerge_area(section_origin(sp), section_origin(sp) + Pos{15, 15, 15});
    });
    impl_->write_observer = impl_->world.add_change_observer([this](Pos pos, MapNode, MapNode) {
        Impl& m = *impl_;
        const Pos sp = section_of(pos);
        if (sp == m.last_written && m.last_written_at == m.clocks.game_time) return;
        m.last_written = sp;
        m.last_written_at = m.clocks.game_time;
        m.touch(sp);
    });
    impl_->mapgen.set_prepare_for_world(true);
}

void Server::declare_settings() {
    SettingTable& t = impl_->table;
    // key, type, default, min, max, help
    t.declare("server", {
        {"fixed_map_seed", SettingType::Int, "0", -NO_LIMIT, NO_LIMIT,
         "seed of a new world (unset: a random one; 0 in memory)"},
        {"active_block_range", SettingType::Int, "4", 0, 32,
         "map sections around each player in which block actions and timers run"},
        {"server_map_save_interval", SettingType::Number, "5.3", -NO_LIMIT, NO_LIMIT,
         "seconds between automatic saves of changed sections (0 or less: only on exit)"},
        {"server_unload_unused_data_timeout", SettingType::Number, "29", 0, NO_LIMIT,
         "seconds a map section outside every player's area is kept in memory after it was "
         "last in an area, written or emerged (0: kept for ever)"},
        {"dedicated_server_step", SettingType::Number, "0.09", 0.001, 10,
         "seconds between steps of the server program in real time"},
        {"fixed_wall_clock", SettingType::Int, "0", -NO_LIMIT, NO_LIMIT,
         "calendar second the wall clock starts from (unset: the calendar time at start-up)"},
        {"fixed_random_seed", SettingType::Int, "0", -NO_LIMIT, NO_LIMIT,
         "seed of the general random source (unset: the calendar second and a random device "
         "at start-up)"},
        {"num_emerge_threads", SettingType::Int, std::to_string(default_emerge_threads()), 0, 64,
         "worker threads that generate chunks (0: the server's own thread alone)"},
        {"chat_message_max_size", SettingType::Int, "500", 0, 65535,
         "longest chat message a player may send, in bytes (0: no limit)"},
        {"console_join_hud", SettingType::Bool, "true", 0, 0,
         "a console join prints the display elements and flags the player gets (hudof lists "
         "them either way)"},
        // Read by the routines' creative query.
        {"creative_mode", SettingType::Bool, "false", 0, 0,
         "every player builds in creative mode"},
    });
    declare_mapgen_settings(t);
    impl_->env.declare_settings(t);
    impl_->objects.declare_settings(t);
    active_range_ = &t.value("active_block_range");
    // Pinned, the wall clock (and the seeds taken from it) is the same in every run.
    impl_->clocks.wall_seconds = static_cast<int64_t>(std::time(nullptr));
    auto pin_wall_clock = [this] {
        if (!impl_->settings.has("fixed_wall_clock")) return;
        impl_->clocks.wall_seconds = impl_->table.get_int("fixed_wall_clock");
        impl_->clocks.wall_fraction = 0;
    };
    pin_wall_clock();
    t.watch({"fixed_wall_clock"}, pin_wall_clock);
    auto pin_random = [this] {
        if (!impl_->settings.has("fixed_random_seed")) return;
        seed_random(static_cast<uint64_t>(impl_->table.get_int("fixed_random_seed")));
    };
    pin_random();
    t.watch({"fixed_random_seed"}, pin_random);
    auto apply_chat_limit = [this] {
        impl_->chat.set_max_message_size(
            static_cast<size_t>(impl_->table.value("chat_message_max_size").integer));
    };
    apply_chat_limit();
    t.watch({"chat_message_max_size"}, apply_chat_limit);
    save_interval_ = &t.value("server_map_save_interval");
    // A world's seed comes from its world.conf; fixed_map_seed seeds the map kept in memory.
    auto configure_mapgen = [this] {
        const SettingTable& t = impl_->table;
        if (!impl_->storage) seed_ = t.get_int("fixed_map_seed");
        MapgenParams mp = read_mapgen_params(t);
        mp.seed = seed_;
        impl_->mapgen.configure(mp);
    };
    configure_mapgen();
    t.watch({"fixed_map_seed", "mg_name", "chunksize", "mapgen_limit", "water_level",
             "mgflat_ground_level", "mgbiomes_hill_height", "mgbiomes_mountain_height",
             "mgbiomes_ridge_height"},
            configure_mapgen);
    auto set_threads = [this] {
        impl_->mapgen.set_threads(static_cast<int>(impl_->table.get_int("num_emerge_threads")));
    };
    set_threads();
    t.watch({"num_emerge_threads"}, set_threads);
}

void Server::apply_settings() { impl_->table.notify_all(); }

double Server::save_interval() const { return save_interval_->number; }

Server::~Server() {
    // A save in flight ends (and its failure is logged) while everything it reports to is here.
    impl_->saver.reset();
}

Logger& Server::log() { return impl_->log; }
Settings& Server::settings() { return impl_->settings; }
SettingTable& Server::setting_table() { return impl_->table; }
Registry& Server::registry() { return impl_->registry; }
Crafting& Server::crafting() { return impl_->crafting; }
World& Server::world() { return impl_->world; }
Env& Server::env() { return impl_->env; }
Clocks& Server::clocks() { return impl_->clocks; }
ObjectTable& Server::objects() { return impl_->objects; }
LiquidSystem& Server::liquids() { return impl_->liquids; }
Lighting& Server::lighting() { return impl_->lighting; }
EventLog& Server::events() { return impl_->events; }
Sounds& Server::sounds() { return impl_->sounds; }
Particles& Server::particles() { return impl_->particles; }
Screens& Server::screens() { return impl_->screens; }
Hud& Server::hud() { return impl_->hud; }
Chat& Server::chat() { return impl_->chat; }
Privileges& Server::privileges() { return impl_->privileges; }
Routines& Server::routines() { return *impl_->routines; }
PlayerActions& Server::actions() { return *impl_->actions; }
Players& Server::players() { return *impl_->players; }
Callbacks& Server::callbacks() { return impl_->callbacks; }
RandomGenerator& Server::random() { return impl_->rng; }

void Server::seed_random(uint64_t seed) { impl_->rng.seed(seed); }

void Server::seed_random_at_start_up() {
    if (impl_->settings.has("fixed_random_seed")) {
        seed_random(static_cast<uint64_t>(impl_->table.get_int("fixed_random_seed")));
        return;
    }
    // The calendar second alone would give two programs started together the same draws.
    std::random_device device;
    const uint64_t mixed = (static_cast<uint64_t>(device()) << 32) ^ device();
    seed_random(static_cast<uint64_t>(std::time(nullptr)) ^ mixed);
}
MapGenerator& Server::mapgen() { return impl_->mapgen; }
WorldStorage* Server::storage() { return impl_->storage.get(); }
PathResolver& Server::files() { return impl_->files; }

bool Server::open_world(const std::filesystem::path& dir, std::string* error) {
    std::string err;
    auto storage = WorldStorage::open(dir, true, &err);
    if (!storage) {
        if (error) *error = err;
        return false;
    }
    for (const std::filesystem::path& stray : remove_stray_temp_files(storage->dir()))
        log().warning("removed " + stray.string() + ", left by a write that did not finish");
    auto engine_data = storage->load_package_data(ENGINE_DATA_PACKAGE, &err);
    WorldConf conf = storage->conf();
    if (!settle_world_conf(*storage, conf, engine_data, error)) return false;
    for (const auto& [k, v] : conf) impl_->settings.set(k, v);
    // Saves commit on a connection of their own, off the step.
    auto writer = WorldStorage::open(dir, false, &err);
    if (!writer) {
        if (error) *error = err;
        return false;
    }
    seed_ = static_cast<int64_t>(std::strtoull(conf["seed"].c_str(), nullptr, 10));
    // The folder was just opened and made canonical, so adding it cannot fail.
    impl_->files.add_root(std::string(WorldStorage::ROOT), storage->dir());
    impl_->saver->wait();
    impl_->storage = std::move(storage);
    impl_->saver->attach(*impl_->storage, std::move(writer));
    apply_settings();

    if (auto it = engine_data.find(std::string(LOAD_ACTIONS_KEY)); it != engine_data.end())
        impl_->env.load_lbm_record(it->second);
    if (auto it = engine_data.find(KEY_GAME_TIME); it != engine_data.end())
        impl_->clocks.game_time = std::strtod(it->second.c_str(), nullptr);
    if (auto it = engine_data.find(KEY_TIME_OF_DAY); it != engine_data.end())
        impl_->env.set_time_of_day(std::strtod(it->second.c_str(), nullptr));
    if (auto it = engine_data.find(KEY_DAY_COUNT); it != engine_data.end())
        impl_->env.set_day_count(std::strtoll(it->second.c_str(), nullptr, 10));
    load_media_ids(engine_data, impl_->sounds, impl_->particles, impl_->log);
    world_dir_ = dir;
    return true;
}

bool Server::settle_world_conf(WorldStorage& storage, WorldConf& conf,
                               const std::map<std::string, std::string>& engine_data,
                               std::string* error) {
    std::string err;
    auto stored = [&](std::string_view key) -> const std::string* {
        auto it = engine_data.find(std::string(key));
        return it == engine_data.end() ? nullptr : &it->second;
    };
    const std::string where = storage.dir().string();
    if (conf.count("seed") && storage.database_was_empty())
        impl_->log.warning("map.sqlite of " + where +
                           " was empty: the stored world is empty and is made anew from seed " +
                           conf["seed"]);
    bool write_conf = false;
    if (!conf.count("seed")) {
        if (const std::string* seed = stored(SEED_KEY)) {
            // world.conf was lost or emptied: the world goes on with the seed it was made with.
            conf["seed"] = *seed;
            if (const std::string* kind = stored(MAPGEN_KIND_KEY); kind && !conf.count("mg_name"))
                conf["mg_name"] = *kind;
            impl_->log.warning("world.conf of " + where + " names no seed; it is written again "
                               "from the seed kept in map.sqlite (" + *seed + ")");
        } else if (storage.holds_sections(&err)) {
            if (error)
                *error = "world.conf names no seed and map.sqlite keeps none, but it holds map "
                         "sections: a new seed would not fit them (put the world's seed into "
                         "world.conf as seed = N)";
            return false;
        } else {
            // A new world: pick its seed and write down the generator it is made with, unless
            // a world.conf written before the first start names one.
            std::random_device rd;
            uint64_t s = (static_cast<uint64_t>(rd()) << 32) ^ rd();
            const SettingTable& t = impl_->table;
            conf["seed"] = impl_->settings.has("fixed_map_seed")
                               ? std::to_string(t.get_int("fixed_map_seed"))
                               : std::to_string(s >> 1);
            if (!conf.count("mg_name"))
                conf["mg_name"] =
                    impl_->settings.has("mg_name") ? t.get_text("mg_name") : MAPGEN_DEFAULT_KIND;
        }
        write_conf = true;
    }
    if (write_conf && !storage.save_conf(conf, &err)) {
        if (error) *error = "cannot write world.conf: " + err;
        return false;
    }
    // The database keeps its own copy of what world.conf says the world is made of.
    SaveBatch batch;
    const std::string eng(ENGINE_DATA_PACKAGE);
    auto keep = [&](std::string_view key, const std::string& value) {
        const std::string* old = stored(key);
        if (!old || *old != value) batch.set_data(eng, std::string(key), value);
    };
    keep(SEED_KEY, conf["seed"]);
    if (conf.count("mg_name")) keep(MAPGEN_KIND_KEY, conf["mg_name"]);
    if (!batch.empty() && !storage.commit(batch, &err)) {
        if (error) *error = "cannot keep the seed in map.sqlite: " + err;
        return false;
    }
    return true;
}

void Server::emerge_area(Pos minp, Pos maxp) {
    // Nothing exists beyond the map limit: a box wholly past it on an axis (a position read
    // from a damaged record) emerges nothing, one reaching past it is cut there.
    auto beyond = [](int32_t a, int32_t b) {
        return (a > MAP_LIMIT && b > MAP_LIMIT) || (a < -MAP_LIMIT && b < -MAP_LIMIT);
    };
    if (beyond(minp.x, maxp.x) || beyond(minp.y, maxp.y) || beyond(minp.z, maxp.z)) return;
    auto clamp = [](int32_t v) { return std::clamp(v, -MAP_LIMIT, MAP_LIMIT); };
    const Pos lo{clamp(std::min(minp.x, maxp.x)), clamp(std::min(minp.y, maxp.y)),
                 clamp(std::min(minp.z, maxp.z))};
    const Pos hi{clamp(std::max(minp.x, maxp.x)), clamp(std::max(minp.y, maxp.y)),
                 clamp(std::max(minp.z, maxp.z))};
    Impl& m = *impl_;
    const Pos slo = section_of(lo), shi = section_of(hi);
    emerge_sections(slo, shi);
    // What was emerged counts as used: the box's sections, or (for a box larger than the
    // map holds) the map's sections within it.
    const Map& map = m.world.map();
    const int64_t box = int64_t{shi.x - slo.x + 1} * (shi.y - slo.y + 1) * (shi.z - slo.z + 1);
    if (box <= static_cast<int64_t>(map.section_count())) {
        for (int z = slo.z; z <= shi.z; ++z)
            for (int y = slo.y; y <= shi.y; ++y)
                for (int x = slo.x; x <= shi.x; ++x)
                    if (map.has_section({x, y, z})) m.touch({x, y, z});
    } else {
        for (const Pos& sp : map.section_positions())
            if (sp.x >= slo.x && sp.x <= shi.x && sp.y >= slo.y && sp.y <= shi.y &&
                sp.z >= slo.z && sp.z <= shi.z)
                m.touch(sp);
    }
}

void Server::emerge_sections(Pos slo, Pos shi) {
    Impl& m = *impl_;
    Map& map = m.world.map();
    std::vector<Pos> chunks;  // in the order first met
    std::unordered_set<Pos, PosHash> listed;
    // A stop request (a signal to the program) ends a big emerge after the row under way.
    for (int z = slo.z; z <= shi.z; ++z)
        for (int y = slo.y; y <= shi.y && !stop_requested(); ++y)
            for (int x = slo.x; x <= shi.x; ++x) {
                const Pos sp{x, y, z};
                if (map.has_section(sp)) continue;
                const Pos origin = section_origin(sp);
                if (!m.mapgen.within_limit(origin) &&
                    !m.mapgen.within_limit(origin + Pos{15, 15, 15}))
                    continue;
                const StoredSection got = load_stored_section(sp);
                if (got == StoredSection::Loaded || got == StoredSection::Unreadable) continue;
                Pos cmin = m.mapgen.chunk_min(origin);
                if (listed.insert(cmin).second) chunks.push_back(cmin);
            }
    // Workers make the chunks meanwhile; they are written in this order whatever order they
    // are done in, so that what the hooks do does not depend on timing.
    for (const Pos& cmin : chunks) m.mapgen.request_chunk(cmin);
    for (const Pos& cmin : chunks) {
        // A stop asked for meanwhile leaves the rest for another time.
        if (stop_requested()) {
            m.mapgen.drop_chunk(cmin);
            continue;
        }
        // A generation hook may have emerged it already.
        if (chunk_present(cmin)) {
            m.mapgen.drop_chunk(cmin);
            continue;
        }
        generate_chunk_at(cmin);
    }
}

bool Server::chunk_present(Pos cmin) const {
    const Map& map = impl_->world.map();
    const Pos lo = section_of(cmin), hi = section_of(cmin + Pos{1, 1, 1} * (impl_->mapgen.chunk_cells() - 1));
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x)
                if (!map.has_section({x, y, z})) return false;
    return true;
}

Server::StoredSection Server::load_stored_section(Pos sp) {
    WorldStorage* st = impl_->storage.get();
    if (!st) return StoredSection::Absent;
    if (const MapSection* copy = impl_->saver->in_flight_section(sp)) {
        // Newer than the stored row until that save's commit ends.
        std::unique_ptr<MapSection> s = copy->copy();
        const double stamp = s->timestamp();
        impl_->world.map().insert_section(std::move(s));
        impl_->env.on_section_loaded(sp, stamp);
        impl_->objects.activate_section(sp);
        return StoredSection::Loaded;
    }
    std::string err;
    auto blob = st->load_section(sp, &err);
    if (!blob) {
        if (err.empty()) return StoredSection::Absent;
        impl_->log.error("loading map section " + pos_to_string(sp) + ": " + err);
        return StoredSection::Unreadable;
    }
    SectionDecodeResult r = decode_section(*blob, sp, impl_->registry);
    if (!r) {
        impl_->log.error("map section " + pos_to_string(sp) + " cannot be read (" + r.error +
                         "); it is set aside and generated anew");
        if (!st->set_aside_section(sp, *blob, r.error, &err)) {
            // Without its copy set aside the stored data must not be written over.
            impl_->log.error("setting map section " + pos_to_string(sp) + " aside: " + err);
            return StoredSection::Unreadable;
        }
        return StoredSection::Absent;
    }
    const double stamp = r.section->timestamp();
    r.section->set_dirty(false);
    impl_->world.map().insert_section(std::move(r.section));
    impl_->env.on_section_loaded(sp, stamp);
    // Loaded outside every area, its objects stay stored until it enters one.
    if (impl_->objects.in_play(sp)) impl_->objects.activate_section(sp);
    return StoredSection::Loaded;
}

void Server::generate_chunk_at(Pos cmin) {
    // Stored sections of the chunk are loaded first, so that the generator leaves them be;
    // those the database could not give are taken out again afterwards rather than saved over.
    Map& map = impl_->world.map();
    const int size = impl_->mapgen.chunk_cells();
    std::vector<Pos> unreadable;
    bool any_present = false;
    for (int z = 0; z < size; z += 16)
        for (int y = 0; y < size; y += 16)
            for (int x = 0; x < size; x += 16) {
                const Pos sp = section_of(cmin + Pos{x, y, z});
                if (map.has_section(sp)) {
                    any_present = true;
                    continue;
                }
                const StoredSection got = load_stored_section(sp);
                if (got == StoredSection::Unreadable) unreadable.push_back(sp);
                if (got == StoredSection::Loaded) any_present = true;
            }
    const GeneratedChunk* made = impl_->mapgen.write_finished_chunk(cmin);
    if (made) {
        const Pos minp = made->minp, maxp = made->maxp;
        const uint32_t seed = made->chunk_seed;
        // The prepared work holds for the chunk's cells as made, so only where they all went
        // in; a chunk that had no section before is lit as a new box.
        const bool prepared = !any_present && made->lit;
        if (prepared) {
            impl_->lighting.finish_light_of_new_sections(minp, maxp);
            impl_->liquids.queue_cells(minp, made->liquid_queue);
        } else {
            if (any_present) impl_->lighting.recompute_light(minp, maxp);
            else impl_->lighting.light_new_sections(minp, maxp);
            impl_->liquids.queue_area(minp, maxp);
        }
        // A handler may emerge further chunks, which replace `made`: only the copies are used.
        impl_->callbacks.run_on_generated(minp, maxp, seed);
        impl_->mapgen.announce(minp, maxp, seed);
    }
    for (const Pos& sp : unreadable) map.remove_section(sp);
}

bool Server::save(std::string* error) {
    if (!impl_->saver->save_now(error)) return false;
    since_save_ = 0;
    return true;
}

bool Server::wait_for_save(std::string* error) { return impl_->saver->wait(error); }

void Server::step(double dtime) {
    if (dtime < 0) dtime = 0;
    Clocks& c = impl_->clocks;
    c.wall_fraction += dtime;
    const double whole = std::floor(c.wall_fraction);
    c.wall_seconds += static_cast<int64_t>(whole);
    c.wall_fraction -= whole;
    update_active_area();
    impl_->objects.update_play(dtime);
    impl_->env.step(dtime);
    impl_->objects.step(dtime);
    impl_->liquids.step();
    impl_->lighting.flush();
    // Timed spawners end and fading sounds move with the step.
    impl_->particles.step(dtime);
    impl_->sounds.step(dtime);
    impl_->actions->refresh_block_screens();
    impl_->saver->poll();
    since_save_ += dtime;
    // Sections leaving memory wait for a save in flight, then are written on their own.
    const bool unload_due = (impl_->unload_timer += dtime) >= 1;
    if (impl_->storage && save_interval() > 0 && since_save_ >= save_interval()) {
        impl_->saver->save_in_background();
        since_save_ = 0;
    }
    if (unload_due) {
        impl_->unload_timer = 0;
        unload_unused_sections();
    }
}

void Server::unload_unused_sections() {
    Impl& m = *impl_;
    WorldStorage* st = m.storage.get();
    const double timeout = m.table.get_number("server_unload_unused_data_timeout");
    // Without a folder a section has nowhere to go; an area of everything keeps every one.
    // Nothing is kept meanwhile: the first pass that may unload lists every section anew.
    if (!st || !(timeout > 0) || m.area.everything()) {
        m.last_used.clear();
        m.unused_queue.clear();
        m.unused_held.clear();
        m.arrived.clear();
        m.unused_rescan = true;
        return;
    }
    const double now = m.clocks.game_time;
    Map& map = m.world.map();
    // A section is first seen (and given this time) by the pass after it came into memory,
    // unless it was written or emerged meanwhile.
    auto first_seen = [&](Pos sp) {
        if (!m.last_used.count(sp)) m.use(sp, now);
    };
    if (m.unused_rescan) {
        m.unused_rescan = false;
        m.arrived.clear();
        for (const Pos& sp : map.section_positions())
            if (!m.area.find(sp)) first_seen(sp);
    }
    for (Pos sp : m.arrived)
        if (map.has_section(sp)) first_seen(sp);
    m.arrived.clear();

    std::vector<Pos> leaving, held;
    // A section whose time is up: dropped from the list (gone, or listed in the area: it is
    // listed again when it leaves), in use again (in the area but not yet listed there), kept
    // for work waiting in it or objects in play there, or leaving.
    auto consider = [&](Pos sp) {
        if (!map.has_section(sp) || m.area.find(sp)) {
            m.last_used.erase(sp);
        } else if (m.area.contains(sp)) {
            m.use(sp, now);
        } else if (m.liquids.pending_in(sp) || m.objects.is_section_active(sp)) {
            held.push_back(sp);
        } else {
            leaving.push_back(sp);
        }
    };
    std::vector<Pos> waiting;
    waiting.swap(m.unused_held);
    for (Pos sp : waiting) {
        auto it = m.last_used.find(sp);
        // Given a later time since: its new entry in the queue stands for it.
        if (it != m.last_used.end() && now - it->second >= timeout) consider(sp);
    }
    while (!m.unused_queue.empty() && now - m.unused_queue.front().first >= timeout) {
        const auto [t, sp] = m.unused_queue.front();
        m.unused_queue.pop_front();
        auto it = m.last_used.find(sp);
        if (it != m.last_used.end() && it->second == t) consider(sp);
    }
    auto sort_unique = [](std::vector<Pos>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    sort_unique(held);
    sort_unique(leaving);
    m.unused_held = std::move(held);
    // Whatever keeps them now, they are looked at again at the next pass.
    auto keep_leaving = [&] {
        m.unused_held.insert(m.unused_held.end(), leaving.begin(), leaving.end());
    };
    if (leaving.empty()) return;
    if (m.lighting.pending() > 0) return keep_leaving();
    // What a save in flight holds of them must land first, or they would be read back older.
    if (!m.saver->wait()) return keep_leaving();
    SaveBatch batch;
    SectionEncoder encoder(SectionPacking::Strides);
    std::vector<MapSection*> written;
    for (const Pos& sp : leaving) {
        MapSection* s = map.section(sp);
        if (!s->dirty() && !s->states_stale()) continue;
        s->prune_empty_meta();
        if (s->timestamp() == TIMESTAMP_UNDEFINED) s->set_timestamp(now);
        batch.put_section(sp, std::string(encoder.encode(*s, m.registry)));
        written.push_back(s);
    }
    std::string err;
    if (!batch.empty() && !st->commit(batch, &err)) {
        m.log.error("writing " + std::to_string(written.size()) +
                    " map sections before they leave memory failed; they stay: " + err);
        return keep_leaving();
    }
    for (MapSection* s : written) s->set_dirty(false);
    for (const Pos& sp : leaving) {
        map.remove_section(sp);
        m.last_used.erase(sp);
    }
}

void Server::program_step(double dtime) {
    if (dtime > 0) impl_->clocks.process_seconds += dtime;
    step(dtime);
}

void Server::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    impl_->callbacks.run_on_shutdown();
    std::vector<std::string> names;
    for (const ObjectRef& p : impl_->objects.players()) names.push_back(p.get_player_name());
    for (const std::string& n : names) impl_->players->leave(n);
    impl_->objects.leave_all(StaticReason::Shutdown);
}

void Server::update_active_area() {
    Impl& m = *impl_;
    if (m.area.everything()) return;
    m.area.set_range(static_cast<int>(active_range_->integer));
    // Around a player who came to a new section (joined, walked or was moved) the map is made
    // present, so that players always stand on generated ground.
    m.area.begin_pass();
    for (const ObjectRef& p : m.objects.players()) {
        auto pos = p.get_pos();
        if (!pos) continue;
        const Pos c = section_of(pos->round());
        if (m.area.see_player(p.id(), c))
            emerge_area(section_origin(c - Pos{1, 1, 1}),
                        section_origin(c + Pos{2, 2, 2}) - Pos{1, 1, 1});
    }
    m.area.end_pass();
    m.area.update();
}

void Server::set_all_sections_active(bool on) { impl_->area.set_everything(on); }

std::optional<std::string> Server::get_world_data(const std::string& package,
                                                  const std::string& key) {
    return impl_->saver->get_data(package, key);
}

void Server::set_world_data(const std::string& package, const std::string& key,
                            std::optional<std::string> value) {
    impl_->saver->set_data(package, key, std::move(value));
}

}  // namespace tessera
