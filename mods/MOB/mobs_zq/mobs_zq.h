#pragma once
// The creature set: its items and its animals and monsters, registered through the creature
// framework.
#include <functional>
#include <map>
#include <string>

#include "engine/core/random.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::mobs {
class Mob;
}

namespace tessera::mobs_zq {

class MobsZq : public Package {
public:
    explicit MobsZq(Game& game) : Package(game) {}
    void load() override;

    Translator S{"mobs_zq"};
    // Role -> the item that plays it in this game (the set's own items).
    std::map<std::string, std::string> items;

    // A creature step hook (do_custom) that, every `teleport_check_interval` seconds, moves
    // an owned creature farther than `dist` from its connected owner onto a free cell over
    // solid ground within 2 cells of the owner; an order "sit" keeps it where it is.
    std::function<bool(mobs::Mob&, double)> make_owner_teleport_function(
        double dist = 12, double teleport_check_interval = 4);

private:
    void register_items();
    void register_creatures();
    void register_arrows();
    void register_spawns();
    void seed_teleport();

    // Picks the teleport's spots; seeded once at load.
    PcgRandom teleport_rng_;
};

}  // namespace tessera::mobs_zq
