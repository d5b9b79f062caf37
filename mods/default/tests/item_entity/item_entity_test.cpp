#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/media/particles.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/item_entity.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

// A stone floor at y = 0 with cells above it to fill with lava or fire fixtures; items that
// rest on the floor lie in the cell y = 1.
class BurningItemTest : public ::testing::Test {
protected:
    BurningItemTest() : g({.packages = {"default"}, .mg_name = "singlenode"}) {
        Registry& reg = g.server().registry();
        PackageScope scope(reg);
        auto block = [&](const char* name, Groups groups, bool walkable) {
            NodeDef n;
            n.name = name;
            n.groups = std::move(groups);
            n.walkable = walkable;
            reg.register_node(n);
        };
        block("test:floor", {}, true);
        block("test:lava", {{"lava", 3}, {"igniter", 1}}, false);
        block("test:fire", {{"igniter", 2}}, false);
        block("test:cold_fire", {{"igniter", 0}}, false);
        auto item = [&](const char* name, Groups groups) {
            ItemDef i;
            i.name = name;
            i.groups = std::move(groups);
            reg.register_craftitem(i);
        };
        item("test:stick", {{"flammable", 2}});
        item("test:pebble", {});
        g.emerge({-48, -16, -48}, {47, 15, 47});
        g.fill({-40, 0, -40}, {40, 0, 40}, "test:floor");
    }

    ObjectRef drop(Vec3 pos, const char* stack) {
        return g.server().objects().spawn_item(pos, ItemStack::from_string(stack));
    }
    static BurningItem* burning(const ObjectRef& o) {
        return dynamic_cast<BurningItem*>(o.entity());
    }
    std::vector<std::string> lines_with(const char* kind, const char* part) {
        std::vector<std::string> out;
        for (const Event& e : g.server().events().of_kind(kind))
            if (e.text.find(part) != std::string::npos) out.push_back(e.text);
        return out;
    }

    TestGame g;
};

TEST_F(BurningItemTest, ThePackageReplacesTheEnginesDroppedItemKind) {
    Registry& reg = g.server().registry();
    const EntityDef* kind = reg.find_entity(DroppedItem::NAME);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(reg.owner_of(DroppedItem::NAME), "default");
    EXPECT_EQ(kind->initial_properties, DroppedItem::default_properties());
    ObjectRef o = drop({0, 1, 0}, "test:pebble 3");
    BurningItem* item = burning(o);
    ASSERT_NE(item, nullptr);
    // The engine's own behaviour is kept: it carries its stack and can be picked up.
    EXPECT_EQ(item->stack(), ItemStack("test:pebble", 3));
    g.join("ann");
    ObjectRef ann = g.player("ann");
    ann.set_pos({0, 1, 1});
    g.step(0.5, 4);
    o.punch(ann, 1.0, ToolCapabilities{});
    EXPECT_FALSE(o.is_valid());
    EXPECT_EQ(ann.get_inventory()->get_stack("main", 0), ItemStack("test:pebble", 3));
}

TEST_F(BurningItemTest, FlammableItemInLavaBurnsAtTheFirstCheckAfterTenSeconds) {
    g.fill({0, 1, 0}, {0, 1, 0}, "test:lava");
    ObjectRef stick = drop({0, 1, 0}, "test:stick 5");
    ObjectRef pebble = drop({0, 1, 0.6}, "test:pebble");
    ASSERT_EQ(burning(stick)->flammable(), 2);
    EXPECT_EQ(burning(pebble)->flammable(), 0);
    g.step(0.5, 20);  // 10 s: the timer has not passed 10 yet
    ASSERT_TRUE(stick.is_valid());
    EXPECT_TRUE(lines_with("sound", "default_item_smoke").empty());
    g.step(0.5);
    EXPECT_FALSE(stick.is_valid());

    const auto sounds = lines_with("sound", "default_item_smoke");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("max_hear_distance=8"), std::string::npos) << sounds[0];
    EXPECT_NE(sounds[0].find("ephemeral"), std::string::npos) << sounds[0];
    const auto smoke = lines_with("particle", "texture=default_item_smoke.png");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_NE(smoke[0].find("amount=3 time=0.1"), std::string::npos) << smoke[0];

    // A stone item lies in lava until the engine's own rules remove it.
    g.step(1, 60);
    EXPECT_TRUE(pebble.is_valid());
}

TEST_F(BurningItemTest, BurningUpLeavesAPuffOfRisingSmokeAtTheItem) {
    g.fill({0, 1, 0}, {0, 1, 0}, "test:lava");
    ObjectRef stick = drop({0, 1, 0}, "test:stick");
    g.step(0.5, 2);  // settled on the floor
    const Vec3 at = *stick.get_pos();
    // One step past the interval, run outside the server's step so the short-lived spawner
    // is still there to read.
    burning(stick)->on_step(BurningItem::IGNITE_INTERVAL + 0.5, MoveResult{});
    ASSERT_FALSE(stick.is_valid());
    const std::vector<int> ids = g.server().particles().spawner_ids();
    ASSERT_EQ(ids.size(), 1u);
    const ParticleSpawnerDef* smoke = g.server().particles().spawner(ids[0]);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->amount, 3);
    EXPECT_DOUBLE_EQ(smoke->time, 0.1);
    EXPECT_EQ(smoke->minpos, at + Vec3(-0.1, 0.1, -0.1));
    EXPECT_EQ(smoke->maxpos, at + Vec3(0.1, 0.2, 0.1));
    EXPECT_EQ(smoke->minvel, Vec3(0, 2.5, 0));
    EXPECT_EQ(smoke->maxvel, Vec3(0, 2.5, 0));
    EXPECT_EQ(smoke->minacc, Vec3(-0.15, -0.02, -0.15));
    EXPECT_EQ(smoke->maxacc, Vec3(0.15, -0.01, 0.15));
    EXPECT_DOUBLE_EQ(smoke->minexptime, 4);
    EXPECT_DOUBLE_EQ(smoke->maxexptime, 6);
    EXPECT_DOUBLE_EQ(smoke->minsize, 5);
    EXPECT_DOUBLE_EQ(smoke->maxsize, 5);
    EXPECT_TRUE(smoke->collisiondetection);
    EXPECT_EQ(smoke->texture, "default_item_smoke.png");
}

TEST_F(BurningItemTest, ChecksFallEveryTenSecondsOfTheItemsLife) {
    ObjectRef stick = drop({0, 1, 0}, "test:stick");
    g.step(0.5, 14);  // 7 s on bare floor
    g.fill({0, 1, 0}, {0, 1, 0}, "test:lava");
    g.step(0.5, 6);  // 10 s of life
    EXPECT_TRUE(stick.is_valid());
    g.step(0.5);
    EXPECT_FALSE(stick.is_valid());

    // Lava reached after the check at 10.5 s waits for the next one, 10 s later.
    ObjectRef late = drop({4, 1, 0}, "test:stick");
    g.step(0.5, 21);
    ASSERT_NEAR(burning(late)->ignite_timer(), 0, 1e-9);
    g.fill({4, 1, 0}, {4, 1, 0}, "test:lava");
    g.step(0.5, 20);
    EXPECT_TRUE(late.is_valid());
    g.step(0.5);
    EXPECT_FALSE(late.is_valid());
}

TEST_F(BurningItemTest, IgnitingBlocksBurnByChanceOfRatingTimesIgniter) {
    // Items two cells apart so that they never merge; flammable 2 in igniter 2 burns with
    // probability 4/5 at a check, in igniter 0 never.
    struct Case {
        const char* block;
        int lo, hi;  // of 400 items, how many burn
    };
    const Case cases[] = {{"test:fire", 290, 350}, {"test:cold_fire", 0, 0}};
    for (const Case& c : cases) {
        g.fill({-40, 1, -40}, {40, 1, 40}, c.block);
        std::vector<ObjectRef> items;
        for (int x = -20; x < 20; ++x)
            for (int z = -5; z < 5; ++z) items.push_back(drop({2.0 * x, 1, 2.0 * z}, "test:stick"));
        g.step(0.5, 21);
        int burnt = 0;
        for (const ObjectRef& o : items) burnt += !o.is_valid();
        EXPECT_GE(burnt, c.lo) << c.block;
        EXPECT_LE(burnt, c.hi) << c.block;
        for (const ObjectRef& o : items) o.remove();
        g.step(0.05);
    }
}

TEST_F(BurningItemTest, RatingIsTakenAgainOnActivationAndNeverCleared) {
    // An item brought back from a stored section: the stack comes from its saved state.
    ObjectRef loaded = g.server().objects().add_entity({0, 1, 0}, DroppedItem::NAME,
                                                       DroppedItem::staticdata_for("test:stick 2"));
    ASSERT_NE(burning(loaded), nullptr);
    EXPECT_EQ(burning(loaded)->flammable(), 2);
    EXPECT_EQ(burning(loaded)->ignite_timer(), 0);

    burning(loaded)->set_item("test:pebble");
    EXPECT_EQ(burning(loaded)->flammable(), 2);
    ObjectRef pebble = drop({3, 1, 0}, "test:pebble");
    burning(pebble)->set_item("test:stick");
    EXPECT_EQ(burning(pebble)->flammable(), 2);
}

}  // namespace
}  // namespace tessera
