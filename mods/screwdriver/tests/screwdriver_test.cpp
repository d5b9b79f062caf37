#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/content/tests/print.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/screwdriver/screwdriver.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using screwdriver::ROTATE_AXIS;
using screwdriver::ROTATE_FACE;
using screwdriver::Screwdriver;

TEST(RotationRules, FacingTurnsWithinItsAxisOrMovesToTheNext) {
    struct Case {
        int param2, face, axis;
    };
    const Case cases[] = {
        {0, 1, 4},       {3, 0, 4},    {4, 5, 8},    {5, 6, 8},   {7, 4, 8},
        {11, 8, 12},     {15, 12, 16}, {19, 16, 20}, {22, 23, 0}, {23, 20, 0},
        {24, 0, 0},      {31, 0, 0},   {37, 38, 40},  // colour bits 32 kept
        {255, 224, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        EXPECT_EQ(screwdriver::rotate_facing(c.param2, ROTATE_FACE), c.face);
        EXPECT_EQ(screwdriver::rotate_facing(c.param2, ROTATE_AXIS), c.axis);
    }
    // Four face turns are the identity; six axis moves come back to the start of the group.
    for (int r = 0; r < 24; ++r) {
        int p = r;
        for (int i = 0; i < 4; ++i) p = screwdriver::rotate_facing(p, ROTATE_FACE);
        EXPECT_EQ(p, r);
        p = r;
        for (int i = 0; i < 6; ++i) p = screwdriver::rotate_facing(p, ROTATE_AXIS);
        EXPECT_EQ(p, r / 4 * 4);
    }
}

TEST(RotationRules, WallSideTable) {
    struct Case {
        int param2, face, axis;
    };
    const Case cases[] = {
        {0, 1, 3}, {1, 0, 0}, {2, 5, 5},
        {3, 4, 4}, {4, 2, 2}, {5, 3, 1},
        {6, 0, 0}, {7, 0, 0}, {8 + 5, 8 + 3, 8 + 1},  // colour bits kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        EXPECT_EQ(screwdriver::next_wall_side(c.param2, ROTATE_FACE), c.face);
        EXPECT_EQ(screwdriver::next_wall_side(c.param2, ROTATE_AXIS), c.axis);
    }
}

// The screwdriver alone (no base package) on a stone floor, with test kinds of each rule.
class ScrewdriverTest : public ::testing::Test {
protected:
    ScrewdriverTest() {
        Registry& reg = s().registry();
        {
            PackageScope scope(reg);
            NodeDef stone;
            stone.name = "test:stone";
            reg.register_node(stone);
            NodeDef facing;
            facing.name = "test:facing";
            facing.paramtype2 = "facedir";
            reg.register_node(facing);
            NodeDef coloured = facing;
            coloured.name = "test:coloured";
            coloured.paramtype2 = "colorfacedir";
            reg.register_node(coloured);
            NodeDef wall;
            wall.name = "test:plaque";
            wall.paramtype2 = "wallmounted";
            wall.walkable = false;
            reg.register_node(wall);
            NodeDef torch = wall;
            torch.name = "test:torch";
            torch.groups = {{"attached_node", 1}};
            reg.register_node(torch);
            NodeDef plain;
            plain.name = "test:plain";
            reg.register_node(plain);
            NodeDef simple = facing;
            simple.name = "test:simple";
            simple.on_rotate = &Screwdriver::rotate_simple;
            reg.register_node(simple);
            NodeDef never = facing;
            never.name = "test:never";
            never.on_rotate = &Screwdriver::disallow;
            reg.register_node(never);
            NodeDef self = facing;
            self.name = "test:self";
            self.on_rotate = [this](Pos, const Node&, const ObjectRef&, int mode, int new_param2) {
                asked.push_back({mode, new_param2});
                return RotateAnswer::Handled;
            };
            reg.register_node(self);
            NodeDef silent = plain;
            silent.name = "test:silent";
            silent.on_rotate = [this](Pos, const Node&, const ObjectRef&, int mode,
                                      int new_param2) {
                asked.push_back({mode, new_param2});
                return RotateAnswer::Default;
            };
            reg.register_node(silent);
            NodeDef vetoed = facing;
            vetoed.name = "test:vetoed";
            vetoed.can_dig = [](Pos, const ObjectRef& p) { return p.get_player_name() == "ann"; };
            reg.register_node(vetoed);
        }
        g.arena("test:stone", 3, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{0, 0.5, -1});
    }
    Server& s() { return g.server(); }
    Screwdriver& sd() { return g.game().get<Screwdriver>(); }
    World& world() { return s().world(); }
    Node node() { return world().get_node(cell); }
    void put(const std::string& name, int param2) {
        world().set_node(cell, Node{name, 0, static_cast<uint8_t>(param2)});
    }
    // The handler as the tool's actions call it; the wear it added (nothing: it stopped).
    std::optional<int> turn(int mode, const std::string& who = "ann", int uses = 200) {
        auto r = sd().handler(ItemStack("screwdriver:screwdriver"), g.player(who),
                              PointedThing::node(cell, cell + Pos{0, 1, 0}), mode, uses);
        if (!r) return std::nullopt;
        return r->empty() ? 65536 : r->wear();
    }

    TestGame g{{.packages = {"screwdriver"}}};
    Pos cell{1, 0, 1};
    std::vector<std::pair<int, int>> asked;
};

TEST_F(ScrewdriverTest, TurnsAndWears) {
    put("test:facing", 3);
    EXPECT_EQ(turn(ROTATE_FACE), 65535 / 199);
    EXPECT_EQ(node().param2, 0);
    EXPECT_EQ(turn(ROTATE_AXIS), 329);
    EXPECT_EQ(node().param2, 4);
    put("test:coloured", 37);
    turn(ROTATE_AXIS);
    EXPECT_EQ(node().param2, 40);
    put("test:plaque", 5);
    turn(ROTATE_FACE);
    EXPECT_EQ(node().param2, 3);
    // Two uses: the tool is gone after the first.
    put("test:facing", 0);
    EXPECT_EQ(turn(ROTATE_FACE, "ann", 2), 65535);
    // One use or less wears it out at once instead of dividing by zero.
    EXPECT_EQ(turn(ROTATE_FACE, "ann", 1), 65536);
    EXPECT_EQ(turn(ROTATE_FACE, "ann", 0), 65536);
}

TEST_F(ScrewdriverTest, AttachedBlocksLookForASideThatHoldsThem) {
    // A floor torch in face mode: the ceiling (air above) fails, the floor holds it.
    put("test:torch", 1);
    EXPECT_EQ(turn(ROTATE_FACE), 329);
    EXPECT_EQ(node().param2, 1);
    // A wall at -x: axis mode walks 0 -> 3 and finds the wall there.
    world().set_node(cell + Pos{-1, 0, 0}, Node{"test:stone"});
    world().set_node(cell + Pos{0, -1, 0}, Node{"air"});
    put("test:torch", 0);
    turn(ROTATE_AXIS);
    EXPECT_EQ(node().param2, 3);
    // An unknown kind counts as support.
    world().set_node(cell + Pos{-1, 0, 0}, Node{"air"});
    world().set_raw(cell + Pos{0, 0, 1},
                    MapNode{s().registry().id_for_stored_name("gone:block"), 0, 0});
    put("test:torch", 1);
    turn(ROTATE_AXIS);  // 0, 3, 4: +z holds it
    EXPECT_EQ(node().param2, 4);
    // Nothing holds it anywhere: five sides tried, the sixth taken.
    world().set_node(cell + Pos{0, 0, 1}, Node{"air"});
    put("test:torch", 1);
    turn(ROTATE_AXIS);  // 0, 3, 4, 2, 5 fail -> 1
    EXPECT_EQ(node().param2, 1);
    // Face mode on a wall walks four sides: from +x the sixth candidate is -x, written, and
    // the falling check drops the unsupported torch.
    put("test:torch", 2);
    EXPECT_EQ(turn(ROTATE_FACE), 329);
    EXPECT_EQ(node().name, "air");
    // A plain wall-side block does not care.
    put("test:plaque", 1);
    turn(ROTATE_FACE);
    EXPECT_EQ(node().param2, 0);
}

TEST_F(ScrewdriverTest, TheProtocol) {
    put("test:never", 2);
    EXPECT_EQ(turn(ROTATE_FACE), std::nullopt);
    EXPECT_EQ(node().param2, 2);

    put("test:simple", 2);
    EXPECT_EQ(turn(ROTATE_AXIS), std::nullopt);
    EXPECT_EQ(node().param2, 2);
    EXPECT_EQ(turn(ROTATE_FACE), 329);
    EXPECT_EQ(node().param2, 3);

    // Handled: the block turned itself; the tool writes nothing and still wears.
    put("test:self", 2);
    EXPECT_EQ(turn(ROTATE_AXIS), 329);
    EXPECT_EQ(node().param2, 2);
    // No rotation rule but a callback: asked with the current byte, wears.
    put("test:silent", 0);
    EXPECT_EQ(turn(ROTATE_FACE), 329);
    EXPECT_EQ(node().param2, 0);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{ROTATE_AXIS, 4}, {ROTATE_FACE, 0}}));

    // Without a callback the dig veto decides.
    put("test:vetoed", 0);
    EXPECT_EQ(turn(ROTATE_FACE, "bob"), std::nullopt);
    EXPECT_EQ(node().param2, 0);
    for (int i = 1; i < 24; ++i) {
        turn(i % 4 == 0 ? ROTATE_AXIS : ROTATE_FACE);
        EXPECT_EQ(node().param2, i);
    }
}

// Stops before any wear: not a block, unknown kind, nothing to turn, protection (recorded).
TEST_F(ScrewdriverTest, StopsWithoutWear) {
    EXPECT_EQ(sd().handler(ItemStack("screwdriver:screwdriver"), g.player("ann"), PointedThing{},
                           ROTATE_FACE),
              std::nullopt);
    world().set_raw(cell, MapNode{s().registry().id_for_stored_name("gone:block"), 0, 3});
    EXPECT_EQ(turn(ROTATE_FACE), std::nullopt);
    put("test:plain", 0);
    EXPECT_EQ(turn(ROTATE_FACE), std::nullopt);

    std::vector<std::string> violations;
    s().callbacks().register_on_protection_violation(
        [&](Pos p, const std::string& who) { violations.push_back(pos_to_string(p) + who); });
    s().routines().is_protected = [this](Pos p, const std::string& who) {
        return p == cell && who == "bob";
    };
    put("test:facing", 0);
    EXPECT_EQ(turn(ROTATE_FACE, "bob"), std::nullopt);
    EXPECT_EQ(node().param2, 0);
    EXPECT_EQ(violations, std::vector<std::string>{"(1,0,1)bob"});
    EXPECT_EQ(turn(ROTATE_FACE, "ann"), 329);
}

TEST_F(ScrewdriverTest, NoWearUnderTheCreativeQuery) {
    s().routines().is_creative_enabled = [](const std::string& n) { return n == "ann"; };
    put("test:facing", 0);
    EXPECT_EQ(turn(ROTATE_FACE), 0);
    EXPECT_EQ(node().param2, 1);
    EXPECT_EQ(turn(ROTATE_FACE, "bob"), 329);
}

TEST_F(ScrewdriverTest, TheToolItsActionsRecipeAndAliases) {
    Registry& reg = s().registry();
    const ItemDef& tool = *reg.find_item("screwdriver:screwdriver");
    EXPECT_EQ(tool.type, ItemType::Tool);
    EXPECT_EQ(tool.description, "Mallet\n(Tap to rotate object)");
    EXPECT_EQ(tool.inventory_image, "mallet.png");
    EXPECT_EQ(tool.group("tool"), 1);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(reg.resolve("screwdriver:screwdriver" + std::to_string(i)),
                  "screwdriver:screwdriver");
    auto recipe = s().crafting().get_craft_recipe("screwdriver:screwdriver");
    ASSERT_TRUE(recipe);
    EXPECT_EQ(recipe->width, 1);
    EXPECT_EQ(recipe->items, (std::vector<std::string>{"default:steel_ingot", "group:stick"}));

    // Use turns the face, place the axis, and never offers a right-click first.
    bool clicked = false;
    reg.override_node("test:facing", [&](NodeDef& d) {
        d.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack st,
                              const PointedThing&) {
            clicked = true;
            return std::optional<ItemStack>(st);
        };
    });
    put("test:facing", 0);
    g.player("ann").set_wielded_item(ItemStack("screwdriver:screwdriver"));
    ASSERT_TRUE(s().actions().use("ann", PointedThing::node(cell, cell + Pos{0, 1, 0})));
    EXPECT_EQ(node().param2, 1);
    ASSERT_TRUE(s().actions().place("ann", cell, cell + Pos{0, 1, 0}));
    EXPECT_EQ(node().param2, 4);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(g.player("ann").get_wielded_item().wear(), 2 * 329);
}

// The doors and torches of the game answer the protocol.
TEST(ScrewdriverInTheGame, DoorsAndTorchesRefuseTrapdoorsTurn) {
    TestGame g({.packages = {"default", "doors", "screwdriver"}});
    g.arena("default:stone", 3, "ann").player.set_pos(Vec3{0, 0.5, 0});
    Server& s = g.server();
    auto& sd = g.game().get<Screwdriver>();
    const Pos cell{1, 0, 1};
    auto turn = [&](const std::string& name, int param2) {
        s.world().set_node(cell, Node{name, 0, static_cast<uint8_t>(param2)});
        auto r = sd.handler(ItemStack("screwdriver:screwdriver"), g.player("ann"),
                            PointedThing::node(cell, cell + Pos{0, 1, 0}), ROTATE_FACE);
        return std::make_pair(r.has_value(), static_cast<int>(s.world().get_node(cell).param2));
    };
    EXPECT_EQ(turn("doors:door_wood_a", 0), std::make_pair(false, 0));
    EXPECT_EQ(turn("default:torch_wall", 2), std::make_pair(false, 2));
    EXPECT_EQ(turn("doors:trapdoor", 0), std::make_pair(true, 1));
    EXPECT_EQ(turn("doors:gate_wood_open", 3), std::make_pair(true, 0));

    // An owned trapdoor asks its dig veto: a stranger is refused without wear, the owner
    // turns it through every facing.
    g.join("bob").set_pos(Vec3{0, 0.5, -1});
    s.world().set_node(cell, Node{"doors:trapdoor_steel"});
    s.world().get_meta(cell).set_string("owner", "ann");
    const PointedThing pt = PointedThing::node(cell, cell + Pos{0, 1, 0});
    EXPECT_EQ(sd.handler(ItemStack("screwdriver:screwdriver"), g.player("bob"), pt, ROTATE_FACE),
              std::nullopt);
    std::vector<int> seen;
    for (int i = 0; i < 24; ++i) {
        seen.push_back(s.world().get_node(cell).param2);
        sd.handler(ItemStack("screwdriver:screwdriver"), g.player("ann"), pt,
                   i % 4 == 3 ? ROTATE_AXIS : ROTATE_FACE);
    }
    std::vector<int> all(24);
    for (int i = 0; i < 24; ++i) all[i] = i;
    EXPECT_EQ(seen, all);
    EXPECT_EQ(s.world().get_node(cell).param2, 0);
}

}  // namespace
}  // namespace tessera
