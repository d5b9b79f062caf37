#pragma once
// The behaviour states a creature runs each behaviour tick, and its fall.
#include <string>

#include "engine/core/pos.h"

namespace tessera::mobs {

class Mob;

// Runs the creature's state once; true only when it has just exploded and is gone.
bool do_states(Mob& mob, double dtime);
// Gravity, floating and sinking, and fall damage; true when a fall killed the creature.
bool falling(Mob& mob, Vec3 pos);
// A melee fighter's route search toward `p` (its target or the next cell of its route).
void smart_mobs(Mob& mob, Vec3 s, Vec3 p, double dtime);
// The route search's largest jump and drop for the creature.
int path_jump(const Mob& mob);
int path_drop(const Mob& mob);
// A speech bubble above `pos`.
void msg(Mob& mob, Vec3 pos, const std::string& texture);

}  // namespace tessera::mobs
