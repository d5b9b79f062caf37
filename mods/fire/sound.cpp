// The flame sound: one looped sound per player at the middle of the flames near it, refreshed
// every 3 s, instead of one sound per flame.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/definitions.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/fire/fire.h"

namespace tessera::fire {

namespace {
constexpr double SOUND_INTERVAL = 3;
constexpr int SOUND_REACH = 8;
}  // namespace

// Runs only while `flame_sound` is on. The step hook is added here too, so `sound_step` can call
// `update_player_sound` without testing whether it is empty.
void Fire::start_flame_sound() {
    Server& s = server();
    update_player_sound = [this](const ObjectRef& player) { play_flame_sound(player); };
    s.env().add_step_hook([this](double dtime) { sound_step(dtime); });
    // Without this the old handle would stay under the name, and a returning player's first
    // refresh would stop a sound long gone.
    s.callbacks().register_on_leaveplayer([this, &s](const ObjectRef& player, bool) {
        auto it = sound_handles_.find(player.get_player_name());
        if (it == sound_handles_.end()) return;
        s.sounds().stop(it->second);
        sound_handles_.erase(it);
    });
}

void Fire::sound_step(double dtime) {
    sound_timer_ += dtime;
    if (sound_timer_ < SOUND_INTERVAL) return;
    // Set to zero rather than reduced by 3, so one long step of 10 s gives a single refresh, not
    // three.
    sound_timer_ = 0;
    for (const ObjectRef& player : server().objects().players()) update_player_sound(player);
}

void Fire::play_flame_sound(const ObjectRef& player) {
    Server& s = server();
    const std::string name = player.get_player_name();
    auto pos = player.get_pos();
    if (name.empty() || !pos) return;
    const Pos c = pos->round();
    const Pos reach{SOUND_REACH, SOUND_REACH, SOUND_REACH};
    const std::vector<Pos> flames = s.world().find_nodes_in_area(
        c - reach, c + reach, {"fire:basic_flame", "fire:permanent_flame"});
    // Stopped before the test for flames, so the loop ends when the last flame is gone and two
    // never overlap.
    if (auto it = sound_handles_.find(name); it != sound_handles_.end()) {
        s.sounds().stop(it->second);
        sound_handles_.erase(it);
    }
    if (flames.empty()) return;
    // The middle is that of the box around the flames, not their average: flames at x 2, 3 and 7
    // give 4.5, not 4.
    Pos lo = flames.front(), hi = flames.front();
    for (Pos f : flames) {
        lo = {std::min(lo.x, f.x), std::min(lo.y, f.y), std::min(lo.z, f.z)};
        hi = {std::max(hi.x, f.x), std::max(hi.y, f.y), std::max(hi.z, f.z)};
    }
    SoundParams params;
    params.pos = Vec3((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, (lo.z + hi.z) / 2.0);
    params.to_player = name;
    // One flame gives 0.0675; from 16 flames on, 0.06 × 3 reaches the cap of 0.18.
    params.gain = std::min(0.06 * (1 + 0.125 * static_cast<double>(flames.size())), 0.18);
    params.max_hear_distance = 32;
    params.loop = true;
    const int handle = s.sounds().play(SimpleSound{"fire_fire"}, params);
    if (handle > 0) sound_handles_[name] = handle;
}

}  // namespace tessera::fire
