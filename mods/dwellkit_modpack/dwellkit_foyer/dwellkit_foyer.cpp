/*
 * Registers the foyer pieces with the shared furniture framework and then their recipes. Each
 * piece is a definition filled in within its own scope and handed over by name, so no setting
 * leaks from one to the next. The welcome mats differ only in colour and text and come from one
 * loop, whose colour word is part of both the item name and the top image. Recipes refer to the
 * pieces by full name, with the "dwellkit:" prefix.
 */
#include "mods/dwellkit_modpack/dwellkit_foyer/dwellkit_foyer.h"

#include <string>

#include "engine/content/craft.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_foyer {

namespace {

using dwellkit_common::Dwellkit;
using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

NodeBox shape(std::vector<Box> boxes) { return NodeboxMakers::fixed_shape(std::move(boxes)); }

}  // namespace

void DwellkitFoyer::load() {
    register_pieces();
    register_recipes();
}

void DwellkitFoyer::register_pieces() {
    Dwellkit& dk = game().get<Dwellkit>();
    {
        // The board is 1/16 thick and the hooks reach from its front, z 0.4375, out to 0.3125.
        // They are centred at x -0.28125, 0 and 0.28125, so the spacing is even.
        FurnitureDef d;
        d.description = S("Wall-mounted coat rack");
        d.tiles = {dk.plain_wood};
        // A board against the back face with three hooks standing out of it.
        d.node_box = shape({{-0.375, 0, 0.4375, 0.375, 0.14, 0.5},
                            {-0.3125, 0.0625, 0.3125, -0.25, 0.125, 0.4375},
                            {-0.03125, 0.0625, 0.3125, 0.03125, 0.125, 0.4375},
                            {0.25, 0.0625, 0.3125, 0.3125, 0.125, 0.4375}});
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        dk.register_("coatrack_wallmount", d);
    }
    {
        FurnitureDef d;
        d.description = S("Coat tree");
        d.mesh = "dwellkit_coatrack.obj";
        d.tiles = {dk.plain_wood};
        // A cell ends at 0.5, so a top of 1.5 covers the cell above as well. The `expand` entry
        // below deals with that upper cell and has to agree with this height.
        d.selection_box = shape({{-0.4, -0.5, -0.4, 0.4, 1.5, 0.4}});
        // Players can walk through the tree, although it can be pointed at over its full height.
        d.walkable = false;
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        d.expand = dwellkit_common::Expand{.top = "placeholder"};
        d.on_rotate = &screwdriver::Screwdriver::rotate_simple;
        dk.register_("coat_tree", d);
    }
    // clang-format off
    const struct { const char* colour; const char* description; } mats[] = {
        {"green", "Green welcome mat"},
        {"brown", "Brown welcome mat"},
        {"grey",  "Grey welcome mat"},
    };
    // clang-format on
    for (const auto& m : mats) {
        // A mat lies on the cell's floor and is 1/32 thick, from -0.5 to -0.46875. It spans the
        // full width but only 0.75 of the depth.
        FurnitureDef d;
        d.description = S(m.description);
        d.tiles = {Tile(std::string("dwellkit_welcome_mat_") + m.colour + ".png"),
                   Tile("dwellkit_welcome_mat_bottom.png"), Tile("dwellkit_welcome_mat_side.png")};
        d.node_box = shape({{-0.5, -0.5, -0.375, 0.5, -0.46875, 0.375}});
        d.groups = {{"crumbly", 3}};
        // The quiet grass footstep is set first because the dirt helper takes this partial set as
        // its argument and returns the sounds the mat will use.
        NodeSounds sounds;
        sounds.footstep = SimpleSound{.name = "default_grass_footstep", .gain = 0.25};
        d.sounds = default_::node_sound_dirt_defaults(sounds);
        dk.register_(std::string("welcome_mat_") + m.colour, d);
    }
}

void DwellkitFoyer::register_recipes() {
    Crafting& c = server().crafting();
    const std::string st = "group:stick";
    // clang-format off
    c.register_shaped("dwellkit:welcome_mat_grey 2",  {{"", "dye:black", ""}, {"wool:grey", "wool:grey", "wool:grey"}});
    c.register_shaped("dwellkit:welcome_mat_brown 2", {{"", "dye:black", ""}, {"wool:brown", "wool:brown", "wool:brown"}});
    c.register_shaped("dwellkit:welcome_mat_green 2", {{"", "dye:white", ""}, {"wool:dark_green", "wool:dark_green", "wool:dark_green"}});
    // A second way to the green mat, from ordinary green wool: a row of black dye stands in for
    // the darker wool of the grid above.
    c.register_shaped("dwellkit:welcome_mat_green 2", {{"", "dye:white", ""}, {"dye:black", "dye:black", "dye:black"}, {"wool:green", "wool:green", "wool:green"}});
    c.register_shaped("dwellkit:coat_tree",           {{st, st, st}, {"", st, ""}, {"", "group:wood", ""}});
    c.register_shaped("dwellkit:coatrack_wallmount",  {{st, "dwellkit:curtainrod_wood", st}});
    // clang-format on
}

}  // namespace tessera::dwellkit_foyer
