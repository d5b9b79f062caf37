#pragma once
// The `creative` package: who plays in creative mode (the creative query), the `creative`
// privilege, blocks placed without using up the stack, dug items without duplicates, the
// fast hand of a world in creative mode, and the inventory pages that list items for taking.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class Server;
struct ItemDef;
}  // namespace tessera

namespace tessera::pockui {
class Pockui;
}

namespace tessera::creative {

// The items a creative page lists, read the first time a page with the table is shown (so
// that items registered after the page still appear). A table is known by its address.
struct ItemTable {
    std::function<std::vector<const ItemDef*>()> items;
};

// A player's creative list, kept until the game stops.
struct CreativeState {
    size_t size = 0;                         // items in the player's list
    size_t start_i = 0;                      // first item shown, from 0
    std::shared_ptr<const ItemTable> items;  // the table last shown
};

class Creative : public Package {
public:
    static constexpr std::string_view PRIV = "creative";
    static constexpr std::string_view TRASH = "creative_trash";
    static constexpr std::string_view INVENTORY_PREFIX = "creative_";
    static constexpr std::string_view PAGE_PREFIX = "creative:";
    // Items per page: 8 x 4.
    static constexpr size_t PAGE_ITEMS = 32;

    explicit Creative(Game& game);
    void load() override;


    // The translator of the text domain "creative".
    Translator get_translator{"creative"};
    // Appended to every creative page.
    std::string uidesc_add;

    // The creative query: the engine's, which this package wraps (true for a holder of
    // `creative` or when the world is in creative mode; "" follows the world alone).
    bool is_enabled_for(const std::string& name) const;

    // A new state for the player, with the player's loose inventory.
    CreativeState& init_creative_inventory(const std::string& player_name);
    // Fills the player's loose list with the table's items in name order, unless that table
    // is the one shown last; makes the state first when there is none.
    void update_creative_inventory(const std::string& player_name,
                                   const std::shared_ptr<const ItemTable>& items);
    // Registers the inventory page "creative:" + name, titled `title`, listing `items`.
    void register_tab(const std::string& name, const std::string& title,
                      std::shared_ptr<const ItemTable> items);
    // null when the player has no state yet.
    const CreativeState* state_of(std::string_view player_name) const;
    // Every registered item: the table of the page "creative:all".
    const std::shared_ptr<const ItemTable>& all_items() const { return all_items_; }

private:
    // Grant and revoke of `creative`: tabs and home page follow at the next step.
    void follow_privilege_change(const std::string& name);
    // The player's state, made (with the loose inventory) when missing.
    CreativeState& state_for(const std::string& player_name);
    // Items of the table that a creative page may list, sorted by name (cached per table).
    const std::vector<std::string>& selection(const std::shared_ptr<const ItemTable>& items);
    void redefine_hand();
    void register_trash();

    pockui::Pockui* pockui_ = nullptr;  // found at load
    std::shared_ptr<const ItemTable> all_items_;
    std::map<std::string, CreativeState, std::less<>> states_;
    // Kept with their tables, so that an address is never reused while its entry stands.
    std::map<std::shared_ptr<const ItemTable>, std::vector<std::string>> selections_;
};

}  // namespace tessera::creative
