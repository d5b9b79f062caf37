#pragma once
// The framework with the packages it stands on, on a stone floor (y = -1, x and z from -4 to
// 4), with "ann" standing at the middle and "bob" beside her; pieces registered by a test count
// as registered by the package "dwellkit_test".
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "tests/support/test_game.h"

namespace tessera {

inline void PrintTo(const Node& n, std::ostream* os) {
    *os << n.name << ' ' << int(n.param1) << ' ' << int(n.param2);
}

namespace dwellkit_common {

inline const std::vector<std::string> FRAMEWORK_PACKAGES = {
    "player_api",  "pockui",   "default",        "vuviv_irozudedo",
    "screwdriver", "creative", "dwellkit_common"};

class DwellkitFixture {
public:
    explicit DwellkitFixture(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = FRAMEWORK_PACKAGES, .settings = std::move(settings)}) {
        {
            PackageScope scope(g.server().registry());
            ItemDef key;
            key.name = "test:key";
            key.groups = {{"key", 1}};
            g.server().registry().register_craftitem(key);
            NodeDef grass;
            grass.name = "test:tall_grass";
            grass.drawtype = "plantlike";
            grass.walkable = false;
            grass.buildable_to = true;
            g.server().registry().register_node(grass);
        }
        g.arena("default:stone", 4, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{0, 0.5, -1});
        s().routines().is_protected = [this](Pos p, const std::string& who) {
            return protected_cells.count(p) && who != "owner";
        };
        s().callbacks().register_on_protection_violation(
            [this](Pos p, const std::string& who) { violations.emplace_back(p, who); });
    }

    Dwellkit& dk() { return g.game().get<Dwellkit>(); }
    Server& s() { return g.server(); }
    World& world() { return g.server().world(); }
    Registry& reg() { return g.server().registry(); }
    PlayerActions& actions() { return g.server().actions(); }
    Node node(Pos p) { return world().get_node(p); }
    NodeMeta& meta(Pos p) { return world().get_meta(p); }
    ObjectRef player(const std::string& who) { return g.player(who); }

    // Registers a piece as a package of the family would.
    void register_piece(const std::string& name, const FurnitureDef& def) {
        PackageScope scope(reg(), "dwellkit_test");
        dk().register_(name, def);
    }
    // Looks along facing 0 (+z), 1 (+x), 2 (-z) or 3 (-x).
    void face(const std::string& who, int facing) {
        static const double yaw[4] = {0, -std::numbers::pi / 2, std::numbers::pi,
                                      std::numbers::pi / 2};
        player(who).set_look_horizontal(yaw[facing]);
        player(who).set_look_vertical(0);
    }
    void wield(const std::string& who, ItemStack stack) { player(who).set_wielded_item(stack); }
    ItemStack wielded(const std::string& who) { return player(who).get_wielded_item(); }
    void sneak(const std::string& who, bool down) {
        PlayerControls c = player(who).get_player_control();
        c.sneak = down;
        player(who).player()->set_player_control(c);
    }
    // Places the wielded item on the floor block below `cell`, into `cell`.
    bool place_on_floor(const std::string& who, Pos cell) {
        return actions().place(who, cell.below(), cell);
    }
    ItemStack key_with(const std::string& secret) {
        ItemStack k("test:key");
        k.meta().set_string("secret", secret);
        return k;
    }

    TestGame g;
    std::set<Pos> protected_cells;
    std::vector<std::pair<Pos, std::string>> violations;
};

}  // namespace dwellkit_common
}  // namespace tessera
