/*
 * Registers thirteen kinds of lamp as fifteen nodes each, one per light level from 0 to 14, and
 * switches a placed lamp by swapping one node for another. The register methods hand
 * register_levels a callable that builds the look for one level; register_levels adds the light,
 * the creative listing and the click handler, then registers the result. A lamp's brightness is
 * thus held in its name alone: toggle_light reads that name, gets the partner from toggled_name
 * and swaps the node. The stored handlers refer to the mod object and to Palettor, so both must
 * live as long as the definitions.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_lighting/dwellkit_lighting.h"
#include "mods/palettor/palettor.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_lighting {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

const std::string WALL_PALETTE = "palettor_palette_colorwallmounted.png";
const std::string EXT_PALETTE = "palettor_palette_extended.png";
const std::string WROUGHT = "dwellkit_generic_metal_wrought_iron.png";
const std::string WHITE = "#ffffff";

char hex_digit(int v) {
    return "0123456789abcdef"[v & 15];
}

// Writes one hex digit six times, so 10 gives "#aaaaaa". The braces on dd list two characters;
// with parentheses the first would be taken as a repeat count.
std::string grey(int digit) {
    const std::string dd{hex_digit(digit), hex_digit(digit)};
    return "#" + dd + dd + dd;
}

// Gives a tile a colour of its own, which keeps the dye from the node's palette off that face; a
// plain Tile leaves the face open to it.
Tile tinted(std::string name, std::string colour) {
    Tile t(std::move(name));
    t.color = std::move(colour);
    return t;
}

constexpr auto wall_boxes = &dwellkit_common::NodeboxMakers::wallmounted_shape;

struct Glowlight {
    std::string kind, description;
    NodeBox shape, selection;
    std::string tb_edges, side_edges, top_glare, side_glare;
};

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. It is not derived from the register_levels calls: a new kind has to be added in both
// places under the same name.
const std::vector<std::string>& dimmable_kinds() {
    static const std::vector<std::string> kinds = {
        "glowlight_half",  "glowlight_quarter",     "glowlight_small_cube",
        "plasma_lamp",     "ground_lantern",        "hanging_lantern",
        "ceiling_lantern", "lattice_lantern_large", "lattice_lantern_small",
        "desk_lamp",       "ceiling_lamp",          "table_lamp",
        "standing_lamp"};
    return kinds;
}

std::string light_texture(const std::string& colour, int level) {
    return level >= 1 ? "dwellkit_generic_light_source_" + colour + ".png"
                      : "dwellkit_generic_light_source_off.png";
}

// The digit is one above the level so that 14 reaches white: level 1 gives "#222222", level 14
// gives "#ffffff". Level 0 is set apart because the same sum would give "#111111" and not black.
std::string level_tint(int level) {
    return level == 0 ? "#000000" : grey(level + 1);
}

// The last number says how strongly white covers the wool, out of 255. Level 7 gives 105 and level
// 14 gives 210, so some grey still shows at full light.
std::string shade(int level) {
    return "wool_grey.png^[colorize:#ffffff:" + std::to_string(15 * level);
}

// Lit levels share one animated picture, darkened by multiplying it with a grey. The floor of 6
// keeps weak lamps visible: levels 1 to 6 give "#666666", 7 gives "#777777" and 14 gives
// "#eeeeee".
Tile plasma_storm(int level) {
    if (level == 0) return Tile("dwellkit_plasma_lamp_off.png");
    Tile t("dwellkit_plasma_storm.png^[multiply:" + grey(std::max(level, 6)));
    t.animation_frame_width = t.animation_frame_height = 48;
    t.animation_length = 2.0;
    return t;
}

std::optional<std::string> toggled_name(const std::string& name) {
    // The longest states, such as "_off" and "_14", fit in the last five characters, so
    // "dwellkit:desk_lamp_14" is searched in "mp_14" and earlier underscores are passed over. The
    // size test keeps the unsigned subtraction from wrapping on short names.
    const size_t from = name.size() >= 5 ? name.size() - 5 : 0;
    // Takes the first underscore of that tail, so a kind's last word needs three letters or more:
    // "x_ab_3" would split before "ab" and count as having no state.
    const size_t at = name.find('_', from);
    if (at == std::string::npos) return std::nullopt;
    const std::string base = name.substr(0, at), state = name.substr(at + 1);
    if (state == "on") return base + "_off";
    if (state == "off") return base + "_on";
    // An empty state must leave before std::stoi, which throws on it, and a mixed one such as "1a"
    // would be read as 1. At most four digits fit in the tail, so the number can't overflow.
    if (state.empty() || state.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Dim lamps go to full light and the others go out: 3 gives "_14", 4 gives "_0". A lamp at 7
    // does not return to 7, because the new name holds no trace of the old level.
    return base + (std::stoi(state) > 3 ? "_0" : "_14");
}

// Protection is asked before anything else, so a refused click is recorded against the player and
// leaves the lamp as it was. A partner name that has no registered node also ends the click
// without a change.
void DwellkitLighting::toggle_light(Pos pos, const Node& node, const ObjectRef& clicker,
                                    const ItemStack&, const PointedThing&) {
    Routines& r = server().routines();
    const std::string who = clicker.is_valid() ? clicker.get_player_name() : "";
    if (r.is_protected(pos, who)) {
        r.record_protection_violation(pos, who);
        return;
    }
    const std::optional<std::string> next = toggled_name(node.name);
    if (!next || !server().registry().find_node(*next)) return;
    // param2 is carried over because it holds the colour, and the side on wall-mounted lamps.
    // swap_node keeps the cell's metadata, which setting the node anew would clear.
    server().world().swap_node(pos, Node{*next, node.param1, node.param2});
}

// Calls make once per level and gets back a definition and a flag that picks the way of
// registering. The body stands in this .cpp, so callers that pass their own lambdas have to live
// here too.
template <typename Make>
void DwellkitLighting::register_levels(const std::string& kind, Make make) {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    for (int level = 0; level <= 14; ++level) {
        auto [def, direct] = make(level);
        def.light_source = level;
        // Just level 14 shows in the creative list; the other fourteen would fill it with near
        // copies.
        if (level < 14) def.groups["not_in_creative_inventory"] = 1;
        // The handler outlives this call and keeps a bare this. Returning nullopt leaves the
        // player's held stack as it was.
        def.on_rightclick = [this](Pos p, const Node& n, const ObjectRef& c, ItemStack held,
                                   const PointedThing& pt) -> std::optional<ItemStack> {
            toggle_light(p, n, c, held, pt);
            return std::nullopt;
        };
        const std::string name = kind + "_" + std::to_string(level);
        if (direct) {
            // A direct definition skips dk.register_, so its builder has to set all it needs,
            // drawtype and paramtype included. The leading colon is not part of the final name,
            // which reads "dwellkit:glowlight_half_14".
            NodeDef plain = def;
            plain.name = ":dwellkit:" + name;
            server().registry().register_node(std::move(plain));
        } else {
            dk.register_(name, def);
        }
    }
}

void DwellkitLighting::register_glowlights() {
    const dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // Each selection lists a box for the ceiling, the floor and a wall, in that order. For the
    // thin light they are 0.25 deep: y from 0.25 to 0.5, y from -0.5 to -0.25, and x from -0.5 to
    // -0.25.
    const std::vector<Glowlight> lights = {
        {"glowlight_half", S("Thick Glowlight"), dk.nodebox.slab_y(0.5),
         wall_boxes({-0.5, 0, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, -0.5, 0.5, 0, 0.5},
                    {-0.5, -0.5, -0.5, 0, 0.5, 0.5}),
         "dwellkit_glowlight_tb_edges.png", "dwellkit_glowlight_thick_sides_edges.png",
         "dwellkit_glowlight_top_glare.png", "dwellkit_glowlight_thick_sides_glare.png"},
        {"glowlight_quarter", S("Thin Glowlight"), dk.nodebox.slab_y(0.25),
         wall_boxes({-0.5, 0.25, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, -0.5, 0.5, -0.25, 0.5},
                    {-0.5, -0.5, -0.5, -0.25, 0.5, 0.5}),
         "dwellkit_glowlight_tb_edges.png", "dwellkit_glowlight_thin_sides_edges.png",
         "dwellkit_glowlight_top_glare.png", "dwellkit_glowlight_thin_sides_glare.png"},
        {"glowlight_small_cube", S("Small Glowlight Cube"),
         NodeboxMakers::fixed_shape({{-0.25, -0.5, -0.25, 0.25, 0, 0.25}}),
         wall_boxes({-0.25, 0, -0.25, 0.25, 0.5, 0.25}, {-0.25, -0.5, -0.25, 0.25, 0, 0.25},
                    {-0.5, -0.25, -0.25, 0, 0.25, 0.25}),
         "dwellkit_glowlight_cube_tb_edges.png", "dwellkit_glowlight_cube_sides_edges.png",
         "dwellkit_glowlight_cube_top_glare.png", "dwellkit_glowlight_cube_sides_glare.png"},
    };
    for (const Glowlight& g : lights) {
        register_levels(g.kind, [&](int level) {
            FurnitureDef d;
            d.description = g.description;
            d.drawtype = "nodebox";
            d.node_box = g.shape;
            d.selection_box = g.selection;
            d.paramtype = "light";
            d.paramtype2 = "colorwallmounted";
            d.palette = WALL_PALETTE;
            d.use_texture_alpha = "blend";
            const std::string base = "dwellkit_glowlight_base.png^";
            const std::string bright = level >= 1 ? "^[brighten" : "";
            const std::string tb = "(" + base + g.tb_edges + ")" + bright;
            const std::string side = "(" + base + g.side_edges + ")" + bright;
            d.tiles = {tb, tb, side, side, side, side};
            if (level >= 1) {
                const Tile glare = tinted(g.side_glare, WHITE);
                // One entry per face, in the order of tiles. The empty second entry holds the
                // place of the bottom; without it the side glare would move up onto that face.
                d.overlay_tiles = {
                    tinted(g.top_glare, WHITE), Tile(""), glare, glare, glare, glare};
            }
            d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
            d.sounds = default_::node_sound_glass_defaults();
            // "_on" is not a level but an alias for 14, so a glowlight dug at any level comes back
            // as the brightest one.
            d.drop = DropSpec::item("dwellkit:" + g.kind + "_on");
            d.on_dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
                return pal.on_dig(p, n, digger);
            };
            return std::pair{d, true};
        });
    }
}

void DwellkitLighting::register_mesh_lamps() {
    register_levels("plasma_lamp", [&](int level) {
        FurnitureDef d;
        d.description = S("Plasma Lamp/Light");
        d.mesh = "plasma_lamp.obj";
        d.tiles = {Tile("default_gold_block.png"), plasma_storm(level)};
        d.use_texture_alpha = "blend";
        d.sunlight_propagates = true;
        d.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
        d.sounds = default_::node_sound_glass_defaults();
        d.drop = DropSpec::item("dwellkit:plasma_lamp_on");
        return std::pair{d, false};
    });
    register_levels("ceiling_lamp", [&](int level) {
        FurnitureDef d;
        d.description = S("Ceiling Lamp/Light");
        d.mesh = "dwellkit_ceiling_lamp.obj";
        d.tiles = {Tile("dwellkit_generic_metal_brass.png"),
                   Tile("dwellkit_ceiling_lamp_glass.png"), Tile(light_texture("white", level)),
                   tinted("dwellkit_generic_plastic.png", "#442d04")};
        d.inventory_image = "dwellkit_ceiling_lamp_inv.png";
        d.walkable = false;
        d.groups = {{"snappy", 3}};
        d.drop = DropSpec::item("dwellkit:ceiling_lamp_on");
        return std::pair{d, false};
    });
}

void DwellkitLighting::register_lanterns() {
    struct Lantern {
        std::string kind, description, mesh, inv;
        Box selection;
        // Tells which of the mesh's two materials is the light. The hanging lantern has its metal
        // first, so its tiles go in the other way round.
        bool light_first;
    };
    const std::vector<Lantern> meshes = {
        {"ground_lantern",
         S("Ground Lantern/Light"),
         "dwellkit_ground_lantern.obj",
         "dwellkit_ground_lantern_inv.png",
         {-0.25, -0.5, -0.25, 0.25, 0.45, 0.25},
         true},
        {"hanging_lantern",
         S("Hanging Lantern/Light"),
         "dwellkit_hanging_lantern.obj",
         "dwellkit_hanging_lantern_inv.png",
         {-0.25, -0.5, -0.2, 0.25, 0.5, 0.5},
         false},
        {"ceiling_lantern",
         S("Ceiling Lantern/Light"),
         "dwellkit_ceiling_lantern.obj",
         "dwellkit_ceiling_lantern_inv.png",
         {-0.35, -0.45, -0.35, 0.35, 0.5, 0.35},
         true},
    };
    for (const Lantern& l : meshes)
        register_levels(l.kind, [&](int level) {
            FurnitureDef d;
            d.description = l.description;
            d.mesh = l.mesh;
            const Tile light(light_texture("yellow", level));
            d.tiles = l.light_first ? std::vector<Tile>{light, Tile(WROUGHT)}
                                    : std::vector<Tile>{Tile(WROUGHT), light};
            d.selection_box = NodeboxMakers::fixed_shape({l.selection});
            d.use_texture_alpha = "blend";
            d.inventory_image = l.inv;
            if (l.kind != "ceiling_lantern") d.wield_image = l.inv;
            d.walkable = false;
            d.groups = {{"snappy", 3}};
            d.drop = DropSpec::item("dwellkit:" + l.kind + "_on");
            return std::pair{d, false};
        });
    register_levels("lattice_lantern_large", [&](int level) {
        FurnitureDef d;
        d.description = S("Lattice lantern/Light (large)");
        d.tiles = {
            Tile(light_texture("yellow", level) + "^dwellkit_lattice_lantern_large_overlay.png")};
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_glass_defaults();
        d.drop = DropSpec::item("dwellkit:lattice_lantern_large_on");
        return std::pair{d, false};
    });
    register_levels("lattice_lantern_small", [&](int level) {
        FurnitureDef d;
        d.description = S("Lattice lantern/light (small)");
        d.node_box = NodeboxMakers::fixed_shape({{-0.25, -0.5, -0.25, 0.25, 0, 0.25}});
        d.selection_box = d.node_box;
        const std::string off = "dwellkit_generic_light_source_off.png";
        const std::string tb = level >= 1 ? "dwellkit_lattice_lantern_small_tb_light.png" : off;
        const std::string sides =
            level >= 1 ? "dwellkit_lattice_lantern_small_sides_light.png" : off;
        d.tiles = {Tile(tb + "^dwellkit_lattice_lantern_small_tb_overlay.png"),
                   Tile(tb + "^dwellkit_lattice_lantern_small_tb_overlay.png"),
                   Tile(sides + "^dwellkit_lattice_lantern_small_sides_overlay.png")};
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_glass_defaults();
        d.drop = DropSpec::item("dwellkit:lattice_lantern_small_on");
        d.on_place = [this](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
            return server().routines().rotate_node(std::move(stack), placer, pt);
        };
        return std::pair{d, false};
    });
}

void DwellkitLighting::register_coloured_lamps() {
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    const auto dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
        return pal.on_dig(p, n, digger);
    };
    register_levels("desk_lamp", [&](int level) {
        FurnitureDef d;
        d.description = S("Desk Lamp/Light");
        d.mesh = "dwellkit_desk_lamp.obj";
        // The first two tiles have no colour of their own and can take the dye; the last two keep
        // theirs. The light picture is tinted by level, down to black when off.
        d.tiles = {Tile("dwellkit_generic_metal.png"), Tile("dwellkit_generic_metal.png"),
                   tinted("dwellkit_generic_metal.png", "#a0a0a0"),
                   tinted(light_texture("white", level), level_tint(level))};
        d.selection_box.type = "wallmounted";
        d.selection_box.wall_side = {{-0.2, -0.5, -0.15, 0.32, 0.12, 0.15}};
        d.paramtype2 = "colorwallmounted";
        d.palette = WALL_PALETTE;
        d.inventory_image = "dwellkit_desk_lamp_inv.png";
        d.walkable = false;
        d.groups = {{"snappy", 3}, {"plt_param2_colorable", 1}};
        d.drop = DropSpec::item("dwellkit:desk_lamp_on");
        // param2 holds colour and side in one byte, the side in the low three bits: 42 is colour
        // 40 on side 2. Placing and turning are therefore both handed to Palettor.
        d.after_place_node = [&pal](Pos p, const ObjectRef& placer, ItemStack& s,
                                    const PointedThing& pt) {
            return pal.fix_rotation(p, placer, s, pt);
        };
        d.on_rotate = [&pal](Pos p, const Node& n, const ObjectRef& u, int mode, int np2) {
            return pal.rotate_horizontal(p, n, u, mode, np2);
        };
        d.on_dig = dig;
        return std::pair{d, false};
    });
    for (const std::string kind : {"table_lamp", "standing_lamp"}) {
        const bool standing = kind == "standing_lamp";
        register_levels(kind, [&](int level) {
            FurnitureDef d;
            d.description = standing ? S("Standing Lamp/Light") : S("Table Lamp/Light");
            d.mesh = "dwellkit_" + kind + ".obj";
            d.tiles = {Tile(shade(level)), tinted(light_texture("white", level), level_tint(level)),
                       tinted("dwellkit_generic_wood_red.png", WHITE),
                       tinted("dwellkit_generic_metal.png", "#303030")};
            // The standing lamp's box runs from y -0.5 to 1.5, two cells high, so its top can be
            // pointed at although the node occupies one cell.
            d.selection_box = NodeboxMakers::fixed_shape(
                {{-0.25, -0.5, -0.25, 0.25, standing ? 1.5 : 0.5, 0.25}});
            // Here the whole byte is the colour, with no bits left for a side.
            d.paramtype2 = "color";
            d.palette = EXT_PALETTE;
            d.inventory_image =
                "dwellkit_" + kind + "_foot_inv.png^dwellkit_" + kind + "_top_inv.png";
            d.walkable = false;
            d.groups = {{"cracky", 2}, {"oddly_breakable_by_hand", 1}, {"plt_param2_colorable", 1}};
            d.sounds = default_::node_sound_wood_defaults();
            // "_hi" is the alias for level 11, so these two kinds come back dimmer than the level
            // 14 shown in the creative list.
            d.drop = DropSpec::item("dwellkit:" + kind + "_hi");
            if (standing) d.on_rotate = screwdriver::Screwdriver::rotate_simple;
            d.on_dig = dig;
            return std::pair{d, false};
        });
    }
}

}  // namespace tessera::dwellkit_lighting
