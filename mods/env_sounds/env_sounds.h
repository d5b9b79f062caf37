#pragma once
// The ambient-sound package `env_sounds`: a player near moving water hears one water sound
// from the middle of that water, louder the more of it there is, on joining and every 3.5 s.
// Each sound is played once and left to end; the package keeps no handles.
#include <string>
#include <vector>

#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::env_sounds {

class EnvSounds : public Package {
public:
    static constexpr int RADIUS = 8;
    static constexpr double INTERVAL = 3.5;
    static constexpr const char* SOUND = "env_sounds_water";

    explicit EnvSounds(Game& game) : Package(game) {}
    void load() override;
    void on_mods_loaded() override;

    // One sound for the player at the mean of the sounding cells in the cube of ±RADIUS, with
    // gain min(0.04 + 0.004 n, 0.4); nothing when there are none.
    void update_sound(const ObjectRef& player);
    // Every connected player's sound.
    void update_all();

    // The sounding block kinds, fixed at load by `river_source_sounds`.
    std::vector<std::string> sounding;

private:
    void run_loop();
};

}  // namespace tessera::env_sounds
