// The package's recipes and the older names of other packages' items.
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/vuviv_irozudedo/vuviv_irozudedo.h"

namespace tessera::vuviv_irozudedo {

namespace {

// Decides which Crafting call register_recipes() makes for a row and how much of its cells that
// call gets: the whole grid, the first row, or the first cell alone.
enum class Kind { Shaped, Shapeless, Cooking, Fuel };
using Rows = std::vector<std::vector<std::string>>;

// Shaped: the rows; shapeless: the ingredients in one row; cooking and fuel: the input alone.
// time: cooking seconds (0: the default) or burn seconds.
struct RecipeRow {
    Kind kind;
    std::string output;
    // Must hold at least one row for shapeless recipes, and at least one cell in that row for
    // cooking and fuel, because register_recipes() calls front() on them without a check.
    Rows cells;
    // Pairs of a consumed item and the item left in its place. One pair covers one consumed item,
    // so the motor, which uses two copper wires, lists the wire and spool pair twice to give back
    // both spools.
    CraftReplacements replacements = {};
    // Not passed on for shaped and shapeless rows. The fallback for 0 applies to cooking alone, so
    // a fuel row has to state its seconds.
    double time = 0;
};

// Built during static initialization, so recipe_rows() and register_aliases() must not be called
// from another static object's constructor, where this string might not exist yet.
const std::string P = "vuviv_irozudedo:";
// The circuit and silicon recipes keep the older silicon name; its forced alias makes them
// give and take this package's silicon.
const std::string OLD_SILICON = "mesecons_materials:silicon";

// Builds the table on the first call and returns the same one afterwards. Row order is
// registration order. A number after the space in an output is the stack size, so "steel_wire 2"
// makes two from one ingot and two spools.
const std::vector<RecipeRow>& recipe_rows() {
    using enum Kind;
    // These short names are rebuilt on each call, but the table copies their text when it is first
    // built, so the returned reference does not depend on them.
    const std::string steel = "default:steel_ingot", copper = "default:copper_ingot";
    const std::string tin = "default:tin_ingot", gold = "default:gold_ingot";
    const std::string frag = "default:mese_crystal_fragment", spool = P + "empty_spool";
    const std::string brass = P + "brass_ingot", sheet = P + "plastic_sheet";
    // Concrete accepts anything in the sand group, whereas the silicon recipe names default:sand
    // itself and takes no other sand.
    const std::string wet = P + "wet_cement", bar = P + "steel_bar", sand = "group:sand";
    const std::string gravel = "default:gravel", links = P + "chainlink_steel";
    // The silicon recipe's output is put together as si + " 4", which is
    // "mesecons_materials:silicon 4". Crafting it yields this package's silicon, since the older
    // name resolves to it.
    const std::string bl = P + "chainlink_brass", si = OLD_SILICON, cw = P + "copper_wire";
    // Recipes that use water pair these two as a replacement, so the player loses the water but
    // keeps the bucket.
    const std::string water = "bucket:bucket_water", empty = "bucket:bucket_empty";
    // clang-format off
    // kind      output                          cells                                                                     replacements                          time
    static const std::vector<RecipeRow> rows = {
        // metals
        {Shapeless, P + "steel_wire 2",            {{steel, spool, spool}}},
        {Shapeless, P + "copper_wire 2",           {{copper, spool, spool}}},
        {Shapeless, P + "silver_wire 2",           {{tin, spool, spool}}},
        {Shapeless, P + "gold_wire 2",             {{gold, spool, spool}}},
        {Shaped,    P + "steel_strip 12",          {{"", steel, ""}, {steel, "", ""}}},
        {Shaped,    P + "copper_strip 12",         {{"", copper, ""}, {copper, "", ""}}},
        {Shaped,    P + "steel_bar 6",             {{"", "", steel}, {"", steel, ""}, {steel, "", ""}}},
        {Shaped,    P + "padlock 2",               {{bar}, {steel}, {steel}}},
        {Shaped,    P + "chainlink_steel 12",      {{"", steel, steel}, {steel, "", steel}, {steel, steel, ""}}},
        {Shaped,    P + "chainlink_brass 12",      {{"", brass, brass}, {brass, "", brass}, {brass, brass, ""}}},
        {Shaped,    P + "chain_steel 2",           {{links}, {links}, {links}}},
        {Shaped,    P + "chain_brass 2",           {{bl}, {bl}, {bl}}},
        {Shaped,    P + "gear_steel 6",            {{"", steel, ""}, {steel, links, steel}, {"", steel, ""}}},
        // Only while no outside ores package gives brass its own recipe: always, in this game.
        {Shaped,    P + "brass_ingot 9",           {{copper, tin, copper}, {gold, copper, gold}, {copper, tin, copper}}},
        {Shapeless, P + "brass_ingot 9",           {{P + "brass_block"}}},
        {Shaped,    P + "brass_block",             {{brass, brass, brass}, {brass, brass, brass}, {brass, brass, brass}}},
        // plastics
        {Cooking,   P + "plastic_sheet",           {{P + "paraffin"}}},
        {Shaped,    P + "plastic_strip 9",         {{sheet, sheet, sheet}}},
        {Shaped,    P + "empty_spool 3",           {{sheet, sheet, sheet}, {"", sheet, ""}, {sheet, sheet, sheet}}},
        // electrical and electronic parts
        {Shaped,    si + " 4",                     {{"default:sand", "default:sand"}, {"default:sand", steel}}},
        {Shaped,    P + "ic 4",                    {{si, si}, {si, copper}}},
        {Shaped,    P + "motor 2",                 {{frag, cw, sheet}, {copper, steel, steel}, {frag, cw, sheet}},        {{cw, spool}, {cw, spool}}},
        {Shaped,    P + "heating_element 2",       {{copper, frag, copper}}},
        {Shaped,    P + "energy_crystal_simple 2", {{frag, "default:torch", frag}, {"default:diamond", gold, "default:diamond"}}},
        // miscellaneous
        {Shapeless, P + "oil_extract 2",           {{"group:leaves", "group:leaves", "group:leaves", "group:leaves", "group:leaves", "group:leaves"}}},
        {Cooking,   P + "paraffin",                {{P + "oil_extract"}}},
        {Shapeless, P + "terracotta_base 8",       {{water, "default:clay_lump", gravel}},                                   {{water, empty}}},
        {Shapeless, P + "wet_cement 3",            {{"default:dirt", "dye:dark_grey", "dye:dark_grey", "dye:dark_grey", water}}, {{water, empty}}},
        {Cooking,   P + "cement_block",            {{wet}},                                                                  {},                                   8},
        {Shaped,    P + "concrete_block 6",        {{sand, wet, gravel}, {bar, wet, bar}, {gravel, wet, sand}}},
        {Fuel,      "",                            {{P + "oil_extract"}},                                                    {},                                   30},
        {Fuel,      "",                            {{P + "paraffin"}},                                                       {},                                   30},
        {Fuel,      "",                            {{P + "plastic_sheet"}},                                                  {},                                   30},
    };
    // clang-format on
    return rows;
}

struct AliasRow {
    // The complete name with its own package prefix, used as it stands, unlike item, which gets P
    // put in front.
    const char* older;
    const char* item;  // after "vuviv_irozudedo:"
    // Matters when an item is already registered under the older name: a forced alias replaces
    // that item, a plain one leaves it alone.
    bool forced;
};

// clang-format off
// older name                   item                     forced
const AliasRow kAliases[] = {
    {"dwellkit:ic",                "ic",                    false},
    {"dwellkit:motor",             "motor",                 false},
    {"technic:motor",              "motor",                 false},
    {"dwellkit:heating_element",   "heating_element",       false},
    {"dwellkit:power_crystal",     "energy_crystal_simple", false},
    {"mesecons_materials:silicon", "silicon",               true},
    {"dwellkit:copper_wire",       "copper_wire",           false},
    {"technic:fine_copper_wire",   "copper_wire",           false},
    {"technic:fine_silver_wire",   "silver_wire",           false},
    {"technic:fine_gold_wire",     "gold_wire",             false},
    {"dwellkit:steel_wire",        "steel_wire",            false},
    {"dwellkit:brass_ingot",       "brass_ingot",           false},
    {"technic:brass_ingot",        "brass_ingot",           false},
    {"technic:brass_block",        "brass_block",           false},
    {"dwellkit:copper_strip",      "copper_strip",          false},
    {"dwellkit:steel_strip",       "steel_strip",           false},
    {"glooptest:chainlink",        "chainlink_steel",       true},
    {"dwellkit:chainlink_steel",   "chainlink_steel",       true},
    {"dwellkit:chainlink_brass",   "chainlink_brass",       false},
    {"chains:chain",               "chain_steel",           false},
    {"chains:chain_brass",         "chain_brass",           false},
    {"pipeworks:gear",             "gear_steel",            false},
    {"technic:rebar",              "steel_bar",             false},
    {"dwellkit:oil_extract",       "oil_extract",           false},
    {"dwellkit:paraffin",          "paraffin",              false},
    {"dwellkit:plastic_base",      "paraffin",              false},
    {"dwellkit:terracotta_base",   "terracotta_base",       false},
    {"gloopblocks:wet_cement",     "wet_cement",            false},
    {"gloopblocks:cement",         "cement_block",          false},
    {"technic:concrete",           "concrete_block",        false},
    {"dwellkit:plastic_sheeting",  "plastic_sheet",         false},
    {"dwellkit:plastic_strips",    "plastic_strip",         false},
    {"dwellkit:empty_spool",       "empty_spool",           false},
};
// clang-format on

}  // namespace

// The aliases come last although two recipes are written with the older silicon name. This works
// because a recipe's names are resolved when it is used, not when it is registered, so the alias
// has to exist by the end of loading and no sooner.
void VuvivIrozudedo::load() {
    register_items();
    register_recipes();
    register_aliases();
}

// Hands the table to the server's crafting registry row by row, turning each row into the one call
// that fits its kind.
void VuvivIrozudedo::register_recipes() {
    Crafting& craft = server().crafting();
    for (const RecipeRow& r : recipe_rows()) {
        // There is no default case, so a row of a newly added kind would be passed over silently
        // until it gets a case here.
        switch (r.kind) {
            case Kind::Shaped:
                craft.register_shaped(r.output, r.cells, r.replacements);
                break;
            case Kind::Shapeless:
                // Ingredients must all stand in the first row, since any further row would be
                // ignored.
                craft.register_shapeless(r.output, r.cells.front(), r.replacements);
                break;
            case Kind::Cooking:
                // A time of 0 is swapped for the default here. Wet cement states 8 and cooks for 8
                // seconds, while paraffin states nothing and gets DEFAULT_COOKTIME.
                craft.register_cooking(r.output, r.cells.front().front(),
                                       r.time > 0 ? r.time : Crafting::DEFAULT_COOKTIME,
                                       r.replacements);
                break;
            case Kind::Fuel:
                // The time goes through unchanged, 30 for each fuel row in the table, and the
                // row's output is not used.
                craft.register_fuel(r.cells.front().front(), r.time, r.replacements);
                break;
        }
    }
}

// Maps each older name to an item of this package. Several older names may share one item, as
// dwellkit:motor and technic:motor do, but each older name should appear once.
void VuvivIrozudedo::register_aliases() {
    Registry& reg = server().registry();
    for (const AliasRow& row : kAliases) {
        // Gives the full target name, so "motor" becomes "vuviv_irozudedo:motor". A row that
        // already carried the prefix would get it twice.
        const std::string item = P + row.item;
        if (row.forced)
            reg.register_alias_force(row.older, item);
        else
            reg.register_alias(row.older, item);
    }
}

}  // namespace tessera::vuviv_irozudedo
