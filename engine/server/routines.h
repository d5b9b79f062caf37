#pragma once
// The server's game rules live in three rooms:
//  - Routines (here): the replaceable slots that packages call, replace or wrap (placing,
//    digging, drops, eating, dropping items, knockback, the creative and protection queries).
//  - PlayerActions (player_actions.h, server.actions()): what a player does with hands and
//    screens (dig, place, use, click, punch, drop, screen fields), each behind the reach checks,
//    going through the slots here.
//  - Inventory moves (inventory_access.h, inventory_moves.h): moves between player, block and
//    loose inventories, written once against one access interface per location kind.
//
// Each slot is a std::function that every caller goes through when it runs, so a package
// replaces one by assigning it and wraps one by keeping the old value in its lambda:
//
//   auto old = routines.is_protected;
//   routines.is_protected = [old](Pos p, const std::string& n) { return mine(p, n) || old(p, n); };
//
// Each slot starts as the default_ function of the same name, which stays callable after the
// slot has been replaced.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class Server;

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
    // The first cell of the box (corners in any order) protected against `name`, in scan order
    // (x fastest, then y, then z), or nothing. Default: is_protected asked cell by cell through
    // its slot, so a package that replaces only is_protected is heard here too.
    std::function<std::optional<Pos>(Pos p1, Pos p2, const std::string& name)> is_area_protected;
    // Default: the on_protection_violation handlers.
    std::function<void(Pos, const std::string& name)> record_protection_violation;

    void register_on_protection_violation(std::function<void(Pos, const std::string&)> fn);
    // The object table's knockback slot.
    KnockbackFn& calculate_knockback();

    // Whether the object is a player holding the sneak key.
    static bool is_sneaking(const ObjectRef& obj);
    // A right-click with an item goes first to the pointed block's own right-click callback,
    // unless the player sneaks: its answer (nullopt inside: the held stack stays as it is)
    // when it took the click, nothing when the click stays with the item.
    std::optional<std::optional<ItemStack>> pass_rightclick(const ItemStack& stack,
                                                            const ObjectRef& placer,
                                                            const PointedThing& pt) const;

    // --- the defaults, one per slot ----------------------------------------------------
    // What each slot starts as. A default reaches the other routines through their slots, so
    // a package's replacement is seen by every default too.
    std::optional<ItemStack> default_item_place(ItemStack, const ObjectRef& placer,
                                                const PointedThing&);
    PlaceResult default_item_place_node(ItemStack, const ObjectRef& placer, const PointedThing&,
                                        std::optional<int> param2, bool prevent_after_place);
    std::optional<ItemStack> default_rotate_and_place(ItemStack, const ObjectRef& placer,
                                                      const PointedThing&, bool infinitestacks,
                                                      RotateFlags, bool prevent_after_place);
    std::optional<ItemStack> default_rotate_node(ItemStack, const ObjectRef& placer,
                                                 const PointedThing&);
    bool default_node_dig(Pos, const Node&, const ObjectRef& digger);
    void default_handle_node_drops(Pos, const std::vector<ItemStack>& drops,
                                   const ObjectRef& digger);
    void default_node_punch(Pos, const Node&, const ObjectRef& puncher, const PointedThing&);
    std::optional<ItemStack> default_item_use(ItemStack, const ObjectRef& user,
                                              const PointedThing&);
    std::optional<ItemStack> default_item_secondary_use(ItemStack, const ObjectRef& user,
                                                        const PointedThing&);
    ItemCallback default_item_eat(int hp_change, std::string replace_with_item);
    std::optional<ItemStack> default_do_item_eat(int hp_change, const std::string& replace,
                                                 ItemStack, const ObjectRef& user,
                                                 const PointedThing&);
    std::optional<ItemStack> default_item_drop(ItemStack, const ObjectRef& dropper, Vec3 pos);
    bool default_is_creative_enabled(const std::string& name);
    bool default_is_protected(Pos, const std::string& name);
    std::optional<Pos> default_is_area_protected(Pos p1, Pos p2, const std::string& name);
    void default_record_protection_violation(Pos, const std::string& name);

private:
    Server& server_;
};

}  // namespace tessera
