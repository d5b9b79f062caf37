/*
 * Registers chests, each as a closed and an open block kind, and swaps between the two as players
 * come and go. A right-click raises the lid, notes the player in `open_chests` and shows the
 * screen a moment later; quitting the screen or leaving the server drops the record, and the lid
 * goes down once no other record names that position. The functions in `d.chest` must be set
 * before the first chest is registered, because registration and the callbacks go through them.
 * Locked chests add owner and key checks on top of the same lid handling.
 */
#include "mods/default/chests.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// Must match the 8 by 4 list drawn by chest_uidesc.
constexpr int CHEST_SLOTS = 32;
constexpr double LID_DELAY = 0.2;
constexpr double LID_SOUND_GAIN = 0.3;
constexpr double LID_SOUND_RANGE = 10;
// Ties the two kinds together: the open kind's name is the closed name plus this suffix. Opening,
// closing and the reset on load all build or compare names with it.
constexpr std::string_view OPEN_SUFFIX = "_open";

void play_lid_sound(Server& s, const std::string& sound, Pos pos) {
    SoundParams params;
    params.pos = Vec3(pos);
    params.gain = LID_SOUND_GAIN;
    params.max_hear_distance = LID_SOUND_RANGE;
    s.sounds().play(SimpleSound{sound}, params, true);
}

// A chest without metadata holds nothing and counts as empty.
bool main_is_empty(Server& s, Pos pos) {
    const NodeMeta* meta = s.world().find_meta(pos);
    return !meta || meta->inventory().is_empty("main");
}

// Lid up (unless the block above is in the way), the screen 0.2 s later, and the record.
void open_chest(Default& d, Pos pos, const Node& node, const ObjectRef& clicker,
                const std::string& name, const std::string& sound_open,
                const std::string& sound_close) {
    Server& s = d.server();
    play_lid_sound(s, sound_open, pos);
    // A blocked lid only skips the swap: the sound, the screen and the record follow as usual. The
    // swap hands on param1 and param2, so the chest keeps its facing.
    if (!d.chest.chest_lid_obstructed(pos))
        s.world().swap_node(pos, Node{name + std::string(OPEN_SUFFIX), node.param1, node.param2});
    const std::string player = clicker.get_player_name();
    // The screen text is built now and moved out when the timer fires, which is why the lambda is
    // mutable. It keeps the player's name instead of a reference to the clicker, who may be gone
    // by then.
    s.env().after(LID_DELAY, [&s, player, desc = d.chest.get_chest_uidesc(pos)]() mutable {
        // A player who left meanwhile sees nothing.
        if (s.players().is_online(player))
            s.screens().show(player, "default:chest", std::move(desc));
    });
    // Written at once, not after the delay, so the chest already counts as held while the screen
    // is on its way. There is one record per player name, and it stores the closed kind's name
    // without the suffix.
    d.chest.open_chests[player] = OpenChest{pos, sound_close, name};
}

// The right-click of both kinds; a guarded chest does nothing for a player the access check
// refuses.
auto chest_rightclick(Default& d, const std::string& name, const ChestDef& chest, bool guarded) {
    // The name and sounds are copied into the callback, because the ChestDef belongs to the caller
    // and need not exist any more when somebody clicks.
    return [&d, guarded, name, open = chest.sound_open, close = chest.sound_close](
               Pos pos, const Node& node, const ObjectRef& clicker, ItemStack,
               const PointedThing&) -> std::optional<ItemStack> {
        if (!guarded || d.can_interact_with_node(clicker, pos))
            open_chest(d, pos, node, clicker, name, open, close);
        return std::nullopt;
    };
}

// The action lines of every chest kind.
void add_action_logs(Server& s, NodeDef& def) {
    def.on_metadata_inventory_move = [&s](Pos pos, const std::string&, int, const std::string&, int,
                                          int, const ObjectRef& player) {
        s.log().action(player.get_player_name() + " moves stuff in chest at " + pos_to_string(pos));
    };
    def.on_metadata_inventory_put = [&s](Pos pos, const std::string&, int, const ItemStack& stack,
                                         const ObjectRef& player) {
        s.log().action(player.get_player_name() + " moves " + stack.name() + " to chest at " +
                       pos_to_string(pos));
    };
    def.on_metadata_inventory_take = [&s](Pos pos, const std::string&, int, const ItemStack& stack,
                                          const ObjectRef& player) {
        s.log().action(player.get_player_name() + " takes " + stack.name() + " from chest at " +
                       pos_to_string(pos));
    };
}

// Sets no inventory guards, unlike the locked kind: access to a plain chest is not limited here,
// and digging asks only that it be empty.
void add_plain_callbacks(Default& d, NodeDef& def, const std::string& name, const ChestDef& chest) {
    Server& s = d.server();
    def.on_construct = [&d](Pos pos) {
        NodeMeta& meta = d.server().world().get_meta(pos);
        meta.set_string("infotext", d.get_translator("Chest"));
        meta.inventory().set_size("main", CHEST_SLOTS);
    };
    def.can_dig = [&s](Pos pos, const ObjectRef&) { return main_is_empty(s, pos); };
    def.on_rightclick = chest_rightclick(d, name, chest, false);
    // Contents are gathered before the block is removed. `name` has no leading colon, so the last
    // drop is the closed chest as an item.
    def.on_blast = [&d, name](Pos pos, double) {
        std::vector<ItemStack> drops;
        d.get_inventory_drops(pos, "main", drops);
        drops.emplace_back(name);
        d.server().world().remove_node(pos);
        return drops;
    };
}

void add_locked_callbacks(Default& d, NodeDef& def, const std::string& name,
                          const ChestDef& chest) {
    Server& s = d.server();
    // The owner starts empty and is filled in by after_place_node. Until then
    // can_interact_with_node treats the chest as unowned and lets any player in.
    def.on_construct = [&d](Pos pos) {
        NodeMeta& meta = d.server().world().get_meta(pos);
        meta.set_string("infotext", d.get_translator("Locked Chest"));
        meta.set_string("owner", "");
        meta.inventory().set_size("main", CHEST_SLOTS);
    };
    // A placer that is not a player leaves the owner empty and the info text as construction set
    // it.
    def.after_place_node = [&d](Pos pos, const ObjectRef& placer, ItemStack&, const PointedThing&) {
        if (!placer.is_player()) return false;
        const std::string owner = placer.get_player_name();
        NodeMeta& meta = d.server().world().get_meta(pos);
        meta.set_string("owner", owner);
        meta.set_string("infotext", d.get_translator("Locked Chest (owned by @1)", {owner}));
        return false;
    };
    // Both conditions must hold, so even the owner has to clear the chest before digging it.
    def.can_dig = [&d, &s](Pos pos, const ObjectRef& player) {
        return main_is_empty(s, pos) && d.can_interact_with_node(player, pos);
    };
    // These guards ask again for each action instead of relying on the screen having been opened.
    // A player who got in with a key must therefore still be wielding it when items are moved; the
    // result is the full count or 0.
    def.allow_metadata_inventory_move = [&d](Pos pos, const std::string&, int, const std::string&,
                                             int, int count, const ObjectRef& player) {
        return d.can_interact_with_node(player, pos) ? count : 0;
    };
    def.allow_metadata_inventory_put = [&d](Pos pos, const std::string&, int,
                                            const ItemStack& stack, const ObjectRef& player) {
        return d.can_interact_with_node(player, pos) ? static_cast<int>(stack.count()) : 0;
    };
    def.allow_metadata_inventory_take = [&d](Pos pos, const std::string&, int,
                                             const ItemStack& stack, const ObjectRef& player) {
        return d.can_interact_with_node(player, pos) ? static_cast<int>(stack.count()) : 0;
    };
    def.on_rightclick = chest_rightclick(d, name, chest, true);
    // The lock holds against explosions too: the chest and its contents stay.
    def.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    // Opens the screen by secret alone, without asking for the owner. It raises no lid and makes
    // no record, and it uses its own screen name, so the quit handler for "default:chest" leaves
    // it alone.
    def.on_key_use = [&d](Pos pos, const ObjectRef& player) {
        Server& srv = d.server();
        const std::string secret = key_secret(player.get_wielded_item());
        if (secret.empty()) return;
        const NodeMeta* meta = srv.world().find_meta(pos);
        const std::string lock = meta ? meta->get_string("key_lock_secret") : std::string();
        if (lock.empty() || lock != secret) return;
        srv.screens().show(player.get_player_name(), "default:chest_locked",
                           d.chest.get_chest_uidesc(pos));
    };
    // Making a key is left to answer_skeleton_key, which reuses a secret the chest already has and
    // sends the refusal text to anyone but the owner.
    def.on_skeleton_key_use = [&d](Pos pos, const ObjectRef& player, const std::string& newsecret) {
        return answer_skeleton_key(d.server(), pos, player, newsecret,
                                   d.get_translator("a locked chest"),
                                   d.get_translator("You do not own this chest."));
    };
}

// Older chests kept their items in a list "default:chest" and stored their screen.
void register_upgrade(Default& d, const std::string& name) {
    LoadAction lbm;
    // The name must start with "default:", whose 8 characters are cut off: "default:chest_locked"
    // becomes "default:upgrade_chest_locked_v2". A name shorter than that would make substr throw.
    lbm.name = "default:upgrade_" + name.substr(std::string_view("default:").size()) + "_v2";
    lbm.label = "update chests to opening chests";
    lbm.nodenames = {name};
    lbm.action = [&d](Pos pos, const Node&, double) {
        NodeMeta& meta = d.server().world().get_meta(pos);
        // The stored screen is cleared even when there is no old list to move.
        meta.set_string("uidesc", "");
        Inventory& inv = meta.inventory();
        const InventoryList* old = inv.find_list("default:chest");
        if (!old) return;
        // The stacks are copied before any list is resized, so the move does not depend on `old`
        // staying valid while the inventory changes.
        const std::vector<ItemStack> stacks = old->stacks();
        inv.set_size("main", CHEST_SLOTS);
        for (size_t i = 0; i < stacks.size() && i < CHEST_SLOTS; ++i)
            inv.set_stack("main", i, stacks[i]);
        // Shrinking the old list to nothing comes last, after its stacks were copied over.
        inv.set_size("default:chest", 0);
    };
    d.server().env().register_lbm(std::move(lbm));
}

// Records live in memory only, so a lid left up when the server stopped would stay up (and
// the chest undiggable); on load, a lid that nobody holds open goes down.
void register_lid_reset(Default& d, const std::string& name) {
    LoadAction lbm;
    lbm.name = name + "_lid_reset";
    lbm.label = "close chest lids nobody holds open";
    lbm.nodenames = {name + std::string(OPEN_SUFFIX)};
    lbm.run_at_every_load = true;
    lbm.action = [&d, name](Pos pos, const Node& node, double) {
        // A chest can be loaded while a player still has it open; a record for its position then
        // keeps the lid up.
        for (const auto& [player, record] : d.chest.open_chests)
            if (record.pos == pos) return;
        d.server().world().swap_node(pos, Node{name, node.param1, node.param2});
    };
    d.server().env().register_lbm(std::move(lbm));
}

void register_chest_kinds(Default& d, const std::string& prefixed_name, const ChestDef& chest) {
    Server& s = d.server();
    // A leading colon stays in the names handed to the registry but is removed wherever a block is
    // named later, such as drops, swaps and records. ":pkg:box" registers ":pkg:box" and
    // ":pkg:box_open", while the callbacks use "pkg:box".
    const std::string name = !prefixed_name.empty() && prefixed_name.front() == ':'
                                 ? prefixed_name.substr(1)
                                 : prefixed_name;
    // Checked before anything is registered, so a bad definition leaves no half-made pair behind.
    // The tile indexing further down relies on it.
    if (chest.tiles.size() < 6)
        throw RegistrationError(package_label(s.registry().current_package()) + ": chest " + name +
                                " needs six textures (top, bottom, side, side, front, "
                                "inside), got " +
                                std::to_string(chest.tiles.size()));

    NodeDef def = chest;
    def.drawtype = "mesh";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.legacy_facedir_simple = true;
    def.is_ground_content = false;
    // The callbacks go into `def` before it is copied, so the closed and open kinds share them,
    // apart from those the open kind replaces below.
    if (chest.protected_)
        add_locked_callbacks(d, def, name, chest);
    else
        add_plain_callbacks(d, def, name, chest);
    add_action_logs(s, def);

    // Must be a copy, since `def` is moved into the closed kind afterwards.
    NodeDef open = def;
    open.name = prefixed_name + std::string(OPEN_SUFFIX);
    open.mesh = "chest_open.obj";
    // Any drop of the open kind is the closed chest, so the open one does not end up as an item.
    open.drop = DropSpec::item(name);
    open.groups["not_in_creative_inventory"] = 1;
    open.selection_box.type = "fixed";
    // The box reaches from -0.5 to 3/16 = 0.1875, which is 11/16 of a block high.
    open.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 3.0 / 16, 0.5}};
    // While the lid is up the chest can be neither dug nor blasted, whatever the closed kind
    // allows. This is why a lid must not be left up without a record.
    open.can_dig = [](Pos, const ObjectRef&) { return false; };
    open.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };

    NodeDef closed = std::move(def);
    closed.name = prefixed_name;
    closed.mesh.clear();
    closed.drawtype = "normal";
    const std::vector<Tile>& t = chest.tiles;
    Tile mirrored = t[2];
    mirrored.name += "^[transformFX";
    // The closed kind is an ordinary cube and needs its faces in another order: top, bottom,
    // mirrored side, side, side, front. The given front, index 4, moves to the last place, and the
    // inside texture, index 5, is left out because a closed chest does not show it.
    closed.tiles = {t[0], t[1], mirrored, t[3], t[2], t[4]};

    s.registry().register_node(std::move(closed));
    s.registry().register_node(std::move(open));

    // Compares the name without its colon. Only these two kinds get the upgrade, while the lid
    // reset is registered for every kind.
    if (name == "default:chest" || name == "default:chest_locked") register_upgrade(d, name);
    register_lid_reset(d, name);
}

// Kinds drawn flat against a face or not at all leave room for the lid.
bool lid_obstructed(const World& world, Pos pos) {
    const NodeDef* def = world.registry().find_node(world.get_node(pos.above()).name);
    // A block above whose kind is not registered counts as an obstacle. The wall signs are
    // nodeboxes with "wallmounted", so a sign there does not hold the lid down.
    if (!def) return true;
    const std::string& dt = def->drawtype;
    return !(dt == "airlike" || dt == "signlike" || dt == "torchlike" ||
             (dt == "nodebox" && def->paramtype2 == "wallmounted"));
}

void lid_close(Default& d, const std::string& player) {
    Server& s = d.server();
    auto it = d.chest.open_chests.find(player);
    if (it == d.chest.open_chests.end()) return;
    // The record is copied because erasing the entry would leave a reference to it dangling. The
    // erase comes before the search, so the closing player does not count as a holder. With two
    // players at one chest, the first to quit only loses the record; the second brings the lid
    // down.
    const OpenChest record = it->second;
    d.chest.open_chests.erase(it);
    for (const auto& [other, r] : d.chest.open_chests)
        if (r.pos == record.pos) return;

    const Node now = s.world().get_node(record.pos);
    // The facing comes from the node read before the delay. If the lid was obstructed, the cell
    // still holds the closed kind, the name test fails and nothing is swapped, though the closing
    // sound is played all the same.
    s.env().after(LID_DELAY, [&s, record, now] {
        // Only this chest's own open kind goes back: the cell may hold something else by now.
        if (s.world().get_node(record.pos).name != record.swap + std::string(OPEN_SUFFIX)) return;
        s.world().swap_node(record.pos, Node{record.swap, now.param1, now.param2});
    });
    play_lid_sound(s, record.sound, record.pos);
}

// Names the chest by its position instead of "context", as the shelf screen does, because this
// screen is shown to a player by name and not stored in the block.
std::string chest_uidesc(Pos pos) {
    const std::string loc = PlayerActions::nodemeta_screen_name(pos);
    return frame_head(10, 9.1, FORMBG_CREATIVE) + "list[" + loc + ";main;1,0.6;8,4;]" +
           player_main_rows(1, 4.75, 1, 7.9) + "listring[" + loc + ";main]" +
           "listring[current_player;main]" + frame_close_button(10);
}

// The six textures come in the order register_chest_kinds expects: top, bottom, two sides, front,
// inside. Only the front differs between the two chests made from this.
ChestDef base_chest(std::string description, std::string front) {
    ChestDef c;
    c.description = std::move(description);
    c.tiles = {"default_chest_top.png",  "default_chest_top.png", "default_chest_side.png",
               "default_chest_side.png", std::move(front),        "default_chest_inside.png"};
    c.sounds = node_sound_wood_defaults();
    c.sound_open = "default_chest_open";
    c.sound_close = "default_chest_close";
    c.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    return c;
}

}  // namespace

void load_chests(Default& d) {
    Server& s = d.server();
    d.chest.get_chest_uidesc = chest_uidesc;
    d.chest.chest_lid_obstructed = [&s](Pos pos) { return lid_obstructed(s.world(), pos); };
    d.chest.chest_lid_close = [&d](const std::string& player) { lid_close(d, player); };
    d.chest.register_chest = [&d](const std::string& prefixed_name, const ChestDef& def) {
        register_chest_kinds(d, prefixed_name, def);
    };

    s.screens().register_on_player_receive_fields(
        [&d](const std::string& player, const std::string& screen_name, const Fields& fields) {
            // Locked chests opened by right-click use this screen name too, so both kinds close
            // here. Fields without "quit" leave the lid up, and false is returned for anything not
            // handled.
            if (screen_name != "default:chest" || player.empty() || !fields.count("quit") ||
                !d.chest.open_chests.count(player))
                return false;
            d.chest.chest_lid_close(player);
            return true;
        });
    // Without this the record of a player who left would go on holding the lid up. Players without
    // a record are skipped.
    s.callbacks().register_on_leaveplayer([&d](const ObjectRef& player, bool) {
        const std::string name = player.get_player_name();
        if (d.chest.open_chests.count(name)) d.chest.chest_lid_close(name);
    });

    d.chest.register_chest("default:chest",
                           base_chest(d.get_translator("Chest"), "default_chest_front.png"));
    ChestDef locked = base_chest(d.get_translator("Locked Chest"), "default_chest_lock.png");
    locked.groups["not_in_creative_inventory"] = 1;
    // Selects the locked callbacks in register_chest_kinds, so it must be set before the call.
    locked.protected_ = true;
    d.chest.register_chest("default:chest_locked", locked);

    s.crafting().register_shaped("default:chest", {{"group:wood", "group:wood", "group:wood"},
                                                   {"group:wood", "", "group:wood"},
                                                   {"group:wood", "group:wood", "group:wood"}});
    s.crafting().register_fuel("default:chest", 30);
}

}  // namespace tessera::default_
