/*
 * Exercises WorldStorage through its public methods, on a real SQLite database in a temporary
 * folder that the fixture makes for each test. A test fills a SaveBatch, commits it and reads the
 * records back, often after closing and reopening the world so that the answer comes from disk.
 * RawDb is a second connection to the same database file: it checks what another process would see
 * and plants triggers that make a save fail halfway. The failure tests check both the error text
 * and what is left in the folder or the tables.
 */
#include "engine/storage/world_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "engine/storage/tests/temp_dir.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    // Only direct children are listed, and they are sorted because directory_iterator gives no
    // fixed order and the tests compare whole lists.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Some bytes of every value, NUL included, as a section blob would hold.
std::string blob_of(int seed, size_t size = 300) {
    std::string out(size, '\0');
    // Unsigned arithmetic wraps, so one seed and size give the same bytes on each run, and a test
    // can rebuild the expected blob from the seed instead of keeping it.
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1664525u + 1013904223u;
        // The high byte is taken because the low bits of such a generator repeat after a short
        // cycle.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// A plain second connection, as another process would have.
class RawDb {
  public:
    explicit RawDb(const fs::path& file) {
        // Without SQLITE_OPEN_CREATE a missing database fails here instead of appearing as a new
        // empty file. EXPECT is used because gtest's ASSERT macros cannot return from a
        // constructor.
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db_, 2000);
    }
    ~RawDb() { sqlite3_close(db_); }
    void exec(const char* sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // The message is still null after a success, and sqlite3_free accepts null.
        sqlite3_free(message);
    }
    // First column of the first row as text, or "" when there is none.
    std::string scalar(const char* sql) {
        // Numbers come back as their decimal text, so a count of one row is compared with "1".
        // Only one row is stepped, whatever the query yields.
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const void* p = sqlite3_column_blob(stmt, 0);
            out.assign(static_cast<const char*>(p),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        // Finalizing ends the read; a statement left open would hold its snapshot of the log and
        // could keep a checkpoint from completing.
        sqlite3_finalize(stmt);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

class WorldStorageTest : public ::testing::Test {
  protected:
    // ASSERT needs a void function, so a failure is only recorded here and a null pointer
    // returned; callers must assert on the result before they use it.
    std::unique_ptr<WorldStorage> open_world(bool create = true) {
        std::string error;
        auto world = WorldStorage::open(dir, create, &error);
        EXPECT_TRUE(world) << error;
        return world;
    }

    TempDir tmp;
    // Initialised from `tmp`, so it has to stay declared after it. The folder itself does not
    // exist until a test creates it or opens a world there.
    fs::path dir = tmp / "world";
};

// Checks that a position survives packing, that no two of the cases share a key, and that a step
// along one axis does not carry into the next. From x = -1 to x = 0 the 21-bit field goes from
// 2097151 to 0, and y must stay as it was.
TEST(SectionKey, PackingRoundTripsAndKeepsNeighboursApart) {
    const Pos cases[] = {
        {0, 0, 0},
        {1, 2, 3},
        {-1, -1, -1},
        {-1, 0, 1},
        {5, -7, 9},
        {1938, -1938, 1938},
        {SECTION_POS_MAX, SECTION_POS_MAX, SECTION_POS_MAX},
        {SECTION_POS_MIN, SECTION_POS_MIN, SECTION_POS_MIN},
        {SECTION_POS_MIN, SECTION_POS_MAX, -1},
    };
    std::set<int64_t> keys;
    for (const Pos& p : cases) {
        SCOPED_TRACE(pos_to_string(p));
        auto key = pack_section_pos(p);
        ASSERT_TRUE(key);
        // Three fields of 21 bits fill 63 bits, so the sign bit of the key stays clear.
        EXPECT_GE(*key, 0);
        EXPECT_EQ(unpack_section_pos(*key), p);
        keys.insert(*key);
        for (const Pos& d : {Pos{1, 0, 0}, Pos{0, 1, 0}, Pos{0, 0, 1}}) {
            auto neighbour = pack_section_pos(p + d);
            // A case at the upper limit has no neighbour on that axis: packing refuses it, and
            // there is nothing to compare.
            if (neighbour) {
                EXPECT_NE(*neighbour, *key);
            }
        }
    }
    EXPECT_EQ(keys.size(), std::size(cases));
    // One step past either limit, and the extremes of the integer type, must be refused and not
    // masked into some other valid key.
    for (const Pos& p : {Pos{SECTION_POS_MAX + 1, 0, 0}, Pos{0, SECTION_POS_MIN - 1, 0},
                         Pos{0, 0, INT32_MIN}, Pos{INT32_MAX, 0, 0}}) {
        EXPECT_FALSE(pack_section_pos(p)) << pos_to_string(p);
    }
}

TEST_F(WorldStorageTest, CreateThenReopenGivesBackEverything) {
    // The length is given because a plain literal would end at the NUL: 9 characters of
    // "inventory", the NUL and 8 of "with nul" make 18.
    const std::string tricky_value("inventory\0with nul", 18);
    {
        // The inner scope closes this world, so the checks further down read what reached the disk
        // and not the state of this object.
        auto world = open_world();
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->conf().empty());
        EXPECT_TRUE(fs::is_regular_file(dir / "map.sqlite"));
        EXPECT_TRUE(fs::is_regular_file(dir / "world.conf"));
        SaveBatch batch;
        batch.put_section({0, 0, 0}, blob_of(1));
        batch.put_section({-3, -1, 7}, blob_of(2));
        // A stored section may be empty. Reading it must give an empty string, which differs from
        // the nullopt of a section that was not stored.
        batch.put_section({SECTION_POS_MIN, 0, SECTION_POS_MAX}, "");
        batch.put_player("sam", {{"pos", "(1,2,3)"}, {"inv", tricky_value}});
        batch.put_player("alex", {{"hp", "20"}});
        batch.set_data("beds", "spawns", "10.5 5.1 -3.0 sam\n");
        batch.set_data(std::string(ENGINE_DATA_PACKAGE), std::string(LOAD_ACTIONS_KEY), "x");
        std::string error;
        ASSERT_TRUE(world->commit(batch, &error)) << error;
        ASSERT_TRUE(world->save_conf({{"seed", "42"}, {"mg_name", "v7"}}, &error)) << error;
    }
    auto world = open_world(false);
    ASSERT_TRUE(world);
    EXPECT_EQ(world->conf(), (WorldConf{{"seed", "42"}, {"mg_name", "v7"}}));
    EXPECT_EQ(world->load_section({0, 0, 0}), blob_of(1));
    EXPECT_EQ(world->load_section({-3, -1, 7}), blob_of(2));
    EXPECT_EQ(world->load_section({SECTION_POS_MIN, 0, SECTION_POS_MAX}), "");
    EXPECT_FALSE(world->load_section({0, 1, 0}));
    EXPECT_TRUE(world->has_section({-3, -1, 7}));
    // The stored position with all signs turned round, which would be found if packing lost the
    // sign.
    EXPECT_FALSE(world->has_section({3, 1, -7}));
    auto listed = world->list_sections();
    // The set makes the comparison independent of listing order but would hide duplicates, so the
    // size is checked as well.
    EXPECT_EQ(std::set<Pos>(listed.begin(), listed.end()),
              (std::set<Pos>{{0, 0, 0}, {-3, -1, 7}, {SECTION_POS_MIN, 0, SECTION_POS_MAX}}));
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(world->load_player("sam"), (PlayerRecord{{"pos", "(1,2,3)"}, {"inv", tricky_value}}));
    // An unknown player is an empty record and no error.
    EXPECT_EQ(world->load_player("nobody"), PlayerRecord{});
    EXPECT_EQ(world->list_players(), (std::vector<std::string>{"alex", "sam"}));
    EXPECT_EQ(world->get_data("beds", "spawns"), "10.5 5.1 -3.0 sam\n");
    EXPECT_EQ(world->get_data(ENGINE_DATA_PACKAGE, LOAD_ACTIONS_KEY), "x");
    EXPECT_FALSE(world->get_data("beds", "other"));
    EXPECT_FALSE(world->get_data("homes", "spawns"));
    EXPECT_EQ(world->load_package_data("beds"), (PackageData{{"spawns", "10.5 5.1 -3.0 sam\n"}}));
    // The file was created empty, so there is no older key order to keep and the keys are written
    // in the sorted order of the map.
    EXPECT_EQ(read_text(dir / "world.conf"), "mg_name = v7\nseed = 42\n");
    RawDb raw(dir / "map.sqlite");
    // The journal mode is stored in the database file, which is why a fresh connection sees it
    // without setting it.
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
}

TEST_F(WorldStorageTest, LaterBatchesReplaceRecordsAndRemoveKeys) {
    auto world = open_world();
    ASSERT_TRUE(world);
    SaveBatch first;
    first.put_section({1, 1, 1}, "old");
    first.put_player("sam", {{"pos", "(1,2,3)"}, {"hunger", "20"}});
    first.put_player("alex", {{"hp", "20"}});
    first.set_data("homes", "sam", "1 2 3");
    first.set_data("homes", "alex", "4 5 6");
    ASSERT_TRUE(world->commit(first));

    SaveBatch second;
    second.put_section({1, 1, 1}, "new");
    // A player record is replaced whole: "hunger" from the first batch is not named here and must
    // be gone afterwards.
    second.put_player("sam", {{"pos", "(9,9,9)"}});
    second.delete_player("alex");
    second.remove_data("homes", "alex");
    second.set_data("homes", "sam", "7 8 9");
    // Removing a key that has no row is not an error and must not fail the batch.
    second.remove_data("homes", "never_there");
    ASSERT_TRUE(world->commit(second));

    EXPECT_EQ(world->load_section({1, 1, 1}), "new");
    EXPECT_EQ(world->load_player("sam"), (PlayerRecord{{"pos", "(9,9,9)"}}));
    EXPECT_EQ(world->list_players(), (std::vector<std::string>{"sam"}));
    EXPECT_EQ(world->load_package_data("homes"), (PackageData{{"sam", "7 8 9"}}));
    // Changes to one key, applied in order within a batch.
    SaveBatch third;
    third.set_data("homes", "sam", "a");
    third.remove_data("homes", "sam");
    third.set_data("homes", "sam", "b");
    ASSERT_TRUE(world->commit(third));
    EXPECT_EQ(world->get_data("homes", "sam"), "b");
    // A batch with nothing in it still runs its transaction and succeeds.
    EXPECT_TRUE(world->commit(SaveBatch{}));
}

TEST_F(WorldStorageTest, CommittedDataIsVisibleToAnotherConnectionAndSurvivesACrash) {
    {
        auto world = open_world();
        ASSERT_TRUE(world);
        SaveBatch batch;
        batch.put_section({2, 0, 2}, blob_of(3, 4000));
        ASSERT_TRUE(world->commit(batch));
        // Opened while the world still has its own connection, so the row must be visible as soon
        // as commit() has returned, without a close in between.
        RawDb raw(dir / "map.sqlite");
        EXPECT_EQ(raw.scalar("SELECT count(*) FROM sections"), "1");
    }
    // A process that commits and dies without closing leaves only the write-ahead log behind.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Both connections of the scope above are closed by now. That matters, because an SQLite
    // connection must not be carried across a fork; the child opens its own.
    if (child == 0) {
        auto world = WorldStorage::open(dir, false, nullptr);
        SaveBatch batch;
        // Uses y = -i and z = 0, so none of these 50 positions meets {2, 0, 2}, and the parent
        // later counts 50 + 1 = 51 sections.
        for (int i = 0; i < 50; ++i) batch.put_section({i, -i, 0}, blob_of(100 + i, 3000));
        bool ok = world && world->commit(batch);
        // _exit runs no destructors, so the connection is not closed and the log is not copied
        // back or deleted. The exit status is how the result of the commit reaches the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Shows that the child really left its log behind; otherwise the reopening below would not
    // test recovery.
    EXPECT_TRUE(fs::exists(dir / "map.sqlite-wal"));

    auto world = open_world(false);
    ASSERT_TRUE(world);
    EXPECT_EQ(world->list_sections().size(), 51u);
    EXPECT_EQ(world->load_section({2, 0, 2}), blob_of(3, 4000));
    EXPECT_EQ(world->load_section({49, -49, 0}), blob_of(149, 3000));
    RawDb raw(dir / "map.sqlite");
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
}

TEST_F(WorldStorageTest, AFailedBatchLeavesTheOldDataWhole) {
    auto world = open_world();
    ASSERT_TRUE(world);
    SaveBatch old;
    old.put_section({0, 0, 0}, "old section");
    old.put_player("sam", {{"pos", "(1,2,3)"}});
    old.set_data("beds", "spawns", "old");
    ASSERT_TRUE(world->commit(old));

    // The failure comes last, after sections and players were already written in the batch.
    RawDb raw(dir / "map.sqlite");
    raw.exec(
        "CREATE TRIGGER fail_save BEFORE INSERT ON world_data WHEN NEW.key = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'disk said no'); END");
    SaveBatch batch;
    // The schema changed after the world prepared its statements; SQLite prepares them again by
    // itself at the next step, so the trigger takes effect on the open connection.
    batch.put_section({0, 0, 0}, "new section");
    batch.put_section({5, 5, 5}, "another");
    batch.put_player("sam", {{"pos", "(9,9,9)"}});
    // Sam is written and then deleted within one batch, so after a successful commit only alex may
    // remain.
    batch.delete_player("sam");
    batch.put_player("alex", {{"hp", "1"}});
    batch.set_data("beds", "spawns", "new");
    batch.set_data("beds", "boom", "x");
    std::string error;
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. The old data
    // comes back only because the transaction helper then issues a ROLLBACK.
    EXPECT_FALSE(world->commit(batch, &error));
    EXPECT_NE(error.find("disk said no"), std::string::npos) << error;

    auto check_old = [&](WorldStorage& w) {
        EXPECT_EQ(w.load_section({0, 0, 0}), "old section");
        EXPECT_FALSE(w.has_section({5, 5, 5}));
        EXPECT_EQ(w.load_player("sam"), (PlayerRecord{{"pos", "(1,2,3)"}}));
        EXPECT_EQ(w.list_players(), (std::vector<std::string>{"sam"}));
        EXPECT_EQ(w.get_data("beds", "spawns"), "old");
    };
    check_old(*world);
    // The second connection reads the same old row, so the rollback holds for the database and not
    // just for the view of the world's connection. {0, 0, 0} packs to key 0.
    EXPECT_EQ(raw.scalar("SELECT data FROM sections WHERE pos = 0"), "old section");

    // The connection is still usable and the same batch goes through once the cause is gone.
    raw.exec("DROP TRIGGER fail_save");
    ASSERT_TRUE(world->commit(batch, &error)) << error;
    EXPECT_EQ(world->load_section({0, 0, 0}), "new section");
    EXPECT_EQ(world->list_players(), (std::vector<std::string>{"alex"}));
}

TEST_F(WorldStorageTest, SectionsMadeDuringTheTransactionAreWrittenInOrderOrNotAtAll) {
    auto world = open_world();
    ASSERT_TRUE(world);
    SaveBatch batch;
    batch.put_section({0, 0, 0}, "given");
    batch.set_data("beds", "spawns", "new");
    // {0, 0, 0} is also in the batch. Sections of the batch are written first and these after
    // them, so the later blob must replace "given".
    const std::vector<Pos> more = {{1, 0, 0}, {0, 0, 0}, {-3, 7, 2}};
    std::vector<size_t> asked;
    auto made = [&](size_t i) -> std::string_view {
        asked.push_back(i);
        // The strings are static because the callback returns a view, which must still point at
        // live bytes when the row is written.
        static const std::string blobs[] = {"one", "replaces the given", "three"};
        return blobs[i];
    };
    std::string error;
    ASSERT_TRUE(world->commit(batch, more, made, &error)) << error;
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(world->load_section({1, 0, 0}), "one");
    EXPECT_EQ(world->load_section({0, 0, 0}), "replaces the given");
    EXPECT_EQ(world->load_section({-3, 7, 2}), "three");
    EXPECT_EQ(world->get_data("beds", "spawns"), "new");

    // A position outside the map is refused before any section is asked for or written.
    asked.clear();
    // The valid position comes first on purpose: if positions were checked one by one while
    // writing, {4, 4, 4} would already have been asked for.
    const std::vector<Pos> bad = {{4, 4, 4}, {SECTION_POS_MAX + 1, 0, 0}};
    EXPECT_FALSE(world->commit(SaveBatch{}, bad, made, &error));
    EXPECT_NE(error.find("outside the map"), std::string::npos) << error;
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(world->has_section({4, 4, 4}));

    // A failure in the transaction after some were written leaves none of them.
    RawDb raw(dir / "map.sqlite");
    raw.exec(
        "CREATE TRIGGER fail_save BEFORE INSERT ON sections WHEN NEW.pos = 9 "
        "BEGIN SELECT RAISE(ABORT, 'disk said no'); END");
    // {9, 0, 0} packs to key 9 and fires the trigger at index 1. Index 0 is by then written and
    // must be rolled back, and index 2 must not be asked for.
    const std::vector<Pos> failing = {{5, 0, 0}, {9, 0, 0}, {6, 0, 0}};
    asked.clear();
    EXPECT_FALSE(world->commit(SaveBatch{}, failing, made, &error));
    EXPECT_NE(error.find("disk said no"), std::string::npos) << error;
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(world->has_section({5, 0, 0}));
    EXPECT_FALSE(world->has_section({6, 0, 0}));
}

// Records filled while the sections are written (the saver takes them meanwhile) are read only
// once `before_records` has returned, after every section; a bad one filled then rolls the
// sections back too.
TEST_F(WorldStorageTest, RecordsFilledDuringTheTransactionAreWrittenOnceComplete) {
    auto world = open_world();
    ASSERT_TRUE(world);
    const std::vector<Pos> more = {{1, 0, 0}, {2, 0, 0}};
    std::vector<std::string> events;
    auto made = [&](size_t i) -> std::string_view {
        events.push_back("section " + std::to_string(i));
        return i == 0 ? "one" : "two";
    };
    struct Case {
        const char* name;
        const char* package;
        bool ok;
    };
    // One pair that succeeds, then an empty player name and an empty package name, which are
    // refused only after both sections were written.
    for (const Case& c : {Case{"alex", "beds", true}, Case{"", "beds", false}, Case{"sam", "", false}}) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.package);
        // The world is closed before its folder is deleted, so each case starts from a new
        // database and nothing left by the last one can satisfy the checks.
        world.reset();
        fs::remove_all(dir);
        world = open_world();
        ASSERT_TRUE(world);
        events.clear();
        SaveBatch batch;
        // Captures the batch by reference and fills the very object that commit() holds as const.
        // With a copy the late records would not be seen.
        auto fill = [&] {
            events.push_back("records");
            batch.put_player(c.name, {{"hp", "20"}});
            batch.set_data(c.package, "spawns", "filled late");
        };
        std::string error;
        EXPECT_EQ(world->commit(batch, more, made, &error, fill), c.ok) << error;
        // The order is the same in the refused cases, so the refusal comes after the callback and
        // not in place of it.
        EXPECT_EQ(events, (std::vector<std::string>{"section 0", "section 1", "records"}));
        EXPECT_EQ(world->has_section({1, 0, 0}), c.ok);
        EXPECT_EQ(world->has_section({2, 0, 0}), c.ok);
        if (c.ok) {
            EXPECT_EQ(world->list_players(), (std::vector<std::string>{"alex"}));
            EXPECT_EQ(world->get_data("beds", "spawns"), "filled late");
        } else {
            EXPECT_TRUE(world->list_players().empty());
            EXPECT_NE(error.find("without"), std::string::npos) << error;
        }
    }
}

TEST_F(WorldStorageTest, DeferredCheckpointsKeepEveryCommitAndCopyTheLogWhenAsked) {
    auto world = open_world();
    ASSERT_TRUE(world);
    world->defer_checkpoints();
    // Until the log is copied back the database file keeps its size.
    const auto db_size = [&] { return fs::file_size(dir / "map.sqlite"); };
    // Measured after the schema was written, as the base for the size checks that follow.
    const uintmax_t empty = db_size();
    // Each batch is some hundred pages of the log; nothing copies it back by itself.
    int written = 0;
    // Two blobs of 3000 bytes do not fit on one page of SQLite's default 4096 bytes, so 100
    // sections add about 100 pages. The threshold of 1000 is thus reached after about ten batches.
    while (!world->checkpoint_due()) {
        SaveBatch batch;
        for (int k = 0; k < 100; ++k, ++written) batch.put_section({written, 0, 0}, blob_of(written, 3000));
        ASSERT_TRUE(world->commit(batch));
        // With the automatic checkpoint still active the file would grow inside this loop. The
        // limit in the next check ends the loop if the page count is not maintained.
        EXPECT_EQ(db_size(), empty) << "copied back after " << written << " sections";
        ASSERT_LT(written, 20000) << "a checkpoint never fell due";
    }
    EXPECT_GT(written, 500);  // not before SQLite's own threshold
    world->checkpoint();
    // With no other reader the whole log can be copied, so the file must have grown by at least
    // the bytes of all the blobs.
    EXPECT_GT(db_size(), empty + uintmax_t(written) * 3000);
    EXPECT_FALSE(world->checkpoint_due());
    // The next commit starts the log over, so none is due after it.
    SaveBatch last;
    last.put_section({-1, 0, 0}, "last");
    ASSERT_TRUE(world->commit(last));
    EXPECT_FALSE(world->checkpoint_due());

    RawDb raw(dir / "map.sqlite");
    // `written` counts the sections from x = 0 up; the one extra is "last" at x = -1.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sections"), std::to_string(written + 1));
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    world.reset();
    world = open_world(false);
    // `written` was raised once more after the last put, so the last x and its seed are written -
    // 1.
    EXPECT_EQ(world->load_section({written - 1, 0, 0}), blob_of(written - 1, 3000));
    EXPECT_EQ(world->load_section({-1, 0, 0}), "last");
}

TEST_F(WorldStorageTest, BatchesWithBadEntriesAreRefusedBeforeWriting) {
    auto world = open_world();
    ASSERT_TRUE(world);
    const auto make = [](int which) {
        SaveBatch b;
        // Each variant also carries this valid section, so its absence afterwards shows that the
        // whole batch was refused and not just the bad entry.
        b.put_section({0, 0, 0}, "written?");
        if (which == 0) b.put_section({SECTION_POS_MAX + 1, 0, 0}, "aliases x = min");
        if (which == 1) b.put_player("", {{"k", "v"}});
        if (which == 2) b.set_data("", "k", "v");
        return b;
    };
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        std::string error;
        EXPECT_FALSE(world->commit(make(which), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(world->has_section({0, 0, 0}));
        // Cut to 21 bits, SECTION_POS_MAX + 1 has the same field as SECTION_POS_MIN, so a missing
        // range check would show as a row here.
        EXPECT_FALSE(world->has_section({SECTION_POS_MIN, 0, 0}));
    }
}

TEST_F(WorldStorageTest, SetAsideMovesTheStoredRowIntoBadSections) {
    auto world = open_world();
    ASSERT_TRUE(world);
    const std::string stored = blob_of(7);
    SaveBatch batch;
    batch.put_section({-4, 2, 9}, stored);
    batch.put_section({0, 0, 0}, "neighbour");
    ASSERT_TRUE(world->commit(batch));

    // The stored time has whole seconds. Taking the clock before and after gives bounds that hold
    // even if the second changes in between.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    std::string error;
    ASSERT_TRUE(world->set_aside_section({-4, 2, 9}, stored, "bad zlib stream", &error)) << error;
    EXPECT_FALSE(world->has_section({-4, 2, 9}));
    EXPECT_FALSE(world->load_section({-4, 2, 9}));
    EXPECT_EQ(world->load_section({0, 0, 0}), "neighbour");
    auto bad = world->list_bad_sections();
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].pos, (Pos{-4, 2, 9}));
    EXPECT_EQ(bad[0].data, stored);
    EXPECT_EQ(bad[0].reason, "bad zlib stream");
    EXPECT_GE(bad[0].time, before);
    EXPECT_LE(bad[0].time, static_cast<int64_t>(std::time(nullptr)));

    // The regenerated section takes the place; the copy set aside stays.
    SaveBatch regenerated;
    regenerated.put_section({-4, 2, 9}, "fresh");
    ASSERT_TRUE(world->commit(regenerated));
    // Going bad again keeps both copies; the bytes on disk win over the caller's.
    ASSERT_TRUE(world->set_aside_section({-4, 2, 9}, "what the caller saw", "again"));
    // A section with no row keeps the caller's bytes.
    ASSERT_TRUE(world->set_aside_section({1, 1, 1}, "only copy", "read elsewhere"));
    bad = world->list_bad_sections();
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0].data, stored);
    EXPECT_EQ(bad[1].data, "fresh");
    EXPECT_EQ(bad[1].reason, "again");
    EXPECT_EQ(bad[2].data, "only copy");
    // {-4, 2, 9} was set aside twice and {1, 1, 1} had no row to begin with, so only the neighbour
    // is left among the live sections.
    EXPECT_EQ(world->list_sections(), (std::vector<Pos>{{0, 0, 0}}));

    world.reset();
    world = open_world(false);
    ASSERT_TRUE(world);
    EXPECT_EQ(world->list_bad_sections().size(), 3u);
}

TEST_F(WorldStorageTest, MissingOrForeignFoldersAreNotOpened) {
    std::string error;
    EXPECT_FALSE(WorldStorage::open(dir, false, &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir));

    // A folder with other files but no world in it.
    fs::create_directories(dir);
    write_text(dir / "notes.txt", "mine");
    EXPECT_FALSE(WorldStorage::open(dir, false, &error));
    // Both files are missing here; the error names world.conf because that one is looked at first.
    EXPECT_NE(error.find("world.conf"), std::string::npos) << error;
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"notes.txt"}));

    write_text(tmp / "plain_file", "x");
    // Creation is allowed here, yet an existing plain file must not be replaced by a folder.
    EXPECT_FALSE(WorldStorage::open(tmp / "plain_file", true, &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

TEST_F(WorldStorageTest, AFolderThatCannotBeWrittenGivesAnErrorAndCreatesNothing) {
    write_text(tmp / "plain_file", "x");
    std::string error;
    // A path below a plain file counts as missing, so the refusal comes from the attempt to create
    // the folder, before anything was made.
    EXPECT_FALSE(WorldStorage::open(tmp / "plain_file" / "world", true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_text(tmp / "plain_file"), "x");
    EXPECT_EQ(folder_names(tmp.path()), (std::vector<std::string>{"plain_file"}));
}

TEST_F(WorldStorageTest, AReadOnlyFolderGivesAnErrorAndCreatesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directories(dir);
    // Read and execute let the folder be listed and entered, but no file can be created in it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(WorldStorage::open(dir, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_empty(dir));
    // Nor may a world whose folder became read-only be opened for writing.
    fs::permissions(dir, fs::perms::owner_all);
    // Creates a complete world and closes it at once, so that both files exist before the folder
    // is locked again.
    open_world().reset();
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // The database file itself may still be written, but the write-ahead log needs new files next
    // to it, so opening has to fail here and not at the first save.
    EXPECT_FALSE(WorldStorage::open(dir, false, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(WorldStorageTest, AFailedCreationRemovesOnlyWhatItMade) {
    // Missing parents are made, and unmade when the world cannot be created after all: here the
    // database name is taken by a folder.
    fs::path deep = tmp / "a" / "b" / "world";
    fs::create_directories(deep / "map.sqlite");
    std::string error;
    EXPECT_FALSE(WorldStorage::open(deep, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder_names(deep), (std::vector<std::string>{"map.sqlite"}));

    fs::path fresh = tmp / "x" / "y" / "world";
    // The returned world is destroyed at the end of this statement. Closing the last connection
    // removes the log files, which leaves exactly the two names checked next.
    ASSERT_TRUE(WorldStorage::open(fresh, true, &error)) << error;
    EXPECT_EQ(folder_names(fresh), (std::vector<std::string>{"map.sqlite", "world.conf"}));

    // Existing files that are not a database are left as they were, and no world.conf appears.
    fs::create_directories(dir);
    write_text(dir / "map.sqlite", "this is not a database, just text long enough to look at");
    // SQLite opens a file without looking at its contents, so the refusal comes later, when setup
    // first reads it. By then the file is known to have existed and is not on the list of things
    // to remove.
    EXPECT_FALSE(WorldStorage::open(dir, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"map.sqlite"}));
    EXPECT_EQ(read_text(dir / "map.sqlite"),
              "this is not a database, just text long enough to look at");
}

TEST_F(WorldStorageTest, ABadWorldConfStopsTheOpenWithItsLine) {
    fs::create_directories(dir);
    write_text(dir / "world.conf", "seed = 1\nthis line has no equals sign\n");
    std::string error;
    EXPECT_FALSE(WorldStorage::open(dir, true, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // world.conf is parsed before the database is opened, so a bad one must leave no map.sqlite
    // behind.
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"world.conf"}));
}

TEST_F(WorldStorageTest, SaveConfIsAtomicAndRefusesWhatItCannotWrite) {
    auto world = open_world();
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->save_conf({{"seed", "7"}}));
    std::string error;
    // One value that cannot be written refuses the whole set, so the valid new seed must reach
    // neither the file nor conf().
    EXPECT_FALSE(world->save_conf({{"seed", "8"}, {"bad", "two\nlines"}}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(world->conf(), (WorldConf{{"seed", "7"}}));
    EXPECT_EQ(read_text(dir / "world.conf"), "seed = 7\n");
    for (const std::string& name : folder_names(dir))
        EXPECT_NE(name.front(), '.') << "temporary file left: " << name;
}

TEST_F(WorldStorageTest, FilesUnderTheWorldFolderGoThroughTheResolver) {
    auto world = open_world();
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->files().create_directories(WorldStorage::ROOT, "schems"));
    ASSERT_TRUE(world->files().write_file(WorldStorage::ROOT, "schems/house_0_90.qdf", "q"));
    EXPECT_EQ(read_text(dir / "schems" / "house_0_90.qdf"), "q");
    // The folder is tmp/world, so this name would land beside it in `tmp`. The resolver must
    // refuse it and not just fail to find it.
    EXPECT_FALSE(world->files().write_file(WorldStorage::ROOT, "../escaped.txt", "q"));
    EXPECT_FALSE(fs::exists(tmp / "escaped.txt"));
}

}  // namespace
}  // namespace tessera
