/*
 * Turns a screen's location string into an object through which items can be moved, whatever kind
 * of inventory lies behind it. open_inventory decides which kind the string names, checks that the
 * player may reach it, and wraps the inventory in the matching class together with a key that
 * identifies it. Block and loose inventories forward guards and notices to content callbacks,
 * while the player's own lists fall back on the base class, which restricts and reports nothing.
 * The views hold references, so they are meant to be opened for one operation and dropped, not
 * stored.
 */
#include "engine/server/inventory_access.h"

#include <string_view>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

// The base guards answer nothing, which differs from answering 0: callers read nothing as "no
// limit" and 0 as a refusal.
std::optional<int> InventoryAccess::guard_put(const std::string&, int, const ItemStack&,
                                              const ObjectRef&) const {
    return std::nullopt;
}
std::optional<int> InventoryAccess::guard_take(const std::string&, int, const ItemStack&,
                                               const ObjectRef&) const {
    return std::nullopt;
}
std::optional<int> InventoryAccess::guard_move(const std::string&, int, const std::string&, int,
                                               int, const ObjectRef&) const {
    return std::nullopt;
}
// Empty bodies let a location without callbacks, such as the player's own lists, be notified like
// the others without a test at the call site.
void InventoryAccess::notice_put(const std::string&, int, const ItemStack&,
                                 const ObjectRef&) const {}
void InventoryAccess::notice_take(const std::string&, int, const ItemStack&,
                                  const ObjectRef&) const {}
void InventoryAccess::notice_move(const std::string&, int, const std::string&, int, int,
                                  const ObjectRef&) const {}

namespace {

constexpr std::string_view DETACHED_PREFIX = "detached:";
// Used both to recognise a location and to build the key of the player's view, so the two
// spellings cannot drift apart.
constexpr std::string_view PLAYER_PREFIX = "player:";

// The player's own lists: no guards, no notices.
class PlayerAccess final : public InventoryAccess {
public:
    using InventoryAccess::InventoryAccess;
    // Switches on the special treatment of "craft" and "craftpreview" in the move code; lists with
    // those names in a block or loose inventory stay ordinary lists.
    bool is_player() const override { return true; }
};

// A block's inventory: the guards and notices of the kind standing at the cell when each runs
// (a callback may replace the block).
class BlockAccess final : public InventoryAccess {
public:
    // The key is rebuilt from the position instead of taken from the location string, so two
    // strings that parse to the same cell compare as the same inventory. open_inventory has
    // already found metadata at the cell before it gets here.
    BlockAccess(World& world, Pos pos)
        : InventoryAccess(world.get_meta(pos).inventory(),
                          PlayerActions::nodemeta_screen_name(pos)),
          world_(world),
          pos_(pos) {}

    std::optional<int> guard_put(const std::string& list, int index, const ItemStack& stack,
                                 const ObjectRef& player) const override {
        // The definition is looked up anew on each call and not kept as a member, because a
        // callback run earlier in the same move may have put another kind of block here.
        const NodeDef& def = world_.def_at(pos_);
        // A kind without this callback yields nothing, so the put is not limited; calling the
        // unset callback instead would throw.
        if (!def.allow_metadata_inventory_put) return std::nullopt;
        return def.allow_metadata_inventory_put(pos_, list, index, stack, player);
    }
    std::optional<int> guard_take(const std::string& list, int index, const ItemStack& stack,
                                  const ObjectRef& player) const override {
        const NodeDef& def = world_.def_at(pos_);
        if (!def.allow_metadata_inventory_take) return std::nullopt;
        return def.allow_metadata_inventory_take(pos_, list, index, stack, player);
    }
    std::optional<int> guard_move(const std::string& from_list, int from_index,
                                  const std::string& to_list, int to_index, int count,
                                  const ObjectRef& player) const override {
        const NodeDef& def = world_.def_at(pos_);
        if (!def.allow_metadata_inventory_move) return std::nullopt;
        return def.allow_metadata_inventory_move(pos_, from_list, from_index, to_list, to_index,
                                                 count, player);
    }
    void notice_put(const std::string& list, int index, const ItemStack& stack,
                    const ObjectRef& player) const override {
        const NodeDef& def = world_.def_at(pos_);
        if (def.on_metadata_inventory_put)
            def.on_metadata_inventory_put(pos_, list, index, stack, player);
    }
    void notice_take(const std::string& list, int index, const ItemStack& stack,
                     const ObjectRef& player) const override {
        const NodeDef& def = world_.def_at(pos_);
        if (def.on_metadata_inventory_take)
            def.on_metadata_inventory_take(pos_, list, index, stack, player);
    }
    void notice_move(const std::string& from_list, int from_index, const std::string& to_list,
                     int to_index, int count, const ObjectRef& player) const override {
        const NodeDef& def = world_.def_at(pos_);
        if (def.on_metadata_inventory_move)
            def.on_metadata_inventory_move(pos_, from_list, from_index, to_list, to_index, count,
                                           player);
    }

private:
    // Borrowed, so the world must outlive this view.
    World& world_;
    Pos pos_;
};

// A loose inventory: the callbacks it was created with.
class LooseAccess final : public InventoryAccess {
public:
    // The callbacks, like the inventory itself, are held by reference, so the view must not
    // outlive the detached inventory it was made from.
    LooseAccess(DetachedInventory& d, std::string key)
        : InventoryAccess(d.inventory(), std::move(key)), cb_(d.callbacks()) {}

    std::optional<int> guard_put(const std::string& list, int index, const ItemStack& stack,
                                 const ObjectRef& player) const override {
        if (!cb_.allow_put) return std::nullopt;
        // A loose inventory has no position, so its callbacks receive the inventory where a
        // block's receive the cell.
        return cb_.allow_put(inventory(), list, index, stack, player);
    }
    std::optional<int> guard_take(const std::string& list, int index, const ItemStack& stack,
                                  const ObjectRef& player) const override {
        if (!cb_.allow_take) return std::nullopt;
        return cb_.allow_take(inventory(), list, index, stack, player);
    }
    std::optional<int> guard_move(const std::string& from_list, int from_index,
                                  const std::string& to_list, int to_index, int count,
                                  const ObjectRef& player) const override {
        if (!cb_.allow_move) return std::nullopt;
        return cb_.allow_move(inventory(), from_list, from_index, to_list, to_index, count, player);
    }
    void notice_put(const std::string& list, int index, const ItemStack& stack,
                    const ObjectRef& player) const override {
        if (cb_.on_put) cb_.on_put(inventory(), list, index, stack, player);
    }
    void notice_take(const std::string& list, int index, const ItemStack& stack,
                     const ObjectRef& player) const override {
        if (cb_.on_take) cb_.on_take(inventory(), list, index, stack, player);
    }
    void notice_move(const std::string& from_list, int from_index, const std::string& to_list,
                     int to_index, int count, const ObjectRef& player) const override {
        if (cb_.on_move)
            cb_.on_move(inventory(), from_list, from_index, to_list, to_index, count, player);
    }

private:
    const DetachedCallbacks& cb_;
};

}  // namespace

// The branches are tried in turn, and a string that fits none of them gives null, as does one that
// names an inventory the player may not use. A malformed "nodemeta:" string parses to no position,
// misses the detached prefix too and ends at the last return.
std::unique_ptr<InventoryAccess> open_inventory(Server& server, const ObjectRef& player,
                                                const std::string& location) {
    const std::string& l = location;
    const std::string name = player.get_player_name();
    // rfind with start 0 can match only at the very beginning, which makes it a prefix test.
    // Another player's name after "player:" fails the comparison and falls through to null.
    if (l == "current_player" || l.empty() ||
        (l.rfind(PLAYER_PREFIX, 0) == 0 && l.substr(PLAYER_PREFIX.size()) == name)) {
        Inventory* inv = player.get_inventory();
        if (!inv) return nullptr;
        // The key is the long form whichever spelling came in, so a move from "current_player" to
        // "player:" plus the own name is seen as one inventory and takes the move guard, not the
        // take and put guards.
        return std::make_unique<PlayerAccess>(*inv, std::string(PLAYER_PREFIX) + name);
    }
    if (auto pos = PlayerActions::nodemeta_screen_pos(l)) {
        World& w = server.world();
        // Metadata is looked up with find_meta first, so a block that has none is refused before
        // BlockAccess asks for its inventory.
        if (!server.actions().reaches_cell(player, *pos) || !w.find_meta(*pos)) return nullptr;
        return std::make_unique<BlockAccess>(w, *pos);
    }
    if (l.rfind(DETACHED_PREFIX, 0) == 0) {
        DetachedInventory* d =
            server.world().detached().find(std::string_view(l).substr(DETACHED_PREFIX.size()));
        // An inventory that does not exist and one hidden from this player give the same answer,
        // so the caller cannot tell them apart.
        if (!d || !d->visible_to(name)) return nullptr;
        return std::make_unique<LooseAccess>(*d, l);
    }
    return nullptr;
}

}  // namespace tessera
