#pragma once
// Loose (detached) inventories: named inventories that belong to no cell, with guard and
// notice callbacks for what players do with them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

class Inventory;
class ItemStack;
class ObjectRef;  // engine/objects
class Registry;

struct DetachedCallbacks {
    // Guards: how many items may go (0 refuses). A take guard may answer -1: the stack is
    // taken without being removed from the slot (an endless source).
    std::function<int(Inventory& inv, const std::string& from_list, int from_index,
                      const std::string& to_list, int to_index, int count, const ObjectRef& player)>
        allow_move;
    std::function<int(Inventory& inv, const std::string& list, int index, const ItemStack& stack,
                      const ObjectRef& player)>
        allow_put;
    std::function<int(Inventory& inv, const std::string& list, int index, const ItemStack& stack,
                      const ObjectRef& player)>
        allow_take;
    // Notices, after the change.
    std::function<void(Inventory& inv, const std::string& from_list, int from_index,
                       const std::string& to_list, int to_index, int count, const ObjectRef& player)>
        on_move;
    std::function<void(Inventory& inv, const std::string& list, int index, const ItemStack& stack,
                       const ObjectRef& player)>
        on_put;
    std::function<void(Inventory& inv, const std::string& list, int index, const ItemStack& stack,
                       const ObjectRef& player)>
        on_take;
};

class DetachedInventory {
public:
    DetachedInventory(std::string name, DetachedCallbacks callbacks, std::string player_name);
    ~DetachedInventory();

    const std::string& name() const { return name_; }
    Inventory& inventory() { return *inv_; }
    const Inventory& inventory() const { return *inv_; }
    const DetachedCallbacks& callbacks() const { return callbacks_; }
    // The only player who may see it ("" for everyone).
    const std::string& player_name() const { return player_name_; }
    bool visible_to(std::string_view player) const {
        return player_name_.empty() || player_name_ == player;
    }

private:
    friend class DetachedInventories;
    std::string name_;
    DetachedCallbacks callbacks_;
    std::string player_name_;
    std::unique_ptr<Inventory> inv_;
};

class DetachedInventories {
public:
    // Inventories made here take their stack limits from `registry` (99 for all without one).
    explicit DetachedInventories(const Registry* registry = nullptr);
    ~DetachedInventories();

    // Creating an existing name gives the same object back emptied, with the new callbacks
    // and player (references to it stay valid).
    DetachedInventory& create(std::string name, DetachedCallbacks callbacks = {},
                              std::string player_name = "");
    bool remove(std::string_view name);
    DetachedInventory* find(std::string_view name);
    const DetachedInventory* find(std::string_view name) const;
    std::vector<std::string> names() const;  // sorted

private:
    const Registry* registry_;
    std::map<std::string, std::unique_ptr<DetachedInventory>, std::less<>> inventories_;
};

}  // namespace tessera
