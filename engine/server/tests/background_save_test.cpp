// Automatic saves run off the step: the step takes a copy, a thread of its own encodes and
// commits it. What the step changes meanwhile goes to the next save, what the copy holds is read
// from it until the commit ends, and a commit that fails leaves everything to the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Its saved state changes each time it is asked, as a resting item's age does.
class Ager : public ScriptedObject {
public:
    std::string get_staticdata(StaticReason) override { return std::to_string(++asked); }
    int asked = 0;
};

std::unique_ptr<Server> open_server(const fs::path& dir, const char* save_interval = "1") {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("fixed_map_seed", "7");
    s->settings().set("mg_name", "singlenode");
    s->settings().set("server_map_save_interval", save_interval);
    {
        PackageScope scope(s->registry(), "t");
        NodeDef stone;
        stone.name = "t:stone";
        s->registry().register_node(stone);
        EntityDef ager;
        ager.name = "t:ager";
        ager.make = [] { return std::make_shared<Ager>(); };
        s->registry().register_entity(ager);
    }
    std::string err;
    EXPECT_TRUE(s->open_world(dir, &err)) << err;
    s->emerge_area({0, 0, 0}, {15, 15, 15});
    return s;
}

// A second connection to the world's database, as a backup tool or an inspector would hold.
class RawDb {
public:
    explicit RawDb(const fs::path& dir) {
        EXPECT_EQ(sqlite3_open_v2((dir / "map.sqlite").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
    }
    ~RawDb() { sqlite3_close(db_); }
    void exec(const char* sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    std::string scalar(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            if (const unsigned char* t = sqlite3_column_text(stmt, 0)) out = reinterpret_cast<const char*>(t);
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Holds the database's write lock while it lives, so that a save's commit waits for it: the
// save is in flight for certain meanwhile.
class WriteLock {
public:
    explicit WriteLock(const fs::path& dir) : db(dir) { db.exec("BEGIN IMMEDIATE"); }
    ~WriteLock() { db.exec("COMMIT"); }
    RawDb db;
};

class BackgroundSaveTest : public ::testing::Test {
protected:
    BackgroundSaveTest()
        : dir(fs::temp_directory_path() / ("tessera-bgsave-" + std::to_string(std::random_device{}()))) {}
    ~BackgroundSaveTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string node_after_restart(Pos p) {
        auto s = open_server(dir);
        return s->world().get_node(p).name;
    }
    fs::path dir;
};

TEST_F(BackgroundSaveTest, WritesDuringASaveInFlightGoToTheNextSave) {
    auto s = open_server(dir);
    ASSERT_TRUE(s->save());
    s->world().set_node({1, 1, 1}, {"t:stone"});
    s->set_world_data("t", "k", "before");
    {
        WriteLock lock(dir);
        s->step(1.0);  // the automatic save takes its copy and waits for the lock
        EXPECT_EQ(lock.db.scalar("SELECT count(*) FROM world_data WHERE package = 't'"), "0");
        // Read from the save's copy: the database does not hold it yet.
        EXPECT_EQ(s->get_world_data("t", "k"), "before");
        s->world().set_node({2, 1, 1}, {"t:stone"});
        s->set_world_data("t", "k", "during");
        EXPECT_EQ(s->get_world_data("t", "k"), "during");
        EXPECT_TRUE(s->world().map().section({0, 0, 0})->dirty());
        // Another one falls due while this one is in flight: it waits for the next interval.
        s->step(1.0);
    }
    ASSERT_TRUE(s->wait_for_save());
    EXPECT_TRUE(s->world().map().section({0, 0, 0})->dirty());
    ASSERT_TRUE(s->save());
    s.reset();
    EXPECT_EQ(node_after_restart({1, 1, 1}), "t:stone");
    EXPECT_EQ(node_after_restart({2, 1, 1}), "t:stone");
    EXPECT_EQ(open_server(dir)->get_world_data("t", "k"), "during");
}

TEST_F(BackgroundSaveTest, ASectionBackInMemoryDuringASaveInFlightHasItsNewestState) {
    auto s = open_server(dir);
    ASSERT_TRUE(s->save());  // the stored row: air at (3, 3, 3)
    s->world().set_node({3, 3, 3}, {"t:stone"});
    WriteLock lock(dir);
    s->step(1.0);
    // The section leaves memory and is wanted again before the commit has ended.
    ASSERT_NE(s->world().map().take_section({0, 0, 0}), nullptr);
    EXPECT_EQ(s->world().get_node({3, 3, 3}).name, "ignore");
    s->emerge_area({0, 0, 0}, {15, 15, 15});
    EXPECT_EQ(s->world().get_node({3, 3, 3}).name, "t:stone");
}

TEST_F(BackgroundSaveTest, AFailedCommitLeavesEverythingToTheNextSave) {
    auto s = open_server(dir);
    ASSERT_TRUE(s->save());
    RawDb raw(dir);
    raw.exec("CREATE TABLE fail_saves (x)");
    raw.exec(
        "CREATE TRIGGER fail_save BEFORE INSERT ON sections WHEN EXISTS (SELECT 1 FROM fail_saves) "
        "BEGIN SELECT RAISE(ABORT, 'disk said no'); END");
    raw.exec("INSERT INTO fail_saves VALUES (1)");

    s->world().set_node({4, 4, 4}, {"t:stone"});
    s->set_world_data("t", "k", "kept");
    s->step(1.0);
    std::string error;
    EXPECT_FALSE(s->wait_for_save(&error));
    EXPECT_NE(error.find("disk said no"), std::string::npos) << error;
    const auto errors = s->log().captured_messages(LogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& m) {
        return m.starts_with("saving the world failed: ");
    }));
    EXPECT_TRUE(s->world().map().section({0, 0, 0})->dirty());
    EXPECT_EQ(s->get_world_data("t", "k"), "kept");
    // `save` reports the failure as it always did.
    error.clear();
    EXPECT_FALSE(s->save(&error));
    EXPECT_NE(error.find("disk said no"), std::string::npos) << error;

    raw.exec("DELETE FROM fail_saves");
    ASSERT_TRUE(s->save());
    s.reset();
    EXPECT_EQ(node_after_restart({4, 4, 4}), "t:stone");
    EXPECT_EQ(open_server(dir)->get_world_data("t", "k"), "kept");
}

// A save large enough to be packed on several threads: every section gets its own bytes, in a
// commit that fails as a whole when one section deep inside it cannot be written.
TEST_F(BackgroundSaveTest, ASaveSharedAmongThreadsWritesEachSectionItsOwnBytes) {
    constexpr int side = 20;  // 400 sections
    // The cell of section (x, 0, z) marked with the pattern of section (x, 0, k).
    auto mark_of = [](int x, int z, int k) {
        return Pos{16 * x + (x * 3 + k) % 16, (x + k) % 16, 16 * z + (x * 5 + k * 7) % 16};
    };
    auto marked = [&](int x, int z) { return mark_of(x, z, z); };
    auto s = open_server(dir);
    s->emerge_area({0, 0, 0}, {16 * side - 1, 15, 16 * side - 1});
    ASSERT_TRUE(s->save());
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z) s->world().set_node(marked(x, z), {"t:stone"});

    RawDb raw(dir);
    const std::string key = std::to_string(*pack_section_pos({side / 2, 0, side / 2 + 3}));
    raw.exec(("CREATE TRIGGER fail_save BEFORE INSERT ON sections WHEN NEW.pos = " + key +
              " BEGIN SELECT RAISE(ABORT, 'disk said no'); END").c_str());
    s->step(1.0);
    std::string error;
    EXPECT_FALSE(s->wait_for_save(&error));
    EXPECT_NE(error.find("disk said no"), std::string::npos) << error;
    s.reset();  // its exit save fails too
    {
        // None of it landed.
        auto before = open_server(dir);
        before->emerge_area({0, 0, 0}, {16 * side - 1, 15, 16 * side - 1});
        EXPECT_EQ(before->world().get_node(marked(0, 0)).name, "air");
        EXPECT_EQ(before->world().get_node(marked(side - 1, side - 1)).name, "air");
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side; ++z) before->world().set_node(marked(x, z), {"t:stone"});
        raw.exec("DROP TRIGGER fail_save");
        before->step(1.0);
        ASSERT_TRUE(before->wait_for_save(&error)) << error;
    }
    auto after = open_server(dir);
    after->emerge_area({0, 0, 0}, {16 * side - 1, 15, 16 * side - 1});
    EXPECT_TRUE(after->storage()->list_bad_sections().empty());
    int wrong = 0;
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z) {
            const Pos m = marked(x, z);
            wrong += after->world().get_node(m).name != "t:stone";
            // Only the marked cell: no section holds another's.
            const Pos other = mark_of(x, z, z + 1);
            if (other != m) wrong += after->world().get_node(other).name != "air";
        }
    EXPECT_EQ(wrong, 0);
}

// The worker encodes and writes the first sections while the step still copies the rest and
// takes the records: the records a save took are in its commit, whether the sections are few
// (written before the step has taken the records of a crowd) or many (shared among threads),
// and what changes while it is in flight goes to the next save.
TEST_F(BackgroundSaveTest, TheRecordsASaveTookAreInItsCommitHoweverManySectionsItWrites) {
    constexpr int side = 20;
    auto s = open_server(dir);
    s->emerge_area({0, 0, 0}, {16 * side - 1, 15, 16 * side - 1});
    constexpr int crowd = 300;
    auto name = [](int k) { return "p" + std::to_string(k); };
    for (int k = 0; k < crowd; ++k) {
        ASSERT_TRUE(s->players().join(name(k)).is_valid());
        // A record long enough that taking them all outlasts the worker's start.
        for (int key = 0; key < 40; ++key)
            s->players().set_record(name(k), "t:" + std::to_string(key), std::string(200, 'a' + key % 26));
    }
    ASSERT_TRUE(s->save());
    RawDb raw(dir);
    // How many players' records hold `value`, and the world data's value.
    auto stored = [&](const std::string& value) {
        return raw.scalar(("SELECT count(*) FROM players WHERE key = 't:taken' AND value = '" + value + "'").c_str()) +
               " " + raw.scalar("SELECT value FROM world_data WHERE package = 't' AND key = 'taken'");
    };
    int round = 0;
    for (int sections : {0, 1, 2, 17, 400, 1, 33, 400}) {
        SCOPED_TRACE(sections);
        const std::string value = std::to_string(++round);
        for (int i = 0; i < sections; ++i)
            s->world().set_node({16 * (i % side) + 2, round, 16 * (i / side) + 2}, {"t:stone"});
        for (int k = 0; k < crowd; ++k) ASSERT_TRUE(s->players().set_record(name(k), "t:taken", value));
        s->set_world_data("t", "taken", value);
        const Pos last{(sections + side - 1) % side, 0, std::max(0, sections - 1) / side};
        const auto before = s->storage()->load_section(last);
        s->step(1.0);
        ASSERT_TRUE(s->players().set_record(name(crowd - 1), "t:taken", value + " later"));
        s->set_world_data("t", "taken", value + " later");
        ASSERT_TRUE(s->wait_for_save());
        EXPECT_EQ(stored(value), std::to_string(crowd) + " " + value);
        // The same save wrote its sections, the last of them too.
        if (sections > 0) {
            EXPECT_NE(s->storage()->load_section(last), before);
        }
    }
    s->step(1.0);
    ASSERT_TRUE(s->wait_for_save());
    const std::string later = std::to_string(round) + " later";
    EXPECT_EQ(stored(later), "1 " + later);
}

// A process killed at any moment of a save in the background leaves the last finished save
// whole: every section readable and the sections of one save all or none.
TEST_F(BackgroundSaveTest, AKillDuringASaveInTheBackgroundLeavesTheWorldWhole) {
    const int cells = 5;  // a marked cell in each of these sections along x
    {
        auto s = open_server(dir);
        s->emerge_area({0, 0, 0}, {16 * cells, 15, 15});
        ASSERT_TRUE(s->save());
    }
    for (int delay_us : {0, 200, 1000, 3000, 10000}) {
        SCOPED_TRACE(delay_us);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto s = open_server(dir);
            s->emerge_area({0, 0, 0}, {16 * cells, 15, 15});
            for (int i = 0; i < cells; ++i) {
                const Pos p{16 * i + 1, 1, 1};
                s->world().set_node(p, {s->world().get_node(p).name == "air" ? "t:stone" : "air"});
            }
            s->step(1.0);
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
            kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        RawDb raw(dir);
        EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
        auto s = open_server(dir);
        s->emerge_area({0, 0, 0}, {16 * cells, 15, 15});
        EXPECT_TRUE(s->storage()->list_bad_sections().empty());
        int stone = 0;
        for (int i = 0; i < cells; ++i) stone += s->world().get_node({16 * i + 1, 1, 1}).name == "t:stone";
        EXPECT_TRUE(stone == 0 || stone == cells) << stone << " of " << cells;
    }
}

// A section whose only change is an object's saved state is written by automatic saves once a
// minute; a real change and `save` write it at once.
TEST_F(BackgroundSaveTest, ASectionWhoseObjectsOnlyAgeIsWrittenOnceAMinute) {
    auto s = open_server(dir, "5");
    s->set_all_sections_active(true);
    const ObjectRef object = s->objects().add_entity({8, 8, 8}, "t:ager");
    auto* ager = dynamic_cast<Ager*>(object.entity());
    ASSERT_NE(ager, nullptr);
    ASSERT_TRUE(s->save());
    const Pos sp{0, 0, 0};
    auto stored = [&] {
        EXPECT_TRUE(s->wait_for_save());
        return *s->storage()->load_section(sp);
    };
    const std::string first = stored();
    // Each save ends before the next step, as it does between a real server's steps.
    auto step_until = [&](double t) {
        while (s->clocks().game_time < t) {
            s->step(1.0);
            ASSERT_TRUE(s->wait_for_save());
        }
    };
    const int asked_by_save = ager->asked;
    // Automatic saves at 5, 10, ...: none of them writes the section, so none asks its object.
    step_until(50);
    EXPECT_EQ(stored(), first);
    EXPECT_FALSE(s->world().map().section(sp)->dirty());
    EXPECT_EQ(ager->asked, asked_by_save);
    step_until(66);
    const std::string a_minute_on = stored();
    EXPECT_NE(a_minute_on, first);
    step_until(80);
    EXPECT_EQ(stored(), a_minute_on);
    // A block written: the next automatic save takes the section.
    s->world().set_node({1, 1, 1}, {"t:stone"});
    const int asked_before_write = ager->asked;
    step_until(86);
    const std::string changed = stored();
    EXPECT_NE(changed, a_minute_on);
    // The section written carries its object's state of now.
    EXPECT_EQ(ager->asked, asked_before_write + 1);
    step_until(92);
    EXPECT_EQ(stored(), changed);
    ASSERT_TRUE(s->save());
    EXPECT_NE(stored(), changed);
}

}  // namespace
}  // namespace tessera
