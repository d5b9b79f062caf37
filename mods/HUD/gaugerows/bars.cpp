// One player's bar: its display elements by look, the label text, and changing, hiding and
// showing it.
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/translate.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"

namespace tessera::gaugerows {

namespace {

// One player's row of a registered bar: nothing when the bar is unknown or the player has no
// row of it (not initialised, or gone).
struct PlayerRow {
    // The pointers reach into the stored tables, so a write through `state` changes the player's
    // row itself. They are meant for use within one call, as the rows are erased when the player
    // leaves.
    HudTable* table;
    BarState* state;
    const HudIds* ids;
};

// Both the state and the element ids must exist; a player with only one of them counts as having
// no row, so callers may use both without further checks.
std::optional<PlayerRow> find_row(std::map<std::string, HudTable, std::less<>>& tables,
                                  std::string_view identifier, const std::string& name) {
    auto it = tables.find(identifier);
    if (it == tables.end()) return std::nullopt;
    HudTable& t = it->second;
    auto st = t.hudstate.find(name);
    auto ids = t.hudids.find(name);
    if (st == t.hudstate.end() || ids == t.hudids.end()) return std::nullopt;
    return PlayerRow{&t, &st->second, &ids->second};
}

// The number given to the background icons of the modern look while the bar is visible. Creation
// and unhiding must use the same one, or a bar would look different after being hidden once.
constexpr int BACKGROUND_COUNT = 20;
const HudVec ICON_SIZE{24, 24};

// A value through a bar's number format: "%d" and "%i" write the whole part (cut towards
// zero); a format of one floating conversion ("%.1f", "%g", ...) is written as given; text
// around the conversion stays. Any other format writes the whole part alone.
std::string format_number(const std::string& format, double v) {
    // `end` walks from the percent sign over flags, width and precision to the conversion letter:
    // in "%.1f" it stops at index 3, the "f". Without a percent sign it stays npos.
    const size_t pct = format.find('%');
    size_t end = pct == std::string::npos ? pct : pct + 1;
    while (end != std::string::npos && end < format.size() &&
           std::string_view("0123456789.-+ #").find(format[end]) != std::string_view::npos)
        ++end;
    // Bad means no percent sign, no letter after it, or a second percent sign later on. The last
    // case matters because the format goes to snprintf with a single argument.
    const bool bad = end == std::string::npos || end >= format.size() ||
                     format.find('%', end + 1) != std::string::npos;
    const char conv = bad ? 'd' : format[end];
    char buf[512];
    // The format reaches snprintf only when its one conversion takes a double, which is what is
    // passed. Infinity and NaN go on to the whole-number path.
    if (!bad && std::string_view("fFeEgG").find(conv) != std::string_view::npos &&
        std::isfinite(v)) {
        std::snprintf(buf, sizeof buf, format.c_str(), v);
        return buf;
    }
    // Non-finite values are written as 0. Truncating -0.4 gives negative zero, which would print
    // as "-0", so the next line swaps it for plain zero.
    const double whole = std::isfinite(v) ? std::trunc(v) : 0;
    std::snprintf(buf, sizeof buf, "%.0f", whole == 0 ? 0.0 : whole);
    if (bad || (conv != 'd' && conv != 'i')) return buf;
    // With "Lv %d pts" and 7.9 this joins "Lv ", "7" and " pts".
    return format.substr(0, pct) + buf + format.substr(end + 1);
}

// Sets what every element here needs; text, scale, number, size and colour are left to the caller,
// as they differ by element type.
HudElement element(HudType type, HudVec position, HudVec alignment, HudVec offset, int z_index) {
    HudElement e;
    e.type = type;
    e.position = position;
    e.alignment = alignment;
    e.offset = offset;
    e.z_index = z_index;
    return e;
}

}  // namespace

// A change with no field set counts as done: change_gaugerow then returns true before it looks at
// the player or the bar.
bool GaugerowChange::empty() const {
    return !new_value && !new_max_value && !new_icon && !new_bgicon && !new_bar && !new_label &&
           !new_text_color;
}

// The order list decides which part fills @1, @2 and so on; unknown words in it are skipped. With
// the default order and "@1: @2/@3", a health bar reads "Health: 20/20". The optionals are read
// without a check because register_gaugerow fills them in.
std::string Gaugerows::label_text(const HudTable& table, double value, double max) const {
    const FormatConfig& f = table.format_string_config;
    std::vector<std::string> params;
    for (const std::string& p : *f.order) {
        if (p == "label")
            params.push_back(table.label);
        else if (p == "value")
            params.push_back(format_number(*f.format_value, value));
        else if (p == "max_value")
            params.push_back(format_number(*f.format_max_value, max));
    }
    // The views point into `params`, so they are taken only once that vector has stopped growing.
    std::vector<std::string_view> views(params.begin(), params.end());
    return Translator(f.textdomain.value_or("gaugerows"))(table.format_string, views);
}

// This only logs; the values are kept and drawn all the same. More than one line can come from one
// call: a value of 5 with a maximum of -1 is both above the maximum and beside a negative one. The
// prefix is built by a callback so that its string costs nothing when the values are fine.
void Gaugerows::check_values(const std::function<std::string()>& prefix_of,
                             const char* max_name, const char* value_name, double value,
                             double max) const {
    // The refresh job changes every player's bars ten times a second: the lines are only
    // written out when one of them is due.
    if (!(max < value) && !(max < 0) && !(value < 0)) return;
    Logger& log = server().log();
    const std::string prefix = prefix_of();
    const std::string m = plain_decimal(max), v = plain_decimal(value);
    if (max < value)
        log.error(prefix + max_name + " (" + m + ") is smaller than " + value_name + " (" + v +
                  ")!");
    if (max < 0) log.error(prefix + max_name + " (" + m + ") is smaller than 0!");
    if (value < 0) log.error(prefix + value_name + " (" + v + ") is smaller than 0!");
}

// A bar that starts hidden still gets its elements, with scale 0, number 0 or empty text. Hiding
// and showing later only change existing elements and never add or remove any.
void Gaugerows::add_all(HudTable& t, const ObjectRef& player, double value, double max,
                        bool hidden) {
    const std::string name = player.get_player_name();
    Hud& hud = server().hud();
    const int length = value_to_barlength(value, max);
    const double icon_scale = hidden ? 0 : 1;
    // A maximum of 0 also hides the background, as there is nothing to fill. The change and unhide
    // methods apply the same rule.
    const double bg_scale = hidden || max == 0 ? 0 : 1;
    const int barlength = hidden ? 0 : length;
    const int bg_count = hidden ? 0 : BACKGROUND_COUNT;
    const std::string text = hidden ? "" : label_text(t, value, max);
    const HudVec p = t.position, o = t.offset;

    // Ids of elements that the look or the textures leave out stay empty, and the other methods
    // test each id before using it.
    HudIds ids;
    // The last argument of each element is its layer: background 0, icon and bar 1, label 2, so
    // the text lies over the bar.
    if (progress_look()) {
        HudElement bg = element(HudType::Image, p, {1, 1}, {o.x - 1, o.y - 1}, 0);
        bg.text = "gaugerows_bar_background.png";
        bg.scale = {bg_scale, bg_scale};
        ids.bg = hud.add(name, bg);
        if (t.textures.icon) {
            HudElement icon = element(HudType::Image, p, {-1, 1}, {o.x - 3, o.y}, 1);
            icon.text = *t.textures.icon;
            icon.scale = {icon_scale, icon_scale};
            ids.icon = hud.add(name, icon);
        }
        HudElement bar = element(HudType::Statbar, p, {-1, -1}, o, 1);
        bar.text = t.textures.bar.value_or("");
        bar.number = barlength;
        ids.bar = hud.add(name, bar);
        HudElement label = element(HudType::Text, p, {1, 1}, {o.x + 2, o.y - 1}, 2);
        label.text = text;
        label.colour = t.text_color;
        ids.text = hud.add(name, label);
    } else {
        if (modern_look() && t.textures.bgicon) {
            HudElement bg = element(HudType::Statbar, p, {-1, -1}, o, 0);
            bg.text = *t.textures.bgicon;
            bg.number = bg_count;
            bg.size = ICON_SIZE;
            ids.bg = hud.add(name, bg);
        }
        // In the icon looks the bar is drawn from the icon texture, which is why change_gaugerow
        // sends a new icon to the bar element here.
        HudElement bar = element(HudType::Statbar, p, {-1, -1}, o, 1);
        bar.text = t.textures.icon.value_or("");
        bar.number = barlength;
        bar.size = ICON_SIZE;
        ids.bar = hud.add(name, bar);
    }
    // The real value, maximum and length are stored even for a hidden bar; only the text is empty,
    // and unhiding writes it.
    t.hudstate[name] = BarState{hidden, value, max, text, length};
    check_values(
        [&] {
            return "[gaugerows] Bad initial values of HUD bar identifier \xE2\x80\x9C" +
                   t.identifier + "\xE2\x80\x9D for player " + name + ". ";
        },
        "start_max", "start_value", value, max);
    t.hudids[name] = ids;
}

// Each start value left out falls back to the default given at registration. The result is false
// for an object that is not a player and for an unregistered bar.
bool Gaugerows::init_gaugerow(const ObjectRef& player, std::string_view identifier,
                              std::optional<double> start_value, std::optional<double> start_max,
                              std::optional<bool> start_hidden) {
    if (!player.is_player()) return false;
    auto it = hudtables.find(identifier);
    if (it == hudtables.end()) return false;
    HudTable& t = it->second;
    add_all(t, player, start_value.value_or(t.default_start_value),
            start_max.value_or(t.default_start_max), start_hidden.value_or(t.default_start_hidden));
    return true;
}

// New values are stored first, then textures and label are applied, then the values are checked,
// and only a visible bar has its length and text redrawn. True means the row was found, not that
// anything was drawn.
bool Gaugerows::change_gaugerow(const ObjectRef& player, std::string_view identifier,
                                const GaugerowChange& c) {
    if (c.empty()) return true;
    const Player* p = player.player();
    if (!p) return false;
    const std::string& name = p->name();
    const std::optional<PlayerRow> row = find_row(hudtables, identifier, name);
    if (!row) return false;
    HudTable& t = *row->table;
    BarState& s = *row->state;
    const HudIds& ids = *row->ids;
    Hud& hud = server().hud();

    bool value_changed = false, max_changed = false;
    if (c.new_value && *c.new_value != s.value) {
        s.value = *c.new_value;
        value_changed = true;
    }
    if (c.new_max_value && *c.new_max_value != s.max) {
        s.max = *c.new_max_value;
        max_changed = true;
    }

    if (progress_look()) {
        if (c.new_icon && ids.icon) hud.change(name, *ids.icon, "text", *c.new_icon);
        if (c.new_bar && ids.bar) hud.change(name, *ids.bar, "text", *c.new_bar);
        if (c.new_label) {
            // The label lives in the table that all players' rows of this bar share, not in this
            // player's row.
            t.label = *c.new_label;
            // A hidden bar shows no text; the new label appears at the next unhide.
            if (!s.hidden && ids.text) {
                // The new value and maximum are already stored, so this text is up to date and the
                // comparison further down sends no second change.
                s.text = label_text(t, s.value, s.max);
                hud.change(name, *ids.text, "text", s.text);
            }
        }
        if (c.new_text_color && ids.text)
            hud.change(name, *ids.text, "colour", static_cast<double>(*c.new_text_color));
    } else {
        if (c.new_icon && ids.bar) hud.change(name, *ids.bar, "text", *c.new_icon);
        if (c.new_bgicon && ids.bg) hud.change(name, *ids.bg, "text", *c.new_bgicon);
    }

    // The stored values are checked, not just the ones passed in, so a new maximum below the old
    // value is reported too. This runs for hidden bars as well.
    check_values(
        [&] {
            return "[gaugerows] Bad call to gq.change_gaugerow, identifier: \xE2\x80\x9C" +
                   t.identifier + "\xE2\x80\x9D, player name: \xE2\x80\x9C" + name +
                   "\xE2\x80\x9D. ";
        },
        "new_max_value", "new_value", s.value, s.max);

    // A hidden bar keeps the new values without drawing them; unhide_gaugerow draws from the
    // stored ones.
    if (s.hidden) return true;
    if (progress_look() && max_changed && ids.bg)
        hud.change(name, *ids.bg, "scale", s.max == 0 ? HudVec{0, 0} : HudVec{1, 1});
    if (value_changed || max_changed) {
        const int length = value_to_barlength(s.value, s.max);
        // Changes too small to alter the rounded length are not sent to the display.
        if (length != s.barlength && ids.bar) {
            s.barlength = length;
            hud.change(name, *ids.bar, "number", static_cast<double>(length));
        }
        if (progress_look() && ids.text) {
            std::string text = label_text(t, s.value, s.max);
            // With "%d", going from 7.2 to 7.9 gives the same text, so nothing is sent.
            if (text != s.text) {
                s.text = std::move(text);
                hud.change(name, *ids.text, "text", s.text);
            }
        }
    }
    return true;
}

// The elements are emptied or scaled to 0, while value, maximum and text stay in the row. `hidden`
// is set last and makes change_gaugerow stop before drawing.
bool Gaugerows::hide_gaugerow(const ObjectRef& player, std::string_view identifier) {
    const Player* p = player.player();
    if (!p) return false;
    const std::string& name = p->name();
    const std::optional<PlayerRow> row = find_row(hudtables, identifier, name);
    if (!row) return false;
    const HudIds& ids = *row->ids;
    Hud& hud = server().hud();
    if (progress_look()) {
        if (ids.icon) hud.change(name, *ids.icon, "scale", HudVec{0, 0});
        if (ids.bg) hud.change(name, *ids.bg, "scale", HudVec{0, 0});
        if (ids.text) hud.change(name, *ids.text, "text", std::string());
    } else if (modern_look() && ids.bg) {
        hud.change(name, *ids.bg, "number", 0.0);
    }
    if (ids.bar) hud.change(name, *ids.bar, "number", 0.0);
    row->state->hidden = true;
    return true;
}

bool Gaugerows::unhide_gaugerow(const ObjectRef& player, std::string_view identifier) {
    const Player* p = player.player();
    if (!p) return false;
    const std::string& name = p->name();
    const std::optional<PlayerRow> row = find_row(hudtables, identifier, name);
    if (!row) return false;
    HudTable& t = *row->table;
    BarState& s = *row->state;
    const HudIds& ids = *row->ids;
    Hud& hud = server().hud();
    // What is drawn now is remembered, so that a later change compares with what the player
    // sees and not with what was drawn before the bar was hidden.
    s.barlength = value_to_barlength(s.value, s.max);
    if (progress_look()) {
        if (ids.icon) hud.change(name, *ids.icon, "scale", HudVec{1, 1});
        if (ids.bg) hud.change(name, *ids.bg, "scale", s.max == 0 ? HudVec{0, 0} : HudVec{1, 1});
        // Built afresh, since the label or the values may have changed while the bar was hidden.
        s.text = label_text(t, s.value, s.max);
        if (ids.text) hud.change(name, *ids.text, "text", s.text);
    } else if (modern_look() && ids.bg) {
        hud.change(name, *ids.bg, "number", static_cast<double>(BACKGROUND_COUNT));
    }
    if (ids.bar) hud.change(name, *ids.bar, "number", static_cast<double>(s.barlength));
    s.hidden = false;
    return true;
}

// Returns a copy, so the caller's state does not follow later changes.
std::optional<BarState> Gaugerows::get_gaugerow_state(const ObjectRef& player,
                                                      std::string_view identifier) const {
    const Player* p = player.player();
    if (!p) return std::nullopt;
    const HudTable* t = get_hudtable(identifier);
    if (!t) return std::nullopt;
    auto st = t->hudstate.find(p->name());
    if (st == t->hudstate.end()) return std::nullopt;
    return st->second;
}

}  // namespace tessera::gaugerows
