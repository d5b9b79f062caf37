// The building operations on hand-built fixtures: the guarded write, the ground and floor
// tests, the cube carver, the dirt room, floor fills, support frames, pillars and chests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/world/node_meta.h"
#include "mods/MAPGEN/wrx_railcorridors/tests/corridors_fixture.h"

namespace tessera::wrx_railcorridors {
namespace {

constexpr Pos P{0, 0, 0};

TEST_F(Corridors, GuardedWriteReplacesGroundAndLightThingsButNeverBuiltOrLiquidCells) {
    struct Case {
        const char* target;
        bool replaced;
        bool rail_allowed;  // can_replace_rail
    };
    const Case cases[] = {
        {"air", true, false},
        {"default:stone", true, false},
        {"default:dirt", true, false},
        {"default:sand", true, false},
        {"mobs:cobweb", true, false},
        {"default:torch", true, false},
        {"default:torch_wall", true, false},
        {"default:water_source", false, false},
        {"default:water_flowing", false, false},
        {"default:lava_source", false, false},
        {"default:wood", false, false},
        {"default:junglewood", false, false},
        {"default:fence_wood", false, false},
        {"default:chest", false, false},
        {"default:cobble", false, false},
        {"carts:rail", false, false},
        {"carts:rail", true, true},
    };
    for (const Case& c : cases) {
        stone({-2, -2, -2}, {2, 2, 2});
        set(P, c.target);
        EXPECT_EQ(rc().SetNodeIfCanBuild(P, Node{"default:gravel"}, false, c.rail_allowed),
                  c.replaced)
            << c.target;
        EXPECT_EQ(at(P), c.replaced ? "default:gravel" : c.target) << c.target;
    }
    // Cells that are not generated, and blocks of a kind no longer registered.
    EXPECT_FALSE(rc().SetNodeIfCanBuild({0, 200, 0}, Node{"default:gravel"}));
    EXPECT_EQ(at({0, 200, 0}), "ignore");
    world().set_raw(P, MapNode{CONTENT_UNKNOWN});
    EXPECT_FALSE(rc().SetNodeIfCanBuild(P, Node{"default:gravel"}));
    EXPECT_EQ(world().get_raw(P).id, CONTENT_UNKNOWN);
}

TEST_F(Corridors, GuardedWriteWithTheCheckAboveSparesWhatRestsOnTheCell) {
    struct Case {
        const char* above;
        bool written;
    };
    const Case cases[] = {
        {"air", true},
        {"default:stone", true},
        {"mobs:cobweb", true},
        {"default:torch", false},
        {"carts:rail", false},
        {"default:water_source", false},
        {"default:lava_source", false},
    };
    for (const Case& c : cases) {
        stone({-2, -2, -2}, {2, 2, 2});
        set(P.above(), c.above);
        EXPECT_EQ(rc().SetNodeIfCanBuild(P, Node{"air"}, true), c.written) << c.above;
        EXPECT_EQ(at(P), c.written ? "air" : "default:stone") << c.above;
    }
    // The top of the generated chunk: "ignore" above refuses.
    stone({-2, 45, -2}, {2, 47, 2});
    EXPECT_FALSE(rc().SetNodeIfCanBuild({0, 47, 0}, Node{"air"}, true));
}

// A stone box with one water cell, a torch on the floor and a column of sand, built by hand.
class Fixture : public Corridors {
protected:
    Fixture() {
        stone({-8, -8, -8}, {8, 8, 8});
        tg.fill({-6, 0, -6}, {6, 4, 6}, "air");  // a hollow with its floor at -1
        set({2, 0, 0}, "default:water_source");
        set({-2, 0, 0}, "default:torch", 1);
        tg.fill({0, -4, 3}, {0, -1, 3}, "default:sand");
    }
};

TEST_F(Fixture, GroundRailSurfaceAndPlatformTests) {
    EXPECT_TRUE(rc().IsGround({0, -1, 0}));
    EXPECT_TRUE(rc().IsGround({0, -1, 3}));  // sand is firm until it falls
    EXPECT_FALSE(rc().IsGround({0, 0, 0}));  // air
    EXPECT_FALSE(rc().IsGround({2, 0, 0}));  // water
    EXPECT_FALSE(rc().IsGround({-2, 0, 0}));
    EXPECT_FALSE(rc().IsGround({0, 100, 0}));  // ignore
    set({4, -1, 4}, "default:wood");
    EXPECT_FALSE(rc().IsGround({4, -1, 4}));  // a plank is not ground content

    EXPECT_TRUE(rc().IsRailSurface({0, -1, 0}));
    EXPECT_TRUE(rc().IsRailSurface({4, -1, 4}));
    NodeDef slab;
    slab.name = "test:slab";
    slab.drawtype = "nodebox";
    slab.node_box.type = "fixed";
    slab.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}};
    tg.define_node(std::move(slab));
    set({-4, -1, 4}, "test:slab");
    EXPECT_FALSE(rc().IsRailSurface({-4, -1, 4}));  // not a full cube
    EXPECT_FALSE(rc().IsRailSurface({2, 0, 0}));
    set({0, 1, 0}, "carts:rail");
    EXPECT_FALSE(rc().IsRailSurface({0, -1, 0}));  // a rail already lies above the rail cell

    struct Case {
        Pos pos;
        bool needs, falling;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, false},   // stone below
        {{0, 0, 3}, true, true},     // sand below
        {{0, 2, 1}, true, false},    // air below and under that
        {{3, 100, 3}, false, false},  // ignore below
        {{2, 1, 0}, false, false},   // water below
    };
    for (const Case& c : cases) {
        const auto [needs, falling] = rc().NeedsPlatform(c.pos);
        EXPECT_EQ(needs, c.needs) << pos_to_string(c.pos);
        EXPECT_EQ(falling, c.falling) << pos_to_string(c.pos);
    }
    // The dirt exception: air over dirt needs no fill.
    set({1, -1, 1}, "default:dirt");
    EXPECT_FALSE(rc().NeedsPlatform({1, 1, 1}).first);
}

TEST_F(Fixture, FloorFillPutsDirtOverSandAndPlanksOverAir) {
    rc().Platform({0, 0, 3}, 0, "default:wood");  // over the sand column
    EXPECT_EQ(at({0, -1, 3}), "default:dirt");
    rc().Platform({4, 1, 4}, 0, "default:wood");
    EXPECT_EQ(at({4, 0, 4}), "default:wood");
}

TEST_F(Fixture, CubeCarvingStopsAtWaterAndTakesATorchButNotItsSupport) {
    EXPECT_FALSE(rc().Cube({2, 0, 0}, 1, Node{"air"}));
    EXPECT_EQ(at({2, 0, 0}), "default:water_source");
    EXPECT_EQ(at({3, -1, 0}), "air");  // the rest is carved all the same

    // The torch goes; the cell under it is kept, so the cube is not whole.
    EXPECT_FALSE(rc().Cube({-2, 0, 0}, 1, Node{"air"}));
    EXPECT_EQ(at({-2, 0, 0}), "air");
    EXPECT_EQ(at({-2, -1, 0}), "default:stone");
    EXPECT_EQ(at({-1, -1, 0}), "air");

    // A torch on top of the cube keeps the top cell under it, and the cube is not whole.
    stone({-7, -7, -7}, {-3, -3, -3});
    set({-5, -2, -5}, "default:torch", 1);
    EXPECT_FALSE(rc().Cube({-5, -4, -5}, 1, Node{"air"}));
    EXPECT_EQ(at({-5, -3, -5}), "default:stone");
    EXPECT_EQ(at({-4, -3, -5}), "air");
}

TEST_F(Corridors, CubeCutsTheSystemsOwnPlanksOnlyUnderSolidBlocksWithTheirTorches) {
    stone({-4, -4, -4}, {4, 4, 4});
    // A plank on a centre plane with stone on it, a wall torch hanging on it outside.
    set({1, 1, 0}, "default:wood");
    set({2, 1, 0}, "default:torch_wall", 3);
    EXPECT_TRUE(rc().Cube({0, 0, 0}, 1, Node{"air"}, false, "default:wood",
                          "default:fence_wood"));
    EXPECT_EQ(at({1, 1, 0}), "air");
    EXPECT_EQ(at({2, 1, 0}), "air");
    // With another plank on it, the plank stays and the cube is not whole.
    stone({-4, -4, -4}, {4, 4, 4});
    set({0, 1, 0}, "default:wood");
    set({0, 2, 0}, "default:wood");
    EXPECT_FALSE(rc().Cube({0, 0, 0}, 1, Node{"air"}, false, "default:wood",
                           "default:fence_wood"));
    EXPECT_EQ(at({0, 1, 0}), "default:wood");
    // Posts on a centre plane go; off the planes, and without the names, they are kept.
    stone({-4, -4, -4}, {4, 4, 4});
    set({0, 0, 1}, "default:fence_wood");
    set({1, 0, 1}, "default:fence_wood");
    EXPECT_FALSE(rc().Cube({0, 0, 0}, 1, Node{"air"}, false, "default:wood",
                           "default:fence_wood"));
    EXPECT_EQ(at({0, 0, 1}), "air");
    EXPECT_EQ(at({1, 0, 1}), "default:fence_wood");
    set({0, 0, 1}, "default:fence_wood");
    EXPECT_FALSE(rc().Cube({0, 0, 0}, 1, Node{"air"}));
    EXPECT_EQ(at({0, 0, 1}), "default:fence_wood");
}

TEST_F(Corridors, DirtRoomModes) {
    // Mode 1: a dirt shell around a hollow.
    stone({-8, -8, -8}, {8, 12, 8});
    rc().DirtRoom({0, 0, 0}, 3, 4, 1, 0);
    EXPECT_EQ(at({0, 0, 0}), "default:dirt");
    EXPECT_EQ(at({3, 2, 0}), "default:dirt");
    EXPECT_EQ(at({0, 5, 0}), "default:dirt");
    EXPECT_EQ(at({2, 4, 2}), "air");
    EXPECT_EQ(at({0, 6, 0}), "default:stone");
    ASSERT_TRUE(rc().dirt_room_coords);
    EXPECT_EQ(rc().dirt_room_coords->min, (Pos{-3, 0, -3}));
    EXPECT_EQ(rc().dirt_room_coords->max, (Pos{3, 5, 3}));
    EXPECT_TRUE(rc().IsInDirtRoom({3, 5, -3}));
    EXPECT_FALSE(rc().IsInDirtRoom({4, 5, -3}));

    // Mode 2: rock walls; the ceiling turns to dirt only where sand lay.
    stone({-8, -8, -8}, {8, 12, 8});
    set({1, 5, 1}, "default:sand");
    rc().DirtRoom({0, 0, 0}, 3, 4, 2, 0);
    EXPECT_EQ(at({0, 0, 0}), "default:dirt");
    EXPECT_EQ(at({3, 2, 0}), "default:stone");
    EXPECT_EQ(at({0, 5, 0}), "default:stone");
    EXPECT_EQ(at({1, 5, 1}), "default:dirt");
    EXPECT_EQ(at({0, 3, 0}), "air");
}

TEST_F(Corridors, SupportFrameAndItsTorches) {
    // A corridor along z with rock around it: posts, planks and two wall torches.
    stone({-4, -4, -4}, {4, 4, 4});
    tg.fill({-1, -1, -1}, {1, 1, 1}, "air");
    rc().WoodSupport({0, 0, 0}, "default:wood", "default:fence_wood", true, {1, 0}, {5, 4});
    for (int x : {-1, 1}) {
        EXPECT_EQ(at({x, -1, 0}), "default:fence_wood");
        EXPECT_EQ(at({x, 0, 0}), "default:fence_wood");
        EXPECT_EQ(at({x, 1, 0}), "default:wood");
        EXPECT_EQ(at({x, -2, 0}), "default:stone");  // the floor holds: no extra posts
    }
    EXPECT_EQ(at({0, 1, 0}), "default:wood");
    EXPECT_EQ(at({0, 1, 1}), "default:torch_wall");
    EXPECT_EQ(world().get_node({0, 1, 1}).param2, 5);
    EXPECT_EQ(world().get_node({0, 1, -1}).param2, 4);

    // A first side post refused (water there): that side stays empty, no middle plank, no
    // torches; the other side is built.
    stone({-4, -4, -4}, {4, 4, 4});
    tg.fill({-1, -2, -1}, {1, 1, 1}, "air");
    set({1, -1, 0}, "default:water_source");
    rc().WoodSupport({0, 0, 0}, "default:wood", "default:fence_wood", true, {1, 0}, {5, 4});
    EXPECT_EQ(at({1, 0, 0}), "air");
    EXPECT_EQ(at({1, 1, 0}), "air");
    EXPECT_EQ(at({0, 1, 0}), "air");
    EXPECT_EQ(at({0, 1, 1}), "air");
    EXPECT_EQ(at({-1, 1, 0}), "default:wood");
    EXPECT_EQ(at({-1, -2, 0}), "default:fence_wood");  // air under the track: an extra post

    // Open space above: floor torches only.
    stone({-4, -4, -4}, {4, -2, 4});
    tg.fill({-4, -1, -4}, {4, 4, 4}, "air");
    rc().WoodSupport({0, 0, 0}, "default:wood", "default:fence_wood", true, {0, 1}, {3, 2});
    EXPECT_EQ(at({0, -1, 1}), "default:torch");
    EXPECT_EQ(world().get_node({0, -1, 1}).param2, 1);
    EXPECT_EQ(at({0, -1, -1}), "default:torch");
    EXPECT_EQ(at({0, 1, 0}), "air");
}

TEST_F(Corridors, PillarsReplaceRailsButChestsAndWaterStay) {
    stone({-4, -4, -4}, {4, 4, 4});
    set({1, 0, 1}, "carts:rail");
    set({-1, 1, 1}, "default:chest");
    rc().WoodBulk({0, 0, 0}, 4, "default:wood");
    EXPECT_EQ(at({1, 0, 1}), "default:wood");
    EXPECT_EQ(at({-1, 1, 1}), "default:chest");
    EXPECT_EQ(tg.server().world().find_nodes_in_area({-1, 0, -1}, {1, 3, 1}, {"default:wood"})
                  .size(),
              15u);
}

TEST_F(Corridors, ChestsAreFilledOnlyWhenPlacedAndRailsOnlyOnFloors) {
    stone({-4, -4, -4}, {4, 4, 4});
    int draws = 0;
    rc().get_default_treasure = [&](RandomGenerator&) {
        ++draws;
        return std::string(draws == 3 ? "default:torch 5" : "");
    };
    set({1, 0, 0}, "default:water_source");
    rc().PlaceChest({1, 0, 0}, 1);
    set({2, 0, 0}, "default:wood");
    rc().PlaceChest({2, 0, 0}, 1);
    EXPECT_EQ(draws, 0);
    rc().PlaceChest({0, 0, 0}, 3);
    EXPECT_EQ(at({0, 0, 0}), "default:chest");
    EXPECT_EQ(world().get_node({0, 0, 0}).param2, 3);
    EXPECT_EQ(draws, WrxRailcorridors::CHEST_SLOTS);
    EXPECT_EQ(world().get_meta({0, 0, 0}).inventory().get_stack("main", 2).to_string(),
              "default:torch 5");

    // A system of damage d leaves out the rails whose draw (0..100) is not above d.
    stone({-4, -4, -4}, {4, 4, 4});
    int laid = 0;
    for (int i = 0; i < 2000; ++i) {
        set({0, 0, 0}, "air");
        laid += rc().PlaceRail({0, 0, 0}, 50) ? 1 : 0;
    }
    EXPECT_NEAR(laid / 2000.0, 50.0 / 101.0, 0.04);
}

TEST_F(Corridors, CobwebsNeedSupportUnlessAtRailLevel) {
    tg.fill({-4, -4, -4}, {4, 4, 4}, "air");
    EXPECT_FALSE(rc().TryPlaceCobweb({0, 1, 0}, true, {1, 0, 0}));
    EXPECT_TRUE(rc().TryPlaceCobweb({0, 1, 0}, false, {1, 0, 0}));
    set({0, 2, 1}, "default:stone");
    EXPECT_TRUE(rc().TryPlaceCobweb({0, 2, 0}, true, {0, 0, 1}));
    EXPECT_EQ(at({0, 2, 0}), "mobs:cobweb");
}

}  // namespace
}  // namespace tessera::wrx_railcorridors
