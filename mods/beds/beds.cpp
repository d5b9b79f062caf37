/*
 * Sets up the state and hooks of the beds package. The constructor fills replaceable callables
 * with default behaviour, and the node callbacks of the bed kinds call through them, so a later
 * replacement takes effect there too. Loading then declares the settings, hooks the form, leaving
 * and dying, registers the beds and reads the stored spawns. The tables of lying players, occupied
 * beds and spawns link these steps.
 */
#include "mods/beds/beds.h"

#include <string>

#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "mods/default/default.h"

namespace tessera::beds {

void register_beds(Beds& b);

Beds::Beds(Game& game) : Package(game) {
    on_rightclick = [this](Pos p, const ObjectRef& player) { default_on_rightclick(p, player); };
    // Searches the occupied beds for this position, so a bed is diggable exactly when no entry
    // points at it. The argument has to be the foot's position.
    can_dig = [this](Pos bed_pos) {
        for (const auto& entry : bed_position)
            if (entry.second == bed_pos) return false;
        return true;
    };
    kick_players = [this] {
        // A copy: getting up changes the table.
        const ByName<int> lying = player;
        for (const auto& entry : lying) get_up(server().objects().find_player(entry.first), false);
    };
    skip_night = [this] { server().env().set_time_of_day(MORNING); };
    read_spawns = [this] { default_read_spawns(); };
    save_spawns = [this] { default_save_spawns(); };
    set_spawns = [this] { default_set_spawns(); };
    remove_spawns_at = [this](Pos p) { default_remove_spawns_at(p); };
}

void Beds::load() {
    Server& s = server();
    // key, type, default, min, max, help
    s.setting_table().declare("beds", {
                                          {"enable_bed_respawn", SettingType::Bool, "true", 0, 0,
                                           "players who lay down in a bed respawn there"},
                                          {"enable_bed_night_skip", SettingType::Bool, "true", 0, 0,
                                           "the night passes when every player lies in a bed"},
                                      });
    singleplayer_ = s.objects().is_singleplayer();
    uidesc = "size[8,11;true]no_prepend[]" + default_::frame_bgcolor() +
             "button_exit[2,10;4,0.75;leave;" + escape(get_translator("Leave Bed")) + "]";
    // The result of receive_fields is passed on, so that function decides what the screen code is
    // told about the form.
    s.screens().register_on_player_receive_fields(
        [this](const std::string& name, const std::string& screen, const Fields& fields) {
            return receive_fields(name, screen, fields);
        });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& p, bool) { on_leave(p); });
    // A player who dies lying would respawn still fastened to the bed, and the bed could
    // never be dug.
    s.objects().register_on_dieplayer([this](const ObjectRef& p, const HpChangeReason&) {
        if (is_lying(p.get_player_name())) get_up(p, false);
    });

    register_beds(*this);

    // Stored spawns are read even when respawning in beds is switched off; the setting below only
    // decides whether they are used on respawn.
    read_spawns();
    // Read once during loading, after the declaration above: changing it later neither adds nor
    // removes the hook.
    if (s.setting_table().get_bool("enable_bed_respawn")) {
        s.objects().register_on_respawnplayer([this](const ObjectRef& p) {
            const auto it = spawn.find(p.get_player_name());
            // False means no bed spawn is known and leaves the respawn position to others; true
            // follows only after the player has been moved.
            if (it == spawn.end()) return false;
            p.set_pos(it->second);
            return true;
        });
    }
}

}  // namespace tessera::beds
