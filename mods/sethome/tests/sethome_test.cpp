/*
 * Tests home points at three levels: the reader and writer of the homes text as plain static
 * functions, the chat commands and player record inside a running test game, and the handover from
 * an older homes file to the record. The first group needs no game. The fixtures give each test a
 * fresh game or a fresh world folder, so nothing carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"
#include "mods/sethome/sethome.h"
#include "tests/support/test_game.h"

namespace tessera::sethome {
namespace {

namespace fs = std::filesystem;

TEST(HomesFile, TheLineRuleTakesWholeLinesOfWellFormedNames) {
    struct Row {
        const char* text;
        std::vector<std::string> names;
    };
    // In "an n" the name is just "n", which shifts the fields to "2.0 3.0 an", and that is no
    // position. The tab row passes because any white space may stand before the name, while the
    // fields themselves need blanks between them.
    for (const Row& r : {Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0 bob_2-x\r\n", {"ann", "bob_2-x"}},
                         Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0 bob", {"ann"}},  // no line ending
                         Row{"1.0 2.0 3.0 b!d\n", {}}, Row{"1.0 2.0 3.0 an n\n", {}},
                         Row{"one two three ann\n", {}},  // no position
                         Row{"1.0 2.0 3.0\tann\n", {"ann"}}}) {
        SCOPED_TRACE(r.text);
        std::vector<std::string> names;
        // The map hands out names in sorted order, so a row must list its names sorted too.
        for (const auto& e : Sethome::read_homes(r.text)) names.push_back(e.first);
        EXPECT_EQ(names, r.names);
    }
    // A later line of a name wins.
    EXPECT_EQ(Sethome::read_homes("1 2 3 ann\n7 8 9 ann\n").at("ann"), (Vec3{7, 8, 9}));
    const auto homes = Sethome::read_homes("1.0 2.0 3.0 ann\n");
    EXPECT_EQ(homes.at("ann"), (Vec3{1, 2, 3}));
    // Equal to the input only because each number there already has exactly one decimal.
    EXPECT_EQ(Sethome::homes_text(homes), "1.0 2.0 3.0 ann\n");
}

// Hand-edited "homes" files: a line that does not read, or puts its home beyond the map, is
// skipped with a warning naming the file and the line; the lines around it still load.
TEST(HomesFile, HostileLinesAreSkippedWithAWarningAndTheRestLoads) {
    // As a number this is far outside the range of a double. The test accepts either reason for
    // skipping it, unreadable or beyond the map, and checks only that one warning names the line.
    const std::string long_field(30000, '9');
    struct Row {
        std::string line;
        bool warned;
    };
    // The explicit length 12 keeps the zero byte and what follows it in the string; without it the
    // row would end at that byte. Empty lines are skipped without a warning, hence the two false
    // rows.
    for (const Row& r : {Row{long_field + " 2 3 eve\n", true},  // no longer a stack overflow
                         Row{"1 " + long_field + " 3 eve\n", true},
                         Row{"1 2 3 " + std::string(30000, '!') + "\n", true},
                         Row{"nan 2 3 eve\n", true}, Row{"inf 2 3 eve\n", true},
                         Row{"-inf 2 3 eve\n", true}, Row{"1e300 0 0 eve\n", true},
                         Row{"-1e300 0 0 eve\n", true}, Row{"40000 5 40000 eve\n", true},
                         Row{std::string("1 2 \x01\xff\x00 eve\n", 12), true},
                         Row{"\n", false}, Row{"\r\n", false}}) {
        // Cut to 40 characters, so that a failure does not print a row of 30000.
        SCOPED_TRACE(r.line.substr(0, 40));
        Logger log;
        log.set_capture(true);
        const auto homes =
            Sethome::read_homes("1.0 2.0 3.0 ann\n" + r.line + "4.0 5.0 6.0 bob\n", &log);
        std::vector<std::string> names;
        for (const auto& e : homes) names.push_back(e.first);
        EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob"}));
        const auto warnings = log.captured_messages(LogLevel::Warning);
        // An assertion that stops the test, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), r.warned ? 1u : 0u);
        if (r.warned) {
            EXPECT_NE(warnings[0].find("homes line 2"), std::string::npos) << warnings[0];
        }
    }
}

// What the writer puts down reads back as the same homes, to the map's edge.
TEST(HomesFile, WrittenHomesReadBackEqual) {
    // No coordinate has more than one decimal, so the writer's rounding loses nothing and exact
    // equality holds. 31007.4 still lies within the map, whereas a later test has -31008 refused.
    const std::map<std::string, Vec3, std::less<>> homes = {
        {"ann", {1.5, -2, 3.1}},
        {"bob", {31007.4, -31007.4, 0}},
        {"cy_d-2", {-0.5, 30000.9, -12345.6}}};
    const std::string text = Sethome::homes_text(homes);
    EXPECT_EQ(Sethome::read_homes(text), homes) << text;
}

// Runs the package in a game of its own; chat executes a line as the named player and returns the
// success flag with the reply.
class SethomeTest : public ::testing::Test {
protected:
    TestGame g{{.packages = {"sethome"}}};
    Sethome& home() { return g.game().get<Sethome>(); }
    std::pair<bool, std::string> chat(const std::string& name, const std::string& line) {
        return g.server().chat().execute(name, line);
    }
};

TEST_F(SethomeTest, ThePrivilegeIsNotTheSinglePlayersAndBothCommandsNeedIt) {
    const PrivilegeDef* def = g.server().privileges().get_def("home");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->description, "Can use /sethome and /home");
    EXPECT_FALSE(def->give_to_singleplayer);
    // She is online but has not been granted the privilege, so the refusals below come from that
    // alone.
    g.join("ann");
    for (const char* cmd : {"/home", "/sethome"}) {
        SCOPED_TRACE(cmd);
        EXPECT_FALSE(chat("ann", cmd).first);
    }
}

TEST_F(SethomeTest, AHomeIsStoredInShortestFormAndReturnedToExactly) {
    ObjectRef ann = g.join("ann");
    g.server().privileges().grant("ann", "home");
    // No home is set yet, so go returns false and the handler answers with the hint.
    EXPECT_EQ(chat("ann", "/home"),
              std::make_pair(false, std::string("Set a home using /sethome")));
    ann.set_pos({10.5, 3, -7.25});
    EXPECT_EQ(chat("ann", "/sethome"), std::make_pair(true, std::string("Home set!")));
    // The record is written by vec_to_string, not by the one-decimal writer of the homes file, so
    // -7.25 keeps both its decimals.
    EXPECT_EQ(g.server().players().get_record("ann", "sethome:home"), "(10.5,3,-7.25)");
    // Moved away first, so that the last check can pass only if the command really moved her back.
    ann.set_pos({0, 0, 0});
    EXPECT_EQ(chat("ann", "/home"), std::make_pair(true, std::string("Teleported to home!")));
    EXPECT_EQ(*ann.get_pos(), (Vec3{10.5, 3, -7.25}));
}

// A record home beyond the map (edited with setrecord) is no home: the player stays put.
TEST_F(SethomeTest, AStoredHomeBeyondTheMapIsRefusedAndThePlayerStays) {
    ObjectRef ann = g.join("ann");
    g.server().privileges().grant("ann", "home");
    ann.set_pos({4, 5, 6});
    // The last value is just past the edge on one axis, the others far out. With no older home to
    // fall back on, get returns nothing.
    for (const char* stored : {"(1e300,0,0)", "(40000,5,40000)", "(0,-31008,0)"}) {
        SCOPED_TRACE(stored);
        g.server().players().set_record("ann", "sethome:home", stored);
        EXPECT_EQ(chat("ann", "/home"),
                  std::make_pair(false, std::string("Set a home using /sethome")));
        EXPECT_EQ(*ann.get_pos(), (Vec3{4, 5, 6}));
        EXPECT_TRUE(g.logged("beyond the map"));
    }
    EXPECT_FALSE(home().set("ann", Vec3{1e300, 0, 0}));
    // Still the last value of the loop: set refused the position before writing anything.
    EXPECT_EQ(g.server().players().get_record("ann", "sethome:home"), "(0,-31008,0)");
}

TEST_F(SethomeTest, NothingForAPlayerWhoIsNotOnline) {
    g.join("ann");
    // Set while she is online, so the refusals after she leaves are due to her absence and not to
    // a missing home.
    home().set("ann", Vec3{1, 2, 3});
    g.leave("ann");
    EXPECT_FALSE(home().set("ann", Vec3{1, 2, 3}));
    EXPECT_FALSE(home().get("ann"));
    EXPECT_FALSE(home().go("ann"));
    g.join("bob");
    // He is online, so the missing position alone causes this refusal.
    EXPECT_FALSE(home().set("bob", std::nullopt));
}

// Puts a homes file into a world folder named after the running test. The file must exist before a
// test creates its game, because the package reads it while loading.
class OlderHomes : public ::testing::Test {
protected:
    OlderHomes() {
        dir = fs::temp_directory_path() /
              ("sethome_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a game opens it.
        std::ofstream(dir / "homes") << "1.0 2.0 3.0 ann\n-4.0 5.5 6.0 bob\n";
    }
    // Each test's game is a local of the test body and is gone before the folder is removed.
    ~OlderHomes() override { fs::remove_all(dir); }
    // Reads from disk each time, so a test sees what was really written and not the package's copy
    // in memory.
    std::string homes_file() {
        std::ifstream in(dir / "homes");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

TEST_F(OlderHomes, AnOlderHomeWorksAtOnceAndLeavesTheFileWhenANewOneIsSet) {
    TestGame g({.packages = {"sethome"}, .world_dir = dir});
    Sethome& home = g.game().get<Sethome>();
    ObjectRef ann = g.join("ann");
    // She has no record yet, so this home comes from the file.
    EXPECT_TRUE(home.go("ann"));
    EXPECT_EQ(*ann.get_pos(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(home.set("ann", Vec3{7, 8, 9}));
    // Her line is gone, and the other is written anew in the same one-decimal form.
    EXPECT_EQ(homes_file(), "-4.0 5.5 6.0 bob\n");
    EXPECT_EQ(home.older_homes().count("ann"), 0u);
    EXPECT_EQ(home.get("ann"), (Vec3{7, 8, 9}));
}

TEST_F(OlderHomes, ARecordHomeThatDoesNotReadFallsBackToTheOlderOne) {
    TestGame g({.packages = {"sethome"}, .world_dir = dir});
    g.join("bob");
    // Not a position, so get passes over the record and returns the home from the file.
    g.server().players().set_record("bob", "sethome:home", "(nowhere)");
    EXPECT_EQ(g.game().get<Sethome>().get("bob"), (Vec3{-4, 5.5, 6}));
}

}  // namespace
}  // namespace tessera::sethome
