// The package's load: the hidden upper cell, then the game's doors, trapdoors and fence gates
// with their recipes and fuel values.
#include "mods/doors/doors.h"

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"

namespace tessera::doors {

namespace {

using SoundsFn = NodeSounds (*)();

// One door of the game as plain data, which load() copies into a DoorDef. Each row ends up as four
// block kinds and one item. Fuel is not part of the row and is registered by hand after the loop.
struct DoorRow {
    const char* name;
    const char* description;
    const char* texture;
    // False on the two glass rows, so that faces of the pane seen from behind are drawn too.
    bool backface_culling;
    const char* image;
    // Becomes protected_, which brings in the owner check. Steel is the one owned row.
    bool owned;
    Groups groups;
    // A function rather than a finished table: load() calls it, so no sound table is built while
    // the static rows are initialised.
    SoundsFn sounds;
    const char* sound_open;
    const char* sound_close;
    const char* material;  // three rows of two
};

// clang-format off
// name                          description            texture                           culled  item image                       owned  groups                                                                       sounds                                    open / close sounds                                       material
const DoorRow kDoors[] = {
    {"doors:door_wood",           "Wooden Door",         "doors_door_wood.png",            true,   "doors_item_wood.png",           false, {{"node", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, default_::node_sound_wood_defaults,  "doors_door_open",       "doors_door_close",       "group:wood"},
    {"doors:door_steel",          "Steel Door",          "doors_door_steel.png",           true,   "doors_item_steel.png",          true,  {{"node", 1}, {"cracky", 1}, {"level", 2}},                                    default_::node_sound_metal_defaults, "doors_steel_door_open", "doors_steel_door_close", "default:steel_ingot"},
    {"doors:door_glass",          "Glass Door",          "doors_door_glass.png",           false,  "doors_item_glass.png",          false, {{"node", 1}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}},                  default_::node_sound_glass_defaults, "doors_glass_door_open", "doors_glass_door_close", "default:glass"},
    {"doors:door_obsidian_glass", "Obsidian Glass Door", "doors_door_obsidian_glass.png",  false,  "doors_item_obsidian_glass.png", false, {{"node", 1}, {"cracky", 3}},                                                  default_::node_sound_glass_defaults, "doors_glass_door_open", "doors_glass_door_close", "default:obsidian_glass"},
};
// clang-format on

struct TrapdoorRow {
    const char* name;
    const char* description;
    const char* image;  // inventory, held and front
    const char* side;
    bool owned;
    // These rows carry door 1 themselves. The door rows leave it out, because the framework adds
    // it to the block kinds and the item has to stay without it.
    Groups groups;
    SoundsFn sounds;
    const char* sound_open;
    const char* sound_close;
};

// clang-format off
// name                   description        image                       side texture                     owned  groups                                                                    sounds                               open / close sounds
const TrapdoorRow kTrapdoors[] = {
    {"doors:trapdoor",       "Wooden Trapdoor", "doors_trapdoor.png",       "doors_trapdoor_side.png",       false, {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"door", 1}}, default_::node_sound_wood_defaults,  "doors_door_open",       "doors_door_close"},
    {"doors:trapdoor_steel", "Steel Trapdoor",  "doors_trapdoor_steel.png", "doors_trapdoor_steel_side.png", true,  {{"cracky", 1}, {"level", 2}, {"door", 1}},                                   default_::node_sound_metal_defaults, "doors_steel_door_open", "doors_steel_door_close"},
};
// clang-format on

struct GateRow {
    // The stem of two block names: "doors:gate_wood" gives "doors:gate_wood_closed" and
    // "doors:gate_wood_open".
    const char* name;
    const char* description;
    const char* texture;
    const char* material;
    // Listed without fence, which register_fencegate adds.
    Groups groups;
    double fuel;  // seconds, for the closed kind
};

// clang-format off
// name                     description               texture                    material               groups                                                       fuel
const GateRow kGates[] = {
    {"doors:gate_wood",        "Apple Wood Fence Gate",  "default_wood.png",        "default:wood",        {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, 7},
    {"doors:gate_acacia_wood", "Acacia Wood Fence Gate", "default_acacia_wood.png", "default:acacia_wood", {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, 8},
    {"doors:gate_junglewood",  "Jungle Wood Fence Gate", "default_junglewood.png",  "default:junglewood",  {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, 9},
    {"doors:gate_pine_wood",   "Pine Wood Fence Gate",   "default_pine_wood.png",   "default:pine_wood",   {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, 6},
    {"doors:gate_aspen_wood",  "Aspen Wood Fence Gate",  "default_aspen_wood.png",  "default:aspen_wood",  {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, 5},
};
// clang-format on

}  // namespace

Doors::Doors(Game& game) : Package(game) {}

// Registers the hidden block first, then goes through the three tables. Every row gets a fresh
// definition, because the register calls take it by move.
void Doors::load() {
    Server& s = server();
    Crafting& craft = s.crafting();
    // Copied from the default package's object, so that package must have read the setting before
    // this runs.
    fence_tall = game().get<default_::Default>().fence_tall;
    register_hidden();

    for (const DoorRow& row : kDoors) {
        DoorDef def;
        def.description = S(row.description);
        // The tile is built on its own because the culling flag has to be set on it before it goes
        // into the tile list.
        Tile tile(row.texture);
        tile.backface_culling = row.backface_culling;
        def.tiles = {tile};
        def.inventory_image = row.image;
        def.groups = row.groups;
        def.sounds = row.sounds();
        def.sound_open = row.sound_open;
        def.sound_close = row.sound_close;
        def.protected_ = row.owned;
        // Count and value: three rows of the pair {material, material}. For steel that is six
        // ingots in a grid two wide, giving one door.
        def.recipe = RecipeRows(3, {row.material, row.material});
        register_(row.name, std::move(def));
    }
    // Fuel goes by the item's name, and of the doors only the wooden one is given any here.
    craft.register_fuel("doors:door_wood", 14);

    for (const TrapdoorRow& row : kTrapdoors) {
        TrapdoorDef def;
        def.description = S(row.description);
        def.inventory_image = row.image;
        def.wield_image = row.image;
        def.tile_front = row.image;
        def.tile_side = row.side;
        def.groups = row.groups;
        def.sounds = row.sounds();
        def.sound_open = row.sound_open;
        def.sound_close = row.sound_close;
        def.protected_ = row.owned;
        register_trapdoor(row.name, std::move(def));
    }
    // The 2 after the name is the output count: six pieces of wood make two trapdoors. The
    // trapdoor recipes are written out here because TrapdoorDef has no recipe field.
    craft.register_shaped("doors:trapdoor 2", {{"group:wood", "group:wood", "group:wood"},
                                               {"group:wood", "group:wood", "group:wood"},
                                               {"", "", ""}});
    craft.register_shaped("doors:trapdoor_steel", {{"default:steel_ingot", "default:steel_ingot"},
                                                   {"default:steel_ingot", "default:steel_ingot"}});
    // Half the wooden door's 14 seconds; the steel trapdoor gets no fuel.
    craft.register_fuel("doors:trapdoor", 7);

    for (const GateRow& row : kGates) {
        FencegateDef def;
        def.description = S(row.description);
        def.texture = row.texture;
        def.material = row.material;
        def.groups = row.groups;
        // sounds is left empty, so the gate gets the wooden sound table. The call also registers
        // the recipe from material.
        register_fencegate(row.name, std::move(def));
        // Keyed to the closed kind, since the bare stem is no block: "doors:gate_wood_closed"
        // burns 7 seconds. std::string comes first because two character pointers cannot be added.
        craft.register_fuel(std::string(row.name) + "_closed", row.fuel);
    }
}

}  // namespace tessera::doors
