#pragma once
// The `gaugerows` package (table `gq`): labelled bars in rows at the bottom of every player's
// screen. A package registers a bar once while it loads, creates it for each joining player and
// then changes, hides and shows it. The library's own bars are "health" and "breath", kept
// current by a refresh job; the platform's built-in health and breath displays are switched off.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/string_hash.h"
#include "engine/core/value.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"
#include "engine/ui/hud.h"

namespace tessera::gaugerows {

// The settings, read once while the package loads (`gq.settings`).
struct GqSettings {
    double max_bar_length = 160;  // bar length of the progress-bar look
    double statbar_length = 20;   // bar length of the icon looks, in half-icons
    HudVec pos_left{0.5, 1};
    HudVec pos_right{0.5, 1};
    std::string bar_type = "statbar_modern";  // "progress_bar", "statbar_classic", "statbar_modern"
    HudVec start_offset_left{-265, -90};
    HudVec start_offset_right{25, -90};
    double vmargin = 28;
    double tick = 0.1;
    bool forceload_default_gaugerows = true;
    std::string alignment_pattern = "zigzag";  // "zigzag", "stack_up", "stack_down"
    bool autohide_breath = true;
    std::map<std::string, int, std::less<>> sorting;  // identifier -> slot
    std::map<int, std::string> sorting_reverse;       // slot -> identifier
};

// The bar's label text: parameters in `order` ("label", "value", "max_value") fill the
// placeholders of the template in turn. Absent fields take the defaults at registration.
struct FormatConfig {
    std::optional<std::vector<std::string>> order;  // default label, value, max_value
    std::optional<std::string> format_value;        // default "%d" (fraction cut off)
    std::optional<std::string> format_max_value;    // default "%d"
    std::optional<std::string> textdomain;          // absent: "gaugerows"
};

struct BarTextures {
    std::optional<std::string> icon;
    std::optional<std::string> bgicon;
    std::optional<std::string> bar;
};

// One player's display element ids of one bar, each present where the look creates it.
struct HudIds {
    std::optional<int> bg, icon, bar, text;
};

// One player's bar as last drawn.
struct BarState {
    bool hidden = false;
    double value = 0;
    double max = 0;
    std::string text;
    int barlength = 0;
    bool operator==(const BarState&) const = default;
};

// A registered bar (`hudtable`).
struct HudTable {
    std::string identifier;
    std::string label;
    std::string format_string;
    FormatConfig format_string_config;  // every field filled
    double default_start_value = 0;
    double default_start_max = 0;
    bool default_start_hidden = false;
    // By player name; hashed, since the refresh job reaches every player's row ten times a second.
    std::unordered_map<std::string, HudIds, StringHash, std::equal_to<>> hudids;
    std::unordered_map<std::string, BarState, StringHash, std::equal_to<>> hudstate;
    // Fixed at registration.
    uint32_t text_color = 0xFFFFFF;
    BarTextures textures;
    HudVec position;
    HudVec offset;
};

// What gq.change_gaugerow may change; absent items stay as they are.
struct GaugerowChange {
    std::optional<double> new_value;
    std::optional<double> new_max_value;
    std::optional<std::string> new_icon;
    std::optional<std::string> new_bgicon;
    std::optional<std::string> new_bar;
    std::optional<std::string> new_label;
    std::optional<uint32_t> new_text_color;
    bool empty() const;
};

class Gaugerows : public Package {
public:
    explicit Gaugerows(Game& game) : Package(game) {}
    void load() override;

    // Reads a key of the settings file: type "string" (the raw text), "bool" or "number"
    // (text that is none counts as unset). Unset gives the default; a value outside
    // `valid_values` (when given) logs the invalid-value error line and gives the default.
    Value load_setting(std::string_view key, std::string_view type, const Value& default_value,
                       const std::vector<Value>& valid_values = {}) const;

    void register_gaugerow(const std::string& identifier, uint32_t text_color,
                           const std::string& label, const BarTextures& textures,
                           double default_start_value, double default_start_max,
                           bool default_start_hidden,
                           std::optional<std::string> format_string = std::nullopt,
                           FormatConfig format_string_config = {});
    // Creates the player's elements of the bar (absent start values from the bar's defaults).
    // false when `player` is no player or the identifier is not registered.
    bool init_gaugerow(const ObjectRef& player, std::string_view identifier,
                       std::optional<double> start_value = std::nullopt,
                       std::optional<double> start_max = std::nullopt,
                       std::optional<bool> start_hidden = std::nullopt);
    // true when nothing is given; false when `player` is no player (or has no such bar).
    bool change_gaugerow(const ObjectRef& player, std::string_view identifier,
                         const GaugerowChange& change);
    // false when `player` is no player or the identifier is not registered (or the player
    // has no such bar).
    bool hide_gaugerow(const ObjectRef& player, std::string_view identifier);
    bool unhide_gaugerow(const ObjectRef& player, std::string_view identifier);
    std::optional<BarState> get_gaugerow_state(const ObjectRef& player,
                                               std::string_view identifier) const;
    // The same in place, by player name, for a read in every refresh; null when the bar is not
    // registered or the player has no row of it. Do not keep it past the current call.
    const BarState* bar_state(std::string_view identifier, std::string_view name) const;
    std::vector<std::string> get_gaugerow_identifiers() const;
    const HudTable* get_hudtable(std::string_view identifier) const;
    // The identifier's slot in `sorting`, else the lowest slot neither given out nor reserved.
    int get_gaugerow_position_index(std::string_view identifier) const;
    // (value / max) x the look's bar length, halves away from zero; 0 when max is 0.
    int value_to_barlength(double value, double max) const;
    // The label text of a value and maximum, through the bar's text domain.
    std::string label_text(const HudTable& table, double value, double max) const;

    GqSettings settings;
    std::map<std::string, HudTable, std::less<>> hudtables;
    int gaugerows_count = 0;
    std::map<int, bool> registered_slots;
    // Players whose health and breath bars are set up.
    std::map<std::string, ObjectRef, std::less<>> players;

private:
    void read_settings();
    void register_default_bars();
    void install_default_bar_handlers();
    void add_all(HudTable& table, const ObjectRef& player, double value, double max, bool hidden);
    void check_values(const std::function<std::string()>& prefix_of, const char* max_name,
                      const char* value_name, double value, double max) const;
    bool damage_on() const;
    void on_join(const ObjectRef& player);
    // `damage`: whether damage is on, read once for the whole refresh.
    void refresh(const ObjectRef& player, bool damage);
    void refresh_job(double dtime);
    bool progress_look() const { return settings.bar_type == "progress_bar"; }
    bool modern_look() const { return settings.bar_type == "statbar_modern"; }

    double timer_ = 0;   // since the last refresh
    double timer2_ = 0;  // the four-second one
};

// Numbers of the error lines: plain decimals, never an exponent.
std::string plain_decimal(double v);

}  // namespace tessera::gaugerows
