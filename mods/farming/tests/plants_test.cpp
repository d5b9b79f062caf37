/*
 * Covers plants from registration to planting: the drop rarity formula, the seed, harvest and
 * stage kinds derived from one definition, and the rules for putting a seed on the ground.
 * Registration writes its defaults back into the definition passed in, and the tests read them
 * there. Planting normally returns the stack that is left, even when the seed was refused, while a
 * protected target gives no stack at all.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/core/value.h"
#include "engine/objects/player.h"
#include "mods/farming/tests/farm_world.h"

namespace tessera::farming_test {
namespace {

using farming::PlantDef;
using farming::PlantNames;
using farming::stage_rarity;

TEST(StageRarity, EightAtTheFirstStageOneAtTheLastFractionsKept) {
    struct Case {
        int steps, stage;
        double r;
    };
    // Rarity falls in a straight line, 8 - 7 * (stage - 1) / (steps - 1). For stage 2 of 4 that is
    // 8 - 7/3 = 17/3, kept as a fraction. With a single step the divisor would be zero, and the
    // expected value is 1.
    const Case cases[] = {
        {1, 1, 1},
        {4, 1, 8}, {4, 2, 17.0 / 3}, {4, 3, 10.0 / 3}, {4, 4, 1},
        {8, 1, 8}, {8, 2, 7}, {8, 5, 4}, {8, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " of " + std::to_string(c.steps));
        EXPECT_DOUBLE_EQ(stage_rarity(c.stage, c.steps), c.r);
    }
}

// Adds a node lookup and a registration helper that acts as package "other", although the names
// registered start with "mine:".
class Plants : public FarmWorld {
protected:
    const NodeDef& def(const std::string& name) {
        const NodeDef* d = s().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        // A missing node is recorded as a failure, but a reference must still be returned, so the
        // unknown node's definition stands in for it.
        return d ? *d : s().registry().node(CONTENT_UNKNOWN);
    }
    // The definition is taken by reference so that callers see the defaults that register_plant
    // fills in. The package scope ends with the call.
    std::optional<PlantNames> plant(const std::string& name, PlantDef& d) {
        PackageScope scope(s().registry(), "other");
        return f().register_plant(name, d);
    }
};

TEST_F(Plants, DerivedKindsWithDefaultsWrittenBack) {
    PlantDef d;
    d.steps = 4;
    EXPECT_EQ(plant("mine:bean", d), (PlantNames{"mine:seed_bean", "mine:bean"}));
    EXPECT_EQ(d.description, "Seed");
    EXPECT_EQ(d.harvest_description, "Bean");
    EXPECT_EQ(d.inventory_image, "unknown_item.png");
    EXPECT_EQ(d.minlight, 1);
    EXPECT_EQ(d.maxlight, 14);
    EXPECT_EQ(d.fertility, std::vector<std::string>{});
    // The plant is stored under its bare name, without the package prefix.
    EXPECT_TRUE(f().registered_plants.count("bean"));
    // Registered as derived, whichever package calls.
    EXPECT_EQ(s().registry().owner_of("mine:bean_2"), "other");

    const NodeDef& seed = def("mine:seed_bean");
    EXPECT_EQ(seed.drawtype, "signlike");
    EXPECT_EQ(seed.paramtype2, "wallmounted");
    EXPECT_TRUE(seed.sunlight_propagates);
    EXPECT_EQ(seed.group("seed"), 1);
    // The seed grows into stage 1, and each stage names the following one, so growth walks this
    // chain until a kind has no next_plant.
    EXPECT_EQ(seed.custom.at("next_plant").as_string(), "mine:bean_1");
    EXPECT_EQ(seed.sounds.dig, (SimpleSound{"", 0}));
    // The harvest image is built from the item name, with the colon turned into an underscore; it
    // does not use the placeholder image written back for the seed.
    EXPECT_EQ(s().registry().find_item("mine:bean")->inventory_image, "mine_bean.png");
    EXPECT_EQ(s().registry().item_group("mine:bean", "flammable"), 2);

    for (int i = 1; i <= 4; ++i) {
        const NodeDef& stage = def("mine:bean_" + std::to_string(i));
        EXPECT_EQ(stage.group("bean"), i);
        EXPECT_FALSE(stage.sunlight_propagates);
        EXPECT_TRUE(stage.buildable_to);
        // The last stage has no successor, which is what marks it as ripe.
        EXPECT_EQ(stage.custom.count("next_plant"), i < 4 ? 1u : 0u);
        ASSERT_EQ(stage.drop.items.size(), 4u);
        // At stage 2 of 4 the first harvest entry has rarity 17/3 and the second 34/3; at stage 4
        // they are 1 and 2, a certain item plus one at even odds.
        const double r = stage_rarity(i, 4);
        EXPECT_DOUBLE_EQ(stage.drop.items[0].rarity, r);
        EXPECT_DOUBLE_EQ(stage.drop.items[1].rarity, 2 * r);
        EXPECT_EQ(stage.drop.items[3].items, std::vector<std::string>{"mine:seed_bean"});
    }

    // The load-time action covers the seed and every stage that still grows.
    const LoadAction* start = nullptr;
    for (const LoadAction& a : s().env().lbms())
        if (a.name == "mine:start_nodetimer_bean") start = &a;
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->run_at_every_load);
    // The ripe stage bean_4 is left out because it needs no timer.
    EXPECT_EQ(start->nodenames, (std::vector<std::string>{"mine:seed_bean", "mine:bean_1",
                                                          "mine:bean_2", "mine:bean_3"}));
}

// With one step the first stage is also the last: its rarity is 1, it has no successor, and the
// seed is the one kind left for the load action.
TEST_F(Plants, OneStepPlantIsRipeAtOnce) {
    PlantDef d;
    d.steps = 1;
    ASSERT_TRUE(plant("mine:nut", d));
    EXPECT_EQ(def("mine:nut_1").custom.count("next_plant"), 0u);
    EXPECT_DOUBLE_EQ(def("mine:nut_1").drop.items[0].rarity, 1);
    for (const LoadAction& a : s().env().lbms())
        if (a.name == "mine:start_nodetimer_nut") {
            EXPECT_EQ(a.nodenames, std::vector<std::string>{"mine:seed_nut"});
        }
}

// An absent step count is refused just like 0 or a negative one. The result is empty, and neither
// the seed, the harvest item nor the plant entry is left behind.
TEST_F(Plants, WithoutStepsOrBelowOneNothingIsRegistered) {
    for (std::optional<int> steps :
         {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-2}}) {
        PlantDef d;
        d.steps = steps;
        EXPECT_EQ(plant("mine:void", d), std::nullopt);
        EXPECT_FALSE(s().registry().is_known("mine:seed_void"));
        EXPECT_FALSE(s().registry().is_known("mine:void"));
        EXPECT_FALSE(f().registered_plants.count("void"));
    }
    EXPECT_TRUE(g.logged("has 0 steps"));
}

TEST_F(Plants, SeedPlacement) {
    const Pos soil{3, -1, 3}, top{3, 0, 3};
    struct Case {
        const char* what;
        const char* ground;
        Pos above;
        bool placed;
    };
    const Case cases[] = {
        {"top of dry soil", "farming:soil", top, true},
        {"top of wet soil", "farming:soil_wet", top, true},
        {"side face of soil", "farming:soil", soil + Pos{1, 0, 0}, false},
        {"bottom face of soil", "farming:soil", soil + Pos{0, -1, 0}, false},
        {"untilled dirt", "default:dirt", top, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A seed placed by the previous case would still be in the top cell, so ground, top and
        // side are all reset before each attempt.
        put(soil, c.ground);
        put(top, "air");
        put(soil + Pos{1, 0, 0}, "air");
        auto r = f().place_seed(ItemStack("farming:seed_wheat", 5), ann,
                                PointedThing::node(soil, c.above), "farming:seed_wheat");
        // A refused placement still returns a stack, with all 5 seeds in it; success returns 4.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->count(), c.placed ? 4u : 5u);
        EXPECT_EQ(at(top), c.placed ? "farming:seed_wheat" : "air");
        if (c.placed) {
            EXPECT_EQ(w().get_node(top).param2, 1);
            // Planting starts the growth timer at once, with a timeout between 166 and 286
            // seconds.
            const double t = w().get_node_timer(top).get_timeout();
            EXPECT_GE(t, 166);
            EXPECT_LE(t, 286);
        }
    }
    EXPECT_TRUE(g.logged("ann places node farming:seed_wheat at (3,0,3)"));

    // A replaceable plant on top is replaced; creative keeps the stack whole.
    put(soil, "farming:soil");
    // The crop counts as replaceable, so the seed takes its cell. In creative mode the count stays
    // at 5, and the node is therefore the evidence that planting happened.
    put(top, "farming:wheat_8");
    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    auto r = f().place_seed(ItemStack("farming:seed_cotton", 5), ann,
                            PointedThing::node(soil, top), "farming:seed_cotton");
    EXPECT_EQ(r->count(), 5u);
    EXPECT_EQ(at(top), "farming:seed_cotton");
}

TEST_F(Plants, ProtectedOrUnloadedSeedTargets) {
    const Pos soil{3, -1, 3}, top{3, 0, 3};
    put(soil, "farming:soil");
    int violations = 0;
    s().routines().register_on_protection_violation([&](Pos, const std::string&) { ++violations; });
    // Only the cell that would receive the seed is guarded, not the soil under it.
    s().routines().is_protected = [top](Pos p, const std::string&) { return p == top; };
    // Even a face that would be refused records the violation first.
    EXPECT_EQ(f().place_seed(ItemStack("farming:seed_wheat"), ann,
                             PointedThing::node(soil, top), "farming:seed_wheat"),
              std::nullopt);
    EXPECT_EQ(violations, 1);
    EXPECT_EQ(at(top), "air");
    // Protection is lifted so that the unloaded ground alone decides the next call, which hands
    // the seed back unchanged instead of returning nothing.
    s().routines().is_protected = [](Pos, const std::string&) { return false; };
    auto r = f().place_seed(ItemStack("farming:seed_wheat"), ann,
                            PointedThing::node(Pos{100, -1, 100}, Pos{100, 0, 100}),
                            "farming:seed_wheat");
    EXPECT_EQ(r, ItemStack("farming:seed_wheat"));
}

TEST_F(Plants, RightClickGoesToTheBlockUnlessSneaking) {
    int clicks = 0;
    {
        PackageScope scope(s().registry());
        NodeDef box;
        box.name = "test:box";
        // The box has the soil level of dry tilled soil, so a seed can be planted on it once its
        // right-click handler is bypassed.
        box.groups = {{"soil", 2}};
        box.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack st,
                                const PointedThing&) -> std::optional<ItemStack> {
            ++clicks;
            return st;
        };
        s().registry().register_node(box);
    }
    const Pos cell{3, -1, 3};
    put(cell, "test:box");
    const ItemDef* seed = s().registry().find_item("farming:seed_wheat");
    // This goes through the seed's own on_place, the path a player's click takes, instead of
    // calling place_seed directly. The box's handler takes the click, so the stack keeps its 3
    // seeds and nothing is planted.
    auto r = seed->on_place(ItemStack("farming:seed_wheat", 3), ann,
                            PointedThing::node(cell, cell + Pos{0, 1, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r->count(), 3u);
    EXPECT_EQ(at(cell + Pos{0, 1, 0}), "air");
    PlayerControls keys;
    keys.sneak = true;
    ann.player()->set_player_control(keys);
    r = seed->on_place(ItemStack("farming:seed_wheat", 3), ann,
                       PointedThing::node(cell, cell + Pos{0, 1, 0}));
    // While sneaking the handler isn't called again: the click count stays at 1, and the seed is
    // planted, taking the stack from 3 to 2.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r->count(), 2u);
    EXPECT_EQ(at(cell + Pos{0, 1, 0}), "farming:seed_wheat");
}

}  // namespace
}  // namespace tessera::farming_test
