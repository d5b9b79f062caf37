// Flowers spread on sunlit soil of their own kind; mushrooms spread in the dark and die in
// full sunlight.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/flowers/flowers.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Spread : public ::testing::Test {
protected:
    World& w() { return g.server().world(); }
    flowers::Flowers& f() { return g.game().get<flowers::Flowers>(); }
    std::vector<Pos> found(Pos minp, Pos maxp, const std::string& name) {
        return w().find_nodes_in_area(minp, maxp, {name});
    }
    // Runs the flower spread at `at` `runs` times, each from the same start: the largest
    // number of new roses one run made, and every cell any run planted.
    std::pair<size_t, std::vector<Pos>> spread_rose(Pos at, int runs) {
        const std::vector<Pos> before = found(lo, hi, "flowers:rose");
        size_t most = 0;
        std::vector<Pos> planted;
        for (int i = 0; i < runs; ++i) {
            f().flower_spread(at, w().get_node(at));
            std::vector<Pos> now = found(lo, hi, "flowers:rose");
            most = std::max(most, now.size() - before.size());
            for (Pos p : now)
                if (std::find(before.begin(), before.end(), p) == before.end()) {
                    planted.push_back(p);
                    w().set_node(p, Node{"air"});
                }
        }
        return {most, planted};
    }

    TestGame g{{.packages = {"default", "vessels", "flowers"}}};
    const Pos lo{-5, -2, -5}, hi{5, 3, 5};
    const Pos rose{1, 0, 1};
};

TEST_F(Spread, AFlowerSeedsUpToThreeOnlyOnItsOwnSoil) {
    g.arena("default:dirt_with_grass", 4);
    // Plain dirt is soil too, but not the rose's.
    g.fill({-4, -1, -4}, {-1, -1, 4}, "default:dirt");
    w().set_node(rose, Node{"flowers:rose"});
    auto [most, planted] = spread_rose(rose, 30);
    EXPECT_GE(planted.size(), 1u);
    EXPECT_LE(most, 3u);
    for (Pos p : planted) EXPECT_EQ(w().get_node(p.below()).name, "default:dirt_with_grass");
}

TEST_F(Spread, MoreThanThreeFloraInTheBoxStopIt) {
    g.arena("default:dirt_with_grass", 4);
    w().set_node(rose, Node{"flowers:rose"});
    // Two more flora at the box's far corners make three: still spreading.
    w().set_node({-3, 0, -3}, Node{"default:grass_1"});
    w().set_node({4, 0, 4}, Node{"flowers:tulip"});
    EXPECT_GE(spread_rose(rose, 20).second.size(), 1u);
    // One just outside the box (four cells from the rose on each axis) does not count.
    w().set_node({-4, 0, 4}, Node{"default:junglegrass"});
    EXPECT_GE(spread_rose(rose, 20).second.size(), 1u);
    // A fourth inside, even a grass, stops it.
    w().set_node({-3, 0, 4}, Node{"default:junglegrass"});
    EXPECT_EQ(spread_rose(rose, 20).second.size(), 0u);
}

TEST_F(Spread, DaylightOfThirteenIsNeeded) {
    g.arena("default:dirt_with_grass", 4);
    w().set_node(rose, Node{"flowers:rose"});
    struct Case {
        int light;
        bool spreads;
    };
    for (Case c : {Case{12, false}, Case{13, true}, Case{15, true}}) {
        g.server().lighting().set_light_override(rose, c.light);
        EXPECT_EQ(!spread_rose(rose, 20).second.empty(), c.spreads) << c.light;
    }
    g.server().lighting().clear_light_overrides();
    // The light now counts: at midnight the same sunlit spot stays as it is.
    g.server().env().set_time_of_day(0);
    EXPECT_TRUE(spread_rose(rose, 20).second.empty());
}

TEST_F(Spread, SandWithersOrStops) {
    struct Case {
        const char* ground;
        const char* becomes;
    };
    g.arena("default:stone", 4);
    for (Case c : {Case{"default:desert_sand", "default:dry_shrub"},
                   Case{"default:silver_sand", "default:dry_shrub"},
                   Case{"default:sand", "flowers:rose"}, Case{"default:stone", "flowers:rose"}}) {
        w().set_node(rose.below(), Node{c.ground});
        w().set_node(rose, Node{"flowers:rose"});
        f().flower_spread(rose, w().get_node(rose));
        EXPECT_EQ(w().get_node(rose).name, c.becomes) << c.ground;
        EXPECT_EQ(found(lo, hi, "flowers:rose").size(), w().get_node(rose).name == "flowers:rose")
            << c.ground;
    }
}

TEST_F(Spread, ThePeriodicActionsCallTheTablesEntryOfTheMoment) {
    g.arena("default:dirt_with_grass", 2);
    std::vector<std::string> calls;
    struct Case {
        const char* label;
        double interval;
        int chance;
    };
    for (Case c : {Case{"Flower spread", 13, 300}, Case{"Mushroom spread", 11, 150}}) {
        const auto& abms = g.server().env().abms();
        auto it = std::find_if(abms.begin(), abms.end(),
                               [&](const PeriodicAction& a) { return a.label == c.label; });
        ASSERT_NE(it, abms.end()) << c.label;
        EXPECT_DOUBLE_EQ(it->interval, c.interval);
        EXPECT_EQ(it->chance, c.chance);
        // Replaced after the action was registered: the action still finds the new entry.
        auto record = [&calls, label = std::string(c.label)](Pos, const Node& n) {
            calls.push_back(label + " " + n.name);
        };
        (std::string(c.label) == "Flower spread" ? f().flower_spread : f().mushroom_spread) =
            record;
        it->action(rose, Node{"flowers:mushroom_red"}, 0, 0);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"Flower spread flowers:mushroom_red",
                                               "Mushroom spread flowers:mushroom_red"}));
}

// Mushrooms, with the light of each cell fixed for every time of day.
TEST_F(Spread, MushroomsSpreadInTheDarkAndDieInTheSun) {
    struct Case {
        const char* floor;
        int own_light;
        int spot_light;
        const char* stays;  // what the mushroom's cell holds afterwards
        bool spreads;
    };
    const Pos at{0, 0, 0};
    for (Case c : {Case{"default:dirt", 3, 3, "flowers:mushroom_red", true},
                   Case{"default:dirt", 3, 4, "flowers:mushroom_red", false},
                   Case{"default:dirt", 4, 3, "flowers:mushroom_red", false},
                   Case{"default:dirt", 15, 3, "air", false},
                   Case{"default:stone", 3, 3, "flowers:mushroom_red", false},
                   Case{"default:tree", 0, 0, "flowers:mushroom_red", true}}) {
        TestGame t{{.packages = {"default", "vessels", "flowers"}}};
        t.arena(c.floor, 3);
        World& tw = t.server().world();
        Lighting& light = t.server().lighting();
        for (int z = -3; z <= 3; ++z)
            for (int y = -1; y <= 2; ++y)
                for (int x = -3; x <= 3; ++x) light.set_light_override({x, y, z}, c.spot_light);
        light.set_light_override(at, c.own_light);
        tw.set_node(at, Node{"flowers:mushroom_red"});
        for (int i = 0; i < 10 && tw.get_node(at).name == "flowers:mushroom_red"; ++i)
            t.game().get<flowers::Flowers>().mushroom_spread(at, tw.get_node(at));
        EXPECT_EQ(tw.get_node(at).name, c.stays) << c.floor << " " << c.own_light;
        const auto grown = tw.find_nodes_in_area({-3, -1, -3}, {3, 2, 3}, {"flowers:mushroom_red"});
        const size_t others = grown.size() - (tw.get_node(at).name == "flowers:mushroom_red");
        EXPECT_EQ(others > 0, c.spreads) << c.floor << " " << c.own_light << " " << c.spot_light;
        // One cell sideways at most, on ground from two below to one above.
        for (Pos p : grown) {
            EXPECT_LE(std::abs(p.x), 1);
            EXPECT_LE(std::abs(p.z), 1);
        }
    }
}

}  // namespace
}  // namespace tessera
