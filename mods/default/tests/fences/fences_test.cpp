/*
 * Checks what register_fence and register_fence_rail make of a FenceDef: the node definition, the
 * recipe, the sides a placed node joins, and the error for an incomplete definition. The fixture
 * loads the default package, adds a stick and a few plain nodes that differ in their groups, and
 * emerges the map around the origin, so a test can register, craft and place at once. The last
 * test does without the fixture and starts its own games, because it varies a setting and reads
 * the package's own fences.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

// One sixteenth of a node. Its small multiples are exact in binary, so boxes can be compared with
// EXPECT_EQ: 3 * P is 0.1875 and 5 * P is 0.3125, with no rounding.
constexpr double P = 1.0 / 16;

// A material, a stick and a trunk for fences of the test's own; the real package loaded.
class FenceTest : public ::testing::Test {
protected:
    explicit FenceTest(TestGameOptions options = {.packages = {"default"}})
        : g(std::move(options)) {
        d = &g.game().get<Default>();
        Registry& reg = g.server().registry();
        // Lives until the constructor returns, so every registration below happens inside it.
        PackageScope scope(reg);
        ItemDef stick;
        stick.name = "test:stick";
        stick.groups = {{"stick", 1}};
        reg.register_craftitem(stick);
        auto block = [&](const char* name, Groups groups) {
            NodeDef n;
            n.name = name;
            n.groups = std::move(groups);
            reg.register_node(n);
        };
        block("test:plank", {{"wood", 1}});
        block("test:trunk", {{"tree", 1}});
        block("test:wall", {{"wall", 1}});
        // The counterexample: cracky is not among the groups a fence or rail connects to, so this
        // node must never add a side.
        block("test:stone", {{"cracky", 3}});
        g.emerge({-16, -16, -16}, {16, 16, 16});
    }

    // Builds a new definition on each call, because registering one uses it up: texture and
    // material are empty afterwards, and registration throws without them.
    FenceDef fence_def() {
        FenceDef def;
        def.description = "Test Fence";
        def.texture = "test_plank.png";
        def.material = "test:plank";
        def.groups = {{"choppy", 2}};
        return def;
    }
    // The name must be registered already, since find_node returns nullptr for an unknown one and
    // the result is dereferenced here.
    const NodeDef& node(const char* name) { return *g.server().registry().find_node(name); }
    uint8_t sides_at(Pos p) {
        World& w = g.server().world();
        return connected_sides(w, p, w.def_at(p));
    }

    TestGame g;
    // Points into the game held by g, so it is valid only as long as g is.
    Default* d = nullptr;
};

TEST_F(FenceTest, FenceGetsItsDefaultsAndTheCallersFieldsWin) {
    FenceDef def = fence_def();
    d->register_fence("test:fence", def);
    // The definition is passed by reference and changed in place: the two fields that are not part
    // of a node are emptied, and the fence group is added beside the caller's choppy.
    EXPECT_FALSE(def.texture);
    EXPECT_FALSE(def.material);
    EXPECT_EQ(def.groups, (Groups{{"choppy", 2}, {"fence", 1}}));

    const NodeDef& n = node("test:fence");
    const std::string image =
        "default_fence_overlay.png^test_plank.png^default_fence_overlay.png^[makealpha:255,126,126";
    EXPECT_EQ(n.description, "Test Fence");
    EXPECT_EQ(n.inventory_image, image);
    EXPECT_EQ(n.wield_image, image);
    EXPECT_EQ(n.tiles, std::vector<Tile>{"test_plank.png"});
    EXPECT_EQ(n.paramtype, "light");
    EXPECT_TRUE(n.sunlight_propagates);
    EXPECT_FALSE(n.is_ground_content);
    EXPECT_EQ(n.drawtype, "nodebox");
    EXPECT_EQ(n.connects_to,
              (std::vector<std::string>{"group:fence", "group:wood", "group:tree", "group:wall"}));
    EXPECT_EQ(n.groups, (Groups{{"choppy", 2}, {"fence", 1}}));

    // Post and two rails towards each side; nothing up or down.
    ASSERT_EQ(n.node_box.type, "connected");
    EXPECT_EQ(n.node_box.fixed, (std::vector<Box>{{-2 * P, -0.5, -2 * P, 2 * P, 0.5, 2 * P}}));
    // Each rail is 2/16 thick and runs from the node's face at -0.5 to the side of the post at
    // -0.125, so it meets the post without entering it.
    EXPECT_EQ(n.node_box.connected.at("connect_front"),
              (std::vector<Box>{{-P, 3 * P, -0.5, P, 5 * P, -2 * P},
                                {-P, -5 * P, -0.5, P, -3 * P, -2 * P}}));
    EXPECT_EQ(n.node_box.connected.at("connect_left"),
              (std::vector<Box>{{-0.5, 3 * P, -P, -2 * P, 5 * P, P},
                                {-0.5, -5 * P, -P, -2 * P, -3 * P, P}}));
    EXPECT_EQ(
        n.node_box.connected.at("connect_back"),
        (std::vector<Box>{{-P, 3 * P, 2 * P, P, 5 * P, 0.5}, {-P, -5 * P, 2 * P, P, -3 * P, 0.5}}));
    EXPECT_EQ(
        n.node_box.connected.at("connect_right"),
        (std::vector<Box>{{2 * P, 3 * P, -P, 0.5, 5 * P, P}, {2 * P, -5 * P, -P, 0.5, -3 * P, P}}));
    // count gives 0 or 1 for each key, so a sum of 0 proves that both are absent.
    EXPECT_EQ(
        n.node_box.connected.count("connect_top") + n.node_box.connected.count("connect_bottom"),
        0u);
    ASSERT_EQ(n.collision_box.type, "connected");
    EXPECT_EQ(n.collision_box.fixed, (std::vector<Box>{{-2 * P, -0.5, -2 * P, 2 * P, 0.5, 2 * P}}));
    // Unlike the two visible rails, the collision arm is one slab of full height and post
    // thickness, so the gap between the rails blocks movement too.
    EXPECT_EQ(n.collision_box.connected.at("connect_right"),
              (std::vector<Box>{{2 * P, -0.5, -2 * P, 0.5, 0.5, 2 * P}}));

    // Own images and a fence rating of 0 given by the caller.
    FenceDef mine = fence_def();
    // Only the inventory image is given. The wield image must still be the one built from the
    // texture, which shows that each falls back by itself.
    mine.inventory_image = "mine.png";
    // The exception to the caller's fields winning: the fence rating ends as 1 even when 0 is
    // asked for.
    mine.groups = {{"fence", 0}};
    mine.collision_box.type = "fixed";
    mine.collision_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 1, 0.5}};
    d->register_fence("test:own_fence", mine);
    const NodeDef& own = node("test:own_fence");
    EXPECT_EQ(own.inventory_image, "mine.png");
    EXPECT_EQ(own.wield_image, image);
    EXPECT_EQ(own.groups, (Groups{{"fence", 1}}));
    EXPECT_EQ(own.collision_box.type, "fixed");
}

TEST_F(FenceTest, RailHasNoPostAndJoinsOnlyFencesAndWalls) {
    FenceDef def = fence_def();
    d->register_fence_rail("test:rail", def);
    const NodeDef& n = node("test:rail");
    EXPECT_EQ(n.inventory_image,
              "default_fence_rail_overlay.png^test_plank.png^default_fence_rail_overlay.png^["
              "makealpha:255,126,126");
    EXPECT_EQ(n.connects_to, (std::vector<std::string>{"group:fence", "group:wall"}));
    EXPECT_EQ(n.groups.at("fence"), 1);
    // Without a post the centre is just two cubes of 2/16, at the heights of the rails. The arms
    // below therefore start at P instead of 2 * P, or a gap would show.
    EXPECT_EQ(n.node_box.fixed,
              (std::vector<Box>{{-P, 3 * P, -P, P, 5 * P, P}, {-P, -5 * P, -P, P, -3 * P, P}}));
    EXPECT_EQ(
        n.node_box.connected.at("connect_front"),
        (std::vector<Box>{{-P, 3 * P, -0.5, P, 5 * P, -P}, {-P, -5 * P, -0.5, P, -3 * P, -P}}));
    EXPECT_EQ(n.node_box.connected.at("connect_right"),
              (std::vector<Box>{{P, 3 * P, -P, 0.5, 5 * P, P}, {P, -5 * P, -P, 0.5, -3 * P, P}}));
    // The fence's collision box, post-sized centre included.
    EXPECT_EQ(n.collision_box.fixed, (std::vector<Box>{{-2 * P, -0.5, -2 * P, 2 * P, 0.5, 2 * P}}));
    EXPECT_EQ(n.collision_box.connected.at("connect_back"),
              (std::vector<Box>{{-2 * P, -0.5, 2 * P, 2 * P, 0.5, 0.5}}));
}

TEST_F(FenceTest, RecipesGiveFourFencesOrSixteenRails) {
    FenceDef fence = fence_def(), rail = fence_def();
    d->register_fence("test:fence", fence);
    d->register_fence_rail("test:rail", rail);
    const std::string m = "test:plank", s = "test:stick";
    EXPECT_EQ(g.craft({{m, s, m}, {m, s, m}}).item, ItemStack("test:fence", 4));
    EXPECT_EQ(g.craft({{m, m}, {"", ""}, {m, m}}).item, ItemStack("test:rail", 16));
    EXPECT_TRUE(g.craft({{m, m}, {m, m}}).item.empty());  // the rail's middle row must stay empty
}

TEST_F(FenceTest, ConnectionSetsOfFencesAndRails) {
    FenceDef fence = fence_def(), rail = fence_def();
    d->register_fence("test:fence", fence);
    d->register_fence_rail("test:rail", rail);
    World& w = g.server().world();
    // Each centre gets one neighbour of every kind: front trunk, left plank, back wall,
    // right the other fence shape, top stone.
    struct Case {
        const char* centre;
        const char* other;
        uint8_t want;
    };
    // The trunk in front and the plank on the left count only for the fence, as the rail lists
    // neither group:tree nor group:wood. Both shapes join the wall and each other, and neither
    // joins the stone on top.
    const Case cases[] = {
        {"test:fence", "test:rail", CONNECT_FRONT | CONNECT_LEFT | CONNECT_BACK | CONNECT_RIGHT},
        {"test:rail", "test:fence", CONNECT_BACK | CONNECT_RIGHT},
    };
    for (const Case& c : cases) {
        // Both cases use the same spot. The second overwrites the centre and all five neighbours,
        // so nothing from the first affects its result.
        const Pos p{0, 5, 0};
        w.set_node(p, {c.centre});
        w.set_node(p + Pos{0, 0, -1}, {"test:trunk"});
        w.set_node(p + Pos{-1, 0, 0}, {"test:plank"});
        w.set_node(p + Pos{0, 0, 1}, {"test:wall"});
        w.set_node(p + Pos{1, 0, 0}, {c.other});
        w.set_node(p + Pos{0, 1, 0}, {"test:stone"});
        EXPECT_EQ(sides_at(p), c.want) << c.centre;
    }
}

TEST_F(FenceTest, FenceWithoutTextureOrMaterialStopsTheLoad) {
    FenceDef no_texture = fence_def();
    no_texture.texture.reset();
    EXPECT_THROW(d->register_fence("test:a", no_texture), RegistrationError);
    FenceDef no_material = fence_def();
    no_material.material.reset();
    EXPECT_THROW(d->register_fence_rail("test:b", no_material), RegistrationError);
    // The error has to come before the node is registered, so that no half-made fence is left
    // under the name.
    EXPECT_EQ(g.server().registry().find_node("test:a"), nullptr);
}

// Collision tops of the package's own fence and rail, with and without the setting.
TEST(FenceTall, SettingRaisesCollisionTopsByThreeEighths) {
    for (const char* value : {"false", "true"}) {
        // Each value needs a game of its own, as the setting is passed in at construction and the
        // boxes are read from the loaded definitions.
        TestGame g({.packages = {"default"}, .settings = {{"enable_fence_tall", value}}});
        const double want = std::string(value) == "true" ? 7.0 / 8 : 0.5;
        for (const char* name : {"default:fence_wood", "default:fence_rail_wood"}) {
            const NodeDef* n = g.server().registry().find_node(name);
            ASSERT_NE(n, nullptr) << name;
            // Index 4 is the upper y of a box, as in {-2 * P, -0.5, -2 * P, 2 * P, 0.5, 2 * P},
            // where it is 0.5.
            EXPECT_EQ(n->collision_box.fixed.at(0)[4], want) << name << " " << value;
            for (const auto& [side, boxes] : n->collision_box.connected)
                EXPECT_EQ(boxes.at(0)[4], want) << name << " " << side;
        }
        // A dropped item comes to rest on top of the post (its box reaches 0.3 below it).
        World& w = g.server().world();
        // This game has no emerged area from the fixture, so the section is made ready before a
        // node is set in it.
        w.ensure_section({0, 0, 0});
        ASSERT_TRUE(w.set_node({5, 5, 5}, {"default:fence_wood"}));
        ObjectRef item =
            g.server().objects().spawn_item({5, 7, 5}, ItemStack("default:fence_wood"));
        g.step(0.1, 40);
        // The node's centre is at y = 5, so the item rests at 5 + 0.5 + 0.3 = 5.8, or at 5 + 0.875
        // + 0.3 = 6.175 with the setting on.
        EXPECT_NEAR(item.get_pos()->y, 5 + want + 0.3, 1e-6) << value;
    }
}

}  // namespace
}  // namespace tessera
