#include <gtest/gtest.h>

#include <string>

#include "mods/farming/tests/farm_world.h"

namespace tessera::farming_test {
namespace {

class Growth : public FarmWorld {
protected:
    double timeout(Pos p) { return w().get_node_timer(p).get_timeout(); }
    void expect_retry(Pos p) {
        EXPECT_TRUE(timer_running(p));
        EXPECT_GE(timeout(p), 40);
        EXPECT_LE(timeout(p), 80);
    }
};

TEST_F(Growth, SeedsSproutByFertilityAlone) {
    struct Case {
        const char* seed;
        const char* soil;
        const char* result;  // the cell afterwards
        bool timer;
    };
    const Case cases[] = {
        {"farming:seed_wheat", "farming:soil", "farming:wheat_1", true},
        {"farming:seed_wheat", "farming:desert_sand_soil", "farming:seed_wheat", false},
        {"farming:seed_cotton", "farming:desert_sand_soil", "farming:cotton_1", true},
        {"farming:seed_cotton", "farming:dry_soil", "farming:cotton_1", true},
    };
    const Pos cell{4, 0, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seed) + " on " + c.soil);
        put(cell + Pos{0, -1, 0}, c.soil);
        put(cell, c.seed, 1);
        // Dark: germination does not look at light.
        g.server().lighting().set_light_override(cell, 0);
        f().grow_plant(cell, 0);
        EXPECT_EQ(at(cell), c.result);
        EXPECT_EQ(timer_running(cell), c.timer);
        if (c.timer) {
            EXPECT_GE(timeout(cell), 166);
        }
    }
    // Wheat's stages read their orientation byte as a shape: every step gives shape 3.
    put(cell + Pos{0, -1, 0}, "farming:soil");
    put(cell, "farming:seed_wheat", 1);
    f().grow_plant(cell, 0);
    EXPECT_EQ(w().get_node(cell).param2, 3);
}

TEST_F(Growth, StagesWaitForWetSoilAndRetry) {
    const Pos cell{4, 0, 4};
    put(cell + Pos{0, -1, 0}, "farming:soil");
    put(cell, "farming:wheat_1");
    f().grow_plant(cell, 0);
    EXPECT_EQ(at(cell), "farming:wheat_1");
    expect_retry(cell);
    put(cell + Pos{0, -1, 0}, "farming:soil_wet");
    f().grow_plant(cell, 0);
    EXPECT_EQ(at(cell), "farming:wheat_2");
    EXPECT_GE(timeout(cell), 166);
    // The ripe stage ends growth.
    put(cell, "farming:wheat_8");
    f().grow_plant(cell, 0);
    EXPECT_EQ(at(cell), "farming:wheat_8");
    EXPECT_FALSE(timer_running(cell));
}

TEST_F(Growth, UnloadedCellBelowASeedRetries) {
    // A lone section far from the player: the cells below it are not loaded.
    g.fill(Pos{192, 0, 192}, Pos{207, 15, 207}, "air");
    const Pos bottom{200, 0, 200};
    ASSERT_FALSE(w().get_node_or_nil(bottom + Pos{0, -1, 0}));
    put(bottom, "farming:seed_wheat", 1);
    f().grow_plant(bottom, 0);
    EXPECT_EQ(at(bottom), "farming:seed_wheat");
    expect_retry(bottom);
}

// A stage stops sunlight: under open sky it reads one below the sun's 15, which wheat's
// range 13..14 accepts by day; at night the day bank hardly shows.
TEST_F(Growth, WheatOnAnOpenFieldGrowsAtNoonAndWaitsAtMidnight) {
    const Pos cell{5, 0, 5};
    put(cell + Pos{0, -1, 0}, "farming:soil_wet");
    put(cell, "farming:wheat_3", 3);
    EXPECT_EQ(s().lighting().get_node_light(cell, 0.5), 14);
    s().env().set_time_of_day(0.0);
    f().grow_plant(cell, 0);
    EXPECT_EQ(at(cell), "farming:wheat_3");
    expect_retry(cell);
    s().env().set_time_of_day(0.5);
    f().grow_plant(cell, 0);
    EXPECT_EQ(at(cell), "farming:wheat_4");
}

TEST_F(Growth, ASeedBesideWaterRipensOnItsTimers) {
    s().env().set_time_speed(0);  // noon throughout
    const Pos soil{1, -1, 0}, cell{1, 0, 0};
    put(soil, "farming:soil_wet");
    auto r = f().place_seed(ItemStack("farming:seed_wheat"), ann, PointedThing::node(soil, cell),
                            "farming:seed_wheat");
    ASSERT_TRUE(r);
    g.step(10, 320);
    EXPECT_EQ(at(cell), "farming:wheat_8");
    EXPECT_FALSE(timer_running(cell));
    EXPECT_EQ(at(soil), "farming:soil_wet");
}

TEST_F(Growth, ACropStoredWithoutATimerGetsOneWhenItsSectionLoads) {
    const Pos cell{5, 0, 5};
    put(cell + Pos{0, -1, 0}, "farming:soil_wet");
    put(cell, "farming:carrot_2");
    put(Pos{6, 0, 5}, "farming:carrot_4");
    ASSERT_FALSE(timer_running(cell));
    // A section of unknown age counts as stored before the action existed.
    s().env().on_section_loaded(Pos{0, 0, 0}, TIMESTAMP_UNDEFINED);
    g.step(0.1);
    expect_retry(cell);
    EXPECT_FALSE(timer_running(Pos{6, 0, 5}));  // ripe: nothing to start
}

}  // namespace
}  // namespace tessera::farming_test
