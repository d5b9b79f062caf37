#pragma once
// A game with the base content, the carts' rails, farming and the rail corridors in an empty
// world, and hand-built fixtures in a stone box.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MAPGEN/wrx_railcorridors/wrx_railcorridors.h"
#include "tests/support/test_game.h"

namespace tessera::wrx_railcorridors {

inline TestGameOptions corridor_options(
    std::vector<std::pair<std::string, std::string>> settings = {}) {
    TestGameOptions o;
    o.packages = {"default", "carts", "tnt", "stairs", "farming", "wrx_railcorridors"};
    o.mg_name = "singlenode";
    o.settings = std::move(settings);
    return o;
}

class Corridors : public ::testing::Test {
protected:
    explicit Corridors(TestGameOptions options = corridor_options()) : tg(std::move(options)) {
        tg.emerge(BOX_MIN, BOX_MAX);
        rc().InitRandomizer(1);
    }
    static constexpr Pos BOX_MIN{-32, -32, -32};
    static constexpr Pos BOX_MAX{31, 31, 31};

    WrxRailcorridors& rc() { return tg.game().get<WrxRailcorridors>(); }
    World& world() { return tg.server().world(); }
    std::string at(Pos p) { return world().get_node(p).name; }
    void set(Pos p, const std::string& name, uint8_t param2 = 0) {
        world().set_node(p, Node{name, 0, param2});
    }
    // Stone over the box's cells from lo to hi.
    void stone(Pos lo, Pos hi) { tg.fill(lo, hi, "default:stone"); }

    TestGame tg;
};

}  // namespace tessera::wrx_railcorridors
