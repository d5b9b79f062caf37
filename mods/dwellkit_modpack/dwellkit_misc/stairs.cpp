// Stair banisters and the spiral staircase with its stairwell hook.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_common/placement_cells.h"
#include "mods/dwellkit_modpack/dwellkit_misc/dwellkit_misc.h"
#include "mods/palettor/palettor.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_misc {

namespace {

// Has to equal the full name under which register_staircase's kind is stored, since both placement
// methods find staircases by comparing node names with it.
constexpr const char* STAIRCASE = "dwellkit:spiral_staircase";
constexpr double S16 = 1.0 / 16;

// The orientation bits that hold a palette colour in this orientation mode.
uint8_t colour_bits(const std::string& paramtype2, uint8_t param2) {
    // Each mask keeps the palette bits and clears the orientation bits below them: for
    // colorfacedir, 65 & 0xe0 leaves 64, so facing 1 is gone and the colour stays. A whole-byte
    // "color" would yield 0 here, which is why landing_param2 sorts it out first.
    if (paramtype2 == "colorfacedir") return param2 & 0xe0;
    if (paramtype2 == "color4dir") return param2 & 0xfc;
    if (paramtype2 == "colorwallmounted") return param2 & 0xf8;
    return 0;
}

// The placed byte's palette colour with the look facing in the other bits; a whole-byte
// colour leaves no room for a facing and is kept as it is.
uint8_t landing_param2(const std::string& paramtype2, uint8_t param2, int facing) {
    if (paramtype2 == "color") return param2;
    // The facing must fit into the bits the mask clears, just the lowest two for color4dir, or it
    // would spill into the colour. For colorfacedir, byte 64 and facing 1 give 65; a mode without
    // colour gets the bare facing.
    return static_cast<uint8_t>(colour_bits(paramtype2, param2) | facing);
}

// Post, eight treads and the rails, climbing anticlockwise from the placer's left and back.
const std::vector<Box> STAIRCASE_SHAPE = {
    {-0.5625, -0.5, -0.5625, -0.4375, 2.5, -0.4375},
    {-0.5, -0.5, -0.5, 0.5, -0.4375, 0},
    {-0.5, -0.125, -0.5, -0.25, -0.0625, 0.5},
    {-0.25, -0.125, -0.0625, 0, -0.0625, 0.5},
    {-1, 0.25, -0.5, -0.5, 0.3125, 0.5},
    {-1.5, 0.625, -0.5, -0.5, 0.6875, -0.25},
    {-1.5, 0.625, -0.25, -0.9375, 0.6875, 0},
    {-1.5, 1, -1, -0.5, 1.0625, -0.5},
    {-0.75, 1.375, -1.5, -0.5, 1.4375, -0.5},
    {-1, 1.375, -1.5, -0.75, 1.4375, -1},
    {-0.5, 1.75, -1.5, 0.0625, 1.8125, -0.5},
    {-0.5, 2.125, -0.8125, 0.5, 2.1875, -0.5},
    {-0.0625, 2.125, -1.0625, 0.5, 2.1875, -0.75},
    {-1.5, -0.125, 0.4375, 0.5, 1.625, 0.5},
    {-1.5, 1.5625, -1.5, -1.4375, 2.875, 0.5},
    {-1.5, 1.75, -1.5, 0.5, 3.3125, -1.4375},
    {0.4375, -0.5, -0.5, 0.5, 0.875, 0.5},
    {0.4375, 2.125, -1.5, 0.5, 3.3125, 0.5},
};

}  // namespace

// Fills banister_materials, then builds one kind for each pair of side and material, 3 x 4 = 12.
// The wood row goes a step further: its registered definition is read back and handed to Palettor
// for the coloured variants. The table has to be filled before the recipes read it.
void DwellkitMisc::register_banisters() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    const Tile wood("default_wood.png"), iron("dwellkit_generic_metal_wrought_iron.png");
    banister_materials = {
        {"wood", "wood", wood, wood, "group:wood", "group:stick", "", ""},
        {"white_dark", "dark topped", dk.white_wood, dk.dark_wood, "group:wood", "group:stick",
         "dye:brown", "dye:white"},
        {"brass", "brass", dk.white_wood, Tile("dwellkit_generic_metal_brass.png"),
         "technic:brass_ingot", "group:stick", "", "dye:white"},
        {"wrought_iron", "wrought iron", iron, iron, "dwellkit:pole_wrought_iron",
         "dwellkit:pole_wrought_iron", "", ""},
    };
    // In sixteenths of a block: y runs from -3/16 to 24/16 = 1.5, so the box rises a full block
    // above the top of its own cell, while z from 5/16 to 8/16 keeps it a thin strip along one
    // edge.
    const NodeBox diagonal = dwellkit_common::NodeboxMakers::fixed_shape(
        {{-9 * S16, -3 * S16, 5 * S16, 9 * S16, 24 * S16, 8 * S16}});
    const NodeBox horizontal = dwellkit_common::NodeboxMakers::fixed_shape(
        {{-8 * S16, -8 * S16, 5 * S16, 8 * S16, 8 * S16, 8 * S16}});
    for (const std::string side : {"diagonal_left", "diagonal_right", "horizontal"}) {
        const bool is_horizontal = side == "horizontal";
        for (const BanisterMaterial& m : banister_materials) {
            const std::string name = "banister_" + m.key + "_" + side;
            // Built from the material alone, so both diagonals drop the horizontal piece, the one
            // that creative players are offered.
            const std::string drop = "dwellkit:banister_" + m.key + "_horizontal";
            dwellkit_common::FurnitureDef d;
            // Left and right diagonals share one description; only the node name and the mesh tell
            // them apart.
            d.description = S("Banister for Stairs (@1, @2)",
                              {S(m.material), is_horizontal ? S("horizontal") : S("diagonal")});
            d.mesh = "dwellkit_banister_" + side + ".obj";
            d.tiles = {m.first, m.second};
            d.inventory_image = "dwellkit_banister_" + m.key + "_inv.png";
            d.selection_box = is_horizontal ? horizontal : diagonal;
            d.collision_box = d.selection_box;
            d.groups = {{"snappy", 3}};
            if (!is_horizontal) d.groups["not_in_creative_inventory"] = 1;
            // dk is itself a reference, so the capture refers to the package and stays valid after
            // this method returns, as long as the package lives.
            d.on_place = [&dk](ItemStack stack, const ObjectRef& placer,
                               const PointedThing& pt) -> std::optional<ItemStack> {
                return dk.place_banister(std::move(stack), placer, pt);
            };
            d.drop = DropSpec::item(drop);
            const bool coloured = m.key == "wood";
            if (coloured) {
                d.paramtype2 = "colorfacedir";
                d.palette = "palettor_palette_greys.png";
                d.groups["plt_param2_colorable"] = 1;
                // Must name a node that the palette split below creates for the same side.
                d.custom["airbrush_replacement_node"] =
                    Value("dwellkit:banister_wood_" + side + "_grey");
                d.on_dig = [&pal](Pos pos, const Node& node, const ObjectRef& digger) {
                    return pal.on_dig(pos, node, digger);
                };
            }
            dk.register_(name, d);
            if (!coloured) continue;
            // Works only after the registration above, because the lookup is dereferenced on the
            // spot. The definition is copied by value, so the changes below reach the variants and
            // leave the neutral wood banister as it was registered.
            NodeDef variants = *server().registry().find_node("dwellkit:" + name);
            variants.tiles = {Tile("dwellkit_generic_wood_plain.png"),
                              Tile("dwellkit_generic_wood_plain.png")};
            variants.inventory_image = "dwellkit_banister_wood_colored_inv.png";
            variants.groups["not_in_creative_inventory"] = 1;
            pal.generate_split_palette_nodes("dwellkit:" + name, variants, drop);
        }
    }
}

// Splits the work between two callbacks: after_place_node deals with a staircase itself, the
// server-wide hook with other blocks set above one. Both capture this, so the package must live as
// long as they can be called.
void DwellkitMisc::register_staircase() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    dwellkit_common::FurnitureDef d;
    d.description = "Spiral Staircase";
    d.mesh = "dwellkit_spiral_staircase.obj";
    d.tiles = {Tile("dwellkit_generic_metal_wrought_iron.png")};
    d.wield_scale = {0.4, 0.4, 0.4};
    // Spans 2 x 3 x 2 cells, x and z from -1.5 to 0.5 and y from -0.5 to 2.5. For facing 0 these
    // are the twelve cells staircase_after_place tests for room, so the two belong together.
    d.selection_box =
        dwellkit_common::NodeboxMakers::fixed_shape({{-1.5, -0.5, -1.5, 0.5, 2.5, 0.5}});
    d.node_box = dwellkit_common::NodeboxMakers::fixed_shape(STAIRCASE_SHAPE);
    d.groups = {{"cracky", 1}};
    d.sounds = default_::node_sound_wood_defaults();
    d.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    d.after_place_node = [this](Pos pos, const ObjectRef& placer, ItemStack& stack,
                                const PointedThing& pt) {
        return staircase_after_place(pos, placer, stack, pt);
    };
    dk.register_("spiral_staircase", d);
    server().callbacks().register_on_placenode(
        [this](Pos pos, const Node& placed, const ObjectRef& placer, const Node&,
               const ItemStack& stack,
               const PointedThing& pt) { return stairwell_hook(pos, placed, placer, stack, pt); });
}

// Runs with the staircase already standing at pos, so each refusal has to remove it and return
// true to keep the item. Room is tested first, even above another staircase; only then does the
// block below decide whether the new one stays or moves up.
bool DwellkitMisc::staircase_after_place(Pos pos, const ObjectRef& placer, ItemStack&,
                                         const PointedThing&) {
    Server& s = server();
    World& w = s.world();
    using dwellkit_common::Dwellkit;
    const int f = dwellkit_common::look_facing(placer);
    // One cell to the placer's left and one back. For facing 0 and pos (0, 0, 0) this is (-1, 0,
    // -1), which with top at (0, 2, 0) spans a box of twelve cells.
    const Pos corner = pos + Dwellkit::fdir_to_left[f] - Dwellkit::fdir_to_fwd[f];
    const Pos top = pos + Pos{0, 2, 0};
    int air = 0;
    // The corner can lie on either side of pos, depending on the facing; without min and max the
    // loops would visit nothing for some facings.
    for (int x = std::min(corner.x, top.x); x <= std::max(corner.x, top.x); ++x)
        for (int y = pos.y; y <= top.y; ++y)
            for (int z = std::min(corner.z, top.z); z <= std::max(corner.z, top.z); ++z) {
                // A cell for which the world returns no node is not counted, so it acts like a
                // full one.
                const std::optional<Node> n = w.get_node_or_nil({x, y, z});
                if (n && n->name == "air") ++air;
            }
    const std::string player = placer.get_player_name();
    // Eleven is the most possible, since pos holds the new staircase. Passing this test also
    // proves that top is air, so the move below needs no check of its own for that.
    if (air < 11) {
        w.remove_node(pos);
        s.chat().send_player(player, S("not enough space"));
        return true;
    }
    const std::optional<Node> below = w.get_node_or_nil(pos.below());
    if (!below || below->name != STAIRCASE) return false;
    // Continue the staircase below: this one starts at the top of its climb.
    w.remove_node(pos);
    if (s.routines().is_protected(top, player)) return true;
    // Takes the orientation of the staircase below instead of f, so both turn alike. With the
    // lower base at y 0 and pos at y 1, this base lands at y 3, right on top of the lower one's
    // three cells.
    w.set_node(top, Node{STAIRCASE, 0, below->param2});
    return false;
}

bool DwellkitMisc::stairwell_hook(Pos pos, const Node& placed, const ObjectRef& placer,
                                  const ItemStack& stack, const PointedThing& pt) {
    if (placed.name == STAIRCASE) return false;
    Server& s = server();
    World& w = s.world();
    const std::optional<Node> below = w.get_node_or_nil(pos.below());
    if (!below || below->name != STAIRCASE) return false;
    // Without a placer there is no look to turn the block by; it stays where it was set.
    if (!placer.is_valid()) return false;
    // The kind's own after-place may have removed or replaced the block (a refused bed keeps
    // its item); moving what is no longer there would set a free copy.
    const std::optional<Node> here = w.get_node_or_nil(pos);
    if (!here || here->name != placed.name) return false;
    // Cleared before the landing is examined, so a refusal also leaves the stairwell open; the
    // true returned then keeps the item in the stack. With the staircase base at y 0, the block
    // leaves y 1 for y 3.
    w.remove_node(pos);
    const Pos top = pos + Pos{0, 2, 0};
    const std::optional<Node> landing = w.get_node_or_nil(top);
    const std::string player = placer.get_player_name();
    if (!landing || landing->name != "air" || s.routines().is_protected(top, player)) return true;
    const NodeDef* def = s.registry().find_node(placed.name);
    const int facing = dwellkit_common::look_facing(placer);
    w.set_node(top, Node{placed.name, 0,
                         def ? landing_param2(def->paramtype2, placed.param2, facing)
                             : static_cast<uint8_t>(facing)});
    // Set again at its landing, the block gets its owner, screen and the like there.
    if (def && def->after_place_node) {
        // The callback wants a stack it may change, but the hook's is const. Changes to the copy
        // are dropped; only the returned flag decides whether the item is kept.
        ItemStack copy = stack;
        return def->after_place_node(top, placer, copy, pt);
    }
    return false;
}

}  // namespace tessera::dwellkit_misc
