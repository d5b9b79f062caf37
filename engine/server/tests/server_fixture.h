/*
 * Builds a small ready-made server for tests that need players on solid ground but no saved world.
 * The fixture constructs the server with log capture on, and gtest then calls SetUp, which sets
 * the spawn point, registers the kinds and lays the floor. The kinds come before the floor because
 * the floor is made of one of them. The helpers work on that one server, so what a test does
 * through them shows in its world, players and events.
 */
#pragma once
// A server without a world folder, a few test kinds and stone ground around the spawn at
// (0, 1, 0), for the routine and player tests.
#include <gtest/gtest.h>

#include <utility>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera::testing {

// Log capture is part of the construction options, so it has to be chosen before the Server is
// built.
inline ServerOptions capturing() {
    ServerOptions o;
    o.capture_log = true;
    return o;
}

inline void make_ground(Server& s) {
    // Creates the 27 sections around the origin before a cell is written. At 16 cells to a side
    // they span -16 to 31 on each axis.
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) s.world().ensure_section(Pos{x, y, z});
    // A floor of 13 by 13 stones, from -6 to 6; further out there is nothing underfoot.
    for (int z = -6; z <= 6; ++z)
        for (int x = -6; x <= 6; ++x) s.world().set_node(Pos{x, 0, z}, Node{"test:stone"});
}

inline void register_test_kinds(Server& s) {
    Registry& reg = s.registry();
    PackageScope scope(reg);
    NodeDef stone;
    stone.name = "test:stone";
    stone.description = "Stone";
    stone.groups = {{"cracky", 3}};
    stone.sounds.place = SimpleSound{"test_place", 1.0, 1.0};
    reg.register_node(stone);

    NodeDef grass;
    grass.name = "test:grass";
    grass.description = "Grass";
    grass.walkable = false;
    grass.buildable_to = true;
    grass.groups = {{"snappy", 3}};
    reg.register_node(grass);

    NodeDef pane;
    pane.name = "test:pane";
    pane.description = "Pane";
    pane.walkable = false;
    pane.groups = {{"cracky", 3}};
    reg.register_node(pane);

    NodeDef facing;
    facing.name = "test:facing";
    facing.description = "Facing";
    facing.paramtype2 = "facedir";
    reg.register_node(facing);

    NodeDef torch;
    torch.name = "test:torch";
    torch.description = "Torch";
    torch.paramtype2 = "wallmounted";
    torch.walkable = false;
    torch.groups = {{"attached_node", 1}, {"dig_immediate", 3}};
    reg.register_node(torch);

    NodeDef trunk;
    trunk.name = "test:trunk";
    trunk.description = "Trunk";
    trunk.paramtype2 = "facedir";
    trunk.groups = {{"choppy", 2}};
    // The hook is stored in this server's registry and keeps a bare pointer to the same server's
    // routines, so it must not run after the server is gone.
    Routines* r = &s.routines();
    trunk.on_place = [r](ItemStack st, const ObjectRef& placer, const PointedThing& pt) {
        return r->rotate_node(std::move(st), placer, pt);
    };
    reg.register_node(trunk);

    const std::pair<const char*, const char*> craftitems[] = {
        {"test:plank", "Plank"}, {"test:bowl", "Bowl"}, {"test:soup", "Soup"}};
    for (const auto& [name, description] : craftitems) {
        ItemDef item;
        item.name = name;
        item.description = description;
        reg.register_craftitem(item);
    }

    ItemDef pick;
    pick.name = "test:pick";
    pick.description = "Pick";
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    GroupCap cracky;
    // Rating 3 is the one test:stone and test:pane carry in cracky, so the pick has a dig time for
    // both.
    cracky.times = {{3, 1.0}};
    cracky.uses = 10;
    cracky.maxlevel = 0;
    caps.groupcaps["cracky"] = cracky;
    caps.damage_groups["fleshy"] = 2;
    pick.tool_capabilities = caps;
    pick.sound.breaks = SimpleSound{"test_tool_breaks", 1.0, 1.0};
    reg.register_tool(pick);

    // Copied with its own capabilities: lowering uses to 1 leaves test:pick at 10, while dig time,
    // damage and break sound carry over.
    ItemDef brittle = pick;
    brittle.name = "test:brittle_pick";
    brittle.description = "Brittle pick";
    brittle.tool_capabilities->groupcaps["cracky"].uses = 1;
    reg.register_tool(brittle);
}

// Matches part of the event text, so a short name also matches longer sound names that contain it.
inline bool heard(Server& s, std::string_view sound) {
    for (const Event& e : s.events().of_kind("sound"))
        if (e.text.find(sound) != std::string::npos) return true;
    return false;
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() : s(capturing()) {}
    void SetUp() override {
        s.settings().set("static_spawnpoint", "0,1,0");
        register_test_kinds(s);
        make_ground(s);
    }
    ObjectRef join(const std::string& name = "alice") { return s.players().join(name); }
    void wield(const ObjectRef& p, const std::string& stack) {
        // The string is parsed against this server's registry, so the item must already be
        // registered there.
        p.set_wielded_item(ItemStack::from_string(stack, s.registry()));
    }
    Node node(Pos p) { return s.world().get_node(p); }

    // gtest builds a new fixture object for each test, so no server state passes from one test to
    // the next.
    Server s;
};

}  // namespace tessera::testing
