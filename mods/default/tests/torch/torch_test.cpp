/*
 * Checks the torches of the default package in a small stone room with a player who holds ten of
 * them. The tests look at the three registered kinds, then place, dig and flood torches through
 * the server and read back the node, its param2 and the stack in hand. The rule running through
 * them is that the item stays default:torch, while the node in the world is the floor, wall or
 * ceiling kind that fits its support. The last tests cover the conversion of stored torches and
 * the recipes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/liquid.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// One sixteenth of a node, so that boxes can be written in whole steps: -8 * U is -0.5, the node's
// edge, and 2 * U is 0.125.
constexpr double U = 1.0 / 16;

// The real package; a stone floor at y = -1 with a stone wall at z = 2, air elsewhere; a
// player "ann" holding torches, with a tool that digs at once.
class TorchTest : public ::testing::Test {
protected:
    // The nodes are registered first, since the fills further down refer to test:stone by name.
    TorchTest() {
        Registry& reg = s().registry();
        {
            PackageScope scope(reg);
            NodeDef stone;
            stone.name = "test:stone";
            stone.groups = {{"cracky", 3}};
            reg.register_node(stone);
            NodeDef water;
            water.name = "test:water";
            water.drawtype = "liquid";
            water.liquidtype = LiquidType::Source;
            // Source and flowing kinds refer to each other by name, so the flowing one can be
            // named here before it is registered.
            water.liquid_alternative_source = "test:water";
            water.liquid_alternative_flowing = "test:water_flowing";
            water.walkable = false;
            water.buildable_to = true;
            water.groups = {{"water", 3}};
            reg.register_node(water);
            // A copy of the source keeps both alternatives, the water group and buildable_to, so
            // just the flowing properties need to change.
            NodeDef flowing = water;
            flowing.name = "test:water_flowing";
            flowing.drawtype = "flowingliquid";
            flowing.liquidtype = LiquidType::Flowing;
            flowing.paramtype2 = "flowingliquid";
            reg.register_node(flowing);
            // Copied from water, so the two alternative names have to be replaced as well; left
            // alone, they would still name the water nodes.
            NodeDef lava = water;
            lava.name = "test:lava";
            lava.liquid_alternative_source = "test:lava";
            lava.liquid_alternative_flowing = "test:lava_flowing";
            lava.groups = {{"lava", 3}, {"igniter", 1}};
            reg.register_node(lava);
            NodeDef lava_flowing = flowing;
            lava_flowing.name = "test:lava_flowing";
            lava_flowing.liquid_alternative_source = "test:lava";
            lava_flowing.liquid_alternative_flowing = "test:lava_flowing";
            // The copy came from flowing water and would otherwise keep the water group.
            lava_flowing.groups = lava.groups;
            reg.register_node(lava_flowing);
        }

        // Order matters: the area is emerged before it is written, and the air goes in before the
        // wall at z = 2 and the ceiling at y = 4, which lie inside the air box and would be erased
        // by it.
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        g.fill(Pos{-8, -3, -8}, Pos{8, -1, 8}, "test:stone");
        g.fill(Pos{-8, 0, -8}, Pos{8, 8, 8}, "air");
        g.fill(Pos{-8, 0, 2}, Pos{8, 4, 2}, "test:stone");
        g.fill(Pos{-8, 4, -8}, Pos{8, 4, 8}, "test:stone");
        ann = g.join("ann");
        ann.set_pos(Vec3{0, 0, -2});
        ann.set_wielded_item(ItemStack("default:torch", 10));
    }

    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    std::string at(Pos p) { return w().get_node(p).name; }
    // ASSERT macros need a void function, so a missing name is reported with EXPECT and the
    // unknown node is returned, which leaves the caller with a valid reference.
    const NodeDef& def(const std::string& name) {
        const NodeDef* found = s().registry().find_node(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : s().registry().node(CONTENT_UNKNOWN);
    }

    // Counts the objects that are not players; each false from is_player() adds 1.
    int loose_items() {
        int n = 0;
        for (const ObjectRef& o : s().objects().all_objects()) n += !o.is_player();
        return n;
    }

    TestGame g{{.packages = {"default"}}};
    ObjectRef ann;
};

TEST_F(TorchTest, TheThreeKindsShareTheirLightAndBehaviour) {
    struct Row {
        const char* name;
        const char* mesh;
        bool hidden;
        Box box;
        // Points to the member list that should hold the box, so one loop can check the floor,
        // side and top boxes.
        const std::vector<Box> NodeBox::*side;
    };
    const Row rows[] = {
        {"default:torch", "torch_floor.obj", false, {-2 * U, -8 * U, -2 * U, 2 * U, 2 * U, 2 * U},
         &NodeBox::wall_bottom},
        {"default:torch_wall", "torch_wall.obj", true, {-8 * U, -8 * U, -2 * U, -2 * U, 2 * U, 2 * U},
         &NodeBox::wall_side},
        {"default:torch_ceiling", "torch_ceiling.obj", true,
         {-2 * U, -1 * U, -5 * U, 2 * U, 8 * U, 2 * U}, &NodeBox::wall_top},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const NodeDef& n = def(r.name);
        EXPECT_EQ(n.drawtype, "mesh");
        EXPECT_EQ(n.mesh, r.mesh);
        EXPECT_EQ(n.paramtype, "light");
        EXPECT_EQ(n.paramtype2, "wallmounted");
        EXPECT_TRUE(n.sunlight_propagates);
        EXPECT_FALSE(n.walkable);
        EXPECT_EQ(n.light_source, 12);
        ASSERT_EQ(n.tiles.size(), 1u);
        EXPECT_EQ(n.tiles[0].name, "default_torch_on_floor_animated.png");
        EXPECT_EQ(n.tiles[0].animation_frame_width, 16);
        EXPECT_EQ(n.tiles[0].animation_frame_height, 16);
        EXPECT_DOUBLE_EQ(n.tiles[0].animation_length, 3.3);
        Groups groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1},
                         {"attached_node", 1}, {"torch", 1}};
        // Just the floor torch shows in the creative inventory; the other two are forms it takes
        // when placed.
        if (r.hidden) groups["not_in_creative_inventory"] = 1;
        EXPECT_EQ(n.groups, groups);
        EXPECT_EQ(n.drop.kind, DropSpec::Kind::Simple);
        // The same for all three kinds, so dug torches stack together whatever they were fixed to.
        EXPECT_EQ(n.drop.simple, "default:torch");
        EXPECT_EQ(n.sounds, default_::node_sound_wood_defaults());
        EXPECT_EQ(n.selection_box.type, "wallmounted");
        EXPECT_EQ(n.selection_box.*r.side, std::vector<Box>{r.box});
        ASSERT_TRUE(n.on_flood);
        // The callback is called on the next line, so the test has to stop here if it is not set.
        ASSERT_TRUE(n.on_rotate);
        EXPECT_EQ(n.on_rotate({0, 0, 0}, Node{r.name}, ann, 1, 0), RotateAnswer::Refuse);
    }
    EXPECT_EQ(def("default:torch").description, "Torch");
    EXPECT_EQ(def("default:torch").inventory_image, "default_torch_on_floor.png");
    EXPECT_EQ(def("default:torch").wield_image, "default_torch_on_floor.png");
    EXPECT_TRUE(def("default:torch").on_place);
}

TEST_F(TorchTest, ThePointedFaceChoosesTheKindAndTheHandKeepsTheFloorTorch) {
    struct Case {
        const char* what;
        Pos under, above;
        const char* kind;
        uint8_t wall_side;
    };
    // param2 names the direction from the torch to its support. On the wall the support (2,1,2)
    // lies one step towards +z from the torch at (2,1,1), which gives 4; a support below gives 1
    // and one above gives 0.
    const Case cases[] = {
        {"on the floor", {0, -1, 0}, {0, 0, 0}, "default:torch", 1},
        {"under the ceiling", {-2, 4, 0}, {-2, 3, 0}, "default:torch_ceiling", 0},
        {"on the wall to the north", {2, 1, 2}, {2, 1, 1}, "default:torch_wall", 4},
    };
    uint32_t count = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s().actions().place("ann", c.under, c.above));
        EXPECT_EQ(w().get_node(c.above).name, c.kind);
        EXPECT_EQ(w().get_node(c.above).param2, c.wall_side);
        // The stack falls to 9, 8 and 7, and its name stays default:torch even after a wall or
        // ceiling kind was set. EXPECT_EQ evaluates its arguments once, so the decrement happens
        // once per case.
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:torch", --count));
    }

    // The four walls give the four side values.
    g.fill(Pos{-6, 1, -6}, Pos{-4, 1, -4}, "test:stone");
    g.fill(Pos{-5, 1, -5}, Pos{-5, 1, -5}, "air");
    std::vector<int> sides;
    // The walls come in the order +x, -x, +z, -z, which matches the values 2, 3, 4, 5 expected
    // below.
    for (Pos wall : {Pos{-4, 1, -5}, Pos{-6, 1, -5}, Pos{-5, 1, -4}, Pos{-5, 1, -6}}) {
        // Removes the torch of the round before, so that each placement meets an empty cell.
        w().set_node({-5, 1, -5}, Node{"air"});
        ASSERT_TRUE(s().actions().place("ann", wall, {-5, 1, -5}));
        EXPECT_EQ(at({-5, 1, -5}), "default:torch_wall");
        sides.push_back(w().get_node({-5, 1, -5}).param2);
    }
    EXPECT_EQ(sides, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(TorchTest, ARefusedPlacementStillLeavesTheFloorTorchInHand) {
    s().routines().is_protected = [](Pos, const std::string&) { return true; };
    // This click would give the wall kind, so the check of the hand also shows that
    // default:torch_wall does not stay there. The call returns true although nothing is placed.
    ASSERT_TRUE(s().actions().place("ann", {2, 1, 2}, {2, 1, 1}));
    EXPECT_EQ(at({2, 1, 1}), "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:torch", 10));

    // And the callback itself, handed a placement into a taken cell.
    ItemStack back = *def("default:torch").on_place(ItemStack("default:torch", 3), ann,
                                                     PointedThing::node({0, 1, 2}, {0, 1, 2}));
    // (0,1,2) is part of the stone wall, so the torch has no free cell and all three come back.
    EXPECT_EQ(back, ItemStack("default:torch", 3));
}

TEST_F(TorchTest, CreativePlacingTakesNothing) {
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    ASSERT_TRUE(s().actions().place("ann", {0, -1, 0}, {0, 0, 0}));
    EXPECT_EQ(at({0, 0, 0}), "default:torch");
    // The node is set but the count stays at 10, where an ordinary placement would leave 9.
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:torch", 10));
}

TEST_F(TorchTest, EveryKindDigsIntoTheFloorTorch) {
    ItemDef knife;
    knife.name = "test:knife";
    ToolCapabilities caps;
    // Gives rating 3 of dig_immediate a time of 0. All three torch kinds carry that rating, so the
    // knife can dig each of them.
    caps.groupcaps["dig_immediate"] = GroupCap{{{3, 0}}, 0, 3};
    knife.tool_capabilities = caps;
    {
        PackageScope scope(s().registry());
        s().registry().register_tool(knife);
    }
    // Each fixed to its support: the floor, the wall at z = 2, the ceiling at y = 4.
    const Pos cells[] = {{-1, 0, 1}, {0, 1, 1}, {1, 3, 1}};
    const char* kinds[] = {"default:torch", "default:torch_wall", "default:torch_ceiling"};
    const uint8_t sides[] = {1, 4, 0};
    // Sets the nodes directly, without on_place, so param2 must be given by hand to match each
    // support.
    for (int i = 0; i < 3; ++i) w().set_node(cells[i], Node{kinds[i], 0, sides[i]});
    ann.set_wielded_item(ItemStack("test:knife"));
    for (const Pos& c : cells) ASSERT_TRUE(s().actions().dig("ann", c));
    // A single stack of three is possible because each kind drops default:torch; drops under their
    // own names would not merge.
    EXPECT_EQ(ann.get_inventory()->get_stack("main", 1), ItemStack("default:torch", 3));
}

TEST_F(TorchTest, FlowingWaterDropsTheTorchWithAHissAndLavaSilently) {
    struct Case {
        const char* liquid;
        bool hiss;
    };
    for (const Case& c : {Case{"test:water", true}, Case{"test:lava", false}}) {
        SCOPED_TRACE(c.liquid);
        // Without this the hiss of the water round would be found again in the lava round.
        s().events().clear();
        const Pos torch{-3, 0, -3};
        for (Pos p : {torch, torch + Pos{1, 0, 0}}) w().set_node(p, Node{"air"});
        w().set_node(torch, Node{"default:torch", 0, 1});
        // Counted before the liquid arrives, so that the later check measures just what the flood
        // dropped.
        const int before = loose_items();
        w().set_node(torch + Pos{1, 0, 0}, Node{c.liquid});
        // Liquid spreads over time, so the game is stepped until the torch is gone, for at most 20
        // steps of 0.5, or 10 seconds.
        for (int i = 0; i < 20 && at(torch) == "default:torch"; ++i) g.step(0.5);
        EXPECT_NE(at(torch), "default:torch");
        EXPECT_EQ(loose_items(), before + 1);
        std::vector<std::string> hisses;
        for (const Event& e : s().events().of_kind("sound"))
            if (e.text.find("default_cool_lava") != std::string::npos) hisses.push_back(e.text);
        if (c.hiss) {
            // Stops the test unless there is exactly one hiss, since hisses[0] is read next.
            ASSERT_EQ(hisses.size(), 1u);
            EXPECT_NE(hisses[0].find("gain=0.1 pos=(-3,0,-3) max_hear_distance=16 ephemeral"),
                      std::string::npos)
                << hisses[0];
        } else {
            EXPECT_TRUE(hisses.empty());
        }
        for (const ObjectRef& o : s().objects().all_objects())
            if (!o.is_player()) s().objects().remove_object(o.id());
        // Takes away the liquid source and clears the torch's cell and its other side neighbours
        // before the next liquid is tried.
        for (Pos p : {torch, torch + Pos{1, 0, 0}, torch - Pos{1, 0, 0}, torch + Pos{0, 0, 1},
                      torch - Pos{0, 0, 1}})
            w().set_node(p, Node{"air"});
    }
}

// Puts torches into the map under stored names and loads the section, which must give each the
// kind that fits its side. Side 0 becomes the ceiling kind, 1 the floor kind, and sides 3 and 4,
// as tried here, the wall kind.
TEST_F(TorchTest, OldTorchesTurnIntoTheKindTheirSideNames) {
    Env& env = s().env();
    // Three times have to stay in order: the 50 passed when the section loads lies before the 100
    // in this record, and the clock is past both at 200. The section thus counts as older than the
    // conversion.
    env.load_lbm_record("100 default:3dtorch\n");
    s().clocks().game_time = 200;
    Registry& reg = s().registry();
    struct Case {
        const char* stored;
        uint8_t side;
        const char* becomes;
    };
    const Case cases[] = {
        {"default:torch", 0, "default:torch_ceiling"},
        {"default:torch", 1, "default:torch"},
        {"default:torch", 3, "default:torch_wall"},
        {"torches:floor", 1, "default:torch"},
        {"torches:wall", 4, "default:torch_wall"},
        {"torches:wall", 0, "default:torch_ceiling"},
    };
    // set_raw writes the stored id and side into the cells x = 0 to 5 without the placing logic,
    // which would choose a kind itself.
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(w().set_raw({static_cast<int>(i), 1, 0},
                                MapNode{reg.id_for_stored_name(cases[i].stored), 0, cases[i].side}));
    env.on_section_loaded({0, 0, 0}, 50);
    g.step(0.1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // param1 is taken from the node itself, so this checks the name and the side and leaves
        // the light value open.
        EXPECT_EQ(w().get_node({static_cast<int>(i), 1, 0}),
                  (Node{cases[i].becomes, w().get_node({static_cast<int>(i), 1, 0}).param1,
                        cases[i].side}));
    }
}

TEST_F(TorchTest, RecipeAndFuel) {
    std::vector<CraftRecipe> recipes = s().crafting().get_all_craft_recipes("default:torch");
    // The expectations sit inside loops that may find nothing; these flags make the test fail when
    // a recipe is missing.
    bool shaped = false, fuel = false;
    for (const CraftRecipe& r : recipes) {
        if (r.kind == CraftKind::Shaped) {
            shaped = true;
            EXPECT_EQ(r.output, "default:torch 4");
            // One column, with the coal above the stick.
            EXPECT_EQ(r.width, 1);
            EXPECT_EQ(r.items, (std::vector<std::string>{"default:coal_lump", "group:stick"}));
        }
    }
    for (const CraftRecipe* r : s().crafting().all_recipes()) {
        // A fuel recipe is found by its input, since the torch is what burns and not what comes
        // out.
        if (r->kind == CraftKind::Fuel && r->items == std::vector<std::string>{"default:torch"}) {
            fuel = true;
            EXPECT_DOUBLE_EQ(r->burntime, 4);
        }
    }
    EXPECT_TRUE(shaped);
    EXPECT_TRUE(fuel);
}

}  // namespace
}  // namespace tessera
