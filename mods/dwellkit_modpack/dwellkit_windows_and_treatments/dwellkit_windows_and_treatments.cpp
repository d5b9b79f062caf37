/*
 * Registers windows, blinds, rods, curtains and shutters, and rewrites the cells of older worlds
 * that kept one block kind per colour. Curtains and shutters store wall side and colour together
 * in param2, the side in the low three bits and the palette colour above it. Placing and digging
 * them go through Palettor, which the callbacks hold by reference. Old cells take another path: a
 * load action calls convert_shutter or convert_curtain, which work out the kind and dye from the
 * old name, and both end in set_converted.
 */
#include "mods/dwellkit_modpack/dwellkit_windows_and_treatments/dwellkit_windows_and_treatments.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/palettor/palettor.h"

namespace tessera::dwellkit_windows_and_treatments {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

// Shared by curtains and shutters; it goes with the colorwallmounted param2 type, and the dye
// recipes and conversions name the matching palette as "wallmounted".
constexpr const char* WALL_PALETTE = "palettor_palette_colorwallmounted.png";

// A thin pane with a frame of four bars, each 1/16 wide and 1/8 deep. The quartered window adds
// two crossing bars 1/8 wide, so it has seven boxes where the plain one has five.
std::vector<Box> window_boxes(bool quartered) {
    std::vector<Box> b = {{-0.5, -0.5, 0, 0.5, 0.5, 0.025},
                          {-0.5, 0.4375, -0.0625, 0.5, 0.5, 0.0625},
                          {-0.5, -0.5, -0.0625, 0.5, -0.4375, 0.0625},
                          {0.4375, -0.5, -0.0625, 0.5, 0.5, 0.0625},
                          {-0.5, -0.5, -0.0625, -0.4375, 0.5, 0.0625}};
    if (quartered) {
        b.push_back({-0.5, -0.0625, -0.025, 0.5, 0.0625, 0.025});
        b.push_back({-0.0625, -0.5, -0.025, 0.0625, 0.5, 0.025});
    }
    return b;
}

// Sets only the type and leaves the three wall boxes at their defaults. Curtains use it like this;
// shutter_boxes fills the boxes in.
NodeBox wallmounted_box() {
    NodeBox b;
    b.type = "wallmounted";
    return b;
}

// A board 1/16 thick on the face the shutter is mounted on.
NodeBox shutter_boxes() {
    NodeBox b = wallmounted_box();
    b.wall_top = {{-0.5, 0.4375, -0.5, 0.5, 0.5, 0.5}};
    b.wall_bottom = {{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5}};
    b.wall_side = {{-0.5, -0.5, -0.5, -0.4375, 0.5, 0.5}};
    return b;
}

// Colours the tile through its own colour field and leaves the image name as it is, so the plain
// and the coloured shutter can share one texture.
Tile tinted(std::string image, std::string color) {
    Tile t(std::move(image));
    t.color = std::move(color);
    return t;
}

}  // namespace

// Builds the old names before load() runs, because register_conversions copies both lists into its
// load actions. There are ten shutter names, and twelve curtain names from six colours, each
// closed and open. The names must keep this exact form, since the converters cut the colour out of
// them.
DwellkitWindowsAndTreatments::DwellkitWindowsAndTreatments(Game& game) : Package(game) {
    for (const char* c : {"mahogany", "red", "yellow", "forest_green", "light_blue", "violet",
                          "black", "dark_grey", "grey", "white"})
        old_shutter_nodes.push_back(std::string("dwellkit:shutter_") + c);
    for (const char* c : {"red", "green", "blue", "white", "pink", "violet"}) {
        old_static_curtain_nodes.push_back(std::string("dwellkit:curtain_") + c);
        old_static_curtain_nodes.push_back(std::string("dwellkit:curtain_open_") + c);
    }
}

void DwellkitWindowsAndTreatments::load() {
    register_windows();
    register_curtains();
    register_shutters();
    register_recipes();
    Registry& reg = server().registry();
    // An older colour name; such cells convert as the violet shutter.
    reg.register_alias("dwellkit:shutter_purple", "dwellkit:shutter_violet");
    // The oak name leads straight to the plain shutter, so it is not among old_shutter_nodes and
    // no load action has to touch it.
    reg.register_alias("dwellkit:shutter_oak", "dwellkit:shutter");
    register_conversions();
}

void DwellkitWindowsAndTreatments::register_windows() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using namespace default_;
    // Both windows differ only in their face texture and boxes. The selection box is the frame's
    // full outline, so the gaps between frame and pane can be pointed at too.
    for (const bool quartered : {true, false}) {
        FurnitureDef d;
        d.description = quartered ? S("Window (quartered)") : S("Window (plain)");
        const Tile side("dwellkit_window_sides.png");
        const Tile face(quartered ? "dwellkit_window_quartered.png" : "dwellkit_window_frame.png");
        d.tiles = {side, side, side, side, face, face};
        d.node_box = NodeboxMakers::fixed_shape(window_boxes(quartered));
        d.use_texture_alpha = "blend";
        d.selection_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.0625, 0.5, 0.5, 0.0625}});
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_glass_defaults();
        dk.register_(quartered ? "window_quartered" : "window_plain", d);
    }
    // The second value is the front of the selection box in sixteenths of a cell, kept as a double
    // so that the division keeps its fraction. Thick blinds start at 5/16 = 0.3125 and are 3/16
    // deep; thin ones start at 6/16 = 0.375 and are 1/8 deep.
    for (const auto& [kind, back] : {std::pair{"thick", 5.0}, std::pair{"thin", 6.0}}) {
        FurnitureDef d;
        d.description = S("Window Blinds (@1)", {S(kind)});
        d.mesh = std::string("dwellkit_windowblind_") + kind + ".obj";
        d.tiles = {Tile("dwellkit_windowblind.png")};
        d.walkable = false;
        d.selection_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, back / 16, 0.5, 0.5, 0.5}});
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_wood_defaults();
        dk.register_(std::string("blinds_") + kind, d);
    }
    // The first string goes into the block's name and must stay fixed; the second is shown to
    // players and passes through the translator, which is why wrought iron appears in two
    // spellings.
    for (const auto& [name, word, texture] :
         {std::tuple{"brass", "brass", "dwellkit_generic_metal_brass.png"},
          std::tuple{"wrought_iron", "wrought iron", "dwellkit_generic_metal_wrought_iron.png"},
          std::tuple{"wood", "wood", "default_wood.png"}}) {
        FurnitureDef d;
        d.description = S("Curtain Rod (@1)", {S(word)});
        d.tiles = {Tile(texture)};
        // The rod is 1/16 square and spans the whole cell, standing 1/16 off the wall. Two small
        // cubes near its ends fill that gap.
        d.node_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, 0.375, 0.5, -0.4375, 0.4375},
                                                 {-0.4375, -0.5, 0.4375, -0.375, -0.4375, 0.5},
                                                 {0.375, -0.5, 0.4375, 0.4375, -0.4375, 0.5}});
        d.groups = {{"snappy", 3}};
        dk.register_(std::string("curtainrod_") + name, d);
    }
    {
        FurnitureDef d;
        d.description = S("Window flowerbox");
        d.tiles = {Tile("dwellkit_flowerbox_top.png"), Tile("dwellkit_flowerbox_bottom.png"),
                   Tile("dwellkit_flowerbox_sides.png")};
        // The box takes the top quarter of the cell, and two small hooks reach from its back at
        // 0.375 to the cell's edge at 0.5.
        d.node_box = NodeboxMakers::fixed_shape({{-0.375, 0.25, -0.125, 0.375, 0.5, 0.375},
                                                 {-0.3125, 0.4375, 0.375, -0.25, 0.4875, 0.5},
                                                 {0.25, 0.4375, 0.375, 0.3125, 0.4875, 0.5}});
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_stone_defaults();
        dk.register_("window_flowerbox", d);
    }
    {
        FurnitureDef d;
        d.description = S("Stained Glass");
        d.tiles = {Tile("dwellkit_stained_glass.png")};
        // A sheet 1/32 thick against the back of the cell: 0.5 - 0.46875 = 0.03125.
        d.node_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, 0.46875, 0.5, 0.5, 0.5}});
        d.use_texture_alpha = "blend";
        d.light_source = 3;
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_glass_defaults();
        dk.register_("stained_glass", d);
    }
}

// Registers the closed and the open curtain as two kinds that name each other, so a right-click
// only swaps the kind. Colour and wall side need no work there, because both kinds read param2
// through the same palette.
void DwellkitWindowsAndTreatments::register_curtains() {
    Server& s = server();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    for (const bool open : {false, true}) {
        const std::string other = open ? "dwellkit:curtain_closed" : "dwellkit:curtain_open";
        NodeDef d;
        // The leading colon is not part of the kind's name: the toggle, the recipes and the
        // conversions all use the name without it.
        d.name = open ? ":dwellkit:curtain_open" : ":dwellkit:curtain_closed";
        d.description = open ? S("Curtains (open)") : S("Curtains");
        d.drawtype = "signlike";
        d.tiles = {Tile(open ? "dwellkit_curtain_open.png" : "dwellkit_curtain.png")};
        d.use_texture_alpha = "blend";
        d.paramtype = "light";
        d.paramtype2 = "colorwallmounted";
        d.palette = WALL_PALETTE;
        d.walkable = false;
        d.selection_box = wallmounted_box();
        d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
        // Only the open curtain is offered in the creative inventory, which is also the kind the
        // wool recipe gives.
        if (!open) d.groups["not_in_creative_inventory"] = 1;
        d.sounds = default_::node_sound_leaves_defaults();
        // Placing and digging are handed to Palettor so that the colour passes between the item
        // and param2. The reference is kept in the definition, so Palettor has to outlive the
        // registry's callbacks.
        d.after_place_node = [&pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                    const PointedThing& pt) {
            return pal.fix_rotation(pos, placer, stack, pt);
        };
        d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
            return pal.on_dig(pos, node, digger);
        };
        // Anyone may draw a curtain. A fresh block: the byte (wall side and colour) stays,
        // the metadata does not.
        d.on_rightclick = [&s, other](Pos pos, const Node& node, const ObjectRef&, ItemStack stack,
                                      const PointedThing&) -> std::optional<ItemStack> {
            s.world().set_node(pos, Node{other, node.param1, node.param2});
            return stack;
        };
        s.registry().register_node(std::move(d));
    }
}

// Registers a plain shutter, tinted brown by its tile, and a coloured one whose untinted tile lets
// the palette colour show. Everything else is shared, including the palette and the mounting
// boxes.
void DwellkitWindowsAndTreatments::register_shutters() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    for (const bool coloured : {false, true}) {
        FurnitureDef d;
        d.description = S("Wooden Shutter");
        d.mesh = "dwellkit_window_shutter.obj";
        if (coloured) {
            d.tiles = {Tile("dwellkit_window_shutter.png")};
            d.inventory_image = "dwellkit_window_shutter_inv.png";
        } else {
            d.tiles = {tinted("dwellkit_window_shutter.png", "#a87034")};
            d.inventory_image = "dwellkit_window_shutter_inv.png^[colorize:#a87034:150";
            d.custom["airbrush_replacement_node"] = Value(std::string("dwellkit:shutter_colored"));
        }
        // Has to follow the branch above, which picks the inventory image.
        d.wield_image = d.inventory_image;
        d.paramtype2 = "colorwallmounted";
        d.palette = WALL_PALETTE;
        d.node_box = shutter_boxes();
        d.selection_box = d.node_box;
        d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
        if (coloured) d.groups["not_in_creative_inventory"] = 1;
        d.sounds = default_::node_sound_wood_defaults();
        d.after_place_node = [&pal](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                    const PointedThing& pt) {
            return pal.fix_rotation(pos, placer, stack, pt);
        };
        d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
            return pal.on_dig(pos, node, digger);
        };
        dk.register_(coloured ? "shutter_colored" : "shutter", d);
    }
}

// Adds the crafting recipes, then the dye recipes, which go through Palettor because their result
// carries a colour as well as a name.
void DwellkitWindowsAndTreatments::register_recipes() {
    Crafting& c = server().crafting();
    const std::string st = "group:stick", sheet = "vuviv_irozudedo:plastic_sheet";
    const std::string strip = "vuviv_irozudedo:plastic_strip",
                      tile = "dwellkit:roof_tile_terracotta";
    c.register_shaped("dwellkit:shutter 2", {{st, st}, {st, st}, {st, st}});
    c.register_fuel("dwellkit:shutter_oak", 30);
    c.register_shaped("dwellkit:curtain_open 4", {{"wool:white"}, {"wool:white"}, {"wool:white"}});
    c.register_shaped("dwellkit:curtainrod_brass 3",
                      {{"dwellkit:pole_brass", "dwellkit:pole_brass", "dwellkit:pole_brass"}});
    c.register_shaped("dwellkit:curtainrod_wrought_iron 3",
                      {{"dwellkit:pole_wrought_iron", "dwellkit:pole_wrought_iron",
                        "dwellkit:pole_wrought_iron"}});
    c.register_shaped("dwellkit:curtainrod_wood 3", {{st, st, st}});
    c.register_shapeless("dwellkit:window_plain 8", {"dye:white", "dye:white", "dye:white",
                                                     "dye:white", "building_blocks:woodglass"});
    c.register_shapeless("dwellkit:window_quartered",
                         {"dye:white", st, st, "dwellkit:window_plain"});
    // Both blinds share the top row and the string; thin ones take two plastic strips and thick
    // ones four.
    c.register_shaped("dwellkit:blinds_thin",
                      {{st, sheet, st}, {"farming:string", strip, ""}, {"", strip, ""}});
    c.register_shaped("dwellkit:blinds_thick",
                      {{st, sheet, st}, {"farming:string", strip, strip}, {"", strip, strip}});
    c.register_shaped("dwellkit:window_flowerbox", {{tile, "default:dirt", tile}, {"", tile, ""}});
    // The same ring of four dyes gives eight sheets around a full glass block but three around a
    // pane.
    for (const auto& [count, middle] :
         {std::pair{8, "default:glass"}, std::pair{3, "xpanes:pane_flat"}})
        c.register_shaped(
            "dwellkit:stained_glass " + std::to_string(count),
            {{"", "dye:blue", ""}, {"dye:red", middle, "dye:green"}, {"", "dye:yellow", ""}});

    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Each pair is the result and the block that is dyed. A curtain is its own neutral block, so a
    // dyed one can be dyed again and stays open or closed; the plain shutter becomes the separate
    // coloured kind.
    for (const auto& [output, neutral] :
         {std::pair{"dwellkit:shutter_colored", "dwellkit:shutter"},
          std::pair{"dwellkit:curtain_closed", "dwellkit:curtain_closed"},
          std::pair{"dwellkit:curtain_open", "dwellkit:curtain_open"}}) {
        palettor::ColorCraft dyeing;
        dyeing.output = output;
        dyeing.palette = "wallmounted";
        dyeing.type = "shapeless";
        dyeing.neutral_node = neutral;
        // Placeholders, not item names: NEUTRAL_NODE stands for the neutral_node set above and
        // MAIN_DYE for the dye being used.
        dyeing.recipe = {"NEUTRAL_NODE", "MAIN_DYE"};
        pal.register_color_craft(dyeing);
    }
}

// Last step of both conversions. It expects wall_side in 0 to 7, because the palette index fills
// the bits above: an index of 40 on side 3 gives 43, from which 43 % 8 returns the side.
void DwellkitWindowsAndTreatments::set_converted(Pos pos, const std::string& kind,
                                                 const std::string& dye_key, int wall_side) {
    const std::string dye = "palettor:" + dye_key;
    const std::optional<palettor::PaletteIndex> at =
        game().get<palettor::Palettor>().getpaletteidx(dye, "wallmounted");
    // Leaves before anything is written, so an unknown colour keeps both the old cell and its
    // metadata.
    if (!at) return;
    World& w = server().world();
    // The light byte param1 is read from the old cell before it is replaced. The dye is noted
    // afterwards, because set_node discards the cell's metadata and would take the note with it.
    w.set_node(pos,
               Node{kind, w.get_node(pos).param1, static_cast<uint8_t>(at->index + wall_side)});
    w.get_meta(pos).set_string("dye", dye);
}

// Takes the colour as all that follows the first underscore, so dwellkit:shutter_light_blue gives
// light_blue, which the table turns into medium_cyan. Colours not in the table, such as grey,
// already match a palette name and pass unchanged.
void DwellkitWindowsAndTreatments::convert_shutter(Pos pos, const Node& node) {
    const std::string& name = node.name;
    const std::string colour = name.substr(name.find('_') + 1);
    static const std::map<std::string, std::string> RENAMED = {{"mahogany", "dark_red"},
                                                               {"forest_green", "dark_green"},
                                                               {"light_blue", "medium_cyan"},
                                                               {"red", "medium_red"}};
    const auto it = RENAMED.find(colour);
    // Only the wall side of the old byte: its upper bits would change the colour.
    set_converted(pos, "dwellkit:shutter_colored", it == RENAMED.end() ? colour : it->second,
                  node.param2 % 8);
}

// Strips the common prefix, then an open_ in front of the colour: dwellkit:curtain_open_pink
// becomes open_pink, then pink, and its dye key is medium_pink. White alone has no medium_ form.
// The position found for open is kept, as it also decides between the open and the closed kind.
void DwellkitWindowsAndTreatments::convert_curtain(Pos pos, const Node& node) {
    std::string colour = node.name.substr(std::string("dwellkit:curtain_").size());
    const size_t open = colour.find("open");
    if (open != std::string::npos) colour = colour.substr(colour.find("open_") + 5);
    const std::string key = colour == "white" ? colour : "medium_" + colour;
    set_converted(pos,
                  open != std::string::npos ? "dwellkit:curtain_open" : "dwellkit:curtain_closed",
                  key, node.param2 % 8);
}

// Hands each old name list to a load action that passes matching cells to its converter. Both
// callbacks keep a pointer to this package, so it must live as long as the environment can load
// sections. The record of load actions refers to them by the names given here.
void DwellkitWindowsAndTreatments::register_conversions() {
    Env& env = server().env();
    LoadAction shutters;
    shutters.name = "dwellkit:convert_shutters";
    shutters.label = "Convert shutters to use param2 color";
    shutters.nodenames = old_shutter_nodes;
    shutters.action = [this](Pos pos, const Node& node, double) { convert_shutter(pos, node); };
    env.register_lbm(std::move(shutters));
    LoadAction curtains;
    curtains.name = "dwellkit:convert_curtains";
    curtains.label = "Convert static curtain nodes to use param2 color";
    curtains.nodenames = old_static_curtain_nodes;
    curtains.action = [this](Pos pos, const Node& node, double) { convert_curtain(pos, node); };
    env.register_lbm(std::move(curtains));
}

}  // namespace tessera::dwellkit_windows_and_treatments
