/*
 * Registers a small trash can, which is plain furniture, and a green one that exists as a closed
 * and an open block. Punching the green can switches between the two, and only the open one has an
 * inventory and a screen. Items put into it stay until the Empty Trash button clears the list or a
 * punch closes the can, which discards them as well.
 */
#include "mods/dwellkit_modpack/dwellkit_trash_cans/dwellkit_trash_cans.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_trash_cans {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

constexpr const char* CLOSED = "dwellkit:trash_can_green";
constexpr const char* OPEN = "dwellkit:trash_can_green_open";
// Has to match the 3 by 3 list in the screen text, and is used both to create the inventory and to
// empty it.
constexpr int SLOTS = 9;

// Punching either state sets the other with the same orientation byte; setting a block (not
// swapping it) drops the open can's metadata, and with it everything in the can.
auto set_on_punch(World& w, const char* other) {
    return [&w, other](Pos pos, const Node& node, const ObjectRef&, const PointedThing&) {
        w.set_node(pos, Node{other, 0, node.param2});
    };
}

}  // namespace

// The button's name, "empty", is the field the open can looks for. The player's inventory is shown
// in two parts: five slots from the start, then 24 from index 5, so no slot appears twice.
std::string DwellkitTrashCans::open_can_screen() const {
    const default_::Default& d = game().get<default_::Default>();
    return "size[10,9.1]" + d.gui_bg + d.gui_bg_img + d.gui_slots +
           "button[3.5,3.8;3,1;empty;Empty Trash]"
           "list[context;main;3.5,0.5;3,3;]"
           "bgcolor[#080808BB;true]"
           "listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
           "background[5,5;1,1;gui_formbg_trashcan.png;true]"
           "list[current_player;main;2.5,8.33;5,1;]"
           "list[current_player;main;1,5.2;8,3;5]"
           "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]"
           "listring[]";
}

void DwellkitTrashCans::load() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();
    World& w = s.world();

    FurnitureDef small;
    small.description = S("Small Trash Can");
    small.mesh = "dwellkit_trash_can.obj";
    small.tiles = {Tile("dwellkit_trash_can.png")};
    small.groups = {{"snappy", 3}};
    small.selection_box = NodeboxMakers::fixed_shape({{-0.25, -0.5, -0.25, 0.25, 0.125, 0.25}});
    small.collision_box = small.selection_box;
    dk.register_("trash_can", small);

    // Green with an alpha byte of 0 (ARGB 0x00006000), written as #RRGGBBAA.
    Tile plastic("dwellkit_generic_plastic.png");
    plastic.color = "#00600000";
    FurnitureDef closed;
    closed.description = S("Green Trash Can");
    closed.mesh = "dwellkit_trash_can_green.obj";
    closed.tiles = {plastic};
    closed.groups = {{"snappy", 3}};
    closed.selection_box = NodeboxMakers::fixed_shape({{-0.35, -0.5, -0.35, 0.35, 0.4, 0.35}});
    closed.collision_box = closed.selection_box;
    closed.on_punch = set_on_punch(w, OPEN);
    dk.register_("trash_can_green", closed);

    // Starts as a copy, so material, boxes and sounds stay equal to the closed can. Whatever
    // differs must be set after this line, the punch callback above all: the copied one leads to
    // the open state.
    FurnitureDef open = closed;
    open.description.clear();
    open.mesh = "dwellkit_trash_can_green_open.obj";
    open.groups["not_in_creative_inventory"] = 1;
    // Digging an open can gives the closed one, so the open state does not reach a player's
    // inventory this way.
    open.drop = DropSpec::item(CLOSED);
    open.infotext = S("Trash Can");
    open.inventory = dwellkit_common::InventoryDef{.size = SLOTS, .uidesc = open_can_screen()};
    open.on_punch = set_on_punch(w, CLOSED);
    open.on_receive_fields = [&s, &w](Pos pos, const std::string&, const Fields& fields,
                                      const ObjectRef& sender) {
        // Other events of the screen, such as its quit button, arrive here too and must leave the
        // contents alone.
        if (!fields.count("empty")) return;
        // Nine empty stacks replace the contents, so the list keeps its size.
        w.get_meta(pos).inventory().set_list("main", std::vector<ItemStack>(SLOTS));
        SoundParams sp;
        // The sound is addressed to the player who pressed the button, not to everyone near the
        // can.
        sp.to_player = sender.get_player_name();
        sp.gain = 1.0;
        s.sounds().play(SimpleSound{.name = "dwellkit_trash_all"}, sp, true);
    };
    dk.register_("trash_can_green_open", open);

    Crafting& c = s.crafting();
    const std::string steel = "default:steel_ingot", wire = "vuviv_irozudedo:steel_wire";
    const std::string sheet = "vuviv_irozudedo:plastic_sheet";
    // Two wires and three steel ingots make three small cans. The green can takes seven plastic
    // sheets around one green dye and comes out closed.
    c.register_shaped("dwellkit:trash_can 3", {{wire, "", wire}, {steel, steel, steel}});
    c.register_shaped(CLOSED,
                      {{sheet, "", sheet}, {sheet, "dye:green", sheet}, {sheet, sheet, sheet}});
}

}  // namespace tessera::dwellkit_trash_cans
