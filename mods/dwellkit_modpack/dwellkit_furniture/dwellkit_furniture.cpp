/*
 * Registers tables, an open-frame bookshelf and a wall shelf, and adds recipes for these and for
 * other pieces of the family. Tables and wall shelf go through the shared furniture framework,
 * while the bookshelf goes straight to the node registry. Many recipe outputs, such as lamps, bars
 * and bathroom fittings, are not registered as pieces here; only their grids are added. Fuel
 * values, dye colouring and two aliases for the table complete the set.
 */
#include "mods/dwellkit_modpack/dwellkit_furniture/dwellkit_furniture.h"

#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"

namespace tessera::dwellkit_furniture {

namespace {

using dwellkit_common::Dwellkit;
using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

NodeBox shape(std::vector<Box> boxes) { return NodeboxMakers::fixed_shape(std::move(boxes)); }

}  // namespace

// Pieces come first, so the tables exist by the time recipes, fuel entries and aliases name them.
void DwellkitFurniture::load() {
    register_pieces();
    register_recipes();
    register_lamp_recipes();
    register_bathroom_recipes();
    register_aliases();
}

void DwellkitFurniture::register_pieces() {
    // The rows of the table list below hold references to this object's tiles, not copies, so they
    // are good only while it lives.
    Dwellkit& dk = game().get<Dwellkit>();
    // Four legs, the top and the rails between the legs.
    const NodeBox table = shape({{-0.4375, -0.5, -0.4375, -0.3125, 0.4375, -0.3125},
                                 {0.3125, -0.5, -0.4375, 0.4375, 0.4375, -0.3125},
                                 {-0.4375, -0.5, 0.3125, -0.3125, 0.4375, 0.4375},
                                 {0.3125, -0.5, 0.3125, 0.4375, 0.4375, 0.4375},
                                 {-0.5, 0.4375, -0.5, 0.5, 0.5, 0.5},
                                 {-0.3125, 0.3125, -0.4375, 0.3125, 0.4375, -0.375},
                                 {-0.3125, 0.3125, 0.375, 0.3125, 0.4375, 0.4375},
                                 {-0.4375, 0.3125, -0.3125, -0.375, 0.4375, 0.3125},
                                 {0.375, 0.3125, -0.3125, 0.4375, 0.4375, 0.3125}});
    // clang-format off
    const struct { const char* name; const char* description; const Tile& tile; } tables[] = {
        {"table",          "Table",          dk.plain_wood},
        {"table_mahogany", "Mahogany Table", dk.mahogany_wood},
        {"table_white",    "White Table",    dk.white_wood},
    };
    // clang-format on
    for (const auto& t : tables) {
        // All three tables share one shape and differ in name, text and wood image.
        FurnitureDef d;
        d.description = S(t.description);
        d.tiles = {t.tile};
        d.node_box = table;
        d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}};
        d.sounds = default_::node_sound_wood_defaults();
        dk.register_(t.name, d);
    }
    {
        // Not through the framework: a plain block kind that only lets light through and turns
        // by its facing.
        NodeDef d;
        // The item is named under "dwellkit", not under this package's own name; the leading colon
        // marks such a name.
        d.name = ":dwellkit:openframe_bookshelf";
        d.description = S("Bookshelf (open-frame)");
        d.drawtype = "mesh";
        d.mesh = "dwellkit_openframe_bookshelf.obj";
        d.tiles = {Tile("dwellkit_openframe_bookshelf.png")};
        d.paramtype = "light";
        d.paramtype2 = "facedir";
        // Only the back half of the cell, z 0 to 0.5, can be pointed at. The next line copies this
        // box for collisions, so it must come after it.
        d.selection_box = shape({{-0.5, -0.5, 0, 0.5, 0.5, 0.5}});
        d.collision_box = d.selection_box;
        d.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        // The definition is moved away here and must not be used afterwards.
        server().registry().register_node(std::move(d));
    }
    {
        FurnitureDef d;
        d.description = S("Wall Shelf");
        d.tiles = {dk.plain_wood};
        // The board hangs at the top of the cell, 0.1 thick, and reaches 0.25 out from the back
        // face.
        d.node_box = shape({{-0.5, 0.4, 0.25, 0.5, 0.5, 0.5}});
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        dk.register_("wall_shelf", d);
    }
}

void DwellkitFurniture::register_recipes() {
    Crafting& c = server().crafting();
    const std::string steel = "default:steel_ingot", pole = "dwellkit:pole_wrought_iron",
                      bars = "dwellkit:bars";
    // clang-format off
    c.register_shaped("dwellkit:table",              {{"group:wood", "group:wood", "group:wood"}, {"group:stick", "", "group:stick"}});
    // Both coloured tables are made from the plain one. Mahogany accepts either of two dyes, each
    // needing a recipe of its own.
    c.register_shapeless("dwellkit:table_mahogany",  {"dwellkit:table", "dye:brown"});
    c.register_shapeless("dwellkit:table_mahogany",  {"dwellkit:table", "palettor:dark_orange"});
    c.register_shapeless("dwellkit:table_white",     {"dwellkit:table", "dye:white"});
    // Colouring a table does not change its worth as fuel.
    for (const char* table : {"dwellkit:table", "dwellkit:table_mahogany", "dwellkit:table_white"})
        c.register_fuel(table, 30);
    c.register_shaped("dwellkit:bars 6",             {{steel, steel, steel}, {pole, pole, pole}});
    // Three bars give three pieces back; the empty slot makes the L of the grid.
    c.register_shaped("dwellkit:L_binding_bars 3",   {{bars, ""}, {bars, bars}});
    c.register_shaped("dwellkit:torch_wall 10",      {{"default:coal_lump"}, {steel}});
    // clang-format on
}

// The lighting package, loaded later, registers the same grids for its level-11 lamps; the
// newer of two equally specific recipes is the one a grid gives.
void DwellkitFurniture::register_lamp_recipes() {
    Crafting& c = server().crafting();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Adds a dyeing recipe for one lamp. It keeps a reference to `pal`, which is fine because it
    // is called only within this function.
    const auto colouring = [&pal](const std::string& lamp) {
        palettor::ColorCraft cc;
        // The lamp is both the uncoloured input and the output, so the recipe yields the same
        // item, coloured by the dye. The two words in `recipe` stand for that lamp and for the
        // dye.
        cc.output = cc.neutral_node = lamp;
        cc.palette = "extended";
        cc.recipe = {"NEUTRAL_NODE", "MAIN_DYE"};
        pal.register_color_craft(cc);
    };
    const std::string table = "dwellkit:table_lamp_off", standing = "dwellkit:standing_lamp_off";
    // The standing lamp is a table lamp on two sticks, so a player has to craft the table lamp
    // from the grid below first.
    c.register_shaped(standing, {{table}, {"group:stick"}, {"group:stick"}});
    colouring(standing);
    c.register_fuel(table, 10);
    c.register_shaped(table, {{"wool:white", "default:torch", "wool:white"},
                              {"", "group:stick", ""},
                              {"", "stairs:slab_wood", ""}});
    colouring(table);
}

// The bathroom's own recipes once more, the brass ingot under its older name: the same items
// from the same grids.
void DwellkitFurniture::register_bathroom_recipes() {
    // Grids here are told apart by small differences. The sink is the shower tray's row with one
    // more marble below it, and taps are the shower head's row with a second ingot, so dropping a
    // slot would make two recipes clash.
    Crafting& c = server().crafting();
    const std::string m = "group:marble", steel = "default:steel_ingot",
                      brass = "technic:brass_ingot", full = "bucket:bucket_water",
                      empty = "bucket:bucket_empty";
    // clang-format off
    c.register_shaped("dwellkit:toilet",       {{"", "", full}, {m, m, m}, {"", empty, ""}});
    c.register_shaped("dwellkit:sink",         {{m, empty, m}, {"", m, ""}});
    c.register_shaped("dwellkit:taps",         {{steel, full, steel}});
    c.register_shaped("dwellkit:taps_brass",   {{brass, full, brass}});
    c.register_shaped("dwellkit:shower_tray",  {{m, empty, m}});
    c.register_shaped("dwellkit:shower_head",  {{steel, full}});
    // The tubs use the taps made above. Only the first slot differs between the two grids, and it
    // decides whether the tub has brass or chrome taps.
    c.register_shaped("dwellkit:bathtub_clawfoot_brass_taps",  {{"dwellkit:taps_brass", "", ""}, {m, "", m}, {steel, m, steel}});
    c.register_shaped("dwellkit:bathtub_clawfoot_chrome_taps", {{"dwellkit:taps", "", ""}, {m, "", m}, {steel, m, steel}});
    // clang-format on
}

// Lets two other names stand for the table, one of them without a prefix, so that either leads to
// "dwellkit:table".
void DwellkitFurniture::register_aliases() {
    Registry& reg = server().registry();
    reg.register_alias("3vodoruvuze:table", "dwellkit:table");
    reg.register_alias("table", "dwellkit:table");
}

}  // namespace tessera::dwellkit_furniture
