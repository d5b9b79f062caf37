// The wall clock the server keeps, and the console's player-record and respawn commands.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

// The server reads the calendar time while it is being built, so one reading before and one after
// bracket it; the bounds are inclusive because all three may fall within the same second.
TEST(WallClock, StartsAtTheCalendarTimeUnlessPinnedAndMovesWithTheSteps) {
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    Server s;
    EXPECT_GE(s.clocks().wall_seconds, before);
    EXPECT_LE(s.clocks().wall_seconds, static_cast<int64_t>(std::time(nullptr)));

    // Pinning works on a server that already runs: the clock jumps to 1000 at once, and later
    // steps count on from there.
    s.settings().set("fixed_wall_clock", "1000");
    EXPECT_EQ(s.clocks().wall_seconds, 1000);
    // Fractions are carried over: 0.4 s steps make whole seconds at 1.2, 2.0 and 2.8 s.
    std::vector<int64_t> seen;
    for (int i = 0; i < 7; ++i) {
        s.step(0.4);
        seen.push_back(s.clocks().wall_seconds);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{1000, 1000, 1001, 1001, 1002, 1002, 1002}));
    // The seven steps came to 2.8 s and left 0.8 s over, so 3 s more make 5.8 s and the clock
    // shows 1005. Game time is compared with a tolerance because 0.4 has no exact binary form.
    s.step(3);
    EXPECT_EQ(s.clocks().wall_seconds, 1005);
    EXPECT_NEAR(s.clocks().game_time, 5.8, 1e-9);
}

TEST(WallClock, TestGamesStartPinned) {
    TestGame a, b;
    EXPECT_EQ(a.server().clocks().wall_seconds, b.server().clocks().wall_seconds);
    a.step(2.5);
    EXPECT_EQ(a.server().clocks().wall_seconds, b.server().clocks().wall_seconds + 2);
}

class RecordConsoleTest : public ::testing::Test {
protected:
    RecordConsoleTest() {
        tg.register_fixture_nodes();
        tg.emerge({-16, -16, -16}, {15, 15, 15});
    }
    TestGame tg;
};

TEST_F(RecordConsoleTest, SetrecordWritesPackageKeysAndRecordListsThem) {
    Players& players = tg.server().players();
    // The outputs of all four lines come back as one list, with one `ok` per command.
    EXPECT_EQ(tg.run_console({"join ann", "setrecord ann pkg:a 1", "setrecord ann pkg:b x%20y%3Dz",
                              "record ann"}),
              (Lines{"ok", "ok", "ok", "record ann pkg:a=1", "record ann pkg:b=x%20y%3Dz", "ok"}));
    // The record holds the decoded text; percent coding exists only on the console's lines.
    EXPECT_EQ(players.get_record("ann", "pkg:b"), "x y=z");
    // No value removes the key; the record of a player who left stays readable and writable.
    EXPECT_EQ(tg.run_console({"setrecord ann pkg:a", "leave ann", "setrecord ann pkg:c 3",
                              "record ann"}),
              (Lines{"ok", "ok", "ok", "record ann pkg:b=x%20y%3Dz", "record ann pkg:c=3", "ok"}));
}

TEST_F(RecordConsoleTest, EngineKeysAndUnknownPlayersAreRefused) {
    tg.run_console({"join ann"});
    const std::string hp = tg.server().players().get_record("ann", Players::KEY_HP);
    // `%2A` decodes to `*`, so the second line shows that the engine's keys are recognised after
    // decoding. `%zz` is no valid code, neither in a key nor in a value.
    for (const char* line : {"setrecord ann *hp 3", "setrecord ann %2Ahp 3", "setrecord ann %zz 1",
                             "setrecord ann k %zz", "setrecord nobody k 1", "record nobody",
                             "record bad!name", "setrecord ann", "record"}) {
        const Lines out = tg.run_console({line});
        ASSERT_EQ(out.size(), 1u) << line;
        // `rfind(text, 0)` can match only at position 0, so a result of 0 means that the line
        // starts with the text.
        EXPECT_EQ(out[0].rfind("error ", 0), 0u) << line << " -> " << out[0];
    }
    EXPECT_EQ(tg.server().players().get_record("ann", Players::KEY_HP), hp);
    // The engine's keys stay out of the listing.
    EXPECT_EQ(tg.run_console({"record ann"}), (Lines{"ok"}));
}

TEST_F(RecordConsoleTest, RespawnOnlyForTheDeadThroughEveryHandler) {
    std::vector<std::string> calls;
    tg.server().objects().register_on_respawnplayer([&](const ObjectRef& p) {
        calls.push_back("first " + p.get_player_name());
        return true;
    });
    // The first handler returns true and the second is still expected to run, so a handler's
    // result must not end the round.
    tg.server().objects().register_on_respawnplayer([&](const ObjectRef&) {
        calls.push_back("second");
        return false;
    });
    EXPECT_EQ(tg.run_console({"join ann", "respawn ann"}),
              (Lines{"ok", "error player ann is not dead"}));
    EXPECT_TRUE(calls.empty());
    // Zero hp leaves ann dead until the command brings her back with 20 hp; the refused bob adds
    // nothing to the calls.
    EXPECT_EQ(tg.run_console({"hp ann 0", "respawn ann", "respawn bob"}),
              (Lines{"ok", "ok", "error player bob is not in"}));
    EXPECT_EQ(calls, (Lines{"first ann", "second"}));
    EXPECT_EQ(tg.player("ann").get_hp(), 20);
}

}  // namespace
}  // namespace tessera
