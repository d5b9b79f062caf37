/*
 * Drives kelp placement and removal through the shared Sandbox: a test builds a column of nodes,
 * puts kelp in the hand, points at the top of the sand and then reads back the node, the stack,
 * the chat and the recorded violations. A height of 4 to 6 cells is drawn per attempt, so the
 * tests either repeat the attempt or make all three possible tip cells alike.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/tests/terrain/sandbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_test::Sandbox;

// Places kelp on the sand at the origin until a placement succeeds; the attempts that drew
// another height must leave everything as it was.
int place_kelp_until_rooted(Sandbox& b, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        const uint32_t before = b.held().count();
        b.place({0, 0, 0}, {0, 1, 0});
        if (b.at({0, 0, 0}) == "default:sand_with_kelp") {
            EXPECT_EQ(b.held().count(), before - 1);
            return b.w.get_node({0, 0, 0}).param2;
        }
        EXPECT_EQ(b.at({0, 0, 0}), "default:sand");
        EXPECT_EQ(b.held().count(), before);
    }
    // No param2 is negative, so giving up cannot pass for a height such as 5 * 16 = 80.
    return -1;
}

TEST(KelpPlacement, TheHeightIsWhereTheWaterSourceIsAndGoesIntoTheOrientationByte) {
    for (int h : {4, 5, 6}) {
        SCOPED_TRACE(h);
        Sandbox b;
        b.put({0, 0, 0}, "default:sand");
        // With water in one cell only, an attempt roots just when the draw equals h; the helper
        // repeats until that happens.
        b.put({0, h, 0}, "default:water_source");
        b.hold("default:sand_with_kelp", 99);
        EXPECT_EQ(place_kelp_until_rooted(b), h * 16);
        EXPECT_TRUE(b.violations.empty());
    }
}

TEST(KelpPlacement, UnderDeepWaterEveryHeightFromFourToSixIsDrawn) {
    Sandbox b;
    for (int y = 1; y <= 6; ++y) b.put({0, y, 0}, "default:water_source");
    std::set<int> heights;
    for (int i = 0; i < 60; ++i) {
        // The previous round left kelp here, and kelp roots only when plain sand is pointed at.
        b.put({0, 0, 0}, "default:sand");
        b.hold("default:sand_with_kelp", 5);
        b.place({0, 0, 0}, {0, 1, 0});
        ASSERT_EQ(b.at({0, 0, 0}), "default:sand_with_kelp");
        EXPECT_EQ(b.held().count(), 4u);
        heights.insert(b.w.get_node({0, 0, 0}).param2);
    }
    // The byte holds 16 per cell of height: 4, 5 and 6 give 64, 80 and 96.
    EXPECT_EQ(heights, (std::set<int>{64, 80, 96}));
}

TEST(KelpPlacement, OnlyTheSandAndTheTipCellAreTested) {
    struct Case {
        const char* pointed;
        const char* between;  // the cells from one to three above
        const char* tip;      // the cells four to six above
        bool roots;
    };
    // River water roots too, so the tip is not tied to one node name, while flowing water and lava
    // show that it must be both a source and water.
    const Case cases[] = {
        {"default:sand", "default:stone", "default:water_source", true},
        {"default:sand", "air", "default:river_water_source", true},
        {"default:sand", "default:water_source", "default:water_flowing", false},
        {"default:sand", "default:water_source", "default:lava_source", false},
        {"default:sand", "default:water_source", "default:sand", false},
        {"default:sand", "default:water_source", "air", false},
        {"default:desert_sand", "default:water_source", "default:water_source", false},
        {"default:dirt", "default:water_source", "default:water_source", false},
    };
    Sandbox b;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pointed) + " / " + c.between + " / " + c.tip);
        b.reset();
        b.put({0, 0, 0}, c.pointed);
        for (int y = 1; y <= 3; ++y) b.put({0, y, 0}, c.between);
        // All three tips get the same node, so the outcome does not depend on the drawn height.
        for (int y = 4; y <= 6; ++y) b.put({0, y, 0}, c.tip);
        b.hold("default:sand_with_kelp", 3);
        b.place({0, 0, 0}, {0, 1, 0});
        EXPECT_EQ(b.at({0, 0, 0}), c.roots ? "default:sand_with_kelp" : c.pointed);
        EXPECT_EQ(b.held().count(), c.roots ? 2u : 3u);
        // A wrong column is refused silently; the chat line belongs to protection.
        EXPECT_TRUE(b.g.chat_lines("p").empty());
    }
}

TEST(KelpPlacement, AProtectedSandOrTipCellIsRefusedWithAChatLine) {
    const std::vector<Pos> sand{{0, 0, 0}};
    // Protecting all three tips means whichever height is drawn meets a protected cell.
    const std::vector<Pos> tips{{0, 4, 0}, {0, 5, 0}, {0, 6, 0}};
    for (const auto& cells : {sand, tips}) {
        Sandbox b;
        b.put({0, 0, 0}, "default:sand");
        for (int y = 1; y <= 6; ++y) b.put({0, y, 0}, "default:water_source");
        b.protect(cells);
        b.hold("default:sand_with_kelp", 3);
        b.place({0, 0, 0}, {0, 1, 0});
        EXPECT_EQ(b.at({0, 0, 0}), "default:sand");
        EXPECT_EQ(b.held().count(), 3u);
        EXPECT_EQ(b.g.chat_lines("p"), std::vector<std::string>{"p Node is protected"});
        // The violation is recorded at the sand whichever cell was protected.
        EXPECT_EQ(b.violations, std::vector<Pos>{Pos(0, 0, 0)});
    }
}

TEST(KelpPlacement, TheCreativeQueryKeepsTheItem) {
    Sandbox b;
    b.s.settings().set("creative_mode", "true");
    b.put({0, 0, 0}, "default:sand");
    for (int y = 1; y <= 6; ++y) b.put({0, y, 0}, "default:water_source");
    b.hold("default:sand_with_kelp", 1);
    b.place({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(b.at({0, 0, 0}), "default:sand_with_kelp");
    EXPECT_EQ(b.held().to_string(), "default:sand_with_kelp");
}

TEST(KelpRemoval, DiggingOrReplacingKelpLeavesSand) {
    Sandbox b;
    // The sand left behind would fall without a floor.
    b.g.fill({-1, -1, -1}, {1, -1, 1}, "default:stone");
    b.put({0, 0, 0}, "default:sand_with_kelp", 80);
    ASSERT_TRUE(b.dig({0, 0, 0}));
    EXPECT_EQ(b.gained(), std::vector<std::string>{"default:sand_with_kelp"});
    // Copying param1 from the node itself leaves name and param2 as the real comparison: the 80
    // must not survive in the sand.
    EXPECT_EQ(b.w.get_node({0, 0, 0}), (Node{"default:sand", b.w.get_node({0, 0, 0}).param1, 0}));

    b.put({1, 0, 0}, "default:sand_with_kelp", 64);
    // Removal without a digger must also end in sand rather than air.
    b.w.remove_node({1, 0, 0});
    EXPECT_EQ(b.at({1, 0, 0}), "default:sand");
}

}  // namespace
}  // namespace tessera
