/*
 * Builds the box shapes of the fences, registers each fence as a furniture piece, then adds the
 * crafting grids. The free functions return boxes in cell coordinates, -0.5 to 0.5, with the panel
 * at the back (+z) face. load() wraps them as node boxes in a table of rows, and one loop turns
 * every row into a definition. Pieces are registered without the "dwellkit:" prefix but recipes
 * spell it out, so a renamed piece must be changed in both places.
 */
#include "mods/dwellkit_modpack/dwellkit_fences/dwellkit_fences.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_fences {

namespace {

// A cell is 1 wide, so 8 * S16 is 0.5. These powers of two are exact in a double, so edges built
// from them meet exactly.
constexpr double S16 = 1.0 / 16, S32 = 1.0 / 32, S64 = 1.0 / 64;

// A box along the back face, moved onto the left face (the corner's second side).
Box onto_left(const Box& b) {
    // Turns x into z and z into -x. The negation swaps the ends, so the old maximum b[5] must
    // supply the new minimum: z 0.4375..0.5 becomes x -0.5..-0.4375.
    return {-b[5], b[1], b[0], -b[2], b[4], b[3]};
}

// The type-2 wrought iron panel in the back slab: frame, cross and grid. `corner_edge`: the
// frame's left edge, left out where a corner post stands.
std::vector<Box> iron_panel(bool left_edge, bool right_edge) {
    // The panel takes the last 1/16 of the cell, z 0.4375 to 0.5. The cross and the flat grid
    // below are centred on its middle plane, 15 * S32 = 0.46875.
    const double z = 14 * S32;
    std::vector<Box> b = {
        {-0.5, 0.5 - S64, z, 0.5, 0.5, 0.5},
        {-0.5, -0.5, z, 0.5, -0.5 + S64, 0.5},
    };
    // Five boxes are always there and each edge adds one: seven for the straight fence, six for
    // either side of the corner.
    if (left_edge) b.push_back({-0.5, -0.5, z, -0.5 + S64, 0.5, 0.5});
    if (right_edge) b.push_back({0.5 - S64, -0.5, z, 0.5, 0.5, 0.5});
    b.push_back({-S64, -0.5, 14.75 * S32, S64, 0.5, 15.25 * S32});
    b.push_back({-0.5, -S64, 14.75 * S32, 0.5, S64, 15.25 * S32});
    b.push_back({-0.5, -0.5, 15 * S32, 0.5, 0.5, 15 * S32});
    return b;
}

// Joins a back panel without its left edge to a turned panel without its right edge, which the
// turn would bring to the same corner. One post, 3/64 square, stands there for both, giving 6 + 6
// + 1 = 13 boxes.
std::vector<Box> iron_corner() {
    std::vector<Box> b = iron_panel(false, true);
    for (const Box& side : iron_panel(true, false)) b.push_back(onto_left(side));
    b.push_back({-0.5, -0.5, 0.453125, -0.453125, 0.5, 0.5});
    return b;
}

// Three boards with 1/16 gaps, and a rail behind them. The outer boards are 4/16 and 3/16 wide and
// touch those of the next cell in a row, so together they look as wide as the middle board, 7/16.
std::vector<Box> privacy() {
    return {{-8 * S16, -0.5, 5 * S16, -5 * S16, 0.5, 7 * S16},
            {-4 * S16, -0.5, 5 * S16, 3 * S16, 0.5, 7 * S16},
            {4 * S16, -0.5, 5 * S16, 8 * S16, 0.5, 7 * S16},
            {-0.5, -2 * S16, 7 * S16, 0.5, 2 * S16, 0.5}};
}

// The left side is written out, not turned with onto_left, because the sides are trimmed where
// they meet. The left rail fills x -8/16 to -7/16, so the first back board starts at -7/16; the
// back rail starts at z 7/16, so the left boards and rail stop there.
std::vector<Box> privacy_corner() {
    return {{-7 * S16, -0.5, 5 * S16, -5 * S16, 0.5, 7 * S16},
            {-4 * S16, -0.5, 5 * S16, 3 * S16, 0.5, 7 * S16},
            {4 * S16, -0.5, 5 * S16, 8 * S16, 0.5, 7 * S16},
            {-0.5, -2 * S16, 7 * S16, 0.5, 2 * S16, 0.5},
            {-7 * S16, -0.5, 4 * S16, -5 * S16, 0.5, 7 * S16},
            {-7 * S16, -0.5, -4 * S16, -5 * S16, 0.5, 3 * S16},
            {-7 * S16, -0.5, -8 * S16, -5 * S16, 0.5, -5 * S16},
            {-0.5, -2 * S16, -0.5, -7 * S16, 2 * S16, 7 * S16}};
}

// `mesh` is read only when `shape` is empty, and must not be null then.
struct PanelRow {
    const char* name;  // after "dwellkit:"
    const char* description;
    std::optional<NodeBox> shape;  // none: the mesh
    const char* mesh;
    NodeBox selection;
    const char* picket;  // the picket image word, or nullptr for images of its own
};

}  // namespace

void DwellkitFences::load() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto& nb = dk.nodebox;
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;

    // `word` is the translated text put in place of @1; `name` goes into item and image names,
    // hence its underscore.
    for (const auto& [word, name] : {std::pair{"brass", "brass"},
                                     std::pair{"wrought iron", "wrought_iron"}}) {
        dwellkit_common::FurnitureDef def;
        def.description = S("Fence/railing (@1)", {S(word)});
        def.drawtype = "fencelike";
        def.tiles = {Tile(("dwellkit_generic_metal_" + std::string(name) + ".png").c_str())};
        def.inventory_image = "dwellkit_fence_" + std::string(name) + ".png";
        def.selection_box = nb.bar_y(1.0 / 7);
        def.groups = {{"snappy", 3}};
        def.sounds = default_::node_sound_wood_defaults();
        dk.register_("fence_" + std::string(name), def);
    }

    // At 0.002 thick a picket is little more than a picture on the face. Its rows give a separate
    // selection box with 0.1 in place of 0.002, which is far easier to point at.
    const NodeBox picket = nb.slab_z(-0.002), picket_corner = nb.corner_xz(0.002, -0.002);
    // clang-format off
    const PanelRow rows[] = {
        {"fence_picket",                "Unpainted Picket Fence",             picket,                   nullptr, nb.slab_z(-0.1),                "picket"},
        {"fence_picket_corner",         "Unpainted Picket Fence Corner",      picket_corner,            nullptr, nb.corner_xz(0.1, -0.1),        "picket"},
        {"fence_picket_white",          "White Picket Fence",                 picket,                   nullptr, nb.slab_z(-0.1),                "picket_white"},
        {"fence_picket_corner_white",   "White Picket Fence Corner",          picket_corner,            nullptr, nb.corner_xz(0.1, -0.1),        "picket_white"},
        {"fence_privacy",               "Wooden Privacy Fence",               fixed(privacy()),         nullptr, nb.slab_z(-3 * S16),            nullptr},
        {"fence_privacy_corner",        "Wooden Privacy Fence Corner",        fixed(privacy_corner()),  nullptr, fixed({dk.box.slab_z(-3 * S16), {-0.5, -0.5, -0.5, -5 * S16, 0.5, 5 * S16}}), nullptr},
        {"fence_barbed_wire",           "Barbed Wire Fence",                  std::nullopt, "dwellkit_fence_barbed_wire.obj",        nb.slab_z(-0.125),           nullptr},
        {"fence_barbed_wire_corner",    "Barbed Wire Fence Corner",           std::nullopt, "dwellkit_fence_barbed_wire_corner.obj", nb.corner_xz(0.125, -0.125), nullptr},
        {"fence_chainlink",             "Chainlink Fence",                    std::nullopt, "dwellkit_fence_chainlink.obj",          nb.slab_z(-0.125),           nullptr},
        {"fence_chainlink_corner",      "Chainlink Fence Corner",             std::nullopt, "dwellkit_fence_chainlink_corner.obj",   nb.corner_xz(0.125, -0.125), nullptr},
        {"fence_wrought_iron_2",        "Wrought Iron fence (type 2)",        fixed(iron_panel(true, true)), nullptr, nb.slab_z(-0.08),       nullptr},
        {"fence_wrought_iron_2_corner", "Wrought Iron fence (type 2) Corner", fixed(iron_corner()),     nullptr, nb.corner_xz(0.08, -0.08),      nullptr},
    };
    // clang-format on
    for (const PanelRow& row : rows) {
        dwellkit_common::FurnitureDef def;
        def.description = S(row.description);
        def.groups = {{"snappy", 3}};
        def.sounds = default_::node_sound_wood_defaults();
        def.selection_box = row.selection;
        // Box shapes also serve as the collision box. A mesh brings no boxes, so its selection box
        // does that job.
        if (row.shape) {
            def.node_box = *row.shape;
            def.collision_box = *row.shape;
        } else {
            def.mesh = row.mesh;
            def.collision_box = row.selection;
        }
        const std::string own = std::string("dwellkit_") + row.name;
        // A straight picket and its corner share the images named by this word, so neither uses
        // images under its own name.
        if (row.picket) {
            const std::string p = std::string("dwellkit_fence_") + row.picket;
            const Tile blank("dwellkit_blanktile.png");
            const Tile face((p + ".png").c_str()), back((p + "_backside.png").c_str());
            def.tiles = {blank, blank, face, back, back, face};
        } else if (row.shape) {
            def.tiles = {Tile((own + "_tb.png").c_str()), Tile((own + "_tb.png").c_str()),
                         Tile((own + "_sides.png").c_str())};
        } else {
            def.tiles = {Tile((own + ".png").c_str())};
        }
        dk.register_(row.name, def);
    }

    Crafting& c = server().crafting();
    const std::string st = "group:stick", w = "group:wood", wire = "vuviv_irozudedo:steel_wire";
    const std::string brass = "vuviv_irozudedo:brass_ingot", iron = "default:iron_lump";
    const std::string steel = "default:steel_ingot", pole = "dwellkit:pole_wrought_iron";
    c.register_shaped("dwellkit:fence_brass 6", {{brass, brass, brass}, {brass, brass, brass}});
    c.register_shaped("dwellkit:fence_wrought_iron 6", {{iron, iron, iron}, {iron, iron, iron}});
    c.register_shaped("dwellkit:fence_wrought_iron_2 4", {{pole, iron}, {pole, iron}});
    c.register_shaped("dwellkit:fence_picket 6", {{st, st, st}, {st, "", st}, {st, st, st}});
    c.register_shaped("dwellkit:fence_picket_white 6",
                      {{st, st, st}, {st, "dye:white", st}, {st, st, st}});
    c.register_shaped("dwellkit:fence_privacy 6", {{w, st, w}, {w, "", w}, {w, st, w}});
    c.register_shaped("dwellkit:fence_barbed_wire 6", {{st, wire, st}, {st, "", st}, {st, wire, st}});
    c.register_shaped("dwellkit:fence_chainlink 9",
                      {{steel, steel, steel}, {wire, wire, steel}, {wire, wire, steel}});
    // The pairs are spelled out because the white corner is picket_corner_white, a name that
    // adding "_corner" to the fence's would not give.
    for (const auto& [fence, corner] :
         {std::pair{"wrought_iron_2", "wrought_iron_2_corner"}, std::pair{"picket", "picket_corner"},
          std::pair{"picket_white", "picket_corner_white"}, std::pair{"privacy", "privacy_corner"},
          std::pair{"barbed_wire", "barbed_wire_corner"},
          std::pair{"chainlink", "chainlink_corner"}}) {
        const std::string f = std::string("dwellkit:fence_") + fence;
        const std::string k = std::string("dwellkit:fence_") + corner;
        // The counts of these two recipes must mirror each other, two fences to one corner and
        // back, or crafting to and fro would gain or lose fences.
        c.register_shapeless(k, {f, f});
        c.register_shapeless(f + " 2", {k});
    }
}

}  // namespace tessera::dwellkit_fences
