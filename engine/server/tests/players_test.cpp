// Players joining, leaving and coming back, their records and privileges.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "engine/server/tests/server_fixture.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screens.h"

namespace tessera::testing {
namespace {

namespace fs = std::filesystem;
using Players_ = ServerTest;

// All three callbacks write into one list, so the comparison at the end checks that each event
// fired, with which arguments, and in what order. They are registered before the first join
// because the new-player and join events fire during it.
TEST_F(Players_, NewPlayerEventsAndDefaults) {
    std::vector<std::string> order;
    s.callbacks().register_on_newplayer([&](const ObjectRef& p) {
        order.push_back("new " + p.get_player_name());
        // The handle must already be usable inside the new-player callback, before the join
        // callback has run.
        EXPECT_TRUE(p.is_valid());
    });
    s.callbacks().register_on_joinplayer([&](const ObjectRef& p, std::optional<int64_t> last) {
        // The last-login time is empty on a first join and holds a value on a return, which is
        // what tells "first" from "again".
        order.push_back("join " + p.get_player_name() + (last ? " again" : " first"));
    });
    s.callbacks().register_on_leaveplayer([&](const ObjectRef& p, bool timed_out) {
        order.push_back("leave " + p.get_player_name() + (timed_out ? " timeout" : ""));
    });
    ObjectRef p = join();
    ASSERT_TRUE(p.is_valid());
    EXPECT_EQ(*p.get_pos(), (Vec3{0, 1, 0}));
    EXPECT_EQ(s.players().get_privs("alice"), (PrivSet{"interact", "shout"}));
    EXPECT_FALSE(join().is_valid());  // already in

    // Each value differs from what a fresh join gives, such as position (0,1,0), so a rejoin that
    // fell back to defaults would fail below.
    p.set_pos({2, 1, 3});
    p.set_look_horizontal(1.25);
    p.set_hp(13);
    // Slot 4 rather than slot 0 shows that the slot index is kept along with the stack.
    p.get_inventory()->set_stack("main", 4, ItemStack("test:plank", 7));
    ASSERT_TRUE(s.players().set_record("alice", "test:score", "12"));
    ASSERT_TRUE(s.players().leave("alice"));
    EXPECT_FALSE(s.players().is_online("alice"));
    // A second leave finds nobody online and returns false. It must not fire the leave event
    // either: the list at the end holds a single "leave alice".
    EXPECT_FALSE(s.players().leave("alice"));

    ObjectRef back = join();
    ASSERT_TRUE(back.is_valid());
    EXPECT_EQ(*back.get_pos(), (Vec3{2, 1, 3}));
    EXPECT_DOUBLE_EQ(back.get_look_horizontal(), 1.25);
    EXPECT_EQ(back.get_hp(), 13);
    EXPECT_EQ(back.get_inventory()->get_stack("main", 4).to_string(), "test:plank 7");
    EXPECT_EQ(s.players().get_record("alice", "test:score"), "12");
    // "new alice" comes before the first join and does not come back on the second one. The leave
    // entry has no " timeout" suffix, so a plain leave reports timed_out as false.
    EXPECT_EQ(order, (std::vector<std::string>{"new alice", "join alice first", "leave alice",
                                               "join alice again"}));
}

TEST_F(Players_, NamesAndRecordKeys) {
    // Spaces, newlines and semicolons are refused, and so is a name of 21 letters. The accepted
    // name below mixes upper and lower case, a digit, an underscore and a hyphen.
    for (const char* bad : {"", "a b", "x\ny", "abcdefghijklmnopqrstu", "semi;colon"})
        EXPECT_FALSE(s.players().join(bad).is_valid()) << bad;
    EXPECT_TRUE(join("Bob_2-x").is_valid());
    // Keys beginning with an asterisk hold the server's own state: they can be read but not set
    // from here. The last check reads 20, not 99, so the refused write left no trace.
    EXPECT_FALSE(s.players().set_record("Bob_2-x", "*hp", "99"));
    EXPECT_FALSE(s.players().set_record("nobody", "k", "v"));
    EXPECT_TRUE(s.players().set_record("Bob_2-x", "k", "v"));
    EXPECT_TRUE(s.players().set_record("Bob_2-x", "k", ""));
    EXPECT_EQ(s.players().get_record("Bob_2-x", "k"), "");
    EXPECT_EQ(s.players().get_record("Bob_2-x", "*hp"), "20");
}

TEST_F(Players_, SpawnFromSettingOrMapgen) {
    // This form has parentheses and spaces, while the respawn test uses the bare "4,1,4"; both are
    // accepted. The setting is read at each call, so changing it needs no restart.
    s.settings().set("static_spawnpoint", "(3, 2, -4)");
    EXPECT_EQ(s.players().spawn_pos(), (Vec3{3, 2, -4}));
    s.settings().remove("static_spawnpoint");
    // Without the setting the spawn is column x = 0, z = 0 at the height the map generator gives.
    // Asking the generator for that height keeps the test free of a fixed number.
    EXPECT_EQ(s.players().spawn_pos(), (Vec3(0, s.mapgen().spawn_height(0, 0), 0)));
}

// Screens and display elements are looked up by player name, so entries left behind would meet
// whoever joins next under the same name.
TEST_F(Players_, LeavingForgetsScreensAndDisplay) {
    join();
    s.screens().show("alice", "x", "size[1,1]");
    s.hud().add("alice", HudElement{});
    s.players().leave("alice");
    EXPECT_EQ(s.screens().shown("alice"), nullptr);
    EXPECT_TRUE(s.hud().list("alice").empty());
}

TEST_F(Players_, PrivilegesReactionsChatAndSingleplayer) {
    std::vector<std::string> grants;
    PrivilegeDef fly;
    fly.on_grant = [&](const std::string& n, const std::string& by) { grants.push_back(n + " by " + by); };
    s.privileges().register_privilege("fly", fly);
    PrivilegeDef secret;
    // Opts this privilege out of what a singleplayer gets by default; "fly" above keeps the
    // default and is the counterpart in the checks on "solo".
    secret.give_to_singleplayer = false;
    s.privileges().register_privilege("secret", secret);
    ChatCommand cmd;
    cmd.privs = {"fly"};
    cmd.func = [](const std::string&, const std::string&) { return std::pair{true, std::string("up")}; };
    s.chat().register_chatcommand("up", cmd);

    join();
    // Alice starts with only interact and shout, so a command that needs fly is refused. The first
    // member of the result tells whether the command succeeded.
    EXPECT_FALSE(s.chat().execute("alice", "/up").first);
    EXPECT_TRUE(s.players().grant("alice", "fly", "admin"));
    // Granting a privilege already held returns false and does not call on_grant again, so the
    // list still has one entry.
    EXPECT_FALSE(s.players().grant("alice", "fly", "admin"));
    EXPECT_EQ(grants, std::vector<std::string>{"alice by admin"});
    EXPECT_TRUE(s.chat().execute("alice", "/up").first);
    EXPECT_FALSE(s.players().grant("nobody", "fly"));

    // Both the setting and the singleplayer flag must be in place before "solo" joins. Then fly
    // comes from the flag and shout from the setting, secret opted out, and interact comes from
    // neither.
    s.settings().set("default_privs", "shout");
    s.objects().set_singleplayer(true);
    join("solo");
    EXPECT_TRUE(s.players().has_priv("solo", "fly"));
    EXPECT_TRUE(s.players().has_priv("solo", "shout"));
    EXPECT_FALSE(s.players().has_priv("solo", "secret"));
    EXPECT_FALSE(s.players().has_priv("solo", "interact"));
}

TEST_F(Players_, RespawnAtSpawnUnlessAHandlerPlacedThePlayer) {
    ObjectRef p = join();
    s.settings().set("static_spawnpoint", "4,1,4");
    p.set_pos({1, 1, 1});
    s.objects().respawn_player(p);
    EXPECT_EQ(*p.get_pos(), (Vec3{4, 1, 4}));
    // A handler that returns true says it has dealt with the position itself, so the respawn
    // leaves the player at (1,1,1) instead of moving them to (4,1,4).
    bool placed = true;
    s.objects().register_on_respawnplayer([&](const ObjectRef&) { return placed; });
    p.set_pos({1, 1, 1});
    s.objects().respawn_player(p);
    EXPECT_EQ(*p.get_pos(), (Vec3{1, 1, 1}));
}

TEST_F(Players_, PlayerWhoLeftDeadRespawnsOnJoin) {
    ObjectRef p = join();
    p.set_pos({2, 1, 2});
    // She leaves at zero health and nothing calls respawn_player, so the join itself has to
    // restore 20 health and use the spawn point rather than the saved (2,1,2).
    p.set_hp(0);
    s.players().leave("alice");
    ObjectRef back = join();
    EXPECT_EQ(back.get_hp(), 20);
    EXPECT_EQ(*back.get_pos(), (Vec3{0, 1, 0}));
}

// A world folder of its own, removed afterwards.
struct WorldDir {
    // Only the name is chosen here, at random so that runs side by side do not share a folder; the
    // folder itself is not created.
    const fs::path path =
        fs::temp_directory_path() / ("tessera-players-" + std::to_string(std::random_device{}()));
    ~WorldDir() {
        // With an error code remove_all reports a file system failure instead of throwing, which
        // would end the program from inside a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(PlayersStored, RecordsSurviveAWorldReopen) {
    // Declared before the servers, so it is destroyed after them and the folder is removed only
    // once they are done with it.
    const WorldDir world;
    const fs::path& dir = world.path;
    {
        // The inner scope destroys this server before a second one opens the same folder, so what
        // the second sees must have come from disk.
        Server s;
        s.settings().set("static_spawnpoint", "0,1,0");
        register_test_kinds(s);
        ASSERT_TRUE(s.open_world(dir));
        make_ground(s);
        ObjectRef p = s.players().join("alice");
        ASSERT_TRUE(p.is_valid());
        p.set_pos({3, 1, 2});
        p.get_inventory()->set_stack("main", 0, ItemStack("test:pick", 1, 300));
        // The quotes inside the value check that storing and reading back escape them properly.
        s.players().set_record("alice", "test:note", "a \"quoted\" line");
        s.players().grant("alice", "fly");
        ASSERT_TRUE(s.save());  // alice is still in: her state is taken from the object
    }
    Server s;
    s.settings().set("static_spawnpoint", "0,1,0");
    register_test_kinds(s);
    ASSERT_TRUE(s.open_world(dir));
    EXPECT_TRUE(s.players().exists("alice"));
    EXPECT_TRUE(s.players().has_priv("alice", "fly"));  // while offline
    int newcomers = 0;
    // Registered before the join; the count stays 0 because a player with a stored record is not a
    // newcomer, even to a server that has just started.
    s.callbacks().register_on_newplayer([&](const ObjectRef&) { ++newcomers; });
    ObjectRef p = s.players().join("alice");
    ASSERT_TRUE(p.is_valid());
    EXPECT_EQ(newcomers, 0);
    EXPECT_EQ(*p.get_pos(), (Vec3{3, 1, 2}));
    EXPECT_EQ(p.get_inventory()->get_stack("main", 0).to_string(), "test:pick 1 300");
    EXPECT_EQ(s.players().get_record("alice", "test:note"), "a \"quoted\" line");
}

// A record is written again only when it changed: each kind of change an online player's
// record takes, made after a save that wrote the rest, is what a reopened world holds.
TEST(PlayersStored, EachChangeSinceTheLastSaveIsSavedNext) {
    // The change runs on an online player after earlier saves; the check runs on another server
    // after the world is reopened and the player has rejoined.
    struct Case {
        const char* what;
        std::function<void(Server&, const ObjectRef&)> change;
        std::function<void(Server&, const ObjectRef&)> check;
    };
    const Case cases[] = {
        {"position", [](Server&, const ObjectRef& p) { p.set_pos({5, 1, -4}); },
         [](Server&, const ObjectRef& p) { EXPECT_EQ(*p.get_pos(), (Vec3{5, 1, -4})); }},
        {"look", [](Server&, const ObjectRef& p) {
             p.set_look_horizontal(1.25);
             p.set_look_vertical(-0.5);
         },
         [](Server&, const ObjectRef& p) {
             EXPECT_DOUBLE_EQ(p.get_look_horizontal(), 1.25);
             EXPECT_DOUBLE_EQ(p.get_look_vertical(), -0.5);
         }},
        {"health", [](Server&, const ObjectRef& p) { p.set_hp(7); },
         [](Server&, const ObjectRef& p) { EXPECT_EQ(p.get_hp(), 7); }},
        {"breath", [](Server&, const ObjectRef& p) { p.set_breath(3); },
         [](Server&, const ObjectRef& p) { EXPECT_EQ(p.get_breath(), 3); }},
        {"wielded slot", [](Server&, const ObjectRef& p) { p.player()->set_wield_index(4); },
         [](Server&, const ObjectRef& p) { EXPECT_EQ(p.get_wield_index(), 4); }},
        {"a stack's wear", [](Server&, const ObjectRef& p) {
             // Name, count and slot match the stack already saved and only the wear goes from 300
             // to 301, so comparing names and counts alone would miss this change.
             p.get_inventory()->set_stack("main", 0, ItemStack("test:pick", 1, 301));
         },
         [](Server&, const ObjectRef& p) {
             EXPECT_EQ(p.get_inventory()->get_stack("main", 0).to_string(), "test:pick 1 301");
         }},
        // Set straight in the privilege table, as a package may, not through grant.
        {"privileges", [](Server& s, const ObjectRef&) { s.privileges().set_privs("alice", {"fly"}); },
         [](Server& s, const ObjectRef&) {
             // The set is replaced, not extended: after setting fly alone, interact must be
             // absent.
             EXPECT_TRUE(s.players().has_priv("alice", "fly"));
             EXPECT_FALSE(s.players().has_priv("alice", "interact"));
         }},
        {"nothing", [](Server&, const ObjectRef&) {},
         [](Server&, const ObjectRef& p) {
             // With no change the last save may skip the record, but the values from the first
             // save must still be there.
             EXPECT_EQ(*p.get_pos(), (Vec3{3, 1, 2}));
             EXPECT_EQ(p.get_inventory()->get_stack("main", 0).to_string(), "test:pick 1 300");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so no case can pass on a record that an earlier one
        // wrote.
        const WorldDir world;
        const fs::path& dir = world.path;
        auto open = [&](Server& s) {
            s.settings().set("static_spawnpoint", "0,1,0");
            register_test_kinds(s);
            ASSERT_TRUE(s.open_world(dir));
        };
        {
            Server s;
            open(s);
            make_ground(s);
            ObjectRef p = s.players().join("alice");
            ASSERT_TRUE(p.is_valid());
            p.set_pos({3, 1, 2});
            p.get_inventory()->set_stack("main", 0, ItemStack("test:pick", 1, 300));
            ASSERT_TRUE(s.save());
            // This leaves the record in its already saved state, so the change that follows is the
            // only reason for the third save to write it.
            ASSERT_TRUE(s.save());  // nothing changed in between
            c.change(s, p);
            ASSERT_TRUE(s.save());
        }
        Server s;
        open(s);
        ObjectRef p = s.players().join("alice");
        ASSERT_TRUE(p.is_valid());
        c.check(s, p);
    }
}

}  // namespace
}  // namespace tessera::testing
