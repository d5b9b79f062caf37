#pragma once
// The creature set: its items and its animals and monsters, registered through the creature
// framework.
#include <functional>
#include <map>
#include <string>
#include <vector>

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
    // --- the configuration, written once while the set loads ------------------------------
    bool create_monster_egg_nodes = true;
    // Role -> the item that plays it in this game (86 roles; with `music_discs`, an empty list
    // beside them, the 87 keys of the set's item map).
    std::map<std::string, std::string> items;
    std::vector<std::string> music_discs;
    // Animal -> the food that attracts, feeds and breeds it.
    std::map<std::string, std::vector<std::string>> follow;
    // Animal -> its grazing: what it eats, what it leaves, at which height offset.
    struct Replacement {
        std::string what, with;
        double offset = 0;
    };
    std::map<std::string, std::vector<Replacement>> replace;
    // Place -> the block kinds the set's creatures spawn on.
    std::map<std::string, std::vector<std::string>> spawn;
    // Bounds of spawn heights (inclusive): water, overworld_min/max, nether_min/max, end_min/max.
    std::map<std::string, double> spawn_height;
    struct Misc {
        double shears_wear = 276;
        std::vector<std::string> totem_fail_nodes;
    } misc;

    // A creature step hook (do_custom) that, every `teleport_check_interval` seconds, moves
    // an owned creature farther than `dist` from its connected owner onto a free cell over
    // solid ground within 2 cells of the owner; an order "sit" keeps it where it is.
    std::function<bool(mobs::Mob&, double)> make_owner_teleport_function(
        double dist = 12, double teleport_check_interval = 4);

private:
    void load_config();
    void register_items();
    void register_creatures();
    void register_arrows();
    void register_spawns();
    void register_kitten();
    void seed_teleport();

    // Picks the teleport's spots; seeded once at load.
    PcgRandom teleport_rng_;
};

}  // namespace tessera::mobs_zq
