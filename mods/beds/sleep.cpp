// Lying down and getting up, sleep requests, the sleep screen and the night skip.
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/world.h"
#include "mods/beds/beds.h"
#include "mods/player_api/player_api.h"

namespace tessera::beds {

namespace {

// The look angle of a player lying in a bed of each facing value.
constexpr double LYING_YAW[4] = {std::numbers::pi, std::numbers::pi / 2, 0, -std::numbers::pi / 2};

}  // namespace

// Does nothing for a reference that is not a player. The name must not be lying yet: a second call
// would save the zeroed factors as those to give back. default_on_rightclick checks is_lying
// first.
void Beds::lay_down(const ObjectRef& p, Vec3 standing, Pos bed) {
    Player* pl = p.player();
    if (!pl) return;
    const std::string name = p.get_player_name();
    Server& s = server();
    pos[name] = standing;
    bed_position[name] = bed;
    player[name] = 1;
    pl->set_eye_offset({0, -13, 0}, {0, 0, 0});
    int facing = s.world().get_node(bed).param2;
    // LYING_YAW has four entries, so a larger param2 is folded into range: 6 becomes 2.
    if (facing > 3) facing %= 4;
    // The look runs from the head towards the foot: at facing 0 the head is on +Z and the angle is
    // pi, towards -Z.
    pl->set_look_horizontal(LYING_YAW[facing]);
    // Half a step towards the head puts the body on the seam of the two cells: a bed at (0,0,0)
    // with facing 1 gives (0.5, 0.07, 0).
    const Pos d = facedir_to_dir(facing);
    const Vec3 lying{bed.x + d.x / 2.0, bed.y + 0.07, bed.z + d.z / 2.0};
    // Saved before the zeroing below, for get_up to restore.
    physics_before_[name] = pl->get_physics_override();
    PhysicsOverride still = pl->get_physics_override();
    still.speed = still.jump = still.gravity = 0;
    pl->set_physics_override(still);
    p.set_pos(lying);
    player_api::PlayerApi& api = game().get<player_api::PlayerApi>();
    api.player_attached[name] = true;
    s.hud().set_flags(name, {{"wielditem", false}});
    api.set_animation(p, "lay", 0);
}

// Also runs for a player who is not lying, as when the morning screen is closed after the skip.
// That player still returns to the place kept in `pos`.
void Beds::get_up(const ObjectRef& p, bool leaving) {
    const std::string name = p.get_player_name();
    const auto standing = pos.find(name);
    player.erase(name);
    bed_position.erase(name);
    // Taken out before the early return, so a leaving player leaves no saved factors behind.
    auto physics = physics_before_.extract(name);
    if (leaving) return;
    Player* pl = p.player();
    if (!pl) return;
    Server& s = server();
    if (standing != pos.end()) p.set_pos(standing->second);
    pl->set_eye_offset({0, 0, 0}, {0, 0, 0});
    pl->set_look_horizontal(s.random().next(1, 180) / 100.0);
    player_api::PlayerApi& api = game().get<player_api::PlayerApi>();
    api.player_attached[name] = false;
    // The factors of before lying down, so that what armour or another package set survives
    // a night; a player who was not lying keeps the factors as they are.
    if (!physics.empty()) {
        // Starts from the present override, so its other fields keep what was set during the
        // sleep.
        PhysicsOverride now = pl->get_physics_override();
        now.speed = physics.mapped().speed;
        now.jump = physics.mapped().jump;
        now.gravity = physics.mapped().gravity;
        pl->set_physics_override(now);
    }
    s.hud().set_flags(name, {{"wielditem", true}});
    api.set_animation(p, "stand", 30);
}

bool Beds::night_skip_enabled() const {
    return server().setting_table().get_bool("enable_bed_night_skip");
}

void Beds::update_screens(bool finished) {
    Server& s = server();
    const size_t connected = s.objects().players().size();
    const size_t lying = player.size();
    const Translator& S = get_translator;
    std::string desc = uidesc;
    if (finished) {
        desc += "label[2.7,9;" + escape(S("Good morning.")) + "]";
    } else {
        const std::string l = std::to_string(lying), c = std::to_string(connected);
        desc += "label[2.2,9;" + escape(S("@1 of @2 players are in bed", {l, c})) + "]";
        // Strictly more than half: 2 of 4 is not enough, 3 of 5 is (2.5 < 3).
        const bool majority = connected / 2.0 < static_cast<double>(lying);
        if (majority && night_skip_enabled())
            desc += "button_exit[2,6;4,0.75;force;" + escape(S("Force night skip")) + "]";
    }
    // A copy of the names: showing a screen may run handlers that change who lies.
    std::vector<std::string> names;
    for (const auto& entry : player) names.push_back(entry.first);
    for (const std::string& name : names) s.screens().show(name, std::string(SCREEN), desc);
}

void Beds::schedule_night_skip(bool show_screens) {
    server().env().after(SKIP_DELAY, [this, show_screens] {
        // The setting is read when the timer fires, and the sleepers are not counted again:
        // somebody getting up meanwhile does not stop the skip.
        const bool skip = night_skip_enabled();
        // Comes before kick_players, because update_screens reaches just the names still in
        // `player`.
        if (show_screens) update_screens(skip);
        if (skip) {
            skip_night();
            kick_players();
        }
    });
}

void Beds::default_on_rightclick(Pos bed, const ObjectRef& p) {
    if (!p.is_player()) return;
    Server& s = server();
    const std::string name = p.get_player_name();
    const double t = s.env().time_of_day();
    // Both bounds are exclusive: at exactly 0.2 or 0.805 a player may still lie down.
    if (t > 0.2 && t < 0.805) {
        if (is_lying(name)) get_up(p, false);
        s.chat().send_player(name, get_translator("You can only sleep at night."));
        return;
    }
    if (!is_lying(name)) {
        lay_down(p, p.get_pos().value_or(Vec3{}), bed);
        // Must follow lay_down: default_set_spawns walks `player` and records where its members
        // are now, which is the lying position.
        set_spawns();
    } else {
        get_up(p, false);
    }
    if (!singleplayer_) update_screens(false);
    const size_t connected = s.objects().players().size();
    // After somebody got up the counts differ, so a timer starts just when the last one awake lies
    // down.
    if (connected > 0 && player.size() == connected) schedule_night_skip(!singleplayer_);
}

bool Beds::receive_fields(const std::string& name, const std::string& screen,
                          const Fields& fields) {
    if (screen != SCREEN) return false;
    Server& s = server();
    // With 3 connected and 2 lying, the presser's "quit" leaves 1 lying, which would fail the
    // majority test; the earlier 2 passes it (1.5 < 2).
    const size_t lying_before = player.size();
    if (fields.count("quit") || fields.count("leave")) {
        get_up(s.objects().find_player(name), false);
        update_screens(false);
    }
    if (fields.count("force")) {
        // Checked again here, since players may have joined or got up after the button was shown.
        const size_t connected = s.objects().players().size();
        // Counted before the presser got up: the force button is an exit button.
        if (connected / 2.0 < static_cast<double>(lying_before) && night_skip_enabled()) {
            update_screens(true);
            skip_night();
            kick_players();
        } else {
            update_screens(false);
        }
    }
    return true;
}

void Beds::on_leave(const ObjectRef& p) {
    const std::string name = p.get_player_name();
    get_up(p, true);
    size_t staying = 0;
    // Left out by name, so the count is right whether or not the list still holds the leaving
    // player.
    for (const ObjectRef& other : server().objects().players())
        if (other.get_player_name() != name) ++staying;
    // With nobody staying, 0 == 0 would start a skip for an empty server, hence the first test.
    if (staying > 0 && player.size() == staying) schedule_night_skip(true);
}

}  // namespace tessera::beds
