/*
 * Gives players a compass that turns toward the place of their last death, with a ticking sound
 * and a line of text for the distance. A death leaves a record in `deaths_`, and the respawn turns
 * it into compasses whose metadata hold the place, the name and the time. From then on each step
 * rebuilds the compasses in a player's hotbar from that metadata. The target therefore travels
 * with the item, while `players_` keeps only the running sound, the text on screen and the last
 * warning.
 */
#include "mods/PLAYER/death_compass/death_compass.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"

namespace tessera::death_compass {

namespace {

constexpr double PI = 3.14159265358979323846;

// Matches at the start of the name only, so all 16 directions pass without reading the number.
bool is_pointing(const std::string& item) {
    return item.rfind(DeathCompass::DIR_PREFIX, 0) == 0;
}

}  // namespace

// The settings come first, because `automatic` decides which items are registered.
void DeathCompass::load() {
    read_settings();
    register_items();
    Server& s = server();
    s.objects().register_on_dieplayer(
        [this](const ObjectRef& p, const HpChangeReason&) { on_die(p); });
    s.objects().register_on_respawnplayer([this](const ObjectRef& p) { return on_respawn(p); });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& p, bool) { on_leave(p); });
    // Visits every connected player in each step, so the work for one who holds no compass has to
    // stay small.
    s.env().add_step_hook([this](double) {
        for (const ObjectRef& p : server().objects().players()) step_player(p);
    });
}

// Declares the settings, then copies them into fields. The rest of the code reads only the fields.
void DeathCompass::read_settings() {
    SettingTable& t = server().setting_table();
    t.declare(
        "death_compass",
        {
            {"death_compass_duration", SettingType::Number, "0", 0, NO_LIMIT,
             "seconds after the respawn during which a death compass points (0: no limit)"},
            {"death_compass_automatic", SettingType::Bool, "true", 0, 0,
             "every death gives a compass (off: only inert compasses carried at death point)"},
            {"death_compass_hud_x", SettingType::Number, "0.5", 0, 1,
             "screen position of the distance text, fraction of the width"},
            {"death_compass_hud_y", SettingType::Number, "0.72", 0, 1,
             "screen position of the distance text, fraction of the height"},
            {"death_compass_hud_color", SettingType::Text, "FFFF00", 0, 0,
             "colour of the distance text, RRGGBB"},
        });
    duration = t.get_number("death_compass_duration");
    automatic = t.get_bool("death_compass_automatic");
    hud_x = t.get_number("death_compass_hud_x");
    hud_y = t.get_number("death_compass_hud_y");
    const std::string colour = t.get_text("death_compass_hud_color");
    char* end = nullptr;
    // The whole text must be a hexadecimal number of at most 24 bits: "FFFF0G" stops at the G, and
    // a longer number is too large, so both fall back to yellow.
    const unsigned long v = std::strtoul(colour.c_str(), &end, 16);
    hud_color =
        !colour.empty() && *end == '\0' && v <= 0xFFFFFF ? static_cast<uint32_t>(v) : 0xFFFF00;
}

// Builds the help text for the inert compass. Its last sentence depends on whether guidance runs
// out.
std::string DeathCompass::documentation() const {
    std::string text =
        S("This does nothing in its current inert state. If you have this in your inventory when "
          "you die, however, it will follow you into your next life's inventory and point toward "
          "the location of your previous life's end.");
    text += "\n";
    if (duration > 0)
        text += S("The Death Compass' guidance will only last for @1 after death.",
                  {time_text(duration, true)});
    else
        text += S("The Death Compass will point toward your corpse until you find it.");
    return text;
}

// Makes one item per direction, since an item's picture is fixed by its name and turning the
// needle means changing the item.
void DeathCompass::register_items() {
    Registry& reg = server().registry();
    for (int i = 0; i < 16; ++i) {
        ItemDef def;
        def.name = DIR_PREFIX + std::to_string(i);
        def.description = S("Death Compass");
        def.inventory_image = "death_compass_16_" + std::to_string(i) + ".png";
        def.wield_image = def.inventory_image;
        def.stack_max = 1;
        // The first group lets any direction serve in the recipe below; the second keeps the 16
        // variants out of the creative list.
        def.groups = {{"death_compass", 1}, {"not_in_creative_inventory", 1}};
        reg.register_craftitem(std::move(def));
    }
    // When every death gives a compass there is no inert one, and deactivated() follows the same
    // flag.
    if (automatic) return;
    ItemDef inert;
    inert.name = INACTIVE;
    inert.description = S("Death Compass");
    inert.inventory_image = "death_compass_inactive.png";
    inert.wield_image = inert.inventory_image;
    inert.stack_max = 1;
    // One handler for all three kinds of use: it sends the help text and hands the stack back
    // unchanged.
    auto tell = [this](ItemStack stack, const ObjectRef& user,
                       const PointedThing&) -> std::optional<ItemStack> {
        if (user.is_player()) server().chat().send_player(user.get_player_name(), documentation());
        return stack;
    };
    inert.on_use = tell;
    inert.on_place = tell;
    inert.on_secondary_use = tell;
    reg.register_craftitem(std::move(inert));
    Crafting& c = server().crafting();
    c.register_shaped(INACTIVE, {{"", "bones:bones", ""},
                                 {"bones:bones", "default:mese_crystal_fragment", "bones:bones"},
                                 {"", "bones:bones", ""}});
    // Turns a pointing compass of any direction back into an inert one.
    c.register_shapeless(INACTIVE, {"group:death_compass"});
}

// 93784 s is 1 day, 2 hours, 3 minutes and 4 seconds. With `full` all four are listed; without it
// only the two largest are: "1 day and 2 hours".
std::string DeathCompass::time_text(double seconds, bool full) const {
    // Negative times count as 0 and fractions are cut, so 59.9 gives 59 seconds.
    int64_t s = static_cast<int64_t>(std::floor(std::max(seconds, 0.0)));
    const int64_t days = s / 86400;
    s %= 86400;
    const int64_t hours = s / 3600;
    s %= 3600;
    const int64_t minutes = s / 60;
    const int64_t secs = s % 60;
    struct Unit {
        int64_t n;
        const char* one;
        const char* many;
    };
    const Unit units[] = {{days, "1 day", "@1 days"},
                          {hours, "1 hour", "@1 hours"},
                          {minutes, "1 minute", "@1 minutes"},
                          {secs, "1 second", "@1 seconds"}};
    std::vector<std::string> parts;
    // Units of zero are left out: 3605 s reads "1 hour and 5 seconds". One has its own text, so
    // that singular and plural can be translated apart.
    for (const Unit& u : units)
        if (u.n > 0) parts.push_back(u.n == 1 ? S(u.one) : S(u.many, {std::to_string(u.n)}));
    // Under one second no unit is left, and the text still has to say something.
    if (parts.empty()) return S("@1 seconds", {"0"});
    if (parts.size() == 1) return parts[0];
    if (!full || parts.size() == 2) return S("@1 and @2", {parts[0], parts[1]});
    std::string out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out += ", " + parts[i];
    return out;
}

int DeathCompass::bearing_index(Vec3 from, double yaw, Vec3 target) {
    double bearing = std::atan2(target.x - from.x, target.z - from.z) * 180 / PI;
    if (bearing < 0) bearing += 360;
    const double angle = std::fmod(bearing + yaw * 180 / PI, 360.0);
    // The remainder is needed after rounding too: 350 / 22.5 rounds to 16, which is direction 0
    // again.
    const int n = static_cast<int>(std::lround(angle / 22.5)) % 16;
    // fmod keeps the sign, so a negative yaw can give a negative index: -90 degrees is -4, which
    // becomes 12.
    return n < 0 ? n + 16 : n;
}

// Text that cannot be read as a position gives no target without a warning; one beyond the map
// gives none with a warning.
std::optional<Vec3> DeathCompass::stored_target(const std::string& name, const ItemStack& compass) {
    const std::string text = compass.meta().get_string("target_pos");
    const std::optional<Vec3> target = string_to_vec(text);
    if (!target || target->within_map_limit()) return target;
    // Asked every step while the compass is held: warned once for each such text.
    std::string& warned = players_[name].warned_target;
    if (warned != text) {
        warned = text;
        server().log().warning("death_compass: the compass of " + name + " points at " + text +
                               ", beyond the map: no target");
    }
    return std::nullopt;
}

// What is left of a compass that has done its work: nothing when each death brings a new one,
// otherwise the inert item.
ItemStack DeathCompass::deactivated() const {
    return automatic ? ItemStack() : ItemStack(INACTIVE);
}

// Returns the stack that replaces this one. The tests run in order: no target, target reached,
// time run out; only a compass that passes all three is turned.
ItemStack DeathCompass::update_compass(const ItemStack& stack, const ObjectRef& player) {
    const std::string name = player.get_player_name();
    const std::optional<Vec3> target = stored_target(name, stack);
    if (!target) return deactivated();
    const Vec3 pos = player.get_pos().value_or(Vec3{});
    if (pos.distance(*target) < REACH) {
        crunch(name);
        return deactivated();
    }
    const int n = bearing_index(pos, player.get_look_horizontal(), *target);
    if (duration > 0) {
        // A death at 1000 with a duration of 300 leaves 50 s at game time 1250; at 1301 the result
        // is -1 and the compass ends.
        const double remaining = static_cast<double>(stack.meta().get_int("time_of_death")) +
                                 duration - server().clocks().game_time;
        if (remaining < 0) {
            crunch(name);
            return deactivated();
        }
        // Asked again in each step; a sound already running is left alone. Without a time limit
        // there is no ticking.
        start_ticking(name);
    }
    ItemStack turned(DIR_PREFIX + std::to_string(n));
    // The direction is part of the item name, so this is a new stack. Without the copied metadata
    // the next step would find no target.
    turned.meta() = stack.meta();
    return turned;
}

// Ends the ticking before the closing sound, which is heard by this player only and plays once, so
// its handle is not kept.
void DeathCompass::crunch(const std::string& name) {
    stop_ticking(name);
    SoundParams params;
    params.to_player = name;
    params.gain = 1.0;
    server().sounds().play({"death_compass_bone_crunch"}, params, true);
}

void DeathCompass::start_ticking(const std::string& name) {
    PlayerState& st = players_[name];
    // A handle of 0 or more means that the loop is playing. Without this test each step would
    // start another.
    if (st.sound >= 0) return;
    SoundParams params;
    params.to_player = name;
    params.gain = 0.125;
    params.loop = true;
    st.sound = server().sounds().play({"death_compass_tick_tock"}, params);
}

void DeathCompass::stop_ticking(const std::string& name) {
    // Uses find, so that asking about a player without state creates no entry.
    auto it = players_.find(name);
    if (it == players_.end() || it->second.sound < 0) return;
    server().sounds().stop(it->second.sound);
    // Back to the value for "none", so that a later compass can start the sound again.
    it->second.sound = -1;
}

// Composes the text from the compass's metadata, then adds the screen element or updates the one
// already there.
void DeathCompass::show_distance(const ObjectRef& player, const ItemStack& compass) {
    const std::string name = player.get_player_name();
    const std::optional<Vec3> target = stored_target(name, compass);
    if (!target) return;
    const double now = server().clocks().game_time;
    const double time_of_death = static_cast<double>(compass.meta().get_int("time_of_death"));
    // Whole metres, rounded down: 12.9 shows as 12.
    const std::string distance = std::to_string(
        static_cast<int64_t>(std::floor(player.get_pos().value_or(Vec3{}).distance(*target))));
    const std::string corpse = compass.meta().get_string("target_corpse");
    std::string text;
    if (duration > 0) {
        const double remaining = time_of_death + duration - now;
        if (remaining < 0) return;
        text =
            S("@1m to @2's corpse, @3 remaining", {distance, corpse, time_text(remaining, false)});
    } else {
        text = S("@1m to @2's corpse, died @3 ago",
                 {distance, corpse, time_text(now - time_of_death, false)});
    }
    PlayerState& st = players_[name];
    Hud& hud = server().hud();
    if (st.hud) {
        const HudElement* e = hud.get(name, *st.hud);
        // Changes the element only when the text differs, which spares an update in most steps
        // while the player stands still.
        if (e && e->text != text) hud.change(name, *st.hud, "text", text);
        return;
    }
    HudElement e;
    e.type = HudType::Text;
    e.position = {hud_x, hud_y};
    e.alignment = {0, 0};
    e.text = text;
    e.colour = hud_color;
    st.hud = hud.add(name, e);
}

void DeathCompass::remove_distance(const std::string& name) {
    auto it = players_.find(name);
    if (it == players_.end() || !it->second.hud) return;
    server().hud().remove(name, *it->second.hud);
    it->second.hud.reset();
}

// Updates the compasses in the hotbar first, then the sound and the text. Compasses in the rest of
// the inventory are not turned.
void DeathCompass::step_player(const ObjectRef& player) {
    Player* p = player.player();
    if (!p) return;
    InventoryList* main = p->inventory().find_list("main");
    if (!main) return;
    bool holds = false;
    // The main list can be shorter than the hotbar.
    const size_t n = std::min<size_t>(HOTBAR_SLOTS, main->size());
    for (size_t i = 0; i < n; ++i) {
        // Names read in place: only a compass is copied.
        if (!is_pointing(main->stacks()[i].name())) continue;
        holds = true;
        const ItemStack stack = main->stacks()[i];
        // Goes back into the same slot, so the index stays right while the list changes.
        main->set_stack(i, update_compass(stack, player));
    }
    if (!holds) {
        // Most players hold none and have nothing to stop.
        auto it = players_.find(p->name());
        if (it == players_.end() || (it->second.sound < 0 && !it->second.hud)) return;
        const std::string name = p->name();
        stop_ticking(name);
        remove_distance(name);
        return;
    }
    // Read after the loop, so this is the updated stack. A compass that ended in this step no
    // longer counts as pointing, and its text goes away at once.
    const ItemStack in_hand = player.get_wielded_item();
    if (is_pointing(in_hand.name()))
        show_distance(player, in_hand);
    else
        remove_distance(player.get_player_name());
}

// Only records the death; the compasses are made at the respawn. Without `automatic` the count is
// the number of inert compasses carried.
void DeathCompass::on_die(const ObjectRef& player) {
    Inventory* inv = player.get_inventory();
    InventoryList* main = inv ? inv->find_list("main") : nullptr;
    int count = 0;
    if (automatic) {
        count = 1;
    } else if (main) {
        for (size_t i = 0; i < main->size(); ++i) {
            const ItemStack stack = main->get_stack(i);
            if (stack.name() != INACTIVE) continue;
            count += static_cast<int>(stack.count());
            // Taken out here, because they come back as pointing compasses.
            main->set_stack(i, ItemStack());
        }
    }
    // With nothing to give there is no record, and the respawn then does nothing. A further death
    // before the respawn replaces the place.
    if (count > 0) deaths_[player.get_player_name()] = {count, player.get_pos().value_or(Vec3{})};
}

bool DeathCompass::on_respawn(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    auto it = deaths_.find(name);
    if (it == deaths_.end()) return false;
    // Copied first, since erasing the entry ends the life of what the iterator points to.
    const DeathRecord record = it->second;
    deaths_.erase(it);
    Inventory* inv = player.get_inventory();
    if (!inv) return false;
    // Removes inert compasses still in the main list, one at a time, before the pointing ones are
    // added.
    while (inv->contains_item("main", ItemStack(INACTIVE)))
        inv->remove_item("main", ItemStack(INACTIVE));
    for (int i = 0; i < record.count; ++i) {
        // Direction 0 is only a start: the next step turns it if it lies in the hotbar.
        ItemStack compass(DIR_PREFIX + std::string("0"));
        compass.meta().set_string("target_pos", vec_to_string(record.pos));
        compass.meta().set_string("target_corpse", name);
        compass.meta().set_int("time_of_death", static_cast<int64_t>(server().clocks().game_time));
        if (inv->room_for_item("main", compass)) inv->add_item("main", compass);
    }
    return false;
}

// The sound and the text are ended first, because their handles are in the entry that is erased
// last. `deaths_` is left alone, so a death without a respawn stays on record.
void DeathCompass::on_leave(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    remove_distance(name);
    stop_ticking(name);
    players_.erase(name);
}

}  // namespace tessera::death_compass
