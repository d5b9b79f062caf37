// The library's own bars: health and breath, set up at join, kept current by the health
// observer, the respawn handler and the refresh job.
#include <algorithm>

#include "engine/content/definitions.h"

#include "engine/core/translate.h"
#include "engine/env/env.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"

namespace tessera::gaugerows {

namespace {

const char* const HEALTH = "health";
const char* const BREATH = "breath";
// A refresh comes at the latest after this long, whatever the tick.
constexpr double LONG_TICK = 4;

// The breath bar counts one less than the player's breath: a full lung is the maximum minus one.
struct BreathValues {
    double value = 0, max = 0;
    bool full = false;
};

BreathValues breath_of(const ObjectRef& player) {
    const ObjectProperties* props = player.properties();
    const int breath_max = props ? props->breath_max : 0;
    const int breath = player.get_breath();
    return {static_cast<double>(std::min(breath, breath_max - 1)),
            static_cast<double>(breath_max - 1), breath >= breath_max};
}

double hp_max_of(const ObjectRef& player) {
    const ObjectProperties* props = player.properties();
    return props ? props->hp_max : 0;
}

void show_health(Gaugerows& bars, const ObjectRef& player) {
    bars.change_gaugerow(player, HEALTH,
                         {.new_value = static_cast<double>(player.get_hp()),
                          .new_max_value = hp_max_of(player)});
}

}  // namespace

void Gaugerows::register_default_bars() {
    const Translator S("gaugerows");
    // id     text colour  label           bar texture, icon, background icon        start
    register_gaugerow(
        HEALTH, 0xFFFFFF, S("Health"),
        {"gaugerows_icon_health.png", "gaugerows_bgicon_health.png", "gaugerows_bar_health.png"},
        20, 20, false);
    register_gaugerow(
        BREATH, 0xFFFFFF, S("Breath"),
        {"gaugerows_icon_breath.png", "gaugerows_bgicon_breath.png", "gaugerows_bar_breath.png"},
        10, 10, true);
}

void Gaugerows::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    server().hud().set_flags(name, {{"healthbar", false}, {"breathbar", false}});
    const bool damage = damage_on();
    if ((damage || settings.forceload_default_gaugerows) && hudtables.count(HEALTH) &&
        hudtables.count(BREATH)) {
        const double hp_max = hp_max_of(player);
        init_gaugerow(player, HEALTH, std::min<double>(player.get_hp(), hp_max), hp_max, !damage);
        const BreathValues b = breath_of(player);
        init_gaugerow(player, BREATH, b.value, b.max,
                      (b.full && settings.autohide_breath) || !damage);
    }
    players[name] = player;
}

const BarState* Gaugerows::bar_state(std::string_view identifier, std::string_view name) const {
    auto t = hudtables.find(identifier);
    if (t == hudtables.end()) return nullptr;
    auto st = t->second.hudstate.find(name);
    return st == t->second.hudstate.end() ? nullptr : &st->second;
}

// Hiding a hidden bar or showing a shown one draws nothing new (the elements already look so),
// and neither does a change to the values the bar holds when they are valid ones (a change
// only logs bad values and draws what differs), so those calls are left out: most players'
// bars stay as they are from one refresh to the next. Each bar's row is looked up once; rows
// only go when their player leaves.
void Gaugerows::refresh(const ObjectRef& player, bool damage) {
    const Player* p = player.player();
    if (!p) return;
    const std::string& name = p->name();
    const BarState* health = bar_state(HEALTH, name);
    const BarState* breath = bar_state(BREATH, name);
    auto hide = [&](const BarState* s, const char* id) {
        if (s && !s->hidden) hide_gaugerow(player, id);
    };
    auto unhide = [&](const BarState* s, const char* id) {
        if (s && s->hidden) unhide_gaugerow(player, id);
    };
    auto change = [&](const BarState* s, const char* id, double value, double max) {
        if (s && s->value == value && s->max == max && !(max < value) && !(max < 0) && !(value < 0))
            return;
        change_gaugerow(player, id, {.new_value = value, .new_max_value = max});
    };
    if (damage) {
        if (settings.forceload_default_gaugerows) unhide(health, HEALTH);
        const BreathValues b = breath_of(player);
        if (b.full && settings.autohide_breath) {
            hide(breath, BREATH);
        } else {
            unhide(breath, BREATH);
            change(breath, BREATH, b.value, b.max);
        }
        change(health, HEALTH, static_cast<double>(player.get_hp()), hp_max_of(player));
    } else if (settings.forceload_default_gaugerows) {
        hide(health, HEALTH);
        hide(breath, BREATH);
    }
}

void Gaugerows::refresh_job(double dtime) {
    timer_ += dtime;
    timer2_ += dtime;
    if (timer_ > settings.tick || timer2_ > LONG_TICK) {
        if (timer_ > settings.tick) timer_ = 0;
        const bool damage = damage_on();
        if (damage || settings.forceload_default_gaugerows)
            for (const auto& [name, player] : players) refresh(player, damage);
    }
    if (timer2_ > LONG_TICK) timer2_ = 0;
}

void Gaugerows::install_default_bar_handlers() {
    Server& s = server();
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { on_join(player); });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& player, bool) {
        // A bar's element ids go with the player's display; the next join makes new ones.
        const std::string name = player.get_player_name();
        players.erase(name);
        for (auto& [id, table] : hudtables) {
            table.hudids.erase(name);
            table.hudstate.erase(name);
        }
    });
    // The engine runs observers once the change has applied, so the health read here is the
    // new one.
    s.objects().register_hp_observer([this](const ObjectRef& player, int, const HpChangeReason&) {
        if (!players.count(player.get_player_name())) return;
        show_health(*this, player);
    });
    s.objects().register_on_respawnplayer([this](const ObjectRef& player) {
        show_health(*this, player);
        hide_gaugerow(player, BREATH);
        return false;
    });
    s.env().add_step_hook([this](double dtime) { refresh_job(dtime); });
}

}  // namespace tessera::gaugerows
