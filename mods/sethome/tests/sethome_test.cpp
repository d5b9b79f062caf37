#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
    for (const Row& r : {Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0 bob_2-x\r\n", {"ann", "bob_2-x"}},
                         Row{"1.0 2.0 3.0 ann\n4.0 5.0 6.0 bob", {"ann"}},  // no line ending
                         Row{"1.0 2.0 3.0 b!d\n", {}}, Row{"1.0 2.0 3.0 an n\n", {}},
                         Row{"one two three ann\n", {}},  // no position
                         Row{"1.0 2.0 3.0\tann\n", {"ann"}}}) {
        SCOPED_TRACE(r.text);
        std::vector<std::string> names;
        for (const auto& e : Sethome::read_homes(r.text)) names.push_back(e.first);
        EXPECT_EQ(names, r.names);
    }
    // A later line of a name wins.
    EXPECT_EQ(Sethome::read_homes("1 2 3 ann\n7 8 9 ann\n").at("ann"), (Vec3{7, 8, 9}));
    const auto homes = Sethome::read_homes("1.0 2.0 3.0 ann\n");
    EXPECT_EQ(homes.at("ann"), (Vec3{1, 2, 3}));
    EXPECT_EQ(Sethome::homes_text(homes), "1.0 2.0 3.0 ann\n");
}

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
    g.join("ann");
    for (const char* cmd : {"/home", "/sethome"}) {
        SCOPED_TRACE(cmd);
        EXPECT_FALSE(chat("ann", cmd).first);
    }
}

TEST_F(SethomeTest, AHomeIsStoredInShortestFormAndReturnedToExactly) {
    ObjectRef ann = g.join("ann");
    g.server().privileges().grant("ann", "home");
    EXPECT_EQ(chat("ann", "/home"),
              std::make_pair(false, std::string("Set a home using /sethome")));
    ann.set_pos({10.5, 3, -7.25});
    EXPECT_EQ(chat("ann", "/sethome"), std::make_pair(true, std::string("Home set!")));
    EXPECT_EQ(g.server().players().get_record("ann", "sethome:home"), "(10.5,3,-7.25)");
    ann.set_pos({0, 0, 0});
    EXPECT_EQ(chat("ann", "/home"), std::make_pair(true, std::string("Teleported to home!")));
    EXPECT_EQ(*ann.get_pos(), (Vec3{10.5, 3, -7.25}));
}

TEST_F(SethomeTest, NothingForAPlayerWhoIsNotOnline) {
    g.join("ann");
    home().set("ann", Vec3{1, 2, 3});
    g.leave("ann");
    EXPECT_FALSE(home().set("ann", Vec3{1, 2, 3}));
    EXPECT_FALSE(home().get("ann"));
    EXPECT_FALSE(home().go("ann"));
    g.join("bob");
    EXPECT_FALSE(home().set("bob", std::nullopt));
}

class OlderHomes : public ::testing::Test {
protected:
    OlderHomes() {
        dir = fs::temp_directory_path() /
              ("sethome_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "homes") << "1.0 2.0 3.0 ann\n-4.0 5.5 6.0 bob\n";
    }
    ~OlderHomes() override { fs::remove_all(dir); }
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
    EXPECT_TRUE(home.go("ann"));
    EXPECT_EQ(*ann.get_pos(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(home.set("ann", Vec3{7, 8, 9}));
    EXPECT_EQ(homes_file(), "-4.0 5.5 6.0 bob\n");
    EXPECT_EQ(home.older_homes().count("ann"), 0u);
    EXPECT_EQ(home.get("ann"), (Vec3{7, 8, 9}));
}

TEST_F(OlderHomes, ARecordHomeThatDoesNotReadFallsBackToTheOlderOne) {
    TestGame g({.packages = {"sethome"}, .world_dir = dir});
    g.join("bob");
    g.server().players().set_record("bob", "sethome:home", "(nowhere)");
    EXPECT_EQ(g.game().get<Sethome>().get("bob"), (Vec3{-4, 5.5, 6}));
}

}  // namespace
}  // namespace tessera::sethome
