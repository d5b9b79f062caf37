// The flowers package's block kinds: the flower list, mushrooms, the waterlily's twin and the
// older names.
#include <gtest/gtest.h>

#include <set>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "mods/flowers/flowers.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class FlowersKinds : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    const flowers::Flowers& f() { return g.game().get<flowers::Flowers>(); }

    TestGame g{{.packages = {"default", "vessels", "flowers"}}};
};

TEST_F(FlowersKinds, EveryListedFlowerIsAnAttachedFloraWithItsColour) {
    ASSERT_EQ(f().datas.size(), 14u);
    std::set<std::string> colours;
    for (const flowers::FlowerData& data : f().datas) {
        const NodeDef* def = reg().find_node("flowers:" + data.name);
        ASSERT_NE(def, nullptr) << data.name;
        for (const char* group : {"flower", "flora", "attached_node", "flammable"})
            EXPECT_EQ(def->group(group), 1) << data.name << " " << group;
        EXPECT_EQ(def->group("snappy"), 3);
        int colour_ratings = 0;
        for (const auto& [group, rating] : def->groups)
            if (group.rfind("color_", 0) == 0) {
                colours.insert(group);
                colour_ratings += rating;
            }
        EXPECT_EQ(colour_ratings, 1) << data.name;
        EXPECT_FALSE(def->walkable);
        EXPECT_TRUE(def->buildable_to);
        EXPECT_TRUE(def->sunlight_propagates);
        ASSERT_EQ(def->selection_box.fixed.size(), 1u);
        const Box& box = def->selection_box.fixed[0];
        EXPECT_DOUBLE_EQ(box[1], -0.5);
        EXPECT_DOUBLE_EQ(box[0], -box[3]);
        EXPECT_DOUBLE_EQ(box[2], -box[5]);
    }
    // Fourteen colours, one per flower; dark green is the waterlily's.
    EXPECT_EQ(colours.size(), 14u);
    EXPECT_EQ(colours.count("color_dark_green"), 0u);
    EXPECT_EQ(reg().find_node("flowers:waterlily")->group("color_dark_green"), 1);

    // Boxes in sixteenths, also those whose top stays below the cell's middle.
    struct Case {
        const char* name;
        double w, h;
    };
    for (Case c : {Case{"flowers:rose", 2, 5}, Case{"flowers:dandelion_yellow", 4, -2},
                   Case{"flowers:viola", 5, -1}, Case{"flowers:geranium", 2, 2}}) {
        const Box& box = reg().find_node(c.name)->selection_box.fixed.at(0);
        EXPECT_DOUBLE_EQ(box[3], c.w / 16) << c.name;
        EXPECT_DOUBLE_EQ(box[4], c.h / 16) << c.name;
    }
    EXPECT_EQ(reg().find_node("flowers:dried_flower")->description, "Dried flower");
    EXPECT_EQ(reg().find_node("flowers:blue_orchid")->description, "Blue orchid");
}

TEST_F(FlowersKinds, MushroomsAreEatenForTheirValues) {
    struct Case {
        const char* item;
        int hp_after;  // from 10
    };
    ObjectRef p = g.arena("default:stone").player;
    for (Case c : {Case{"flowers:mushroom_red", 5}, Case{"flowers:mushroom_brown", 11}}) {
        p.set_hp(10);
        p.set_wielded_item(ItemStack(c.item, 3));
        ASSERT_TRUE(g.server().actions().use("p"));
        EXPECT_EQ(p.get_hp(), c.hp_after) << c.item;
        EXPECT_EQ(p.get_wielded_item().to_string(), std::string(c.item) + " 2");
    }
    EXPECT_EQ(reg().find_node("flowers:mushroom_brown")->group("food_mushroom"), 1);
    EXPECT_EQ(reg().find_node("flowers:mushroom_red")->group("food_mushroom"), 0);
}

TEST_F(FlowersKinds, WavingWaterlilyIsAHiddenTwinOfThePlainOne) {
    const NodeDef* plain = reg().find_node("flowers:waterlily");
    const NodeDef* waving = reg().find_node("flowers:waterlily_waving");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(waving, nullptr);
    EXPECT_TRUE(plain->liquids_pointable);
    EXPECT_TRUE(waving->floodable);
    EXPECT_EQ(waving->waving, 3);
    EXPECT_EQ(plain->group("not_in_creative_inventory"), 0);
    EXPECT_EQ(waving->group("not_in_creative_inventory"), 1);
    auto drops = g.drops(waving->name);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].to_string(), "flowers:waterlily");
}

TEST_F(FlowersKinds, OlderNamesResolveToTheCurrentKinds) {
    struct Case {
        const char* old_name;
        const char* current;
    };
    for (Case c : {Case{"flowers:flower_rose", "flowers:rose"},
                   Case{"flowers:flower_dandelion_white", "flowers:dandelion_white"},
                   Case{"mushroom:brown_natural", "flowers:mushroom_brown"},
                   Case{"flowers:mushroom_fertile_red", "flowers:mushroom_red"}}) {
        EXPECT_EQ(reg().resolve(c.old_name), c.current);
        // What a stored world carries under the old name loads as the current kind.
        EXPECT_EQ(reg().id_for_stored_name(c.old_name), reg().id_of(c.current)) << c.old_name;
    }
    for (const auto& [alias, target] : reg().aliases())
        if (alias.rfind("flowers:", 0) == 0 || alias.rfind("mushroom:", 0) == 0) {
            EXPECT_NE(reg().find_node(target), nullptr) << alias;
        }
}

}  // namespace
}  // namespace tessera
