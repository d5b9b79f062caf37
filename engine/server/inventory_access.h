#pragma once
// One view of an inventory that a player's screen moves items in or out of, with one
// implementation per location kind: the player's own lists, a block's inventory, a loose
// (detached) inventory. The guards answer as the location's callbacks do; what they mean for
// the count (a limit, a refusal, the take guard's -1 leaving the source as it is) is read in
// one place, inventory_moves.cpp.
#include <memory>
#include <optional>
#include <string>

namespace tessera {

class Inventory;
class ItemStack;
class ObjectRef;
class Server;

class InventoryAccess {
public:
    InventoryAccess(Inventory& inv, std::string key) : inv_(inv), key_(std::move(key)) {}
    virtual ~InventoryAccess() = default;
    InventoryAccess(const InventoryAccess&) = delete;
    InventoryAccess& operator=(const InventoryAccess&) = delete;

    Inventory& inventory() const { return inv_; }
    bool same(const InventoryAccess& other) const { return key_ == other.key_; }
    // The player's own lists hold the craft grid and its preview.
    virtual bool is_player() const { return false; }

    // Guards: the callback's answer for the stack (or count), nothing when the location has
    // no such guard.
    virtual std::optional<int> guard_put(const std::string& list, int index, const ItemStack& stack,
                                         const ObjectRef& player) const;
    virtual std::optional<int> guard_take(const std::string& list, int index,
                                          const ItemStack& stack, const ObjectRef& player) const;
    virtual std::optional<int> guard_move(const std::string& from_list, int from_index,
                                          const std::string& to_list, int to_index, int count,
                                          const ObjectRef& player) const;
    // Notices, after the change.
    virtual void notice_put(const std::string& list, int index, const ItemStack& stack,
                            const ObjectRef& player) const;
    virtual void notice_take(const std::string& list, int index, const ItemStack& stack,
                             const ObjectRef& player) const;
    virtual void notice_move(const std::string& from_list, int from_index,
                             const std::string& to_list, int to_index, int count,
                             const ObjectRef& player) const;

private:
    Inventory& inv_;
    std::string key_;  // equal keys: the same inventory
};

// The inventory at a screen location ("current_player", "player:<own name>", "nodemeta:x,y,z",
// "detached:<name>") as `player` may reach it: nothing for another player's lists, a block
// beyond reach, not loaded or without metadata, a loose inventory not shown to the player,
// or any other name.
std::unique_ptr<InventoryAccess> open_inventory(Server& server, const ObjectRef& player,
                                                const std::string& location);

}  // namespace tessera
