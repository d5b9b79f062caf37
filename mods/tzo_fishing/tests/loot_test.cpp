// The loot functions: the draw order against a scripted generator, the stack strings, the
// faulty tables that yield nothing without drawing from an empty range, the catch tables,
// and filling an inventory list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using tzo_fishing::LootDef;
using tzo_fishing::LootItem;
using tzo_fishing::Range;
using tzo_fishing::TzoFishing;
using Strings = std::vector<std::string>;

class Loot : public ::testing::Test {
protected:
    TzoFishing& f() { return g.game().get<TzoFishing>(); }

    TestGame g{{.packages = {"default", "tzo_fishing"}}};
};

TEST_F(Loot, DrawsStacksThenItemCountAndWearInThatOrder) {
    const LootDef counted{{{"test:a", 3}, {"test:b", 1, Range{2, 5}, Range{100, 129}}}, 1, 2};
    struct Case {
        const char* what;
        const LootDef* def;
        std::vector<int> draws;  // the generator's answers, in order
        Strings loot;
        size_t calls;  // draws taken
    };
    const Case cases[] = {
        // One stack: the stack draw, then the item (1..total weight); the sum reaching r picks.
        {"first fish", &f().fish_loot, {1, 60}, {"tzo_fishing:fish_raw"}, 2},
        {"second fish", &f().fish_loot, {1, 61}, {"tzo_fishing:salmon_raw"}, 2},
        {"clownfish", &f().fish_loot, {1, 86}, {"tzo_fishing:clownfish_raw"}, 2},
        {"last fish", &f().fish_loot, {1, 100}, {"tzo_fishing:pufferfish_raw"}, 2},
        // A wear without a count comes after the count 1, in steps of 10 from its bounds.
        {"junk rod low", &f().junk_loot, {1, 11, 0}, {"tzo_fishing:fishing_rod 1 6550"}, 3},
        {"junk rod high", &f().junk_loot, {1, 12, 99999}, {"tzo_fishing:fishing_rod 1 65530"}, 3},
        {"treasure pick", &f().treasure_loot, {1, 5, 4915}, {"default:pick_diamond 1 49150"}, 3},
        {"treasure diamond", &f().treasure_loot, {1, 4}, {"default:diamond"}, 2},
        // Count before wear; two stacks drawn one after the other.
        {"two stacks", &counted, {2, 4, 3, 12, 1}, {"test:b 3 120", "test:a"}, 5},
    };
    for (const Case& c : cases) {
        SequenceRandom rng;
        for (int v : c.draws) rng.push(v);
        EXPECT_EQ(f().get_loot(*c.def, rng), c.loot) << c.what;
        EXPECT_EQ(rng.calls(), c.calls) << c.what;
    }
}

TEST_F(Loot, FaultyTablesYieldNoStackAndNeverDrawFromAnEmptyRange) {
    struct Case {
        const char* what;
        LootDef def;
        size_t calls;  // draws taken before giving up
    };
    const Case cases[] = {
        {"no items", LootDef{}, 0},
        {"weights of 0", LootDef{{{"test:a", 0}, {"test:b", 0}}}, 0},
        {"stacks backwards", LootDef{{{"test:a"}}, 3, 2}, 0},
        {"count backwards", LootDef{{{"test:a", 1, Range{4, 2}}}}, 2},
        {"wear backwards", LootDef{{{"test:a", 1, std::nullopt, Range{900, 100}}}}, 2},
    };
    for (const Case& c : cases) {
        SequenceRandom rng{1, 1, 1, 1};
        g.server().log().clear_captured();
        EXPECT_EQ(f().get_loot(c.def, rng), Strings{}) << c.what;
        EXPECT_EQ(rng.calls(), c.calls) << c.what;
        EXPECT_TRUE(g.logged(TzoFishing::LOOT_ERROR)) << c.what;
    }
    // A faulty stack is left out; the others of the same draw stay.
    const LootDef mixed{{{"test:a", 1}, {"test:b", 1, Range{4, 2}}}, 2, 2};
    SequenceRandom rng{2, 2, 1};
    EXPECT_EQ(f().get_loot(mixed, rng), Strings{"test:a"});
}

TEST_F(Loot, MultiLootJoinsTheTablesInOrderWithOneGenerator) {
    SequenceRandom rng{1, 100, 1, 4};
    EXPECT_EQ(f().get_multi_loot({f().fish_loot, f().treasure_loot}, rng),
              (Strings{"tzo_fishing:pufferfish_raw", "default:diamond"}));
    EXPECT_EQ(rng.remaining(), 0u);
}

TEST_F(Loot, CatchTablesHaveTheirWeightsAndWornTools) {
    auto total = [](const LootDef& d) {
        int t = 0;
        for (const LootItem& i : d.items) t += i.weight;
        return t;
    };
    EXPECT_EQ(total(f().fish_loot), 100);
    EXPECT_EQ(total(f().junk_loot), 79);
    EXPECT_EQ(total(f().treasure_loot), 5);
    for (const LootDef* d : {&f().fish_loot, &f().junk_loot, &f().treasure_loot}) {
        EXPECT_EQ(d->stacks_min, 1);
        EXPECT_EQ(d->stacks_max, 1);
        for (const LootItem& i : d->items) {
            EXPECT_FALSE(i.amount.has_value()) << i.itemstring;
            // Every tool that comes out of the water is worn; nothing else is.
            const bool tool = i.itemstring == TzoFishing::ROD || i.itemstring == "tzo_bows:bow" ||
                              i.itemstring == "default:pick_diamond";
            EXPECT_EQ(i.wear.has_value(), tool) << i.itemstring;
        }
    }
    // Treasure tools arrive with at least 49140 wear.
    for (const LootItem& i : f().treasure_loot.items) {
        if (i.wear) {
            EXPECT_EQ(i.wear->min / 10 * 10, 49140) << i.itemstring;
        }
    }
}

TEST_F(Loot, EveryCatchIsOneStackAndEveryChoiceComesUp) {
    PcgRandom rng(7);
    std::map<std::string, int> seen;
    for (const LootDef* d : {&f().fish_loot, &f().junk_loot, &f().treasure_loot})
        for (int i = 0; i < 400; ++i) {
            const Strings loot = f().get_loot(*d, rng);
            ASSERT_EQ(loot.size(), 1u);
            ++seen[ItemStack::from_string(loot[0]).name()];
        }
    EXPECT_EQ(seen.size(), 4u + 10u + 5u);  // the junk rod is also a treasure
}

TEST_F(Loot, FillInventorySpreadsOverTheListThenAddsWhatDidNotFit) {
    Inventory inv;
    inv.set_registry(&g.server().registry());
    inv.set_size("main", 3);
    inv.set_stack("main", 0, ItemStack("default:dirt", 98));
    inv.set_stack("main", 1, ItemStack("default:dirt", 98));
    inv.set_stack("main", 2, ItemStack("default:dirt", 98));
    // Each slot takes one dirt of its item; the rest goes by the ordinary add, which finds
    // no room; the fourth item is beyond the list's size.
    f().fill_inventory(inv, "main",
                       {ItemStack("default:dirt", 2), ItemStack("default:dirt", 2),
                        ItemStack("default:dirt", 2), ItemStack("default:dirt", 2)});
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(inv.get_stack("main", i).count(), 99u);

    Inventory empty;
    empty.set_registry(&g.server().registry());
    empty.set_size("main", 4);
    f().fill_inventory(empty, "main", {ItemStack("default:stick", 3), ItemStack("default:dirt")});
    Strings filled;
    for (const ItemStack& s : empty.get_list("main"))
        if (!s.empty()) filled.push_back(s.to_string());
    std::sort(filled.begin(), filled.end());
    EXPECT_EQ(filled, (Strings{"default:dirt", "default:stick 3"}));
    // The second pass puts a remainder wherever there is room.
    Inventory one;
    one.set_registry(&g.server().registry());
    one.set_size("main", 2);
    one.set_stack("main", 0, ItemStack("default:stone", 99));
    one.set_stack("main", 1, ItemStack("default:stone", 99));
    f().fill_inventory(one, "main", {ItemStack("default:stone", 5)});
    EXPECT_EQ(one.get_stack("main", 0).count() + one.get_stack("main", 1).count(), 198u);
}

}  // namespace
}  // namespace tessera
