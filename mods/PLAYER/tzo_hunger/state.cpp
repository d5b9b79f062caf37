// Hunger state in the player record, exhaustion and its sources, the bars, the per-player
// handlers and the regeneration job.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"

namespace tessera::tzo_hunger {

namespace {

using gaugerows::GaugerowChange;
using gaugerows::Gaugerows;

// Whole numbers without a fraction, others with up to 14 significant digits.
std::string decimal_text(double v) {
    // The bound keeps the whole-number form to at most 15 digits, which fits the buffer: 20
    // becomes "20", not "20.000000". Larger values take the %g form below.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[40];
    // Fourteen digits hide rounding noise, so 0.1 + 0.2 is stored as "0.3".
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

// Accepts a text only if all of it is one finite number. "5.5" gives 5.5, while an empty text,
// "12abc", "nan" and "inf" give nothing, so that read_value() uses its fallback.
std::optional<double> parse_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so an end short of the text's end means
    // trailing junk.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Builds a change that sets the value and, if given, the maximum; icon and bar picture are left
// unset.
GaugerowChange value_change(double value, std::optional<double> max = std::nullopt) {
    GaugerowChange c;
    c.new_value = value;
    c.new_max_value = max;
    return c;
}

}  // namespace

TzoHunger::TzoHunger(Game& game) : Package(game) {}
TzoHunger::~TzoHunger() = default;

void TzoHunger::load() {
    Server& s = server();
    // Has to be set before register_food_list(), because register_food() ignores its calls while
    // this is false.
    active = s.setting_table().get_bool("enable_damage");
    poison_rng_ = std::make_unique<PcgRandom>(static_cast<uint64_t>(s.clocks().wall_seconds));
    // Installed with damage on or off, so eating goes through eating_routine() in both cases.
    s.routines().do_item_eat = [this](int hp_change, const std::string& replace, ItemStack stack,
                                      const ObjectRef& user, const PointedThing& pointed) {
        return eating_routine(hp_change, replace, std::move(stack), user, pointed);
    };
    register_food_list();
    s.setting_table().declare("tzo_hunger",
                              {
                                  {"tzo_hunger_debug", SettingType::Bool, "false", 0, 0,
                                   "shows the saturation and exhaustion bars (read at load)"},
                              });
    // Without damage there are no bars, no exhaustion and no regeneration. Joining still fills in
    // missing records and clears the last meal time.
    if (!active) {
        s.callbacks().register_on_joinplayer([this](const ObjectRef& p, std::optional<int64_t>) {
            init_player(p);
            last_eat[p.get_player_name()] = -1;
        });
        return;
    }
    // Read after the setting is declared and before register_bars(), which decides by it which
    // bars exist.
    debug = s.setting_table().get_bool("tzo_hunger_debug");
    register_bars();
    install_handlers();
}

// --- state --------------------------------------------------------------------------------

namespace {

// `v` within lo..hi, a value that is not a number counting as lo: a hand-edited record may hold
// anything, and std::clamp neither sorts out NaN nor takes a bound below lo.
double within(double v, double lo, double hi) {
    // The negated comparison is what catches NaN: every comparison with NaN is false, so v < lo
    // would let it through.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

}  // namespace

// An unreadable record counts as missing. The result is not yet limited to a range; the getters do
// that.
double TzoHunger::read_value(const ObjectRef& player, const char* key, double fallback) const {
    return parse_number(server().players().get_record(player.get_player_name(), key))
        .value_or(fallback);
}

void TzoHunger::write_value(const ObjectRef& player, const char* key, double value) {
    server().players().set_record(player.get_player_name(), key, decimal_text(value));
}

// Fills in only the records that are empty, so a returning player keeps the stored values. It
// writes the records directly because the setters refuse to work while hunger is off.
void TzoHunger::init_player(const ObjectRef& player) {
    Players& ps = server().players();
    const std::string name = player.get_player_name();
    const std::pair<const char*, double> keys[] = {
        {KEY_HUNGER, HUNGER_MAX}, {KEY_SATURATION, SATURATION_INIT}, {KEY_EXHAUSTION, 0}};
    for (const auto& [key, value] : keys)
        if (ps.get_record(name, key).empty()) ps.set_record(name, key, decimal_text(value));
}

// A stored value is read within its range: a record edited by hand may hold -1e300, which the
// bars and the arithmetic must not see.
double TzoHunger::get_hunger(const ObjectRef& player) const {
    // Reports a full player while hunger is off, without looking at the record.
    return active ? within(read_value(player, KEY_HUNGER, HUNGER_MAX), 0, HUNGER_MAX) : HUNGER_MAX;
}
double TzoHunger::get_saturation(const ObjectRef& player) const {
    return active ? within(read_value(player, KEY_SATURATION, SATURATION_INIT), 0, HUNGER_MAX)
                  : SATURATION_INIT;
}
double TzoHunger::get_exhaustion(const ObjectRef& player) const {
    return active ? within(read_value(player, KEY_EXHAUSTION, 0), 0, EXHAUST_LVL) : 0;
}

// Stores hunger held within 0 to HUNGER_MAX and returns false, with nothing written, while hunger
// is off. Callers that set the bar themselves pass false for update_gaugerows.
bool TzoHunger::set_hunger(const ObjectRef& player, double hunger, bool update_gaugerows) {
    if (!active) return false;
    hunger = within(hunger, 0.0, HUNGER_MAX);
    write_value(player, KEY_HUNGER, hunger);
    if (update_gaugerows) {
        Gaugerows& gq = game().get<Gaugerows>();
        gq.change_gaugerow(player, "hunger", value_change(hunger));
        if (debug) {
            GaugerowChange c;
            // Hunger is the ceiling of saturation, so the saturation bar's maximum follows it.
            c.new_max_value = hunger;
            gq.change_gaugerow(player, "saturation", c);
        }
    }
    return true;
}

bool TzoHunger::set_saturation(const ObjectRef& player, double saturation, bool update_gaugerow) {
    if (!active) return false;
    // Saturation may not exceed the stored hunger, so when both change, hunger must be written
    // first. With hunger 6, a saturation of 9 is stored as 6.
    saturation = within(saturation, 0.0, get_hunger(player));
    write_value(player, KEY_SATURATION, saturation);
    if (update_gaugerow && debug)
        game().get<Gaugerows>().change_gaugerow(player, "saturation", value_change(saturation));
    return true;
}

bool TzoHunger::set_exhaustion(const ObjectRef& player, double exhaustion, bool update_gaugerow) {
    if (!active) return false;
    // The sum is cut at EXHAUST_LVL, so exhaust() sees a full level as equality and the surplus is
    // not carried over.
    exhaustion = within(exhaustion, 0.0, EXHAUST_LVL);
    write_value(player, KEY_EXHAUSTION, exhaustion);
    if (update_gaugerow) update_exhaustion_hud(player, exhaustion);
    return true;
}

// Adds exhaustion and, when the level is full, empties it and charges one point: to saturation
// while there is some, otherwise to hunger. One call costs at most one point, however large the
// increase.
bool TzoHunger::exhaust(const std::string& player_name, double increase) {
    if (!active) return false;
    ObjectRef player = server().players().get(player_name);
    if (!player.is_valid()) return false;
    set_exhaustion(player, get_exhaustion(player) + increase);
    if (get_exhaustion(player) >= EXHAUST_LVL) {
        set_exhaustion(player, 0);
        const double saturation = get_saturation(player);
        if (saturation > 0) {
            // A last fraction pays for a whole point: saturation 0.4 drops to 0 and hunger stays
            // as it is. The next full level then lowers hunger, for example from 20 to 19.
            set_saturation(player, std::max(saturation - 1, 0.0), false);
            update_saturation_hud(player, get_saturation(player), get_hunger(player));
        } else {
            set_hunger(player, std::max(get_hunger(player) - 1, 0.0));
            // The saturation bar is redrawn although saturation is unchanged, because its maximum
            // is the hunger that just fell.
            update_saturation_hud(player, get_saturation(player), get_hunger(player));
        }
    }
    update_exhaustion_hud(player, get_exhaustion(player));
    return true;
}

// Adds saturation up to the current hunger. The answer is false for a player who is not found and
// while hunger is off.
bool TzoHunger::saturate(const std::string& player_name, double increase, bool update_gaugerow) {
    if (!active) return false;
    ObjectRef player = server().players().get(player_name);
    if (!player.is_valid()) return false;
    const double hunger = get_hunger(player);
    const bool stored =
        set_saturation(player, std::min(get_saturation(player) + increase, hunger), false);
    if (update_gaugerow) update_saturation_hud(player, get_saturation(player), hunger);
    return stored;
}

// Ends all poisonings of a player at once: the counts go to zero and the bars get their normal
// look back.
void TzoHunger::stop_poison(const ObjectRef& player) {
    if (!active) return;
    const std::string name = player.get_player_name();
    poison_damage[name] = 0;
    poison_hunger[name] = 0;
    // Zeroed counts alone would not be enough. If the player is poisoned again within the second,
    // the counts are above zero when an old tick arrives; it carries generation 3, say, finds 4
    // and stops.
    ++poison_generation_[name];
    reset_bars_poison_damage(player);
    reset_bars_poison_hunger(player);
}

void TzoHunger::reset_bars_poison_damage(const ObjectRef& player) {
    GaugerowChange c;
    c.new_icon = "gaugerows_icon_health.png";
    c.new_bar = "gaugerows_bar_health.png";
    game().get<Gaugerows>().change_gaugerow(player, "health", c);
}

void TzoHunger::reset_bars_poison_hunger(const ObjectRef& player) {
    Gaugerows& gq = game().get<Gaugerows>();
    GaugerowChange c;
    c.new_icon = "gaugemeal_icon.png";
    c.new_bar = "gaugemeal_bar.png";
    gq.change_gaugerow(player, "hunger", c);
    // The exhaustion bar is registered only in debug mode, so every change to it, as to the
    // saturation bar, stays behind this flag.
    if (debug) {
        GaugerowChange e;
        e.new_bar = "tzo_hunger_bar_exhaustion.png";
        gq.change_gaugerow(player, "exhaustion", e);
    }
}

// Sends hunger along as the maximum, so the bar shows saturation against its real ceiling.
void TzoHunger::update_saturation_hud(const ObjectRef& player, double saturation, double hunger) {
    if (debug)
        game().get<Gaugerows>().change_gaugerow(player, "saturation",
                                                value_change(saturation, hunger));
}

void TzoHunger::update_exhaustion_hud(const ObjectRef& player, double exhaustion) {
    if (debug)
        game().get<Gaugerows>().change_gaugerow(player, "exhaustion", value_change(exhaustion));
}

// --- bars and handlers --------------------------------------------------------------------

void TzoHunger::register_bars() {
    Gaugerows& gq = game().get<Gaugerows>();
    gaugerows::FormatConfig domain;
    domain.textdomain = "tzo_hunger";
    gq.register_gaugerow("hunger", 0xFFFFFF, S("Food"),
                         {"gaugemeal_icon.png", "gaugemeal_bgicon.png", "gaugemeal_bar.png"}, 20,
                         20, false, std::nullopt, domain);
    // Past this point come the bars that exist only in debug mode.
    if (!debug) return;
    gaugerows::FormatConfig one_decimal = domain;
    // Saturation can be a fraction, so its bar shows one decimal.
    one_decimal.format_value = "%.1f";
    gq.register_gaugerow("saturation", 0xFFFFFF, S("Saturation"),
                         {"tzo_hunger_icon_saturation.png", "tzo_hunger_bgicon_saturation.png",
                          "tzo_hunger_bar_saturation.png"},
                         5, 200, false, std::string("@1: @2/@3"), one_decimal);
    gq.register_gaugerow("exhaustion", 0xFFFFFF, S("Exhaust."),
                         {"tzo_hunger_icon_exhaustion.png", "tzo_hunger_bgicon_exhaustion.png",
                          "tzo_hunger_bar_exhaustion.png"},
                         0, EXHAUST_LVL, false, std::nullopt, domain);
}

// Connects the sources of exhaustion to exhaust(), and joining, respawning and regeneration to
// their own methods. load() calls it only with damage on, so these handlers do not run otherwise.
void TzoHunger::install_handlers() {
    Server& s = server();
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& p, std::optional<int64_t>) { on_join(p); });
    s.objects().register_on_respawnplayer([this](const ObjectRef& p) { return on_respawn(p); });
    s.callbacks().register_on_dignode([this](Pos, const Node&, const ObjectRef& digger) {
        // Digging need not come from a player, and exhaust() looks its target up by player name.
        if (digger.is_player()) exhaust(digger.get_player_name(), EXHAUST_DIG);
    });
    s.objects().register_on_punchplayer([this](const ObjectRef&, const ObjectRef& hitter, double,
                                               const ToolCapabilities&, Vec3, int) {
        // The hitter pays for the attack here; what the victim pays comes from the health observer
        // below.
        if (hitter.is_player()) exhaust(hitter.get_player_name(), EXHAUST_ATTACK);
        return false;
    });
    // An observer sees the change as applied: a loss the modifiers cancelled costs nothing.
    s.objects().register_hp_observer([this](const ObjectRef& p, int change, const HpChangeReason&) {
        if (change < 0 && p.is_player()) exhaust(p.get_player_name(), EXHAUST_DAMAGE);
    });
    s.env().add_step_hook([this](double dtime) { regeneration_job(dtime); });
}

void TzoHunger::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    init_player(player);
    Gaugerows& gq = game().get<Gaugerows>();
    // The bars start from the stored values, so a player who left hungry comes back hungry.
    gq.init_gaugerow(player, "hunger", get_hunger(player), HUNGER_MAX, false);
    if (debug) {
        gq.init_gaugerow(player, "saturation", get_saturation(player), get_hunger(player), false);
        gq.init_gaugerow(player, "exhaustion", get_exhaustion(player), EXHAUST_LVL, false);
    }
    poison_damage[name] = 0;
    poison_hunger[name] = 0;
    // Voids ticks still scheduled from before the player left. They find the player by name, so
    // after a quick return they would otherwise go on.
    ++poison_generation_[name];
    last_eat[name] = -1;
}

bool TzoHunger::on_respawn(const ObjectRef& player) {
    // Comes first so that no poisoning survives the death and the bars look normal before they are
    // filled.
    stop_poison(player);
    last_eat[player.get_player_name()] = -1;
    // Hunger goes before saturation, which set_saturation() cuts to the stored hunger: after a
    // death at hunger 0, the other order would store a saturation of 0. The bars are left out here
    // and set together below.
    set_hunger(player, HUNGER_MAX, false);
    set_saturation(player, SATURATION_INIT, false);
    set_exhaustion(player, 0, false);
    Gaugerows& gq = game().get<Gaugerows>();
    gq.change_gaugerow(player, "hunger", value_change(HUNGER_MAX));
    if (debug) {
        gq.change_gaugerow(player, "saturation", value_change(SATURATION_INIT, HUNGER_MAX));
        gq.change_gaugerow(player, "exhaustion", value_change(0));
    }
    return false;
}

// Turns server steps into half-second ticks and treats the players on one tick in eight, so about
// every four seconds.
void TzoHunger::regeneration_job(double dtime) {
    loop_timer_ += dtime;
    half_second_timer_ += dtime;
    if (loop_timer_ <= HUD_TICK && half_second_timer_ <= 0.5) return;
    if (loop_timer_ > HUD_TICK) loop_timer_ = 0;
    // The timer must pass 0.5 and restarts from 0, so the overshoot is dropped and a long step
    // counts as one tick. With steps of 0.25 s a tick falls on every third step, at 0.75 s.
    if (half_second_timer_ > 0.5) {
        if (phase_ == 0)
            for (const ObjectRef& p : server().objects().players()) treat(p);
        half_second_timer_ = 0;
        // The phase runs from 0 to 7 and wraps, and players are treated in phase 0.
        phase_ = (phase_ + 1) % 8;
    }
}

// Heals one point for a well-fed player, takes one from a starving player, and does nothing for
// hunger in between, such as 10.
void TzoHunger::treat(const ObjectRef& player) {
    if (!player.is_valid()) return;
    const double hunger = get_hunger(player);
    const int hp = player.get_hp();
    // The test hp > 0 keeps a dead player from being healed back to life, and a player at 20 pays
    // no exhaustion.
    if (hunger >= 16 && hp > 0 && hp < 20) {
        player.set_hp(hp + 1, HpChangeReason::of("set_hp"));
        // Healing is paid for with exhaustion, so regeneration slowly uses up saturation and then
        // hunger.
        exhaust(player.get_player_name(), EXHAUST_REGEN);
    } else if (hunger == 0 && hp - 1 > 0) {
        player.set_hp(hp - 1, HpChangeReason::of("set_hp"));
    }
}

}  // namespace tessera::tzo_hunger
