/*
 * Runs the recipes, cooking times and burn times of the default package through the crafting
 * system of a test server and compares them with tables. Small helpers lay one ingredient out as a
 * 3 x 3 grid, and expect_crafts() sends a grid through g.craft() and checks both the output and
 * what is left of the input. Cooking and fuel take the same route with a single item through
 * g.cook() and g.fuel(). The last tests look at the recipe list as a whole, for doubles and for
 * names that lead nowhere. The fixture holds its own game, so what one test registers does not
 * reach another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// A 3 x 3 crafting grid as its rows; "" is an empty square.
using Grid = std::vector<std::vector<std::string>>;

// The inner strings are default constructed and so empty, which makes each of the nine squares an
// empty one.
Grid empty_grid() {
    return Grid(3, std::vector<std::string>(3));
}

Grid full(const std::string& item) {
    return Grid(3, std::vector<std::string>(3, item));
}

// `item` alone in square `cell` (0..8, row by row).
Grid alone(const std::string& item, int cell) {
    Grid g = empty_grid();
    // Row is cell / 3 and column is cell % 3, so cell 5 becomes g[1][2]. The cell must lie in
    // 0..8, since operator[] checks no range.
    g[cell / 3][cell % 3] = item;
    return g;
}

// `item` in a 2 x 2 square whose top left corner is square (x, y).
Grid square(const std::string& item, int x = 0, int y = 0) {
    Grid g = empty_grid();
    // x and y may each be 0 or 1. With x = 1 the square covers columns 1 and 2; x = 2 would reach
    // column 3, past the end of a row.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) g[y + dy][x + dx] = item;
    return g;
}

// The stack a craft should give. Both parts matter, as several ingredients give different amounts
// of different items depending on their layout.
struct Expected {
    std::string name;
    uint32_t count;
};

// GoogleTest builds a new fixture object for each TEST_F, so every test gets a newly loaded game.
// That is what lets one test add a fuel entry without changing the burn times the others see.
class CraftingTest : public ::testing::Test {
protected:
    // Not const, unlike reg(), because the fuel test registers an entry through it.
    Crafting& crafting() { return g.server().crafting(); }
    const Registry& reg() { return g.server().registry(); }

    void expect_crafts(const Grid& grid, const Expected& want) {
        const CraftResult r = g.craft(grid);
        // A failed ASSERT returns from this helper only, not from the calling test. A table loop
        // therefore goes on to its next row, and one broken recipe does not hide the others.
        ASSERT_TRUE(r.matched());
        EXPECT_EQ(r.item.name(), want.name);
        EXPECT_EQ(r.item.count(), want.count);
        // The grids passed in hold one item a square, so a craft that takes one from each must
        // leave nothing but empty stacks. A leftover would mean that some square was not used up.
        for (const ItemStack& left : r.decremented_input) EXPECT_TRUE(left.empty());
    }

    TestGame g{{.packages = {"default"}}};
};

// --- one ingredient in the three fixed shapes ----------------------------------------------

struct SameIngredientCase {
    // The row does not say how the ingredient is laid out. The table it stands in decides that:
    // kNineOf, kOneOf or kFourOf.
    const char* ingredient;
    Expected out;
};

// ingredient                        output                                count
const SameIngredientCase kNineOf[] = {
    {"default:coal_lump",             {"default:coalblock",                1}},
    {"default:steel_ingot",           {"default:steelblock",               1}},
    {"default:copper_ingot",          {"default:copperblock",              1}},
    {"default:tin_ingot",             {"default:tinblock",                 1}},
    {"default:bronze_ingot",          {"default:bronzeblock",              1}},
    {"default:gold_ingot",            {"default:goldblock",                1}},
    {"default:diamond",               {"default:diamondblock",             1}},
    {"default:sandstone",             {"default:sandstone_block",          9}},
    {"default:desert_sandstone",      {"default:desert_sandstone_block",   9}},
    {"default:silver_sandstone",      {"default:silver_sandstone_block",   9}},
    {"default:mese_crystal",          {"default:mese",                     1}},
    {"default:obsidian_shard",        {"default:obsidian",                 1}},
    {"default:obsidian",              {"default:obsidian_block",           9}},
    {"default:stone",                 {"default:stone_block",              9}},
    {"default:desert_stone",          {"default:desert_stone_block",       9}},
    {"default:snow",                  {"default:snowblock",                1}},
    {"default:junglesapling",         {"default:emergent_jungle_sapling",  1}},
    {"default:mese_crystal_fragment", {"default:mese_crystal",             1}},
};

// ingredient                   output                               count
const SameIngredientCase kOneOf[] = {
    {"default:tree",             {"default:wood",                    4}},
    {"default:jungletree",       {"default:junglewood",              4}},
    {"default:pine_tree",        {"default:pine_wood",               4}},
    {"default:acacia_tree",      {"default:acacia_wood",             4}},
    {"default:aspen_tree",       {"default:aspen_wood",              4}},
    {"default:bush_stem",        {"default:wood",                    1}},
    {"default:acacia_bush_stem", {"default:acacia_wood",             1}},
    {"default:pine_bush_stem",   {"default:pine_wood",               1}},
    {"default:bronzeblock",      {"default:bronze_ingot",            9}},
    {"default:sandstone",        {"default:sand",                    4}},
    {"default:desert_sandstone", {"default:desert_sand",             4}},
    {"default:silver_sandstone", {"default:silver_sand",             4}},
    {"default:snowblock",        {"default:snow",                    9}},
    {"default:brick",            {"default:clay_brick",              4}},
    {"default:clay",             {"default:clay_lump",               4}},
    {"default:coalblock",        {"default:coal_lump",               9}},
    {"default:copperblock",      {"default:copper_ingot",            9}},
    {"default:diamondblock",     {"default:diamond",                 9}},
    {"default:goldblock",        {"default:gold_ingot",              9}},
    {"default:mese",             {"default:mese_crystal",            9}},
    {"default:mese_crystal",     {"default:mese_crystal_fragment",   9}},
    {"default:obsidian",         {"default:obsidian_shard",          9}},
    {"default:steelblock",       {"default:steel_ingot",             9}},
    {"default:wood",             {"default:stick",                   4}},  // group:wood
    {"default:tinblock",         {"default:tin_ingot",               9}},
};

// ingredient                   output                                count
const SameIngredientCase kFourOf[] = {
    {"default:sand",             {"default:sandstone",                 1}},
    {"default:sandstone",        {"default:sandstonebrick",            4}},
    {"default:desert_sand",      {"default:desert_sandstone",          1}},
    {"default:desert_sandstone", {"default:desert_sandstone_brick",    4}},
    {"default:silver_sand",      {"default:silver_sandstone",          1}},
    {"default:silver_sandstone", {"default:silver_sandstone_brick",    4}},
    {"default:clay_lump",        {"default:clay",                      1}},
    {"default:clay_brick",       {"default:brick",                     1}},
    {"default:obsidian",         {"default:obsidianbrick",             4}},
    {"default:stone",            {"default:stonebrick",                4}},
    {"default:desert_stone",     {"default:desert_stonebrick",         4}},
};

TEST_F(CraftingTest, NineOfOneIngredientFillingTheGrid) {
    for (const auto& c : kNineOf) {
        // The trace adds the ingredient to each failure message below. Without it a failure inside
        // expect_crafts() would show the same line for every row.
        SCOPED_TRACE(c.ingredient);
        expect_crafts(full(c.ingredient), c.out);
        // Eight are no recipe of this family.
        Grid eight = full(c.ingredient);
        // Clears the centre square, so a ring of eight remains.
        eight[1][1].clear();
        const CraftResult r = g.craft(eight);
        // A ring of eight may be a recipe for something else, so a match alone is no failure. Only
        // the same name together with the same count is rejected.
        EXPECT_FALSE(r.matched() && r.item.name() == c.out.name && r.item.count() == c.out.count);
    }
}

TEST_F(CraftingTest, OneIngredientAloneInAnySquare) {
    for (const auto& c : kOneOf) {
        SCOPED_TRACE(c.ingredient);
        // Trying all nine squares shows that the position does not matter. A recipe bound to the
        // top left square would pass for cell 0 and fail from cell 1 on.
        for (int cell = 0; cell < 9; ++cell) expect_crafts(alone(c.ingredient, cell), c.out);
    }
}

TEST_F(CraftingTest, FourOfOneIngredientInAnyTwoByTwoSquare) {
    for (const auto& c : kFourOf) {
        SCOPED_TRACE(c.ingredient);
        // The four corners (0,0) to (1,1) are all the places where a 2 x 2 square fits in the
        // grid. Corner (1,1), for example, fills squares 4, 5, 7 and 8.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) expect_crafts(square(c.ingredient, x, y), c.out);
        // Three of the four, or the four not in a square, are not this recipe.
        Grid three = square(c.ingredient);
        // The square starts at (0,0), so this is its lower right cell and the other three form an
        // L.
        three[1][1].clear();
        // Stricter than the test with eight items: no recipe at all may accept this L, whatever
        // its output.
        EXPECT_FALSE(g.craft(three).matched());
        Grid apart = empty_grid();
        // The four corners of the grid hold the right number of the right item, but span 3 x 3
        // squares instead of 2 x 2. A recipe that only counted its ingredients would accept them.
        apart[0][0] = apart[0][2] = apart[2][0] = apart[2][2] = c.ingredient;
        EXPECT_FALSE(g.craft(apart).matched());
    }
}

// These items stand in all three tables, so only the layout can pick the recipe. One sandstone
// gives 4 sand, four in a square give 4 bricks and nine give 9 blocks.
TEST_F(CraftingTest, TheThreeShapesOfOneIngredientNeverClash) {
    const std::string ss = "default:sandstone";
    expect_crafts(alone(ss, 4), {"default:sand", 4});
    expect_crafts(square(ss, 1, 1), {"default:sandstonebrick", 4});
    expect_crafts(full(ss), {"default:sandstone_block", 9});
    const std::string obsidian = "default:obsidian";
    expect_crafts(alone(obsidian, 0), {"default:obsidian_shard", 9});
    expect_crafts(square(obsidian), {"default:obsidianbrick", 4});
    expect_crafts(full(obsidian), {"default:obsidian_block", 9});
}

// Both steps trade nine for one, so a block makes 9 crystals or 81 fragments and going back gives
// exactly one block again. An uneven count in any of the four recipes would create or destroy
// mese.
TEST_F(CraftingTest, MeseCrystalFragmentsAndBlockRoundTrip) {
    expect_crafts(full("default:mese_crystal"), {"default:mese", 1});
    expect_crafts(alone("default:mese", 3), {"default:mese_crystal", 9});
    expect_crafts(alone("default:mese_crystal", 5), {"default:mese_crystal_fragment", 9});
    expect_crafts(full("default:mese_crystal_fragment"), {"default:mese_crystal", 1});
}

// --- other shapes --------------------------------------------------------------------------

struct ShapeCase {
    // Only names the row in failure messages; the lookup goes by the grid alone.
    const char* label;
    Grid grid;
    Expected out;
};

// Builds the table anew on each call and returns it by value. Some outputs appear twice with the
// shape moved, such as the lamp, the book and the paper, to show that a shape smaller than the
// grid may lie anywhere in it. The wooden sign, the bookshelf and the ladder also check squares
// that accept a whole group, the first two by mixing planks.
std::vector<ShapeCase> shape_cases() {
    // The last name, `_`, gets no initialiser and is therefore an empty string, which the grids
    // below use as an empty square.
    const std::string st = "default:steel_ingot", wd = "default:wood", pw = "default:pine_wood",
                      jw = "default:junglewood", sk = "default:stick", me = "default:mese_crystal",
                      gl = "default:glass", ca = "default:cactus", pa = "default:paper",
                      cu = "default:copper_ingot", sn = "default:tin_ingot",
                      bk = "default:book", py = "default:papyrus", _;
    // clang-format off
    return {
        {"steel sign",      {{st, st, st},
                             {st, st, st},
                             {_,  sk, _ }},  {"default:sign_wall_steel", 3}},
        {"wooden sign",     {{wd, pw, jw},
                             {jw, wd, pw},
                             {_,  sk, _ }},  {"default:sign_wall_wood", 3}},
        {"bookshelf",       {{wd, wd, pw},
                             {bk, bk, bk},
                             {jw, wd, wd}},  {"default:bookshelf", 1}},
        {"wooden ladder",   {{sk, _,  sk},
                             {sk, sk, sk},
                             {sk, _,  sk}},  {"default:ladder_wood", 5}},
        {"steel ladder",    {{st, _,  st},
                             {st, st, st},
                             {st, _,  st}},  {"default:ladder_steel", 15}},
        {"mese lamp",       {{_,  gl, _ },
                             {_,  me, _ },
                             {_,  _,  _ }},  {"default:meselamp", 1}},
        {"mese lamp low",   {{_,  _,  _ },
                             {_,  _,  gl},
                             {_,  _,  me}},  {"default:meselamp", 1}},
        {"mese post light", {{_,  gl, _ },
                             {me, me, me},
                             {_,  pw, _ }},  {"default:mese_post_light", 3}},
        {"cactus seedling", {{_,  ca, _ },
                             {ca, ca, ca},
                             {_,  ca, _ }},  {"default:large_cactus_seedling", 1}},
        {"book",            {{pa, _,  _ },
                             {pa, _,  _ },
                             {pa, _,  _ }},  {"default:book", 1}},
        {"book right",      {{_,  _,  pa},
                             {_,  _,  pa},
                             {_,  _,  pa}},  {"default:book", 1}},
        {"bronze",          {{cu, cu, cu},
                             {cu, sn, cu},
                             {cu, cu, cu}},  {"default:bronze_ingot", 9}},
        {"paper",           {{_,  _,  _ },
                             {py, py, py},
                             {_,  _,  _ }},  {"default:paper", 1}},
        {"paper top",       {{py, py, py},
                             {_,  _,  _ },
                             {_,  _,  _ }},  {"default:paper", 1}},
    };
    // clang-format on
}

TEST_F(CraftingTest, OtherShapes) {
    // The loop keeps the returned vector alive until it ends, so the reference c stays valid in
    // every pass.
    for (const ShapeCase& c : shape_cases()) {
        SCOPED_TRACE(c.label);
        expect_crafts(c.grid, c.out);
    }
}

// Each grid is one step away from a recipe that OtherShapes accepts, so a refusal can only come
// from that one difference.
TEST_F(CraftingTest, AShapeWithAStrayItemOrAMissingSquareIsNoRecipe) {
    const std::string sk = "default:stick", pa = "default:paper", _;
    // A ladder with its middle rung gone, and a book with a stick under it.
    EXPECT_FALSE(g.craft({{sk, _, sk}, {sk, _, sk}, {sk, _, sk}}).matched());
    // The stick lies in the bottom row, in the column beside the papers. The three papers alone
    // would make a book, so this shows that squares outside the shape must be empty.
    EXPECT_FALSE(g.craft({{pa, _, _}, {pa, _, _}, {pa, sk, _}}).matched());
    // Papyrus stood upright is not paper.
    const std::string py = "default:papyrus";
    // Matching moves a shape but does not turn it: the recipe is a row of three, and the same
    // three as a column give nothing.
    EXPECT_FALSE(g.craft({{py, _, _}, {py, _, _}, {py, _, _}}).matched());
}

// --- group ingredients ---------------------------------------------------------------------

const char* const kPlanks[] = {"default:wood", "default:junglewood", "default:pine_wood",
                               "default:acacia_wood", "default:aspen_wood"};

TEST_F(CraftingTest, AnyPlankGivesFourSticksButABushStemGivesItsOwnPlank) {
    for (const char* plank : kPlanks) {
        SCOPED_TRACE(plank);
        // Stops the test for an unknown name, since the next line dereferences the same lookup.
        ASSERT_NE(reg().find_item(plank), nullptr);
        // Membership is checked apart from the craft. A plank that lost its group then fails here
        // with the cause in plain view, not only as a missing recipe below.
        EXPECT_GT(reg().find_item(plank)->group("wood"), 0);
        expect_crafts(alone(plank, 7), {"default:stick", 4});
    }
    // Each stem is paired with the plank of its own kind. If a stem fell under the stick recipe
    // instead, the name and the count would both differ and the craft check would fail.
    const std::pair<const char*, const char*> stems[] = {
        {"default:bush_stem", "default:wood"},
        {"default:acacia_bush_stem", "default:acacia_wood"},
        {"default:pine_bush_stem", "default:pine_wood"},
    };
    for (const auto& [stem, plank] : stems) {
        SCOPED_TRACE(stem);
        expect_crafts(alone(stem, 0), {plank, 1});
    }
}

TEST_F(CraftingTest, AnItemOutsideTheGroupDoesNotFillAGroupSquare) {
    // Sticks need wood (group:wood) above them; stone is not wood.
    const std::string sk = "default:stick", _;
    Grid sign = full("default:stone");
    // Replaces the whole bottom row, which leaves six stones above one stick. That is the exact
    // layout of the wooden sign, so the material is the only reason for the refusal.
    sign[2] = {_, sk, _};
    EXPECT_FALSE(g.craft(sign).matched());
    // The ladder's group:stick squares refuse planks.
    const std::string wd = "default:wood";
    // Seven planks lie just as the seven sticks of the ladder do. Wooden and steel ladders share
    // this layout, so the ingredient alone must tell them apart.
    EXPECT_FALSE(g.craft({{wd, _, wd}, {wd, wd, wd}, {wd, _, wd}}).matched());
}

// --- cooking -------------------------------------------------------------------------------

struct CookCase {
    const char* input;
    const char* output;
    // Compared with CraftResult::time, which holds the cooking time here and the burning time for
    // fuel.
    double seconds;
};

// Taken from the engine, so rows without a time of their own follow the constant if it changes.
// The key is the one row that states its own time.
constexpr double DEFAULT_TIME = Crafting::DEFAULT_COOKTIME;

// input                       output                    seconds
const CookCase kCooking[] = {
    {"default:sand",            "default:glass",          DEFAULT_TIME},  // group:sand
    {"default:desert_sand",     "default:glass",          DEFAULT_TIME},  // group:sand
    {"default:silver_sand",     "default:glass",          DEFAULT_TIME},  // group:sand
    {"default:obsidian_shard",  "default:obsidian_glass", DEFAULT_TIME},
    {"default:cobble",          "default:stone",          DEFAULT_TIME},
    {"default:mossycobble",     "default:stone",          DEFAULT_TIME},
    {"default:desert_cobble",   "default:desert_stone",   DEFAULT_TIME},
    {"default:clay_lump",       "default:clay_brick",     DEFAULT_TIME},
    {"default:copper_lump",     "default:copper_ingot",   DEFAULT_TIME},
    {"default:gold_lump",       "default:gold_ingot",     DEFAULT_TIME},
    {"default:key",             "default:gold_ingot",     5},
    {"default:iron_lump",       "default:steel_ingot",    DEFAULT_TIME},
    {"default:tin_lump",        "default:tin_ingot",      DEFAULT_TIME},
};

TEST_F(CraftingTest, CookingGivesItsOutputInItsTime) {
    for (const CookCase& c : kCooking) {
        SCOPED_TRACE(c.input);
        const CraftResult r = g.cook(c.input);
        // This ASSERT stands in the test body, so unlike one in expect_crafts() it ends the whole
        // test at the first row that does not match.
        ASSERT_TRUE(r.matched());
        EXPECT_EQ(r.item.name(), c.output);
        EXPECT_EQ(r.item.count(), 1u);
        EXPECT_DOUBLE_EQ(r.time, c.seconds);
        // The size must be settled before element 0 is read, because indexing an empty vector is
        // undefined.
        ASSERT_EQ(r.decremented_input.size(), 1u);
        EXPECT_TRUE(r.decremented_input[0].empty());
        EXPECT_TRUE(r.replacements.empty());
    }
    // The sands are cooked through their group, so every member of it cooks.
    for (const char* sand : {"default:sand", "default:desert_sand", "default:silver_sand"}) {
        // This loop sets no trace, so each check adds the name to its message itself.
        ASSERT_NE(reg().find_item(sand), nullptr) << sand;
        EXPECT_GT(reg().find_item(sand)->group("sand"), 0) << sand;
    }
}

TEST_F(CraftingTest, CookingTakesOneFromAStackAndLeavesTheRest) {
    // Goes to the crafting system directly because g.cook() is given only a name, and this case
    // needs a stack of five.
    const CraftResult r =
        crafting().get_craft_result(CraftMethod::Cooking, 1, {ItemStack("default:iron_lump", 5)});
    ASSERT_TRUE(r.matched());
    EXPECT_EQ(r.item.name(), "default:steel_ingot");
    // One lump goes into one ingot, so 5 - 1 = 4 remain. The table test cannot show this, as its
    // single items leave an empty stack either way.
    EXPECT_EQ(r.decremented_input[0].count(), 4u);
    // Stone is what cobble cooks into, but it does not cook any further itself.
    EXPECT_FALSE(g.cook("default:stone").matched());
    EXPECT_FALSE(g.cook("default:stick").matched());
}

// --- fuel ----------------------------------------------------------------------------------

struct FuelCase {
    const char* item;
    // Burning time of one item. Related items differ on purpose, so an item that wrongly fell back
    // to its group's time would show up.
    double seconds;
};

// item                                 seconds
const FuelCase kFuel[] = {
    // trunks: group:tree through the apple-tree trunk
    {"default:tree",                     30},
    {"default:aspen_tree",               22},
    {"default:pine_tree",                26},
    {"default:acacia_tree",              34},
    {"default:jungletree",               38},
    // planks: group:wood through the apple-tree planks
    {"default:wood",                     7},
    {"default:aspen_wood",               5},
    {"default:pine_wood",                6},
    {"default:acacia_wood",              8},
    {"default:junglewood",               9},
    // saplings: group:sapling through the apple sapling
    {"default:sapling",                  5},
    {"default:bush_sapling",             3},
    {"default:acacia_bush_sapling",      4},
    {"default:pine_bush_sapling",        2},
    {"default:aspen_sapling",            4},
    {"default:pine_sapling",             5},
    {"default:acacia_sapling",           6},
    {"default:junglesapling",            6},
    {"default:emergent_jungle_sapling",  7},
    // fences
    {"default:fence_aspen_wood",         5},
    {"default:fence_pine_wood",          6},
    {"default:fence_wood",               7},
    {"default:fence_acacia_wood",        8},
    {"default:fence_junglewood",         9},
    // fence rails
    {"default:fence_rail_aspen_wood",    3},
    {"default:fence_rail_pine_wood",     4},
    {"default:fence_rail_wood",          5},
    {"default:fence_rail_acacia_wood",   6},
    {"default:fence_rail_junglewood",    7},
    // bush stems
    {"default:bush_stem",                7},
    {"default:acacia_bush_stem",         8},
    {"default:pine_bush_stem",           6},
    // plants: group:leaves through every leaf kind
    {"default:junglegrass",              3},
    {"default:leaves",                   4},
    {"default:jungleleaves",             4},
    {"default:pine_needles",             4},
    {"default:acacia_leaves",            4},
    {"default:aspen_leaves",             4},
    {"default:cactus",                   15},
    {"default:large_cactus_seedling",    5},
    {"default:papyrus",                  3},
    {"default:grass_1",                  2},
    {"default:dry_grass_1",              2},
    {"default:fern_1",                   2},
    {"default:marram_grass_1",           2},
    {"default:dry_shrub",                2},
    // wooden blocks
    {"default:bookshelf",                30},
    {"default:ladder_wood",              7},
    {"default:sign_wall_wood",           10},
    // minerals
    {"default:lava_source",              60},
    {"default:coalblock",                370},
    {"default:coal_lump",                40},
    // paper and sticks: group:stick through the stick
    {"default:book",                     3},
    {"default:book_written",             3},
    {"default:paper",                    1},
    {"default:stick",                    1},
};

TEST_F(CraftingTest, EveryFuelBurnsItsTimeAndLeavesNothing) {
    for (const FuelCase& c : kFuel) {
        SCOPED_TRACE(c.item);
        const CraftResult r = g.fuel(c.item);
        ASSERT_TRUE(r.matched());
        EXPECT_DOUBLE_EQ(r.time, c.seconds);
        // A fuel produces no item, so a match cannot be told from the output stack. This is why
        // matched() is asserted before the time is read.
        EXPECT_TRUE(r.item.empty());
        EXPECT_TRUE(r.replacements.empty());
        ASSERT_EQ(r.decremented_input.size(), 1u);
        EXPECT_TRUE(r.decremented_input[0].empty());
    }
}

TEST_F(CraftingTest, AnItemsOwnFuelEntryBeatsItsGroupsWhateverTheOrder) {
    // The members really are in the groups whose entries they override.
    const std::pair<const char*, const char*> members[] = {
        {"default:pine_tree", "tree"},       {"default:jungletree", "tree"},
        {"default:aspen_wood", "wood"},      {"default:junglewood", "wood"},
        {"default:pine_sapling", "sapling"}, {"default:emergent_jungle_sapling", "sapling"},
    };
    // Without real membership the test would prove nothing, since a group entry could never
    // compete with the item's own.
    for (const auto& [item, group] : members) {
        SCOPED_TRACE(item);
        const ItemDef* def = reg().find_item(item);
        ASSERT_NE(def, nullptr);
        EXPECT_GT(def->group(group), 0);
    }
    EXPECT_DOUBLE_EQ(g.fuel("default:pine_tree").time, 26);

    // A group entry registered later still loses to the item's own entry.
    PackageScope scope(g.server().registry());
    // The PackageScope above lives until the end of the test and so covers this registration.
    crafting().register_fuel("group:tree", 99);
    EXPECT_DOUBLE_EQ(g.fuel("default:pine_tree").time, 26);
    EXPECT_DOUBLE_EQ(g.fuel("default:jungletree").time, 38);
    // This trunk burned for 30 seconds before and now takes the new group time. It shows that the
    // registration took effect; otherwise the two checks above would pass for no reason.
    EXPECT_DOUBLE_EQ(g.fuel("default:tree").time, 99);
}

// The fuel table names only the plants ending in _1. The longer ones are items of their own and
// must not inherit a burning time from them.
TEST_F(CraftingTest, OnlyTheFirstGrassLengthBurns) {
    for (const char* longer : {"default:grass_2", "default:grass_5", "default:dry_grass_3",
                               "default:fern_2", "default:marram_grass_3"}) {
        SCOPED_TRACE(longer);
        EXPECT_FALSE(g.fuel(longer).matched());
    }
    EXPECT_FALSE(g.fuel("default:stone").matched());
    EXPECT_FALSE(g.fuel("default:steel_ingot").matched());
}

// --- tool repair ---------------------------------------------------------------------------

TEST_F(CraftingTest, TwoWornToolsOfOneKindCombineWithATwoPercentBonus) {
    // Stays null until the loop finds the repair recipe, which lets the same pointer reveal a
    // second one.
    const CraftRecipe* repair = nullptr;
    for (const CraftRecipe* r : crafting().all_recipes())
        if (r->kind == CraftKind::ToolRepair) {
            // EXPECT lets the loop run on, so further doubles are reported too.
            EXPECT_EQ(repair, nullptr) << "a second tool repair recipe";
            repair = r;
        }
    ASSERT_NE(repair, nullptr);
    // Negative because wear counts damage: the bonus takes 2% of a full tool's life off the wear
    // of the result.
    EXPECT_DOUBLE_EQ(repair->additional_wear, -0.02);
    EXPECT_EQ(repair->package, "default");

    // Called directly because the stacks need a wear value, which a grid of names cannot carry.
    // The tools lie in squares 0 and 4, so they need not be neighbours.
    const CraftResult r = crafting().get_craft_result(
        CraftMethod::Normal, 3,
        {ItemStack("default:pick_wood", 1, 50000), ItemStack(), ItemStack(), ItemStack(),
         ItemStack("default:pick_wood", 1, 40000), ItemStack(), ItemStack(), ItemStack(),
         ItemStack()});
    ASSERT_TRUE(r.matched());
    EXPECT_EQ(r.item.name(), "default:pick_wood");
    // Lives 15536 + 25536 plus 2% of 65536 (1311), so the wear is 65536 - 42383.
    EXPECT_EQ(r.item.wear(), 65536 - (15536 + 25536 + 1311));

    // Two tools of different kinds are no repair; two fresh ones give one fresh tool.
    EXPECT_FALSE(crafting()
                     .get_craft_result(CraftMethod::Normal, 3,
                                       {ItemStack("default:pick_wood", 1, 100),
                                        ItemStack("default:axe_wood", 1, 100)})
                     .matched());
    // A grid of one row with two squares. Two fresh tools hold twice a full life and the bonus
    // adds more, so the wear must stop at 0 and not run below it.
    const CraftResult fresh = g.craft({{"default:sword_steel", "default:sword_steel"}});
    ASSERT_TRUE(fresh.matched());
    EXPECT_EQ(fresh.item.wear(), 0);
}

// --- the package as a whole ----------------------------------------------------------------

// The cells inside the bounding box of the non-empty ones, with its width.
std::pair<int, std::vector<std::string>> trimmed(int width, const std::vector<std::string>& cells) {
    // Width divides here and must not be zero, and the cells must fill whole rows: nine cells at
    // width 3 give height 3.
    const int height = static_cast<int>(cells.size()) / width;
    // The box starts inside out, so the first filled cell sets all four edges. If no cell is
    // filled it stays that way and the copying loops below add nothing.
    int minx = width, maxx = -1, miny = height, maxy = -1;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        if (cells[i].empty()) continue;
        minx = std::min(minx, i % width);
        maxx = std::max(maxx, i % width);
        miny = std::min(miny, i / width);
        maxy = std::max(maxy, i / width);
    }
    std::vector<std::string> out;
    // Empty cells inside the box are copied too, as they belong to the shape. If only cells 1 and
    // 4 of a 3 x 3 grid are filled, the result is width 1 with those two cells.
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) out.push_back(cells[y * width + x]);
    return {maxx - minx + 1, out};
}

// Every file of the package registers its own recipes; none may register one twice, or the
// recipe guide lists it twice and the older one is dead.
TEST_F(CraftingTest, NoRecipeIsRegisteredTwice) {
    // Maps what a recipe is recognised by to its output, which serves only the failure message.
    // The kind is part of the key because one item may be used in several ways: default:coalblock
    // is crafted alone and also burned.
    std::map<std::tuple<CraftKind, int, std::vector<std::string>>, std::string> seen;
    for (const CraftRecipe* r : crafting().all_recipes()) {
        // Tool repair has its own test above, which also reports a second recipe of that kind.
        if (r->kind == CraftKind::ToolRepair) continue;
        std::vector<std::string> cells = r->items;
        int width = r->width;
        if (r->kind == CraftKind::Shaped) {
            // Trimming makes the same shape equal wherever it was written in the grid. std::tie
            // assigns both parts of the returned pair to the two locals.
            std::tie(width, cells) = trimmed(r->width, r->items);
        } else {
            // Without a shape the order means nothing, so {b, a} and {a, b} must give the same
            // key. The width is set to 0 for the same reason.
            std::sort(cells.begin(), cells.end());
            width = 0;
        }
        // emplace() does not overwrite: for a key already present, fresh is false and it points to
        // the earlier recipe, so the message can name both outputs.
        auto [it, fresh] = seen.emplace(std::tuple{r->kind, width, cells}, r->output);
        EXPECT_TRUE(fresh) << "two recipes with the same cells: " << it->second << " and "
                           << r->output << " (first cell " << cells.front() << ")";
    }
}

// A misspelt name in a recipe would make a recipe nobody can use, or one that gives an item
// that does not exist; the tables above cannot see that, as they name the same strings.
TEST_F(CraftingTest, EveryNameInTheRecipesIsARegisteredItemOrAnOccupiedGroup) {
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the names that did not resolve.
    EXPECT_EQ(crafting().unresolved_names(reg()), std::vector<std::string>{});
}

// The book recipe and the book copy are two recipes that must not mix up.
TEST_F(CraftingTest, ThreePaperMakeABlankBookAndTheCopyKeepsItsOwnRecipe) {
    const std::string pa = "default:paper", _;
    // The papers stand in the middle column here, a place the shape table does not try.
    const CraftResult book = g.craft({{_, pa, _}, {_, pa, _}, {_, pa, _}});
    ASSERT_TRUE(book.matched());
    EXPECT_EQ(book.item.name(), "default:book");
    // The blank and the written book lie in opposite corners, so the copy does not depend on the
    // two being neighbours.
    const CraftResult copy =
        g.craft({{"default:book", _, _}, {_, _, _}, {_, _, "default:book_written"}});
    ASSERT_TRUE(copy.matched());
    EXPECT_EQ(copy.item.name(), "default:book_written");
}

}  // namespace
}  // namespace tessera
