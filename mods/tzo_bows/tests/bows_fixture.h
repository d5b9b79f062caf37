#pragma once
// A stone arena with the bow loaded, a player holding the bow, and a clock the draw is timed
// by that moves only when a test moves it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/events.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "mods/tzo_bows/tzo_bows.h"
#include "tests/support/test_game.h"

namespace tessera::tzo_bows {

class BowTest : public ::testing::Test {
protected:
    explicit BowTest(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = {"default", "farming", "tzo_bows"}, .settings = std::move(settings)}) {
        ann = g.arena("default:stone", 8, "ann").player;
    }

    TzoBows& bows() { return g.game().get<TzoBows>(); }
    Server& server() { return g.server(); }
    Inventory& inv(const ObjectRef& p) { return *p.get_inventory(); }
    ItemStack slot(const ObjectRef& p, size_t i) { return inv(p).get_stack("main", i); }

    // The microsecond clock reads `seconds` × 10⁶ from now on.
    void set_clock(double seconds) { server().clocks().process_seconds = seconds; }
    // One step of 0.05 s with the dig button down or up, the clock left where it is.
    void dig(const ObjectRef& p, bool down) {
        p.player()->set_player_control({.dig = down});
        g.step(0.05);
    }
    // Press in one step, hold in the next (the draw starts at `start` s), then one more hold
    // `held` seconds later and the release at that same reading.
    void draw_and_release(const ObjectRef& p, double held, double start = 10) {
        set_clock(start - 1);
        dig(p, true);
        set_clock(start);
        dig(p, true);
        set_clock(start + held);
        dig(p, true);
        drawn_stage = p.get_wielded_item().name();
        dig(p, false);
    }
    // The arrows in play, in creation order.
    std::vector<ObjectRef> arrows() {
        std::vector<ObjectRef> out;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == ARROW_ENTITY) out.push_back(o);
        return out;
    }
    static Arrow& arrow_of(const ObjectRef& o) { return *dynamic_cast<Arrow*>(o.entity()); }
    int sounds_named(const std::string& name, const std::string& player = "") {
        int n = 0;
        for (const Event& e : server().events().seen_by(player, "sound")) {
            const std::string t = e.text + " ";
            if (t.find(" " + name + " ") != std::string::npos) ++n;
        }
        return n;
    }

    TestGame g;
    ObjectRef ann;
    std::string drawn_stage;
};

}  // namespace tessera::tzo_bows
