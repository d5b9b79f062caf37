// The console's command table and what a tester looks at: usage errors made from the usages,
// light, block timers, what objects carry, actions that change nothing, the inventory page.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/console.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screens.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

// Runs commands on a console of its own that writes to a string stream. The game is declared first
// and the console last, so the console is destroyed before the stream and the server it was built
// on.
class ConsoleObserve : public ::testing::Test {
protected:
    ConsoleObserve() {
        tg.register_fixture_nodes();
        // Generates the land around the origin up front, so the tests can set and read blocks
        // there at once.
        tg.emerge({-16, -16, -16}, {15, 15, 15});
        console = std::make_unique<Console>(tg.server(), out);
    }
    Lines run1(std::string_view line) {
        // Drops what earlier commands wrote, so the returned lines are the answer to this command
        // alone.
        out.str("");
        console->execute(line);
        Lines lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    Server& server() { return tg.server(); }

    TestGame tg;
    std::ostringstream out;
    std::unique_ptr<Console> console;
};

// Checks how many words each command takes against its usage text. Brackets mark an optional group
// that is given whole or not at all: "use alice 0,8,0" fails because UNDER comes without ABOVE. A
// comma-joined list such as KEY,KEY is one word, so "up jump" is one word too many.
TEST_F(ConsoleObserve, ArityComesFromTheUsage) {
    run1("join alice");
    struct Case {
        const char* line;
        const char* usage_error;  // null: the words fit the usage
    };
    const Case cases[] = {
        {"use alice", nullptr},
        {"use alice 0,8,0", "use NAME [UNDER ABOVE]"},  // an optional group comes whole
        {"use alice 0,8,0 0,9,0 x", "use NAME [UNDER ABOVE]"},
        {"keys alice", nullptr},
        {"keys alice up jump", "keys NAME [KEY,KEY...]"},
        {"fields alice -", nullptr},  // key=value... takes none or more
        {"chat alice", "chat NAME TEXT"},
        {"chat alice hello  there", nullptr},  // the rest of the line is the text
        {"time", nullptr},
        {"time 0.5 0.5", "time [0..1]"},
        {"step", "step SECONDS [COUNT]"},
        {"save now", "save"},
    };
    for (const Case& c : cases) {
        const Lines lines = run1(c.line);
        ASSERT_FALSE(lines.empty()) << c.line;
        // A command whose words fit may still fail or be refused for another reason, so the null
        // cases only require that the last line is not a usage error.
        if (c.usage_error)
            EXPECT_EQ(lines, (Lines{std::string("error usage: ") + c.usage_error})) << c.line;
        else
            EXPECT_EQ(lines.back().rfind("error usage", 0), std::string::npos) << c.line;
    }
}

TEST_F(ConsoleObserve, EveryUsageIsInTheHelpOnce) {
    const std::string help = Console::help_text();
    const std::vector<std::string> usages = Console::command_usages();
    std::set<std::string> names;
    for (const std::string& u : usages) {
        // The summary follows in its column, or on the next line after a long usage.
        const bool listed = help.find("\n  " + u + " ") != std::string::npos ||
                            help.find("\n  " + u + "\n ") != std::string::npos;
        EXPECT_TRUE(listed) << u;
        // The first word of a usage is the command's name. insert reports false for a name already
        // in the set, which catches two table entries for one command.
        EXPECT_TRUE(names.insert(u.substr(0, u.find(' '))).second) << "twice: " << u;
    }
    // The expected range is built from MAP_LIMIT, so the help text has to follow the constant when
    // it changes.
    EXPECT_NE(help.find("-" + std::to_string(MAP_LIMIT) + ".." + std::to_string(MAP_LIMIT)),
              std::string::npos);
    for (const char* kind : {"biomes", "v6", "flat", "singlenode"})
        EXPECT_NE(help.find(std::string("\n  ") + kind + " "), std::string::npos) << kind;
}

TEST_F(ConsoleObserve, LightShowsBothBanksAndTheLevelNow) {
    // Open sky: sunlight by day, nothing at midnight; a lamp's block light at any time.
    NodeDef lamp;
    lamp.name = "test:lamp";
    lamp.light_source = 12;
    lamp.paramtype = "light";
    // Registered after the fixture has already generated the land, and usable by setnode straight
    // away.
    server().registry().register_node(lamp);
    run1("setnode 0,9,0 test:lamp");
    server().env().set_time_of_day(0.5);
    // Block light falls by one per step from the lamp's 12, so the next cell has 11. By day the
    // sun's 15 is the greater of the two, and "now" shows that.
    EXPECT_EQ(run1("light 1,9,0"), (Lines{"light 1,9,0 block=11 sun=15 now=15", "ok"}));
    // Distance is counted along the axes: 5 + 5 = 10 steps away leaves 12 - 10 = 2.
    EXPECT_EQ(run1("light 5,9,5"), (Lines{"light 5,9,5 block=2 sun=15 now=15", "ok"}));
    server().env().set_time_of_day(0);
    // The level at midnight is taken from the lighting itself, so the test checks that the console
    // agrees with it and fixes no number. The two stored banks stay at 11 and 15 whatever the
    // time.
    const int now = *server().lighting().get_node_light({1, 9, 0}, 0);
    EXPECT_EQ(run1("light 1,9,0"),
              (Lines{"light 1,9,0 block=11 sun=15 now=" + std::to_string(now), "ok"}));
    // Underground, where the sun does not reach.
    EXPECT_EQ(run1("light 0,-10,0"), (Lines{"light 0,-10,0 block=0 sun=0 now=0", "ok"}));
    EXPECT_EQ(run1("light 0,9"), (Lines{"error bad position: '0,9' (x,y,z expected)"}));
}

TEST_F(ConsoleObserve, TimerShowsTimeoutAndElapsedOrNone) {
    EXPECT_EQ(run1("timer 0,9,0"), (Lines{"timer 0,9,0 none", "ok"}));
    // The first number is the timeout and the second the time already elapsed. No step runs before
    // the timer is read, so both come back unchanged.
    server().world().get_node_timer({0, 9, 0}).set(5, 1.25);
    EXPECT_EQ(run1("timer 0,9,0"), (Lines{"timer 0,9,0 timeout=5 elapsed=1.25", "ok"}));
    // A stopped timer prints the same as one that was never set.
    server().world().get_node_timer({0, 9, 0}).stop();
    EXPECT_EQ(run1("timer 0,9,0"), (Lines{"timer 0,9,0 none", "ok"}));
    EXPECT_EQ(run1("timer 0,9,0 x"), (Lines{"error usage: timer x,y,z"}));
}

TEST_F(ConsoleObserve, ObjectsShowWhatTheyCarry) {
    server().objects().spawn_item({0, 9.5, 0}, ItemStack("test:dirt", 3));
    run1("setnode 3,12,0 test:sand");
    // Turns the unsupported sand into a falling object. At 3,12,0 it is about 4.2 from the centre
    // 0,9,0, so the radius of 5 takes it in along with the dropped item.
    server().objects().check_for_falling({3, 12, 0});
    const Lines lines = run1("objects 0,9,0 5");
    ASSERT_EQ(lines.size(), 3u);
    // Matching the end of the line leaves the object's number open, so the test does not depend on
    // how ids are handed out.
    EXPECT_TRUE(lines[0].ends_with(" __builtin:item 0,9.5,0 test:dirt 3")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" node=test:sand")) << lines[1];
    EXPECT_NE(lines[1].find(" __builtin:falling_node 3,"), std::string::npos) << lines[1];
}

TEST_F(ConsoleObserve, ObjectShowsMotionHealthParentAndStack) {
    ObjectRef item = server().objects().spawn_item({0, 9.5, 0}, ItemStack("test:dirt", 3));
    ASSERT_TRUE(item.is_valid());
    item.set_velocity({1.5, -2, 0.25});
    item.set_acceleration({0, -10, 0});
    const std::string id = "#" + std::to_string(item.id());
    const Lines lines = run1("object " + id);
    ASSERT_EQ(lines.size(), 2u);
    // Health is read from the object and not written as a number. A "-" after parent= means the
    // object is attached to nothing.
    EXPECT_EQ(lines[0], "object " + id + " __builtin:item pos=0,9.5,0 vel=1.5,-2,0.25 acc=0,-10,0 yaw=0 hp=" +
                            std::to_string(item.get_hp()) + " parent=- test:dirt 3");

    ObjectRef other = server().objects().spawn_item({2, 9.5, 0}, ItemStack("test:dirt", 1));
    ASSERT_TRUE(item.set_attach(other));
    const Lines attached = run1("object " + id);
    // The space after the id is part of the match, so parent #1 can't be mistaken for #12.
    EXPECT_NE(attached[0].find(" parent=#" + std::to_string(other.id()) + " "), std::string::npos)
        << attached[0];

    item.remove();
    // An id written properly but no longer in use gives "no object", while a number without its #
    // is a usage error.
    EXPECT_EQ(run1("object " + id), (Lines{"error no object " + id}));
    EXPECT_EQ(run1("object 3"), (Lines{"error usage: object #ID"}));
    EXPECT_EQ(run1("object"), (Lines{"error usage: object #ID"}));
}

// Items whose callbacks do what their names say; the routines accept every one of them.
TEST_F(ConsoleObserve, PlaceAndUseThatChangeNothingAreRefused) {
    Registry& reg = server().registry();
    auto item = [&](const char* name, auto on_place, auto on_use) {
        ItemDef d;
        d.name = name;
        d.on_place = on_place;
        d.on_use = on_use;
        reg.register_craftitem(d);
    };
    // Hands the stack back as it came. The callback does answer, so "ok refused" has to come from
    // comparing what was there before and after.
    auto same = [](ItemStack s, const ObjectRef&, const PointedThing&) -> std::optional<ItemStack> {
        return s;
    };
    // s is a copy, so the shrunken stack counts only because it is returned: 5 items become 4, and
    // that is a change.
    auto take_one = [](ItemStack s, const ObjectRef&,
                       const PointedThing&) -> std::optional<ItemStack> {
        s.take_item(1);
        return s;
    };
    Server& srv = server();
    item("test:stubborn", same, same);
    item("test:shrinking", take_one, take_one);
    item("test:talker", same, [&srv](ItemStack s, const ObjectRef& u, const PointedThing&) {
        srv.chat().send_player(u.get_player_name(), "nothing happens");
        return std::optional<ItemStack>(s);
    });
    item("test:viewer", same, [&srv](ItemStack s, const ObjectRef& u, const PointedThing&) {
        srv.screens().show(u.get_player_name(), "test:view", "size[1,1]");
        return std::optional<ItemStack>(s);
    });
    // Returns the stack untouched but sets a block, so the world alone shows that the placing did
    // something.
    item(
        "test:builder",
        [&srv](ItemStack s, const ObjectRef&, const PointedThing& pt) {
            srv.world().set_node(pt.above, Node{"test:stone", 0, 0});
            return std::optional<ItemStack>(s);
        },
        same);
    run1("join alice");
    // Puts alice next to the cells used below: the block 1,8,0 is pointed at and 1,9,0 is the free
    // cell above it.
    run1("move alice 0,9,0");
    struct Case {
        const char* item;
        const char* command;
        const char* last_line;
    };
    const Case cases[] = {
        {"test:stubborn", "place alice 1,8,0 1,9,0", "ok refused"},
        {"test:stubborn", "use alice", "ok refused"},
        {"test:shrinking", "place alice 1,8,0 1,9,0", "ok"},  // the wielded stack changed
        {"test:shrinking", "use alice 1,8,0 1,9,0", "ok"},
        {"test:talker", "use alice", "ok refused"},  // saying why is no change
        {"test:viewer", "use alice", "ok"},          // a screen shown is
        {"test:builder", "place alice 1,8,0 1,9,0", "ok"},
    };
    for (const Case& c : cases) {
        // Relies on the main list being empty, so that the new stack lands in slot 1, which is the
        // one wielded.
        run1("give alice " + std::string(c.item) + " 5");
        run1("wield alice 1");
        const Lines lines = run1(c.command);
        ASSERT_FALSE(lines.empty()) << c.item;
        EXPECT_EQ(lines.back(), c.last_line) << c.item << ": " << c.command;
        // Undoes the case for the next one. A leftover stack would keep slot 1 and the next case
        // would test the old item, and a screen left open would carry over as well.
        srv.players().get("alice").get_inventory()->find_list("main")->clear();
        srv.screens().close("alice");
    }
}

TEST_F(ConsoleObserve, InventoryScreenNamesThePageItShows) {
    run1("join alice");
    // The third argument names the page, and the name is printed after the dash. Setting a screen
    // without it clears the name, so no old page sticks to a new screen.
    server().screens().set_inventory_screen("alice", "size[1,1]", "pages:bag");
    EXPECT_EQ(run1("screenof alice -"),
              (Lines{"screen inventory alice", "screen alice shows - pages:bag",
                     "screen   size[1,1]", "ok"}));
    // A screen that is not a page shows no page, even after one that was.
    server().screens().set_inventory_screen("alice", "size[2,2]");
    EXPECT_EQ(run1("screenof alice -"), (Lines{"screen inventory alice", "screen alice shows -",
                                               "screen   size[2,2]", "ok"}));
}

}  // namespace
}  // namespace tessera
