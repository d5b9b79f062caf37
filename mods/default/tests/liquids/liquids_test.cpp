/*
 * Checks the default package's liquids, first as data and then in motion. The catalogue tests
 * compare each registered node with a row of one table and check that source and flowing kinds
 * name each other. The flow and harm tests put liquids into a Sandbox, step the clock and look at
 * what the engine makes of range, renewal, viscosity, damage and drowning. Flow is tested on a
 * stone floor that must be laid before the liquid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/tests/terrain/sandbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;
using default_test::Sandbox;

using default_test::node;

// --- the catalogue ----------------------------------------------------------------------

struct LiquidCase {
    const char* name;
    const char* description;
    bool source;
    const char* still;  // flowing kinds' block image
    // Image of both animated faces. A source has them as its tiles, a flowing kind as its special
    // tiles.
    const char* animated;
    // Length of one animation round, in seconds.
    double cycle;
    int waving;
    int alpha;  // 255: opaque
    int viscosity;
    // Whether a gap between two sources turns into a source itself; the flow test below shows both
    // outcomes.
    bool renewable;
    int range;
    const char* tint;  // "#RRGGBBAA"
    Groups groups;
    // False expects a default-constructed NodeSounds, as for lava.
    bool water_sounds;
    int light;
    int damage;
};

const char* const WS = "default:water_source";
const char* const WF = "default:water_flowing";
const char* const RS = "default:river_water_source";
const char* const RF = "default:river_water_flowing";
const char* const LS = "default:lava_source";
const char* const LF = "default:lava_flowing";

// Builds the table anew on each call. A flowing kind copies its source's groups and adds one that
// keeps it out of the creative inventory, so a change to the shared groups reaches both.
std::vector<LiquidCase> liquid_cases() {
    const Groups water = {{"water", 3}, {"liquid", 3}, {"cools_lava", 1}};
    Groups water_f = water;
    water_f["not_in_creative_inventory"] = 1;
    const Groups lava = {{"lava", 3}, {"liquid", 2}, {"igniter", 1}};
    Groups lava_f = lava;
    lava_f["not_in_creative_inventory"] = 1;
    // clang-format off
    return {
        {WS, "Water Source", true, nullptr, "default_water_source_animated.png", 2.0, 3, 191, 1,
         true, 8, "#1E3C5A67", water, true, 0, 0},
        {WF, "Flowing Water", false, "default_water.png", "default_water_flowing_animated.png",
         0.5, 3, 191, 1, true, 8, "#1E3C5A67", water_f, true, 0, 0},
        {RS, "River Water Source", true, nullptr, "default_river_water_source_animated.png", 2.0,
         0, 160, 1, false, 2, "#1E4C5A67", water, true, 0, 0},
        {RF, "Flowing River Water", false, "default_river_water.png",
         "default_river_water_flowing_animated.png", 0.5, 0, 160, 1, false, 2, "#1E4C5A67",
         water_f, true, 0, 0},
        {LS, "Lava Source", true, nullptr, "default_lava_source_animated.png", 3.0, 0, 255, 7,
         false, 8, "#FF4000BF", lava, false, 13, 8},
        {LF, "Flowing Lava", false, "default_lava.png", "default_lava_flowing_animated.png", 3.3,
         0, 255, 7, false, 8, "#FF4000BF", lava_f, false, 13, 8},
    };
    // clang-format on
}

// Backface culling is the opposite of being seen from both sides, hence the negation. The frames
// are 16 by 16 for every liquid; name and cycle vary.
void expect_animated(const Tile& t, const char* name, double cycle, bool both_sides) {
    EXPECT_EQ(t.name, name);
    EXPECT_EQ(t.backface_culling, !both_sides);
    EXPECT_EQ(t.animation_frame_width, 16);
    EXPECT_EQ(t.animation_frame_height, 16);
    EXPECT_DOUBLE_EQ(t.animation_length, cycle);
}

TEST(LiquidCatalogue, EveryLiquidHasTheFieldsOfItsRow) {
    TestGame g({.packages = {"default"}});
    for (const LiquidCase& c : liquid_cases()) {
        SCOPED_TRACE(c.name);
        const NodeDef& def = node(g, c.name);
        EXPECT_EQ(def.description, c.description);
        EXPECT_EQ(def.drawtype, c.source ? "liquid" : "flowingliquid");
        EXPECT_EQ(def.liquidtype, c.source ? LiquidType::Source : LiquidType::Flowing);
        EXPECT_EQ(def.paramtype2, c.source ? "" : "flowingliquid");
        // Surface from both sides first, then the body from outside.
        const std::vector<Tile>& faces = c.source ? def.tiles : def.special_tiles;
        // The size is checked before the two faces are read by index.
        ASSERT_EQ(faces.size(), 2u);
        expect_animated(faces[0], c.animated, c.cycle, true);
        expect_animated(faces[1], c.animated, c.cycle, false);
        if (!c.source) {
            ASSERT_EQ(def.tiles.size(), 1u);
            EXPECT_EQ(def.tiles[0].name, c.still);
            // Length 0 means that the block image of a flowing kind stands still.
            EXPECT_EQ(def.tiles[0].animation_length, 0);
        }
        EXPECT_EQ(def.waving, c.waving);
        // Water with 191 and river water with 160 are blended; lava with 255 is opaque.
        EXPECT_EQ(def.use_texture_alpha, c.alpha < 255 ? "blend" : "opaque");
        EXPECT_EQ(def.alpha, c.alpha);
        EXPECT_EQ(def.liquid_viscosity, c.viscosity);
        EXPECT_EQ(def.liquid_renewable, c.renewable);
        EXPECT_EQ(def.liquid_range, c.range);
        EXPECT_EQ(def.post_effect_color, c.tint);
        EXPECT_EQ(def.groups, c.groups);
        EXPECT_EQ(def.sounds, c.water_sounds ? node_sound_water_defaults() : NodeSounds{});
        EXPECT_EQ(def.light_source, c.light);
        EXPECT_EQ(def.damage_per_second, c.damage);
        EXPECT_EQ(def.drowning, 1);
        EXPECT_EQ(def.paramtype, "light");
        EXPECT_FALSE(def.walkable);
        EXPECT_FALSE(def.pointable);
        EXPECT_FALSE(def.diggable);
        EXPECT_TRUE(def.buildable_to);
        EXPECT_FALSE(def.is_ground_content);
        EXPECT_EQ(def.drop.kind, DropSpec::Kind::Simple);
        EXPECT_EQ(def.drop.simple, "");
    }
}

TEST(LiquidCatalogue, EachLiquidNamesItsTwoTwins) {
    TestGame g({.packages = {"default"}});
    const std::pair<const char*, const char*> pairs[] = {{WS, WF}, {RS, RF}, {LS, LF}};
    for (const auto& [source, flowing] : pairs) {
        // Both kinds carry the full pair, so each also names itself: the source has itself as its
        // source, the flowing kind itself as its flowing form.
        for (const char* name : {source, flowing}) {
            EXPECT_EQ(node(g, name).liquid_alternative_source, source) << name;
            EXPECT_EQ(node(g, name).liquid_alternative_flowing, flowing) << name;
        }
    }
    // Ties the 13 from the table to the constant: LIGHT_MAX is 14 and lava stays one below it.
    EXPECT_EQ(node(g, LS).light_source, Default::LIGHT_MAX - 1);
}

// --- what the platform makes of the fields ------------------------------------------------

// A stone floor under the row y = 0 from x -12 to 12.
void floor(Sandbox& b) {
    // The floor reaches 12 cells each way, so water with a range of 8 still has floor under the
    // cell at 9 where it must have stopped.
    b.g.fill({-12, -1, -2}, {12, -1, 2}, "default:stone");
}

TEST(LiquidFlow, RiverWaterReachesTwoCellsAndWaterItsDefaultRange) {
    struct Case {
        const char* source;
        const char* flowing;
        int reach;
    };
    for (const Case& c : {Case{RS, RF, 2}, Case{WS, WF, 8}}) {
        SCOPED_TRACE(c.source);
        Sandbox b;
        floor(b);
        b.put({0, 0, 0}, c.source);
        // A minute gives the liquid ample time to settle before its edge is measured.
        b.g.step(1.0, 60);
        for (int x = 1; x <= c.reach; ++x) EXPECT_EQ(b.at({x, 0, 0}), c.flowing) << x;
        // The first cell past the reach must be empty on both sides: for river water x 1 and 2 are
        // flowing, 3 and -3 are air.
        EXPECT_EQ(b.at({c.reach + 1, 0, 0}), "air");
        EXPECT_EQ(b.at({-c.reach - 1, 0, 0}), "air");
    }
}

TEST(LiquidFlow, TwoWaterSourcesFillTheGapButRiverWaterNeverRenews) {
    struct Case {
        const char* source;
        const char* gap_becomes;
    };
    for (const Case& c : {Case{WS, WS}, Case{RS, RF}}) {
        SCOPED_TRACE(c.source);
        Sandbox b;
        floor(b);
        b.put({0, 0, 0}, c.source);
        b.put({2, 0, 0}, c.source);
        b.g.step(1.0, 30);
        // The cell at x 1 touches both sources. Renewable water makes it a third source, while
        // river water merely flows into it.
        EXPECT_EQ(b.at({1, 0, 0}), c.gap_becomes);
    }
}

TEST(LiquidFlow, LavaMovesOnlyEverySeventhStep) {
    Sandbox b;
    floor(b);
    // Taken before any liquid is placed, so that this special step is used up and cannot move the
    // lava early.
    b.g.step(0.1);  // the very first liquid step moves every kind
    b.put({-5, 0, 0}, WS);
    b.put({5, 0, 0}, LS);
    // Two steps are enough for water, with viscosity 1, to enter the next cell, but too few for
    // lava, with viscosity 7.
    b.g.step(0.1, 2);
    EXPECT_EQ(b.at({-4, 0, 0}), WF);
    EXPECT_EQ(b.at({4, 0, 0}), "air");
    // 12 more steps make 14 since the liquids were placed, so at least one seventh step lies among
    // them.
    b.g.step(0.1, 12);
    EXPECT_EQ(b.at({4, 0, 0}), LF);
}

TEST(LiquidHarm, LavaBurnsEightPerSecondAndWaterOnlyDrownsOnceBreathIsGone) {
    struct Case {
        const char* liquid;
        int breath;
        int hp_lost;
        int breath_after;
    };
    const Case cases[] = {
        {LS, 5, 8, 4},  // the head is in lava too, which drowns as well
        {WS, 5, 0, 4}, {RS, 5, 0, 4}, {WS, 0, 1, 0}, {RS, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.liquid + std::string(" breath ") + std::to_string(c.breath));
        Sandbox b;
        b.g.fill({-2, -1, -2}, {2, -1, 2}, "default:stone");
        // Three layers of liquid cover the player from feet to head, so both contact damage and
        // loss of breath apply.
        b.g.fill({-2, 0, -2}, {2, 2, 2}, c.liquid);
        // The floor cells at y -1 end at -0.5, so the player stands on the stone and does not sink
        // during the step.
        b.p.set_pos(Vec3(0, -0.5, 0));
        b.p.set_breath(c.breath);
        const int hp = b.p.get_hp();
        // One second costs one breath: 5 becomes 4 without harm. With no breath left the drowning
        // value of 1 is taken from health instead. Lava adds its 8 at once, whatever the breath.
        b.g.step(1.0);
        // Health is compared with the value read before the step, so the test does not depend on
        // the player's full health.
        EXPECT_EQ(b.p.get_hp(), hp - c.hp_lost);
        EXPECT_EQ(b.p.get_breath(), c.breath_after);
    }
}

}  // namespace
}  // namespace tessera
