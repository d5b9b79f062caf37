/*
 * Gives furniture its storage: the screen, the item list, the dig test, the logging and the locks.
 * handle_inventory runs during registration and fills the callbacks of the working definition;
 * install_owner_callbacks then wraps them for locked pieces. At run time the cell's metadata
 * carries the state they share: the "main" list, the "uidesc" screen, the owner and the key
 * secret. A lockable piece also registers a second, locked kind by going through register_ again.
 */
#include <optional>
#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_common {

namespace {

constexpr const char* CLOSE = "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]";
constexpr const char* FRAME_COLOURS =
    "bgcolor[#080808BB;true]listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]";

// The two frames: shelf screens seven high, tall screens with list rings.
struct Frame {
    // builtin_screen joins these strings in a fixed order around the storage list; rings may be
    // empty, as it is for SHELF.
    const char* size;
    const char* background;
    const char* hotbar;
    // The hotbar shows the player's slots 0 to 4, so these rows start at index 5: 8 by 3 cells
    // cover slots 5 to 28.
    const char* main_rows;
    const char* rings;
};
constexpr Frame SHELF{"size[10,7]", "background[5,5;1,1;gui_formbg_shelf.png;true]",
                      "list[current_player;main;2.5,5.97;5,1;]",
                      "list[current_player;main;1,2.85;8,3;5]", ""};
constexpr Frame TALL{"size[10,9.1]", "background[5,5;1,1;gui_formbg_creative.png;true]",
                     "list[current_player;main;2.5,8.33;5,1;]",
                     "list[current_player;main;1,5.22;8,3;5]",
                     "listring[context;main]listring[current_player;main]"};

// slots  frame   storage list
const struct {
    // The cells drawn by a row's storage list must add up to slots, as in 8 by 3 for 24. The last
    // row needs two lists: 9 by 5 shows slots 0 to 44, and the column of five starts at index 45,
    // which makes 50.
    int slots;
    const Frame* frame;
    const char* storage;
} SCREENS[] = {
    {6, &SHELF, "list[context;main;2,0.8;6,1;]"},
    {8, &SHELF, "list[context;main;1,0.8;8,1;]"},
    {12, &SHELF, "list[context;main;2,0.3;6,2;]"},
    {16, &SHELF, "list[context;main;1,0.3;8,2;]"},
    {24, &TALL, "list[context;main;1,0.5;8,3;]"},
    {32, &TALL, "list[context;main;1,0;8,4;]"},
    // Nine columns of five rows and a tenth column under the close button, clear of the
    // player's rows.
    {50, &TALL, "list[context;main;0,0;9,5;]list[context;main;9,1.25;1,5;45]"},
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The stored screen with its block lists named by the cell, so that it works under a screen
// name of its own.
std::string screen_for_cell(const NodeMeta& meta, Pos pos) {
    std::string text = substitute_meta(
        meta.get_string("uidesc"), [&meta](std::string_view key) { return meta.get_string(key); });
    // "context" stands for the block whose screen was opened by the engine. A screen shown by name
    // has no such block, so the lists must name the cell. Two passes are needed because
    // "listring[context;" does not contain "list[context;".
    const std::string loc = PlayerActions::nodemeta_screen_name(pos);
    replace_all(text, "list[context;", "list[" + loc + ";");
    replace_all(text, "listring[context;", "listring[" + loc + ";");
    return text;
}

bool main_is_empty(const World& w, Pos pos) {
    const NodeMeta* meta = w.find_meta(pos);
    // A cell without metadata counts as empty, so it does not block digging.
    return !meta || meta->inventory().is_empty("main");
}

std::string meta_string(const World& w, Pos pos, std::string_view key) {
    // Looks the metadata up without creating it; a cell that has none answers with an empty
    // string.
    const NodeMeta* meta = w.find_meta(pos);
    return meta ? meta->get_string(key) : std::string();
}

}  // namespace

std::optional<std::string> Dwellkit::builtin_screen(int slots, const default_::Default& d) {
    // Four slots use the general look of the default package and a single 8 by 4 player grid
    // instead of a Frame.
    if (slots == 4)
        return "size[8,6]" + d.gui_bg + d.gui_bg_img + d.gui_slots +
               "list[context;main;2,0;4,1;]list[current_player;main;0,2;8,4;]listring[]";
    for (const auto& row : SCREENS) {
        if (row.slots != slots) continue;
        const Frame& f = *row.frame;
        return std::string(f.size) + FRAME_COLOURS + f.background + row.storage + f.hotbar +
               f.main_rows + f.rings + CLOSE;
    }
    // A size without a row gives nothing, which handle_inventory turns into a registration error
    // unless the piece brings its own screen.
    return std::nullopt;
}

void Dwellkit::handle_inventory(const std::string& name, FurnitureDef& work,
                                const FurnitureDef& caller) {
    if (!work.inventory) return;
    // The copy keeps the settings readable below after the field is cleared.
    const InventoryDef inv = *work.inventory;
    work.inventory.reset();
    Server& s = server();

    // Without a size no list or screen is set up, but the dig test, the logging and the locking
    // below are still installed.
    if (inv.size) {
        const int size = *inv.size;
        std::string screen = inv.uidesc;
        // A piece's own screen wins for whatever size it has; the built-in table is asked only
        // when there is none.
        if (screen.empty()) {
            std::optional<std::string> builtin = builtin_screen(size, *default_);
            if (!builtin)
                throw RegistrationError(package_label(s.registry().current_package()) +
                                        ": piece dwellkit:" + name + " has " +
                                        std::to_string(size) +
                                        " storage slots, for which there is no built-in screen, "
                                        "and no screen of its own");
            screen = std::move(*builtin);
        }
        // The list and the screen exist before the piece's own on_construct runs, so that callback
        // can fill the one or change the other.
        work.on_construct = [&s, size, screen, next = std::move(work.on_construct)](Pos pos) {
            NodeMeta& meta = s.world().get_meta(pos);
            // A negative size becomes 0, since a plain cast to size_t would turn -1 into a huge
            // number.
            meta.inventory().set_size("main", size < 0 ? 0 : size_t(size));
            meta.set_string("uidesc", screen);
            if (next) next(pos);
        };
    }

    // By default a piece can be dug only while "main" is empty; a can_dig of the piece's own
    // replaces this test.
    if (!work.can_dig)
        work.can_dig = [&s](Pos pos, const ObjectRef&) { return main_is_empty(s.world(), pos); };

    // The three loggers only fill gaps: a piece that brings its own callback for an action gets no
    // log line from here.
    if (!work.on_metadata_inventory_move)
        work.on_metadata_inventory_move = [&s, name](Pos pos, const std::string&, int,
                                                     const std::string&, int, int,
                                                     const ObjectRef& player) {
            s.log().action(player.get_player_name() + " moves stuff in " + name + " at " +
                           pos_to_string(pos));
        };
    if (!work.on_metadata_inventory_put)
        work.on_metadata_inventory_put = [&s, name](Pos pos, const std::string&, int,
                                                    const ItemStack& stack,
                                                    const ObjectRef& player) {
            s.log().action(player.get_player_name() + " moves " + stack.name() + " to " + name +
                           " at " + pos_to_string(pos));
        };
    if (!work.on_metadata_inventory_take)
        work.on_metadata_inventory_take = [&s, name](Pos pos, const std::string&, int,
                                                     const ItemStack& stack,
                                                     const ObjectRef& player) {
            s.log().action(player.get_player_name() + " takes " + stack.name() + " from " + name +
                           " at " + pos_to_string(pos));
        };

    // This must come after the defaults above, because the owner's can_dig calls the earlier one
    // without checking that it is set.
    if (inv.locked) install_owner_callbacks(name, work);

    if (inv.lockable) {
        // The twin starts from the caller's definition, so it goes through register_ with none of
        // the callbacks added here.
        FurnitureDef twin = caller;
        twin.description =
            S("@1 (Locked)", {caller.description.empty() ? name : caller.description});
        InventoryDef locked = inv;
        locked.locked = true;
        // Clearing lockable ends the recursion: "cabinet" registers "cabinet_locked", which
        // registers no further twin.
        locked.lockable = false;
        twin.inventory = locked;
        // The twin is complete before the plain piece, whose own registration goes on when this
        // call returns.
        register_(name + "_locked", twin);
        s.crafting().register_shapeless("dwellkit:" + name + "_locked",
                                        {"dwellkit:" + name, "vuviv_irozudedo:padlock"});
    }
}

// Wraps the callbacks already present in work, so that the owner rules run first and the piece's
// own rules still apply after them. The lambdas capture name and kind by value because they
// outlive this call.
void Dwellkit::install_owner_callbacks(const std::string& name, FurnitureDef& work) {
    Server& s = server();
    default_::Default& d = *default_;
    const std::string kind = "dwellkit:" + name;

    // The label is the infotext if there is one, else the description. A twin described as
    // "Cabinet (Locked)" without an infotext, placed by ann, reads "Cabinet (Locked) (owned by
    // ann)".
    work.after_place_node = [this, &s, label = work.infotext.value_or(work.description),
                             next = std::move(work.after_place_node)](
                                Pos pos, const ObjectRef& placer, ItemStack& stack,
                                const PointedThing& pt) {
        const std::string owner = placer.get_player_name();
        NodeMeta& meta = s.world().get_meta(pos);
        meta.set_string("owner", owner);
        meta.set_string("infotext", S("@1 (owned by @2)", {label, owner}));
        // The owner is stored before the piece's own callback runs, so that callback can read it;
        // without one the answer is false.
        return next ? next(pos, placer, stack, pt) : false;
    };

    // Every storage action first asks the interaction check; a refusal is logged with the owner.
    auto refused = [&s, &d, name](Pos pos, const ObjectRef& player) {
        if (d.can_interact_with_node(player, pos)) return false;
        s.log().action(player.get_player_name() + " tried to access a " + name + " belonging to " +
                       meta_string(s.world(), pos, "owner") + " at " + pos_to_string(pos));
        return true;
    };
    // The result is the number of items that may move. A refusal gives 0 without asking the
    // piece's own callback; otherwise that callback decides, and without one the full count
    // passes.
    work.allow_metadata_inventory_move =
        [refused, own = std::move(work.allow_metadata_inventory_move)](
            Pos pos, const std::string& from, int fi, const std::string& to, int ti, int count,
            const ObjectRef& player) {
            if (refused(pos, player)) return 0;
            return own ? own(pos, from, fi, to, ti, count, player) : count;
        };
    work.allow_metadata_inventory_put = [refused,
                                         own = std::move(work.allow_metadata_inventory_put)](
                                            Pos pos, const std::string& list, int index,
                                            const ItemStack& stack, const ObjectRef& player) {
        // Putting follows the same order as moving; with no callback of the piece's own, a stack
        // of 12 is allowed as 12.
        if (refused(pos, player)) return 0;
        return own ? own(pos, list, index, stack, player) : int(stack.count());
    };
    work.allow_metadata_inventory_take = [refused,
                                          own = std::move(work.allow_metadata_inventory_take)](
                                             Pos pos, const std::string& list, int index,
                                             const ItemStack& stack, const ObjectRef& player) {
        if (refused(pos, player)) return 0;
        return own ? own(pos, list, index, stack, player) : int(stack.count());
    };

    // Both tests must hold, so even the owner cannot dig the piece while the earlier can_dig, by
    // default the empty test, says no.
    work.can_dig = [&d, base = std::move(work.can_dig)](Pos pos, const ObjectRef& player) {
        return d.can_interact_with_node(player, pos) && base(pos, player);
    };

    // The key callbacks answer only while the cell still holds this piece.
    work.on_key_use = [&s, kind](Pos pos, const ObjectRef& player) {
        World& w = s.world();
        if (w.get_node(pos).name != kind) return;
        // The secret comes from the item in the player's hand, and it must equal the one stored in
        // the cell.
        const std::string secret = default_::key_secret(player.get_wielded_item());
        const NodeMeta* meta = w.find_meta(pos);
        // An item without a secret is turned away before the comparison, so it cannot match a cell
        // whose stored secret is empty as well.
        if (secret.empty() || !meta || meta->get_string("key_lock_secret") != secret) return;
        s.screens().show(player.get_player_name(), kind + "_locked", screen_for_cell(*meta, pos));
    };
    work.on_skeleton_key_use = [&s, kind](
                                   Pos pos, const ObjectRef& player,
                                   const std::string& newsecret) -> std::optional<KeyLockInfo> {
        // Another kind in the cell means there is no lock to answer for, and the caller gets
        // nothing.
        if (s.world().get_node(pos).name != kind) return std::nullopt;
        return default_::answer_skeleton_key(s, pos, player, newsecret,
                                             meta_string(s.world(), pos, "description"));
    };
}

}  // namespace tessera::dwellkit_common
