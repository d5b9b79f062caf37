/*
 * Registers household electronics: simple pieces from a table, a wall-mounted projection screen, a
 * large speaker that opens and closes, three craft items and the recipes joining them. The table
 * rows are turned into furniture definitions by one loop, where unset columns leave the
 * definition's defaults alone. The two speaker kinds name each other in their right-click handlers
 * and share one swap helper. The recipes build on each other: integrated parts and speaker drivers
 * are made first and then go into the larger devices.
 */
#include "mods/dwellkit_modpack/dwellkit_electronics/dwellkit_electronics.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_electronics {

namespace {

// A sixteenth of a block. Boxes are measured from the block's centre, so -8 * S16 is -0.5, the
// bottom face, and 3 * S16 is 0.1875.
constexpr double S16 = 1.0 / 16;

// One row of the table in register_pieces. Mesh, boxes, selection and inventory image may be left
// out, and the loop then does not touch the matching field.
struct PieceRow {
    const char* name;  // after "dwellkit:"
    const char* description;
    const char* mesh;        // nullptr: the boxes, or a full block without them
    std::vector<Box> boxes;  // the drawn shape
    std::vector<Tile> tiles;
    std::optional<Box> selection;  // none: the drawn shape
    const char* inventory_image;   // nullptr: none
    bool walk_through;
    int light;
};

// The right face shows the left face's image mirrored.
std::vector<Tile> six_faces(const std::string& word, bool animated_front = false) {
    // The word fills in the image names: "stereo" gives "dwellkit_stereo_top.png" and so on. The
    // tiles are returned as top, bottom, right, left, back, front, so the order of the list
    // matters.
    const std::string p = "dwellkit_" + word + "_";
    Tile front(p + (animated_front ? "front_animated.png" : "front.png"));
    // Just the front can be animated. Its image is cut into frames of 16 by 16 pixels, so an
    // animated front needs a strip of such frames.
    if (animated_front) {
        front.animation_frame_width = 16;
        front.animation_frame_height = 16;
        front.animation_length = 80;
    }
    return {p + "top.png",  p + "bottom.png", p + "left.png^[transformFX",
            p + "left.png", p + "back.png",   front};
}

// Either state of the large speaker turns into the other, keeping the orientation byte.
std::optional<ItemStack> swap_to(Server& s, Pos pos, const Node& node, const std::string& other) {
    // Swaps the kind without placing a new block. The empty result has the handlers' return type,
    // so both can return this call directly.
    s.world().swap_node(pos, Node{other, node.param1, node.param2});
    return std::nullopt;
}

}  // namespace

// Runs the three registration steps in turn: the plain pieces, the speaker pair, then the craft
// items with the recipes that use them.
void DwellkitElectronics::load() {
    register_pieces();
    register_speakers();
    register_items_and_recipes();
}

void DwellkitElectronics::register_pieces() {
    // The common package must be part of the game, since its register_ takes the short names used
    // here, without "dwellkit:".
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;
    const std::string dvd = "dwellkit_dvdvcr_";
    // One below the brightest level; the television is the row that uses it.
    const int lit = default_::Default::LIGHT_MAX - 1;
    // clang-format off
    const PieceRow rows[] = {
        // name          description               mesh                           boxes
        //   tiles
        //   selection                                           inventory image                 walk   light
        {"speaker_small", "Small Surround Speaker", "dwellkit_speaker_small.obj", {},
           {"dwellkit_speaker_sides.png", "dwellkit_speaker_front.png"},
           Box{-3 * S16, -8 * S16, 1 * S16, 3 * S16, -2 * S16, 7 * S16}, nullptr,                   true,  0},
        {"stereo",        "Stereo Receiver",        nullptr,                       {},
           six_faces("stereo"),
           std::nullopt,                                         nullptr,                         false, 0},
        {"television",    "Small CRT Television",   nullptr,                       {},
           six_faces("television", true),
           std::nullopt,                                         nullptr,                         false, lit},
        {"dvd_vcr",       "DVD and VCR",            nullptr,                       {{-0.3125, -0.5, -0.25, 0.3125, -0.375, 0.1875}, {-0.25, -0.5, -0.25, 0.25, -0.1875, 0.125}},
           {dvd + "top.png", dvd + "bottom.png", dvd + "sides.png", dvd + "sides.png^[transformFX", dvd + "back.png", dvd + "front.png"},
           std::nullopt,                                         "dwellkit_dvdvcr_inv.png",       false, 0},
        {"telephone",     "Telephone",              "dwellkit_telephone.obj",      {},
           {"dwellkit_telephone_dial.png", "dwellkit_telephone_base.png", "dwellkit_telephone_handset.png", "dwellkit_telephone_cord.png"},
           Box{-0.25, -0.5, -0.1875, 0.25, -0.21, 0.15},         "dwellkit_telephone_inv.png",    true,  0},
    };
    // clang-format on
    for (const PieceRow& row : rows) {
        // A new definition for each row, so a mesh, box or image set for one piece cannot carry
        // over to the next.
        dwellkit_common::FurnitureDef def;
        def.description = S(row.description);
        // A null mesh is skipped. The stereo and the television have neither mesh nor boxes, so
        // they stay full blocks.
        if (row.mesh) def.mesh = row.mesh;
        if (!row.boxes.empty()) def.node_box = fixed(row.boxes);
        def.tiles = row.tiles;
        // Given for the two mesh pieces, whose outline cannot be taken from boxes; the small
        // speaker's box runs from x -0.1875 to 0.1875.
        if (row.selection) def.selection_box = fixed({*row.selection});
        if (row.inventory_image) def.inventory_image = row.inventory_image;
        // The table says whether a player can pass through, the definition whether the piece
        // blocks, hence the negation.
        def.walkable = !row.walk_through;
        def.groups = {{"snappy", 3}};
        def.sounds = default_::node_sound_wood_defaults();
        def.light_source = row.light;
        dk.register_(row.name, def);
    }

    // Drawn flat on the face it is fixed to.
    dwellkit_common::FurnitureDef screen;
    screen.description = S("Projection Screen Material");
    // The drawtype, the wallmounted orientation byte and the wallmounted selection box belong
    // together: the flat image and its outline both turn to the face stored in that byte.
    screen.drawtype = "signlike";
    screen.tiles = {"dwellkit_projection_screen.png"};
    screen.inventory_image = screen.wield_image = "dwellkit_projection_screen_inv.png";
    screen.paramtype2 = "wallmounted";
    screen.selection_box.type = "wallmounted";
    screen.walkable = false;
    screen.groups = {{"snappy", 3}};
    screen.sounds = default_::node_sound_leaves_defaults();
    dk.register_("projection_screen", screen);
}

void DwellkitElectronics::register_speakers() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // Full names, because the handlers write them into the world, while register_ below gets the
    // short forms.
    const std::string closed = "dwellkit:speaker", open = "dwellkit:speaker_open";

    dwellkit_common::FurnitureDef speaker;
    speaker.description = S("Large Stereo Speaker");
    speaker.mesh = "dwellkit_speaker_large.obj";
    speaker.tiles = {"dwellkit_speaker_sides.png", "dwellkit_speaker_front.png"};
    speaker.groups = {{"snappy", 3}};
    speaker.sounds = default_::node_sound_wood_defaults();
    // Copies the name into the handler, which runs long after this function's local strings are
    // gone. It swaps without checking protection or looking at the clicker.
    speaker.on_rightclick = [this, open](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                                         const PointedThing&) {
        return swap_to(server(), pos, node, open);
    };
    dk.register_("speaker", speaker);

    // Unlike other open states, the open speaker is a piece of its own when dug.
    dwellkit_common::FurnitureDef front_open;
    front_open.description = S("Large Stereo Speaker, open front");
    front_open.mesh = "dwellkit_speaker_large_open.obj";
    // A shared metal image tinted black for the last part of the mesh, so the open speaker needs
    // no extra texture.
    Tile metal("dwellkit_generic_metal.png");
    metal.color = dk.color_black;
    front_open.tiles = {"dwellkit_speaker_sides.png", "dwellkit_speaker_driver.png",
                        "dwellkit_speaker_open_front.png", metal};
    // Kept out of the creative inventory, where the closed speaker stands for both states.
    front_open.groups = {{"snappy", 3}, {"not_in_creative_inventory", 1}};
    front_open.sounds = default_::node_sound_wood_defaults();
    // The counterpart of the closed speaker's handler: two clicks bring back the first kind with
    // the same orientation byte.
    front_open.on_rightclick = [this, closed](Pos pos, const Node& node, const ObjectRef&,
                                              ItemStack, const PointedThing&) {
        return swap_to(server(), pos, node, closed);
    };
    dk.register_("speaker_open", front_open);
}

void DwellkitElectronics::register_items_and_recipes() {
    Registry& reg = server().registry();
    // clang-format off
    const struct { const char* name; const char* description; const char* image; } items[] = {
        {"vcr",            "VCR",            "dwellkit_vcr.png"},
        {"dvd_player",     "DVD Player",     "dwellkit_dvd_player.png"},
        {"speaker_driver", "Speaker driver", "dwellkit_speaker_driver_inv.png"},
    };
    // clang-format on
    for (const auto& row : items) {
        ItemDef item;
        // The leading colon belongs to the registration call: it goes with a name under
        // "dwellkit:" and not under this package's own name. Recipes use the name without it, as
        // in "dwellkit:vcr".
        item.name = std::string(":dwellkit:") + row.name;
        item.description = S(row.description);
        item.inventory_image = row.image;
        // The item is built anew in each pass, so it can be moved into the registry.
        reg.register_craftitem(std::move(item));
    }

    Crafting& c = server().crafting();
    // Short names for the ingredients, which also keep the recipe table readable. Two of them, ic
    // and driver, are results of recipes below as well as ingredients.
    const std::string plastic = "vuviv_irozudedo:plastic_sheet", steel = "default:steel_ingot",
                      motor = "vuviv_irozudedo:motor", ic = "vuviv_irozudedo:ic",
                      crystal = "vuviv_irozudedo:energy_crystal_simple",
                      driver = "dwellkit:speaker_driver", si = "vuviv_irozudedo:silicon",
                      glass = "default:glass", paper = "default:paper", iron = "default:iron_lump",
                      wire = "vuviv_irozudedo:copper_wire", wool = "wool:black",
                      wood = "group:wood";
    // clang-format off
    c.register_shaped("dwellkit:projection_screen 3", {{"", glass, ""}, {plastic, plastic, plastic}, {plastic, plastic, plastic}});
    // A number after the name is the amount made: three silicon and one copper ingot give four.
    // The television, stereo, VCR and DVD player recipes use this part.
    c.register_shaped(ic + " 4",                      {{si, si}, {si, "default:copper_ingot"}});
    c.register_shaped("dwellkit:television",          {{plastic, plastic, plastic}, {plastic, glass, plastic}, {ic, crystal, ic}});
    c.register_shaped("dwellkit:stereo",              {{plastic, plastic, plastic}, {plastic, ic, plastic}, {steel, ic, steel}});
    // One craft gives two drivers, just what a large speaker needs; the small speaker takes one
    // and the telephone two.
    c.register_shaped(driver + " 2",                  {{"", steel, ""}, {paper, wire, iron}, {"", steel, ""}});
    c.register_shaped("dwellkit:speaker_small",       {{wool, driver, wood}});
    c.register_shaped("dwellkit:speaker",             {{wool, driver, wood}, {wool, driver, wood}, {wool, wood, wood}});
    // Made in pairs like the DVD player, so one craft of each supplies two combined units.
    c.register_shaped("dwellkit:vcr 2",               {{ic, steel, plastic}, {iron, iron, iron}, {plastic, "", plastic}});
    c.register_shaped("dwellkit:dvd_player 2",        {{"", plastic, ""}, {"default:obsidian_glass", motor, motor}, {"default:mese_crystal_fragment", ic, crystal}});
    // Shapeless, so the two devices may lie in the grid in whatever arrangement.
    c.register_shapeless("dwellkit:dvd_vcr",          {"dwellkit:vcr", "dwellkit:dvd_player"});
    c.register_shaped("dwellkit:telephone",           {{driver, wire, driver}, {plastic, steel, plastic}, {steel, steel, steel}});
    // The projection screen is the one piece registered here as fuel.
    c.register_fuel("dwellkit:projection_screen", 30);
    // clang-format on
}

}  // namespace tessera::dwellkit_electronics
