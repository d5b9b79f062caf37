/*
 * Turns declared rows into typed values kept beside them, with a Settings store as the source of
 * the text. Declaring a row parses its value at once; later the store's change callback leads to
 * on_store_change, which parses that one key again and then runs the watchers that name it.
 * Entries live in a deque and by_key_ points into it, so a reference from value() sees each new
 * value in place. The table takes the store's one change callback when built and clears it when
 * destroyed.
 */
#include "engine/core/setting_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/core/settings.h"

namespace tessera {

namespace {

std::string number_text(double v) {
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<size_t>(res.ptr - buf));
}

// One open end still prints: min 0 without a maximum gives "0..inf", and the choices low and high
// give "low|high".
std::string range_text(const SettingDef& d) {
    if (d.type == SettingType::Text && !d.choices.empty()) {
        std::string out;
        for (const std::string& c : d.choices) out += (out.empty() ? "" : "|") + c;
        return out;
    }
    if (d.type != SettingType::Int && d.type != SettingType::Number) return "-";
    if (std::isinf(d.min) && std::isinf(d.max)) return "-";
    return number_text(d.min) + ".." + number_text(d.max);
}

}  // namespace

std::string_view setting_type_name(SettingType type) {
    switch (type) {
        case SettingType::Bool:
            return "bool";
        case SettingType::Int:
            return "int";
        case SettingType::Number:
            return "number";
        case SettingType::Text:
            return "text";
    }
    return "text";
}

struct SettingTable::Entry {
    std::string owner;
    SettingDef def;
    SettingValue value;
};

SettingTable::SettingTable(Settings& store) : store_(store) {
    // The callback holds this, so the table must stay at one address; it also replaces any
    // callback the store had.
    store_.set_change_callback([this](const std::string& key) { on_store_change(key); });
}

SettingTable::~SettingTable() {
    store_.set_change_callback(nullptr);
}

void SettingTable::declare(std::string_view owner, std::initializer_list<SettingDef> rows) {
    declare(owner, std::vector<SettingDef>(rows));
}

void SettingTable::declare(std::string_view owner, const std::vector<SettingDef>& rows) {
    // Rows take effect one by one: when the third throws, the first two stay declared. Replacing a
    // row parses its value again but runs no watcher.
    for (const SettingDef& row : rows) {
        Entry* e = find(row.key);
        if (e && e->owner != owner)
            throw std::logic_error("setting \"" + row.key + "\" of " + std::string(owner) +
                                   " is already declared by " + e->owner);
        if (!e) {
            e = &entries_.emplace_back();
            by_key_.emplace(row.key, e);
        }
        e->owner = std::string(owner);
        e->def = row;
        read(*e);
    }
}

bool SettingTable::declared(std::string_view key) const {
    return find(key) != nullptr;
}

SettingTable::Entry* SettingTable::find(std::string_view key) {
    auto it = by_key_.find(key);
    return it == by_key_.end() ? nullptr : it->second;
}

const SettingTable::Entry* SettingTable::find(std::string_view key) const {
    auto it = by_key_.find(key);
    return it == by_key_.end() ? nullptr : it->second;
}

const SettingValue& SettingTable::value(std::string_view key) const {
    const Entry* e = find(key);
    if (!e) throw std::out_of_range("setting \"" + std::string(key) + "\" is not declared");
    return e->value;
}

// The stored text when it reads as the key's type (the store warns otherwise), else the
// default; numbers end up within the range.
void SettingTable::read(Entry& e) {
    const SettingDef& d = e.def;
    Settings defaults;
    // The default goes through a Settings of its own so that the same rules parse it as stored
    // text; no warning callback is set there, so a default that does not parse is silent.
    defaults.set(d.key, d.default_value);
    const Settings& src = store_.has(d.key) ? store_ : defaults;
    SettingValue v;
    switch (d.type) {
        case SettingType::Bool:
            v.boolean = src.get_bool(d.key).value_or(defaults.get_bool_or(d.key, false));
            break;
        case SettingType::Int:
        case SettingType::Number: {
            const bool whole = d.type == SettingType::Int;
            std::optional<double> got;
            if (!whole)
                got = src.get_number(d.key);
            else if (auto i = src.get_int(d.key))
                got = static_cast<double>(*i);
            double n = got.value_or(defaults.get_number_or(d.key, 0));
            // get_int has already cut a stored number, but a default comes through get_number_or:
            // "2.5" becomes 2 here.
            if (whole) n = std::trunc(n);
            // Defaults are clamped too. With a range of 0 to 10, a stored 12 gives 10 and a
            // warning; min must not exceed max, as std::clamp requires.
            const double fixed = std::clamp(n, d.min, d.max);
            if (fixed != n)
                store_.warn(d.key + ": " + number_text(n) + " is out of range " +
                            number_text(d.min) + ".." + number_text(d.max) + ", using " +
                            number_text(fixed));
            v.number = fixed;
            v.integer = whole ? static_cast<int64_t>(fixed) : 0;
            break;
        }
        case SettingType::Text:
            v.text = *src.get(d.key);
            if (!d.choices.empty() &&
                std::find(d.choices.begin(), d.choices.end(), v.text) == d.choices.end()) {
                // The match is exact, so with the choices low and high a stored "Low" ends up
                // here. The replacement is not itself checked against the choices.
                const std::string& use = d.fallback.empty() ? d.default_value : d.fallback;
                store_.warn(d.key + ": \"" + v.text + "\" is not one of " + range_text(d) +
                            ", using \"" + use + "\"");
                v.text = use;
            }
            break;
    }
    e.value = std::move(v);
}

void SettingTable::on_store_change(const std::string& key) {
    Entry* e = find(key);
    if (!e) return;
    // Parsed before the watchers run, so they see the new value. When the store replaces all its
    // contents, keys arrive one at a time: a watcher of a and b that runs for a may still see b's
    // former value.
    read(*e);
    for (const Watch& w : watchers_)
        if (std::find(w.keys.begin(), w.keys.end(), key) != w.keys.end()) w.fn();
}

// No method takes a watcher out again, so whatever fn captures must stay valid as long as the
// table can run it.
void SettingTable::watch(std::initializer_list<std::string_view> keys, Watcher fn) {
    Watch w;
    for (std::string_view k : keys) w.keys.emplace_back(k);
    w.fn = std::move(fn);
    watchers_.push_back(std::move(w));
}

void SettingTable::notify_all() {
    for (const Watch& w : watchers_) w.fn();
}

std::string SettingTable::help_text() const {
    std::string out;
    for (const Entry& e : entries_) {
        const SettingDef& d = e.def;
        out += d.key;
        out += ' ';
        out += setting_type_name(d.type);
        out += " default=";
        // Quotes keep an empty default visible and a default with spaces in one piece.
        const bool quote =
            d.default_value.empty() || d.default_value.find(' ') != std::string::npos;
        out += quote ? "\"" + d.default_value + "\"" : d.default_value;
        out += " range=" + range_text(d);
        out += " (" + e.owner + ") ";
        out += d.help;
        out += '\n';
    }
    return out;
}

// The pointers last as long as the table, but declaring a key again overwrites the row they point
// to.
std::vector<const SettingDef*> SettingTable::rows() const {
    std::vector<const SettingDef*> out;
    for (const Entry& e : entries_) out.push_back(&e.def);
    return out;
}

}  // namespace tessera
