#pragma once
// The engine routines that packages call, replace or wrap: placing, digging, drops, eating,
// dropping items, the creative and protection queries. Each routine is a std::function slot
// that every caller goes through when it runs, so a package replaces one by assigning it and
// wraps one by keeping the old value in its lambda:
//
//   auto old = routines.is_protected;
//   routines.is_protected = [old](Pos p, const std::string& n) { return mine(p, n) || old(p, n); };
//
// Below them are the player-facing entry points the console and the tests drive: digging,
// placing, using, clicking and punching as a player, and moving items on screens.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class Server;

// Where a stack lives on a screen: location "current_player" (or "player:<own name>"),
// "nodemeta:x,y,z" or "detached:<name>", then the list and the slot (from 0).
struct InvLocation {
    std::string location = "current_player";
    std::string list;
    int index = 0;
};

// How rotate_and_place reads the placement.
struct RotateFlags {
    bool invert_wall = false;    // a wall counts as floor/ceiling and the others as a wall
    bool force_wall = false;
    bool force_ceiling = false;
    bool force_floor = false;
    bool force_facedir = false;  // floor 0 and ceiling 20 whatever the look
};

struct PlaceResult {
    ItemStack stack;           // the placer's stack afterwards
    std::optional<Pos> pos;    // the cell placed at; nothing when nothing was placed
};

class Routines {
public:
    // Reach of a player's hands, in cells from the player's position.
    static constexpr double MAX_REACH = 10.0;

    using ItemCallback =
        std::function<std::optional<ItemStack>(ItemStack, const ObjectRef&, const PointedThing&)>;

    explicit Routines(Server& server);
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // --- replaceable routines ----------------------------------------------------------
    // The on_place of block items: a click on a block with on_rightclick goes there unless
    // the placer sneaks; otherwise item_place_node for block kinds (other items: nothing).
    ItemCallback item_place;
    // Places the stack's block kind: at pointed.under when that block is buildable_to, else
    // at pointed.above, which must then be buildable_to. Refused on ignore, on a protected
    // cell (a violation is recorded and an action line logged), or for an attached_node
    // kind without walkable support. param2 (given, or from the placer's look for facing
    // kinds and from the pointed face for wall-side kinds, place_param2 first) is written;
    // then after_place_node (unless prevented) and the on_placenode handlers, a true from
    // either keeping the item; else one item is taken unless the creative query holds.
    std::function<PlaceResult(ItemStack, const ObjectRef& placer, const PointedThing&,
                              std::optional<int> param2, bool prevent_after_place)>
        item_place_node;
    // Facing from the pointed face and the look: floor -> the look facing; against a wall
    // 9, 18, 7, 12 and under a ceiling 20, 23, 22, 21 for look facing 0..3. A buildable_to
    // pointed block never counts as a wall. With infinitestacks the stack is given back whole.
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& placer, const PointedThing&,
                                           bool infinitestacks, RotateFlags,
                                           bool prevent_after_place)>
        rotate_and_place;
    // Orienting placement (trunks): rotate_and_place with the creative query as
    // infinitestacks, sneak inverting the wall test, after_place_node not run.
    ItemCallback rotate_node;
    // The engine's dig of a block by a player: false (nothing changed) when the kind is not
    // diggable, can_dig refuses, the cell is protected (a violation is recorded) or the
    // wielded item cannot dig it.
    std::function<bool(Pos, const Node&, const ObjectRef& digger)> node_dig;
    // Hands the items of a dug block over: default into the digger's "main" list, the rest
    // (everything without a player digger) dropped at the cell.
    std::function<void(Pos, const std::vector<ItemStack>& drops, const ObjectRef& digger)>
        handle_node_drops;
    // The kind's on_punch, then the on_punchnode handlers.
    std::function<void(Pos, const Node&, const ObjectRef& puncher, const PointedThing&)> node_punch;
    // Left-click with an item: the item's on_use (nothing when it has none).
    ItemCallback item_use;
    // Right-click at nothing placeable: the item's on_secondary_use (nothing without one).
    ItemCallback item_secondary_use;
    // An eat action for a food: the returned callback looks up do_item_eat each time it
    // runs, so replacing do_item_eat changes every food, also foods built before.
    std::function<ItemCallback(int hp_change, std::string replace_with_item)> item_eat;
    // Default: the on_item_eat handlers (a result ends it); else health changes by
    // hp_change, one item is taken unless the creative query holds, and replace_with_item
    // goes into the emptied stack, the main list, or the ground at the user.
    std::function<std::optional<ItemStack>(int hp_change, const std::string& replace_with_item,
                                           ItemStack, const ObjectRef& user, const PointedThing&)>
        do_item_eat;
    // Drops the stack in front of the dropper (at pos when there is no player dropper) as a
    // dropped item carrying the dropper's name; returns what is left (empty).
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& dropper, Vec3 pos)>
        item_drop;
    // Default: the setting `creative_mode`.
    std::function<bool(const std::string& name)> is_creative_enabled;
    // Default: nothing is protected.
    std::function<bool(Pos, const std::string& name)> is_protected;
    // Default: the on_protection_violation handlers.
    std::function<void(Pos, const std::string& name)> record_protection_violation;

    void register_on_protection_violation(std::function<void(Pos, const std::string&)> fn);
    // The object table's knockback slot.
    KnockbackFn& calculate_knockback();

    // --- the player's actions ----------------------------------------------------------
    // Each is refused (false) for a player who is not in, a cell beyond MAX_REACH or one
    // that is not loaded.
    // Left-click dig: the wielded item's on_use when set, else the kind's on_dig when set,
    // else node_dig. true when the block was dug (or on_use ran).
    bool dig(const std::string& player, Pos pos);
    // Right-click on a face: the wielded item's on_place, else item_place; a returned stack
    // becomes the wielded stack.
    bool place(const std::string& player, Pos under, Pos above);
    // Left-click with the wielded item: at a cell, at an object or at nothing.
    bool use(const std::string& player, std::optional<PointedThing> pointed = std::nullopt);
    // Right-click at nothing: item_secondary_use.
    bool secondary_use(const std::string& player);
    // The kind's on_rightclick; when it has none and the cell's metadata holds "uidesc",
    // that screen is shown under the name "nodemeta:x,y,z" with ${key} filled in (escaped),
    // and fields sent for it go to the kind's on_receive_fields.
    bool rightclick_node(const std::string& player, Pos pos);
    bool punch_node(const std::string& player, Pos pos);
    bool punch_object(const std::string& player, uint32_t id);
    bool rightclick_object(const std::string& player, uint32_t id);
    // Drops `count` (0: all) of a slot of the player's own lists through the item's on_drop
    // (default item_drop).
    bool drop_item(const std::string& player, const std::string& list, int index, int count = 0);

    // Moves `count` items (0: the whole stack) between slots as a screen does, through the
    // guard callbacks of block and detached inventories (a take guard's -1 leaves the source
    // as it is); the notices run after the change. A take out of "craftpreview" crafts.
    // Returns how many items moved.
    int move_item(const std::string& player, const InvLocation& from, const InvLocation& to,
                  int count = 0);
    // Recomputes the player's "craftpreview" from "craft" (the predict reactions run).
    void update_craftpreview(const std::string& player);

    // The screen name a stored block screen is shown under: "nodemeta:x,y,z".
    static std::string nodemeta_screen_name(Pos pos);

    // Whether the object is a player holding the sneak key.
    static bool is_sneaking(const ObjectRef& obj);
    // A right-click with an item goes first to the pointed block's own right-click callback,
    // unless the player sneaks: its answer (nullopt inside: the held stack stays as it is)
    // when it took the click, nothing when the click stays with the item.
    std::optional<std::optional<ItemStack>> pass_rightclick(const ItemStack& stack,
                                                            const ObjectRef& placer,
                                                            const PointedThing& pt) const;

private:
    struct Resolved;
    void install_defaults();
    ObjectRef player_ref(const std::string& name) const;
    // A player who is in, the cell loaded and within MAX_REACH of the player's eye.
    bool reaches_cell(const ObjectRef& player, Pos cell) const;
    // Wears the user's wielded tool by `wear` (not under the creative query; only items
    // with tool capabilities) and puts it back; a tool that breaks plays its break sound.
    // The wielded item's on_use (through item_use); false when it has none.
    bool use_wielded(const ObjectRef& player, const PointedThing& pt);
    void wear_tool(const ObjectRef& user, ItemStack tool, const ItemDef* def, uint32_t wear);
    bool receive_node_fields(const std::string& player, const std::string& screen_name,
                             const Fields& fields);
    std::optional<Resolved> resolve(const ObjectRef& player, const InvLocation& loc);

    Server& server_;
    // Game time of each player's last punch at an object (the punch interval's start).
    std::map<std::string, double, std::less<>> last_punch_;
};

}  // namespace tessera
