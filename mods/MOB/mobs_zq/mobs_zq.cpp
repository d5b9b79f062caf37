/*
 * Loads the set in order: the random seed and configuration precede all the registrations.
 */
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

void MobsZq::load() {
    seed_teleport();
    load_config();
    register_items();
    register_arrows();
    register_creatures();
    register_spawns();
    register_kitten();
}

}  // namespace tessera::mobs_zq
