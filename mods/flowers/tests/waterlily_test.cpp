// Placing a waterlily: on still water only, into a free cell, honouring protection, the
// creative query and the pointed block's own click.
#include <gtest/gtest.h>

#include <set>

#include "engine/content/inventory.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class Waterlily : public ::testing::Test {
protected:
    Waterlily() { p = g.arena("default:stone", 3).player; }
    World& w() { return g.server().world(); }
    // Places a waterlily from a stack of five onto `pond`, whose upper neighbour is the target.
    bool place() {
        p.set_wielded_item(ItemStack("flowers:waterlily", 5));
        return g.server().actions().place("p", pond, pond.above());
    }
    int held() { return static_cast<int>(p.get_wielded_item().count()); }

    TestGame g{{.packages = {"default", "vessels", "flowers"}}};
    ObjectRef p;
    const Pos pond{2, -1, 0};
};

TEST_F(Waterlily, FloatsOnStillWaterOnly) {
    struct Case {
        const char* pointed;
        const char* placed;  // nullptr: nothing
    };
    for (Case c : {Case{"default:water_source", "flowers:waterlily_waving"},
                   Case{"default:river_water_source", "flowers:waterlily"},
                   Case{"default:water_flowing", nullptr}, Case{"default:lava_source", nullptr},
                   Case{"default:stone", nullptr}}) {
        w().set_node(pond, Node{c.pointed});
        w().set_node(pond.above(), Node{"air"});
        EXPECT_TRUE(place()) << c.pointed;
        EXPECT_EQ(w().get_node(pond.above()).name, c.placed ? c.placed : "air") << c.pointed;
        EXPECT_EQ(held(), c.placed ? 4 : 5) << c.pointed;
    }
}

TEST_F(Waterlily, FacesARandomWayOfFour) {
    w().set_node(pond, Node{"default:river_water_source"});
    std::set<int> facings;
    for (int i = 0; i < 40; ++i) {
        w().set_node(pond.above(), Node{"air"});
        place();
        facings.insert(w().get_node(pond.above()).param2);
    }
    EXPECT_EQ(facings, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(Waterlily, LeavesATakenCellAsItIs) {
    w().set_node(pond, Node{"default:water_source"});
    // A chest beside the pond keeps its place and its contents.
    w().set_node(pond.above(), Node{"default:chest"});
    w().get_meta(pond.above()).inventory().set_stack("main", 0, ItemStack("default:diamond", 3));
    place();
    EXPECT_EQ(w().get_node(pond.above()).name, "default:chest");
    EXPECT_EQ(w().get_meta(pond.above()).inventory().get_stack("main", 0).to_string(),
              "default:diamond 3");
    EXPECT_EQ(held(), 5);
    // Grass gives way, as any block that placing may replace.
    w().set_node(pond.above(), Node{"default:grass_3"});
    place();
    EXPECT_EQ(w().get_node(pond.above()).name, "flowers:waterlily_waving");
    EXPECT_EQ(held(), 4);
}

TEST_F(Waterlily, ProtectionRefusesAndCreativeKeepsTheItem) {
    std::vector<Pos> violations;
    g.server().callbacks().register_on_protection_violation([&](Pos at, const std::string& name) {
        if (name == "p") violations.push_back(at);
    });
    Routines& r = g.server().routines();
    auto plain = r.is_protected;
    r.is_protected = [](Pos, const std::string& name) { return name == "p"; };
    w().set_node(pond, Node{"default:water_source"});
    place();
    EXPECT_EQ(w().get_node(pond.above()).name, "air");
    EXPECT_EQ(held(), 5);
    EXPECT_EQ(g.chat_lines("p"), std::vector<std::string>{"p Node is protected"});
    EXPECT_EQ(violations, std::vector<Pos>{pond.above()});

    r.is_protected = plain;
    r.is_creative_enabled = [](const std::string&) { return true; };
    place();
    EXPECT_EQ(w().get_node(pond.above()).name, "flowers:waterlily_waving");
    EXPECT_EQ(held(), 5);
}

TEST_F(Waterlily, AChestOpensEvenWhileSneaking) {
    const Pos chest{2, 0, 1};
    w().set_node(chest, Node{"default:chest"});
    PlayerControls sneaking;
    sneaking.sneak = true;
    p.player()->set_player_control(sneaking);
    p.set_wielded_item(ItemStack("flowers:waterlily", 5));
    ASSERT_TRUE(g.server().actions().place("p", chest, chest.above()));
    EXPECT_EQ(w().get_node(chest).name, "default:chest_open");
    EXPECT_EQ(w().get_node(chest.above()).name, "air");
    EXPECT_EQ(held(), 5);
}

}  // namespace
}  // namespace tessera
