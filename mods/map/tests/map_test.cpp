// Minimap and radar flags for the creative test and the mapping kit, refreshed every 5.3 s.
#include "mods/map/map.h"

#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "tests/support/test_game.h"

namespace tessera::map {
namespace {

TestGameOptions options(bool creative_mode = false) {
    TestGameOptions o;
    o.packages = {"default", "pockui", "creative", "map"};
    o.mg_name = "singlenode";
    // Without the setting the world is not creative, so the flags then depend on the privilege or
    // the kit.
    if (creative_mode) o.settings = {{"creative_mode", "true"}};
    return o;
}

// First the minimap, then the radar, as the expected pairs below are ordered.
std::pair<bool, bool> flags(TestGame& g, const std::string& name) {
    const HudFlags f = g.server().hud().flags(name);
    return {f.minimap, f.minimap_radar};
}

TEST(MinimapFlags, OffForPlayersOutsideCreativeOnForAllInACreativeWorld) {
    TestGame plain(options());
    plain.join("ann");
    EXPECT_EQ(flags(plain, "ann"), std::make_pair(false, false));
    TestGame creative(options(true));
    creative.join("ann");
    EXPECT_EQ(flags(creative, "ann"), std::make_pair(true, true));
}

TEST(MinimapFlags, FollowTheCreativePrivilegeWithinOnePeriod) {
    TestGame g(options());
    g.join("ann");
    g.server().players().grant("ann", "creative");
    // The grant came after the join refresh, so nothing may change before the timer runs: 5.2 s
    // falls short of the 5.3 s period, and 0.2 s more passes it.
    g.step(5.2);
    EXPECT_EQ(flags(g, "ann"), std::make_pair(false, false));
    g.step(0.2);
    EXPECT_EQ(flags(g, "ann"), std::make_pair(true, true));
    g.server().players().revoke("ann", "creative");
    // Longer than one period, so a refresh falls within the step wherever the timer stands.
    g.step(5.4);
    EXPECT_EQ(flags(g, "ann"), std::make_pair(false, false));
}

TEST(MinimapFlags, AMappingKitGivesTheMinimapWithoutRadar) {
    TestGame g(options());
    ItemDef def;
    // The colon belongs to the registration alone; the stack below names the item without it.
    def.name = std::string(":") + Map::ITEM;
    g.define_item(def);
    ObjectRef p = g.join("ann");
    p.get_inventory()->add_item("main", ItemStack(Map::ITEM));
    // The kit arrives after the join, so the timed refresh has to find it.
    g.step(5.4);
    EXPECT_EQ(flags(g, "ann"), std::make_pair(true, false));
}

}  // namespace
}  // namespace tessera::map
