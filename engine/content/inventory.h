#pragma once
// Inventories: named lists of stack slots (a player's "main" and "craft", a chest's "main", a
// furnace's "src", "fuel" and "dst"). Slots are numbered from 0.
//
// Stack limits come from the registry the inventory was made with; without one (a bare
// container in a test) every kind stacks to 99.
//
// Text form (one line each):
//   list <name> <size> <width>
//   item <stack string>      one line per slot; an empty slot is the line "empty"
//   end
// Stack strings escape line breaks inside metadata, so a slot never spans lines.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/item_stack.h"

namespace tessera {

class Registry;

// A number that is new after every change of what holds it (and in every copy): a holder of
// something made from the content, such as its text form, can tell it is still true. Numbers
// come from one counter, so no two changes anywhere share one.
class ChangeStamp {
public:
    ChangeStamp() : value_(next()) {}
    ChangeStamp(const ChangeStamp&) noexcept : value_(next()) {}
    ChangeStamp& operator=(const ChangeStamp&) noexcept {
        value_ = next();
        return *this;
    }
    void renew() { value_ = next(); }
    uint64_t value() const { return value_; }

private:
    static uint64_t next() noexcept;
    uint64_t value_;
};

class InventoryList {
public:
    InventoryList() = default;
    InventoryList(std::string name, size_t size, const Registry* reg = nullptr);

    const std::string& name() const { return name_; }
    size_t size() const { return slots_.size(); }
    // Shrinking drops the stacks of the removed tail slots.
    void set_size(size_t size) {
        slots_.resize(size);
        stamp_.renew();
    }
    // Columns the list is shown with (0: unspecified).
    uint32_t width() const { return width_; }
    void set_width(uint32_t width) {
        width_ = width;
        stamp_.renew();
    }

    // Out of range reads an empty stack; out-of-range writes do nothing and return false.
    ItemStack get_stack(size_t index) const;
    bool set_stack(size_t index, ItemStack stack);
    const std::vector<ItemStack>& stacks() const { return slots_; }
    // Replaces every slot; the list takes the size of `stacks`.
    void set_stacks(std::vector<ItemStack> stacks) {
        slots_ = std::move(stacks);
        stamp_.renew();
    }
    bool is_empty() const;
    void clear();

    // Fills stacks it merges with first (in slot order), then empty slots (in slot order).
    // Returns what did not fit.
    ItemStack add_item(const ItemStack& stack);
    bool room_for_item(const ItemStack& stack) const;
    // Whether the list holds at least stack.count() items of that name (and, when
    // match_meta, of that metadata).
    bool contains_item(const ItemStack& stack, bool match_meta = false) const;
    // Takes up to stack.count() items of that name from the last slot backwards, so that
    // the front slots (the hotbar) are spared. When the asked stack carries metadata, only
    // stacks with equal metadata are taken. Returns what was taken (with the wear and
    // metadata of the first stack taken from).
    ItemStack remove_item(const ItemStack& stack);

    uint32_t stack_max(const ItemStack& stack) const;
    const Registry* registry() const { return reg_; }
    // New after every change of the list (see ChangeStamp).
    uint64_t change_stamp() const { return stamp_.value(); }
    void set_registry(const Registry* reg) { reg_ = reg; }

    // Same name, width and slots (the registry is not compared).
    bool operator==(const InventoryList& o) const {
        return name_ == o.name_ && width_ == o.width_ && slots_ == o.slots_;
    }

private:
    std::string name_;
    uint32_t width_ = 0;
    std::vector<ItemStack> slots_;
    const Registry* reg_ = nullptr;
    ChangeStamp stamp_;
};

class Inventory {
public:
    Inventory() = default;
    explicit Inventory(const Registry& reg) : reg_(&reg) {}

    const Registry* registry() const { return reg_; }
    // Also given to every list already present.
    void set_registry(const Registry* reg);

    // Makes the list when it is missing; size 0 removes it. A list name is one word (it
    // must survive the text form): an empty name or one with spaces or control bytes is
    // refused (false).
    bool set_size(std::string_view list, size_t size);
    size_t get_size(std::string_view list) const;           // 0 for a missing list
    bool set_width(std::string_view list, uint32_t width);  // false for a missing list
    uint32_t get_width(std::string_view list) const;
    ItemStack get_stack(std::string_view list, size_t index) const;
    bool set_stack(std::string_view list, size_t index, ItemStack stack);
    // Every slot of the list (empty for a missing list).
    std::vector<ItemStack> get_list(std::string_view list) const;
    // Replaces the list's slots, making the list if needed (an empty vector removes it);
    // false for a refused name as with set_size.
    bool set_list(std::string_view list, std::vector<ItemStack> stacks);
    const InventoryList* find_list(std::string_view list) const;
    InventoryList* find_list(std::string_view list);

    // The InventoryList operations by list name; a missing list has no room, holds nothing
    // and gives everything back.
    ItemStack add_item(std::string_view list, const ItemStack& stack);
    bool room_for_item(std::string_view list, const ItemStack& stack) const;
    bool contains_item(std::string_view list, const ItemStack& stack,
                       bool match_meta = false) const;
    ItemStack remove_item(std::string_view list, const ItemStack& stack);
    bool is_empty(std::string_view list) const;  // true for a missing list

    // List names in name order.
    std::vector<std::string> list_names() const;
    bool empty() const { return lists_.empty(); }
    void clear() {
        lists_.clear();
        stamp_.renew();
    }

    std::string to_text() const;
    // Differs from every earlier value of this inventory once anything in it changed, so the
    // text form made at a stamp is true while the stamp is the same.
    uint64_t change_stamp() const;
    // Replaces the whole inventory by the text form; on an error the inventory is left as
    // it was and the message says which line is wrong.
    std::optional<std::string> load_text(std::string_view text);

    bool operator==(const Inventory& o) const { return lists_ == o.lists_; }

private:
    std::map<std::string, InventoryList, std::less<>> lists_;
    const Registry* reg_ = nullptr;
    ChangeStamp stamp_;  // lists added and removed, the whole replaced
};

}  // namespace tessera
