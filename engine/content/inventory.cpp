/*
 * Keeps item stacks in named lists and converts the whole set to and from text. Inventory finds a
 * list by name and hands the work to InventoryList, with a fallback result when the name is
 * missing. Each list and the inventory itself carry a stamp drawn from one shared counter, and
 * code that alters slots, widths or the set of lists must renew one of them, or holders of a
 * cached text form will not notice the change. Each list also has its own registry pointer, which
 * decides its stack limits.
 */
#include "engine/content/inventory.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "engine/content/registry.h"

namespace tessera {

namespace {

constexpr uint32_t BARE_STACK_MAX = 99;

// Bytes up to 0x20 and 0x7f would break the one-line header of the text form. The cast to unsigned
// matters where char is signed: without it, UTF-8 bytes from 0x80 up would compare as negative and
// be refused.
bool valid_list_name(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// The whole text must be a number: "12x", " 12" and a value too large for T all give nothing, and
// so does "-1" for the unsigned types used here.
template <class T>
std::optional<T> parse_number(std::string_view s) {
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The words are views into `line` and hold only while its text does. Runs of spaces count as one
// separator; a tab does not separate.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        size_t start = pos;
        while (pos < line.size() && line[pos] != ' ') ++pos;
        if (pos > start) words.push_back(line.substr(start, pos - start));
    }
    return words;
}

}  // namespace

uint64_t ChangeStamp::next() noexcept {
    static std::atomic<uint64_t> counter{0};
    // Relaxed order is enough: the atomic add alone makes numbers unique and rising, and no other
    // data is published through the counter.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// --- InventoryList -----------------------------------------------------------------------

InventoryList::InventoryList(std::string name, size_t size, const Registry* reg)
    : name_(std::move(name)), slots_(size), reg_(reg) {}

ItemStack InventoryList::get_stack(size_t index) const {
    return index < slots_.size() ? slots_[index] : ItemStack();
}

// The stack is stored as given, without a check against stack_max. A refused write leaves the
// stamp alone.
bool InventoryList::set_stack(size_t index, ItemStack stack) {
    if (index >= slots_.size()) return false;
    slots_[index] = std::move(stack);
    stamp_.renew();
    return true;
}

bool InventoryList::is_empty() const {
    return std::all_of(slots_.begin(), slots_.end(), [](const ItemStack& s) { return s.empty(); });
}

// Empties the slots but keeps their number.
void InventoryList::clear() {
    for (auto& s : slots_) s.clear();
    stamp_.renew();
}

uint32_t InventoryList::stack_max(const ItemStack& stack) const {
    return reg_ ? stack.get_stack_max(*reg_) : BARE_STACK_MAX;
}

// Works in two passes so that partial stacks fill before empty slots are used. With a limit of 99
// and slots [empty, 90 dirt], adding 20 dirt tops up the second slot to 99 and puts 11 in the
// first. The stamp moves even when nothing fits, which costs a cached text form a rebuild but
// never leaves it stale.
ItemStack InventoryList::add_item(const ItemStack& stack) {
    stamp_.renew();
    // Working on a copy keeps the request intact even if `stack` refers to one of this list's own
    // slots.
    ItemStack rest = stack;
    for (auto& slot : slots_) {
        if (rest.empty()) return rest;
        if (!slot.empty()) rest = slot.add_item(rest, stack_max(rest));
    }
    for (auto& slot : slots_) {
        if (rest.empty()) return rest;
        if (slot.empty()) rest = slot.add_item(rest, stack_max(rest));
    }
    return rest;
}

// Tries the real add_item on a copy of the list, so the answer follows the same merge rules and
// limits; the price is copying all slots on each call.
bool InventoryList::room_for_item(const ItemStack& stack) const {
    InventoryList copy = *this;
    return copy.add_item(stack).empty();
}

bool InventoryList::contains_item(const ItemStack& stack, bool match_meta) const {
    if (stack.empty()) return true;
    // Counts add up across slots, and the wider type keeps the sum from wrapping.
    uint64_t found = 0;
    for (const auto& slot : slots_) {
        if (slot.name() != stack.name()) continue;
        if (match_meta && slot.meta() != stack.meta()) continue;
        found += slot.count();
        if (found >= stack.count()) return true;
    }
    return false;
}

// With slots of 5 and 3 and a request for 6, the last slot gives 3 and the first gives 3, leaving
// 2. The result may hold fewer than asked, so callers must check its count.
ItemStack InventoryList::remove_item(const ItemStack& stack) {
    stamp_.renew();
    ItemStack removed;
    if (stack.empty()) return removed;
    // A request without metadata matches by name alone, so it can also take from stacks that carry
    // metadata.
    bool match_meta = !stack.meta().empty();
    uint32_t wanted = stack.count();
    // The index is unsigned, so it is tested before being decremented; a test for i >= 0 would
    // never end the loop.
    for (size_t i = slots_.size(); i-- > 0 && wanted > 0;) {
        ItemStack& slot = slots_[i];
        if (slot.empty() || slot.name() != stack.name()) continue;
        if (match_meta && slot.meta() != stack.meta()) continue;
        ItemStack taken = slot.take_item(wanted);
        wanted -= taken.count();
        if (removed.empty())
            removed = taken;
        else
            removed.set_count(removed.count() + taken.count());
    }
    return removed;
}

// --- Inventory ---------------------------------------------------------------------------

void Inventory::set_registry(const Registry* reg) {
    reg_ = reg;
    // Lists hold their own pointer, so changing reg_ alone would leave existing lists on the old
    // limits.
    for (auto& [_, list] : lists_) list.set_registry(reg);
}

// Removing a list that does not exist succeeds, and resizing an existing one keeps its width and
// front slots.
bool Inventory::set_size(std::string_view list, size_t size) {
    if (!valid_list_name(list)) return false;
    auto it = lists_.find(list);
    stamp_.renew();  // a list that goes takes its stamp along: the inventory's moves on
    if (size == 0) {
        if (it != lists_.end()) lists_.erase(it);
        return true;
    }
    if (it == lists_.end())
        lists_.emplace(std::string(list), InventoryList(std::string(list), size, reg_));
    else
        it->second.set_size(size);
    return true;
}

size_t Inventory::get_size(std::string_view list) const {
    const InventoryList* l = find_list(list);
    return l ? l->size() : 0;
}

bool Inventory::set_width(std::string_view list, uint32_t width) {
    InventoryList* l = find_list(list);
    if (!l) return false;
    l->set_width(width);
    return true;
}

uint32_t Inventory::get_width(std::string_view list) const {
    const InventoryList* l = find_list(list);
    return l ? l->width() : 0;
}

ItemStack Inventory::get_stack(std::string_view list, size_t index) const {
    const InventoryList* l = find_list(list);
    return l ? l->get_stack(index) : ItemStack();
}

bool Inventory::set_stack(std::string_view list, size_t index, ItemStack stack) {
    InventoryList* l = find_list(list);
    return l && l->set_stack(index, std::move(stack));
}

std::vector<ItemStack> Inventory::get_list(std::string_view list) const {
    const InventoryList* l = find_list(list);
    return l ? l->stacks() : std::vector<ItemStack>();
}

bool Inventory::set_list(std::string_view list, std::vector<ItemStack> stacks) {
    size_t n = stacks.size();
    if (!set_size(list, n)) return false;
    // The size was read before the move, and set_size has just made the list, so find_list cannot
    // return null here.
    if (n > 0) find_list(list)->set_stacks(std::move(stacks));
    return true;
}

namespace {

// An inventory holds a handful of lists: a pass that compares the lengths and first letters
// before whole names costs less than the tree's ordered comparisons of whole names.
constexpr size_t SCAN_LISTS = 8;

// One template serves the const and non-const lookups. The scan reads n[0], which relies on stored
// names never being empty; set_size and load_text both refuse such names.
template <class Lists>
auto find_in(Lists& lists, std::string_view name) -> decltype(&lists.begin()->second) {
    if (lists.size() > SCAN_LISTS) {
        auto it = lists.find(name);
        return it == lists.end() ? nullptr : &it->second;
    }
    if (name.empty()) return nullptr;  // never a list's name
    for (auto& [n, l] : lists)
        if (n.size() == name.size() && n[0] == name[0] && std::string_view(n) == name) return &l;
    return nullptr;
}

}  // namespace

const InventoryList* Inventory::find_list(std::string_view list) const {
    return find_in(lists_, list);
}

// The pointer survives adding other lists, as map nodes do not move, but not removal of this list,
// clear or load_text. Changes made through it still show in change_stamp, which reads the list's
// own stamp.
InventoryList* Inventory::find_list(std::string_view list) {
    return find_in(lists_, list);
}

ItemStack Inventory::add_item(std::string_view list, const ItemStack& stack) {
    InventoryList* l = find_list(list);
    return l ? l->add_item(stack) : stack;
}

bool Inventory::room_for_item(std::string_view list, const ItemStack& stack) const {
    const InventoryList* l = find_list(list);
    // An empty stack fits even in a missing list, just as it does in a real one.
    return l ? l->room_for_item(stack) : stack.empty();
}

bool Inventory::contains_item(std::string_view list, const ItemStack& stack,
                              bool match_meta) const {
    const InventoryList* l = find_list(list);
    return l ? l->contains_item(stack, match_meta) : stack.empty();
}

ItemStack Inventory::remove_item(std::string_view list, const ItemStack& stack) {
    InventoryList* l = find_list(list);
    return l ? l->remove_item(stack) : ItemStack();
}

bool Inventory::is_empty(std::string_view list) const {
    const InventoryList* l = find_list(list);
    return !l || l->is_empty();
}

std::vector<std::string> Inventory::list_names() const {
    std::vector<std::string> names;
    names.reserve(lists_.size());
    for (const auto& [name, _] : lists_) names.push_back(name);
    return names;
}

// With an inventory stamp of 4 and lists at 7 and 9 the result is 9. Removing the list at 9 renews
// the inventory's own stamp to a number above 9, so the result does not fall back to 7.
uint64_t Inventory::change_stamp() const {
    // Every change takes a number above all earlier ones, so the largest moves with each.
    uint64_t stamp = stamp_.value();
    for (const auto& [name, list] : lists_) stamp = std::max(stamp, list.change_stamp());
    return stamp;
}

std::string Inventory::to_text() const {
    std::string out;
    for (const auto& [name, list] : lists_) {
        out += "list " + name + " " + std::to_string(list.size()) + " " +
               std::to_string(list.width()) + "\n";
        for (const auto& slot : list.stacks())
            out += slot.empty() ? std::string("empty\n") : "item " + slot.to_string() + "\n";
        out += "end\n";
    }
    return out;
}

// Reads line by line in two states: while `current` is null a "list" header is expected, otherwise
// slot lines up to "end". Everything is built in a local map that replaces lists_ only after the
// last line has passed, which is what keeps the inventory unchanged on an error.
std::optional<std::string> Inventory::load_text(std::string_view text) {
    std::map<std::string, InventoryList, std::less<>> lists;
    InventoryList* current = nullptr;
    size_t declared = 0;
    size_t line_no = 0;
    auto error = [&](const std::string& why) {
        return "inventory text line " + std::to_string(line_no) + ": " + why;
    };

    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        // Accepts text whose lines end in CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (!current) {
            // Blank lines are skipped only between lists; inside a list one is an error.
            if (line.find_first_not_of(' ') == std::string_view::npos) continue;
            auto words = split_words(line);
            if (words.size() != 4 || words[0] != "list")
                return error("expected \"list <name> <size> <width>\"");
            auto size = parse_number<size_t>(words[2]);
            auto width = parse_number<uint32_t>(words[3]);
            if (!size || !width) return error("bad list size or width");
            if (!valid_list_name(words[1])) return error("bad list name");
            if (lists.count(words[1]))
                return error("list \"" + std::string(words[1]) + "\" appears twice");
            // The list starts with no slots and grows by one per slot line, so a huge declared
            // size in the header allocates nothing by itself.
            auto [it, _] =
                lists.emplace(std::string(words[1]), InventoryList(std::string(words[1]), 0, reg_));
            current = &it->second;
            current->set_width(*width);
            declared = *size;
            continue;
        }

        if (line == "end") {
            if (current->size() != declared)
                return error("list \"" + current->name() + "\" has " +
                             std::to_string(current->size()) + " of " + std::to_string(declared) +
                             " slots");
            // A list of size 0 is dropped, in line with set_size, where size 0 means removal.
            if (declared == 0) lists.erase(current->name());
            current = nullptr;
            continue;
        }
        if (current->size() >= declared)
            return error("list \"" + current->name() + "\" has more than " +
                         std::to_string(declared) + " slots");
        ItemStack stack;
        // Nothing to do: the default stack is already empty.
        if (line == "empty") {
        } else if (line.substr(0, 5) == "item ") {
            stack = ItemStack::from_string(line.substr(5));
            // An empty slot must be written as "empty"; an "item" line that yields no stack is
            // refused.
            if (stack.empty()) return error("bad stack string");
        } else {
            return error("expected \"item <stack>\", \"empty\" or \"end\"");
        }
        current->set_size(current->size() + 1);
        current->set_stack(current->size() - 1, std::move(stack));
    }
    if (current) return error("list \"" + current->name() + "\" is not closed by \"end\"");
    lists_ = std::move(lists);
    // Needed when the text holds no lists: there would be no list stamps left, and change_stamp
    // would fall back to the inventory's older number.
    stamp_.renew();
    return std::nullopt;
}

}  // namespace tessera
