#pragma once
// The traders: a boy and a girl who walk the surface, take a first name and a small random
// stock the first time a player right-clicks them, and sell it on a shop screen.
#include <map>
#include <string>
#include <vector>

#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/ui/screens.h"
#include "engine/objects/object_ref.h"

namespace tessera::mobs {
class Mob;
}

namespace tessera::mobs_npc {

struct TradeOffer {
    std::string goods, price;
    int rarity = 0;  // 0..100, the larger the rarer
};

struct TraderRace {
    std::vector<std::string> names;
    std::vector<TradeOffer> items;
};

inline constexpr const char* SHOP_SCREEN = "mobs_npc:tradegirl";
inline constexpr double SHOP_REACH = 10;  // cells between a buyer and the trader
inline constexpr int SHOWN_TRADES = 4;

class MobsNpc : public Package {
public:
    explicit MobsNpc(Game& game) : Package(game) {}
    void load() override;

    Translator S{"mobs_npc"};
    bool custom_spawn_npc = false;  // a "spawn" file lies in the package folder
    TraderRace humanboy, humangirl;

    // Chooses the trader's stock from the race.
    void add_goods(mobs::Mob& self, const TraderRace& race);
    // The shop: makes the trader's identity, name and stock when missing, greets the player
    // and shows the stock.
    void mobs_trader(mobs::Mob& self, const ObjectRef& clicker, const TraderRace& race);
    // A submission of the shop screen.
    void on_shop_fields(const std::string& player, const Fields& fields);
    // The loaded trader with this identity, or null.
    mobs::Mob* find_trader(const std::string& id) const;
    std::string shop_screen(const mobs::Mob& self) const;

private:
    void register_trader(const std::string& name, bool girl);
    void after_activate(mobs::Mob& self);
    std::string new_id(const mobs::Mob& self);

    std::map<std::string, ObjectRef> traders_;  // identity -> trader
    struct Shown {
        std::string id;
        ObjectRef trader;
    };
    std::map<std::string, Shown> shown_;  // player -> the shop they were shown
};

}  // namespace tessera::mobs_npc

namespace tessera::mobs_npc {
TraderRace boy_race();
TraderRace girl_race();
}  // namespace tessera::mobs_npc
