/*
 * Registers the bookshelf and the wall signs, and supplies the screen and callbacks that 16-slot
 * shelf kinds share. A shelf's guards decide how many items may pass; after a change the notice
 * callbacks write the log and call the kind's update, which rebuilds the stored screen and info
 * text from the inventory. Signs keep their text in block metadata and check protection when the
 * dialog's fields arrive. The callbacks hold references to the server and the Default object, so
 * both must outlive the registered blocks.
 */
#include "mods/default/bookshelf_signs.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {
// Two rows of eight, matching the "8,2" in the screen text; the two must change together.
constexpr int SHELF_SLOTS = 16;
// Upper left corner of the slot grid. The list and the images over empty slots both start here,
// which keeps them aligned.
constexpr double SHELF_X = 1, SHELF_Y = 0.6;
}  // namespace

std::string shelf_uidesc(const Inventory& inv, std::string_view list, std::string_view slot_image) {
    std::string l(list);
    std::string desc = frame_head(10, 7, FORMBG_SHELF) + "list[context;" + l + ";" +
                       screen_xy(SHELF_X, SHELF_Y) + ";8,2;]" + player_main_rows(1, 2.75, 1, 5.9) +
                       "listring[context;" + l + "]listring[current_player;main]" +
                       frame_close_button(10);
    const InventoryList* slots = inv.find_list(list);
    // Slots are numbered row by row. Slot 10 is column 2 of row 1, so its image lands at x = 1 + 2
    // = 3 and y = 0.6 + 1 = 1.6. The images become part of the text, so the screen has to be
    // rebuilt whenever a slot fills or empties.
    for (int i = 0; i < SHELF_SLOTS; ++i) {
        if (slots && !slots->get_stack(static_cast<size_t>(i)).empty()) continue;
        desc += "image[" + screen_xy(SHELF_X + i % 8, SHELF_Y + i / 8) + ";1,1;";
        desc += slot_image;
        desc += "]";
    }
    return desc;
}

namespace {

// A cell the protection query refuses records a violation and refuses.
bool shelf_access_allowed(Server& server, Pos pos, const ObjectRef& player) {
    const std::string name = player.get_player_name();
    if (!server.routines().is_protected(pos, name)) return true;
    server.routines().record_protection_violation(pos, name);
    return false;
}

}  // namespace

void set_shelf_rules(Default& d, NodeDef& def, ShelfRules rules) {
    Server& s = d.server();
    // One constant copy of the rules is shared by the callbacks that need it and lives as long as
    // they do, so the caller's struct may go away after registration.
    auto r = std::make_shared<const ShelfRules>(std::move(rules));
    // A block without metadata counts as empty and may be dug. The player is not looked at here;
    // this check is about the contents alone.
    def.can_dig = [&s, r](Pos pos, const ObjectRef&) {
        const NodeMeta* meta = s.world().find_meta(pos);
        return !meta || meta->inventory().is_empty(r->list);
    };
    // The result is the number of items let in. A stack of 5 from the accepted group gives 5, a
    // stack outside the group gives 0, and so does a refused player. Protection is checked first,
    // so a refused player is recorded even for an item that would not fit.
    def.allow_metadata_inventory_put = [&s, r](Pos pos, const std::string&, int,
                                               const ItemStack& stack, const ObjectRef& player) {
        if (!shelf_access_allowed(s, pos, player)) return 0;
        return s.registry().item_group(stack.name(), r->accepts) != 0
                   ? static_cast<int>(stack.count())
                   : 0;
    };
    def.allow_metadata_inventory_take = [&s](Pos pos, const std::string&, int,
                                             const ItemStack& stack, const ObjectRef& player) {
        return shelf_access_allowed(s, pos, player) ? static_cast<int>(stack.count()) : 0;
    };
    // No group check is needed for a move: the item passed the put check when it entered the
    // shelf.
    def.allow_metadata_inventory_move = [&s](Pos pos, const std::string&, int, const std::string&,
                                             int, int count, const ObjectRef& player) {
        return shelf_access_allowed(s, pos, player) ? count : 0;
    };
    // The verbs bring their own spaces, since the parts are joined as they are: player name, "
    // puts stuff to ", "bookshelf", " at " and the position. The update runs last and sees the
    // inventory after the change.
    auto notice = [&s, r](const std::string& verb, Pos pos, const ObjectRef& player) {
        s.log().action(player.get_player_name() + verb + r->where + " at " + pos_to_string(pos));
        r->update(pos);
    };
    def.on_metadata_inventory_move = [notice, r](Pos pos, const std::string&, int,
                                                 const std::string&, int, int,
                                                 const ObjectRef& player) {
        notice(r->moves_verb, pos, player);
    };
    def.on_metadata_inventory_put = [notice, r](Pos pos, const std::string&, int, const ItemStack&,
                                                const ObjectRef& player) {
        notice(r->puts_verb, pos, player);
    };
    def.on_metadata_inventory_take = [notice, r](Pos pos, const std::string&, int,
                                                 const ItemStack&, const ObjectRef& player) {
        notice(r->takes_verb, pos, player);
    };
    // The block's name is copied at this point, so `def.name` must be set before set_shelf_rules
    // is called; otherwise the blast would drop an item without a name.
    def.on_blast = [&d, r, self = def.name](Pos pos, double) {
        std::vector<ItemStack> drops;
        // The contents are collected by position, so this has to happen before the block is
        // removed.
        d.get_inventory_drops(pos, r->list, drops);
        drops.emplace_back(self);
        d.server().world().remove_node(pos);
        return drops;
    };
}

namespace {

// Rebuilds the shelf's screen and its info text.
void update_bookshelf(Default& d, Pos pos) {
    NodeMeta& meta = d.server().world().get_meta(pos);
    const Inventory& inv = meta.inventory();
    uint32_t written = 0, empty = 0;
    // Counts books, not slots: a stack of 3 without a "text" field adds 3 to `empty`, and a single
    // book that has the field adds 1 to `written`.
    for (const ItemStack& stack : inv.get_list("books")) {
        if (stack.empty()) continue;
        (stack.meta().contains("text") ? written : empty) += stack.count();
    }
    meta.set_string("uidesc", shelf_uidesc(inv, "books", "default_bookshelf_slot.png"));
    if (written == 0 && empty == 0) {
        meta.set_string("infotext", d.get_translator("Empty Bookshelf"));
    } else {
        meta.set_string("infotext",
                        d.get_translator("Bookshelf (@1 written, @2 empty books)",
                                         {std::to_string(written), std::to_string(empty)}));
    }
}

void register_bookshelf(Default& d) {
    Server& s = d.server();
    NodeDef def;
    def.name = "default:bookshelf";
    def.description = d.get_translator("Bookshelf");
    def.tiles = {"default_wood.png", "default_wood.png", "default_wood.png",
                 "default_wood.png", "default_bookshelf.png", "default_bookshelf.png"};
    def.paramtype2 = "facedir";
    def.is_ground_content = false;
    def.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    def.sounds = node_sound_wood_defaults();

    def.on_construct = [&d](Pos pos) {
        // The list must get its size before the update, which reads "books" and draws the screen
        // from it.
        d.server().world().get_meta(pos).inventory().set_size("books", SHELF_SLOTS);
        update_bookshelf(d, pos);
    };
    // The values follow the field order of ShelfRules: list, group, log words, three verbs,
    // update. Four of the strings go only into the log, so a swap among them would compile and
    // show up there alone.
    set_shelf_rules(d, def,
                    {"books", "book", "bookshelf", " moves stuff in ", " puts stuff to ",
                     " takes stuff from ", [&d](Pos pos) { update_bookshelf(d, pos); }});
    s.registry().register_node(std::move(def));
}

void register_sign(Default& d, const std::string& material, const std::string& description,
                   Groups groups, NodeSounds sounds) {
    Server& s = d.server();
    NodeDef def;
    // The material is part of the block name and of both texture names: "steel" gives
    // default:sign_wall_steel, default_sign_wall_steel.png and default_sign_steel.png. The alias
    // default:sign_wall points at the "wood" name, so that one must stay.
    def.name = "default:sign_wall_" + material;
    def.description = description;
    def.drawtype = "nodebox";
    def.tiles = {"default_sign_wall_" + material + ".png"};
    def.inventory_image = "default_sign_" + material + ".png";
    def.wield_image = def.inventory_image;
    def.paramtype = "light";
    def.paramtype2 = "wallmounted";
    def.sunlight_propagates = true;
    def.is_ground_content = false;
    def.walkable = false;
    def.legacy_wallmounted = true;
    // One sixteenth of a block. The sign is a plate of 14 by 10 sixteenths, one sixteenth thick,
    // lying against its face: on a ceiling it spans y from 7/16 = 0.4375 to 0.5.
    constexpr double u = 1.0 / 16;
    def.node_box.type = "wallmounted";
    def.node_box.wall_top = {{-7 * u, 7 * u, -5 * u, 7 * u, 8 * u, 5 * u}};
    def.node_box.wall_bottom = {{-7 * u, -8 * u, -5 * u, 7 * u, -7 * u, 5 * u}};
    def.node_box.wall_side = {{-8 * u, -5 * u, -7 * u, -7 * u, 5 * u, 7 * u}};
    def.groups = std::move(groups);
    def.sounds = std::move(sounds);

    // The platform's one-field dialog, whose value it fills from the block's "text".
    def.on_construct = [&s](Pos pos) {
        s.world().get_meta(pos).set_string("uidesc", "field[text;;${text}]");
    };
    def.on_receive_fields = [&d](Pos pos, const std::string&, const Fields& fields,
                                 const ObjectRef& sender) {
        Server& srv = d.server();
        const std::string name = sender.get_player_name();
        // Protection is checked when the text arrives, not when the dialog opens, so a refused
        // player can see the dialog but not change the sign.
        if (srv.routines().is_protected(pos, name)) {
            srv.routines().record_protection_violation(pos, name);
            return;
        }
        // Fields can arrive without a "text" entry; the sign then keeps what it has.
        auto it = fields.find("text");
        if (it == fields.end()) return;
        const std::string& text = it->second;
        // The limit counts bytes, not characters: 512 bytes pass and 513 do not, and 300
        // characters of two bytes each make 600 and are refused. The old text stays in place.
        if (text.size() > SIGN_TEXT_MAX) {
            srv.chat().send_player(name, d.get_translator("Text too long"));
            return;
        }
        srv.log().action(name + " wrote \"" + text + "\" to the sign at " + pos_to_string(pos));
        NodeMeta& meta = srv.world().get_meta(pos);
        meta.set_string("text", text);
        // An empty text clears the info text too; otherwise pointing at the sign would show a bare
        // pair of quotes.
        meta.set_string("infotext", text.empty() ? std::string() : d.get_translator("\"@1\"", {text}));
    };
    s.registry().register_node(std::move(def));
}

}  // namespace

void load_bookshelf_signs(Default& d) {
    register_bookshelf(d);
    register_sign(d, "wood", d.get_translator("Wooden Sign"),
                  {{"choppy", 2}, {"attached_node", 1}, {"flammable", 2}, {"oddly_breakable_by_hand", 3}},
                  node_sound_wood_defaults());
    register_sign(d, "steel", d.get_translator("Steel Sign"), {{"cracky", 2}, {"attached_node", 1}},
                  node_sound_metal_defaults());
}

}  // namespace tessera::default_
