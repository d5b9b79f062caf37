// The shop's grants: each stack string into the main list, what does not fit in front of the
// player, nothing recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

constexpr double HALF_PI = 1.57079632679489661923;

class ShopGrant : public ::testing::Test {
protected:
    ShopGrant() {
        PackageScope scope(g.server().registry());
        for (const char* name : {"test:gem", "test:coin", "test:filler"}) {
            ItemDef def;
            def.name = name;
            def.stack_max = 10;
            g.define_item(def);
        }
        g.server().registry().register_alias("test:old_gem", "test:gem");
        player = g.arena("default:stone", 3).player;
    }

    InventoryList& main() { return *player.get_inventory()->find_list("main"); }
    // Every slot but the last `free` holds a full stack of filler.
    void fill_main(size_t free) {
        std::vector<ItemStack> slots(main().stacks().size());
        for (size_t i = 0; i + free < slots.size(); ++i) slots[i] = ItemStack("test:filler", 10);
        main().set_stacks(slots);
    }
    uint32_t held(const std::string& name) {
        uint32_t n = 0;
        for (const ItemStack& s : main().stacks())
            if (s.name() == name) n += s.count();
        return n;
    }
    struct Dropped {
        std::string stack;
        Vec3 pos;
    };
    std::vector<Dropped> dropped() {
        std::vector<Dropped> out;
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity()))
                out.push_back({item->itemstring(), *o.get_pos()});
        return out;
    }

    TestGame g{{.packages = {"default"}, .mg_name = "singlenode"}};
    ObjectRef player;
};

TEST_F(ShopGrant, StacksGoIntoMainAndTheRestLiesInFront) {
    struct Case {
        const char* what;
        size_t free_slots;  // SIZE_MAX: an empty list
        uint32_t gems_held, coins_held;
        std::vector<std::string> dropped;
    };
    const std::vector<Case> cases = {
        {"empty list", SIZE_MAX, 12, 3, {}},
        // Two free slots: the gems take both (10 + 2), the coins find no room.
        {"partly full", 2, 12, 0, {"test:coin 3"}},
        // One free slot: ten gems fit, two lie on the ground, then the coins.
        {"one slot", 1, 10, 0, {"test:gem 2", "test:coin 3"}},
        {"full list", 0, 0, 0, {"test:gem 12", "test:coin 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (dynamic_cast<DroppedItem*>(o.entity())) o.remove();
        if (c.free_slots == SIZE_MAX)
            main().set_stacks(std::vector<ItemStack>(main().stacks().size()));
        else
            fill_main(c.free_slots);
        // Empty pieces (doubled, leading and trailing commas) are skipped.
        grant_pack(player, ",test:gem 12,,test:coin 3,");
        EXPECT_EQ(held("test:gem"), c.gems_held);
        EXPECT_EQ(held("test:coin"), c.coins_held);
        std::vector<std::string> stacks;
        for (const Dropped& d : dropped()) stacks.push_back(d.stack);
        EXPECT_EQ(stacks, c.dropped);
    }
}

// The drop point is the player's position moved by the horizontal part of the look, at the
// player's own height; looking straight up or down leaves it (nearly) at the player.
TEST_F(ShopGrant, LeftoverLiesWhereTheLookPointsHorizontally) {
    struct Case {
        const char* what;
        double yaw, pitch;
        double reach;  // expected horizontal distance from the player
    };
    const std::vector<Case> cases = {
        {"level", 0, 0, 1},
        {"turned, looking down a little", 2.0, 0.5, std::cos(0.5)},
        {"straight up", 1.0, -HALF_PI, 0},
        {"straight down", 4.0, HALF_PI, 0},
    };
    fill_main(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (dynamic_cast<DroppedItem*>(o.entity())) o.remove();
        player.set_look_horizontal(c.yaw);
        player.set_look_vertical(c.pitch);
        const Vec3 at = *player.get_pos();
        const Vec3 look = player.get_look_dir();
        grant_pack(player, "test:coin");
        const std::vector<Dropped> d = dropped();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NEAR(d[0].pos.y, at.y, 1e-9);
        EXPECT_NEAR(d[0].pos.x, at.x + look.x, 1e-9);
        EXPECT_NEAR(d[0].pos.z, at.z + look.z, 1e-9);
        EXPECT_NEAR(std::hypot(d[0].pos.x - at.x, d[0].pos.z - at.z), c.reach, 1e-6);
    }
}

TEST_F(ShopGrant, AnAliasArrivesAsItsTarget) {
    grant_pack(player, "test:old_gem 4");
    EXPECT_EQ(held("test:gem"), 4u);
    EXPECT_EQ(held("test:old_gem"), 0u);
}

// The base package's handlers sit on the eight lists: a run of list 0 grants the starter pack
// every time, and no other list is touched.
TEST_F(ShopGrant, EveryRunOfAListGrantsItsPackAgain) {
    main().set_stacks(std::vector<ItemStack>(main().stacks().size()));
    g.server().callbacks().run_shop_action(0, player);
    g.server().callbacks().run_shop_action(0, player);
    EXPECT_EQ(held("default:pick_steel"), 2u);
    EXPECT_EQ(held("default:shovel_steel"), 2u);
    EXPECT_EQ(held("default:torch"), 40u);
    EXPECT_EQ(held("farming:bread"), 10u);
    EXPECT_EQ(held("default:sword_steel"), 0u);
    g.server().callbacks().run_shop_action(2, player);
    EXPECT_EQ(held("default:sword_steel"), 1u);
    EXPECT_EQ(held("default:axe_steel"), 1u);
    EXPECT_TRUE(dropped().empty());
}

}  // namespace
}  // namespace tessera
