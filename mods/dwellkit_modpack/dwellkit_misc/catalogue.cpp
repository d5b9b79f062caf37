// The plain catalogue pieces: ceilings, rugs, pots and plants, poles, the fish tank, storage,
// games and sport, the tool cabinet, the tatami mat, the dartboard and the Japanese walls.
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_misc/dwellkit_misc.h"
#include "mods/dwellkit_modpack/dwellkit_misc/potted_plants.h"

namespace tessera::dwellkit_misc {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

// Takes both strings by value and moves them, so a literal or a temporary costs no extra copy. The
// flower pots use it to darken the same dirt texture by two amounts: #505050 in an empty pot,
// #303030 in a planted one.
Tile tinted(std::string image, std::string color) {
    Tile t(std::move(image));
    t.color = std::move(color);
    return t;
}

// The six numbers of a box are the low corner x, y, z and then the high corner, measured from the
// cell's centre. A full cell runs from -0.5 to 0.5 on each axis, so a height above 0.5 or a side
// past it reaches into a neighbouring cell.
NodeBox one_box(const Box& b) {
    return NodeboxMakers::fixed_shape({b});
}

// Sets the type and nothing else, so the extents stay whatever a fresh NodeBox holds. It suits
// pieces whose paramtype2 is wallmounted, because their box has to follow the face they hang on.
NodeBox wallmounted_box() {
    NodeBox b;
    b.type = "wallmounted";
    return b;
}

}  // namespace

// Builds one definition per piece and hands it to register_ under a bare name such as rug_small.
// The recipes and aliases ask for the same piece as dwellkit:rug_small, so a name changed here
// must change there too.
void DwellkitMisc::register_catalogue() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using namespace default_;

    // Flat pieces on a wall, floor or ceiling that players walk through.
    auto flat = [&](const std::string& description, const Groups& groups) {
        // Each call returns a new definition by value, so the mesh, tiles or boxes one caller adds
        // do not leak into the next piece.
        FurnitureDef d;
        d.description = description;
        d.paramtype2 = "wallmounted";
        d.walkable = false;
        d.selection_box = wallmounted_box();
        d.groups = groups;
        d.sounds = node_sound_leaves_defaults();
        return d;
    };
    for (const auto& [name, description, image] :
         {std::tuple{"ceiling_paint", "Textured Ceiling Paint", "dwellkit_ceiling_paint.png"},
          std::tuple{"ceiling_tile", "Drop-Ceiling Tile", "dwellkit_ceiling_tile.png"}}) {
        FurnitureDef d = flat(S(description), {{"snappy", 3}});
        d.drawtype = "signlike";
        d.tiles = {Tile(image)};
        // The name is a plain character pointer here, so it is wrapped in a string to compare the
        // letters and not the addresses. Only the paint is shown as a roller in the hand and
        // inventory; its placed form keeps the ceiling texture.
        if (std::string(name) == "ceiling_paint") {
            d.inventory_image = "dwellkit_ceiling_paint_roller.png";
            d.wield_image = "dwellkit_ceiling_paint_roller.png";
        }
        dk.register_(name, d);
    }
    {
        // The size word goes through S by itself before it fills @1, so the pattern and the word
        // stay separate texts.
        FurnitureDef d = flat(S("Rug (@1)", {S("small")}), {{"snappy", 3}});
        d.mesh = "dwellkit_small_rug.obj";
        d.tiles = {Tile("dwellkit_rug_small.png"), Tile("wool_grey.png")};
        dk.register_("rug_small", d);
    }
    // The size serves three times: in the description, in the texture file name and in the
    // registered name. For persian that gives dwellkit_rug_persian.png and rug_persian, so a new
    // size needs a texture named to match.
    for (const char* size : {"large", "persian"}) {
        FurnitureDef d = flat(S("Rug (@1)", {S(size)}), {{"snappy", 3}});
        // Adds a drawn shape of 0.0625, a sixteenth of a cell, where the small rug has a mesh. The
        // selection box still comes from flat.
        d.node_box = dk.nodebox.slab_y(0.0625);
        d.tiles = {Tile("dwellkit_rug_" + std::string(size) + ".png")};
        dk.register_(std::string("rug_") + size, d);
    }

    for (const char* colour : {"black", "green", "terracotta"}) {
        FurnitureDef d;
        d.description = S("Flower Pot (@1)", {S(colour)});
        d.mesh = "dwellkit_flowerpot.obj";
        // The order of the tiles matters: the pot comes first and the soil second. The planted
        // pots keep that order and add the flower as a third tile.
        d.tiles = {Tile("dwellkit_flowerpot_" + std::string(colour) + ".png"),
                   tinted("default_dirt.png", "#505050")};
        d.groups = {{"snappy", 3}, {"potting_soil", 1}};
        d.sounds = node_sound_stone_defaults();
        dk.register_(std::string("flower_pot_") + colour, d);
    }
    // The same table drives the recipes and the aliases, so a new row gains a node, a recipe and
    // two older names at once. Its flower field must match a texture called flowers_, the flower,
    // then .png; the name field is only for display.
    for (const PottedPlant& p : POTTED_PLANTS) {
        FurnitureDef d;
        d.description = S("Potted flower (@1)", {S(p.name)});
        d.mesh = "dwellkit_potted_plant.obj";
        d.tiles = {Tile("dwellkit_flowerpot_terracotta.png"), tinted("default_dirt.png", "#303030"),
                   Tile("flowers_" + std::string(p.flower) + ".png")};
        d.walkable = false;
        // Since the piece is not walkable, this box only settles where it can be pointed at: 0.4
        // wide and 0.8 tall, standing on the cell's floor at -0.5.
        d.selection_box = one_box({-0.2, -0.5, -0.2, 0.2, 0.3, 0.2});
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_glass_defaults();
        dk.register_(std::string("potted_") + p.flower, d);
    }
    {
        ItemDef pot;
        // The small pot is a craft item and not a node, so it goes straight to the registry and
        // not through register_. That is why the full name is spelled out, with a leading colon
        // that the recipes leave off.
        pot.name = ":dwellkit:flower_pot_small";
        pot.description = S("Small Flower Pot");
        pot.inventory_image = "dwellkit_flowerpot_small_inv.png";
        server().registry().register_craftitem(std::move(pot));
    }

}

// The brass pole takes its shape from a mesh and the iron one from a node box. The tank is
// registered twice, unlit and lit, and a click swaps one node for the other.
void DwellkitMisc::register_poles_and_fishtank() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using namespace default_;
    {
        FurnitureDef d;
        d.description = S("Brass Pole");
        d.mesh = "dwellkit_round_pole.obj";
        d.tiles = {Tile("dwellkit_generic_metal_brass.png")};
        d.selection_box = one_box({-0.125, -0.5, -0.125, 0.125, 0.5, 0.125});
        // Pointing and collision share one column, 0.25 wide and a full cell high, so stacked
        // poles meet without a gap.
        d.collision_box = d.selection_box;
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_wood_defaults();
        // For sign packages that mount signs on poles; none of this game reads it.
        d.custom["check_for_pole"] = Value(true);
        dk.register_("pole_brass", d);
    }
    {
        FurnitureDef d;
        d.description = S("Wrought Iron Pole");
        d.tiles = {Tile("dwellkit_generic_metal_wrought_iron.png")};
        // Half as wide as the brass pole, 0.125 against 0.25. With no mesh named, this box is also
        // the visible shape.
        d.node_box = one_box({-0.0625, -0.5, -0.0625, 0.0625, 0.5, 0.0625});
        d.selection_box = d.node_box;
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_wood_defaults();
        dk.register_("pole_wrought_iron", d);
    }

    // The fish tank's light: anyone may switch it; the byte stays.
    Server& s = server();
    for (const bool lit : {false, true}) {
        // Each state holds the full name of its opposite: the unlit pass stores
        // dwellkit:fishtank_lighted and the lit pass stores dwellkit:fishtank. These must agree
        // with the names given to register_ at the end of the loop, or a click would place an
        // unknown node.
        const std::string other = lit ? "dwellkit:fishtank" : "dwellkit:fishtank_lighted";
        FurnitureDef d;
        d.description = lit ? S("Fishtank (lighted)") : S("Fishtank");
        d.mesh = "dwellkit_fishtank.obj";
        d.tiles = {Tile(lit ? "dwellkit_fishtank_lighted.png" : "dwellkit_fishtank.png"),
                   Tile("dwellkit_fishtank_water.png")};
        d.use_texture_alpha = "blend";
        d.selection_box = one_box({-0.5, -0.5, -0.375, 0.5, 0.3125, 0.375});
        d.collision_box = d.selection_box;
        d.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
        d.sounds = node_sound_glass_defaults();
        if (lit) {
            d.light_source = Default::LIGHT_MAX - 4;
            // The lit tank is a state and not an item of its own: it is kept out of the creative
            // inventory and drops the unlit tank, the one that has a recipe.
            d.groups["not_in_creative_inventory"] = 1;
            d.drop = DropSpec::item("dwellkit:fishtank");
        }
        // The other name is captured by value because it is local to this pass of the loop, while
        // the callback runs long after. The server is captured by reference and so must outlive
        // the registered node.
        d.on_rightclick = [&s, other](Pos pos, const Node& node, const ObjectRef&, ItemStack stack,
                                      const PointedThing&) -> std::optional<ItemStack> {
            // Both param bytes are carried over, so the tank keeps facing the same way when its
            // light changes.
            s.world().set_node(pos, Node{other, node.param1, node.param2});
            // The held stack goes back as it came, so switching the light costs the player
            // nothing.
            return stack;
        };
        dk.register_(lit ? "fishtank_lighted" : "fishtank", d);
    }
}

// Pieces that hold items set an inventory size; pieces larger than one cell set expand along with
// a box that covers the extra cell.
void DwellkitMisc::register_storage_and_games() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using namespace default_;
    Server& s = server();
    {
        FurnitureDef d;
        d.description = S("Cardboard box (big)");
        d.tiles = {Tile("dwellkit_cardbox_big_tb.png"), Tile("dwellkit_cardbox_big_tb.png"),
                   Tile("dwellkit_cardbox_big_sides.png")};
        d.groups = {{"snappy", 3}};
        d.infotext = S("Cardboard box");
        d.inventory = dwellkit_common::InventoryDef{.size = 24};
        dk.register_("cardboard_box_big", d);
    }
    {
        FurnitureDef d;
        d.description = S("Cardboard box");
        d.tiles = {Tile("dwellkit_cardbox_tb.png"), Tile("dwellkit_cardbox_tb.png"),
                   Tile("dwellkit_cardbox_sides.png")};
        // Ends at y 0, so the small box is half a cell high and 0.625 wide. Its inventory is a
        // third of the big box's, 8 against 24.
        d.node_box = one_box({-0.3125, -0.5, -0.3125, 0.3125, 0, 0.3125});
        d.groups = {{"snappy", 3}};
        d.infotext = S("Cardboard box");
        d.inventory = dwellkit_common::InventoryDef{.size = 8};
        dk.register_("cardboard_box", d);
    }
    {
        FurnitureDef d;
        d.description = S("DVD/CD cabinet");
        d.mesh = "dwellkit_dvd_cabinet.obj";
        d.tiles = {Tile("dwellkit_dvd_cabinet.png")};
        d.selection_box = dk.nodebox.slab_z(-0.5);
        d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
        d.sounds = node_sound_wood_defaults();
        dk.register_("dvd_cd_cabinet", d);
    }
    // Two cells long and wide: the second cell is left as air.
    for (const bool piano : {false, true}) {
        FurnitureDef d;
        d.description = piano ? S("Piano") : S("Pool Table");
        d.mesh = piano ? "dwellkit_piano.obj" : "dwellkit_pool_table.obj";
        d.tiles = {Tile(piano ? "dwellkit_piano.png" : "dwellkit_pool_table.png")};
        // The piano's box runs along x from -0.5 to 1.5 and the table's along z from -0.5 to 1.5,
        // so either is two cells long. The node sits in the first cell, and its box alone covers
        // the second.
        d.selection_box = one_box(piano ? Box{-0.5, -0.5, -0.125, 1.5, 0.5, 0.5}
                                        : Box{-0.5, -0.5, -0.5, 0.5, 0.3125, 1.5});
        d.collision_box = d.selection_box;
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_wood_defaults();
        // Must name the same direction as the long side of the box: right for the piano, forward
        // for the table. If the two disagreed, the cell claimed at placing would not be the one
        // the piece fills.
        d.expand = piano ? dwellkit_common::Expand{.right = "placeholder"}
                         : dwellkit_common::Expand{.forward = "placeholder"};
        dk.register_(piano ? "piano" : "pool_table", d);
    }
    // One row per piece. The name makes the mesh file, the texture file and the registered name,
    // so the three must be spelled alike.
    struct Walkthrough {
        const char* name;
        const char* description;
        Box selection;
        // Chooses the wood sounds. The trophy has it false and keeps the sounds of a fresh
        // definition.
        bool wood;
    };
    for (const Walkthrough& w :
         {Walkthrough{"trophy", "Trophy", {-0.3125, -0.5, -0.1875, 0.3125, 0.125, 0.1875}, false},
          Walkthrough{"sportbench", "Sport bench", {-0.4, -0.5, -0.5, 0.4, 0.375, 0.5}, true},
          Walkthrough{"skateboard", "Skateboard", {-0.5, -0.5, -0.15, 0.5, -0.3, 0.15}, true}}) {
        FurnitureDef d;
        d.description = S(w.description);
        d.mesh = "dwellkit_" + std::string(w.name) + ".obj";
        d.tiles = {Tile("dwellkit_" + std::string(w.name) + ".png")};
        d.walkable = false;
        d.selection_box = one_box(w.selection);
        d.groups = {{"snappy", 3}};
        if (w.wood) d.sounds = node_sound_wood_defaults();
        if (std::string(w.name) == "skateboard") {
            // Only the skateboard replaces the placing step. The stack is moved into rotate_node,
            // and what that returns is passed on as the result, so the local stack must not be
            // used after this call.
            d.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
                return s.routines().rotate_node(std::move(stack), placer, pt);
            };
        }
        dk.register_(w.name, d);
    }
    {
        FurnitureDef d;
        d.description = S("Metal tool cabinet and work table");
        d.mesh = "dwellkit_tool_cabinet.obj";
        d.tiles = {Tile("dwellkit_tool_cabinet.png")};
        // Two cells high, in step with the top cell that expand claims below; change one and the
        // other must follow.
        d.selection_box = dk.nodebox.slab_y(2);
        d.groups = {{"snappy", 3}};
        d.expand = dwellkit_common::Expand{.top = "placeholder"};
        d.inventory = dwellkit_common::InventoryDef{.size = 24};
        dk.register_("tool_cabinet", d);
    }
}

// The mat and the walls are plain NodeDefs sent directly to the registry, so drawtype, paramtype
// and the full name are set by hand. The dartboard goes through register_ like the other
// furniture.
void DwellkitMisc::register_mats_and_walls() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using namespace default_;
    Server& s = server();
    {
        NodeDef d;
        d.name = ":dwellkit:tatami_mat";
        d.description = S("Japanese tatami");
        d.drawtype = "nodebox";
        d.tiles = {Tile("dwellkit_tatami.png")};
        // From -0.5 up to -0.4375, a mat a sixteenth of a cell thick lying on the floor of its
        // cell.
        d.node_box = one_box({-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5});
        d.paramtype = "light";
        d.groups = {{"snappy", 3}};
        s.registry().register_node(std::move(d));
    }
    {
        FurnitureDef d;
        d.description = S("Dartboard");
        d.mesh = "dwellkit_dartboard.obj";
        d.tiles = {Tile("dwellkit_dartboard.png")};
        d.paramtype2 = "wallmounted";
        d.walkable = false;
        d.selection_box = wallmounted_box();
        d.groups = {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}};
        d.sounds = node_sound_wood_defaults();
        dk.register_("dartboard", d);
    }
    // A read-only view of the shared furniture object, used in the loop below to fetch the
    // lux_wood tile.
    const dwellkit_common::Dwellkit& common = dk;
    for (const auto& [piece, description] :
         {std::pair{"top", "Japanese wall (top)"}, std::pair{"middle", "Japanese wall"},
          std::pair{"bottom", "Japanese wall (bottom)"}}) {
        NodeDef d;
        // The piece word ends both the node name and the mesh file name. The recipes that turn one
        // wall piece into another rely on these three endings.
        d.name = std::string(":dwellkit:japanese_wall_") + piece;
        d.description = S(description);
        d.drawtype = "mesh";
        d.mesh = std::string("dwellkit_japanese_wall_") + piece + ".obj";
        d.tiles = {common.lux_wood, Tile("dwellkit_japanese_paper.png")};
        d.paramtype = "light";
        d.paramtype2 = "facedir";
        // A panel a sixteenth of a cell thick, starting at the cell's middle. It spans the full
        // width and height, so walls set side by side or stacked close up without gaps.
        d.selection_box = one_box({-0.5, -0.5, 0, 0.5, 0.5, 0.0625});
        d.collision_box = d.selection_box;
        d.groups = {{"snappy", 3}};
        d.sounds = node_sound_wood_defaults();
        s.registry().register_node(std::move(d));
    }
}

}  // namespace tessera::dwellkit_misc
