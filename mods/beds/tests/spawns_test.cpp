/*
 * Checks how bed spawns become lines of text and are read back, and how a running game keeps them
 * in the world folder. The SpawnLines tests call the text functions directly, without a game. The
 * SpawnFiles tests work in a temporary world folder: a file the game is to read must be there
 * before the TestGame is built, because the reading happens at its start. They then click beds,
 * dig or respawn, and compare the spawn map, the file's text and the log. A second TestGame on the
 * same folder plays the part of a restart.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/storage/tests/temp_dir.h"
#include "mods/beds/tests/beds_fixture.h"

namespace tessera::beds {
namespace {

namespace fs = std::filesystem;

// Halves matter twice here. In the text, 2.25 lies exactly between two decimals and comes out as
// 2.2, while 5.07 becomes 5.1. In the cells, 10.5 rounds up to 11 and 9.5 to 10, so the one
// decimal kept is enough to find a cell of the bed again.
TEST(SpawnLines, OneDecimalThenTheNameAndBackToTheBedsCells) {
    struct Row {
        Vec3 lying;
        const char* line;
        Pos cell;  // where the position read back rounds to
    };
    // A foot at (10, 5, -3): the lying position rounds to the head or the foot cell.
    for (const Row& r : {Row{{10.5, 5.07, -3}, "10.5 5.1 -3.0 ann\n", {11, 5, -3}},
                         Row{{9.5, 5.07, -3}, "9.5 5.1 -3.0 ann\n", {10, 5, -3}},
                         Row{{-0.04, 0, 2.25}, "-0.0 0.0 2.2 ann\n", {0, 0, 2}}}) {
        SCOPED_TRACE(r.line);
        const std::string text = Beds::spawns_text({{"ann", r.lying}});
        EXPECT_EQ(text, r.line);
        Beds::ByName<Vec3> back;
        Beds::read_spawns_text(text, back);
        ASSERT_EQ(back.count("ann"), 1u);
        EXPECT_EQ(back["ann"].round(), r.cell);
    }
    // No spawns give an empty text, without even a line end.
    EXPECT_EQ(Beds::spawns_text({}), "");
}

// Bob's line is good in the second and third rows, yet he is missing: nothing after the first
// unreadable line is taken. A line with three numbers but no name counts as unreadable too. The
// row with blanks shows that leading blanks are skipped, that the name runs to the end of the
// line, and that the last line needs no line end.
TEST(SpawnLines, ALineThatDoesNotReadEndsTheReadKeepingWhatCameBefore) {
    struct Row {
        const char* text;
        std::vector<std::string> names;
    };
    for (const Row& r : {Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0 bob\n", {"ann", "bob"}},
                         Row{"1.0 2.0 3.0 ann\nbroken line\n4.0 5.0 6.0 bob\n", {"ann"}},
                         Row{"1.0 2.0 3.0 ann\n4.0 five 6.0 bob\n", {"ann"}},
                         Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0\n", {"ann"}},
                         Row{"  1 2 3 name with blanks", {"name with blanks"}}, Row{"", {}}}) {
        SCOPED_TRACE(r.text);
        Beds::ByName<Vec3> back;
        Beds::read_spawns_text(r.text, back);
        std::vector<std::string> names;
        for (const auto& e : back) names.push_back(e.first);
        EXPECT_EQ(names, r.names);
    }
}

// Hand-edited lines: a spawn beyond the map is left out with a warning and the reading goes on;
// a line that does not read still ends the reading quietly, whatever bytes it holds.
TEST(SpawnLines, HostileLinesNeitherCrashNorPlaceASpawnBeyondTheMap) {
    const std::string long_number = std::string(70, '0') + "5.5";  // longer than a buffer
    struct Row {
        std::string line;
        std::vector<std::string> names;
        bool warned;
    };
    // Numbers that read but lie outside the map, such as 1e300, cost only their own line and give
    // the warning. The words nan and inf do not read as numbers, so they end the reading and bob
    // is lost. An empty line does neither. The explicit length 12 keeps the zero byte inside the
    // string, which would otherwise be cut there.
    for (const Row& r :
         {Row{"40000 5 40000 eve\n", {"ann", "bob"}, true},
          Row{"1e300 0 0 eve\n", {"ann", "bob"}, true},
          Row{"-1e300 0 0 eve\n", {"ann", "bob"}, true},
          Row{"0 -31008 0 eve\n", {"ann", "bob"}, true},
          Row{long_number + " 0 0 eve\n", {"ann", "bob", "eve"}, false},
          Row{"nan 0 0 eve\n", {"ann"}, false}, Row{"inf 0 0 eve\n", {"ann"}, false},
          Row{"-inf 0 0 eve\n", {"ann"}, false},
          Row{"1 2 3 " + std::string(30000, 'e') + "\n", {"ann", "bob", std::string(30000, 'e')},
              false},
          Row{std::string("\x01\xff\x00 2 3 eve\n", 12), {"ann"}, false},
          Row{"\n", {"ann", "bob"}, false}}) {
        // Cut to 40 characters, since one row holds a name of 30000.
        SCOPED_TRACE(r.line.substr(0, 40));
        Logger log;
        log.set_capture(true);
        Beds::ByName<Vec3> back;
        // The row's line stands between two good ones, so bob's presence tells whether the reading
        // went on after it. The names are compared in the map's order, which is why eve is
        // expected after bob.
        Beds::read_spawns_text("1.0 2.0 3.0 ann\n" + r.line + "4.0 5.0 6.0 bob\n", back, &log);
        std::vector<std::string> names;
        for (const auto& e : back) names.push_back(e.first);
        EXPECT_EQ(names, r.names);
        EXPECT_EQ(log.captured_messages(LogLevel::Warning).size(), r.warned ? 1u : 0u);
        if (back.count("eve")) {
            // The seventy leading zeros change nothing: the number still reads as 5.5.
            EXPECT_EQ(back["eve"], (Vec3{5.5, 0, 0}));
        }
    }
}

// What is written reads back equal, to the map's edge (the writer once cut long numbers).
TEST(SpawnLines, WrittenSpawnsReadBackEqual) {
    // Each coordinate has at most one decimal, so the text loses nothing and the maps can be
    // compared exactly. 31007.4 is still inside the map, whereas -31008 in the test above is
    // outside.
    const Beds::ByName<Vec3> spawns = {
        {"ann", {1.5, -2, 3.1}}, {"bob", {31007.4, -31007.4, 0}}, {"c d", {-0.5, 30000.9, -1.2}}};
    Beds::ByName<Vec3> back;
    Beds::read_spawns_text(Beds::spawns_text(spawns), back);
    EXPECT_EQ(back, spawns);
}

// A world folder on disk, so that the spawns file is written and read.
class SpawnFiles : public ::testing::Test {
protected:
    // dir refers to the path held by world, so world has to stay declared before it: members are
    // built in the order of declaration.
    SpawnFiles() : dir(world.path()) {}
    TestGameOptions options(std::vector<std::pair<std::string, std::string>> settings = {}) {
        TestGameOptions o = beds_options(std::move(settings));
        o.world_dir = dir;
        return o;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file; tests that
    // care about the difference ask fs::exists.
    std::string file(const std::string& name) {
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk before a game starts.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // The head lies one cell further along z: a foot at (1, 0, 1) has its head at (1, 0, 2), and a
    // sleeper lies between them at z = 1.5.
    static void bed_at(TestGame& t, Pos foot) {
        t.server().world().set_node(foot, {"beds:bed_bottom"});
        t.server().world().set_node(foot + Pos{0, 0, 1}, {"beds:bed_top"});
    }
    test::TempDir world;  // of this run alone, so that runs side by side do not meet
    const fs::path& dir;
};

TEST_F(SpawnFiles, LyingDownRecordsTheSpawnAndARestartReadsIt) {
    {
        // The inner block ends the first game before the second one opens the same folder.
        TestGame t(options());
        Arena a = t.arena("default:stone", 3);
        t.server().env().set_time_of_day(0);
        bed_at(t, {1, 0, 1});
        t.game().get<Beds>().on_rightclick({1, 0, 1}, a.player);
        // The file is there while the game still runs, so the click itself saved it. The lying
        // height 0.07 is written as 0.1, which is also what the restart below gets.
        EXPECT_EQ(file("beds_spawns"), "1.0 0.1 1.5 p\n");
    }
    TestGame t(options());
    EXPECT_EQ(t.game().get<Beds>().spawn.at("p"), (Vec3{1, 0.1, 1.5}));
}

TEST_F(SpawnFiles, RespawnGoesToTheBedUnlessBedRespawnIsOff) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        write("beds_spawns", "4.0 0.1 4.5 p\n");
        TestGame t(options({{"enable_bed_respawn", on ? "true" : "false"}}));
        Arena a = t.arena("default:stone", 5);
        // A fallback well away from the bed, so that the final position tells which of the two was
        // used.
        t.server().objects().spawn_provider = [] { return Vec3{-2, 0, -2}; };
        a.player.set_hp(0);
        t.server().objects().respawn_player(a.player);
        EXPECT_EQ(*a.player.get_pos(), on ? (Vec3{4, 0.1, 4.5}) : (Vec3{-2, 0, -2}));
    }
}

TEST_F(SpawnFiles, ASpawnBeyondTheMapIsNoBedSpawn) {
    write("beds_spawns", "40000.0 5.0 40000.0 p\n");
    TestGame t(options());
    Arena a = t.arena("default:stone", 5);
    // The line is dropped at the start, so the respawn below finds no bed for p and uses the
    // provider.
    EXPECT_TRUE(t.logged("beds_spawns puts the bed spawn of p at (40000,5,40000), beyond the map"));
    t.server().objects().spawn_provider = [] { return Vec3{-2, 0, -2}; };
    a.player.set_hp(0);
    t.server().objects().respawn_player(a.player);
    EXPECT_EQ(*a.player.get_pos(), (Vec3{-2, 0, -2}));
}

// A kill during the write leaves the writer's temporary file; the next start removes it.
TEST_F(SpawnFiles, AStartRemovesTheTemporaryFilesOfAKilledWrite) {
    write("beds_spawns", "1.0 0.0 1.0 p\n");
    // The leftover holds other numbers than the real file, so the last check would notice if it
    // were read as spawns.
    write(".beds_spawns.tmp.4999999.0", "2.0 0.0 ");  // above the largest process id
    TestGame t(options());
    EXPECT_FALSE(fs::exists(dir / ".beds_spawns.tmp.4999999.0"));
    EXPECT_TRUE(t.logged(".beds_spawns.tmp.4999999.0, left by a write that did not finish"));
    EXPECT_EQ(t.game().get<Beds>().spawn.at("p"), (Vec3{1, 0, 1}));
}

TEST_F(SpawnFiles, DiggingTheBedDropsEverySpawnInItsCells) {
    TestGame t(options());
    Arena a = t.arena("default:stone", 3);
    ObjectRef q = t.join("q");
    Beds& b = t.game().get<Beds>();
    t.server().env().set_time_of_day(0);
    bed_at(t, {0, 0, 0});
    b.on_rightclick({0, 0, 0}, a.player);
    b.on_rightclick({0, 0, 0}, q);
    // Put straight into the map and outside the bed, this spawn must survive. It was added after
    // the clicks, so finding it in the file shows that a later step saved the map.
    b.spawn["far"] = {3, 0, 3};
    b.kick_players();
    // Removing the head half alone is enough for the spawns of the bed to go.
    t.server().world().remove_node({0, 0, 1});
    EXPECT_EQ(b.spawn.size(), 1u);
    EXPECT_EQ(file("beds_spawns"), "3.0 0.0 3.0 far\n");
}

TEST_F(SpawnFiles, LyingDownRecordsEveryLyingPlayer) {
    TestGame t(options());
    Arena a = t.arena("default:stone", 3);
    ObjectRef q = t.join("q");
    Beds& b = t.game().get<Beds>();
    t.server().env().set_time_of_day(0);
    bed_at(t, {0, 0, 0});
    bed_at(t, {2, 0, 0});
    b.on_rightclick({0, 0, 0}, a.player);
    // Moved while lying, p is recorded again at the new place when q lies down: each such click
    // takes the present position of those in bed. In memory q keeps the exact height 0.07, as only
    // the text is rounded.
    a.player.set_pos({1, 0, 3});
    b.on_rightclick({2, 0, 0}, q);
    EXPECT_EQ(b.spawn.at("p"), (Vec3{1, 0, 3}));
    EXPECT_EQ(b.spawn.at("q"), (Vec3{2, 0.07, 0.5}));
}

TEST_F(SpawnFiles, ABedInAnAreaProtectedAgainstTheSleeperKeepsTheOldSpawn) {
    TestGame t(options());
    Arena a = t.arena("default:stone", 3);
    Beds& b = t.game().get<Beds>();
    b.spawn["p"] = {2, 0, 2};
    // Cells with x below 2 are protected, which covers the bed at x = 0 but not the old spawn at x
    // = 2.
    t.server().routines().is_protected = [](Pos c, const std::string&) { return c.x < 2; };
    t.server().env().set_time_of_day(0);
    bed_at(t, {0, 0, 0});
    b.on_rightclick({0, 0, 0}, a.player);
    EXPECT_EQ(b.spawn.at("p"), (Vec3{2, 0, 2}));
    // The old spawn was only set in memory, so its line shows that the click still saves the map.
    EXPECT_EQ(file("beds_spawns"), "2.0 0.0 2.0 p\n");
}

TEST_F(SpawnFiles, TheOlderTableFileIsConvertedOnce) {
    write("beds_player_spawns",
          "return {ann = {x = 1.25, y = 2, z = -3}, bob = {x = 0, y = 0, z = 0}}");
    {
        TestGame t(options());
        EXPECT_EQ(t.game().get<Beds>().spawn.at("ann"), (Vec3{1.25, 2, -3}));
        // The first game keeps 1.25 in memory while the new file already says 1.2. The second
        // start gets 1.2, so it read the new file and did not convert the old one again.
        EXPECT_EQ(file("beds_spawns"), "1.2 2.0 -3.0 ann\n0.0 0.0 0.0 bob\n");
        EXPECT_FALSE(fs::exists(dir / "beds_player_spawns"));
        EXPECT_TRUE(fs::exists(dir / "beds_player_spawns.backup"));
    }
    TestGame t(options());
    EXPECT_EQ(t.game().get<Beds>().spawn.at("ann"), (Vec3{1.2, 2, -3}));
}

// The unusable file is neither renamed nor allowed to hide the current one; the log names it.
TEST_F(SpawnFiles, AnOlderFileThatIsNoTableStaysAndTheCurrentFileIsRead) {
    write("beds_player_spawns", "not a table at all");
    write("beds_spawns", "5.0 0.0 5.0 ann\n");
    TestGame t(options());
    EXPECT_EQ(t.game().get<Beds>().spawn.at("ann"), (Vec3{5, 0, 5}));
    EXPECT_TRUE(fs::exists(dir / "beds_player_spawns"));
    EXPECT_TRUE(t.logged("beds_player_spawns"));
}

TEST_F(SpawnFiles, AFailedWriteIsLoggedNamingTheFile) {
    // Started before the folder is made, so that only the write meets it, not the read at the
    // start.
    TestGame t(options());
    // A folder in the file's place refuses every write (the guarded writer keeps an old file
    // whole by itself).
    fs::create_directories(dir / "beds_spawns");
    t.game().get<Beds>().save_spawns();
    EXPECT_TRUE(t.logged("cannot write beds_spawns"));
}

}  // namespace
}  // namespace tessera::beds
