/*
 * Checks the dye package against the real item registry and crafting in a test game. The first
 * test walks the colour list and looks for each dye and a flower to make it from; the others craft
 * from sample grids and compare the result as text, where an empty text means no recipe matched.
 * The last one also counts the registered mixes, so a new mix means changing its totals.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/dye/dye.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class DyeTest : public ::testing::Test {
protected:
    const dye::Dye& d() { return g.game().get<dye::Dye>(); }

    // The flowers package is loaded because the dye recipes name only groups; without its items
    // there would be little to match them.
    TestGame g{{.packages = {"default", "vessels", "flowers", "dye"}}};
};

TEST_F(DyeTest, EveryColourHasItsDyeAndAFlowerThatMakesIt) {
    Registry& reg = g.server().registry();
    // An assertion that stops the test, since front, back and index 2 below need a filled list.
    ASSERT_EQ(d().dyes.size(), 15u);
    EXPECT_EQ(d().dyes.front().name, "white");
    EXPECT_EQ(d().dyes[2].name, "dark_grey");
    EXPECT_EQ(d().dyes[2].word, "Dark Grey");
    EXPECT_EQ(d().dyes.back().name, "pink");
    // Collects the names to find duplicates: with 15 entries in the list, 15 distinct names mean
    // that none repeats.
    std::set<std::string> names;
    for (const dye::DyeColour& c : d().dyes) {
        names.insert(c.name);
        const ItemDef* def = reg.find_item("dye:" + c.name);
        // Stops here on a missing item, because def is dereferenced next.
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->description, c.word + " Dye");
        EXPECT_EQ(def->group("dye"), 1);
        EXPECT_EQ(def->group("color_" + c.name), 1);
        // Some item carries both ratings the flower recipe asks for.
        bool flower = false;
        for (const ItemDef* item : reg.all_items())
            flower |= item->group("flower") > 0 && item->group("color_" + c.name) > 0;
        EXPECT_TRUE(flower) << c.name;
    }
    EXPECT_EQ(names.size(), 15u);
    EXPECT_EQ(reg.find_item("dye:dark_grey")->description, "Dark Grey Dye");
}

TEST_F(DyeTest, FlowersCoalAndBlueberriesGiveDye) {
    struct Case {
        const char* input;
        const char* output;
    };
    for (Case c :
         {Case{"flowers:rose", "dye:red 4"}, Case{"flowers:waterlily", "dye:dark_green 4"},
          Case{"flowers:dandelion_yellow", "dye:yellow 4"},
          Case{"flowers:dried_flower", "dye:brown 4"}, Case{"default:coal_lump", "dye:black 4"},
          Case{"default:blueberries", "dye:violet 2"},
          // A colour rating alone, without the flower rating, makes nothing.
          Case{"dye:red", ""}}) {
        // The input lies in the second row and second column, so a one-cell recipe has to match
        // away from the grid's corner.
        EXPECT_EQ(g.craft({{}, {"", c.input}}).item.to_string(), c.output) << c.input;
    }
}

TEST_F(DyeTest, MixesNameTheDyesInAnyCells) {
    struct Case {
        // Cells of the 3 by 3 grid numbered 0 to 8 row by row: 5 is row 1, column 2, and 8 is row
        // 2, column 2.
        int a, b;
        const char* first;
        const char* second;
        const char* result;
    };
    for (Case c :
         {Case{0, 8, "dye:red", "dye:blue", "dye:violet 2"},
          Case{8, 0, "dye:blue", "dye:red", "dye:violet 2"},
          // a mix of another mix's output
          Case{1, 2, "dye:violet", "dye:yellow", "dye:dark_grey 2"},
          Case{3, 5, "dye:white", "dye:dark_green", "dye:green 2"},
          Case{4, 6, "dye:grey", "dye:black", "dye:dark_grey 2"},
          Case{0, 1, "dye:white", "dye:red", "dye:pink 2"}, Case{0, 1, "dye:red", "dye:red", ""}}) {
        std::vector<std::vector<std::string>> rows(3, std::vector<std::string>(3));
        rows[c.a / 3][c.a % 3] = c.first;
        rows[c.b / 3][c.b % 3] = c.second;
        EXPECT_EQ(g.craft(rows).item.to_string(), c.result) << c.first << c.second;
    }
    // Nineteen mixes, no two on the same pair of inputs.
    std::set<std::multiset<std::string>> pairs;
    size_t mixes = 0;
    for (const CraftRecipe* r : g.server().crafting().all_recipes()) {
        // The flower, coal and blueberry recipes are shaped, so this leaves just the mixes.
        if (r->package != "dye" || r->kind != CraftKind::Shapeless) continue;
        ++mixes;
        // A multiset ignores order, so red with blue and blue with red would fall together and
        // make the count of pairs smaller than that of mixes.
        pairs.insert({r->items.begin(), r->items.end()});
        // rfind with position 0 can match only at the start, so this tests the prefix.
        for (const std::string& i : r->items) EXPECT_EQ(i.rfind("dye:", 0), 0u) << i;
    }
    EXPECT_EQ(mixes, 19u);
    EXPECT_EQ(pairs.size(), 19u);
}

}  // namespace
}  // namespace tessera
