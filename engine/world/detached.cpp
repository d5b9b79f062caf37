/*
 * Keeps named inventories in a map that owns them: create makes or resets an entry, find lends a
 * pointer to it, and remove destroys it. Pointers and references handed out stay good until that
 * entry is removed or the collection is destroyed.
 */
#include "engine/world/detached.h"

#include "engine/content/inventory.h"

namespace tessera {

DetachedInventory::DetachedInventory(std::string name, DetachedCallbacks callbacks,
                                     std::string player_name)
    : name_(std::move(name)),
      callbacks_(std::move(callbacks)),
      player_name_(std::move(player_name)),
      inv_(std::make_unique<Inventory>()) {}

// Defined here, where Inventory is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
DetachedInventory::~DetachedInventory() = default;

DetachedInventories::DetachedInventories(const Registry* registry) : registry_(registry) {}
DetachedInventories::~DetachedInventories() = default;

DetachedInventory& DetachedInventories::create(std::string name, DetachedCallbacks callbacks,
                                               std::string player_name) {
    auto it = inventories_.find(name);
    if (it != inventories_.end()) {
        DetachedInventory& d = *it->second;
        d.callbacks_ = std::move(callbacks);
        d.player_name_ = std::move(player_name);
        d.inv_->clear();
        return d;
    }
    // The name is copied, not moved, because the map key still needs it below.
    auto d = std::make_unique<DetachedInventory>(name, std::move(callbacks), std::move(player_name));
    // The reuse path above skips this, as its inventory got the same registry when it was made.
    if (registry_) d->inv_->set_registry(registry_);
    // Taken before the move below leaves d null.
    DetachedInventory& ref = *d;
    inventories_.emplace(std::move(name), std::move(d));
    return ref;
}

bool DetachedInventories::remove(std::string_view name) {
    auto it = inventories_.find(name);
    if (it == inventories_.end()) return false;
    inventories_.erase(it);
    return true;
}

DetachedInventory* DetachedInventories::find(std::string_view name) {
    auto it = inventories_.find(name);
    return it == inventories_.end() ? nullptr : it->second.get();
}

const DetachedInventory* DetachedInventories::find(std::string_view name) const {
    auto it = inventories_.find(name);
    return it == inventories_.end() ? nullptr : it->second.get();
}

std::vector<std::string> DetachedInventories::names() const {
    std::vector<std::string> out;
    out.reserve(inventories_.size());
    for (const auto& kv : inventories_) out.push_back(kv.first);
    return out;
}

}  // namespace tessera
