// The console: its output protocol, each command family, and that no malformed line changes
// the world or escapes as an exception.
#include "engine/server/console.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/ui/privileges.h"
#include "engine/env/env.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Drives the console as its user would, by lines in and lines out, and looks into the server
// behind it where the printed text is not proof enough. GoogleTest builds a new fixture for each
// test, so players, clocks and changed nodes do not carry over from one test to the next.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        tg.register_fixture_nodes();
        tg.emerge({-16, -16, -16}, {15, 15, 15});
    }

    // Returns the output of all the lines joined in order, so a test of several commands has to
    // count the `ok` of each one in what it expects.
    std::vector<std::string> run(std::initializer_list<std::string_view> lines) {
        return tg.run_console(lines);
    }
    std::vector<std::string> run1(std::string_view line) { return run({line}); }

    Server& server() { return tg.server(); }

    TestGame tg;
};

using Lines = std::vector<std::string>;

TEST_F(ConsoleTest, NodeAndMetaRoundTripWithPercentEncoding) {
    EXPECT_EQ(run1("node 0,8,0"), (Lines{"node 0,8,0 test:grass 0", "ok"}));
    EXPECT_EQ(run({"setnode 1,9,-2 test:stone 7", "node 1,9,-2"}),
              (Lines{"ok", "node 1,9,-2 test:stone 7", "ok"}));
    // A value with blanks, an equals sign, a hash and a line break stays one word.
    EXPECT_EQ(run({"setmeta 1,9,-2 infotext a%20b=c%23%0Ad", "setmeta 1,9,-2 k%3Dx 5", "meta 1,9,-2"}),
              (Lines{"ok", "ok", "meta 1,9,-2 infotext=a%20b%3Dc%23%0Ad", "meta 1,9,-2 k%3Dx=5", "ok"}));
    // The metadata keeps the plain bytes. The raw `=` in the value was accepted on input, but is
    // printed as `%3D`, since a listing uses `=` to part key and value.
    EXPECT_EQ(server().world().find_meta({1, 9, -2})->get_string("infotext"), "a b=c#\nd");
    // No value removes the field.
    EXPECT_EQ(run({"setmeta 1,9,-2 k=x", "meta 1,9,-2"}),
              (Lines{"ok", "meta 1,9,-2 infotext=a%20b%3Dc%23%0Ad", "ok"}));
    // The block inventory follows the fields.
    server().world().get_meta({1, 9, -2}).inventory().set_size("main", 4);
    // Slots count from 0 in the inventory and from 1 on the console: index 2 here is printed as
    // slot 3.
    server().world().get_meta({1, 9, -2}).inventory().set_stack("main", 2, ItemStack("test:dirt", 5));
    EXPECT_EQ(run1("meta 1,9,-2"), (Lines{"meta 1,9,-2 infotext=a%20b%3Dc%23%0Ad",
                                          "inv node@1,9,-2 main 3 test:dirt 5", "ok"}));
    EXPECT_EQ(run1("inv node@1,9,-2 main"), (Lines{"inv node@1,9,-2 main 3 test:dirt 5", "ok"}));
}

TEST_F(ConsoleTest, ColumnPrintsTheGeneratedColumnFromItsTopDown) {
    // The flat land: grass at 8, dirt to 5, stone below; a plant placed on it comes first.
    run1("setnode 3,9,3 test:torch");
    // The header gives the ground as the surface, 8, although the listing starts one higher with
    // the torch.
    const Lines lines = run1("column 3,3");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "column 3,3 surface 8 biome -");
    EXPECT_EQ(lines[1], "  9 test:torch");
    EXPECT_EQ(lines[2], "  8 test:grass");
    EXPECT_EQ(lines[3], "  7 test:dirt");
    // The last entry is `ok`, so the one before it is the deepest node printed: 8 - 16 = -8.
    EXPECT_EQ(lines[lines.size() - 2], "  -8 test:stone");  // 16 below the surface
    EXPECT_EQ(lines.back(), "ok");
    // A column beyond what was generated is generated for it.
    EXPECT_EQ(run1("column 500,-500")[1], "  8 test:grass");
    // One coordinate, three, a word, a number outside the world and none at all: each gives a
    // single line, without any node listed.
    for (const char* bad : {"column 1", "column 1,2,3", "column x,1", "column 40000,0", "column"})
        EXPECT_EQ(run1(bad).size(), 1u) << bad;
}

TEST_F(ConsoleTest, CellsAreEmergedBeforeUse) {
    // Far from what the fixture made present: generated on first read.
    EXPECT_EQ(run1("node 200,8,200"), (Lines{"node 200,8,200 test:grass 0", "ok"}));
    // This cell is 22 nodes above the grass, so it must have been generated as empty air and not
    // merely be absent.
    EXPECT_EQ(run1("node 200,30,200"), (Lines{"node 200,30,200 air 0", "ok"}));
}

TEST_F(ConsoleTest, PercentCodingRoundTripsEveryByte) {
    std::string all;
    // The string is built byte by byte because it includes the zero byte, at which a C string
    // would end.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string enc = Console::percent_encode(all);
    for (char c : enc) {
        // The cast matters where `char` is signed: bytes from 0x80 up would be negative and pass
        // the upper bound unnoticed. Blanks, `#` and `=` must not appear because they separate
        // words, start comments and part keys from values.
        EXPECT_GT(static_cast<unsigned char>(c), 0x20);
        EXPECT_LT(static_cast<unsigned char>(c), 0x7F);
        EXPECT_NE(c, '#');
        EXPECT_NE(c, '=');
    }
    EXPECT_EQ(Console::percent_decode(enc), all);
    // A code that is cut short or has a digit outside 0-9 and a-f makes the whole decoding fail;
    // no partial text comes back.
    for (const char* bad : {"%", "%4", "%g0", "a%0"}) EXPECT_FALSE(Console::percent_decode(bad)) << bad;
    // Hex digits are read in either case: both codes are 0x4A, the letter J.
    EXPECT_EQ(Console::percent_decode("%4a%4A"), "JJ");
}

TEST_F(ConsoleTest, CommentsAndBlankLines) {
    // Blank lines and comments print nothing, not even `ok`, so five lines give the output of the
    // single command among them.
    EXPECT_EQ(run({"", "   ", "# a comment", "#--- restart", "node 0,8,0 # trailing words"}),
              (Lines{"node 0,8,0 test:grass 0", "ok"}));
    // `#` and digits is an object id, not a comment.
    EXPECT_EQ(run({"join alice", "punch alice #77"}), (Lines{"ok", "error no object #77"}));
}

TEST_F(ConsoleTest, JoinReportsTheClientLanguage) {
    // A null language and an empty one differ: null marks a join that must be refused, while the
    // empty string is what a player gets who joins with `-`. Without a code the language is `en`.
    const struct {
        const char* line;
        const char* player;
        const char* language;  // nullptr: refused
    } cases[] = {
        {"join ann", "ann", "en"},     {"join bob de", "bob", "de"},
        {"join cy pt_BR", "cy", "pt_BR"}, {"join dee -", "dee", ""},
        {"join eve x", "eve", nullptr}, {"join fay EN", "fay", nullptr},
        {"join gus en_", "gus", nullptr},
    };
    for (const auto& c : cases) {
        const Lines out = run1(c.line);
        // A refused player is not online, so the loop must go on before the look-up below, which
        // needs a player object.
        if (!c.language) {
            ASSERT_EQ(out.size(), 1u) << c.line;
            EXPECT_EQ(out[0].rfind("error bad language code", 0), 0u) << c.line;
            EXPECT_FALSE(server().players().is_online(c.player)) << c.line;
            continue;
        }
        EXPECT_EQ(out.back(), "ok") << c.line;
        EXPECT_EQ(server().players().get(c.player).player()->get_language(), c.language) << c.line;
    }
}

TEST_F(ConsoleTest, PlayerLineGiveWieldLookPrivs) {
    run({"join alice", "move alice 0.5,9,0.25"});
    // The stone takes slot 1 and the dirt slot 2, so `wield alice 2` puts the dirt in hand. Only
    // `fly` is granted here; `interact` and `shout` are there from joining.
    EXPECT_EQ(run({"give alice test:stone 20", "give alice test:dirt", "wield alice 2",
                   "look alice 90 -30.5", "grant alice fly", "player alice"}),
              (Lines{"ok", "ok", "ok", "ok", "ok",
                     "player alice hp=20 breath=10 pos=(0.5,9,0.25) yaw=90 pitch=-30.5 "
                     "wield=test:dirt privs=fly,interact,shout",
                     "ok"}));
    EXPECT_EQ(run1("inv alice"),
              (Lines{"inv alice main 1 test:stone 20", "inv alice main 2 test:dirt", "ok"}));
    // Entry 0 is the `ok` of the revoke, entry 1 the player line. `at` throws if the output is
    // shorter than that, where `[]` would read past the end.
    EXPECT_EQ(run({"revoke alice fly", "player alice"}).at(1),
              "player alice hp=20 breath=10 pos=(0.5,9,0.25) yaw=90 pitch=-30.5 "
              "wield=test:dirt privs=interact,shout");
    // Positions print rounded to three decimals.
    EXPECT_NE(run({"move alice 0.12345,9,-0.0001", "player alice"}).at(1).find("pos=(0.123,9,0)"),
              std::string::npos);
}

TEST_F(ConsoleTest, GiveRefusesUnknownItemsAndStacksThatDoNotFit) {
    run1("join alice");
    EXPECT_EQ(run1("give alice nosuch:thing 3"), (Lines{"error unknown item nosuch:thing"}));
    // Thirty-two full gives leave no slot free for another kind of item. The dirt must then be
    // refused with the list exactly as it was, not added in part.
    for (int i = 0; i < 32; ++i) run1("give alice test:stone 99");
    const auto before = server().players().get("alice").get_inventory()->get_list("main");
    EXPECT_EQ(run1("give alice test:dirt").size(), 1u);
    EXPECT_EQ(server().players().get("alice").get_inventory()->get_list("main"), before);
}

TEST_F(ConsoleTest, KeysAreHeldUntilTheNextKeys) {
    run1("join alice");
    EXPECT_EQ(run1("keys alice up,jump,dig"), (Lines{"ok"}));
    PlayerControls c = server().players().get("alice").get_player_control();
    EXPECT_TRUE(c.up && c.jump && c.dig);
    EXPECT_FALSE(c.down || c.sneak || c.place);
    // Time passing does not release keys: after the step the controls must still equal the ones
    // read before it.
    run1("step 0.1");
    EXPECT_EQ(server().players().get("alice").get_player_control(), c);
    // Without a key list the command releases everything, which equals default-built controls.
    run1("keys alice");
    EXPECT_EQ(server().players().get("alice").get_player_control(), PlayerControls{});
}

TEST_F(ConsoleTest, EventsAndActionLogLinesComeBeforeOk) {
    run1("join alice");
    server().chat().register_chatcommand(
        "noisy", ChatCommand{"", "", {}, [this](const std::string& name, const std::string&) {
                                 // The handler mixes chat and log calls so that their order can be
                                 // checked: both kinds are printed in the order in which they
                                 // happened, then the text the handler returns, then `ok`. The
                                 // info line is left out, and the line break in the warning is
                                 // printed as a backslash and an `n`, so that one event stays one
                                 // line.
                                 server().chat().send_player(name, "first");
                                 server().log().action("something happened");
                                 server().log().info("too detailed");
                                 server().log().warning("two\nlines");
                                 return std::pair<bool, std::string>{true, "done"};
                             }});
    EXPECT_EQ(run1("chat alice /noisy"),
              (Lines{"chat alice first", "log action: something happened", "log warning: two\\nlines",
                     "chat alice done", "ok"}));
    // An unknown chat command is an answer to the player, not a console error, so the line still
    // ends with `ok`.
    EXPECT_EQ(run1("chat alice /nope"), (Lines{"chat alice Invalid command: /nope", "ok"}));
}

TEST_F(ConsoleTest, PlainLinesForTheServersRunnerStayOutOfTheOutput) {
    run1("join alice");
    server().chat().register_chatcommand(
        "report", ChatCommand{"", "", {}, [this](const std::string&, const std::string&) {
                                  server().log().print("[pkg] loaded after ca. 0.5 seconds.");
                                  // An empty result text prints no chat line, which leaves `ok`
                                  // alone.
                                  return std::pair<bool, std::string>{true, ""};
                              }});
    EXPECT_EQ(run1("chat alice /report"), (Lines{"ok"}));
}

TEST_F(ConsoleTest, AnExceptionBecomesOneInternalError) {
    run1("join alice");
    server().chat().register_chatcommand(
        "boom", ChatCommand{"", "", {}, [](const std::string&, const std::string&) -> std::pair<bool, std::string> {
                                throw std::runtime_error("kaput");
                            }});
    // The error takes the place of `ok`, so a reader still finds exactly one closing line. The
    // next command shows that the console goes on working.
    EXPECT_EQ(run1("chat alice /boom"), (Lines{"error internal: kaput"}));
    EXPECT_EQ(run1("node 0,8,0"), (Lines{"node 0,8,0 test:grass 0", "ok"}));
}

TEST_F(ConsoleTest, ScreensFieldsAndClosing) {
    run1("join alice");
    std::vector<std::pair<std::string, Fields>> got;
    // The handler records what arrives, so the test can compare the decoded fields with the line
    // that was typed.
    server().screens().register_on_player_receive_fields(
        [&](const std::string&, const std::string& screen, const Fields& f) {
            got.emplace_back(screen, f);
            return true;
        });
    EXPECT_EQ(run1("screenof alice"), (Lines{"screen alice shows nothing", "ok"}));
    // The screen is shown directly on the server, outside any command; its event waits and is
    // printed with the next command's output.
    server().screens().show("alice", "test:form", "size[8,9]label[1,1;Hi]");
    // The show event happened before the command, so it comes first.
    EXPECT_EQ(run1("screenof alice"),
              (Lines{"screen show alice test:form", "screen alice shows test:form",
                     "screen   size[8,9]", "screen   label[1,1;Hi]", "ok"}));
    EXPECT_EQ(run1("fields alice test:form name=b%20c go=OK"), (Lines{"ok"}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, (Fields{{"name", "b c"}, {"go", "OK"}}));
    // Fields for a named form that is not the one shown are refused by the game. The line itself
    // is well formed, so this is no error.
    EXPECT_EQ(run1("fields alice other:form x=1"), (Lines{"ok refused"}));
    EXPECT_EQ(run1("fields alice - x=1"), (Lines{"ok"}));  // the inventory screen
    EXPECT_EQ(got.back().first, "");
    EXPECT_EQ(run1("closescreen alice"), (Lines{"ok"}));
    // Closing reaches the handler as a submission of the shown form with the single field `quit`.
    // After that nothing is shown, and a second close is an error.
    EXPECT_EQ(got.back(), (std::pair<std::string, Fields>{"test:form", {{"quit", "true"}}}));
    EXPECT_EQ(run1("screenof alice"), (Lines{"screen alice shows nothing", "ok"}));
    EXPECT_EQ(run1("closescreen alice"), (Lines{"error player alice has no screen shown"}));
}

TEST_F(ConsoleTest, MoveItemBetweenPlayerAndBlockSlots) {
    run({"join alice", "move alice 0,9,0", "give alice test:dirt 10"});
    // The block needs a list with room before anything can be moved into it; here it gets two
    // slots.
    server().world().get_meta({1, 9, 0}).inventory().set_size("main", 2);
    // Four of the ten go to slot 3 and six stay in slot 1. The next move gives no count and takes
    // the whole stack of four.
    EXPECT_EQ(run1("moveitem alice player:main:1 player:main:3 4"), (Lines{"ok moved 4"}));
    EXPECT_EQ(run1("moveitem alice player:main:3 node@1,9,0:main:2"), (Lines{"ok moved 4"}));
    EXPECT_EQ(run({"inv alice", "inv node@1,9,0"}),
              (Lines{"inv alice main 1 test:dirt 6", "ok", "inv node@1,9,0 main 2 test:dirt 4", "ok"}));
    // A loose inventory's name may hold colons.
    server().world().detached().create("x:y").inventory().set_size("main", 1);
    // The slot and the list are the last two parts of the word, and the rest is the place:
    // `detached@x:y:main:1` is slot 1 of `main` in `x:y`. Splitting at the first colon would break
    // such names.
    EXPECT_EQ(run1("moveitem alice player:main:1 detached@x:y:main:1 1"), (Lines{"ok moved 1"}));
    // A stack of one is printed without its count.
    EXPECT_EQ(run1("inv detached@x:y"), (Lines{"inv detached@x:y main 1 test:dirt", "ok"}));
}

TEST_F(ConsoleTest, DropThrowsPartOfASlotAsThePlayer) {
    run({"join alice", "move alice 0,9,0", "give alice test:dirt 10"});
    EXPECT_EQ(run1("drop alice main:1 3"), (Lines{"ok"}));
    EXPECT_EQ(run1("inv alice"), (Lines{"inv alice main 1 test:dirt 7", "ok"}));
    std::vector<DroppedItem*> dropped;
    // The cast picks the dropped items out of all objects and gives null for the others, the
    // player among them.
    for (const ObjectRef& o : server().objects().all_objects())
        if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) dropped.push_back(item);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->itemstring(), "test:dirt 3");
    EXPECT_EQ(dropped[0]->dropped_by(), "alice");
    // Without a count the rest of the slot, seven pieces, is thrown, and the empty slot vanishes
    // from the listing.
    EXPECT_EQ(run1("drop alice main:1"), (Lines{"ok"}));
    EXPECT_EQ(run1("inv alice"), (Lines{"ok"}));
    // An empty slot, or the craft result, gives nothing to drop.
    EXPECT_EQ(run1("drop alice main:1"), (Lines{"ok refused"}));
    EXPECT_EQ(run1("drop alice craftpreview:1"), (Lines{"ok refused"}));
}

TEST_F(ConsoleTest, ObjectsTimeAndStep) {
    run1("join alice");
    run1("move alice 3,9,0");
    ObjectRef item = server().objects().spawn_item({0, 9.5, 0}, ItemStack("test:dirt", 2));
    // The ids are read from the objects instead of being written into the expected text, so the
    // test does not depend on how they are numbered.
    const std::string id = std::to_string(item.id());
    const std::string pid = std::to_string(server().players().get("alice").id());
    const std::string item_line = "object #" + id + " __builtin:item 0,9.5,0 test:dirt 2";
    // The centre is 0.5 from the item and 3 from the player. Radius 5 takes in both, radius 1 only
    // the item. The player comes first although farther away, so the list is not sorted by
    // distance.
    EXPECT_EQ(run1("objects 0,9,0 5"),
              (Lines{"object #" + pid + " player:alice 3,9,0", item_line, "ok"}));
    EXPECT_EQ(run1("objects 0,9,0 1"), (Lines{item_line, "ok"}));
    EXPECT_EQ(run({"time", "time 0.25", "time"}), (Lines{"time 0", "ok", "ok", "time 0.25", "ok"}));
    const double before = server().clocks().game_time;
    // Step length and count: four steps of 0.5 s move game time by 2 s.
    EXPECT_EQ(run1("step 0.5 4"), (Lines{"ok"}));
    EXPECT_DOUBLE_EQ(server().clocks().game_time, before + 2);
}

TEST_F(ConsoleTest, ActionsRefusedByTheGameSayOkRefused) {
    run({"join alice", "move alice 0,9,0"});
    // Beyond the reach of the player's hands.
    EXPECT_EQ(run1("dig alice 0,8,40"), (Lines{"ok refused"}));
    EXPECT_EQ(run1("node 0,8,40"), (Lines{"node 0,8,40 test:grass 0", "ok"}));
}

TEST_F(ConsoleTest, RightclickWithoutATargetIsTheHeldItemsSecondaryUse) {
    ItemDef horn;
    horn.name = "test:horn";
    // The returned stack replaces the held one, so taking one of two horns leaves one. That count
    // also proves that the handler ran, since the expectations inside it would go unnoticed if it
    // were never called.
    horn.on_secondary_use = [](ItemStack stack, const ObjectRef& user,
                               const PointedThing& pt) -> std::optional<ItemStack> {
        EXPECT_EQ(pt.type, PointedThing::Type::Nothing);
        EXPECT_EQ(user.get_player_name(), "alice");
        stack.take_item(1);
        return stack;
    };
    tg.define_item(horn);
    run({"join alice", "move alice 0,9,0", "give alice test:horn 2"});
    EXPECT_EQ(run1("rightclick alice"), (Lines{"ok"}));
    EXPECT_EQ(run1("inv alice main"), (Lines{"inv alice main 1 test:horn", "ok"}));
    // An item without a secondary use changes nothing.
    run({"give alice test:stone", "wield alice 2"});
    // The horn still fills slot 1, so the stone went into slot 2, which is now the wielded one.
    EXPECT_EQ(run1("rightclick alice"), (Lines{"ok refused"}));
    EXPECT_EQ(run1("rightclick nobody"), (Lines{"error player nobody is not in"}));
}

TEST_F(ConsoleTest, JoinLeaveQuit) {
    EXPECT_EQ(run({"join alice", "join alice", "leave alice", "leave alice"}),
              (Lines{"ok", "error player alice is already in", "ok", "error player alice is not in"}));
    // `quit` only raises a flag and still answers `ok`; the console does not end the process by
    // itself.
    EXPECT_FALSE(tg.console().quit_requested());
    EXPECT_EQ(run1("quit"), (Lines{"ok"}));
    EXPECT_TRUE(tg.console().quit_requested());
}

TEST_F(ConsoleTest, HelpListsEveryCommandAndEachIsKnown) {
    const std::string help = Console::help_text();
    for (const char* c :
         {"join", "leave", "chat", "give", "wield", "look", "move", "keys", "player", "dig", "place",
          "use", "rightclick", "punch", "moveitem", "drop", "fields", "closescreen", "inv", "node",
          "meta", "objects", "screenof", "setnode", "setmeta", "time", "step", "grant", "revoke",
          "set", "save", "quit", "respawn", "record", "setrecord"}) {
        // The blanks on both sides make the match exact: `set` must not be found inside `setnode`,
        // nor `record` inside `setrecord`.
        EXPECT_NE(help.find(std::string("  ") + c + " "), std::string::npos) << c;
        // The six surplus words keep a command from doing its work, so even `quit` and `save` can
        // be tried here. Each must answer with one line that is not the unknown-command error.
        const auto lines = run1(std::string(c) + " x y z w v u");
        ASSERT_EQ(lines.size(), 1u) << c;
        EXPECT_EQ(lines[0].find("error unknown command"), std::string::npos) << c;
    }
}

// Everything a malformed line could touch, as text.
std::string snapshot(Server& s) {
    std::string t;
    World& w = s.world();
    // The box covers the cells that the malformed lines name near the origin, such as 0,8,0, 0,9,0
    // and 1,9,1.
    for (int z = -3; z <= 3; ++z)
        for (int y = 6; y <= 11; ++y)
            for (int x = -3; x <= 3; ++x) {
                Node n = w.get_node({x, y, z});
                t += n.name + ":" + std::to_string(n.param2) + " ";
                // Most cells have no metadata; the pointer is then null and the cell adds only its
                // node.
                if (const NodeMeta* m = w.find_meta({x, y, z})) {
                    for (const auto& [k, v] : m->fields()) t += k + "=" + v + " ";
                    t += m->inventory().to_text();
                }
            }
    // alice must be online when this is called, since her inventory, position and controls are
    // read without a check.
    ObjectRef p = s.players().get("alice");
    t += p.get_inventory()->to_text();
    t += std::to_string(p.get_wield_index()) + " " + vec_to_string(*p.get_pos()) + " " +
         std::to_string(p.get_look_horizontal()) + " " + std::to_string(p.get_look_vertical());
    PlayerControls c = p.get_player_control();
    t += std::to_string(c.up) + std::to_string(c.jump) + std::to_string(c.place);
    t += privs_to_string(s.players().get_privs("alice"));
    t += std::to_string(s.env().time_of_day()) + " " + std::to_string(s.clocks().game_time);
    // The object count shows a player who joined or an item that was dropped by mistake; the dash
    // stands for a setting that is not set.
    t += std::to_string(s.objects().size()) + s.settings().get_or("console_test_key", "-");
    t += s.players().is_online("bob") ? "bob" : "";
    return t;
}

TEST_F(ConsoleTest, MalformedLinesPrintOneErrorAndChangeNothing) {
    // alice gets stone and the block a field and a list, so that a wrongly accepted line has
    // something to move, drop or overwrite. With empty slots such a line could do nothing and
    // pass.
    run({"join alice", "move alice 0,9,0", "give alice test:stone 5", "setmeta 0,9,0 k v"});
    server().world().get_meta({0, 9, 0}).inventory().set_size("main", 1);
    const std::string before = snapshot(server());
    // Many entries lie just past a limit: param 256 is one more than a byte holds, pitch 91 one
    // more than straight up or down, and object id 4294967296 is 2 to the power of 32. Others are
    // well formed but name something that does not exist, such as `punch alice #999`. New entries
    // must fail without relying on an earlier one, and the state must stay as set up above.
    const char* table[] = {
        // unknown commands and arity
        "frobnicate", "PLAYER alice", "\x01\x02\xff", "node", "node 0,8,0 extra", "player",
        "player alice extra", "join", "join a b", "leave", "chat alice", "give alice", "wield alice",
        "look alice 1", "move alice", "dig alice", "place alice 0,8,0", "use alice 0,8,0",
        "rightclick alice 1,2,3 #4", "punch alice #", "moveitem alice player:main:1", "fields alice",
        "closescreen", "inv", "meta", "objects 0,8,0", "screenof", "setnode 0,9,0", "setmeta 0,9,0",
        "time 0.1 0.2", "step", "grant alice", "revoke alice", "set", "set console_test_key",
        "save now", "quit now", "keys",
        // numbers and positions
        "node 1,2", "node 1,2,3,4", "node a,b,c", "node 1.5,2,3", "node 99999,0,0",
        "node 0,-31008,0", "node 1e3,0,0", "node ,,", "node 9999999999999999999,0,0",
        "move alice 40000,0,0", "move alice nan,0,0", "move alice inf,0,0", "move alice 1,2",
        "look alice nan 0", "look alice 0 91", "look alice 1e400 0", "look alice 361 0",
        "wield alice 0", "wield alice 9", "wield alice -1", "wield alice 1.5",
        "time 2", "time -0.1", "time x", "time nan", "step 0", "step -1", "step nan", "step 1 0",
        "step 1 1.5", "step 4000", "objects 0,8,0 -1", "objects 0,8,0 1e9", "objects 0,8,0 nan",
        "setnode 0,9,0 test:stone 256", "setnode 0,9,0 test:stone -1", "setnode 0,9,0 test:stone x",
        // names, stacks, keys and slots
        "setnode 0,9,0 nosuch", "setnode 0,9,0 ignore", "give alice nosuch:thing 3",
        "give alice test:stone 0", "give alice test:stone abc", "give bob test:stone",
        "give bad!name test:stone", "join bad!name", "join alice", "join abcdefghijklmnopqrstuvwxyz",
        "leave bob", "player bob", "dig bob 0,8,0", "keys alice fly", "keys alice up,,jump",
        "keys alice up jump", "grant nobody interact", "grant alice in,teract", "revoke alice a b",
        "moveitem alice player:main:0 player:main:2", "moveitem alice main:1 player:main:2",
        "moveitem alice player::1 player:main:2", "moveitem alice player:main:1 player:main:2 0",
        "moveitem alice foo@x:main:1 player:main:1", "moveitem alice player:main:x player:main:1",
        "moveitem alice node@1,2:main:1 player:main:1", "moveitem alice detached@:main:1 player:main:1",
        "moveitem alice player:main:1 player:main:2 -3", "fields alice - novalue",
        "fields alice - =v", "fields alice - a=%g1", "fields alice %zz a=1", "fields alice - a=1 a=2",
        "closescreen alice", "punch alice #0", "punch alice #abc", "punch alice #999",
        "rightclick alice #4294967296", "punch alice 1,2", "place alice 0,8,0 0,10,0",
        "place alice 0,8,0 0,8,0", "use alice 0,8,0 1,9,1", "inv bob", "inv node@1,2",
        "inv detached@nope", "inv detached@", "inv alice nolist", "inv node@0,9,0 nolist",
        "setmeta 0,9,0 k %zz", "setmeta 0,9,0 k %4", "setmeta 0,9,0 %", "screenof bob",
        "drop alice", "drop alice main", "drop alice :1", "drop alice main:0", "drop alice main:x",
        "drop alice main:1 0", "drop alice main:1 -2", "drop bob main:1",
    };
    // All lines run in the same game and are compared with the one snapshot taken before the loop.
    // A line that changes something therefore fails for itself and for those after it; the first
    // one reported is the one to look at.
    for (const char* line : table) {
        const auto lines = run1(line);
        ASSERT_EQ(lines.size(), 1u) << line;
        EXPECT_EQ(lines[0].rfind("error ", 0), 0u) << line << " -> " << lines[0];
        EXPECT_EQ(snapshot(server()), before) << line;
    }
    // The embedded null byte is part of the word, not the end of the line.
    const std::string with_null("node 0,8,0\0", 11);
    // The length 11 counts the ten visible characters and the null. If parsing stopped at the
    // null, this would be a valid `node 0,8,0` with two lines of output.
    EXPECT_EQ(run1(with_null).size(), 1u);
}

TEST_F(ConsoleTest, PlayerTextIsPrintedEscapedAndBounded) {
    run1("join alice");
    // Control bytes typed by a player cannot steer the terminal; the game's own colour escape
    // stays as screens and display elements write it.
    EXPECT_EQ(run1("chat alice hi\x1b[2J\ttab\x7f"),
              (Lines{"chat * <alice> hi\\x1B[2J\\ttab\\x7F", "ok"}));
    server().chat().send_player("alice", "\x1b(c@#ff0000)red");
    // The message was sent between two commands, so it is printed ahead of the node line.
    EXPECT_EQ(run1("node 0,8,0"), (Lines{"chat alice \x1b(c@#ff0000)red", "node 0,8,0 test:grass 0", "ok"}));
    // Messages up to chat_message_max_size go to everyone; a longer one only tells its sender.
    const std::string most(500, 'a');
    // At exactly 500 bytes the message still goes to everyone, shown by the `*`; one byte more and
    // only alice is told.
    EXPECT_EQ(run1("chat alice " + most), (Lines{"chat * <alice> " + most, "ok"}));
    EXPECT_EQ(run1("chat alice " + most + "b"),
              (Lines{"chat alice Your message (501 bytes) is longer than the 500 bytes a chat "
                     "message may have; it was not sent.",
                     "ok"}));
    // An error repeats at most 200 bytes of what it refuses.
    const std::string huge(1 << 20, 'x');
    // The megabyte of text lands in a different place each time: a position, the command name, an
    // item and a player name. Each has its own error text, and each must cut what it repeats.
    for (const std::string& line : {"node " + huge, huge, "give alice " + huge, "join " + huge}) {
        const Lines out = run1(line);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].rfind("error ", 0), 0u) << out[0].substr(0, 80);
        // The bound of 300 leaves up to 100 bytes for the wording around the 200 that may be
        // repeated.
        EXPECT_LE(out[0].size(), 300u) << out[0].substr(0, 80);
    }
}

TEST_F(ConsoleTest, RandomLinesNeverEscapeOrBreakTheProtocol) {
    run({"join alice", "move alice 0,9,0", "give alice test:stone 5"});
    const char* words[] = {"join", "dig", "place", "moveitem", "fields", "setnode", "setmeta",
                           "inv", "node", "give", "look", "keys", "punch", "alice", "bob",
                           "0,8,0", "0,9,0", "1,9,0", "#1", "#", "player:main:1",
                           "node@0,9,0:main:1", "test:stone", "-", "a=%41", "%", "1e308",
                           "-0", "nan", "31008,0,0", "99", "up,jump", "", ",", "::", "\t"};
    // The fixed seed gives the same 2000 lines in every run, so a failure can be repeated.
    PcgRandom rng(7);
    const int n = static_cast<int>(std::size(words));
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        const int count = rng.next(1, 5);
        for (int k = 0; k < count; ++k) {
            line += words[rng.next(0, n - 1)];
            // One time in five the blank is left out and two words run together, such as
            // `node0,8,0`, which yields broken names and numbers as well as broken orders of
            // words.
            line += rng.next(0, 4) == 0 ? "" : " ";
        }
        if (line.rfind("step", 0) == 0) continue;
        const auto lines = run1(line);
        if (lines.empty()) continue;  // a comment
        // The lines share one game, so many of them succeed and change it, for example by bringing
        // bob in. `ok`, `ok refused` and `ok moved 4` all count as proper endings.
        if (lines.back().rfind("ok", 0) == 0) continue;
        EXPECT_EQ(lines.size(), 1u) << line;
        EXPECT_EQ(lines[0].rfind("error ", 0), 0u) << line;
        // A caught exception is reported as `error internal`, so this tells a refusal by the
        // command from an exception that merely got caught.
        EXPECT_EQ(lines[0].find("internal"), std::string::npos) << line << " -> " << lines[0];
    }
}

}  // namespace
}  // namespace tessera
