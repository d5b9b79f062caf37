#pragma once
// The creature set: its items and its animals and monsters, registered through the creature
// framework.
#include <map>
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::mobs_zq {

class MobsZq : public Package {
public:
    explicit MobsZq(Game& game) : Package(game) {}
    void load() override;

    Translator S{"mobs_zq"};
    // Role -> the item that plays it in this game (the set's own items).
    std::map<std::string, std::string> items;

private:
    void register_items();
    void register_creatures();
    void register_arrows();
    void register_spawns();
};

}  // namespace tessera::mobs_zq
