#pragma once
// What a player does with hands and screens, as the console and the tests drive it: digging,
// placing, using, clicking and punching, dropping, the fields of stored block screens and
// moving items on screens. Every action checks that the player is in and reaches its target,
// then goes through the replaceable slots of Routines, so a package that wraps a slot sees
// the player's actions too.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class NodeMeta;
class Server;

// The text of a stored block screen: the cell's "uidesc" with each ${key} filled in, escaped.
std::string block_screen_text(const NodeMeta& meta);

// Where a stack lives on a screen: location "current_player" (or "player:<own name>"),
// "nodemeta:x,y,z" or "detached:<name>", then the list and the slot (from 0).
struct InvLocation {
    std::string location = "current_player";
    std::string list;
    int index = 0;
};

class PlayerActions {
public:
    // Reach of a player's hands, in cells from the player's eye.
    static constexpr double MAX_REACH = 10.0;

    explicit PlayerActions(Server& server);
    ~PlayerActions();
    PlayerActions(const PlayerActions&) = delete;
    PlayerActions& operator=(const PlayerActions&) = delete;

    // Each is refused (false) for a player who is not in, a cell beyond MAX_REACH or one
    // that is not loaded; dig, place and use also for a cell the player cannot point at
    // (can_point_at).
    // Left-click dig: the wielded item's on_use when set, else the kind's on_dig when set,
    // else node_dig. true when the block was dug (or on_use ran).
    bool dig(const std::string& player, Pos pos);
    // Right-click on a face: the wielded item's on_place, else item_place; a returned stack
    // becomes the wielded stack. The pointed thing carries the point where the line from the
    // eye along the look meets that face (clamped to the face) as its intersection_point.
    bool place(const std::string& player, Pos under, Pos above);
    // Left-click with the wielded item: at a cell, at an object or at nothing.
    bool use(const std::string& player, std::optional<PointedThing> pointed = std::nullopt);
    // Right-click at nothing: item_secondary_use.
    bool secondary_use(const std::string& player);
    // The kind's on_rightclick; when it has none and the cell's metadata holds "uidesc",
    // that screen is shown under the name "nodemeta:x,y,z" with ${key} filled in (escaped),
    // and fields sent for it go to the kind's on_receive_fields.
    bool rightclick_node(const std::string& player, Pos pos);
    // Shown block screens follow their cell: one whose cell's "uidesc" (or a ${key} it names)
    // now gives another text is shown again under its name; one whose cell lost "uidesc" (the
    // block is gone) is closed as the player closes it. The server runs this at the end of each
    // step, the console at the end of each command; it does nothing when no shown block
    // screen's cell was written since.
    void refresh_block_screens();
    bool punch_node(const std::string& player, Pos pos);
    bool punch_object(const std::string& player, uint32_t id);
    bool rightclick_object(const std::string& player, uint32_t id);
    // Drops `count` (0: all) of a slot of the player's own lists through the item's on_drop
    // (default item_drop).
    bool drop_item(const std::string& player, const std::string& list, int index, int count = 0);

    // Moves `count` items (0: the whole stack) between slots as a screen does (see
    // inventory_moves.h). Returns how many items moved.
    int move_item(const std::string& player, const InvLocation& from, const InvLocation& to,
                  int count = 0);
    // Recomputes the player's "craftpreview" from "craft" (the predict reactions run).
    void update_craftpreview(const std::string& player);

    // A player who is in, the cell loaded and within MAX_REACH of the player's eye.
    bool reaches_cell(const ObjectRef& player, Pos cell) const;
    // The player reaches the cell and can point at it: a liquid while the wielded item has
    // liquids_pointable, any other kind when it is pointable.
    bool can_point_at(const ObjectRef& player, Pos cell) const;
    // Wears the user's wielded tool by `wear` (not under the creative query; only items
    // with tool capabilities) and puts it back; a tool that breaks plays its break sound.
    void wear_tool(const ObjectRef& user, ItemStack tool, const ItemDef* def, uint32_t wear);

    // The screen name a stored block screen is shown under: "nodemeta:x,y,z".
    static std::string nodemeta_screen_name(Pos pos);
    // The cell of a "nodemeta:x,y,z" name; nothing for any other name.
    static std::optional<Pos> nodemeta_screen_pos(std::string_view screen_name);

private:
    ObjectRef player_ref(const std::string& name) const;
    // The wielded item's on_use (through item_use); false when it has none.
    bool use_wielded(const ObjectRef& player, const PointedThing& pt);
    bool receive_node_fields(const std::string& player, const std::string& screen_name,
                             const Fields& fields);

    Server& server_;
    // Screens::changes() when the watched cells were last set to the shown block screens'.
    uint64_t screens_seen_ = 0;
    // Game time of each player's last punch at an object (the punch interval's start).
    std::map<std::string, double, std::less<>> last_punch_;
};

}  // namespace tessera
