// The pieces for show (cutlery, bottles, the wine rack) and every recipe of the package.
#include "mods/dwellkit_modpack/dwellkit_gastronomy/dwellkit_gastronomy.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_gastronomy {

namespace {

using dwellkit_common::FurnitureDef;

// The bottle colours, in order: colour word, one bottle, four bottles.
const struct {
    // This word goes into node and texture names as well: "brown" gives bottle_brown,
    // 4_bottles_brown and dwellkit_bottle_brown.png. Changing it would break the recipes below,
    // which spell those names out.
    const char* colour;
    const char* one;
    const char* four;
} BOTTLES[] = {
    {"brown", "Brown bottle", "Four brown bottles"},
    {"green", "Green bottle", "Four green bottles"},
};

// Common base of the cutlery and the bottles. The strings and lists are taken by value and moved
// into the definition, so callers can pass temporaries without a second copy.
FurnitureDef walk_through_mesh(std::string description, const char* model, std::vector<Tile> tiles,
                               std::vector<Box> selection) {
    FurnitureDef d;
    d.description = std::move(description);
    d.mesh = model;
    d.tiles = std::move(tiles);
    // Players pass through these pieces, so the selection box serves for pointing and does not
    // stop anyone.
    d.walkable = false;
    d.selection_box = dwellkit_common::NodeboxMakers::fixed_shape(std::move(selection));
    d.groups = {{"snappy", 3}};
    d.sounds = default_::node_sound_glass_defaults();
    return d;
}

}  // namespace

void DwellkitGastronomy::load() {
    // The pieces come before the recipes, so each result that register_recipes() names is
    // registered by then.
    register_table_pieces();
    register_beer();
    register_soda();
    register_coffee_and_toast();
    register_recipes();
}

void DwellkitGastronomy::register_table_pieces() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();

    // The first box is a flat slab 1/16 high. The second, narrower one adjoins it on the +z side
    // and rises to 4/16.
    dk.register_("cutlery_set",
                 walk_through_mesh(S("Cutlery set"), "dwellkit_cutlery_set.obj",
                                   {Tile("dwellkit_cutlery_set.png")},
                                   {{-5.0 / 16, -0.5, -6.0 / 16, 5.0 / 16, -7.0 / 16, 2.0 / 16},
                                    {-2.0 / 16, -0.5, 2.0 / 16, 2.0 / 16, -4.0 / 16, 6.0 / 16}}));

    // Both bottle boxes end at y = 0, half a cell high. The single one is 0.25 square, and the
    // group of four is 0.75 by 0.625.
    const Box one_box{-0.125, -0.5, -0.125, 0.125, 0, 0.125};
    const Box four_box{-0.375, -0.5, -0.3125, 0.375, 0, 0.3125};
    for (const auto& b : BOTTLES) {
        const std::string colour = b.colour;
        const Tile glass("dwellkit_bottle_" + colour + ".png");
        dk.register_("bottle_" + colour,
                     walk_through_mesh(S(b.one), "dwellkit_bottle.obj", {glass}, {one_box}));
        dk.register_("4_bottles_" + colour,
                     walk_through_mesh(S(b.four), "dwellkit_4_bottles.obj", {glass}, {four_box}));
    }
    // The mixed four share the model and box of the one-colour fours but carry both glass tiles.
    // They belong to no single colour, so they are registered outside the loop.
    dk.register_(
        "4_bottles_multi",
        walk_through_mesh(S("Four misc brown/green bottles"), "dwellkit_4_bottles.obj",
                          {Tile("dwellkit_bottle_brown.png"), Tile("dwellkit_bottle_green.png")},
                          {four_box}));

    FurnitureDef rack;
    rack.description = S("Wine rack");
    rack.mesh = "dwellkit_wine_rack.obj";
    rack.tiles = {dk.plain_wood, Tile("dwellkit_bottle_brown.png")};
    rack.groups = {{"choppy", 2}};
    rack.sounds = default_::node_sound_defaults();
    rack.selection_box = dk.nodebox.slab_z(-0.75);
    // The rack blocks players with the same slab that they point at, unlike the walk-through
    // bottles.
    rack.collision_box = rack.selection_box;
    dk.register_("wine_rack", rack);
}

// The mug, the can and the loaded toaster have no grid here: they come from the tap, the machine
// and a click on the toaster.
void DwellkitGastronomy::register_recipes() {
    Crafting& c = server().crafting();
    const std::string steel = "default:steel_ingot", plastic = "vuviv_irozudedo:plastic_sheet";
    const std::string heat = "vuviv_irozudedo:heating_element", st = "group:stick";
    const std::string brown = "dwellkit:bottle_brown", green = "dwellkit:bottle_green";
    const std::string four_brown = "dwellkit:4_bottles_brown";
    const std::string faucet = "dwellkit:kitchen_faucet";

    c.register_shaped(green, {{"vessels:glass_bottle", "dye:green"}});
    c.register_shaped(brown, {{"vessels:glass_bottle", "dye:brown"}});
    c.register_shapeless(four_brown, {brown, brown, brown, brown});
    c.register_shapeless("dwellkit:4_bottles_green", {green, green, green, green});
    // Two bottles of each colour are needed, in any arrangement; four of one colour match the
    // recipes above instead.
    c.register_shapeless("dwellkit:4_bottles_multi", {brown, brown, green, green});
    // The same row is used three times, so a rack costs six packs and three wood. That makes 6 x 4
    // = 24 brown bottles, and the green and mixed packs do not fit.
    const std::vector<std::string> rack_row = {four_brown, "group:wood", four_brown};
    c.register_shaped("dwellkit:wine_rack", {rack_row, rack_row, rack_row});
    // The tap takes two kitchen faucets, which this package does not register, besides five steel
    // ingots and two sticks.
    c.register_shaped("dwellkit:beer_tap",
                      {{st, steel, st}, {faucet, steel, faucet}, {steel, steel, steel}});
    c.register_shaped("dwellkit:coffee_maker", {{plastic, "bucket:bucket_water", plastic},
                                                {plastic, "default:glass", plastic},
                                                {plastic, heat, plastic}});
    // Only two rows are given: four steel ingots around a column of two heating elements.
    c.register_shaped("dwellkit:toaster", {{steel, heat, steel}, {steel, heat, steel}});
    c.register_shaped(
        "dwellkit:soda_machine",
        {{steel, steel, steel}, {steel, "dye:red", steel}, {steel, "default:copperblock", steel}});
}

}  // namespace tessera::dwellkit_gastronomy
