/*
 * Registers the climate blocks, the fan blades item and the crafting recipes when the package
 * loads. Four blocks come from a table: each row is copied into a FurnitureDef, which the shared
 * Dwellkit package registers. The desk fan needs its own callbacks and a model object, so it is
 * registered by a separate method between the table and the recipes. Table names lack the
 * "dwellkit:" prefix, while the recipes spell it out, so renaming a piece means changing both.
 */
#include "mods/dwellkit_modpack/dwellkit_climate_control/dwellkit_climate_control.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_climate_control {

namespace {

enum class Sound { None, Wood, Leaves, Glass };

// None gives an empty set of sounds. The return after the switch is reached only by a value
// outside the enumerators.
NodeSounds sounds_of(Sound s) {
    switch (s) {
        case Sound::None:
            return {};
        case Sound::Wood:
            return default_::node_sound_wood_defaults();
        case Sound::Leaves:
            return default_::node_sound_leaves_defaults();
        case Sound::Glass:
            return default_::node_sound_glass_defaults();
    }
    return {};
}

// Frames of 16 by 16 pixels stacked down the image, one cycle in `seconds`.
Tile animated(const char* name, double seconds) {
    // The length is for the whole cycle, not for one frame: with 0.5 seconds, an image 16 wide and
    // 64 high would show four frames of 0.125 seconds each.
    Tile t(name);
    t.animation_frame_width = 16;
    t.animation_frame_height = 16;
    t.animation_length = seconds;
    return t;
}

// One block of the table. A row fills either the mesh or the boxes and leaves the other empty. The
// collision flag counts only when a selection is given, as the loop reads it inside that branch.
struct PieceRow {
    const char* name;  // after "dwellkit:"
    const char* description;
    const char* mesh;  // nullptr: the boxes
    std::vector<Box> boxes;
    std::vector<Tile> tiles;
    std::optional<std::vector<Box>> selection;  // none: the platform's (the drawn shape)
    bool collision_is_selection;
    const char* inventory_image;  // nullptr: none
    bool walk_through;
    int light;
    Sound sound;
};

}  // namespace

// The recipes come last, after the blocks they produce have been registered.
void DwellkitClimateControl::load() {
    register_pieces();
    register_desk_fan();
    register_recipes();
}

void DwellkitClimateControl::register_pieces() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const Box cell{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    const Box heater{-0.1875, -0.5, 0.0625, 0.1875, 0, 0.3125};
    // The negative thickness puts the slab against the back face: z runs from 0.25 to 0.5, with x
    // and y across the whole cell.
    const Box radiator = dk.box.slab_z(-0.25);
    // One step below the maximum, which comes to 13.
    const int lit = default_::Default::LIGHT_MAX - 1;
    // clang-format off
    const PieceRow rows[] = {
        // name            description        mesh                  boxes
        //   tiles
        //   selection    collision=selection  inventory image   walk   light  sound
        {"air_conditioner", "Air Conditioner", "dwellkit_ac.obj",   {},
           {"dwellkit_ac.png", "default_glass.png"},
           std::vector<Box>{cell}, false, nullptr,                  false, 0,   Sound::Leaves},
        {"ceiling_fan",     "Ceiling Fan",     nullptr,             {{-0.5, 0.495, -0.5, 0.5, 0.495, 0.5}, {-0.0625, 0.375, -0.0625, 0.0625, 0.5, 0.0625}},
           {animated("dwellkit_ceiling_fan_top.png", 0.5), animated("dwellkit_ceiling_fan_bottom.png", 0.5), "dwellkit_ceiling_fan_sides.png"},
           std::nullopt, false, "dwellkit_ceiling_fan_inv.png",     false, lit, Sound::Glass},
        {"space_heater",    "Space heater",    nullptr,             {heater},
           {"dwellkit_heater_tb.png", "dwellkit_heater_tb.png", "dwellkit_heater_sides.png", "dwellkit_heater_sides.png", "dwellkit_heater_back.png", "dwellkit_heater_front.png"},
           std::vector<Box>{heater}, false, "dwellkit_heater_inv.png", true, 0,  Sound::Wood},
        {"radiator",        "Radiator heater", "dwellkit_radiator.obj", {},
           {"dwellkit_generic_metal.png", "dwellkit_radiator_controls.png"},
           std::vector<Box>{radiator}, true, "dwellkit_radiator_inv.png", false, 0, Sound::Wood},
    };
    // clang-format on
    for (const PieceRow& row : rows) {
        // A fresh definition for each row, so nothing carries over from the row before, and a
        // field the row leaves out keeps the FurnitureDef default.
        dwellkit_common::FurnitureDef def;
        def.description = S(row.description);
        def.tiles = row.tiles;
        if (row.mesh) def.mesh = row.mesh;
        // The two mesh rows have no boxes, so their node box stays untouched.
        if (!row.boxes.empty())
            def.node_box = dwellkit_common::NodeboxMakers::fixed_shape(row.boxes);
        // The air conditioner gets a full-cell selection but no collision box of its own; the
        // radiator uses its slab for both. The ceiling fan has no selection and skips the branch.
        if (row.selection) {
            def.selection_box = dwellkit_common::NodeboxMakers::fixed_shape(*row.selection);
            if (row.collision_is_selection) def.collision_box = def.selection_box;
        }
        if (row.inventory_image) def.inventory_image = row.inventory_image;
        // The flag is the inverse of walkable: the space heater's true becomes walkable false, so
        // players pass through it.
        def.walkable = !row.walk_through;
        def.light_source = row.light;
        // All four table blocks share this group; the desk fan sets a different one in its own
        // method.
        def.groups = {{"snappy", 3}};
        def.sounds = sounds_of(row.sound);
        dk.register_(row.name, def);
    }
}

// Registers the blades before the recipes that make and use them. The ids are kept in local
// strings because the same few ingredients recur across the grids.
void DwellkitClimateControl::register_recipes() {
    Crafting& c = server().crafting();
    const std::string plastic = "vuviv_irozudedo:plastic_sheet", steel = "default:steel_ingot",
                      motor = "vuviv_irozudedo:motor", ic = "vuviv_irozudedo:ic",
                      heater = "vuviv_irozudedo:heating_element", blades = "dwellkit:fan_blades",
                      grate = "building_blocks:grate";

    ItemDef item;
    // As with the desk fan's model, the colon is only for registration; the recipes use the bare
    // "dwellkit:fan_blades". The name is a copy, so the move below leaves the local string usable.
    item.name = ":" + blades;
    item.description = S("Fan blades");
    item.inventory_image = "dwellkit_fan_blades.png";
    server().registry().register_craftitem(std::move(item));

    // clang-format off
    c.register_shaped(blades + " 2",                {{"", plastic, ""}, {"", steel, ""}, {plastic, "", plastic}});
    c.register_shaped("dwellkit:air_conditioner",   {{steel, grate, steel}, {steel, blades, motor}, {steel, motor, steel}});
    // A second way to the same block, without fan blades: six steel ingots, two motors and a
    // grate, where the grid above takes five ingots, two motors, a grate and the blades.
    c.register_shaped("dwellkit:air_conditioner",   {{steel, grate, steel}, {steel, motor, steel}, {steel, motor, steel}});
    c.register_shaped("dwellkit:ceiling_fan",       {{motor}, {blades}, {"dwellkit:glowlight_small_cube"}});
    // Two rows only, so the pattern can lie in the upper or the lower part of a three-row grid.
    c.register_shaped("dwellkit:desk_fan",          {{steel, blades, motor}, {"", steel, ""}});
    c.register_shaped("dwellkit:space_heater",      {{plastic, heater, plastic}, {plastic, blades, motor}, {plastic, heater, plastic}});
    c.register_shaped("dwellkit:radiator",          {{steel, heater, steel}, {ic, heater, ""}, {steel, heater, steel}});
    // clang-format on
}

}  // namespace tessera::dwellkit_climate_control
