// The harness's crafting queries: where the rows land in the grid, cooking and fuel, and the
// drops of a block kind by name.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class CraftingQueries : public ::testing::Test {
protected:
    CraftingQueries() {
        for (const char* name : {"test:a", "test:b", "test:out", "test:ash"}) {
            ItemDef item;
            item.name = name;
            g.define_item(item);
        }
        PackageScope scope(g.server().registry());
        Crafting& c = g.server().crafting();
        // An L whose foot points right, in the lower two rows of its box.
        c.register_shaped("test:out 3", {{"test:a", ""}, {"test:b", "test:a"}});
        c.register_cooking("test:ash", "test:a", 5);
        c.register_fuel("test:b", 12, {{"test:b", "test:ash"}});
    }

    TestGame g;
};

TEST_F(CraftingQueries, RowsFillTheGridFromTheTopLeft) {
    // Anywhere in the grid, short rows padded with empty cells.
    for (const auto& rows : {std::vector<std::vector<std::string>>{{"test:a"}, {"test:b", "test:a"}},
                             {{"", "", ""}, {"", "test:a"}, {"", "test:b", "test:a"}}}) {
        const CraftResult r = g.craft(rows);
        EXPECT_EQ(r.item.to_string(), "test:out 3");
        ASSERT_EQ(r.decremented_input.size(), 9u);
        for (const ItemStack& left : r.decremented_input) EXPECT_TRUE(left.empty());
    }
    // Rows are rows: the same cells turned or mirrored make nothing.
    EXPECT_FALSE(g.craft({{"test:a", "test:b"}, {"", "test:a"}}).matched());
    EXPECT_FALSE(g.craft({{"", "test:a"}, {"test:a", "test:b"}}).matched());
    EXPECT_FALSE(g.craft({}).matched());
}

TEST_F(CraftingQueries, AGridLargerThanThreeByThreeFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(g.craft({{}, {}, {}, {"test:a"}}).matched()),
                            "4 rows do not fit");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(g.craft({{"", "", "", "test:a"}}).matched()),
                            "row 0 of 4 cells");
}

TEST_F(CraftingQueries, CookingAndFuelTakeOneItem) {
    const CraftResult cooked = g.cook("test:a");
    EXPECT_EQ(cooked.item.to_string(), "test:ash");
    EXPECT_DOUBLE_EQ(cooked.time, 5);
    EXPECT_FALSE(g.cook("test:b").matched());
    EXPECT_DOUBLE_EQ(g.burn("test:b"), 12);
    EXPECT_EQ(g.fuel("test:b").replacements, std::vector<ItemStack>{ItemStack("test:ash")});
    EXPECT_DOUBLE_EQ(g.burn("test:a"), 0);
}

TEST_F(CraftingQueries, DropsOfAKindByNameWithTheGivenDraws) {
    NodeDef lucky;
    lucky.name = "test:lucky";
    lucky.drop.kind = DropSpec::Kind::Table;
    lucky.drop.max_items = 1;
    lucky.drop.items = {DropEntry{{"test:b"}, 4}, DropEntry{{"test:a 2"}}};
    g.define_node(lucky);
    SequenceRandom hit{1}, miss{2};
    EXPECT_EQ(g.drops("test:lucky", hit), std::vector<ItemStack>{ItemStack("test:b")});
    EXPECT_EQ(g.drops("test:lucky", miss), std::vector<ItemStack>{ItemStack("test:a", 2)});
    EXPECT_EQ(hit.calls(), 1u);
    // Without a generator the server's draws; a kind without a table gives itself.
    NodeDef plain;
    plain.name = "test:plain";
    g.define_node(plain);
    EXPECT_EQ(g.drops("test:plain"), std::vector<ItemStack>{ItemStack("test:plain")});
    EXPECT_EQ(g.drops("test:lucky").size(), 1u);

    std::vector<ItemStack> none;
    EXPECT_NONFATAL_FAILURE(none = g.drops("test:absent"), "no block kind test:absent");
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tessera
