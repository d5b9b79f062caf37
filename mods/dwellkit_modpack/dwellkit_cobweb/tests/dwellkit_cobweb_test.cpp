/*
 * Checks the cobwebs by placing them as a player would, and once by calling rotate() directly. The
 * fixture provides a stone floor and a player; the placing tests set the cells around the origin
 * first, since the shape is chosen at the moment of placing, and then read back the node's name
 * and param2. The other tests cover an unloaded neighbour, the registered definitions with their
 * recipe, and a web whose wall is taken away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/dwellkit_modpack/dwellkit_cobweb/dwellkit_cobweb.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

const char* const CORNER = "dwellkit:cobweb_corner";
// The definition checks loop over this list, so a new shape is covered once its name is added
// here.
const char* const KINDS[] = {"dwellkit:cobweb_corner", "dwellkit:cobweb_centered",
                             "dwellkit:cobweb_flat", "dwellkit:cobweb_plantlike"};

class Cobweb : public ::testing::Test {
protected:
    // The body runs after the members are built, so `g` is ready here although it is declared
    // further down.
    Cobweb() {
        ann = g.arena("default:stone", 4, "ann").player;
        // Stands the player at z = -3, clear of the cells around the origin that the tests fill.
        ann.set_pos(Vec3{0, 0.5, -3});
    }
    World& world() { return g.server().world(); }

    // The stone, water and torches come from default, and the string for the recipe from farming.
    TestGame g{{.packages = {"default", "farming", "dwellkit_cobweb"}}};
    ObjectRef ann;
};

// Each side names what stands there; the web is placed on the floor at (0, 0, 0).
TEST_F(Cobweb, PlacedWebTakesTheShapeItsNeighboursCallFor) {
    // Neighbours in the order in which rotate() reads them (-x, +x, -z, +z), then the expected
    // shape and param2.
    struct Case {
        const char* xm;
        const char* xp;
        const char* zm;
        const char* zp;
        const char* kind;
        int param2;
    };
    const char* S = "default:stone";
    const char* A = "air";
    const char* W = "dwellkit:cobweb_flat";  // another web is no wall
    // The water and torch rows show that a wall need not be solid. The row with three stones
    // stands for the four layouts with three walls, which all fall through to the hanging shape.
    const Case cases[] = {
        {S, A, A, S, CORNER, 1},
        {A, S, S, A, CORNER, 1},
        {S, A, S, A, CORNER, 0},
        {A, S, A, S, CORNER, 0},
        {S, S, A, A, "dwellkit:cobweb_centered", 0},
        {A, A, S, S, "dwellkit:cobweb_centered", 1},
        {S, A, A, A, "dwellkit:cobweb_flat", 3},
        {A, S, A, A, "dwellkit:cobweb_flat", 1},
        {A, A, S, A, "dwellkit:cobweb_flat", 2},
        {W, A, A, S, "dwellkit:cobweb_flat", 0},
        {"default:water_source", A, A, A, "dwellkit:cobweb_flat", 3},
        {"default:torch", A, A, "dwellkit:cobweb_plantlike", "dwellkit:cobweb_flat", 3},
        {A, A, A, A, "dwellkit:cobweb_plantlike", 0},
        {W, W, W, W, "dwellkit:cobweb_plantlike", 0},
        {S, S, S, A, "dwellkit:cobweb_plantlike", 0},
        {S, S, S, S, "dwellkit:cobweb_plantlike", 0},
    };
    const Pos p{0, 0, 0};
    for (const Case& c : cases) {
        // The web of the previous case is cleared first, or it could stand in the way of the next
        // placing.
        world().set_node(p, Node{"air"});
        world().set_node(p + Pos{-1, 0, 0}, Node{c.xm});
        world().set_node(p + Pos{1, 0, 0}, Node{c.xp});
        world().set_node(p + Pos{0, 0, -1}, Node{c.zm});
        world().set_node(p + Pos{0, 0, 1}, Node{c.zp});
        ann.set_wielded_item(ItemStack(CORNER));
        // Aims at the floor cell with `p` as the cell in front of it; a refused placing ends the
        // test rather than checking an empty cell.
        ASSERT_TRUE(g.server().actions().place("ann", p + Pos{0, -1, 0}, p));
        const Node n = world().get_node(p);
        EXPECT_EQ(n.name, c.kind) << c.xm << " " << c.xp << " " << c.zm << " " << c.zp;
        // param2 is a byte, and the cast makes a failure print it as a number and not as a
        // character.
        EXPECT_EQ(int(n.param2), c.param2) << c.xm << " " << c.xp << " " << c.zm << " " << c.zp;
    }
}

// A side whose section is not loaded holds the web like a wall.
TEST_F(Cobweb, AnUnloadedNeighbourCountsAsAWall) {
    // 47 is the last x of its section, while y and z at 40 keep the other neighbours inside it, so
    // +x is the single unloaded side.
    const Pos p{47, 40, 40};  // x + 1 lies in a section nobody made
    world().set_raw_create(p, MapNode{CONTENT_AIR, 0, 0});
    ASSERT_EQ(world().get_node(p + Pos{1, 0, 0}).name, "ignore");
    ASSERT_EQ(world().get_node(p + Pos{-1, 0, 0}).name, "air");
    // No player places this web, so the placing hook is not relied on and rotate() is called by
    // hand.
    world().set_node(p, Node{CORNER});
    g.game().get<dwellkit_cobweb::DwellkitCobweb>().rotate(p);
    EXPECT_EQ(world().get_node(p).name, "dwellkit:cobweb_flat");
    // The unloaded +x side is the one wall seen, which gives the flat shape with param2 1.
    EXPECT_EQ(int(world().get_node(p).param2), 1);
}

// Every shape is a still, thick liquid of its own that neither flows nor renews, and digs
// into the corner item; five strings in an X make five webs.
TEST_F(Cobweb, ShapesAreStillThickLiquidsDiggingIntoTheCorner) {
    for (const char* kind : KINDS) {
        const NodeDef* d = g.server().registry().find_node(kind);
        ASSERT_TRUE(d) << kind;
        EXPECT_EQ(d->liquidtype, LiquidType::Source) << kind;
        EXPECT_EQ(d->liquid_viscosity, 8) << kind;
        EXPECT_EQ(d->liquid_range, 0) << kind;
        EXPECT_FALSE(d->liquid_renewable) << kind;
        EXPECT_EQ(d->liquid_alternative_flowing, kind);
        EXPECT_EQ(d->liquid_alternative_source, kind);
        EXPECT_FALSE(d->walkable) << kind;
        // The corner sets no drop of its own and yields itself; the other three reach the same
        // item through their drop rule.
        EXPECT_EQ(g.drops(kind), std::vector<ItemStack>{ItemStack(CORNER)}) << kind;
        // Group 0 means the group is absent: the corner must stay visible in the creative
        // inventory, as it is the item players place.
        EXPECT_EQ(d->group("not_in_creative_inventory"), std::string(kind) == CORNER ? 0 : 1);
    }
    const std::string s = "farming:string";
    EXPECT_EQ(g.craft({{s, "", s}, {"", s, ""}, {s, "", s}}).item, ItemStack(CORNER, 5));
}

// A web keeps its shape when its neighbours change, and the liquid system leaves it be.
TEST_F(Cobweb, ShapeStaysWhenTheWallsChange) {
    const Pos p{0, 0, 0};
    world().set_node(p + Pos{-1, 0, 0}, Node{"default:stone"});
    ann.set_wielded_item(ItemStack(CORNER));
    ASSERT_TRUE(g.server().actions().place("ann", p + Pos{0, -1, 0}, p));
    ASSERT_EQ(world().get_node(p).name, "dwellkit:cobweb_flat");
    world().set_node(p + Pos{-1, 0, 0}, Node{"air"});
    // Time passes here so that a liquid update would have its chance to run; the air still found
    // on all four sides shows that nothing spread.
    g.step(1, 5);
    EXPECT_EQ(world().get_node(p).name, "dwellkit:cobweb_flat");
    // Still 3, the value for the -x wall that is now gone: shapes are not worked out again when a
    // neighbour changes.
    EXPECT_EQ(int(world().get_node(p).param2), 3);
    for (const Pos side : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}})
        EXPECT_EQ(world().get_node(p + side).name, "air");
}

}  // namespace
}  // namespace tessera
