#pragma once
// Fire that does not spread: the fancy fireplace fire drawn by three particle layers, the ice
// fire that lighting ice makes, glowing embers and two chimney tops that smoke when
// right-clicked. Emitters and sounds end with the server run, so the fancy fire starts its
// layers again whenever its section loads.
#include <array>
#include <map>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::fake_fire {

class FakeFire : public Package {
public:
    explicit FakeFire(Game& game) : Package(game) {}
    void load() override;

    Translator S{"fake_fire"};

    // The three flame layers at the cell, their ids in "layer_1".."layer_3".
    void fire_particles_on(Pos pos);
    // Deletes the layers this run started at the cell and clears the keys.
    void fire_particles_off(Pos pos);
    // fire_particles_off then fire_particles_on, writing the keys once.
    void restart_fire_particles(Pos pos);
    // The smoke toggle of chimney tops (`chimney`) and the ice fire (with sound and flames).
    void start_fire_effects(Pos pos, bool chimney);
    // Ends the smoke and the sound at the cell.
    void stop_smoke(Pos pos);

private:
    // What this run started at a cell. Stored ids that differ come from an earlier run and
    // are never acted on.
    struct Handles {
        std::array<int, 3> layers{};
        int smoky = 0, sound = 0;
    };
    std::map<Pos, Handles> handles_;

    void register_fancy_fire();
    void register_ice_fire();
    void register_embers_and_chimneys();
    void register_recipes_and_aliases();
    void drop_if_empty(Pos pos);
    void extinguish_sound(Pos pos);
};

}  // namespace tessera::fake_fire
