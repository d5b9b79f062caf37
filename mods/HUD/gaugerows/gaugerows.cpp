/*
 * Reads the bar settings, gives each registered bar a slot on the screen and keeps the table of
 * bars from which players' rows are made. Loading reads the settings first, because slots, offsets
 * and the choice to register the default bars depend on them. Registration turns a slot into a
 * position and an offset, fills in missing format parts and stores the result under the
 * identifier. Drawing code later takes position, textures and defaults from that entry and asks
 * here for the length of a bar.
 */
#include "mods/HUD/gaugerows/gaugerows.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/server/server.h"

namespace tessera::gaugerows {

namespace {

// Shared by the declaration and the reading of the setting, so the two cannot drift apart.
const char* const SORTING_KEY = "gaugerows_sorting";

// identifier  slot
const std::pair<const char*, int> DEFAULT_SORTING[] = {
    {"health", 0}, {"hunger", 1}, {"armor", 2}, {"breath", 3}, {"exhaustion", 4}, {"saturation", 5},
};

// The keys of the settings file, declared once so that --help-settings lists them. They carry
// no choices of their own: gq.load_setting checks the looks and patterns with its own line.
// key, type, default, min, max, help
const std::vector<SettingDef>& setting_rows() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The defaults are repeated as fallbacks in read_settings; a changed default has to be changed
    // in both places.
    static const std::vector<SettingDef> rows = {
        {"gaugerows_pos_left_x", SettingType::Number, "0.5", -NO_LIMIT, NO_LIMIT,
         "screen position of the left bar column, fraction of the width"},
        {"gaugerows_pos_left_y", SettingType::Number, "1", -NO_LIMIT, NO_LIMIT,
         "screen position of the left bar column, fraction of the height"},
        {"gaugerows_pos_right_x", SettingType::Number, "0.5", -NO_LIMIT, NO_LIMIT,
         "screen position of the right bar column, fraction of the width"},
        {"gaugerows_pos_right_y", SettingType::Number, "1", -NO_LIMIT, NO_LIMIT,
         "screen position of the right bar column, fraction of the height"},
        {"gaugerows_bar_type", SettingType::Text, "statbar_modern", 0, 0,
         "bar look: progress_bar, statbar_classic or statbar_modern"},
        {"gaugerows_start_offset_left_x", SettingType::Number, "-175", -NO_LIMIT, NO_LIMIT,
         "progress bars: pixel offset x of the first left row"},
        {"gaugerows_start_offset_left_y", SettingType::Number, "-86", -NO_LIMIT, NO_LIMIT,
         "progress bars: pixel offset y of the first left row"},
        {"gaugerows_start_offset_right_x", SettingType::Number, "15", -NO_LIMIT, NO_LIMIT,
         "progress bars: pixel offset x of the first right row"},
        {"gaugerows_start_offset_right_y", SettingType::Number, "-86", -NO_LIMIT, NO_LIMIT,
         "progress bars: pixel offset y of the first right row"},
        {"gaugerows_start_statbar_offset_left_x", SettingType::Number, "-265", -NO_LIMIT, NO_LIMIT,
         "icon bars: pixel offset x of the first left row"},
        {"gaugerows_start_statbar_offset_left_y", SettingType::Number, "-90", -NO_LIMIT, NO_LIMIT,
         "icon bars: pixel offset y of the first left row"},
        {"gaugerows_start_statbar_offset_right_x", SettingType::Number, "25", -NO_LIMIT, NO_LIMIT,
         "icon bars: pixel offset x of the first right row"},
        {"gaugerows_start_statbar_offset_right_y", SettingType::Number, "-90", -NO_LIMIT, NO_LIMIT,
         "icon bars: pixel offset y of the first right row"},
        {"gaugerows_vmargin", SettingType::Number, "28", -NO_LIMIT, NO_LIMIT,
         "pixels between bar rows"},
        {"gaugerows_tick", SettingType::Number, "0.1", -NO_LIMIT, NO_LIMIT,
         "seconds between refreshes of the health and breath bars"},
        {"gaugerows_forceload_default_gaugerows", SettingType::Bool, "true", 0, 0,
         "make the health and breath bars even when damage is off"},
        {"gaugerows_alignment_pattern", SettingType::Text, "zigzag", 0, 0,
         "bar rows: zigzag, stack_up or stack_down"},
        {"gaugerows_autohide_breath", SettingType::Bool, "true", 0, 0,
         "hide the breath bar while breath is full"},
        {SORTING_KEY, SettingType::Text, "", 0, 0,
         "bar slots as identifier=number pairs (replaces the default order)"},
    };
    return rows;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Pairs of a run of letters and digits, "=" and another run; anything else separates them. A
// pair whose number part is no whole number (letters in it) is skipped.
void parse_sorting(std::string_view text, GqSettings& s) {
    // For "health=0, armor=2" the loop reads "health", steps over "=", reads "0" and stores the
    // pair; the comma and the space are skipped one by one, then "armor" follows the same way.
    size_t i = 0;
    while (i < text.size()) {
        if (!is_word_char(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && is_word_char(text[i])) ++i;
        std::string_view id = text.substr(start, i - start);
        // The "=" must touch both runs. On a mismatch `i` already stands behind the first run, so
        // the loop still moves on.
        if (i >= text.size() || text[i] != '=' || i + 1 >= text.size() ||
            !is_word_char(text[i + 1]))
            continue;
        start = ++i;
        while (i < text.size() && is_word_char(text[i])) ++i;
        std::string_view number = text.substr(start, i - start);
        int slot = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), slot);
        // The whole run must be consumed, so "2x" is dropped, and so is a number too large for
        // int. A minus sign is no word character, so slots are never negative.
        if (ec != std::errc() || end != number.data() + number.size()) continue;
        // A repeated identifier takes its last slot. When two identifiers name one slot, both keep
        // it in `sorting`, while the reverse map remembers the last.
        s.sorting[std::string(id)] = slot;
        s.sorting_reverse[slot] = std::string(id);
    }
}

}  // namespace

// Writes the shortest digits that read back as the same double, without an exponent: 1e21 becomes
// a 1 with 21 zeros. The buffer has room for the longest such number, which stays under 330
// characters. Negative zero is written as "0".
std::string plain_decimal(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    return out == "-0" ? "0" : out;
}

bool Gaugerows::damage_on() const {
    return server().setting_table().get_bool("enable_damage");
}

// A missing setting, one that cannot be read as the asked type and an unknown type name all give
// the default without a message. Only a value that was read but is not in a non-empty list of
// valid ones is logged and replaced.
Value Gaugerows::load_setting(std::string_view key, std::string_view type,
                              const Value& default_value,
                              const std::vector<Value>& valid_values) const {
    const Settings& store = server().settings();
    Value v = default_value;
    if (type == "string") {
        if (auto text = store.get(key)) v = *text;
    } else if (type == "bool") {
        if (store.has(key))
            if (auto b = store.get_bool(key)) v = *b;
    } else if (type == "number") {
        if (store.has(key))
            if (auto n = store.get_number(key)) v = *n;
    }
    if (valid_values.empty() ||
        std::any_of(valid_values.begin(), valid_values.end(), [&](const Value& ok) {
            // Value is compared through its ordering: two values are equal when neither sorts
            // before the other.
            return !ValueKeyLess{}(ok, v) && !ValueKeyLess{}(v, ok);
        }))
        return v;
    // The log line needs the default as text, so its own kind picks the form; whatever is neither
    // string nor bool is taken as a number.
    std::string shown = default_value.is_string() ? default_value.as_string()
                        : default_value.is_bool() ? (default_value.as_bool() ? "true" : "false")
                                                  : plain_decimal(default_value.as_number());
    server().log().error("[gaugerows] Invalid value for " + std::string(key) +
                         "! Using default value (" + shown + ").");
    return default_value;
}

void Gaugerows::read_settings() {
    server().setting_table().declare("gaugerows", setting_rows());
    GqSettings& s = settings;
    auto number = [this](const char* key, double fallback) {
        return load_setting(key, "number", fallback).as_number();
    };
    s.pos_left = {number("gaugerows_pos_left_x", 0.5), number("gaugerows_pos_left_y", 1)};
    s.pos_right = {number("gaugerows_pos_right_x", 0.5), number("gaugerows_pos_right_y", 1)};
    s.bar_type = load_setting("gaugerows_bar_type", "string", "statbar_modern",
                              {"progress_bar", "statbar_classic", "statbar_modern"})
                     .as_string();
    // The two kinds of look have separate offset keys with their own defaults, such as -175 and
    // -265 for the left x, so switching the look does not reuse offsets tuned for the other.
    if (progress_look()) {
        s.start_offset_left = {number("gaugerows_start_offset_left_x", -175),
                               number("gaugerows_start_offset_left_y", -86)};
        s.start_offset_right = {number("gaugerows_start_offset_right_x", 15),
                                number("gaugerows_start_offset_right_y", -86)};
    } else {
        s.start_offset_left = {number("gaugerows_start_statbar_offset_left_x", -265),
                               number("gaugerows_start_statbar_offset_left_y", -90)};
        s.start_offset_right = {number("gaugerows_start_statbar_offset_right_x", 25),
                                number("gaugerows_start_statbar_offset_right_y", -90)};
    }
    s.vmargin = number("gaugerows_vmargin", 28);
    s.tick = number("gaugerows_tick", 0.1);
    s.forceload_default_gaugerows =
        load_setting("gaugerows_forceload_default_gaugerows", "bool", true).as_bool();
    s.alignment_pattern = load_setting("gaugerows_alignment_pattern", "string", "zigzag",
                                       {"zigzag", "stack_up", "stack_down"})
                              .as_string();
    s.autohide_breath = load_setting("gaugerows_autohide_breath", "bool", true).as_bool();

    // Both maps are emptied first, so reading the settings again leaves no slot from an earlier
    // reading.
    s.sorting.clear();
    s.sorting_reverse.clear();
    // A given sorting replaces the default order as a whole and is not merged with it; bars it
    // does not name get free slots.
    if (auto text = server().settings().get(SORTING_KEY)) {
        parse_sorting(*text, s);
    } else {
        for (const auto& [id, slot] : DEFAULT_SORTING) {
            s.sorting[id] = slot;
            s.sorting_reverse[slot] = id;
        }
    }
}

// A bar named in the sorting has its fixed slot. Any other gets the lowest number neither
// registered nor reserved by the sorting: with the default order, which reserves 0 to 5, the first
// such bar gets 6 even if "hunger" was never registered. For unlisted bars the answer is the next
// free slot at the time of the call.
int Gaugerows::get_gaugerow_position_index(std::string_view identifier) const {
    if (auto it = settings.sorting.find(identifier); it != settings.sorting.end())
        return it->second;
    int i = 0;
    while (registered_slots.count(i) || settings.sorting_reverse.count(i)) ++i;
    return i;
}

int Gaugerows::value_to_barlength(double value, double max) const {
    // Guards the division below; a bar without a maximum has length 0.
    if (max == 0) return 0;
    const double length = progress_look() ? settings.max_bar_length : settings.statbar_length;
    const double x = value / max * length;
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The length is not limited,
    // so a value above the maximum gives a longer bar.
    return static_cast<int>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

void Gaugerows::register_gaugerow(const std::string& identifier, uint32_t text_color,
                                  const std::string& label, const BarTextures& textures,
                                  double default_start_value, double default_start_max,
                                  bool default_start_hidden,
                                  std::optional<std::string> format_string,
                                  FormatConfig format_string_config) {
    server().log().action("gq.register_gaugerow: " + identifier);
    const int slot = get_gaugerow_position_index(identifier);
    // Marked as taken before the next registration, so that the following unlisted bar gets
    // another slot.
    registered_slots[slot] = true;

    const GqSettings& s = settings;
    const double v = s.vmargin;
    HudVec position = s.pos_left;
    HudVec offset = s.start_offset_left;
    // With the icon bars' default y of -90 and a margin of 28, slot 2 lies at -146 in stack_up and
    // at -34 in stack_down.
    if (s.alignment_pattern == "stack_up") {
        offset.y -= v * slot;
    } else if (s.alignment_pattern == "stack_down") {
        offset.y += v * slot;
    } else if (slot % 2 == 0) {
        // In zigzag even slots go left and odd ones right, and each pair shares a height: slot 2
        // gets -90 - 28 × 2 / 2 = -118, and slot 3 gets -90 - 28 × (3 - 1) / 2 = -118.
        offset.y -= v * slot / 2;
    } else {
        position = s.pos_right;
        offset = {s.start_offset_right.x, s.start_offset_right.y - v * (slot - 1) / 2};
    }

    // The configuration was passed by value, so filling the gaps leaves the caller's alone.
    // label_text relies on all three being set.
    FormatConfig& f = format_string_config;
    if (!f.order) f.order = std::vector<std::string>{"label", "value", "max_value"};
    if (!f.format_value) f.format_value = "%d";
    if (!f.format_max_value) f.format_max_value = "%d";

    HudTable t;
    t.identifier = identifier;
    t.label = label;
    t.format_string = format_string.value_or("@1: @2/@3");
    t.format_string_config = std::move(f);
    t.default_start_value = default_start_value;
    t.default_start_max = default_start_max;
    t.default_start_hidden = default_start_hidden;
    t.text_color = text_color;
    t.textures = textures;
    t.position = position;
    t.offset = offset;
    // Registering an identifier again replaces its entry, together with the player rows held in
    // it.
    hudtables[identifier] = std::move(t);
    ++gaugerows_count;
}

// The table is an ordered map, so the identifiers come sorted by name and not by slot.
std::vector<std::string> Gaugerows::get_gaugerow_identifiers() const {
    std::vector<std::string> out;
    for (const auto& kv : hudtables) out.push_back(kv.first);
    return out;
}

// Null for an unknown identifier. The pointer leads into the map, so it is good only while that
// entry exists.
const HudTable* Gaugerows::get_hudtable(std::string_view identifier) const {
    auto it = hudtables.find(identifier);
    return it == hudtables.end() ? nullptr : &it->second;
}

void Gaugerows::load() {
    read_settings();
    // With damage off and no forced loading the health and breath bars are not registered, and the
    // join handler checks for them before making rows.
    if (damage_on() || settings.forceload_default_gaugerows) register_default_bars();
    // Installed in either case, as the leave handler also clears the rows of bars registered by
    // other packages.
    install_default_bar_handlers();
}

}  // namespace tessera::gaugerows
