/*
 * Checks the cloud formula with fixed numbers, then the package inside running test games. In
 * those games the first short step lets the update scheduled at load run, and a further step of
 * one CYCLE brings the next. The last test calls update directly after placing two players, so it
 * needs no step at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/value.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/weather/weather.h"
#include "tests/support/test_game.h"

namespace tessera::weather {
namespace {

TEST(Clouds, HumidityScalesDensityAndThickness) {
    struct Row {
        double h, d, k;
        double density, thickness;
    };
    // For humidity 50 with d 0.5 and k 1 the ceiling is 0.8, so density is 0.8 * 0.5 = 0.4 and
    // thickness is 32 * 50 / 100 = 16. At humidity 100 the ceiling would be 1.35 and is cut to 1.
    for (const Row& r :
         {Row{0, 1, 1, 0.25, 8}, Row{50, 0.5, 1, 0.4, 16}, Row{100, 1, 1, 1.0, 32},
          Row{100, 0.5, 0.5, 0.5, 16}, Row{0, 1, 0.3, 0.25, 2},  // 8 * 0.3 rounds down to 2
          Row{50, 1, 0.01, 0.8, 2},                              // never below 2
          Row{-20, 1, 0, 0.2, 2}}) {                             // the ceiling keeps sparse clouds
        SCOPED_TRACE(r.h);
        const CloudParams c = clouds_for(r.h, r.d, r.k, 0.25, -0.5);
        EXPECT_NEAR(c.density, r.density, 1e-12);
        EXPECT_EQ(c.thickness, r.thickness);
        // Speeds are four times the curve values, whatever the humidity: 4 * 0.25 = 1 and 4 * -0.5
        // = -2.
        EXPECT_EQ(c.speed_x, 1);
        EXPECT_EQ(c.speed_z, -2);
    }
}

TEST(Weather, InertForTheGeneratorsWithoutHumidityOrWhenSwitchedOff) {
    struct Row {
        const char* mg;
        const char* enabled;
        bool active;
    };
    for (const Row& r : {Row{"flat", "true", true}, Row{"v6", "true", false},
                         Row{"singlenode", "true", false}, Row{"flat", "false", false}}) {
        SCOPED_TRACE(std::string(r.mg) + " " + r.enabled);
        TestGame g({.packages = {"weather"},
                    .mg_name = r.mg,
                    .settings = {{"enable_weather", r.enabled}}});
        ObjectRef p = g.join("ann");
        // In the active row joining has already set the clouds once, so the difference expected at
        // the end comes from the curves moving on during the steps.
        const Value before = p.player()->get_clouds();
        g.step(0.1);
        g.step(Weather::CYCLE);
        EXPECT_EQ(g.game().get<Weather>().active(), r.active);
        EXPECT_EQ(p.player()->get_clouds() != before, r.active);
    }
}

TEST(Weather, JoinAndEveryCycleSetOnlyDensityThicknessAndSpeed) {
    TestGame g({.packages = {"weather"}});
    ObjectRef p = g.join("ann");
    Value own = Value::table();
    // The height must survive the updates, while a density and thickness of -1 lie outside the
    // ranges checked below, so passing those checks shows that both were overwritten.
    own["height"] = 140;
    own["density"] = -1;
    own["thickness"] = -1;
    p.player()->set_clouds(own);
    // This reference follows the player's current clouds, so the checks after each step see new
    // values; `first` below is the snapshot to compare with.
    const Value& clouds = p.player()->get_clouds();
    g.step(0.1);  // the first update
    EXPECT_GE(clouds.get("density").as_number(), 0);
    EXPECT_GE(clouds.get("thickness").as_number(), 2);
    EXPECT_EQ(clouds.get("height").as_number(), 140);
    EXPECT_EQ(clouds.get("color").as_string(), "#fff0f0e5");
    // The curves move with the wall clock: a cycle later the drift has changed.
    const Value first = clouds;
    g.step(Weather::CYCLE);
    EXPECT_NE(clouds, first);
    // A newcomer gets clouds at once.
    ObjectRef q = g.join("bob");
    EXPECT_EQ(q.player()->get_clouds().get("speed"), clouds.get("speed"));
}

TEST(Weather, PlayersAtDifferentHumiditySeeTheSameDriftButNotTheSameClouds) {
    TestGame g({.packages = {"weather"}, .mg_name = "biomes"});
    MapGenerator& mg = g.server().mapgen();
    // Two places far apart whose humidity differs clearly.
    Pos dry{0, 0, 0}, wet{0, 0, 0};
    // Samples 33 points, 250 apart, along the x axis and keeps the driest and the wettest.
    for (int x = -4000; x <= 4000; x += 250) {
        const Pos c{x, 0, 0};
        if (mg.get_humidity(c) < mg.get_humidity(dry)) dry = c;
        if (mg.get_humidity(c) > mg.get_humidity(wet)) wet = c;
    }
    // The density ceiling rises by 0.011 per point of humidity, so 20 points are worth 0.22 before
    // clamping. Stopping here keeps a world with too little contrast from failing the density
    // check below for the wrong reason.
    ASSERT_GT(mg.get_humidity(wet) - mg.get_humidity(dry), 20);
    ObjectRef a = g.join("ann"), b = g.join("bob");
    a.set_pos({double(dry.x), 0, 0});
    b.set_pos({double(wet.x), 0, 0});
    // The clouds set on joining belonged to the positions at that time, so they have to be
    // computed again after the moves. One call serves both players from the same curve values,
    // which is why their speeds must match exactly.
    g.game().get<Weather>().update();
    const Value& ca = a.player()->get_clouds();
    const Value& cb = b.player()->get_clouds();
    EXPECT_EQ(ca.get("speed"), cb.get("speed"));
    EXPECT_LT(ca.get("density").as_number(), cb.get("density").as_number());
}

}  // namespace
}  // namespace tessera::weather
