/*
 * Keeps one world in a folder: an SQLite database with the sections, players and package data, and
 * a world.conf beside it. open() checks or creates the folder, reads world.conf, sets up the
 * database and prepares the statements, undoing what it created if a step fails. Writes go through
 * Impl::transaction, so a save is kept whole or not at all; reads share one pattern in which a Use
 * borrows a prepared statement and resets it when the method returns. Section positions become
 * integer row keys through pack_section_pos.
 */
#include "engine/storage/world_storage.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace tessera {

namespace fs = std::filesystem;

// --- section keys ---------------------------------------------------------------------------

namespace {
// Three axes of 21 bits make 63, so a key is not negative as a signed 64-bit integer and fits
// SQLite's INTEGER.
constexpr int SECTION_AXIS_BITS = 21;
constexpr uint64_t SECTION_AXIS_MASK = (uint64_t{1} << SECTION_AXIS_BITS) - 1;

bool axis_in_range(int32_t v) {
    return v >= SECTION_POS_MIN && v <= SECTION_POS_MAX;
}

// Expects the wanted axis in the lowest 21 bits and drops the fields above it. A field of 2097151
// has its top bit set and gives 2097151 - 2097152 = -1, while 1938 comes back unchanged.
int32_t unpack_axis(uint64_t bits) {
    bits &= SECTION_AXIS_MASK;
    // Sign-extend the 21-bit field.
    if (bits & (uint64_t{1} << (SECTION_AXIS_BITS - 1)))
        return static_cast<int32_t>(static_cast<int64_t>(bits) - (int64_t{1} << SECTION_AXIS_BITS));
    return static_cast<int32_t>(bits);
}
}  // namespace

std::optional<int64_t> pack_section_pos(Pos spos) {
    if (!axis_in_range(spos.x) || !axis_in_range(spos.y) || !axis_in_range(spos.z))
        return std::nullopt;
    // Widening a negative int32_t sets all the upper bits, so each axis is masked before it is
    // shifted or it would overwrite its neighbours. {1, 2, 3} becomes 1 + 2 * 2^21 + 3 * 2^42 =
    // 13194143727617. Stored rows depend on this layout, so a change to it would make existing
    // worlds unreadable.
    uint64_t key = (static_cast<uint64_t>(spos.x) & SECTION_AXIS_MASK) |
                   (static_cast<uint64_t>(spos.y) & SECTION_AXIS_MASK) << SECTION_AXIS_BITS |
                   (static_cast<uint64_t>(spos.z) & SECTION_AXIS_MASK) << (2 * SECTION_AXIS_BITS);
    return static_cast<int64_t>(key);
}

Pos unpack_section_pos(int64_t key) {
    uint64_t bits = static_cast<uint64_t>(key);
    return {unpack_axis(bits), unpack_axis(bits >> SECTION_AXIS_BITS),
            unpack_axis(bits >> (2 * SECTION_AXIS_BITS))};
}

// --- SQLite helpers -------------------------------------------------------------------------

namespace {

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Owns one prepared statement. It cannot be copied, because two owners would finalize the same
// handle; finalizing one that was not prepared does nothing.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    // To be called once per object: a second call would overwrite the handle without finalizing
    // the first. The flag tells SQLite that the statement will be kept and reused for long.
    bool prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) ==
               SQLITE_OK;
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope that used it ends, so no read lock outlives a query.
class Use {
  public:
    // Borrows the statement, so only one Use of a given Statement may be live at a time; a second
    // would move the same cursor and overwrite its parameters.
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // A reset keeps the bound values, and these may point at memory that is gone by then. Each
    // user therefore binds all parameters anew before it steps.
    ~Use() { sqlite3_reset(stmt_); }

    Use& bind(int index, int64_t v) {
        // The first failed bind sticks: later binds are skipped and step() returns that code, so a
        // chain needs only one check at its end.
        if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, v);
        return *this;
    }
    // The bytes must live until the statement is next reset or rebound.
    Use& bind_text(int index, std::string_view v) {
        // The length is passed, so the view need not end in NUL and may contain one.
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Use& bind_blob(int index, std::string_view v) {
        // A view with a null data pointer is bound as SQL NULL, which the NOT NULL columns refuse.
        // An empty blob therefore needs a pointer that is not null, as the data() of a std::string
        // gives.
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob64(stmt_, index, v.data(), v.size(), SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (also a failed bind).
    int step() {
        if (rc_ != SQLITE_OK) return rc_;
        return sqlite3_step(stmt_);
    }
    int64_t column_int(int i) const { return sqlite3_column_int64(stmt_, i); }
    std::string column_bytes(int i) const {
        // SQLite returns a null pointer for a blob of length zero, hence the test below. The bytes
        // are copied because the pointer holds only until the next step or reset; reading text as
        // a blob keeps any NUL inside it.
        const void* p = sqlite3_column_blob(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

  private:
    sqlite3_stmt* stmt_;
    int rc_ = SQLITE_OK;
};

// Run at each open, so each statement must do nothing when its table is there. `pos` is the row id
// of sections, which keeps that table in key order with one row per position; bad_sections has an
// id of its own so that one position can appear several times. WITHOUT ROWID stores the rows of
// one player or package next to each other.
constexpr const char* SCHEMA_SQL = R"sql(
CREATE TABLE IF NOT EXISTS sections (
    pos INTEGER PRIMARY KEY,
    data BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS players (
    name TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (name, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS world_data (
    package TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (package, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS bad_sections (
    id INTEGER PRIMARY KEY,
    pos INTEGER NOT NULL,
    data BLOB NOT NULL,
    reason TEXT NOT NULL,
    time INTEGER NOT NULL
);
)sql";

// Removes, on failure of open(), what that call created, newest first.
class CreatedPaths {
  public:
    CreatedPaths() = default;
    CreatedPaths(const CreatedPaths&) = delete;
    CreatedPaths& operator=(const CreatedPaths&) = delete;
    ~CreatedPaths() {
        if (kept_) return;
        // Going backwards removes files before the folder that holds them and inner folders before
        // outer ones. Errors are ignored, as a listed path may not have been created at all.
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec);  // folders only when empty
        }
    }
    void add(fs::path p) { paths_.push_back(std::move(p)); }
    void keep() { kept_ = true; }

  private:
    std::vector<fs::path> paths_;
    bool kept_ = false;
};

}  // namespace

// --- the open world -------------------------------------------------------------------------

struct WorldStorage::Impl {
    fs::path dir;
    PathResolver files;
    WorldConf conf;
    sqlite3* db = nullptr;
    // Filled in by open() before SQLite touches the file; true only for a file that was there with
    // a length of zero.
    bool database_was_empty = false;
    int wal_pages = 0;  // pages in the log, kept when checkpoints are deferred

    Statement begin, commit, rollback;
    Statement put_section, get_section, find_section, all_sections, any_section, delete_section;
    Statement delete_player, put_player_key, get_player, all_players;
    Statement put_data, delete_data, get_data, get_package_data;
    Statement put_bad_section, all_bad_sections;

    // close_v2 defers the real close until the member statements below are finalized.
    ~Impl() { sqlite3_close_v2(db); }

    // Reads the message of the latest call on the connection, so it must be called before any
    // other call replaces it.
    std::string db_error(std::string_view what) const {
        return std::string(what) + ": " + sqlite3_errmsg(db);
    }

    // `error` may be null, as in the ROLLBACK of setup(), where the earlier message is to be kept.
    bool exec(const char* sql, std::string* error) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            set_error(error, std::string(MAP_FILE) + ": " + (message ? message : "error"));
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    // The order matters: the journal mode cannot be switched to a write-ahead log inside a
    // transaction, and the statements can be prepared only once their tables exist.
    bool setup(std::string* error) {
        sqlite3_extended_result_codes(db, 1);
        // A second process (a backup, an inspector) may hold the lock for a moment.
        sqlite3_busy_timeout(db, 5000);
        {
            Statement mode;
            if (!mode.prepare(db, "PRAGMA journal_mode=WAL")) {
                set_error(error, db_error(MAP_FILE));
                return false;
            }
            Use use(mode);
            if (use.step() != SQLITE_ROW || use.column_bytes(0) != "wal") {
                set_error(error,
                          db_error(std::string(MAP_FILE) + ": cannot use a write-ahead log"));
                return false;
            }
        }
        // With a write-ahead log this leaves out the sync at each commit. A commit survives the
        // death of the process; after a power loss the newest ones may be missing, but the
        // database stays consistent.
        if (!exec("PRAGMA synchronous=NORMAL", error)) return false;
        // A save of a few thousand sections rewrites pages all over their table: in the default
        // cache of 2 MB they do not fit and are read back within the one transaction. A cap,
        // taken only as pages are used; the file is the same either way.
        if (!exec("PRAGMA cache_size=-16384", error)) return false;
        // Taking the write lock here makes a world we cannot write fail now, not at the first save.
        if (!exec("BEGIN IMMEDIATE", error)) return false;
        if (!exec(SCHEMA_SQL, error) || !exec("COMMIT", error)) {
            // Some errors end the transaction by themselves. Autocommit is off only while one is
            // open, and a ROLLBACK outside of one would be an error.
            if (!sqlite3_get_autocommit(db)) exec("ROLLBACK", nullptr);
            return false;
        }
        struct Sql {
            Statement* stmt;
            const char* text;
        };
        // The bind indexes and column numbers in the methods below follow these texts, so a
        // changed parameter or column order has to be changed in both places.
        const Sql all[] = {
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&put_section, "INSERT OR REPLACE INTO sections (pos, data) VALUES (?1, ?2)"},
            {&get_section, "SELECT data FROM sections WHERE pos = ?1"},
            {&find_section, "SELECT 1 FROM sections WHERE pos = ?1"},
            {&all_sections, "SELECT pos FROM sections ORDER BY pos"},
            {&any_section, "SELECT 1 FROM sections LIMIT 1"},
            {&delete_section, "DELETE FROM sections WHERE pos = ?1"},
            {&delete_player, "DELETE FROM players WHERE name = ?1"},
            {&put_player_key, "INSERT INTO players (name, key, value) VALUES (?1, ?2, ?3)"},
            {&get_player, "SELECT key, value FROM players WHERE name = ?1"},
            {&all_players, "SELECT DISTINCT name FROM players ORDER BY name"},
            {&put_data,
             "INSERT INTO world_data (package, key, value) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (package, key) DO UPDATE SET value = excluded.value"},
            {&delete_data, "DELETE FROM world_data WHERE package = ?1 AND key = ?2"},
            {&get_data, "SELECT value FROM world_data WHERE package = ?1 AND key = ?2"},
            {&get_package_data, "SELECT key, value FROM world_data WHERE package = ?1"},
            {&put_bad_section,
             "INSERT INTO bad_sections (pos, data, reason, time) VALUES (?1, ?2, ?3, ?4)"},
            {&all_bad_sections, "SELECT pos, data, reason, time FROM bad_sections ORDER BY id"},
        };
        for (const Sql& s : all) {
            if (!s.stmt->prepare(db, s.text)) {
                set_error(error, db_error(MAP_FILE));
                return false;
            }
        }
        return true;
    }

    // Runs `body` between BEGIN and COMMIT; anything failing rolls the whole back.
    template <class Body>
    bool transaction(std::string* error, std::string_view what, Body&& body) {
        // The message is built by the caller before this runs, so the ROLLBACK cannot replace the
        // text of the first error.
        auto fail = [&](std::string message) {
            if (!sqlite3_get_autocommit(db)) Use(rollback).step();
            set_error(error, std::move(message));
            return false;
        };
        // BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here
        // and not in the middle of the body.
        if (Use(begin).step() != SQLITE_DONE) return fail(db_error(what));
        std::string body_error;
        // The body returns false for failure and must have put its reason into `body_error`,
        // because the connection's own message is not consulted here.
        if (!body(body_error)) return fail(std::string(what) + ": " + body_error);
        // A COMMIT can fail, for instance on a full disk, and leave the transaction open; it then
        // goes through the same rollback.
        if (Use(commit).step() != SQLITE_DONE) return fail(db_error(what));
        return true;
    }

    // For a read that yields no rows on failure; `what` names the read, made only on failure.
    template <class What>
    bool read_failed(int rc, std::string* error, What&& what) const {
        // SQLITE_ROW counts as success because queries for a single row stop at it without
        // stepping on to SQLITE_DONE.
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return false;
        set_error(error, db_error(what()));
        return true;
    }
};

WorldStorage::WorldStorage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WorldStorage::~WorldStorage() = default;

std::unique_ptr<WorldStorage> WorldStorage::open(const fs::path& dir, bool create_if_missing,
                                                 std::string* error) {
    // Declared before the connection so that the files are removed after it is closed.
    CreatedPaths created;
    std::error_code ec;
    // Made absolute so that the walk up the parents ends at an existing folder or the root, and so
    // that a later change of the working directory does not matter.
    fs::path abs = fs::absolute(dir, ec);
    if (ec) {
        set_error(error, "cannot open world folder " + dir.string() + ": " + ec.message());
        return nullptr;
    }
    fs::file_status st = fs::status(abs, ec);
    // Both excepted codes mean that nothing exists at the path. They go on to the branch for a
    // missing folder, which reports it or tries to create it.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        set_error(error, "cannot open world folder " + abs.string() + ": " + ec.message());
        return nullptr;
    }
    if (!fs::exists(st)) {
        if (!create_if_missing) {
            set_error(error, "world folder " + abs.string() + " does not exist");
            return nullptr;
        }
        std::vector<fs::path> missing;
        // Collects from the innermost folder outwards. For /t/x/y/world with only /t present this
        // gives world, y, x, and the loop below creates them in reverse. The root is its own
        // parent, which the break catches.
        for (fs::path p = abs; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // create_directory returns false without an error code when the folder already exists.
            // That is refused too, so `created` lists only folders that this call made.
            if (!fs::create_directory(*it, ec) || ec) {
                set_error(error, "cannot create world folder " + abs.string() + ": " +
                                     (ec ? ec.message() : std::string("exists already")));
                return nullptr;
            }
            created.add(*it);
        }
    } else if (!fs::is_directory(st)) {
        set_error(error, "world folder " + abs.string() + " is not a folder");
        return nullptr;
    }

    auto impl = std::make_unique<Impl>();
    if (!impl->files.add_root(std::string(ROOT), abs, error)) return nullptr;
    impl->dir = *impl->files.root_dir(ROOT);
    const std::string where = " in " + impl->dir.string();

    // Both are asked before anything is written, because the later steps decide by them what to
    // create and what to remove on failure.
    bool conf_exists = impl->files.exists(ROOT, CONF_FILE);
    bool map_exists = impl->files.exists(ROOT, MAP_FILE);
    if (!create_if_missing && (!conf_exists || !map_exists)) {
        set_error(error, "not a world folder: " + impl->dir.string() + " has no " +
                             std::string(conf_exists ? MAP_FILE : CONF_FILE));
        return nullptr;
    }
    if (conf_exists) {
        std::string why;
        auto text = impl->files.read_file(ROOT, CONF_FILE, &why);
        std::optional<WorldConf> conf;
        // On failure `why` holds the reason of the read or of the parse, whichever stopped first.
        // Both happen before the database is opened, so a broken world.conf leaves the rest of the
        // folder alone.
        if (text) conf = parse_world_conf(*text, &why);
        if (!conf) {
            set_error(error, why + where);
            return nullptr;
        }
        impl->conf = std::move(*conf);
    }

    auto map_path = impl->files.resolve(ROOT, MAP_FILE, error);
    if (!map_path) return nullptr;
    if (map_exists) {
        std::error_code size_ec;
        // Must be measured before setup(), which writes the schema and makes the file grow. A
        // failed size query counts as not empty.
        impl->database_was_empty = fs::file_size(*map_path, size_ec) == 0 && !size_ec;
    }
    // Listed before the open, so a half-made database is removed as well. A file that was already
    // there is not listed and survives a failed open.
    if (!map_exists) {
        created.add(*map_path);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            created.add(map_path->string() + suffix);
    }
    int flags = SQLITE_OPEN_READWRITE | (create_if_missing ? SQLITE_OPEN_CREATE : 0);
    // SQLite usually hands out a connection even when the open fails, and that connection carries
    // the message; it is null only when none could be allocated. Impl closes it in either case.
    if (sqlite3_open_v2(map_path->c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
        set_error(error, impl->db ? impl->db_error(std::string(MAP_FILE) + where)
                                  : "cannot open " + map_path->string());
        return nullptr;
    }
    std::string why;
    if (!impl->setup(&why)) {
        set_error(error, why + where);
        return nullptr;
    }

    // world.conf comes last: a folder holding one is a finished world.
    if (!conf_exists) {
        if (!impl->files.write_file(ROOT, CONF_FILE, "", error)) return nullptr;
        created.add(impl->dir / CONF_FILE);
    }
    // From here on nothing can fail, so the new files and folders stay.
    created.keep();
    return std::unique_ptr<WorldStorage>(new WorldStorage(std::move(impl)));
}

const fs::path& WorldStorage::dir() const {
    return impl_->dir;
}
PathResolver& WorldStorage::files() {
    return impl_->files;
}
const PathResolver& WorldStorage::files() const {
    return impl_->files;
}
const WorldConf& WorldStorage::conf() const {
    return impl_->conf;
}

bool WorldStorage::save_conf(WorldConf conf, std::string* error) {
    // A file written by hand keeps its comments and the order of its keys.
    std::string why;
    const auto old_text = impl_->files.read_file(ROOT, CONF_FILE, &why);
    // Without a readable file the update starts from an empty text, which writes the keys in
    // sorted order.
    auto text = update_world_conf(old_text ? *old_text : std::string(), conf, error);
    if (!text || !impl_->files.write_file(ROOT, CONF_FILE, *text, error)) return false;
    // The copy in memory changes only after the file was written, so a refused or failed save
    // leaves conf() at its old value.
    impl_->conf = std::move(conf);
    return true;
}

bool WorldStorage::commit(const SaveBatch& batch, std::string* error) {
    // With no further positions each index lies within the batch, so the null callback is not
    // called, and the records are checked before the transaction starts.
    return commit(batch, {}, nullptr, error);
}

bool WorldStorage::commit(const SaveBatch& batch, std::span<const Pos> more,
                          const std::function<std::string_view(size_t)>& blob_of, std::string* error,
                          const std::function<void()>& before_records) {
    // What can be refused is refused before the transaction starts; records that may still
    // be filled are checked once they are complete, and refusing them rolls the save back.
    std::vector<int64_t> keys;
    // Holds the packed keys of the batch's sections followed by those of `more`; the write loop
    // relies on this order to tell the two apart.
    keys.reserve(batch.sections.size() + more.size());
    auto add_key = [&](Pos spos) {
        auto key = pack_section_pos(spos);
        if (!key) {
            set_error(error, "save: section " + pos_to_string(spos) + " is outside the map");
            return false;
        }
        keys.push_back(*key);
        return true;
    };
    for (const auto& [spos, blob] : batch.sections)
        if (!add_key(spos)) return false;
    for (const Pos& spos : more)
        if (!add_key(spos)) return false;
    // Gives a literal with the reason, or null when all records are acceptable. It looks at the
    // batch at the time of the call, so it can also run after the records were filled.
    auto refused_record = [&batch]() -> const char* {
        for (const auto& entry : batch.players)
            if (entry.first.empty()) return "player record without a name";
        for (const auto& change : batch.data)
            if (change.package.empty()) return "world data without a package name";
        return nullptr;
    };
    if (!before_records)
        if (const char* why = refused_record()) {
            set_error(error, std::string("save: ") + why);
            return false;
        }

    Impl& s = *impl_;
    return s.transaction(error, "save", [&](std::string& why) {
        // Takes the message at once, before a later call on the connection can replace it.
        auto failed = [&](int rc, int expected = SQLITE_DONE) {
            if (rc == expected) return false;
            why = sqlite3_errmsg(s.db);
            return true;
        };
        const size_t given = batch.sections.size();
        for (size_t i = 0; i < keys.size(); ++i) {
            // With one section in the batch and three in `more`, i = 0 comes from the batch and i
            // = 1 to 3 ask for blob_of(0) to blob_of(2). The statement is reset before the next
            // blob is asked for, so the callback may reuse one buffer. A position given twice
            // keeps its last blob.
            const std::string_view blob = i < given ? std::string_view(batch.sections[i].second) : blob_of(i - given);
            if (failed(Use(s.put_section).bind(1, keys[i]).bind_blob(2, blob).step())) return false;
        }
        if (before_records) {
            // May fill the players and data of the caller's batch. Sections added here would not
            // be written, as their keys were packed and their rows stored before.
            before_records();
            if (const char* refused = refused_record()) {
                why = refused;
                return false;
            }
        }
        for (const auto& [name, record] : batch.players) {
            // The old rows go first, so keys missing from the new record do not linger. An entry
            // without a record stops there and is a deletion; a record with no keys also leaves no
            // rows, and the player is then not listed.
            if (failed(Use(s.delete_player).bind_text(1, name).step())) return false;
            if (!record) continue;
            for (const auto& [key, value] : *record) {
                Use put(s.put_player_key);
                if (failed(put.bind_text(1, name).bind_text(2, key).bind_text(3, value).step()))
                    return false;
            }
        }
        for (const auto& change : batch.data) {
            // A change without a value deletes the key. Changes run in the order of the batch, so
            // the last one for a key decides.
            int rc = change.value ? Use(s.put_data)
                                        .bind_text(1, change.package)
                                        .bind_text(2, change.key)
                                        .bind_text(3, *change.value)
                                        .step()
                                  : Use(s.delete_data)
                                        .bind_text(1, change.package)
                                        .bind_text(2, change.key)
                                        .step();
            if (failed(rc)) return false;
        }
        return true;
    });
}

namespace {
// As many log pages as SQLite lets gather before it copies them back by itself.
constexpr int CHECKPOINT_PAGES = 1000;
}  // namespace

// SQLite's automatic checkpoint is itself such a hook, so setting wal_autocheckpoint later would
// replace this one and stop the counting. The counter lies in the Impl on the heap, so its address
// stays good for as long as the connection uses it.
void WorldStorage::defer_checkpoints() {
    // The hook replaces the automatic checkpoint; it only counts.
    sqlite3_wal_hook(
        impl_->db,
        [](void* frames, sqlite3*, const char*, int pages) {
            *static_cast<int*>(frames) = pages;
            // Any other code would be reported as the error of a commit that has already been
            // made.
            return SQLITE_OK;
        },
        &impl_->wal_pages);
}

// Without defer_checkpoints() no commit raises the count. The limit is inclusive: 999 pages are
// not due, 1000 are.
bool WorldStorage::checkpoint_due() const { return impl_->wal_pages >= CHECKPOINT_PAGES; }

void WorldStorage::checkpoint() {
    int log = 0, copied = 0;
    // A passive checkpoint waits for nobody, so a reader on an older snapshot can hold part of the
    // log back: with 1200 pages and 900 copied, 300 remain. The next commit reports the length of
    // the log afresh. On an error the count stays, and the checkpoint stays due.
    if (sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK)
        impl_->wal_pages = log > copied ? log - copied : 0;
}

std::optional<std::string> WorldStorage::load_section(Pos spos, std::string* error) const {
    auto key = pack_section_pos(spos);
    // A position outside the map holds no section, so this is a plain "not found" without an
    // error. `error` is written only when the read fails, which is how a caller can tell the two
    // apart if it starts with an empty string.
    if (!key) return std::nullopt;
    Use use(impl_->get_section);
    int rc = use.bind(1, *key).step();
    if (impl_->read_failed(rc, error, [&] { return "load section " + pos_to_string(spos); }) ||
        rc != SQLITE_ROW)
        return std::nullopt;
    return use.column_bytes(0);
}

bool WorldStorage::has_section(Pos spos, std::string* error) const {
    auto key = pack_section_pos(spos);
    if (!key) return false;
    // Selects a constant instead of the data, so the blob is not copied just to learn that the row
    // exists.
    Use use(impl_->find_section);
    int rc = use.bind(1, *key).step();
    return !impl_->read_failed(rc, error, [&] { return "find section " + pos_to_string(spos); }) &&
           rc == SQLITE_ROW;
}

std::vector<Pos> WorldStorage::list_sections(std::string* error) const {
    std::vector<Pos> out;
    // Rows come in key order, which is z, then y, then x, with negative values after positive
    // ones: {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0} have the keys 0, 1, 2097151 and 2097152.
    Use use(impl_->all_sections);
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) out.push_back(unpack_section_pos(use.column_int(0)));
    // A list cut short by an error is dropped, so that it cannot be taken for the whole map.
    if (impl_->read_failed(rc, error, [&] { return "list sections"; })) out.clear();
    return out;
}

bool WorldStorage::holds_sections(std::string* error) const {
    Use use(impl_->any_section);
    // One step settles it: a row means there is at least one section, SQLITE_DONE means the table
    // is empty.
    int rc = use.step();
    return !impl_->read_failed(rc, error, [&] { return "find sections"; }) && rc == SQLITE_ROW;
}

bool WorldStorage::database_was_empty() const {
    return impl_->database_was_empty;
}

PlayerRecord WorldStorage::load_player(std::string_view name, std::string* error) const {
    PlayerRecord out;
    Use use(impl_->get_player);
    // The name is bound without a copy and has to stay alive while the rows are stepped.
    use.bind_text(1, name);
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) out.emplace(use.column_bytes(0), use.column_bytes(1));
    if (impl_->read_failed(rc, error, [&] { return "load player " + std::string(name); }))
        out.clear();
    return out;
}

std::vector<std::string> WorldStorage::list_players(std::string* error) const {
    std::vector<std::string> out;
    // The table has one row per key of a player, so the query removes the repeats. The order is
    // that of the bytes of the names.
    Use use(impl_->all_players);
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) out.push_back(use.column_bytes(0));
    if (impl_->read_failed(rc, error, [&] { return "list players"; })) out.clear();
    return out;
}

std::optional<std::string> WorldStorage::get_data(std::string_view package, std::string_view key,
                                                  std::string* error) const {
    Use use(impl_->get_data);
    int rc = use.bind_text(1, package).bind_text(2, key).step();
    if (impl_->read_failed(rc, error,
                           [&] { return "load world data of " + std::string(package); }) ||
        rc != SQLITE_ROW)
        return std::nullopt;
    // A stored empty value comes back as an empty string, not as nullopt.
    return use.column_bytes(0);
}

PackageData WorldStorage::load_package_data(std::string_view package, std::string* error) const {
    PackageData out;
    Use use(impl_->get_package_data);
    use.bind_text(1, package);
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) out.emplace(use.column_bytes(0), use.column_bytes(1));
    if (impl_->read_failed(rc, error, [&] { return "load world data of " + std::string(package); }))
        out.clear();
    return out;
}

bool WorldStorage::set_aside_section(Pos spos, std::string_view blob, std::string_view reason,
                                     std::string* error) {
    auto key = pack_section_pos(spos);
    if (!key) {
        set_error(error, "set aside: section " + pos_to_string(spos) + " is outside the map");
        return false;
    }
    Impl& s = *impl_;
    // The copy and the deletion share one transaction, so a failure cannot leave the section in
    // both tables or in neither.
    return s.transaction(error, "set aside section " + pos_to_string(spos), [&](std::string& why) {
        // Declared outside the block and before `put`: the row is copied out and its statement
        // reset before the deletion, and the bytes outlive the insert that only points at them.
        std::optional<std::string> stored;
        {
            Use get(s.get_section);
            int rc = get.bind(1, *key).step();
            if (rc == SQLITE_ROW)
                stored = get.column_bytes(0);
            else if (rc != SQLITE_DONE) {
                why = sqlite3_errmsg(s.db);
                return false;
            }
        }
        Use put(s.put_bad_section);
        put.bind(1, *key).bind_blob(2, stored ? *stored : blob).bind_text(3, reason);
        // The deletion runs only after the insert succeeded. It also ends in SQLITE_DONE when
        // there was no row, which is the case where the caller's blob was kept.
        if (put.bind(4, static_cast<int64_t>(std::time(nullptr))).step() != SQLITE_DONE ||
            Use(s.delete_section).bind(1, *key).step() != SQLITE_DONE) {
            why = sqlite3_errmsg(s.db);
            return false;
        }
        return true;
    });
}

std::vector<BadSection> WorldStorage::list_bad_sections(std::string* error) const {
    std::vector<BadSection> out;
    // Ordered by id, so the copies come in the order in which they were set aside, several for one
    // position included.
    Use use(impl_->all_bad_sections);
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) {
        out.push_back({unpack_section_pos(use.column_int(0)), use.column_bytes(1),
                       use.column_bytes(2), use.column_int(3)});
    }
    if (impl_->read_failed(rc, error, [&] { return "list bad sections"; })) out.clear();
    return out;
}

}  // namespace tessera
