/*
 * Fills the server's `Crafting` object with the base package's crafting, cooking, fuel and tool
 * repair entries. The entries are constant rows, which load_crafting walks table by table; nothing
 * is kept here between calls. A recipe that fills a square with one ingredient stores just that
 * ingredient and the output, and the loop reading its table supplies the side of the square.
 * Patterns that mix ingredients or are not square are written out in other_shapes.
 */
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

// The base package's own recipes, cooking and burn times. Tools, chest, furnace, torch,
// fences and the book copy register theirs in their own files.

namespace tessera::default_ {

namespace {

// clang-format off

// One ingredient in a fixed shape: the whole 3 x 3 grid, one square, or a 2 x 2 square.
struct SameIngredientRow {
    // An item name, or a group name such as group:wood. How many are needed follows from the table
    // the row stands in, so moving a row changes the recipe: default:sandstone is in all three,
    // and nine give nine default:sandstone_block, four give four default:sandstonebrick, and a
    // single one gives four default:sand.
    const char* ingredient;
    // The number after the name is the yield. Where two tables undo each other the counts have to
    // agree: nine default:coal_lump make one default:coalblock in kNineOf, and kOneOf gives nine
    // lumps back. A larger number there would let players multiply items by crafting back and
    // forth.
    const char* output;  // stack string
};

// ingredient                        output
const SameIngredientRow kNineOf[] = {
    {"default:coal_lump",             "default:coalblock"},
    {"default:steel_ingot",           "default:steelblock"},
    {"default:copper_ingot",          "default:copperblock"},
    {"default:tin_ingot",             "default:tinblock"},
    {"default:bronze_ingot",          "default:bronzeblock"},
    {"default:gold_ingot",            "default:goldblock"},
    {"default:diamond",               "default:diamondblock"},
    {"default:sandstone",             "default:sandstone_block 9"},
    {"default:desert_sandstone",      "default:desert_sandstone_block 9"},
    {"default:silver_sandstone",      "default:silver_sandstone_block 9"},
    {"default:mese_crystal",          "default:mese"},
    {"default:obsidian_shard",        "default:obsidian"},
    {"default:obsidian",              "default:obsidian_block 9"},
    {"default:stone",                 "default:stone_block 9"},
    {"default:desert_stone",          "default:desert_stone_block 9"},
    {"default:snow",                  "default:snowblock"},
    {"default:junglesapling",         "default:emergent_jungle_sapling"},
    {"default:mese_crystal_fragment", "default:mese_crystal"},
};

// ingredient                   output
const SameIngredientRow kOneOf[] = {
    {"default:tree",             "default:wood 4"},
    {"default:jungletree",       "default:junglewood 4"},
    {"default:pine_tree",        "default:pine_wood 4"},
    {"default:acacia_tree",      "default:acacia_wood 4"},
    {"default:aspen_tree",       "default:aspen_wood 4"},
    {"default:bush_stem",        "default:wood"},
    {"default:acacia_bush_stem", "default:acacia_wood"},
    {"default:pine_bush_stem",   "default:pine_wood"},
    {"default:bronzeblock",      "default:bronze_ingot 9"},
    {"default:sandstone",        "default:sand 4"},
    {"default:desert_sandstone", "default:desert_sand 4"},
    {"default:silver_sandstone", "default:silver_sand 4"},
    {"default:snowblock",        "default:snow 9"},
    {"default:brick",            "default:clay_brick 4"},
    {"default:clay",             "default:clay_lump 4"},
    {"default:coalblock",        "default:coal_lump 9"},
    {"default:copperblock",      "default:copper_ingot 9"},
    {"default:diamondblock",     "default:diamond 9"},
    {"default:goldblock",        "default:gold_ingot 9"},
    {"default:mese",             "default:mese_crystal 9"},
    {"default:mese_crystal",     "default:mese_crystal_fragment 9"},
    {"default:obsidian",         "default:obsidian_shard 9"},
    {"default:steelblock",       "default:steel_ingot 9"},
    {"group:wood",               "default:stick 4"},
    {"default:tinblock",         "default:tin_ingot 9"},
};

// ingredient                   output
const SameIngredientRow kFourOf[] = {
    {"default:sand",             "default:sandstone"},
    {"default:sandstone",        "default:sandstonebrick 4"},
    {"default:desert_sand",      "default:desert_sandstone"},
    {"default:desert_sandstone", "default:desert_sandstone_brick 4"},
    {"default:silver_sand",      "default:silver_sandstone"},
    {"default:silver_sandstone", "default:silver_sandstone_brick 4"},
    {"default:clay_lump",        "default:clay"},
    {"default:clay_brick",       "default:brick"},
    {"default:obsidian",         "default:obsidianbrick 4"},
    {"default:stone",            "default:stonebrick 4"},
    {"default:desert_stone",     "default:desert_stonebrick 4"},
};

struct ShapedRow {
    // The yield is for the whole pattern: `default:bronze_ingot 9` takes eight copper ingots and
    // one tin ingot, so nine ingots go in and nine come out.
    const char* output;  // stack string
    // Within one pattern the inner lists have equal length, so gaps at the end of a row are
    // written out too. A pattern may be smaller than the grid: default:meselamp is one square wide
    // and two high.
    std::vector<std::vector<std::string>> rows;  // top to bottom; "" is an empty square
};

// Builds the list anew on each call. load_crafting uses the result directly in a range-based for,
// which keeps the temporary list alive until the loop ends.
std::vector<ShapedRow> other_shapes() {
    // `_` has no initialiser and is therefore an empty string, the mark for an empty square. wood
    // and stick name groups, so any member fits those squares, while the other names stand for one
    // exact item.
    const std::string steel = "default:steel_ingot", wood = "group:wood",
                      stick = "group:stick", mese = "default:mese_crystal",
                      glass = "default:glass", cactus = "default:cactus",
                      paper = "default:paper", copper = "default:copper_ingot", _;
    // output                           rows
    return {
        {"default:sign_wall_steel 3",      {{steel, steel, steel}, {steel, steel, steel}, {_, stick, _}}},
        {"default:sign_wall_wood 3",       {{wood, wood, wood}, {wood, wood, wood}, {_, stick, _}}},
        {"default:bookshelf",              {{wood, wood, wood}, {"default:book", "default:book", "default:book"}, {wood, wood, wood}}},
        {"default:ladder_wood 5",          {{stick, _, stick}, {stick, stick, stick}, {stick, _, stick}}},
        {"default:ladder_steel 15",        {{steel, _, steel}, {steel, steel, steel}, {steel, _, steel}}},
        {"default:meselamp",               {{glass}, {mese}}},
        {"default:mese_post_light 3",      {{_, glass, _}, {mese, mese, mese}, {_, wood, _}}},
        {"default:large_cactus_seedling",  {{_, cactus, _}, {cactus, cactus, cactus}, {_, cactus, _}}},
        {"default:book",                   {{paper}, {paper}, {paper}}},
        {"default:bronze_ingot 9",         {{copper, copper, copper}, {copper, "default:tin_ingot", copper}, {copper, copper, copper}}},
        {"default:paper",                  {{"default:papyrus", "default:papyrus", "default:papyrus"}}},
    };
}

// The input stands before the output here, while register_cooking takes the output first. Both are
// strings, so the compiler would not notice if load_crafting passed them the wrong way round.
struct CookingRow {
    const char* input;
    const char* output;
    double cooktime;  // 0: the platform's default
};

// input                      output                    cook time
const CookingRow kCooking[] = {
    {"group:sand",             "default:glass",          0},
    {"default:obsidian_shard", "default:obsidian_glass", 0},
    {"default:cobble",         "default:stone",          0},
    {"default:mossycobble",    "default:stone",          0},
    {"default:desert_cobble",  "default:desert_stone",   0},
    {"default:clay_lump",      "default:clay_brick",     0},
    {"default:copper_lump",    "default:copper_ingot",   0},
    {"default:gold_lump",      "default:gold_ingot",     0},
    {"default:key",            "default:gold_ingot",     5},
    {"default:iron_lump",      "default:steel_ingot",    0},
    {"default:tin_lump",       "default:tin_ingot",      0},
};

// default:aspen_tree burns 22 s by its own row, not the 30 s of group:tree, so a new trunk needs a
// row only when it should differ from its group. The coal block's 370 s is slightly more than the
// 9 x 40 = 360 s of the lumps that make it.
struct FuelRow {
    const char* input;  // item or "group:" name; an item's own entry beats its groups'
    double burntime;    // seconds
};

// input                                burn time
const FuelRow kFuel[] = {
    // trunks
    {"group:tree",                       30},
    {"default:aspen_tree",               22},
    {"default:pine_tree",                26},
    {"default:acacia_tree",              34},
    {"default:jungletree",               38},
    // planks
    {"group:wood",                       7},
    {"default:aspen_wood",               5},
    {"default:pine_wood",                6},
    {"default:acacia_wood",              8},
    {"default:junglewood",               9},
    // saplings
    {"group:sapling",                    5},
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
    // plants; of the grass lengths only the first burns
    {"default:junglegrass",              3},
    {"group:leaves",                     4},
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
    // paper and sticks
    {"default:book",                     3},
    {"default:book_written",             3},
    {"default:paper",                    1},
    {"group:stick",                      1},
};

// clang-format on

// The bonus of combining two worn tools of one kind: 2% of a tool's full life.
constexpr double TOOL_REPAIR_WEAR = -0.02;

// A square grid with the same ingredient in every place: default:sand with side 2 gives two rows
// of two. `side` becomes the size of the vectors and must not be negative; the callers pass 1, 2
// and 3.
std::vector<std::vector<std::string>> filled(const char* ingredient, int side) {
    return std::vector<std::vector<std::string>>(
        side, std::vector<std::string>(side, std::string(ingredient)));
}

}  // namespace

// Names are handed on as plain strings without a look at the item registry, so a misspelt one goes
// unnoticed by this function.
void load_crafting(Default& d) {
    Crafting& c = d.server().crafting();
    // The side passed in these three loops is all that ties a table to its number of ingredients:
    // 3 for nine, 1 for one, 2 for four.
    for (const auto& row : kNineOf) c.register_shaped(row.output, filled(row.ingredient, 3));
    for (const auto& row : kOneOf) c.register_shaped(row.output, filled(row.ingredient, 1));
    for (const auto& row : kFourOf) c.register_shaped(row.output, filled(row.ingredient, 2));
    for (const auto& row : other_shapes()) c.register_shaped(row.output, row.rows);
    // A cook time of 0 is a marker and must not be passed on as a time. default:key passes its own
    // 5; the other rows pass Crafting::DEFAULT_COOKTIME.
    for (const auto& row : kCooking)
        c.register_cooking(row.output, row.input,
                           row.cooktime > 0 ? row.cooktime : Crafting::DEFAULT_COOKTIME);
    for (const auto& row : kFuel) c.register_fuel(row.input, row.burntime);
    // The value is negative because it counts as wear, so adding it leaves the combined tool
    // better off: two tools with 40% and 30% of their life left make one with 72%.
    c.register_toolrepair(TOOL_REPAIR_WEAR);
}

}  // namespace tessera::default_
