/*
 * Looks for sounding water around a player and plays one positioned sound to that player alone.
 * load fixes the list of sounding kinds and hooks joining, on_mods_loaded starts a timer loop that
 * renews itself, and both ways end in update_sound.
 */
#include "mods/env_sounds/env_sounds.h"

#include <algorithm>

#include "engine/content/definitions.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::env_sounds {

void EnvSounds::load() {
    Server& s = server();
    // The setting is declared before it is read a few lines below.
    s.setting_table().declare("env_sounds",
                              {{"river_source_sounds", SettingType::Bool, "false", 0, 0,
                                "river water sources sound as well as flowing water"}});
    // Still water sources never sound.
    sounding = {"default:water_flowing", "default:river_water_flowing"};
    if (s.setting_table().get_bool("river_source_sounds"))
        sounding.push_back("default:river_water_source");
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { update_sound(player); });
}

void EnvSounds::on_mods_loaded() {
    // A delay of 0 puts the first pass into the first step instead of running it here.
    server().env().after(0, [this] { run_loop(); });
}

void EnvSounds::run_loop() {
    update_all();
    // Each run books the next one; without this call the loop would end.
    server().env().after(INTERVAL, [this] { run_loop(); });
}

void EnvSounds::update_all() {
    for (const ObjectRef& player : server().objects().players()) update_sound(player);
}

void EnvSounds::update_sound(const ObjectRef& player) {
    Server& s = server();
    const std::optional<Vec3> pos = player.get_pos();
    const std::string name = player.get_player_name();
    if (!pos || name.empty()) return;
    const Pos c = pos->round();
    // Both corners count, so the cube is 17 cells wide.
    const Pos reach{RADIUS, RADIUS, RADIUS};
    const std::vector<Pos> cells = s.world().find_nodes_in_area(c - reach, c + reach, sounding);
    // Also keeps the mean below from dividing by zero.
    if (cells.empty()) return;
    Vec3 sum;
    for (Pos p : cells) sum += Vec3(p);
    const double n = static_cast<double>(cells.size());
    SoundParams params;
    params.pos = sum / n;
    params.to_player = name;
    // One cell gives 0.044; the cap is reached at 90 cells, where 0.04 + 0.36 = 0.4.
    params.gain = std::min(0.04 + 0.004 * n, 0.4);
    s.sounds().play(SimpleSound{SOUND}, params, true);
}

}  // namespace tessera::env_sounds
