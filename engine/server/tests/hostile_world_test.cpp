// Worlds that were damaged or written by someone else: stored positions beyond the map, a lost
// world.conf, an empty database, and a signal arriving during long work.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/server/console.h"
#include "engine/server/tests/server_fixture.h"
#include "engine/storage/tests/temp_dir.h"
#include "engine/storage/world_conf.h"
#include "engine/storage/world_storage.h"
#include "engine/world/map.h"

namespace tessera::testing {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Opens the world in dir with the settings these tests rely on. A failed open is only recorded by
// EXPECT_TRUE, so callers still get a server that is not null and the test goes on.
std::unique_ptr<Server> world_server(const fs::path& dir) {
    auto s = std::make_unique<Server>(capturing());
    // The tests compare a restored position with this value, as Vec3{0, 1, 0}.
    s->settings().set("static_spawnpoint", "0,1,0");
    s->settings().set("mg_name", "singlenode");
    register_test_kinds(*s);
    EXPECT_TRUE(s->open_world(dir));
    return s;
}

// A substring search, so a test names only the fixed part of a message. The server must have been
// built with capturing().
bool logged(const Server& s, LogLevel level, std::string_view text) {
    for (const std::string& m : const_cast<Server&>(s).log().captured_messages(level))
        if (m.find(text) != std::string::npos) return true;
    return false;
}

TEST(HostileWorld, StoredPlayerPositionsOutsideTheMapComeBackAtTheSpawn) {
    // Each entry breaks a different check: 1e300, 3e9 and -1e10 do not fit a 32-bit integer, 31008
    // fits but lies one past the last node of the map, nan makes every ordered comparison false,
    // and 2147483600 is only 47 below INT32_MAX, so a small offset added to it would overflow.
    const char* positions[] = {"(1e300,1,0)", "(0,3e9,0)",  "(0,1,-1e10)",
                               "(31008,1,0)", "(nan,1,0)", "(2147483600,1,0)"};
    for (const char* stored : positions) {
        SCOPED_TRACE(stored);
        TempDir dir;
        auto s = world_server(dir.path());
        // Written straight to storage before the player joins, so join reads the damaged record as
        // it would after a restart.
        SaveBatch b;
        b.put_player("alice", {{Players::KEY_POS, stored}, {Players::KEY_HP, "20"}});
        ASSERT_TRUE(s->storage()->commit(b));

        // The time bound fails a join that does return the spawn but first does lengthy work for
        // the far position.
        const auto start = std::chrono::steady_clock::now();
        ObjectRef p = s->players().join("alice");
        ASSERT_TRUE(p.is_valid());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(*p.get_pos(), (Vec3{0, 1, 0}));
        EXPECT_TRUE(logged(*s, LogLevel::Warning, "stored position of player alice"));
        // Saved again, the record holds the spawn: the next join is a plain one.
        ASSERT_TRUE(s->save());
        // Read from storage and not from the live player, which shows that save replaced the bad
        // record.
        EXPECT_EQ(string_to_vec(s->storage()->load_player("alice")[Players::KEY_POS]),
                  (Vec3{0, 1, 0}));
    }
}

TEST(HostileWorld, EmergeAreaMakesNothingBeyondTheMapLimit) {
    Server s(capturing());
    s.settings().set("mg_name", "singlenode");
    register_test_kinds(s);
    const Map& map = s.world().map();
    s.emerge_area({40000, 0, 0}, {40100, 16, 16});
    // The near corner, y = -31008, is already outside, and INT32_MIN as the far one would overflow
    // if it were negated or widened in 32 bits.
    s.emerge_area({0, INT32_MIN, 0}, {0, -31008, 0});
    EXPECT_EQ(map.section_count(), 0u);
    // A box that reaches past the limit is cut there: only sections at the edge are made.
    s.emerge_area({31000, 0, 0}, {INT32_MAX, 0, 0});
    EXPECT_GT(map.section_count(), 0u);
    EXPECT_TRUE(map.has_section(section_of({31007, 0, 0})));
    // 31007 is the last node on this axis, so the next section along x must not exist.
    EXPECT_FALSE(map.has_section(section_of({31007, 0, 0}) + Pos{1, 0, 0}));
}

TEST(HostileWorld, AStopRequestEndsLongStepsAndEmerges) {
    // The type a signal handler may write. It is declared before the server, which keeps a pointer
    // to it, so it is destroyed after the server.
    volatile std::sig_atomic_t stop = 0;
    Server s(capturing());
    s.settings().set("mg_name", "singlenode");
    register_test_kinds(s);
    s.set_stop_flag(&stop);
    int steps = 0;
    // The flag is raised from inside the third step, as a signal could arrive in the middle of
    // work.
    s.env().add_step_hook([&](double) {
        if (++steps == 3) stop = 1;
    });
    std::ostringstream out;
    Console console(s, out);
    EXPECT_TRUE(console.execute("step 3600 1000"));
    // Exactly 3: the step under way is finished and no other begins, while the command still
    // reports success.
    EXPECT_EQ(steps, 3);
    // With the request standing, a box of the whole map returns at once.
    const auto start = std::chrono::steady_clock::now();
    s.emerge_area({-MAP_LIMIT, -MAP_LIMIT, -MAP_LIMIT}, {MAP_LIMIT, MAP_LIMIT, MAP_LIMIT});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A world with one section changed and saved; returns its seed.
int64_t make_saved_world(const fs::path& dir) {
    // The server is destroyed on return, so callers can damage the files of a world that nobody
    // has open.
    auto s = world_server(dir);
    s->emerge_cell({0, 0, 0});
    EXPECT_TRUE(s->world().set_node({1, 2, 3}, Node{"test:stone"}));
    EXPECT_TRUE(s->save());
    return s->seed();
}

TEST(HostileWorld, ALostWorldConfIsWrittenAgainFromTheDatabase) {
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "world.conf removed" : "world.conf emptied");
        TempDir dir;
        const int64_t seed = make_saved_world(dir.path());
        if (remove)
            fs::remove(dir / "world.conf");
        else
            test::write_text(dir / "world.conf", "");
        // world_server expects the open to succeed, so a lost world.conf has to lead to a warning
        // and not to a refusal.
        auto s = world_server(dir.path());
        EXPECT_EQ(s->seed(), seed);
        EXPECT_TRUE(logged(*s, LogLevel::Warning, "world.conf of"));
        // Read while the server is still open: the file has to be rewritten by opening the world,
        // not by saving or closing it.
        auto conf = parse_world_conf(test::read_text(dir / "world.conf"));
        ASSERT_TRUE(conf);
        EXPECT_EQ((*conf)["seed"], std::to_string(seed));
        EXPECT_EQ((*conf)["mg_name"], "singlenode");
        s->emerge_cell({1, 2, 3});
        EXPECT_EQ(s->world().get_node({1, 2, 3}).name, "test:stone");
    }
}

TEST(HostileWorld, SectionsWithoutAnySeedAreRefused) {
    TempDir dir;
    {
        // The inner block closes this storage before the server opens the same folder.
        std::string err;
        auto st = WorldStorage::open(dir.path(), true, &err);
        ASSERT_TRUE(st) << err;
        SaveBatch b;
        b.put_section({0, 0, 0}, "a section from somewhere");
        ASSERT_TRUE(st->commit(b, &err)) << err;
    }
    Server s(capturing());
    std::string err;
    EXPECT_FALSE(s.open_world(dir.path(), &err));
    EXPECT_NE(err.find("names no seed"), std::string::npos) << err;
    // A refused open must leave no storage attached to the server.
    EXPECT_EQ(s.storage(), nullptr);
    EXPECT_EQ(test::read_text(dir / "world.conf"), "");  // no seed was made up
}

TEST(HostileWorld, AnEmptyDatabaseBesideASeedStartsWithAWarning) {
    TempDir dir;
    test::write_text(dir / "world.conf", "seed = 5\nmg_name = singlenode\n");
    // SQLite takes a file of zero bytes as a valid database without tables, so this opens as an
    // empty world and not as a damaged one.
    test::write_text(dir / "map.sqlite", "");
    auto s = world_server(dir.path());
    EXPECT_EQ(s->seed(), 5);
    EXPECT_TRUE(logged(*s, LogLevel::Warning, "the stored world is empty"));
    // A new world made in an empty folder says nothing of the kind.
    TempDir fresh;
    auto n = world_server(fresh.path());
    EXPECT_FALSE(logged(*n, LogLevel::Warning, "the stored world is empty"));
}

}  // namespace
}  // namespace tessera::testing
