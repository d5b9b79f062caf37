/*
 * Checks that the handles from World::get_node_timer read and change timer state kept in the map
 * section of their cell, so two handles on one cell agree and a cell without a section cannot hold
 * a running timer.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

class TimerTest : public ::testing::Test {
protected:
    TimerTest() : world(reg, log) { world.ensure_section({0, 0, 0}); }
    Registry reg;
    Logger log;
    // Declared after reg and log because members are built in declaration order and this
    // constructor takes both.
    World world;
};

TEST_F(TimerTest, StartSetStopAndReads) {
    NodeTimer t = world.get_node_timer({1, 2, 3});
    EXPECT_FALSE(t.is_started());
    EXPECT_EQ(t.get_timeout(), 0);
    EXPECT_EQ(t.get_elapsed(), 0);

    t.start(4.5);
    EXPECT_TRUE(t.is_started());
    EXPECT_EQ(t.get_timeout(), 4.5);
    EXPECT_EQ(t.get_elapsed(), 0);

    t.set(10, 7.25);
    // Another handle on the same cell sees the same timer.
    NodeTimer same = world.get_node_timer({1, 2, 3});
    EXPECT_EQ(same.get_timeout(), 10);
    EXPECT_EQ(same.get_elapsed(), 7.25);
    EXPECT_FALSE(world.get_node_timer({1, 2, 4}).is_started());

    t.stop();
    EXPECT_FALSE(same.is_started());
}

TEST_F(TimerTest, TimeoutsNotAboveZeroStopTheTimer) {
    NodeTimer t = world.get_node_timer({0, 0, 0});
    // NaN compares false with everything, so a plain "timeout <= 0" test would let it through.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        t.start(3);
        t.set(bad, 1);
        EXPECT_FALSE(t.is_started()) << bad;
    }
}

TEST_F(TimerTest, TimersLiveInTheSectionAndNeedOne) {
    NodeTimer t = world.get_node_timer({-1, 0, 0});  // no section there
    t.start(5);
    EXPECT_FALSE(t.is_started());

    // 17 - 16 is 1, hence the key index(1, 0, 0) below.
    world.get_node_timer({17 - 16, 0, 0}).start(2);
    MapSection* s = world.map().section({0, 0, 0});
    ASSERT_EQ(s->timers().size(), 1u);
    EXPECT_EQ(s->timers().begin()->first, MapSection::index(1, 0, 0));
}

}  // namespace
}  // namespace tessera
