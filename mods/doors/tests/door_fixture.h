/*
 * Builds a running test game and wraps the server calls that door tests repeat. The constructor
 * registers a key item, lays the floor and brings in both players; the helpers then all work on
 * the one game held in g. Facing and wielded item are state of the player, so face() and wield()
 * have to come before place_on_floor().
 */
#pragma once
// The real base and door packages on a stone floor (y = -1, x and z from -4 to 4), with "ann"
// standing at the middle and "bob" beside her.
#include <numbers>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/content/tests/print.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/doors/doors.h"
#include "tests/support/test_game.h"

namespace tessera {

// googletest finds this by argument lookup, so it must stay in Node's namespace. The casts print
// the byte fields as numbers instead of characters.
inline void PrintTo(const Node& n, std::ostream* os) {
    *os << n.name << ' ' << int(n.param1) << ' ' << int(n.param2);
}

class DoorFixture {
public:
    DoorFixture() {
        {
            // The inner braces end this package scope before the arena is built.
            PackageScope scope(g.server().registry());
            ItemDef key;
            key.name = "test:key";
            key.groups = {{"key", 1}};
            g.server().registry().register_craftitem(key);
        }
        g.arena("default:stone", 4, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{0, 0.5, -1});
    }

    doors::Doors& doors() { return g.game().get<doors::Doors>(); }
    Server& s() { return g.server(); }
    World& world() { return g.server().world(); }
    Routines& routines() { return g.server().routines(); }
    PlayerActions& actions() { return g.server().actions(); }
    Node node(Pos p) { return world().get_node(p); }
    NodeMeta& meta(Pos p) { return world().get_meta(p); }
    ObjectRef player(const std::string& who) { return g.player(who); }

    // Looks along facing 0 (+z), 1 (+x), 2 (-z) or 3 (-x).
    void face(const std::string& who, int facing) {
        // Yaw grows from +z towards -x, so facing 1 (+x) is minus a quarter turn. The index is not
        // checked: facing must be 0 to 3.
        static const double yaw[4] = {0, -std::numbers::pi / 2, std::numbers::pi,
                                      std::numbers::pi / 2};
        player(who).set_look_horizontal(yaw[facing]);
        player(who).set_look_vertical(0);
    }
    void wield(const std::string& who, ItemStack stack) { player(who).set_wielded_item(stack); }
    // Places the wielded item on the floor below `cell` into `cell`.
    bool place_on_floor(const std::string& who, Pos cell) {
        // Under is the floor block, above the target: cell (1,0,1) points at (1,-1,1).
        return actions().place(who, cell + Pos{0, -1, 0}, cell);
    }
    ItemStack key_with(const std::string& secret) {
        ItemStack k("test:key");
        k.meta().set_string("secret", secret);
        return k;
    }
    // Counts what the player has received so far, so tests compare a count taken before with one
    // taken after.
    size_t sounds(const std::string& who = "ann") { return g.seen(who, "sound").size(); }
    std::string last_sound(const std::string& who = "ann") {
        auto lines = g.seen(who, "sound");
        return lines.empty() ? std::string() : lines.back();
    }

    TestGame g{{.packages = {"default", "doors"}}};
};

}  // namespace tessera
