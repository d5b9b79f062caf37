/*
 * Turns the state and count of a player's armour into a percentage and shows it as an "armor" bar
 * through the gauge rows. Loading reads the settings, registers the bar and hooks join, leave and
 * step; joining creates the player's bar, and the step hook then keeps its value and visibility
 * current. The armor map holds the last unrounded percentage by player name, and player_active
 * says whose bar the step may touch. The armour package is looked up at each use and may be
 * absent, in which case the stored percentage, 0 for a new name, is used.
 */
#include "mods/HUD/gaugeplate/gaugeplate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/PLAYER/plated/plated/plated.h"

namespace tessera::gaugeplate {

// The state s lowers the level linearly, and the count c scales it against a basis of 4 pieces, or
// 5 when exactly 5 are worn. With s = 65535 and c = 2, most is 262140, the level 0.75 and the
// result 0.75 * 2 * 25 = 37.5. The clamp catches a state above most and a count above the basis.
double Gaugeplate::percentage(double s, double c) {
    const double basis = c == 5 ? 5 : 4;
    const double most = basis * 65535;
    const double level = s == 0 && c == 0 ? 0 : (most - s) / most;
    return std::clamp(level * c * (100 / basis), 0.0, 100.0);
}

// Rounds halves up, so 37.5 shows as 38.
int Gaugeplate::shown(double percent) {
    return static_cast<int>(std::floor(percent + 0.5));
}

void Gaugeplate::set_armor(const std::string& name, double ges_state, double items) {
    const double percent = percentage(ges_state, items);
    if (auto it = armor.find(name); it != armor.end())
        it->second = percent;
    else
        armor.emplace(name, percent);
}

// On false the stored percentage is left as it was, so callers go on with the old value.
bool Gaugeplate::get_armor(const ObjectRef& player) {
    auto* plated = game().find<plated::Plated>();
    if (!player.is_valid() || !plated) return false;
    const std::string name = player.get_player_name();
    const plated::ArmorState& s = plated->def(name);
    set_armor(name, s.state, s.count);
    return true;
}

bool Gaugeplate::damage_on() const {
    return server().setting_table().get_bool("enable_damage");
}

// Needs both a live count of 0 and a stored percentage of 0 or none: pieces worn down to 0 percent
// still keep the bar visible. Without the armour package the stored value alone decides.
bool Gaugeplate::hide_test(const std::string& name) const {
    auto* plated = game().find<plated::Plated>();
    const double count = plated ? plated->def(name).count : 0;
    auto it = armor.find(name);
    return count == 0 && (it == armor.end() || it->second == 0);
}

// shown_hidden is whether the bar is hidden now. A bar that should be hidden returns before its
// value is changed; one that reappears gets its new value before it is unhidden.
void Gaugeplate::refresh(const ObjectRef& player, const std::string& name, bool shown_hidden) {
    auto& gq = game().get<gaugerows::Gaugerows>();
    const double percent = armor.try_emplace(name, 0).first->second;
    if (autohide && hide_test(name)) {
        if (!shown_hidden) gq.hide_gaugerow(player, "armor");
        return;
    }
    gq.change_gaugerow(player, "armor", {.new_value = shown(percent)});
    // Showing a bar that is shown draws nothing new.
    if (autohide && shown_hidden) gq.unhide_gaugerow(player, "armor");
}

void Gaugeplate::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    if (damage_on()) {
        // Must come before the lines below, which read the percentage it stores.
        if (!get_armor(player))
            server().log().error(
                "[gaugeplate] Call to gaugeplate.get_armor in custom_hud returned with false!");
        const double percent = armor.try_emplace(name, 0).first->second;
        game().get<gaugerows::Gaugerows>().init_gaugerow(player, "armor", shown(percent), 100,
                                                         autohide && hide_test(name));
    }
    // Set even with damage off, when no bar is made; on_step skips a player without one.
    player_active[name] = true;
}

void Gaugeplate::on_step(double dtime) {
    timer_ += dtime;
    timer4_ += dtime;
    // Forces a pass about every four seconds even when tick is longer. Such a pass leaves timer_
    // running unless tick has passed too.
    const bool four = timer4_ > 4;
    if ((timer_ > tick || four) && damage_on()) {
        if (timer_ > tick) timer_ = 0;
        auto& gq = game().get<gaugerows::Gaugerows>();
        auto* plated = game().find<plated::Plated>();
        for (const ObjectRef& player : server().objects().players()) {
            // The name read in place: this runs for every player ten times a second.
            const Player* p = player.player();
            if (!p) continue;
            const std::string& name = p->name();
            auto active = player_active.find(name);
            // Leaving stores false instead of erasing the entry, so a missing entry and a false
            // one both mean skip.
            if (active == player_active.end() || !active->second) continue;
            const gaugerows::BarState* bar = gq.bar_state("armor", name);
            if (!bar) continue;
            // Copied before the calls below, which may change the bar, so the later tests use the
            // state from the start of this pass.
            const bool hidden = bar->hidden;
            if (plated) {
                // What refresh() does, with the armour read once: the bar is hidden while
                // nothing is worn, and a value the bar already shows (a valid one) is not
                // handed over again, which would draw nothing.
                const plated::ArmorState& s = plated->def(name);
                const double percent = percentage(s.state, s.count);
                if (auto it = armor.find(name); it != armor.end())
                    it->second = percent;
                else
                    armor.emplace(name, percent);
                // The same test as hide_test(), on the values just read.
                if (autohide && s.count == 0 && percent == 0) {
                    if (!hidden) gq.hide_gaugerow(player, "armor");
                    continue;
                }
                const double value = shown(percent);
                // An equal value is still handed over when the bar's maximum is below it or either
                // is negative.
                if (!(bar->value == value && !(bar->max < value) && !(bar->max < 0) && !(value < 0)))
                    gq.change_gaugerow(player, "armor", {.new_value = value});
                if (autohide && hidden) gq.unhide_gaugerow(player, "armor");
                continue;
            }
            server().log().error(
                "[gaugeplate] Call to gaugeplate.get_armor in globalstep returned with false!");
            // Most players wear nothing: their bar stays hidden without being drawn again.
            refresh(player, name, hidden);
        }
    }
    if (four) timer4_ = 0;
}

void Gaugeplate::load() {
    Server& s = server();
    // key, type, default, min, max, help
    s.setting_table().declare(
        "gaugeplate", {
                          {"gaugeplate_autohide", SettingType::Bool, "true", 0, 0,
                           "hide the armour bar while no armour is worn"},
                          {"gaugeplate_tick", SettingType::Number, "0.1", -NO_LIMIT, NO_LIMIT,
                           "seconds between refreshes of the armour bar"},
                      });
    const Settings& store = s.settings();
    // The stored setting replaces the field only when it reads as a bool and the key is present in
    // the store. This must precede register_gaugerow, which takes autohide as the bar's initial
    // hidden state.
    if (auto b = store.get_bool("gaugeplate_autohide"); b && store.has("gaugeplate_autohide"))
        autohide = *b;
    if (auto n = store.get_number("gaugeplate_tick"); n && store.has("gaugeplate_tick")) tick = *n;
    if (!game().find<plated::Plated>())
        s.log().error(
            "[gaugeplate] Outdated plated version. Please update your version of plated!");
    gaugerows::FormatConfig format;
    // Names what fills @1 and @2 in the format below, so 38 reads "Armor: 38%".
    format.order = std::vector<std::string>{"label", "value"};
    format.textdomain = "gaugeplate";
    game().get<gaugerows::Gaugerows>().register_gaugerow("armor", 0xFFFFFF, "Armor",
                                                         {.icon = "gaugeplate_icon.png",
                                                          .bgicon = "gaugeplate_bgicon.png",
                                                          .bar = "gaugeplate_bar.png"},
                                                         0, 100, autohide, "@1: @2%", format);
    // The hooks capture this, so the package object must outlive them.
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { on_join(player); });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { player_active[player.get_player_name()] = false; });
    s.env().add_step_hook([this](double dtime) { on_step(dtime); });
}

}  // namespace tessera::gaugeplate
