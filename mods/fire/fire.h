#pragma once
// The fire package `fire`: the basic and permanent flames, flint and steel, the coal block's
// permanent flame, fire spread and burning (only while fire is enabled) and one looped flame
// sound per player. Explosions light blocks through the same fire protocol (`on_ignite`,
// `on_burn` of the block kinds) and start written flames through the flame's construct.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
struct Pos;
}  // namespace tessera

namespace tessera::fire {

class Fire : public Package {
public:
    explicit Fire(Game& game);
    ~Fire() override;
    void load() override;

    // Whether fire spreads and burns: `enable_fire` when set, else not `disable_fire` when
    // set, else only in a single-player game. Fixed at load.
    bool enabled() const { return enabled_; }

    // Replaces the player's flame sound by one matching the flames within 8 cells now. Empty
    // while `flame_sound` is off.
    std::function<void(const ObjectRef& player)> update_player_sound;
    // Does nothing; older callers still call it.
    std::function<void()> update_sounds_around = [] {};

    Translator S{"fire"};

private:
    void register_flames();
    void register_flint_and_steel();
    void override_coalblock();
    void register_actions();
    void start_flame_sound();
    void sound_step(double dtime);
    void play_flame_sound(const ObjectRef& player);

    bool enabled_ = false;
    std::map<std::string, int> sound_handles_;  // player name -> looped sound
    double sound_timer_ = 0;
};

}  // namespace tessera::fire
