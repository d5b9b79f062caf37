// Steps 8 and 9 of the load: doors, the goldwood gate and trapdoors; then the ladders and the
// base wooden ladder's new name and second recipe.
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/misc_nodes.h"
#include "mods/default/sounds.h"
#include "mods/doors/doors.h"
#include "mods/vyl_plus/vyl_plus.h"

namespace tessera::vyl_plus {

namespace {

using Rows = std::vector<std::vector<std::string>>;
using SoundsFn = NodeSounds (*)();

// One row per door, turned into a doors::DoorDef by register_doors(). The rows hold plain data and
// function pointers, so a new door needs a row here and its image files, with no new code.
struct DoorRow {
    const char* name;  // the framework adds "doors:"
    const char* description;
    const char* word;  // "vyl_plus_<word>.png", item image "vyl_plus_<word>_item.png"
    // A function to call, not a finished set: register_doors() calls it once per row while it
    // fills the definition.
    SoundsFn sounds;
    const char* sound_open;
    const char* sound_close;
    Groups groups;
    // Goes into DoorDef::protected_. A door placed with it set stores the placing player's name as
    // "owner" in its metadata.
    bool owned;
    // The grid handed to the door framework. With std::nullopt the framework gets no recipe, which
    // is how the icy steel door leaves room for the shapeless one that register_doors() adds.
    std::optional<Rows> recipe;
    double fuel;  // 0: none
};

// Builds the table inside a function, so the strings and vectors are made on the first call and
// not during static initialisation. Later calls return the same rows, so references into the table
// stay valid.
const std::vector<DoorRow>& door_rows() {
    const std::string bars = "xpanes:wood_flat", papyrus = "default:papyrus";
    const std::string string = "farming:string", ice = "default:ice";
    // clang-format off
    // name             description      texture word         sounds                               open / close sounds                                           groups                                                                                         owned  recipe                                                          fuel
    static const std::vector<DoorRow> rows = {
        {"door_wood_bar", "Wooden Bar Door", "door_wood_bar", default_::node_sound_wood_defaults,   "doors_fencegate_open",        "doors_fencegate_close",        {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}},              false, Rows{{bars}, {bars}},                                            4},
        {"door_papyrus",  "Papyrus Door",    "door_papyrus",  default_::node_sound_leaves_defaults, "doors_fencegate_open",        "doors_fencegate_close",        {{"snappy", 2}, {"choppy", 1}, {"flammable", 2}},                                              false, Rows{{papyrus, papyrus}, {string, string}, {papyrus, papyrus}},  4},
        {"door_ice",      "Ice Door",        "door_ice",      default_::node_sound_glass_defaults,  "vyl_plus_door_ice_open",      "vyl_plus_door_ice_close",      {{"cracky", 3}, {"slippery", 3}},                                                              false, Rows{{ice, ice}, {ice, ice}, {ice, ice}},                        0},
        {"door_icesteel", "Icy Steel Door",  "door_icesteel", default_::node_sound_metal_defaults,  "vyl_plus_door_icesteel_open", "vyl_plus_door_icesteel_close", {{"snappy", 1}, {"bendy", 2}, {"cracky", 3}, {"melty", 3}, {"level", 2}, {"slippery", 1}}, true,  std::nullopt,                                                    0},
    };
    // clang-format on
    return rows;
}

// One row per trapdoor. Unlike DoorRow, the name is the full item name with its prefix, and the
// recipe is registered by register_doors() itself, not passed along in the definition.
struct TrapdoorRow {
    const char* name;
    const char* description;
    const char* word;  // front "vyl_plus_<word>.png" (also the images), side "..._side.png"
    SoundsFn sounds;
    const char* sound_open;
    const char* sound_close;
    Groups groups;
    bool owned;
    // An item string with its count: "vyl_plus:trapdoor_ice 2" means one craft gives two
    // trapdoors.
    const char* output;
    // The grid of a shaped recipe, row by row. For a shapeless recipe just the first inner vector
    // is read, so all its ingredients must stand there, and the table must not be empty.
    Rows cells;
    bool shapeless;
};

// The ice trapdoor takes six ice blocks in two rows of three. The icy steel one joins a finished
// ice trapdoor with a steel trapdoor, hence its single row of two cells and the shapeless flag.
const std::vector<TrapdoorRow>& trapdoor_rows() {
    const std::string ice = "default:ice";
    // clang-format off
    // name                         description            texture word         sounds                               open / close sounds                                           groups                                                                                                      owned  recipe
    static const std::vector<TrapdoorRow> rows = {
        {"vyl_plus:trapdoor_ice",      "Ice Trapdoor",        "trapdoor_ice",      default_::node_sound_glass_defaults, "vyl_plus_door_ice_open",      "vyl_plus_door_ice_close",      {{"cracky", 3}, {"slippery", 3}, {"door", 1}},                                                              false, "vyl_plus:trapdoor_ice 2",      {{ice, ice, ice}, {ice, ice, ice}},                          false},
        {"vyl_plus:trapdoor_icesteel", "Icy Steel Trapdoor",  "trapdoor_icesteel", default_::node_sound_metal_defaults, "vyl_plus_door_icesteel_open", "vyl_plus_door_icesteel_close", {{"snappy", 1}, {"bendy", 2}, {"cracky", 3}, {"melty", 3}, {"level", 2}, {"slippery", 1}, {"door", 1}}, true,  "vyl_plus:trapdoor_icesteel 2", {{"vyl_plus:trapdoor_ice", "doors:trapdoor_steel"}},        true},
    };
    // clang-format on
    return rows;
}

// Picks three things for a simple ladder: its sounds, the recipe form and the yield, 15 for Metal
// and 9 for Wood.
enum class Class { Metal, Wood };

struct LadderRow {
    // Ends both the node name and the image name: "tin" gives "vyl_plus:ladder_tin" and
    // "vyl_plus_ladder_tin.png".
    const char* kind;
    Class cls;
    const char* description;
    const char* material;
    Groups groups;
    // Read for Class::Wood rows alone, because the loop moves on before the fuel step when the row
    // is metal.
    double fuel;  // 0: none
};

// clang-format off
// kind           class         description          material                groups                              fuel
const LadderRow kSimpleLadders[] = {
    {"gold",        Class::Metal, "Golden Ladder",     "default:gold_ingot",   {{"cracky", 3}},                    0},
    {"bronze",      Class::Metal, "Bronze Ladder",     "default:bronze_ingot", {{"cracky", 2}},                    0},
    {"copper",      Class::Metal, "Copper Ladder",     "default:copper_ingot", {{"cracky", 2}},                    0},
    {"tin",         Class::Metal, "Tin Ladder",        "default:tin_ingot",    {{"cracky", 2}},                    0},
    {"aspen_wood",  Class::Wood,  "Aspen Wood Ladder", "default:aspen_wood",   {{"choppy", 3}, {"flammable", 1}}, 5},
    {"acacia_wood", Class::Wood,  "Acacia Wood Ladder", "default:acacia_wood", {{"choppy", 3}, {"flammable", 1}}, 8},
    {"pine_wood",   Class::Wood,  "Pine Wood Ladder",  "default:pine_wood",    {{"choppy", 3}, {"flammable", 1}}, 6},
    {"junglewood",  Class::Wood,  "Jungle Wood Ladder", "default:junglewood",  {{"choppy", 3}, {"flammable", 1}}, 9},
    {"goldwood",    Class::Wood,  "Goldwood Ladder",   "vyl_plus:goldwood",    {{"choppy", 2}},                    0},
};
// clang-format on

Rows metal_form(const std::string& m) {
    // An H of seven pieces of one material; "" marks a cell that must stay empty. Seven gold
    // ingots make 15 golden ladders.
    return {{m, "", m}, {m, m, m}, {m, "", m}};
}

// The same H with six sticks around one piece of the material. The centre cell is what tells the
// ladders apart: the sides are the same sticks for each wood, so two woods must not share a centre
// item.
Rows wood_form(const std::string& w) {
    const std::string k = "group:stick";
    return {{k, "", k}, {k, w, k}, {k, "", k}};
}

// Builds the definition without registering it. make_ladder() supplies what makes the node a
// ladder; groups and sounds are assigned after it, so the values passed in here are the ones that
// stay.
NodeDef ladder(const std::string& kind, std::string description, Groups groups,
               NodeSounds sounds) {
    NodeDef def;
    def.name = "vyl_plus:ladder_" + kind;
    def.description = std::move(description);
    default_::make_ladder(def, "vyl_plus_ladder_" + kind + ".png");
    def.groups = std::move(groups);
    def.sounds = std::move(sounds);
    return def;
}

}  // namespace

void VylPlus::register_doors() {
    doors::Doors& doors = game().get<doors::Doors>();
    Crafting& craft = server().crafting();
    for (const DoorRow& row : door_rows()) {
        doors::DoorDef def;
        def.description = S(row.description);
        def.tiles = {Tile("vyl_plus_" + std::string(row.word) + ".png")};  // back faces culled
        def.inventory_image = "vyl_plus_" + std::string(row.word) + "_item.png";
        def.sounds = row.sounds();
        def.sound_open = row.sound_open;
        def.sound_close = row.sound_close;
        def.groups = row.groups;
        def.protected_ = row.owned;
        def.recipe = row.recipe;
        // The framework puts "doors:" before this name, so "door_ice" becomes "doors:door_ice".
        // The definition is moved from and must not be read after this call.
        doors.register_(row.name, std::move(def));
        // Fuel is looked up by item name, so the prefix has to be written out here: the bar door
        // burns for 4 as "doors:door_wood_bar". A zero row registers nothing.
        if (row.fuel > 0) craft.register_fuel("doors:" + std::string(row.name), row.fuel);
    }
    // One ice door and one steel door, in whatever cells, give two icy steel doors.
    craft.register_shapeless("doors:door_icesteel 2", {"doors:door_ice", "doors:door_steel"});

    doors::FencegateDef gate;
    gate.description = S("Goldwood Fence Gate");
    gate.texture = "vyl_plus_goldwood.png";
    gate.material = "vyl_plus:goldwood";
    // No "flammable" rating and no fuel entry, in keeping with the goldwood ladder, fence and
    // rail.
    gate.groups = {{"choppy", 2}};
    doors.register_fencegate("vyl_plus:gate_goldwood", std::move(gate));

    for (const TrapdoorRow& row : trapdoor_rows()) {
        const std::string front = "vyl_plus_" + std::string(row.word) + ".png";
        doors::TrapdoorDef def;
        def.description = S(row.description);
        // One image serves as the face in the world, the inventory picture and the item in hand;
        // the edge has its own "_side" image.
        def.tile_front = def.inventory_image = def.wield_image = front;
        def.tile_side = "vyl_plus_" + std::string(row.word) + "_side.png";
        def.sounds = row.sounds();
        def.sound_open = row.sound_open;
        def.sound_close = row.sound_close;
        def.groups = row.groups;
        def.protected_ = row.owned;
        doors.register_trapdoor(row.name, std::move(def));
        // Shapeless recipes take a flat list of ingredients, so the first row of cells is passed
        // in place of the grid.
        if (row.shapeless)
            craft.register_shapeless(row.output, row.cells.front());
        else
            craft.register_shaped(row.output, row.cells);
    }
}

void VylPlus::register_ladders() {
    Registry& reg = server().registry();
    Crafting& craft = server().crafting();
    // Papyrus stands outside the table because it fits neither class: it has leaf sounds and a
    // recipe of two materials.
    reg.register_node(ladder("papyrus", S("Papyrus Ladder"),
                             {{"snappy", 2}, {"choppy", 1}, {"flammable", 2}},
                             default_::node_sound_leaves_defaults()));
    const std::string p = "default:papyrus", s = "farming:string";
    // Five papyrus and two strings make two ladders.
    craft.register_shaped("vyl_plus:ladder_papyrus 2", {{p, "", p}, {s, p, s}, {p, "", p}});
    craft.register_fuel("vyl_plus:ladder_papyrus", 2);

    for (const LadderRow& row : kSimpleLadders) {
        const bool metal = row.cls == Class::Metal;
        reg.register_node(ladder(row.kind, S(row.description), row.groups,
                                 metal ? default_::node_sound_metal_defaults()
                                       : default_::node_sound_wood_defaults()));
        const std::string name = "vyl_plus:ladder_" + std::string(row.kind);
        if (metal) {
            craft.register_shaped(name + " 15", metal_form(row.material));
            // Metal ladders do not burn, so the rest of the body is for wood.
            continue;
        }
        craft.register_shaped(name + " 9", wood_form(row.material));
        // Goldwood is in the Wood class but has fuel 0, so it gets the stick recipe and wooden
        // sounds without becoming fuel.
        if (row.fuel > 0) craft.register_fuel(name, row.fuel);
    }

    // Changes the description of a node that must already be registered, so the default package
    // has to load before this one. If the ladder is missing, the load stops with an error that
    // names it.
    reg.override_node("default:ladder_wood",
                      [this](NodeDef& d) { d.description = S("Apple Wood Ladder"); });
    // Added beside the ladder's own recipe, which has a stick in the centre and gives 5. With a
    // wooden plank there instead, the same six outer sticks give 9.
    craft.register_shaped("default:ladder_wood 9", wood_form("default:wood"));
}

}  // namespace tessera::vyl_plus
