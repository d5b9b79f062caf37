// The console's `find`: the cells of a box holding some block kinds, in scan order.
#include <gtest/gtest.h>

#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

class ConsoleFind : public ::testing::Test {
protected:
    ConsoleFind() {
        tg.register_fixture_nodes();
        tg.emerge({-16, -16, -16}, {15, 15, 15});
        // Above the flat land's grass (at 8), out of scan order on purpose.
        tg.run_console({"setnode 2,10,1 test:stone", "setnode 1,10,2 test:torch",
                        "setnode 0,10,1 test:stone", "setnode 1,9,1 test:stone"});
    }
    Lines run1(std::string_view line) { return tg.run_console(line); }

    TestGame tg;
};

TEST_F(ConsoleFind, ListsMatchingCellsZSlowestXFastest) {
    EXPECT_EQ(run1("find 0,9,0 2,10,2 test:stone,test:torch"),
              (Lines{"find 1,9,1 test:stone", "find 0,10,1 test:stone", "find 2,10,1 test:stone",
                     "find 1,10,2 test:torch", "found 4", "ok"}));
    // The corners in any order give the same box.
    EXPECT_EQ(run1("find 2,10,2 0,9,0 test:stone,test:torch"),
              run1("find 0,9,0 2,10,2 test:stone,test:torch"));
    EXPECT_EQ(run1("find 0,9,0 2,10,2 test:torch"), (Lines{"find 1,10,2 test:torch", "found 1", "ok"}));
    EXPECT_EQ(run1("find 0,11,0 2,12,2 test:stone"), (Lines{"found 0", "ok"}));
    // Air is a block kind like any other.
    EXPECT_EQ(run1("find 1,9,1 1,10,1 air"), (Lines{"find 1,10,1 air", "found 1", "ok"}));
}

TEST_F(ConsoleFind, GroupsMatchTheirMembers) {
    const Lines lines = run1("find 0,8,0 0,8,0 group:crumbly");
    EXPECT_EQ(lines, (Lines{"find 0,8,0 test:grass", "found 1", "ok"}));
}

TEST_F(ConsoleFind, GeneratesTheBoxOnNeed) {
    EXPECT_FALSE(tg.server().world().get_node_or_nil({500, 8, -500}));
    EXPECT_EQ(run1("find 500,8,-500 501,9,-500 test:grass"),
              (Lines{"find 500,8,-500 test:grass", "find 501,8,-500 test:grass", "found 2", "ok"}));
}

TEST_F(ConsoleFind, RefusesBadBoxesAndNamesWithOneError) {
    for (const char* bad : {"find 0,0,0 1,1,1", "find 0,0,0 1,1 test:stone",
                            "find 0,0,0 1,1,1 test:nothing", "find 0,0,0 1,1,1 test:stone,",
                            "find 0,0,0 40000,0,0 test:stone",
                            // One cell more than the largest box.
                            "find 0,0,0 159,159,160 test:stone"})
        EXPECT_EQ(run1(bad).size(), 1u) << bad;
    EXPECT_EQ(run1("find 0,0,0 159,159,160 test:stone"),
              (Lines{"error box of 4121600 cells is larger than 4096000"}));
}

}  // namespace
}  // namespace tessera
