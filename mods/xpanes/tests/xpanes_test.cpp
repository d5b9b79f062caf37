/*
 * Checks the pane package inside a running test game, from the shape rule up to crafting and
 * ownership. The rule is driven in three ways: tests write blocks with `put` and call
 * `update_pane` themselves, they place and dig as the player "ann" so that the registered
 * callbacks fire, or they call the load-time action directly. Expected results are written with
 * `flat` and `joined`, the two kinds a glass pane can take. The fixture owns a new game for each
 * test, so blocks and registrations made in one test do not reach another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/xpanes/xpanes.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using ::testing::HasSubstr;

// The orientation is a byte, which a stream would write as a character, so it is widened to a
// number.
inline void PrintTo(const Node& n, std::ostream* os) {
    *os << n.name << ' ' << int(n.param2);
}

class PanesTest : public ::testing::Test {
protected:
    // The game member is built before this body runs, so the packages are loaded by the time the
    // arena is made. Ann stands at z = -3, clear of the cells from z = -1 to 1 that the tests
    // fill.
    PanesTest() { g.arena("default:stone", 4, "ann").player.set_pos(Vec3{0, 0.5, -3}); }

    World& w() { return g.server().world(); }
    Registry& reg() { return g.server().registry(); }
    xpanes::Xpanes& panes() { return g.game().get<xpanes::Xpanes>(); }
    Node at(Pos p) { return w().get_node(p); }
    // Writes straight into the world without the placement callbacks, so panes keep their shape
    // until a test runs the rule.
    void put(Pos p, const std::string& name, int param2 = 0) {
        w().set_node(p, Node{name, 0, static_cast<uint8_t>(param2)});
    }
    // Places the wielded stack on the floor below `cell`, looking along facing 0 to 3.
    bool place(Pos cell, const std::string& item, int facing = 0) {
        // Yaw turns the opposite way to the facing numbers: facing 1 looks along +x at -pi/2,
        // facing 3 along -x at +pi/2.
        static const double yaw[4] = {0, -std::numbers::pi / 2, std::numbers::pi,
                                      std::numbers::pi / 2};
        ObjectRef ann = g.player("ann");
        ann.set_look_horizontal(yaw[facing]);
        ann.set_look_vertical(0);
        // The wielded stack is replaced on every call, so a placement does not depend on what an
        // earlier one left over.
        ann.set_wielded_item(ItemStack(item, 10));
        return g.server().actions().place("ann", cell + Pos{0, -1, 0}, cell);
    }
    bool dig(Pos cell) { return g.server().actions().dig("ann", cell); }

    // The walls package supplies the cobble wall that one test puts beside a pane, and doors is
    // needed both by the wooden door and by the pane package's own steel-bar pieces.
    TestGame g{{.packages = {"default", "doors", "walls", "xpanes"}}};
};

const Node flat(int facing) { return Node{"xpanes:pane_flat", 0, static_cast<uint8_t>(facing)}; }
// The rule gives the connected kind orientation 0 whatever byte the pane had before.
const Node joined{"xpanes:pane", 0, 0};

TEST_F(PanesTest, NeighbourSetsChooseKindAndFacing) {
    // Directions 0..3: +z, +x, -z, -x.
    const Pos dirs[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    struct Case {
        const char* label;
        std::vector<int> around;
        Node expected;
    };
    // A single neighbour in direction d gives facing (d + 1) % 4, so +z (0) gives 1 and -x (3)
    // gives 0. A straight pair uses its higher direction: {1, 3} gives 0 and {0, 2} gives 3.
    // Corners and larger sets give the connected kind.
    const Case cases[] = {
        {"none keeps the byte", {}, flat(2)},
        {"+z", {0}, flat(1)},
        {"+x", {1}, flat(2)},
        {"-z", {2}, flat(3)},
        {"-x", {3}, flat(0)},
        {"straight along x", {1, 3}, flat(0)},
        {"straight along z", {0, 2}, flat(3)},
        {"corner +z +x", {0, 1}, joined},
        {"corner -z -x", {2, 3}, joined},
        {"corner +x -z", {1, 2}, joined},
        {"three", {0, 1, 3}, joined},
        {"four", {0, 1, 2, 3}, joined},
    };
    const Pos c{0, 0, 0};
    for (const Case& k : cases) {
        // Clears the ring first, so neighbours from the previous case do not count in this one.
        for (const Pos& d : dirs) put(c + d, "air");
        // Starting from 2 rather than 0 lets the empty case show that the byte is carried over,
        // not reset.
        put(c, "xpanes:pane_flat", 2);
        // The neighbours are panes of another material: joining goes by the "pane" group, not by
        // an equal name.
        for (int d : k.around) put(c + dirs[d], "xpanes:obsidian_pane_flat");
        panes().update_pane(c);
        EXPECT_EQ(at(c), k.expected) << k.label;
    }
    // Back from connected to flat: the byte the connected kind had (0) stays.
    for (const Pos& d : dirs) put(c + d, "air");
    put(c, "xpanes:pane");
    panes().update_pane(c);
    EXPECT_EQ(at(c), flat(0));
}

TEST_F(PanesTest, JoinsBesideStoneWoodAndWallsButNotFencesOrGlass) {
    struct Case {
        const char* neighbour;
        bool joins;
    };
    const Case cases[] = {
        {"default:stone", true},       {"default:wood", true},   {"walls:cobble", true},
        {"default:tree", true},        {"xpanes:bar", true},     {"default:fence_wood", false},
        {"default:glass", false},      {"air", false},
    };
    const Pos c{0, 0, 0};
    // The pane starts at facing 1 and the neighbour stands at +x, direction 1. Joining therefore
    // turns it to 2, while a neighbour that does not join leaves 1, so the two outcomes cannot be
    // confused.
    for (const Case& k : cases) {
        put(c, "xpanes:pane_flat", 1);
        put({1, 0, 0}, k.neighbour);
        panes().update_pane(c);
        EXPECT_EQ(at(c), flat(k.joins ? 2 : 1)) << k.neighbour;
    }
    // A cell without a pane is left alone.
    put(c, "default:dirt", 3);
    panes().update_pane(c);
    EXPECT_EQ(at(c), (Node{"default:dirt", 0, 3}));
}

TEST_F(PanesTest, ReshapingKeepsTheMetadata) {
    const Pos c{0, 0, 0};
    put(c, "xpanes:pane_flat", 2);
    w().get_meta(c).set_string("note", "kept");
    // Stone at +x and +z makes a corner, so the block's name has to change and the write really
    // happens; a pane that was already right would keep its note without proving anything.
    put({1, 0, 0}, "default:stone");
    put({0, 0, 1}, "default:stone");
    panes().update_pane(c);
    EXPECT_EQ(at(c), joined);
    EXPECT_EQ(w().get_meta(c).get_string("note"), "kept");
}

TEST_F(PanesTest, PlacedInARowAndAnLThenTheCornerDug) {
    ASSERT_TRUE(place({0, 0, 0}, "xpanes:pane_flat", 1));
    EXPECT_EQ(at({0, 0, 0}), flat(1));  // alone: the placement's facing
    // The new pane has a neighbour at -x (3), giving facing 0, and the first one now has a
    // neighbour at +x (1), giving 2. The facing of 3 used for placing is overridden.
    ASSERT_TRUE(place({1, 0, 0}, "xpanes:pane_flat", 3));
    EXPECT_EQ(at({0, 0, 0}), flat(2));
    EXPECT_EQ(at({1, 0, 0}), flat(0));
    // The middle pane now joins at +z (0) and -x (3), a corner, so it becomes the connected kind.
    // The new pane sees only -z (2), giving 3, and the first pane's neighbours have not changed.
    ASSERT_TRUE(place({1, 0, 1}, "xpanes:pane_flat", 0));
    EXPECT_EQ(at({1, 0, 0}), joined);
    EXPECT_EQ(at({0, 0, 0}), flat(2));
    EXPECT_EQ(at({1, 0, 1}), flat(3));

    // Both remaining panes are now alone, and a lone pane keeps its byte, so they stay at 2 and 3
    // instead of returning to the facings they were placed with.
    ASSERT_TRUE(dig({1, 0, 0}));
    EXPECT_EQ(at({0, 0, 0}), flat(2));
    EXPECT_EQ(at({1, 0, 1}), flat(3));
    // The connected kind was dug as the flat one.
    EXPECT_TRUE(g.player("ann").get_inventory()->contains_item("main",
                                                               ItemStack("xpanes:pane_flat")));
}

TEST_F(PanesTest, ADoorPlacedBesideRunsTheRuleOtherWritesDoNot) {
    put({0, 0, 0}, "xpanes:pane_flat", 1);
    // Written directly: no rule runs, the pane keeps its shape.
    put({1, 0, 0}, "default:stone");
    put({-1, 0, 0}, "default:stone");
    EXPECT_EQ(at({0, 0, 0}), flat(1));
    // The door framework runs the placement hooks itself; the door joins nothing.
    ASSERT_TRUE(place({0, 0, -1}, "doors:door_wood"));
    // The door's cell is a neighbour of the pane, so the placement callback reaches it. Only now
    // are the two stones counted: directions 1 and 3 form a straight pair, giving facing 0.
    EXPECT_EQ(at({0, 0, 0}), flat(0));
}

TEST_F(PanesTest, LoadTimeActionReshapesTheCellAndItsNeighbours) {
    const auto& lbms = g.server().env().lbms();
    auto gen = std::find_if(lbms.begin(), lbms.end(),
                            [](const LoadAction& a) { return a.name == "xpanes:gen2"; });
    // An assertion that ends the test, because the iterator is dereferenced right after it.
    ASSERT_NE(gen, lbms.end());
    EXPECT_EQ(gen->nodenames, std::vector<std::string>{"group:pane"});
    EXPECT_FALSE(gen->run_at_every_load);
    put({0, 0, 0}, "xpanes:pane_flat", 0);
    put({0, 0, 1}, "xpanes:pane_flat", 0);
    put({1, 0, 0}, "xpanes:bar", 0);
    // Only the corner cell is passed in, yet all three panes must change. The corner joins at +z
    // and +x and becomes connected, the pane at +z sees -z (2) and turns to 3, and the bar sees
    // only -x (3) and becomes the flat kind at 0.
    gen->action({0, 0, 0}, at({0, 0, 0}), 0);
    EXPECT_EQ(at({0, 0, 0}), joined);
    EXPECT_EQ(at({0, 0, 1}), flat(3));
    EXPECT_EQ(at({1, 0, 0}), (Node{"xpanes:bar_flat", 0, 0}));
}

TEST_F(PanesTest, TheGamePanesBothKinds) {
    const NodeDef& f = *reg().find_node("xpanes:pane_flat");
    const NodeDef& c = *reg().find_node("xpanes:pane");
    EXPECT_EQ(f.description, "Glass Pane");
    EXPECT_EQ(c.description, "Glass Pane");
    EXPECT_EQ(f.paramtype2, "facedir");
    EXPECT_EQ(c.paramtype2, "");
    EXPECT_EQ(f.groups, (Groups{{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3},
                                {"pane", 1}}));
    EXPECT_EQ(c.groups, (Groups{{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3},
                                {"pane", 1}, {"not_in_creative_inventory", 1}}));
    for (const NodeDef* d : {&f, &c}) {
        EXPECT_EQ(d->drop.kind, DropSpec::Kind::Simple);
        EXPECT_EQ(d->drop.simple, "xpanes:pane_flat");
        EXPECT_TRUE(d->sunlight_propagates);
        EXPECT_FALSE(d->is_ground_content);
        EXPECT_EQ(d->sounds, default_::node_sound_glass_defaults());
    }
    // The flat kind names all six sides, with edge textures on the first four and the face on the
    // last two; the connected kind lists three tiles and has its face last.
    ASSERT_EQ(f.tiles.size(), 6u);
    EXPECT_EQ(f.tiles[0].name, "xpanes_edge.png");
    EXPECT_EQ(f.tiles[4].name, "default_glass.png");
    EXPECT_EQ(f.inventory_image, "default_glass.png");
    ASSERT_EQ(c.tiles.size(), 3u);
    EXPECT_EQ(c.tiles[2].name, "default_glass.png");
    EXPECT_EQ(c.inventory_image, "");
    EXPECT_EQ(reg().find_node("xpanes:bar_flat")->sounds, default_::node_sound_metal_defaults());

    // Older saves' numbered panes are the flat kind.
    for (int n : {1, 8, 15}) EXPECT_EQ(reg().resolve("xpanes:pane_" + std::to_string(n)),
                                       "xpanes:pane_flat");
    // The numbered aliases stop at 15, and a name without an alias resolves to itself.
    EXPECT_EQ(reg().resolve("xpanes:pane_16"), "xpanes:pane_16");

    const std::string glass = "default:glass";
    // The empty top row shows that the recipe matches wherever its two rows lie in the grid.
    EXPECT_EQ(g.craft({{}, {glass, glass, glass}, {glass, glass, glass}}).item,
              ItemStack("xpanes:pane_flat", 16));
}

TEST_F(PanesTest, APaneDefinitionMissingAFieldStopsTheLoad) {
    xpanes::PaneDef good;
    good.description = "Test Pane";
    // The middle texture may be empty, since only the number of entries is checked.
    good.textures = {"face.png", "", "edge.png"};
    good.groups = Groups{{"cracky", 3}};
    good.recipe = {{{"default:dirt"}}};
    struct Case {
        const char* what;
        void (*spoil)(xpanes::PaneDef&);
    };
    const Case cases[] = {
        {"a description", [](xpanes::PaneDef& d) { d.description.clear(); }},
        {"three textures", [](xpanes::PaneDef& d) { d.textures.pop_back(); }},
        {"groups", [](xpanes::PaneDef& d) { d.groups.reset(); }},
        {"a recipe", [](xpanes::PaneDef& d) { d.recipe.reset(); }},
    };
    // Makes "test" the current package until the test ends; the error text must name it, and the
    // valid pane below is registered under it too.
    PackageScope scope(reg(), "test");
    for (const Case& k : cases) {
        // Each case spoils one field of a fresh copy, because the error names just the first
        // missing field it finds.
        xpanes::PaneDef bad = good;
        k.spoil(bad);
        try {
            panes().register_pane("broken", bad);
            ADD_FAILURE() << k.what;
        } catch (const RegistrationError& e) {
            EXPECT_THAT(e.what(), HasSubstr("\"test\"")) << k.what;
            EXPECT_THAT(e.what(), HasSubstr("\"xpanes:broken\"")) << k.what;
            EXPECT_THAT(e.what(), HasSubstr(k.what));
        }
    }
    // The fields are checked before anything is registered, so a refused definition leaves no
    // block behind.
    EXPECT_EQ(reg().find_node("xpanes:broken_flat"), nullptr);
    // Another package's pane still goes under "xpanes:", its groups copied.
    panes().register_pane("test", good);
    EXPECT_EQ(reg().find_node("xpanes:test_flat")->groups, (Groups{{"cracky", 3}, {"pane", 1}}));
    EXPECT_EQ(*good.groups, (Groups{{"cracky", 3}}));
}

TEST_F(PanesTest, SteelBarDoorAndTrapdoorAreOwnedMetal) {
    const NodeDef& door = *reg().find_node("xpanes:door_steel_bar_a");
    EXPECT_EQ(door.sounds, default_::node_sound_metal_defaults());
    EXPECT_EQ(door.groups.at("cracky"), 1);
    EXPECT_EQ(door.groups.at("level"), 2);
    const NodeDef& trapdoor = *reg().find_node("xpanes:trapdoor_steel_bar");
    EXPECT_EQ(trapdoor.groups.at("door"), 1);
    EXPECT_EQ(trapdoor.sounds, default_::node_sound_metal_defaults());
    EXPECT_EQ(reg().find_item("xpanes:door_steel_bar")->inventory_image,
              "xpanes_item_steel_bar.png");

    const std::string bar = "xpanes:bar_flat";
    // Three rows of two bars make the door and two rows make the trapdoor, so the row count alone
    // tells the recipes apart.
    EXPECT_EQ(g.craft({{bar, bar}, {bar, bar}, {bar, bar}}).item,
              ItemStack("xpanes:door_steel_bar"));
    EXPECT_EQ(g.craft({{bar, bar}, {bar, bar}}).item, ItemStack("xpanes:trapdoor_steel_bar"));

    // Owned: the placer opens it with its own sound pair, a stranger does not.
    ASSERT_TRUE(place({0, 0, 0}, "xpanes:door_steel_bar"));
    EXPECT_EQ(w().get_meta({0, 0, 0}).get_string("owner"), "ann");
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {0, 0, 0}));
    const auto sounds = g.seen("ann", "sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_THAT(sounds.back(), HasSubstr("xpanes_steel_bar_door_open"));
    g.join("bob").set_pos(Vec3{0, 0.5, -2});
    // The result of the call is not looked at. What counts is that the door still has the name it
    // took when ann opened it, so bob's click did not close it again.
    g.server().actions().rightclick_node("bob", {0, 0, 0});
    EXPECT_EQ(at({0, 0, 0}).name, "xpanes:door_steel_bar_c");
}

}  // namespace
}  // namespace tessera
