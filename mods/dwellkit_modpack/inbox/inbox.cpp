/*
 * Registers the mailbox block with its recipe and builds its two screens. Placing writes the
 * "owner" string and the two lists into the cell's metadata, and the later callbacks decide from
 * these. A click picks the screen through passes_owner_test, and taking asks the same test again,
 * so an owner's screen left open grants nothing by itself. A delivery takes two steps: the allow
 * callback checks that "main" has room, then the put callback moves the stack there from "drop".
 */
#include "mods/dwellkit_modpack/inbox/inbox.h"

#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::inbox {

namespace {

// The parts both screens share around the mailbox's own list.
std::string framed(const std::string& mailbox_list) {
    // The player's first list shows slots 0 to 4 and the second starts at index 5 with 24 more, so
    // no slot appears twice. The listring pairs the player's list with "main" on the drop screen
    // too; whether such a move succeeds is up to the put and take callbacks.
    return "size[10,9.1]"
           "bgcolor[#080808BB;true]"
           "listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
           "background[5,5;1,1;gui_formbg_creative.png;true]" +
           mailbox_list +
           "list[current_player;main;2.5,8.33;5,1;]"
           "list[current_player;main;1,5.22;8,3;5]"
           "listring[context;main]"
           "listring[current_player;main]"
           "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]";
}

// Pos{0, 0, 2} becomes "0,0,2", the form that follows "nodemeta:" in a list's location.
std::string cell_text(Pos pos) {
    return std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z);
}

}  // namespace

// The 8 by 4 grid shows 32 slots and must match the size given to "main" on placing.
std::string Inbox::get_inbox_uidesc(Pos pos) {
    return framed("list[nodemeta:" + cell_text(pos) + ";main;1,0;8,4;]");
}

std::string Inbox::get_inbox_insert_uidesc(Pos pos) {
    return framed("list[nodemeta:" + cell_text(pos) + ";drop;4.5,2;1,1;]");
}

// A matching name is enough by itself; the privilege counts only together with the key. An empty
// owner matches no name, but a bypass holder still passes on an ownerless box. The key is read at
// the time of the call, so the same player can pass once and fail a moment later.
bool Inbox::passes_owner_test(Pos pos, const ObjectRef& player) {
    if (!player.is_player()) return false;
    const std::string name = player.get_player_name();
    const NodeMeta* meta = server().world().find_meta(pos);
    const std::string owner = meta ? meta->get_string("owner") : "";
    if (!owner.empty() && name == owner) return true;
    return server().players().has_priv(name, "protection_bypass") &&
           player.get_player_control().aux1;
}

void Inbox::load() {
    Server& s = server();
    NodeDef d;
    d.name = MAILBOX;
    d.description = S("Mailbox");
    d.drawtype = "mesh";
    d.mesh = "inbox_mailbox.obj";
    d.tiles = {Tile("inbox_red_metal.png"), Tile("inbox_white_metal.png"),
               Tile("inbox_grey_metal.png")};
    d.inventory_image = "mailbox_inv.png";
    d.selection_box.type = "fixed";
    // 10/16 wide, full depth, and 10/16 high: from the floor at -8/16 up to 2/16 above the centre.
    d.selection_box.fixed = {{-5.0 / 16, -0.5, -0.5, 5.0 / 16, 2.0 / 16, 0.5}};
    d.collision_box = d.selection_box;
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    d.sounds = default_::node_sound_wood_defaults();
    d.on_rotate = &screwdriver::Screwdriver::rotate_simple;

    // The owner and the lists come with a placing player only.
    d.after_place_node = [this, &s](Pos pos, const ObjectRef& placer, ItemStack&,
                                    const PointedThing&) {
        const std::string owner = placer.get_player_name();
        NodeMeta& meta = s.world().get_meta(pos);
        // Nothing else here writes "owner", so the box stays with whoever placed it.
        meta.set_string("owner", owner);
        meta.set_string("infotext", S("@1's Mailbox", {owner}));
        meta.inventory().set_size("main", 32);
        meta.inventory().set_size("drop", 1);
        return false;
    };
    d.on_rightclick = [this, &s](Pos pos, const Node&, const ObjectRef& clicker, ItemStack held,
                                 const PointedThing&) -> std::optional<ItemStack> {
        if (clicker.is_player())
            s.screens().show(clicker.get_player_name(), SCREEN,
                             passes_owner_test(pos, clicker) ? get_inbox_uidesc(pos)
                                                             : get_inbox_insert_uidesc(pos));
        // The held stack goes back unchanged, so clicking with items in hand costs nothing.
        return held;
    };
    // An ownerless box (never placed by a player) is dug by nobody.
    d.can_dig = [&s](Pos pos, const ObjectRef& player) {
        // Compares the name directly instead of calling passes_owner_test, so a bypass holder
        // cannot dig the box. It must also be empty, or the mail would go with the block.
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta || !player.is_player()) return false;
        const std::string owner = meta->get_string("owner");
        return !owner.empty() && player.get_player_name() == owner &&
               meta->inventory().is_empty("main");
    };
    // A drop that "main" takes whole goes through (-1: taken from the player, kept nowhere);
    // anything else stays with the player.
    d.allow_metadata_inventory_put = [&s](Pos pos, const std::string& list, int,
                                          const ItemStack& stack, const ObjectRef&) {
        // Direct puts into "main" are refused for the owner as well; the drop slot is the only way
        // in.
        if (list != "drop") return 0;
        const NodeMeta* meta = s.world().find_meta(pos);
        return meta && meta->inventory().room_for_item("main", stack) ? -1 : 0;
    };
    d.on_metadata_inventory_put = [&s](Pos pos, const std::string& list, int index,
                                       const ItemStack& stack, const ObjectRef&) {
        if (list != "drop") return;
        NodeMeta& meta = s.world().get_meta(pos);
        Inventory& inv = meta.inventory();
        // Checked again before the slot is cleared: add_item's leftover is not looked at, so a
        // stack that did not fit would be partly lost.
        if (!inv.room_for_item("main", stack)) return;
        inv.set_stack("drop", index, ItemStack());
        inv.add_item("main", stack);
    };
    d.allow_metadata_inventory_take = [this](Pos pos, const std::string&, int,
                                             const ItemStack& stack, const ObjectRef& player) {
        // The list's name plays no part, so the test guards "drop" as well as "main". Whoever
        // passes may take up to the whole stack.
        return passes_owner_test(pos, player) ? static_cast<int>(stack.count()) : 0;
    };
    // Moves inside the box are refused for everybody, the owner included.
    d.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int,
                                         int, const ObjectRef&) { return 0; };
    s.registry().register_node(std::move(d));

    const std::string steel = "default:steel_ingot";
    // Six steel ingots make one mailbox. The constant is used because `d` has been moved from by
    // now.
    s.crafting().register_shaped(MAILBOX,
                                 {{"", steel, ""}, {steel, "", steel}, {steel, steel, steel}});
}

}  // namespace tessera::inbox
