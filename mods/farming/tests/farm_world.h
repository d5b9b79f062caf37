#pragma once
// A flat farm: dirt from y = -3 to -1 with air above, lit by the sun, at noon, one water cell
// at (0,-1,0), and a player "ann" standing near it. The game's packages that farming needs
// are loaded, nothing else. Its sections (x, y, z in -16..15) are made directly, so the cells
// around them are not loaded.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/farming/farming.h"
#include "tests/support/test_game.h"

namespace tessera::farming_test {

using farming::Farming;

class FarmWorld : public ::testing::Test {
protected:
    FarmWorld() {
        g.fill(Pos{-16, -16, -16}, Pos{15, -4, 15}, "default:stone");
        g.fill(Pos{-16, -3, -16}, Pos{15, -1, 15}, "default:dirt");
        g.fill(Pos{-16, 0, -16}, Pos{15, 15, 15}, "air");
        g.fill(WATER, WATER, "default:water_source");
        s().lighting().recompute_light(Pos{-16, -16, -16}, Pos{15, 15, 15});
        s().env().set_time_of_day(0.5);
        ann = g.join("ann");
        ann.set_pos(Vec3{0, 0, -6});
    }

    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    Farming& f() { return g.game().get<farming::Farming>(); }
    std::string at(Pos p) { return w().get_node(p).name; }
    void put(Pos p, const std::string& name, int param2 = 0) {
        w().set_node(p, Node{name, 0, static_cast<uint8_t>(param2)});
    }
    bool timer_running(Pos p) { return w().get_node_timer(p).is_started(); }

    static constexpr Pos WATER{0, -1, 0};
    TestGame g{{.packages = {"default", "dungeon_loot", "stairs", "farming"}}};
    ObjectRef ann;
};

}  // namespace tessera::farming_test
