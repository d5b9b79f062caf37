// Recipes of the kitchen (with the cutlery set's) and the refrigerators' older names.
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/dwellkit_modpack/dwellkit_kitchen/dwellkit_kitchen.h"

namespace tessera::dwellkit_kitchen {

// Shaped recipes are given as rows from top to bottom, with "" for a cell that must stay empty;
// shapeless ones take their items in any arrangement. A number after the output name is how many
// one craft makes.
void DwellkitKitchen::register_recipes() {
    Crafting& c = server().crafting();
    const std::string steel = "default:steel_ingot", heat = "vuviv_irozudedo:heating_element";
    const std::string glass = "default:glass", white = "dye:white", ic = "vuviv_irozudedo:ic";
    const std::string w = "group:wood", st = "group:stick";
    const std::string marble = "building_blocks:slab_marble";
    const std::string cabinet = "dwellkit:kitchen_cabinet", washer = "dwellkit:dishwasher";
    const std::string fridge = "dwellkit:refrigerator_steel", taps = "dwellkit:taps";
    const std::string copper = "default:copper_ingot", strip = "vuviv_irozudedo:copper_strip";
    const std::string steel_strip = "vuviv_irozudedo:steel_strip";

    c.register_shaped("dwellkit:oven_steel",
                      {{heat, steel, heat}, {steel, glass, steel}, {steel, heat, steel}});
    // Two white dyes, where the refrigerator takes three. The white oven has no recipe from raw
    // materials here, so changing the steel oven's recipe changes its cost too.
    c.register_shapeless("dwellkit:oven", {"dwellkit:oven_steel", white, white});
    c.register_shaped("dwellkit:microwave_oven 2",
                      {{steel, steel, steel},
                       {steel, glass, ic},
                       {steel, copper, "vuviv_irozudedo:energy_crystal_simple"}});
    // The steel refrigerator is the base piece, and the white one is dyed from it.
    c.register_shaped(fridge, {{steel, "dwellkit:glowlight_small_cube", steel},
                               {steel, "default:copperblock", steel},
                               {steel, "default:clay", steel}});
    // The number of dyes is exact: the tests expect two to make nothing.
    c.register_shapeless("dwellkit:refrigerator_white", {fridge, white, white, white});
    c.register_shaped(cabinet, {{w, st, w}, {w, st, w}, {w, st, w}});
    // The cabinet goes in the middle under a full row of ingots, so the empty cells on both sides
    // are part of the pattern.
    c.register_shaped("dwellkit:kitchen_cabinet_steel", {{steel, steel, steel}, {"", cabinet, ""}});
    c.register_shaped("dwellkit:kitchen_cabinet_marble", {{marble}, {cabinet}});
    // One cabinet of 24 slots becomes two of 12, so the storage stays the same in total.
    c.register_shapeless("dwellkit:kitchen_cabinet_half 2", {cabinet});
    // Made from wood, steel and a stick and not from a finished cabinet; the steel in the middle
    // column sets it apart from the plain one.
    c.register_shaped("dwellkit:kitchen_cabinet_with_sink",
                      {{w, steel, w}, {w, steel, w}, {w, st, w}});
    c.register_shaped(washer, {{ic, "dwellkit:fence_chainlink", steel},
                               {steel, "dwellkit:shower_head", "vuviv_irozudedo:motor"},
                               {steel, heat, "bucket:bucket_water"}});
    // The four counter versions all start from the plain dishwasher, with the counter material
    // above it.
    c.register_shaped("dwellkit:dishwasher_wood", {{"stairs:slab_wood"}, {washer}});
    c.register_shaped("dwellkit:dishwasher_steel", {{steel, steel, steel}, {"", washer, ""}});
    c.register_shaped("dwellkit:dishwasher_marble", {{marble}, {washer}});
    // Brown dye stands in the place where the other versions have a slab or ingots.
    c.register_shaped("dwellkit:dishwasher_granite", {{"dye:brown"}, {washer}});
    // The pattern and its mirror image are both registered, so the bent pipe can lean either way
    // in the grid.
    c.register_shaped("dwellkit:kitchen_faucet", {{"", steel}, {steel, ""}, {taps, ""}});
    c.register_shaped("dwellkit:kitchen_faucet", {{steel, ""}, {"", steel}, {"", taps}});
    c.register_shaped("dwellkit:cutlery_set",
                      {{"", "vessels:drinking_glass", ""}, {steel_strip, marble, steel_strip}});
    c.register_shaped("dwellkit:copper_pans",
                      {{strip, "", strip}, {copper, "", copper}, {copper, "", copper}});
    c.register_shaped("dwellkit:paper_towel", {{"dwellkit:toilet_paper", "dwellkit:toilet_paper"}});
}

// An old refrigerator was stored as two nodes. The bottom name now leads to the whole piece and
// the top name to air, which fits because the new piece is one node that reaches over the cell
// above. The old locked name without a colour leads to the white one.
void DwellkitKitchen::register_aliases() {
    Registry& reg = server().registry();
    // clang-format off
    const std::pair<const char*, const char*> aliases[] = {
        {"dwellkit:refrigerator_white_bottom",        "dwellkit:refrigerator_white"},
        {"dwellkit:refrigerator_white_top",           "air"},
        {"dwellkit:refrigerator_steel_bottom",        "dwellkit:refrigerator_steel"},
        {"dwellkit:refrigerator_steel_top",           "air"},
        {"dwellkit:refrigerator_white_bottom_locked", "dwellkit:refrigerator_white_locked"},
        {"dwellkit:refrigerator_white_top_locked",    "air"},
        {"dwellkit:refrigerator_locked",              "dwellkit:refrigerator_white_locked"},
        {"dwellkit:refrigerator_steel_bottom_locked", "dwellkit:refrigerator_steel_locked"},
        {"dwellkit:refrigerator_steel_top_locked",    "air"},
    };
    // clang-format on
    for (const auto& [old, now] : aliases) reg.register_alias(old, now);
}

}  // namespace tessera::dwellkit_kitchen
