// The guide's texts: display descriptions, the search with its filter parts and cache, and
// the tooltip lines of recipe cells and outputs.
#include <gtest/gtest.h>

#include "engine/objects/object_ref.h"
#include "mods/HUD/guide/tests/guide_fixture.h"
#include "mods/HUD/guide/text.h"

namespace tessera::recipedex {
namespace {

// The tooltip text with the colour escapes taken out, and its escaping undone.
std::string plain(std::string s) {
    // Removes each escape from its first byte to the closing bracket and leaves the coloured text.
    // This comes before the unescaping below, while the sequences are still as they were written.
    for (size_t at; (at = s.find("\x1b(c@")) != std::string::npos;)
        s.erase(at, s.find(')', at) - at + 1);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Drops a backslash and keeps the next character whatever it is, so a doubled backslash
        // gives one. A lone backslash at the very end stays.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// Each item stands for one path through the description rules: title case, first line only, cut
// prefix, missing description, underscores, and unknown names.
TEST(DisplayDescription, Cases) {
    GuideFixture f;
    f.define("test:block", "stone block");
    // The capital S on the first line switches title-casing off, so "block" keeps its small
    // letter.
    f.define("test:caps", "Stone block\nsecond line");
    // The "@" stands before the closing bracket, so everything up to the bracket is cut and the
    // rest is title-cased.
    f.define("test:tagged", "(T@default)wooden planks");
    // An empty description falls back to the part of the name after the colon: no_desc becomes "No
    // Desc".
    f.define("test:no_desc", "");
    f.define("test:under", "dark_green 2nd thing");
    f.define("test:paren", "Wheel (big)");
    const struct {
        const char* item;
        const char* want;
    } cases[] = {
        {"test:block", "Stone Block"},
        {"test:caps", "Stone block"},
        {"test:tagged", "Wooden Planks"},
        {"test:no_desc", "No Desc"},
        {"test:under", "Dark Green 2nd Thing"},
        {"test:paren", "Wheel (big)"},  // no "@" before the ")": kept
        {"_test:block", "Stone Block"},
        {"test:absent", "Unknown Item (test:absent)"},
    };
    for (const auto& c : cases) EXPECT_EQ(f.dex.description_of(c.item, "en"), c.want) << c.item;
}

// Runs searches on a state made by hand, without a joined player, so the list and language are
// exactly those set here.
class SearchTest : public ::testing::Test {
protected:
    SearchTest() {
        f.define("test:wood", "Plank", {{"wood", 1}, {"flammable", 0}});
        f.define("test:log", "Tree trunk with wood", {{"tree", 1}});
        f.define("test:stone", "Stone", {{"cracky", 3}});
        f.define("test:stonewood", "Petrified", {{"cracky", 1}, {"wood", 1}});
        f.define("test:dots", "a.b (x)");
        // Results keep the order of this list, which is why the expected lists below are in the
        // same order.
        st.items_raw = {"test:dots", "test:log", "test:stone", "test:stonewood", "test:wood"};
        st.lang_code = "en";
    }
    // Each call replaces only the filter text; the list and the language stay as the test left
    // them.
    std::vector<std::string> run(const std::string& text) {
        st.filter = text;
        f.dex.search(st);
        return st.items;
    }
    GuideFixture f;
    GuideState st;
};

TEST_F(SearchTest, PlainTextAndFilterParts) {
    using V = std::vector<std::string>;
    // The log matches through its description, "Tree trunk with wood", the other two through their
    // item names.
    EXPECT_EQ(run("wood"), (V{"test:log", "test:stonewood", "test:wood"}));
    EXPECT_EQ(run("+groups=wood"), (V{"test:stonewood", "test:wood"}));
    // Text before the first part must match as well: both items have "stone" in their names and
    // both have the cracky group.
    EXPECT_EQ(run("stone+groups=cracky"), (V{"test:stone", "test:stonewood"}));
    EXPECT_EQ(run("+groups=cracky,wood"), (V{"test:stonewood"}));
    // A rating of 0 still counts as having the group.
    EXPECT_EQ(run("+groups=flammable"), (V{"test:wood"}));
    // An unknown filter name gives an empty result; the text is not searched as plain words
    // instead.
    EXPECT_EQ(run("+nosuch=wood"), V{});
    // Pattern characters are plain text.
    EXPECT_EQ(run("."), (V{"test:dots"}));
    EXPECT_EQ(run("(x)"), (V{"test:dots"}));
    EXPECT_EQ(run("%a"), V{});
    // An empty text is found in every item, so the whole list comes back.
    EXPECT_EQ(run(""), st.items_raw);
}

// Stored results are told apart by changing items_raw between searches: a result that no longer
// fits the list must have come from the cache.
TEST_F(SearchTest, CacheIsKeptPerLanguageAndNotWhileARecipeFilterExists) {
    using V = std::vector<std::string>;
    run("stone");
    run("stone");  // the second search stores its result
    GuideState other = st;
    other.lang_code = "de";
    // This list gives one match where the stored English result has two, so a key without the
    // language would be noticed.
    other.items_raw = {"test:stone"};
    other.filter = "stone";
    f.dex.search(other);
    EXPECT_EQ(other.items, (V{"test:stone"}));  // not the English result
    st.items_raw = {"test:stonewood"};
    EXPECT_EQ(run("stone"), (V{"test:stone", "test:stonewood"}));  // the stored result
    // The filter lets every recipe through, yet its mere presence turns the cache off and the
    // current list is searched again.
    f.dex.add_recipe_filter("all", [](const RecipeList& l, const ObjectRef&) { return l; });
    EXPECT_EQ(run("stone"), (V{"test:stonewood"}));
}

// Each row gives the recipe, the cell's item and whether it is the output, and expects the full
// text, so the order of the lines is checked too.
TEST(Tooltips, LinesOfCellsAndOutputs) {
    TestGame g(guide_options(true));
    Recipedex& dex = g.game().get<Recipedex>();
    GuideState st;
    st.lang_code = "en";
    GuideRecipe cooking;
    cooking.type = "cooking";
    cooking.cooktime = 3;
    GuideRecipe crafted;
    crafted.type = "normal";
    GuideRecipe fuel;
    fuel.type = "fuel";
    GuideRecipe chance;
    chance.type = "digging_chance";
    // A rarity of 20 means one drop in twenty, shown as 100 / 20 = 5%.
    chance.rarity = 20;
    chance.tools = {"default:pick_wood"};
    GuideRecipe two_tools;
    two_tools.type = "digging";
    two_tools.tools = {"default:pick_wood", "default:pick_stone"};
    const std::vector<std::string> none;
    // This item is not registered here, so the replacement lines show it as an unknown item with
    // its name.
    const std::vector<std::string> bucket{"bucket:bucket_empty"};
    const struct {
        const GuideRecipe& recipe;
        const char* item;
        bool output;
        const char* group;
        const std::vector<std::string>& replaced;
        const char* want;
    } cases[] = {
        {cooking, "default:cobble", false, "", none, "Cobblestone\nCooking time: 3"},
        {crafted, "default:tree", false, "", none, "Apple Tree\nBurning time: 30"},
        {crafted, "default:wood", false, "wood", none, "Any wood planks"},
        {crafted, "", false, "wood,flammable", none,
         "Any item belonging to the group(s): flammable, wood"},
        {crafted, "", false, "dye,color_red", none, "Any red dye"},
        {crafted, "default:stick", false, "", bucket,
         "Stick\nBurning time: 1\nReplaced by Unknown Item (bucket:bucket_empty) on crafting"},
        {cooking, "default:stick", false, "", bucket,
         "Stick\nCooking time: 3\nBurning time: 1\nReplaced by Unknown Item (bucket:bucket_empty) "
         "on smelting"},
        {fuel, "default:cobble", false, "", bucket,
         "Cobblestone\nReplaced by Unknown Item (bucket:bucket_empty) on burning"},
        {crafted, "default:pick_wood", true, "", none,
         "Wooden Pickaxe\nBurning time: 6\nRepairable by step of 2%"},
        {chance, "default:cobble", true, "", none,
         "Cobblestone\n5% of chance to drop\nOnly drop if using this tool: Wooden Pickaxe"},
        {two_tools, "default:cobble", true, "", none,
         "Cobblestone\nOnly drop if using one of these tools: \n\t\t- Wooden Pickaxe\n\t\t- Stone "
         "Pickaxe"},
    };
    for (const auto& c : cases) {
        // The same button name "b" is used throughout, so the expected element differs only in its
        // text.
        const std::string t = dex.tooltip("b", c.item, st, c.recipe, c.output, c.group, c.replaced);
        EXPECT_EQ(plain(t), std::string("tooltip[b;") + c.want + "]") << c.want;
    }
}

// Checks the raw escapes that plain() strips from the table above; coloured text ends with a
// switch back to white.
TEST(Tooltips, ValuesAreColoured) {
    EXPECT_EQ(colorize("#ff0", "2%"), "\x1b(c@#ff0)2%\x1b(c@#ffffff)");
    // The groups are given in the opposite order to the stored key and must still find their
    // label.
    EXPECT_EQ(group_label("flower,color_dark_green"), "Any dark green flower");
    EXPECT_EQ(group_label("nothing"), "");
}

}  // namespace
}  // namespace tessera::recipedex
