/*
 * Holds the list of colours and, at load, turns each into a dye item with a flower recipe, then
 * adds the other sources and the mixes. Item names, image names and group names are all built from
 * the colour's name, so its spelling must agree between the list, the mix table and the flowers'
 * ratings. The list is filled in the constructor and is therefore complete before load runs.
 */
#include "mods/dye/dye.h"

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"

namespace tessera::dye {

namespace {

// Colours are given without the "dye:" prefix, which item() adds. Each name must occur in dyes, or
// the recipe would use a dye that this package does not register.
struct Mix {
    const char* first;
    const char* second;
    const char* result;
};

// clang-format off
// first         second        result: two of the result, in this order
const Mix kMixes[] = {
    {"red",        "blue",       "violet"},
    {"yellow",     "red",        "orange"},
    {"yellow",     "blue",       "green"},
    {"yellow",     "violet",     "dark_grey"},
    {"blue",       "orange",     "dark_grey"},
    {"cyan",       "yellow",     "green"},
    {"cyan",       "magenta",    "blue"},
    {"yellow",     "magenta",    "red"},
    {"red",        "green",      "brown"},
    {"magenta",    "blue",       "violet"},
    {"green",      "blue",       "cyan"},
    {"pink",       "violet",     "magenta"},
    {"white",      "black",      "grey"},
    {"grey",       "black",      "dark_grey"},
    {"green",      "black",      "dark_green"},
    {"orange",     "black",      "brown"},
    {"white",      "red",        "pink"},
    {"white",      "dark_grey",  "grey"},
    {"white",      "dark_green", "green"},
};
// clang-format on

std::string item(const std::string& colour) {
    return "dye:" + colour;
}

}  // namespace

// clang-format off
Dye::Dye(Game& game)
    : Package(game),
      // colour name  description word
      dyes{{"white",      "White"},
           {"grey",       "Grey"},
           {"dark_grey",  "Dark Grey"},
           {"black",      "Black"},
           {"violet",     "Violet"},
           {"blue",       "Blue"},
           {"cyan",       "Cyan"},
           {"dark_green", "Dark Green"},
           {"green",      "Green"},
           {"yellow",     "Yellow"},
           {"brown",      "Brown"},
           {"orange",     "Orange"},
           {"red",        "Red"},
           {"magenta",    "Magenta"},
           {"pink",       "Pink"}} {}
// clang-format on

void Dye::load() {
    Server& s = game().server();
    Crafting& c = s.crafting();
    for (const DyeColour& row : dyes) {
        ItemDef def;
        def.name = item(row.name);
        def.description = S(row.word + " Dye");
        def.inventory_image = "dye_" + row.name + ".png";
        // A dye gets the colour rating but no flower rating, so it does not match the flower
        // recipe itself.
        def.groups = {{"dye", 1}, {"color_" + row.name, 1}};
        s.registry().register_craftitem(std::move(def));
        // The flower must be in both groups: for red, any item rated "flower" and "color_red"
        // gives "dye:red 4".
        c.register_shaped(item(row.name) + " 4", {{"group:flower,color_" + row.name}});
    }
    c.register_shaped("dye:black 4", {{"group:coal"}});
    c.register_shaped("dye:violet 2", {{"default:blueberries"}});
    // Two dyes go in and two come out. The recipes are shapeless, so one row per pair covers both
    // orders: red and blue, or blue and red, give "dye:violet 2".
    for (const Mix& m : kMixes)
        c.register_shapeless(item(m.result) + " 2", {item(m.first), item(m.second)});
}

}  // namespace tessera::dye
