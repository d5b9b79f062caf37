#pragma once
// A small arena with hunger loaded, a joined player "p" and helpers to set and read the state.
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/content/item_stack.h"
#include "engine/core/value.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"
#include "tests/support/test_game.h"

namespace tessera::tzo_hunger {

using Settings_ = std::vector<std::pair<std::string, std::string>>;

struct HungerFixture {
    TestGame g;
    TzoHunger& h;
    ObjectRef p;

    explicit HungerFixture(Settings_ settings = {})
        : g({.packages = {"default", "gaugerows", "tzo_hunger"},
             .mg_name = "singlenode",
             .settings = std::move(settings)}),
          h(g.game().get<TzoHunger>()) {
        p = g.arena("default:stone").player;
    }
    Server& s() { return g.server(); }
    // Stores the three values straight into the record.
    void state(double hunger, double saturation, double exhaustion) {
        Players& ps = s().players();
        ps.set_record("p", TzoHunger::KEY_HUNGER, std::to_string(hunger));
        ps.set_record("p", TzoHunger::KEY_SATURATION, std::to_string(saturation));
        ps.set_record("p", TzoHunger::KEY_EXHAUSTION, std::to_string(exhaustion));
    }
    std::vector<double> state() {
        return {h.get_hunger(p), h.get_saturation(p), h.get_exhaustion(p)};
    }
    std::string record(const char* key) { return s().players().get_record("p", key); }
    double bar(const std::string& id) {
        return g.game().get<gaugerows::Gaugerows>().get_gaugerow_state(p, id).value().value;
    }
    // A food whose eat action is the platform's, as every food package builds it.
    void food(const std::string& name, int points, const std::string& replace = "",
              Groups groups = {}, std::map<std::string, Value, std::less<>> custom = {}) {
        ItemDef d;
        d.name = ":" + name;
        d.inventory_image = "food.png";
        d.groups = std::move(groups);
        d.custom = std::move(custom);
        d.on_use = s().routines().item_eat(points, replace);
        g.define_item(std::move(d));
    }
    // Eats what is in hand; the stack left in hand.
    ItemStack use() {
        s().actions().use("p");
        return p.get_wielded_item();
    }
    void wield(const std::string& stack) {
        p.get_inventory()->set_stack("main", 0, ItemStack::from_string(stack));
        p.player()->set_wield_index(0);
    }
};

}  // namespace tessera::tzo_hunger
