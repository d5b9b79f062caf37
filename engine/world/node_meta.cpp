/*
 * Keeps a cell's text fields and its inventory, and converts both to and from a table Value.
 * Numbers share the field map with plain text: the numeric setters write through set_string, and
 * the numeric getters parse the stored text on each call. The inventory sits behind a pointer that
 * the constructors and assignments keep non-null, because the other methods dereference it
 * unchecked. from_table builds both parts aside and stores them only once the whole table has been
 * accepted.
 */
#include "engine/world/node_meta.h"

#include <charconv>
#include <cmath>

#include "engine/content/inventory.h"

namespace tessera {

NodeMeta::NodeMeta() : inv_(std::make_unique<Inventory>()) {}
NodeMeta::NodeMeta(const NodeMeta& o) : fields_(o.fields_), inv_(std::make_unique<Inventory>(*o.inv_)) {}
NodeMeta::NodeMeta(NodeMeta&& o) noexcept : fields_(std::move(o.fields_)), inv_(std::move(o.inv_)) {
    // The source gets a fresh empty inventory in place of the one taken, so inventory(), clear()
    // and empty() still work on it.
    o.inv_ = std::make_unique<Inventory>();
}
// Assigns into the existing Inventory instead of replacing it, so a reference obtained from
// inventory() stays valid and sees the new contents.
NodeMeta& NodeMeta::operator=(const NodeMeta& o) {
    if (this != &o) {
        fields_ = o.fields_;
        *inv_ = *o.inv_;
    }
    return *this;
}
NodeMeta& NodeMeta::operator=(NodeMeta&& o) noexcept {
    fields_ = std::move(o.fields_);
    // Swapping keeps both pointers non-null without allocating; the source ends up holding this
    // object's former inventory.
    std::swap(inv_, o.inv_);
    return *this;
}
NodeMeta::~NodeMeta() = default;

namespace {

// The number at the start of the text after blanks and a '+' sign; 0 when there is none.
template <class T>
T leading_number(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // std::from_chars accepts a minus sign but not a plus, so the plus has to be skipped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and "3.7" read
    // as an integer gives 3. A number too large for T reports an error and gives 0.
    return r.ec == std::errc() ? v : 0;
}

std::string number_text(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end comes from r.ptr. A value of 5.0 becomes "5"
    // and 0.1 becomes "0.1".
    return std::string(buf, r.ptr);
}

}  // namespace

std::string NodeMeta::get_string(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? std::string() : it->second;
}

void NodeMeta::set_string(std::string_view key, std::string_view value) {
    // An empty text is not stored, so contains() is false after setting one.
    if (value.empty()) {
        auto it = fields_.find(key);
        if (it != fields_.end()) fields_.erase(it);
        return;
    }
    auto it = fields_.find(key);
    if (it == fields_.end())
        fields_.emplace(std::string(key), std::string(value));
    else
        it->second.assign(value);
}

int64_t NodeMeta::get_int(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? 0 : leading_number<int64_t>(it->second);
}

// Zero is stored as the text "0", so the field still exists and contains() reports it.
void NodeMeta::set_int(std::string_view key, int64_t value) { set_string(key, std::to_string(value)); }

double NodeMeta::get_float(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? 0 : leading_number<double>(it->second);
}

void NodeMeta::set_float(std::string_view key, double value) { set_string(key, number_text(value)); }

bool NodeMeta::contains(std::string_view key) const { return fields_.find(key) != fields_.end(); }

void NodeMeta::clear() {
    fields_.clear();
    inv_->clear();
}

bool NodeMeta::empty() const {
    if (!fields_.empty()) return false;
    // A list whose slots are all empty does not count, though to_table still writes it out.
    for (const std::string& list : inv_->list_names())
        if (!inv_->is_empty(list)) return false;
    return true;
}

Value NodeMeta::to_table() const {
    Value fields = Value::table();
    for (const auto& [k, v] : fields_) fields.set(Value(k), Value(v));
    Value inventory = Value::table();
    for (const std::string& list : inv_->list_names()) {
        std::vector<Value> stacks;
        for (const ItemStack& st : inv_->get_list(list)) stacks.emplace_back(st.to_string());
        inventory.set(Value(list), Value::list(std::move(stacks)));
    }
    Value out = Value::table();
    out.set("fields", std::move(fields));
    out.set("inventory", std::move(inventory));
    return out;
}

bool NodeMeta::from_table(const Value& table) {
    if (table.is_nil()) {
        clear();
        return true;
    }
    if (!table.is_table()) return false;

    FieldMap new_fields;
    const Value& fields = table.get("fields");
    if (!fields.is_nil()) {
        if (!fields.is_table()) return false;
        for (const auto& [k, v] : *fields.table_ptr()) {
            // A number key turns into its text, so key 1 becomes "1". Keys of other types end up
            // as the empty string and are refused along with a key that is really empty.
            std::string key = k.is_string() ? k.as_string() : k.is_number() ? number_text(k.as_number()) : "";
            if (key.empty()) return false;
            std::string text;
            if (v.is_string())
                text = v.as_string();
            else if (v.is_number())
                text = number_text(v.as_number());
            else
                return false;
            // Empty texts are accepted but dropped, matching what set_string does with them.
            if (!text.empty()) new_fields[key] = std::move(text);
        }
    }

    Inventory new_inv;
    // The new inventory replaces the current one's contents at the end, so it takes over the
    // registry before any list is added.
    new_inv.set_registry(inv_->registry());
    const Value& inventory = table.get("inventory");
    if (!inventory.is_nil()) {
        if (!inventory.is_table()) return false;
        for (const auto& [k, v] : *inventory.table_ptr()) {
            if (!k.is_string() || !v.is_table()) return false;
            std::vector<ItemStack> stacks;
            const size_t n = v.list_size();
            // List entries are numbered from 1, and a single entry that is not a string rejects
            // the whole table.
            for (size_t i = 1; i <= n; ++i) {
                const Value& entry = v.get(Value(static_cast<double>(i)));
                if (!entry.is_string()) return false;
                stacks.push_back(ItemStack::from_string(entry.as_string()));
            }
            if (stacks.empty()) continue;
            if (!new_inv.set_list(k.as_string(), std::move(stacks))) return false;
        }
    }
    // Nothing can be refused from here on; each earlier return of false leaves both members
    // untouched.
    fields_ = std::move(new_fields);
    *inv_ = std::move(new_inv);
    return true;
}

}  // namespace tessera
