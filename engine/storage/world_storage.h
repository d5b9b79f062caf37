#pragma once
// The world folder: world.conf and one SQLite database, map.sqlite, holding map sections, player
// records, world data of the packages and the sections set aside as unreadable. One object per
// open world, used from one thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_conf.h"

namespace tessera {

// Section positions (in section units) are stored as one int64 key: each axis as a 21-bit two's
// complement field, x in bits 0-20, y in bits 21-41, z in bits 42-62; bit 63 stays clear.
constexpr int32_t SECTION_POS_MIN = -(1 << 20);
constexpr int32_t SECTION_POS_MAX = (1 << 20) - 1;
// Nothing when an axis is outside SECTION_POS_MIN..SECTION_POS_MAX (it would alias another key).
std::optional<int64_t> pack_section_pos(Pos spos);
Pos unpack_section_pos(int64_t key);

using PlayerRecord = std::map<std::string, std::string>;
using PackageData = std::map<std::string, std::string>;

// The world data of the engine itself sits beside the packages' under this name, which no package
// can have.
inline constexpr std::string_view ENGINE_DATA_PACKAGE = "*engine";
// Under ENGINE_DATA_PACKAGE: the record of load-time block actions already run.
inline constexpr std::string_view LOAD_ACTIONS_KEY = "load_actions";
// Under ENGINE_DATA_PACKAGE: the seed and generator kind of world.conf, kept beside the map so
// that a world whose world.conf was lost is not made anew over its stored sections.
inline constexpr std::string_view SEED_KEY = "seed";
inline constexpr std::string_view MAPGEN_KIND_KEY = "mg_name";

// Everything one save writes; committed as a whole or not at all.
struct SaveBatch {
    struct DataChange {
        std::string package;
        std::string key;
        std::optional<std::string> value;  // nothing removes the key
    };

    std::vector<std::pair<Pos, std::string>> sections;
    // A record replaces the player's whole old record; nothing deletes the player.
    std::map<std::string, std::optional<PlayerRecord>> players;
    // Applied in order.
    std::vector<DataChange> data;

    void put_section(Pos spos, std::string blob) { sections.emplace_back(spos, std::move(blob)); }
    void put_player(std::string name, PlayerRecord record) {
        players.insert_or_assign(std::move(name), std::move(record));
    }
    void delete_player(std::string name) {
        players.insert_or_assign(std::move(name), std::nullopt);
    }
    void set_data(std::string package, std::string key, std::string value) {
        data.push_back({std::move(package), std::move(key), std::move(value)});
    }
    void remove_data(std::string package, std::string key) {
        data.push_back({std::move(package), std::move(key), std::nullopt});
    }
    bool empty() const { return sections.empty() && players.empty() && data.empty(); }
};

struct BadSection {
    Pos pos;
    std::string data;
    std::string reason;
    int64_t time = 0;  // seconds since 1970
};

class WorldStorage {
  public:
    // The world folder's root name in files().
    static constexpr std::string_view ROOT = "world";
    static constexpr std::string_view CONF_FILE = "world.conf";
    static constexpr std::string_view MAP_FILE = "map.sqlite";

    // Opens the world in `dir`. With `create_if_missing` a missing folder, world.conf or database
    // is created (world.conf empty). On failure: nothing, the reason in `error`, and whatever this
    // call created is removed again.
    static std::unique_ptr<WorldStorage> open(const std::filesystem::path& dir,
                                              bool create_if_missing, std::string* error = nullptr);
    ~WorldStorage();
    WorldStorage(const WorldStorage&) = delete;
    WorldStorage& operator=(const WorldStorage&) = delete;

    const std::filesystem::path& dir() const;
    // The guarded file access with the world folder as ROOT, for the storage's own files; the
    // server's resolver (Server::files()) holds the same root beside the packages' folders.
    PathResolver& files();
    const PathResolver& files() const;

    const WorldConf& conf() const;
    // Writes world.conf atomically; conf() changes only when the file was written.
    bool save_conf(WorldConf conf, std::string* error = nullptr);

    // One transaction; on failure it is rolled back, the old data stays and `error` says why.
    bool commit(const SaveBatch& batch, std::string* error = nullptr);
    // The same with more sections whose bytes are made while the transaction runs, so that
    // writing them overlaps making them: `blob_of(i)` gives the bytes of `more[i]`, asked in
    // order and once each (it may wait for them); they need to live until the next call. The
    // positions are checked before anything is asked for. `before_records`, when given, runs
    // inside the transaction once every section is written and before batch.players and
    // batch.data are read, so that they may still be filled until it returns.
    bool commit(const SaveBatch& batch, std::span<const Pos> more,
                const std::function<std::string_view(size_t)>& blob_of, std::string* error = nullptr,
                const std::function<void()>& before_records = nullptr);

    // Commits leave the copying of the write-ahead log into the database to the caller, who
    // runs checkpoint() when checkpoint_due() says so, after the commit it waited for (a
    // connection that saves in the background does it once the save is done).
    void defer_checkpoints();
    bool checkpoint_due() const;
    // Copies what it can of the log into the database without waiting for readers.
    void checkpoint();

    // Readers: on a database failure `error` is set and the result is empty.
    std::optional<std::string> load_section(Pos spos, std::string* error = nullptr) const;
    bool has_section(Pos spos, std::string* error = nullptr) const;
    std::vector<Pos> list_sections(std::string* error = nullptr) const;
    // Whether any section is stored (without listing them).
    bool holds_sections(std::string* error = nullptr) const;
    // Whether map.sqlite was there but empty (0 bytes) when the folder was opened.
    bool database_was_empty() const;
    // An unknown player has an empty record.
    PlayerRecord load_player(std::string_view name, std::string* error = nullptr) const;
    std::vector<std::string> list_players(std::string* error = nullptr) const;
    std::optional<std::string> get_data(std::string_view package, std::string_view key,
                                        std::string* error = nullptr) const;
    // Every key of one package.
    PackageData load_package_data(std::string_view package, std::string* error = nullptr) const;

    // Moves an unreadable section into bad_sections, in one transaction, so the caller can
    // regenerate it. The stored row is what is kept when there is one (it is the data on disk);
    // `blob` is kept when the section has no row.
    bool set_aside_section(Pos spos, std::string_view blob, std::string_view reason,
                           std::string* error = nullptr);
    // Oldest first.
    std::vector<BadSection> list_bad_sections(std::string* error = nullptr) const;

  private:
    struct Impl;
    explicit WorldStorage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessera
