/*
 * Checks the wall kinds in small games that load only the default and walls packages. The arm
 * tests place neighbours in the world, let connected_sides turn them into a bit mask, and compare
 * the boxes that shape_boxes yields for that mask. Drawn and collision boxes are checked apart,
 * because the tall-fence setting may change only the second. The remaining tests cover the recipe,
 * registration under another package's prefix, and moss turning one wall into another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/walls/walls.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Boxes = std::vector<Box>;

// A box holds its low corner and then its high corner, so index 4 is the upper y. The start of -1
// lies below the cell's floor at -0.5, so a box within the cell replaces it, and an empty list
// gives -1.
double top_of(const Boxes& boxes) {
    double top = -1;
    for (const Box& b : boxes) top = std::max(top, b[4]);
    return top;
}

struct WallsTest : ::testing::Test {
    World& w() { return g.server().world(); }
    // Dereferences the lookup without a check, so the name must be registered; a test for an
    // absent name has to ask the registry itself.
    const NodeDef& def(const std::string& name) { return *g.server().registry().find_node(name); }
    uint8_t sides_at(Pos pos) { return connected_sides(w(), pos, w().def_at(pos)); }

    TestGame g{{.packages = {"default", "walls"}}};
};

TEST_F(WallsTest, TheGameWallsAndTheirRecipe) {
    struct Row {
        const char* name;
        const char* description;
        const char* material;
    };
    for (const Row& r : {Row{"walls:cobble", "Cobblestone Wall", "default:cobble"},
                         Row{"walls:mossycobble", "Mossy Cobblestone Wall", "default:mossycobble"},
                         Row{"walls:desertcobble", "Desert Cobblestone Wall",
                             "default:desert_cobble"}}) {
        const NodeDef& d = def(r.name);
        EXPECT_EQ(d.description, r.description);
        EXPECT_EQ(d.groups, (Groups{{"cracky", 3}, {"wall", 1}, {"stone", 2}})) << r.name;
        EXPECT_EQ(d.sounds, default_::node_sound_stone_defaults());
        EXPECT_FALSE(d.is_ground_content);
        EXPECT_EQ(d.paramtype2, "");
        const std::string m = r.material;
        // The material in the lower two rows, in any of the grid's columns they fill.
        EXPECT_EQ(g.craft({{}, {m, m, m}, {m, m, m}}).item, ItemStack(r.name, 6));
    }
}

TEST_F(WallsTest, ArmsGrowTowardWallsStoneAndFencesOnly) {
    g.arena("default:dirt", 3);
    const Pos at{0, 0, 0};
    w().set_node(at, Node{"walls:cobble"});
    w().set_node({1, 0, 0}, Node{"default:stone"});          // +x: group stone
    w().set_node({0, 0, -1}, Node{"default:fence_wood"});    // -z: group fence
    w().set_node({-1, 0, 0}, Node{"walls:desertcobble"});    // -x: group wall
    w().set_node({0, 0, 1}, Node{"default:glass"});          // +z: none of the three
    // The glass at +z leaves CONNECT_BACK out of the mask, which shows that a solid-looking
    // neighbour is not enough to grow an arm.
    EXPECT_EQ(sides_at(at), CONNECT_RIGHT | CONNECT_FRONT | CONNECT_LEFT);

    // Boxes come with the post first, then the arms in the order front, left, back, right. With no
    // back arm here, index 3 is the right arm, and the size assertion keeps that index within the
    // list.
    const Boxes drawn = shape_boxes(def("walls:cobble").node_box, sides_at(at));
    ASSERT_EQ(drawn.size(), 4u);  // the post and three arms
    // The drawn arm toward +x: 6/16 wide, 1/8 below the post's top.
    EXPECT_EQ(drawn[3], (Box{0.25, -0.5, -3.0 / 16, 0.5, 3.0 / 8, 3.0 / 16}));
    // The colliding arm is as wide as the post, 0.25 to each side against 3/16 for the drawn one,
    // and reaches the post's top at 0.5.
    const Boxes solid = shape_boxes(def("walls:cobble").collision_box, sides_at(at));
    ASSERT_EQ(solid.size(), 4u);
    EXPECT_EQ(solid[3], (Box{0.25, -0.5, -0.25, 0.5, 0.5, 0.25}));
    EXPECT_DOUBLE_EQ(top_of(solid), 0.5);
}

// Each setting gets a game of its own, since the wall package reads the value while it loads and
// builds the boxes at registration.
TEST(WallsTall, TallFencesSettingRaisesCollisionNotTheDrawing) {
    for (bool tall : {false, true}) {
        TestGame g{{.packages = {"default", "walls"},
                    .settings = {{"enable_fence_tall", tall ? "true" : "false"}}}};
        const NodeDef& d = *g.server().registry().find_node("walls:cobble");
        // With the setting on, the collision top is 0.5 + 0.375 = 0.875, which is above the cell;
        // with it off, it stays at 0.5.
        const double e = tall ? 3.0 / 8 : 0;
        // The mask 0x3F has its six lowest bits set, so the arms take part; the mask 0 below
        // leaves the post alone. Both must give the same top, or a wall would be lower where it
        // stands by itself.
        EXPECT_DOUBLE_EQ(top_of(shape_boxes(d.collision_box, 0x3F)), 0.5 + e) << tall;
        EXPECT_DOUBLE_EQ(top_of(shape_boxes(d.collision_box, 0)), 0.5 + e) << tall;
        EXPECT_DOUBLE_EQ(top_of(shape_boxes(d.node_box, 0x3F)), 0.5) << tall;
        // One side is set, so the list is the post followed by one arm, and the last box is the
        // arm. Its top of 3/8 must hold under both settings.
        Boxes arms = shape_boxes(d.node_box, CONNECT_BACK);
        EXPECT_DOUBLE_EQ(arms.back()[4], 3.0 / 8) << tall;
    }
}

TEST_F(WallsTest, AWallGoesUnderItsCallersOwnPrefix) {
    walls::Walls& walls = g.game().get<walls::Walls>();
    {
        // Inside this block registrations count as made by "test". The prefix rule therefore
        // accepts "test:wall_dirt" and refuses "walls:dirt", even though the walls package's own
        // method makes the call.
        PackageScope scope(g.server().registry(), "test");
        walls.register_("test:wall_dirt", "Dirt Wall", Tile("dirt.png"), "default:dirt",
                        default_::node_sound_dirt_defaults());
        EXPECT_THROW(walls.register_("walls:dirt", "Dirt Wall", Tile("dirt.png"), "default:dirt",
                                     {}),
                     RegistrationError);
    }
    EXPECT_EQ(g.server().registry().find_node("walls:dirt"), nullptr);
    const NodeDef& d = def("test:wall_dirt");
    // The call passed a single Tile, which the overload wraps in a list of one.
    ASSERT_EQ(d.tiles.size(), 1u);
    EXPECT_EQ(d.tiles[0].name, "dirt.png");
    EXPECT_EQ(d.sounds, default_::node_sound_dirt_defaults());
}

TEST_F(WallsTest, MossGrowsOnTheCobblestoneWall) {
    g.arena("default:dirt", 2);
    w().set_node({0, 0, 0}, Node{"walls:cobble"});
    const auto& abms = g.server().env().abms();
    auto moss = std::find_if(abms.begin(), abms.end(),
                             [](const PeriodicAction& a) { return a.label == "Moss growth"; });
    ASSERT_NE(moss, abms.end());
    EXPECT_NE(std::find(moss->nodenames.begin(), moss->nodenames.end(), "walls:cobble"),
              moss->nodenames.end());
    // Calls the action directly, so the result does not hang on when the environment would run it.
    // The check above is still needed, because a direct call would work even if the wall were not
    // among the action's nodes.
    moss->action({0, 0, 0}, w().get_node({0, 0, 0}), 0, 0);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "walls:mossycobble");
}

}  // namespace
}  // namespace tessera
