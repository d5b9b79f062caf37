#include <gtest/gtest.h>

#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/carts/carts.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using carts::Carts;
using carts::RailDir;

class RailsTest : public ::testing::Test {
protected:
    RailsTest() : g({.packages = {"player_api", "default", "dungeon_loot", "tnt", "carts"}}) {
        g.arena("default:stone", 12, "ann");
    }
    Carts& c() { return g.game().get<Carts>(); }
    Registry& reg() { return g.server().registry(); }
    void rail(Pos p, const std::string& kind = "carts:rail") { g.fill(p, p, kind); }
    void rails(Pos a, Pos b, const std::string& kind = "carts:rail") { g.fill(a, b, kind); }
    TestGame g;
};

TEST_F(RailsTest, EveryRailCarriesTheRailGroupsAndItsParameters) {
    const int rail_number = reg().connect_to_raillike("rail");
    EXPECT_NE(rail_number, reg().connect_to_raillike("gunpowder"));
    for (std::string_view name : {Carts::RAIL, Carts::POWERRAIL, Carts::BRAKERAIL}) {
        const NodeDef* def = reg().find_node(name);
        ASSERT_NE(def, nullptr) << name;
        EXPECT_EQ(def->drawtype, "raillike") << name;
        EXPECT_EQ(def->groups, c().get_rail_groups()) << name;
        EXPECT_EQ(def->group("connect_to_raillike"), rail_number) << name;
        EXPECT_EQ(def->group("attached_node"), 1) << name;
        EXPECT_GT(def->group("dig_immediate"), 0) << name;
        EXPECT_FALSE(def->is_ground_content) << name;
        EXPECT_FALSE(def->walkable) << name;
        ASSERT_EQ(c().railparams.count(std::string(name)), 1u) << name;
        // 18 from six ingredients in the steel-and-wood frame.
        const auto recipes = g.server().crafting().get_all_craft_recipes(name);
        ASSERT_EQ(recipes.size(), 1u) << name;
        EXPECT_EQ(recipes[0].output, std::string(name) + " 18");
        EXPECT_EQ(recipes[0].items[0], "default:steel_ingot");
        EXPECT_EQ(recipes[0].items[1], "group:wood");
    }
    EXPECT_FALSE(c().railparams.at("carts:rail").acceleration);
    EXPECT_EQ(c().railparams.at("carts:powerrail").acceleration, 5);
    EXPECT_EQ(c().railparams.at("carts:brakerail").acceleration, -3);
    EXPECT_EQ(reg().find_node("carts:rail")->description, "Rail");
    EXPECT_EQ(reg().find_node("carts:rail")->inventory_image, "carts_rail_straight.png");
    EXPECT_EQ(reg().find_node("carts:powerrail")->tiles[0].name, "carts_rail_straight_pwr.png");
    EXPECT_EQ(reg().resolve("default:rail"), "carts:rail");
    EXPECT_NE(reg().find_entity("carts:cart"), nullptr);
}

TEST_F(RailsTest, TheValuesAndTheLootEntry) {
    EXPECT_EQ(c().speed_max, 7);
    EXPECT_EQ(c().punch_speed_max, 5);
    EXPECT_EQ(c().path_distance_max, 3);
    EXPECT_EQ(c().modpath.filename(), "carts");
    int entries = 0;
    for (const auto& def : g.game().get<dungeon_loot::DungeonLoot>().registered_loot)
        if (def.name == "carts:rail") {
            ++entries;
            EXPECT_DOUBLE_EQ(def.chance, 0.35);
            ASSERT_TRUE(def.count);
            EXPECT_EQ(def.count->min, 1);
            EXPECT_EQ(def.count->max, 6);
        }
    EXPECT_EQ(entries, 1);
}

TEST_F(RailsTest, ARailUnderATakenNameIsTheRegistrysError) {
    PackageScope scope(reg(), "carts");
    NodeDef def;
    def.groups = c().get_rail_groups();
    EXPECT_THROW(c().register_rail("carts:rail", def), RegistrationError);
    // A new rail of another package joins the rails.
    PackageScope other(reg(), "test");
    c().register_rail("test:rail", def, {.acceleration = 1});
    rail({0, 0, 0}, "test:rail");
    EXPECT_TRUE(c().is_rail({0, 0, 0}, reg().connect_to_raillike("rail")));
    EXPECT_EQ(c().railparams.at("test:rail").acceleration, 1);
}

TEST_F(RailsTest, IsRailReadsTheRailKind) {
    rail({0, 0, 0});
    g.fill({1, 0, 0}, {1, 0, 0}, "tnt:gunpowder");
    const int rail_number = reg().connect_to_raillike("rail");
    EXPECT_TRUE(c().is_rail({0, 0, 0}));
    EXPECT_TRUE(c().is_rail({0, 0, 0}, rail_number));
    EXPECT_FALSE(c().is_rail({0, 0, 0}, 0));
    EXPECT_FALSE(c().is_rail({0, 0, 0}, reg().connect_to_raillike("gunpowder")));
    // Gunpowder draws like a rail but was not registered as one.
    EXPECT_FALSE(c().is_rail({1, 0, 0}));
    EXPECT_FALSE(c().is_rail({2, 0, 0}));
    EXPECT_FALSE(c().is_rail({0, 500, 0}));  // not loaded
}

TEST_F(RailsTest, VelocityToDirAndSign) {
    struct Case {
        Vec3 v;
        RailDir dir;
    };
    for (Case k : {Case{{2, 0, 1}, {1, 0, 0}},
                   {{-2, 1, 1}, {-1, 1, 0}},
                   {{0.5, -3, -1}, {0, -1, -1}},
                   {{1, 0, 1}, {0, 0, 1}},  // a tie goes to z
                   {{0, 0, 0}, {0, 0, 0}}})
        EXPECT_EQ(c().velocity_to_dir(k.v), k.dir) << vec_to_string(k.v);
    EXPECT_EQ(Carts::get_sign(-0.1), -1);
    EXPECT_EQ(Carts::get_sign(3), 1);
    EXPECT_EQ(Carts::get_sign(0), 0);
}

// A short track on the flat floor: a straight run along +x from x = -3 that climbs a slope
// at x = 1..2 and runs on at height 2; a curve turning +z at x = 4.
class TrackTest : public RailsTest {
protected:
    TrackTest() {
        rails({-3, 0, 0}, {0, 0, 0});
        g.fill({1, 0, 0}, {2, 0, 0}, "default:stone");
        g.fill({2, 1, 0}, {2, 1, 0}, "default:stone");
        rail({1, 1, 0});
        rail({2, 2, 0});
        g.fill({3, 0, 0}, {4, 1, 0}, "default:stone");
        rails({3, 2, 0}, {4, 2, 0});
        rails({4, 2, 1}, {4, 2, 3});
    }
    RailDir dir(Vec3 at, RailDir d, const PlayerControls* ctrl = nullptr, int sw = 0) {
        return c().get_rail_direction(at, d, ctrl, sw, std::nullopt).dir;
    }
};

TEST_F(TrackTest, TheRailContinuesLevelUpDownAndRound) {
    struct Case {
        Vec3 at;
        RailDir travel, expect;
    };
    for (Case k : {
             Case{{-2, 0, 0}, {1, 0, 0}, {1, 0, 0}},    // straight on
             Case{{-2.4, 0, 0.3}, {1, 0, 0}, {1, 0, 0}},  // from anywhere in the cell
             Case{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},     // onto the slope
             Case{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}},     // up the slope
             Case{{2, 2, 0}, {1, 1, 0}, {1, 0, 0}},     // over the top
             Case{{4, 2, 0}, {1, 0, 0}, {0, 0, 1}},     // the curve
             Case{{4, 2, 1}, {0, 0, -1}, {0, 0, -1}},
             Case{{4, 2, 0}, {0, 0, -1}, {-1, 0, 0}},   // the curve the other way
             Case{{3, 2, 0}, {-1, 0, 0}, {-1, 0, 0}},
             Case{{2, 2, 0}, {-1, 0, 0}, {-1, -1, 0}},  // down the slope
             Case{{1, 1, 0}, {-1, -1, 0}, {-1, -1, 0}},
             Case{{0, 0, 0}, {-1, -1, 0}, {-1, 0, 0}},  // level again at the foot
             Case{{-3, 0, 0}, {-1, 0, 0}, {0, 0, 0}},   // the end of the line
             Case{{4, 2, 3}, {0, 0, 1}, {0, 0, 0}},
             Case{{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}},    // no direction
             Case{{-2, 5, 0}, {1, 0, 0}, {0, 0, 0}},    // no rail around
         })
        EXPECT_EQ(dir(k.at, k.travel), k.expect)
            << vec_to_string(k.at) << " going " << vec_to_string(k.travel);
    // Another rail kind: nothing continues.
    EXPECT_EQ(c().get_rail_direction({-2, 0, 0}, {1, 0, 0}, nullptr, 0, 99).dir, RailDir{});
}

TEST_F(TrackTest, KeysChooseTheBranchOncePerPress) {
    // A crossing at (-1, 0, 0): branches to +z (left going +x) and -z (right).
    rail({-1, 0, 1});
    rail({-1, 0, -1});
    PlayerControls none, left, right, both;
    left.left = true;
    right.right = true;
    both.left = both.right = true;
    struct Case {
        const PlayerControls* keys;
        int old_switch;
        RailDir expect;
        int switch_value;
    };
    for (Case k : {Case{nullptr, 0, {1, 0, 0}, 0},
                   Case{&none, 1, {1, 0, 0}, 0},  // a released key frees the switch
                   Case{&left, 0, {0, 0, 1}, 1},
                   Case{&right, 0, {0, 0, -1}, 2},
                   Case{&both, 0, {0, 0, 1}, 1},
                   Case{&left, 1, {1, 0, 0}, 1},   // taken already: straight on, still held
                   Case{&right, 2, {1, 0, 0}, 2},
                   Case{&left, 2, {0, 0, 1}, 1}}) {
        const carts::RailTurn t =
            c().get_rail_direction({-1, 0, 0}, {1, 0, 0}, k.keys, k.old_switch, std::nullopt);
        EXPECT_EQ(t.dir, k.expect) << k.old_switch;
        EXPECT_EQ(t.switch_value, k.switch_value) << k.old_switch;
    }
    // A key with no branch its way leaves the cart straight on and the key untaken.
    const carts::RailTurn t =
        c().get_rail_direction({-2, 0, 0}, {1, 0, 0}, &left, 0, std::nullopt);
    EXPECT_EQ(t.dir, RailDir(1, 0, 0));
    EXPECT_EQ(t.switch_value, 0);
}

TEST_F(TrackTest, ThePathCorrectionFollowsTheRailsUpToItsBound) {
    // Where the rails lead: nothing to correct.
    EXPECT_FALSE(c().pathfinder({-1.4, 0, 0}, {-2, 0, 0}, {1, 0, 0}, 0.7, nullptr, 0,
                                std::nullopt));
    EXPECT_FALSE(c().pathfinder({1, 1, 0}, {-1, 0, 0}, {1, 0, 0}, 2.2, nullptr, 0,
                                std::nullopt));
    // Straight through the curve and off the rails: put back on them, at most three cells
    // along, facing the way they run there.
    auto fix = c().pathfinder({9, 2, 0}, {3, 2, 0}, {1, 0, 0}, 6, nullptr, 0, std::nullopt);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->pos, Vec3(4, 2, 2));
    EXPECT_EQ(fix->dir, RailDir(0, 0, 1));
    // A short step is corrected no further than it went.
    fix = c().pathfinder({4.6, 2, 0}, {3, 2, 0}, {1, 0, 0}, 0.6, nullptr, 0, std::nullopt);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->pos, Vec3(4, 2, 0));
    EXPECT_EQ(fix->dir, RailDir(1, 0, 0));
    // The end of the line stops the walk at the last rail.
    fix = c().pathfinder({-5, 0, 0}, {-2, 0, 0}, {-1, 0, 0}, 3, nullptr, 0, std::nullopt);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->pos, Vec3(-3, 0, 0));
    // A smaller bound shortens every correction.
    c().path_distance_max = 1;
    fix = c().pathfinder({9, 2, 0}, {3, 2, 0}, {1, 0, 0}, 6, nullptr, 0, std::nullopt);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->pos, Vec3(4, 2, 0));
}

}  // namespace
}  // namespace tessera
