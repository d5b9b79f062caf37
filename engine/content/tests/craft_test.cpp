/*
 * Checks crafting by registering items in a real Registry and recipes in a Crafting bound to it,
 * then comparing what a grid yields. Most tests go through get_craft_result, which works on a
 * plain grid and hands back the output, the time, the reduced grid and the replacements without an
 * inventory. The later fixture adds an inventory and runs craft and craft_predict, where inputs
 * are really taken and hooks run. Recipes accumulate within one test, and age decides between
 * equals, so the order of register calls is part of what is tested. GoogleTest builds a new
 * fixture for each test, so nothing carries over.
 */
#include "engine/content/craft.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/content/tests/print.h"
#include "engine/objects/object_ref.h"

namespace tessera {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Grid = std::vector<ItemStack>;

// Shared item set for the recipe tests. The groups matter more than the names: both woods are in
// "wood" but only default:wood is also "flammable", and many expectations rest on that difference.
class CraftTest : public ::testing::Test {
protected:
    CraftTest() : craft(reg) {
        // Must come before the registrations, because the prefix rule is checked against it. The
        // bucket items belong to another prefix and so need the leading colon, while recipes and
        // grids name them without it.
        reg.set_current_package("default");
        // name                      groups
        const std::pair<const char*, Groups> items[] = {
            {"default:wood", {{"wood", 1}, {"flammable", 2}}},
            {"default:junglewood", {{"wood", 1}}},
            {"default:stick", {{"stick", 1}}},
            {"default:tree", {{"tree", 1}}},
            {"default:pine_tree", {{"tree", 1}}},
            {"default:sand", {{"sand", 1}}},
            {"default:glass", {}},
            {"default:sandstone", {}},
            {"default:copper_ingot", {}},
            {"default:tin_ingot", {}},
            {"default:gold_ingot", {}},
            {":bucket:bucket_lava", {}},
            {":bucket:bucket_water", {}},
            {":bucket:bucket_empty", {}},
        };
        for (const auto& [name, groups] : items) {
            ItemDef def;
            def.name = name;
            def.groups = groups;
            reg.register_craftitem(def);
        }
        // Registered as tools and not as craft items, since the repair test relies on the two
        // being told apart.
        for (const char* name : {"default:pick_steel", "default:axe_steel", "default:key"}) {
            ItemDef def;
            def.name = name;
            reg.register_tool(def);
        }
    }

    // A 3 x 3 grid from row-major names ("" empty).
    static Grid grid(std::initializer_list<const char*> names) {
        // Short lists fill from the top left and resize pads the rest with empty stacks, so {"",
        // "default:junglewood"} is one item in the middle of the top row. A list longer than nine
        // would be cut.
        Grid g;
        for (const char* n : names) g.push_back(*n ? ItemStack(n) : ItemStack());
        g.resize(9);
        return g;
    }
    // Keeps only the output stack; an empty one means that no recipe matched. The 3 is the grid
    // width, which turns the flat list into rows.
    ItemStack result(const Grid& g) const {
        return craft.get_craft_result(CraftMethod::Normal, 3, g).item;
    }
    CraftResult cook(const ItemStack& s) const {
        return craft.get_craft_result(CraftMethod::Cooking, 1, {s});
    }
    // Burn time of a single item, 0 when no fuel recipe serves it.
    double burn(const char* name) const {
        return craft.get_craft_result(CraftMethod::Fuel, 1, {ItemStack(name)}).time;
    }

    // Declared before craft because members are built in declaration order and craft is
    // constructed from reg.
    Registry reg;
    Crafting craft;
};

TEST_F(CraftTest, ShapedRecipesMatchAnywhereAndNeverClash) {
    // The three sandstone recipes differ only in size, so a match has to compare the whole
    // occupied area. Otherwise the 1 x 1 recipe would also fit inside the larger grids.
    const char* S = "default:sandstone";
    craft.register_shaped("default:sand 4", {{S}});
    craft.register_shaped("default:glass 4", {{S, S}, {S, S}});
    craft.register_shaped("default:tree 9", {{S, S, S}, {S, S, S}, {S, S, S}});
    craft.register_shaped("default:stick 4", {{"group:wood"}});

    // Index 8 is the bottom right square, so the pattern is found away from the top left corner.
    EXPECT_EQ(result(grid({"", "", "", "", "", "", "", "", S})), ItemStack("default:sand", 4));
    EXPECT_EQ(result(grid({"", "", "", "", S, S, "", S, S})), ItemStack("default:glass", 4));
    EXPECT_EQ(result(grid({S, S, S, S, S, S, S, S, S})), ItemStack("default:tree", 9));
    // Three stones in an L occupy a 2 x 2 area with one hole, which fits neither the single cell
    // nor the full square.
    EXPECT_TRUE(result(grid({S, S, "", S, "", "", "", "", ""})).empty());
    EXPECT_EQ(result(grid({"", "default:junglewood"})), ItemStack("default:stick", 4));
    // Each wood alone would match the one-cell recipe, but the second one makes the occupied area
    // two wide.
    EXPECT_TRUE(result(grid({"default:wood", "default:wood"})).empty());
    EXPECT_TRUE(result(grid({})).empty());
}

TEST_F(CraftTest, ShapedCellsEmptySquaresAndNoMirroring) {
    const char* C = "default:copper_ingot";
    const char* T = "default:tin_ingot";
    craft.register_shaped("default:gold_ingot 9", {{C, C, C}, {C, T, C}, {C, C, C}});
    // Two columns by three rows, with the lower left square required to be empty.
    craft.register_shaped("default:axe_steel", {{"default:glass", "default:glass"},
                                                {"default:glass", "group:stick"},
                                                {"", "group:stick"}});
    // Empty border rows and columns of a recipe do not count.
    craft.register_shaped("default:key", {{"", "", ""}, {"", "default:gold_ingot", ""}});

    EXPECT_EQ(result(grid({C, C, C, C, T, C, C, C, C})), ItemStack("default:gold_ingot", 9));
    // Same shape as the ingot recipe, but the centre holds copper where tin is asked for.
    EXPECT_TRUE(result(grid({C, C, C, C, C, C, C, C, C})).empty());
    const char* G = "default:glass";
    const char* K = "default:stick";
    EXPECT_EQ(result(grid({G, G, "", G, K, "", "", K, ""})), ItemStack("default:axe_steel"));
    // The mirror image is another shape.
    EXPECT_TRUE(result(grid({G, G, "", K, G, "", K, "", ""})).empty());
    // An item in a square the recipe leaves empty.
    EXPECT_TRUE(result(grid({G, G, "", G, K, "", G, K, ""})).empty());
    // The key recipe was given as 3 x 2 cells with one filled. Trimmed to 1 x 1, it matches an
    // ingot in the top left square, where the untrimmed pattern could not be placed.
    EXPECT_EQ(result(grid({"default:gold_ingot"})), ItemStack("default:key"));
}

TEST_F(CraftTest, MostSpecificRecipeWinsThenTheNewest) {
    // Registered first on purpose: if age alone decided, the group recipe below would win for
    // junglewood, which both recipes accept.
    craft.register_shaped("default:glass", {{"default:junglewood"}});
    craft.register_shaped("default:stick 4", {{"group:wood"}});
    // An item recipe beats a newer group recipe.
    EXPECT_EQ(result(grid({"default:junglewood"})), ItemStack("default:glass"));
    // default:wood is not named by the glass recipe, so only the group recipe is left.
    EXPECT_EQ(result(grid({"default:wood"})), ItemStack("default:stick", 4));
    // Between equals the newest wins.
    craft.register_shaped("default:stick 2", {{"group:wood"}});
    EXPECT_EQ(result(grid({"default:wood"})), ItemStack("default:stick", 2));

    // Fewer group cells is more specific, whatever the age.
    craft.register_shapeless("default:sand", {"group:wood", "default:stick"});
    // Newer, and it matches the same stick and wood, but it has two group cells against one in the
    // sand recipe, so sand wins.
    craft.register_shapeless("default:tree", {"group:wood", "group:stick"});
    EXPECT_EQ(result(grid({"default:stick", "", "default:wood"})), ItemStack("default:sand"));
}

TEST_F(CraftTest, ShapelessPairsOffIngredientsInAnySquares) {
    craft.register_shapeless("default:tree", {"default:wood", "group:wood", "default:stick"});
    // Squares 1, 5 and 6 are used: neither position nor order counts for a shapeless recipe.
    EXPECT_EQ(result(grid({"", "default:stick", "", "", "", "default:junglewood", "default:wood"})),
              ItemStack("default:tree"));
    // "default:wood" must go to the named cell, the jungle planks to the group.
    EXPECT_EQ(result(grid({"default:wood", "default:stick", "default:junglewood"})),
              ItemStack("default:tree"));
    // Both planks fit the group cell, but neither can fill the cell that names default:wood.
    EXPECT_TRUE(
        result(grid({"default:junglewood", "default:stick", "default:junglewood"})).empty());
    EXPECT_TRUE(result(grid({"default:wood", "default:wood"})).empty());
    // Four stacks for three ingredients: an extra stack spoils the match even when it is of a
    // wanted kind.
    EXPECT_TRUE(
        result(grid({"default:wood", "default:wood", "default:stick", "default:stick"})).empty());
}

TEST_F(CraftTest, GroupCellsWithSeveralGroupsNeedThemAll) {
    // The comma means "and": default:wood is rated in both groups, junglewood only in "wood".
    craft.register_shapeless("default:glass", {"group:wood,flammable"});
    EXPECT_EQ(result(grid({"default:wood"})), ItemStack("default:glass"));
    EXPECT_TRUE(result(grid({"default:junglewood"})).empty());
}

TEST_F(CraftTest, ConsumingInputsAndReplacements) {
    // The last argument holds pairs of consumed item and what is given back for it.
    craft.register_shapeless("default:glass", {"bucket:bucket_water", "default:sand"},
                             {{"bucket:bucket_water", "bucket:bucket_empty"}});
    Grid g = grid({"bucket:bucket_water", "", "default:sand"});
    // Three sand against one water bucket shows both outcomes in one craft: the sand cell drops to
    // 2, while the bucket cell runs empty and takes the empty bucket.
    g[2].set_count(3);
    CraftResult r = craft.get_craft_result(CraftMethod::Normal, 3, g);
    EXPECT_EQ(r.item, ItemStack("default:glass"));
    EXPECT_EQ(r.decremented_input[0], ItemStack("bucket:bucket_empty"));
    EXPECT_EQ(r.decremented_input[2], ItemStack("default:sand", 2));
    EXPECT_TRUE(r.replacements.empty());

    // A cell that does not run empty cannot take the replacement: it is handed back apart.
    g[0].set_count(2);
    // The first call left g itself alone, so only the bucket count differs here: 2 buckets become
    // 1, and the cell stays occupied.
    r = craft.get_craft_result(CraftMethod::Normal, 3, g);
    EXPECT_EQ(r.decremented_input[0], ItemStack("bucket:bucket_water"));
    EXPECT_THAT(r.replacements, ElementsAre(ItemStack("bucket:bucket_empty")));

    // No match: the grid comes back unchanged.
    r = craft.get_craft_result(CraftMethod::Normal, 3, grid({"default:glass"}));
    EXPECT_FALSE(r.matched());
    EXPECT_EQ(r.decremented_input, grid({"default:glass"}));
}

TEST_F(CraftTest, ToolRepairAddsLivesAndTheBonus) {
    // A negative value is a bonus: 0.02 of 65536 is 1310.72, rounded to the 1311 used below.
    craft.register_toolrepair(-0.02);
    // Puts the two tools in squares 1 and 7, which do not touch, so the repair must work for any
    // two squares.
    auto repaired = [&](const char* a, uint16_t wa, const char* b, uint16_t wb) {
        Grid g(9);
        g[1] = ItemStack(a, 1, wa);
        g[7] = ItemStack(b, 1, wb);
        return result(g);
    };
    // (65536 - 30000) + (65536 - 40000) + 1311 remaining life.
    EXPECT_EQ(repaired("default:pick_steel", 30000, "default:pick_steel", 40000),
              ItemStack("default:pick_steel", 1, 65536 - 62383));
    // 65436 + 65536 + 1311 is far more than one full life, so the wear stops at 0 and does not go
    // below it.
    EXPECT_EQ(repaired("default:pick_steel", 100, "default:pick_steel", 0),
              ItemStack("default:pick_steel", 1, 0));
    EXPECT_TRUE(repaired("default:pick_steel", 10, "default:axe_steel", 10).empty());
    // Two equal stacks are not enough: default:wood is a craft item, and only tools are repaired.
    EXPECT_TRUE(repaired("default:wood", 0, "default:wood", 0).empty());

    Grid three(9);
    // Repair takes exactly two tools; a third makes the grid match nothing.
    three[0] = three[1] = three[2] = ItemStack("default:pick_steel", 1, 5000);
    EXPECT_TRUE(result(three).empty());

    // A penalty can wear the result out completely but never past the last unit.
    craft.register_toolrepair(0.9);
    // Both repair recipes fit and the newer one is used. The two picks have 5536 life each, 11072
    // together, and the penalty of about 58982 would take that below zero, so wear stops at 65535.
    // The earlier bonus would have given 53153.
    EXPECT_EQ(repaired("default:pick_steel", 60000, "default:pick_steel", 60000).wear(), 65535);

    // Any other recipe for the same grid comes first.
    craft.register_shapeless("default:gold_ingot", {"default:pick_steel", "default:pick_steel"});
    // Wear does not stop a tool from matching a cell that names it.
    EXPECT_EQ(repaired("default:pick_steel", 1, "default:pick_steel", 1),
              ItemStack("default:gold_ingot"));
}

TEST_F(CraftTest, CookingWithDefaultTimeGroupsAndReplacements) {
    // No time is given, so the default cooking time applies; the next recipe sets its own.
    craft.register_cooking("default:glass", "group:sand");
    craft.register_cooking("default:gold_ingot", "default:key", 5);
    craft.register_cooking("default:sand", "bucket:bucket_water", 10,
                           {{"bucket:bucket_water", "bucket:bucket_empty"}});

    CraftResult glass = cook(ItemStack("default:sand", 5));
    EXPECT_EQ(glass.item, ItemStack("default:glass"));
    EXPECT_DOUBLE_EQ(glass.time, Crafting::DEFAULT_COOKTIME);
    // One item is cooked per call, so 5 sand leave 4.
    EXPECT_EQ(glass.decremented_input, Grid{ItemStack("default:sand", 4)});
    EXPECT_DOUBLE_EQ(cook(ItemStack("default:key")).time, 5);

    CraftResult water = cook(ItemStack("bucket:bucket_water"));
    // The single bucket is used up, so its replacement takes the input slot. Fuel behaves
    // differently, as the lava case in the fuel test shows.
    EXPECT_EQ(water.decremented_input, Grid{ItemStack("bucket:bucket_empty")});

    CraftResult nothing = cook(ItemStack("default:stick"));
    // Without a match the time is 0 and the input comes back untouched.
    EXPECT_EQ(nothing.time, 0);
    EXPECT_TRUE(nothing.item.empty());
    EXPECT_EQ(nothing.decremented_input, Grid{ItemStack("default:stick")});
    // Normal crafting does not see cooking recipes.
    EXPECT_TRUE(result(grid({"default:key"})).empty());
}

TEST_F(CraftTest, FuelOfTheItemBeatsItsGroups) {
    // Older than the group recipe that also covers pine, so 26 can only come from the item's own
    // recipe being preferred.
    craft.register_fuel("default:pine_tree", 26);
    craft.register_fuel("group:tree", 30);
    craft.register_fuel("bucket:bucket_lava", 60, {{"bucket:bucket_lava", "bucket:bucket_empty"}});

    EXPECT_DOUBLE_EQ(burn("default:pine_tree"), 26);
    EXPECT_DOUBLE_EQ(burn("default:tree"), 30);
    EXPECT_DOUBLE_EQ(burn("default:glass"), 0);

    // Removing the item's recipe leaves the group's.
    EXPECT_EQ(craft.clear_craft_by_recipe(CraftKind::Fuel, {{"default:pine_tree"}}), 1u);
    EXPECT_DOUBLE_EQ(burn("default:pine_tree"), 30);

    // The furnace puts the replacement with its output, never back into the fuel slot.
    CraftResult lava =
        craft.get_craft_result(CraftMethod::Fuel, 1, {ItemStack("bucket:bucket_lava")});
    EXPECT_DOUBLE_EQ(lava.time, 60);
    EXPECT_TRUE(lava.item.empty());
    // The slot is left empty although the bucket ran out, and the empty bucket is reported in
    // replacements instead.
    EXPECT_EQ(lava.decremented_input, Grid{ItemStack()});
    EXPECT_THAT(lava.replacements, ElementsAre(ItemStack("bucket:bucket_empty")));

    CraftResult logs = craft.get_craft_result(CraftMethod::Fuel, 1, {ItemStack("default:tree", 3)});
    EXPECT_EQ(logs.decremented_input, Grid{ItemStack("default:tree", 2)});
    EXPECT_TRUE(logs.replacements.empty());
}

TEST_F(CraftTest, WithdrawnItemBurnsNoLongerWhileItsGroupDoes) {
    ItemDef gold;
    gold.name = "default:goldwood";
    gold.groups = {{"wood", 1}, {"flammable", 1}};
    reg.register_craftitem(gold);
    // Lets the withdrawal below be made under an old name, which must reach default:goldwood.
    reg.register_alias("old:goldwood", "default:goldwood");
    craft.register_fuel("group:wood", 7);
    craft.register_fuel("default:junglewood", 9);
    EXPECT_DOUBLE_EQ(burn("default:goldwood"), 7);

    // Nothing of its own to remove: only the group's recipe stops serving it.
    EXPECT_EQ(craft.withdraw_fuel("old:goldwood"), 0u);
    EXPECT_FALSE(
        craft.get_craft_result(CraftMethod::Fuel, 1, {ItemStack("default:goldwood")}).matched());
    EXPECT_DOUBLE_EQ(burn("old:goldwood"), 0);
    EXPECT_DOUBLE_EQ(burn("default:wood"), 7);
    EXPECT_DOUBLE_EQ(burn("default:junglewood"), 9);

    // A group recipe registered afterwards does not bring it back either.
    craft.register_fuel("group:flammable", 3);
    // goldwood is in "flammable" too, so the new recipe would serve it if the withdrawal covered
    // only the recipes known at the time.
    EXPECT_DOUBLE_EQ(burn("default:goldwood"), 0);
    // default:wood now matches two group recipes, 7 for "wood" and 3 for "flammable", and the
    // newer one wins.
    EXPECT_DOUBLE_EQ(burn("default:wood"), 3);

    // An item with a recipe of its own loses it and does not fall back to its group's.
    EXPECT_EQ(craft.withdraw_fuel("default:junglewood"), 1u);
    // The "wood" recipe worth 7 still exists, but withdrawing junglewood shuts it out as well as
    // removing its own 9.
    EXPECT_DOUBLE_EQ(burn("default:junglewood"), 0);

    // The item's own recipe, registered later, beats the withdrawal as it beats the groups.
    craft.register_fuel("default:goldwood", 2);
    EXPECT_DOUBLE_EQ(burn("default:goldwood"), 2);
}

TEST_F(CraftTest, AliasesResolveInRecipesAndGrids) {
    reg.register_alias("old:planks", "default:wood");
    reg.register_alias("old:stick", "default:stick");
    craft.register_shaped("old:stick 4", {{"old:planks"}});
    EXPECT_EQ(result(grid({"default:wood"})), ItemStack("default:stick", 4));
    EXPECT_EQ(result(grid({"old:planks"})), ItemStack("default:stick", 4));
    // The recipe was registered with the output "old:stick 4" and is found under the name the
    // alias leads to.
    EXPECT_EQ(craft.get_all_craft_recipes("default:stick").size(), 1u);
}

TEST_F(CraftTest, QueriesNewestFirstAndRemoval) {
    craft.register_shaped("default:stick 4", {{"group:wood"}});
    craft.register_fuel("default:stick", 1);
    craft.register_shapeless("default:stick 2", {"default:tree"});
    craft.register_cooking("default:stick", "default:sand", 2);
    craft.register_shaped("default:glass", {{"default:sand", ""}, {"default:sand", ""}});

    auto all = craft.get_all_craft_recipes("default:stick");
    // Four recipes involve the stick so far, but the fuel recipe only burns it and makes no item,
    // so it is not listed.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].kind, CraftKind::Cooking);
    EXPECT_EQ(all[1].kind, CraftKind::Shapeless);
    EXPECT_EQ(all[2].kind, CraftKind::Shaped);
    // The width is that of the trimmed pattern, here a single cell.
    EXPECT_EQ(all[2].width, 1);
    EXPECT_THAT(all[2].items, ElementsAre("group:wood"));
    EXPECT_EQ(all[2].output, "default:stick 4");
    EXPECT_EQ(all[2].package, "default");
    // Serials grow with registration, so a larger one means a newer recipe.
    EXPECT_GT(all[0].serial, all[1].serial);
    EXPECT_EQ(craft.get_craft_recipe("default:stick")->kind, CraftKind::Cooking);
    EXPECT_EQ(craft.get_craft_recipe("default:nothing"), std::nullopt);

    // By cells: the shaped glass recipe, given without its empty column; shapeless in any order.
    EXPECT_EQ(craft.clear_craft_by_recipe(CraftKind::Shaped, {{"default:sand"}, {"default:sand"}}),
              1u);
    // The shapeless recipe takes default:tree, so naming default:wood finds nothing to remove and
    // the count is 0.
    EXPECT_EQ(craft.clear_craft_by_recipe(CraftKind::Shapeless, {{"default:wood"}}), 0u);
    EXPECT_EQ(craft.get_all_craft_recipes("default:glass").size(), 0u);

    // By output: every recipe making it, the fuel recipe of the item stays.
    EXPECT_EQ(craft.clear_craft_by_output("default:stick"), 3u);
    EXPECT_TRUE(craft.get_all_craft_recipes("default:stick").empty());
    EXPECT_DOUBLE_EQ(burn("default:stick"), 1);
    // Only the fuel recipe is left: the glass recipe went by its cells and the three stick recipes
    // by their output.
    EXPECT_EQ(craft.all_recipes().size(), 1u);
}

TEST_F(CraftTest, UnresolvedNamesAreReportedNotRefused) {
    // Changes the package the recipes are recorded under, which the messages are expected to name.
    reg.set_current_package("later");
    craft.register_shaped("missing:out", {{"missing:in", "group:nothing_has_this"}});
    // All names here are registered and "wood" has members, so this recipe must add no message.
    craft.register_shaped("default:glass", {{"group:wood", "default:sand"}});
    // Some item has the group "tree", so only the replacement's result is unknown. Replacements
    // are checked as well as outputs and cells.
    craft.register_fuel("group:tree", 30, {{"group:tree", "missing:ash"}});
    auto names = craft.unresolved_names(reg);
    // Messages follow registration order, and within a recipe the output comes before the cells.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_THAT(names[0], HasSubstr("\"missing:out\""));
    EXPECT_THAT(names[0], HasSubstr("package \"later\""));
    EXPECT_THAT(names[1], HasSubstr("\"missing:in\""));
    EXPECT_THAT(names[2], HasSubstr("\"group:nothing_has_this\""));
    EXPECT_THAT(names[3], HasSubstr("\"missing:ash\""));

    ItemDef late;
    late.name = ":missing:out";
    reg.register_craftitem(late);
    late.name = ":missing:in";
    // The definition is reused, so missing:ash gets this group too. One item with it is enough to
    // resolve the group cell.
    late.groups = {{"nothing_has_this", 1}};
    reg.register_craftitem(late);
    late.name = ":missing:ash";
    reg.register_craftitem(late);
    // The names are looked up at the time of the call, so a recipe may be registered before its
    // items as long as they exist when the check runs.
    EXPECT_TRUE(craft.unresolved_names(reg).empty());
}

TEST_F(CraftTest, MalformedRecipesStopTheLoadNamingThePackage) {
    reg.set_current_package("badpkg");
    // Gives the text of the error, or an empty string when nothing was thrown. A recipe that is
    // wrongly accepted therefore fails the substring check below.
    auto error = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RegistrationError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const std::string errors[] = {
        error([&] {
            // The rows have different lengths. The unregistered names are not the reason, since
            // unknown names do not stop a load.
            craft.register_shaped("default:glass", {{"a", "b"}, {"c"}});
        }),
        error([&] { craft.register_shaped("default:glass", {}); }),
        error([&] {
            // Cells are present but all empty, so nothing would be left after trimming.
            craft.register_shaped("default:glass", {{"", ""}});
        }),
        error([&] { craft.register_shaped("", {{"default:sand"}}); }),
        error([&] {
            // An empty cell is a gap in a shaped recipe, but a shapeless one has no positions and
            // so cannot have gaps.
            craft.register_shapeless("default:glass", {"default:sand", ""});
        }),
        error([&] { craft.register_cooking("default:glass", ""); }),
        error([&] { craft.register_cooking("default:glass", "default:sand", -1); }),
        error([&] { craft.register_fuel("default:tree", 0); }),
        error([&] {
            // The burn time is valid; the replacement without a result is what gets refused.
            craft.register_fuel("default:tree", 5, {{"default:tree", ""}});
        }),
    };
    for (const auto& e : errors) EXPECT_THAT(e, HasSubstr("package \"badpkg\""));
    EXPECT_THAT(errors[0], HasSubstr("\"default:glass\""));
    // A refused recipe must leave no trace in the list.
    EXPECT_TRUE(craft.all_recipes().empty());
}

TEST_F(CraftTest, ObserversSeeEachRegistration) {
    // Keeps only the kind and the wear, so that the repair recipe's setting can be seen to reach
    // the observer.
    std::vector<std::pair<CraftKind, double>> seen;
    craft.on_register_craft(
        [&](const CraftRecipe& r) { seen.emplace_back(r.kind, r.additional_wear); });
    craft.register_toolrepair(-0.02);
    craft.register_fuel("default:tree", 30);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, CraftKind::ToolRepair);
    EXPECT_DOUBLE_EQ(seen[0].second, -0.02);
    EXPECT_EQ(seen[1].first, CraftKind::Fuel);
}

// Adds an inventory with a 3 x 3 "craft" list and a one-slot "main" list. The single slot lets a
// test fill the overflow with one stack. Both recipes are registered before the test body runs.
class CraftOperationTest : public CraftTest {
protected:
    CraftOperationTest() : inv(reg) {
        inv.set_size("craft", 9);
        inv.set_width("craft", 3);
        inv.set_size("main", 1);
        craft.register_shapeless("default:glass", {"bucket:bucket_water", "default:sand"},
                                 {{"bucket:bucket_water", "bucket:bucket_empty"}});
        craft.register_shaped("default:stick 4", {{"group:wood"}});
    }
    Inventory inv;
    ObjectRef player;
};

TEST_F(CraftOperationTest, TakesOneCraftAndGivesReplacements) {
    inv.set_stack("craft", 4, ItemStack("default:wood", 2));
    // Each call makes one craft: the two wood in the slot pay for two calls, and the third yields
    // nothing.
    CraftOutcome out = craft.craft(inv, "craft", player);
    EXPECT_EQ(out.item, ItemStack("default:stick", 4));
    EXPECT_EQ(inv.get_stack("craft", 4), ItemStack("default:wood"));
    EXPECT_EQ(craft.craft(inv, "craft", player).item, ItemStack("default:stick", 4));
    EXPECT_TRUE(craft.craft(inv, "craft", player).item.empty());
    EXPECT_TRUE(inv.is_empty("craft"));

    // Replacements that cannot take the cell's place go to the overflow list, then back.
    inv.set_stack("craft", 0, ItemStack("bucket:bucket_water", 3));
    inv.set_stack("craft", 1, ItemStack("default:sand", 3));
    out = craft.craft(inv, "craft", player);
    EXPECT_EQ(out.item, ItemStack("default:glass"));
    // Two water buckets stay in the cell, so the empty one cannot go there and lands in "main".
    EXPECT_EQ(inv.get_stack("main", 0), ItemStack("bucket:bucket_empty"));
    EXPECT_TRUE(out.leftovers.empty());
    // Fills the only "main" slot with another item, so the next empty bucket has nowhere to go and
    // is returned in leftovers.
    inv.set_stack("main", 0, ItemStack("default:tree"));
    out = craft.craft(inv, "craft", player);
    EXPECT_THAT(out.leftovers, ElementsAre(ItemStack("bucket:bucket_empty")));
    // Three buckets less two crafts: the input is taken even when the replacement does not fit.
    EXPECT_EQ(inv.get_stack("craft", 0), ItemStack("bucket:bucket_water"));

    // A list that does not exist gives an empty result.
    EXPECT_TRUE(craft.craft(inv, "nolist", player).item.empty());
}

TEST_F(CraftOperationTest, ReactionsRunInRegistrationOrder) {
    std::vector<std::string> order;
    std::vector<Grid> grids;
    // The first reaction runs on both crafts; without this flag it would add a second "late"
    // reaction.
    bool added_late = false;
    craft.register_on_craft([&](ItemStack result, const ObjectRef&, const Grid& old_grid,
                                Inventory&) -> std::optional<ItemStack> {
        order.push_back("first");
        grids.push_back(old_grid);
        // The 4 sticks of the recipe become 8, and the next reaction receives the changed stack.
        result.set_count(result.count() * 2);
        // Registered during dispatch: runs from the next craft on.
        if (!added_late) {
            added_late = true;
            craft.register_on_craft([&](ItemStack, const ObjectRef&, const Grid&, Inventory&) {
                order.push_back("late");
                return std::optional<ItemStack>();
            });
        }
        return result;
    });
    craft.register_on_craft([&](ItemStack result, const ObjectRef&, const Grid&,
                                Inventory& in) -> std::optional<ItemStack> {
        order.push_back("second:" + std::to_string(result.count()));
        EXPECT_EQ(&in, &inv);
        return std::nullopt;  // keeps what the first made
    });
    // Runs for craft_predict only: the real craft below still gives sticks, not the tree returned
    // here.
    craft.register_craft_predict([&](ItemStack, const ObjectRef&, const Grid&, Inventory&) {
        order.push_back("predict");
        return std::optional<ItemStack>(ItemStack("default:tree"));
    });

    inv.set_stack("craft", 0, ItemStack("default:wood", 2));
    EXPECT_EQ(craft.craft_predict(inv, "craft", player), ItemStack("default:tree"));
    // A prediction takes nothing from the grid.
    EXPECT_EQ(inv.get_stack("craft", 0), ItemStack("default:wood", 2));
    EXPECT_EQ(craft.craft(inv, "craft", player).item, ItemStack("default:stick", 8));
    // One grid after a prediction and a craft shows that predicting did not run the craft
    // reactions.
    ASSERT_EQ(grids.size(), 1u);
    // Reactions get the grid as it was before the inputs were taken, so it still holds 2 wood.
    EXPECT_EQ(grids[0][0], ItemStack("default:wood", 2));
    craft.craft(inv, "craft", player);
    // "late" appears once, at the end of the second craft, behind the reactions registered before
    // it.
    EXPECT_THAT(order, ElementsAre("predict", "first", "second:8", "first", "second:8", "late"));
}

}  // namespace
}  // namespace tessera
