#pragma once
// A small stone floor with the beds package and player "p" on it, and a helper that places a
// bed as a player's click would.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/beds/beds.h"
#include "tests/support/test_game.h"

namespace tessera::beds {

inline TestGameOptions beds_options(
    std::vector<std::pair<std::string, std::string>> settings = {}) {
    TestGameOptions o;
    o.packages = {"player_api", "default", "vessels", "flowers", "dye", "wool", "beds"};
    o.settings = std::move(settings);
    return o;
}

// The look angle that faces each facing value 0..3 (+Z, +X, -Z, -X).
inline double yaw_facing(int facing) {
    constexpr double yaws[4] = {0, -std::numbers::pi / 2, std::numbers::pi, std::numbers::pi / 2};
    return yaws[facing];
}

class BedsTest : public ::testing::Test {
protected:
    explicit BedsTest(TestGameOptions options = beds_options()) : g(std::move(options)) {
        arena = g.arena("default:stone", 4);
    }
    World& world() { return g.server().world(); }
    Beds& beds() { return g.game().get<Beds>(); }
    ObjectRef p() { return arena.player; }
    Node node(Pos c) { return world().get_node(c); }

    // The bed item's place callback for a click on `under` from `above`, looking at `facing`.
    std::optional<ItemStack> place(const ObjectRef& who, Pos under, Pos above, int facing = 0,
                                   const std::string& bed = "beds:bed",
                                   ItemStack stack = ItemStack("beds:bed_bottom")) {
        who.set_look_horizontal(yaw_facing(facing));
        who.set_look_vertical(0);
        const ItemDef* def = g.server().registry().find_item(bed + "_bottom");
        return def->on_place(std::move(stack), who, PointedThing::node(under, above));
    }
    // A bed standing on the floor with its foot at `foot`.
    void put_bed(Pos foot, int facing = 0, const std::string& bed = "beds:bed") {
        place(p(), foot - Pos{0, 1, 0}, foot, facing, bed);
        ASSERT_EQ(node(foot).name, bed + "_bottom");
    }
    // A sleep request of the player at the bed's foot cell.
    void sleep(const ObjectRef& who, Pos foot) { beds().on_rightclick(foot, who); }

    TestGame g;
    Arena arena;
};

}  // namespace tessera::beds
