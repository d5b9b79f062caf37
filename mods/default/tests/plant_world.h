#pragma once
// A world with the real base package for the tree and plant kinds: a floor of plain test
// ground ("test:ground") at y = -1 with air above, at noon, and a player "ann" near the centre
// holding "test:knife", a tool that digs every plant group at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera::default_test {

class PlantWorld : public ::testing::Test {
protected:
    PlantWorld() {
        Registry& reg = s().registry();
        {
            PackageScope scope(reg);
            NodeDef ground;
            ground.name = "test:ground";
            ground.groups = {{"cracky", 3}};
            reg.register_node(ground);
            ItemDef knife;
            knife.name = "test:knife";
            ToolCapabilities caps;
            for (const char* group : {"snappy", "choppy", "oddly_breakable_by_hand", "crumbly"})
                caps.groupcaps[group] = GroupCap{{{1, 0}, {2, 0}, {3, 0}}, 0, 3};
            knife.tool_capabilities = caps;
            reg.register_tool(knife);
        }

        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        g.fill(Pos{-8, -3, -8}, Pos{8, -1, 8}, "test:ground");
        g.fill(Pos{-8, 0, -8}, Pos{8, 12, 8}, "air");
        s().env().set_time_of_day(0.5);
        ann = g.join("ann");
        ann.set_pos(Vec3{0, 0, -3});
        wield("test:knife");
    }

    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    default_::Default& d() { return g.game().get<default_::Default>(); }
    const NodeDef& def(const std::string& name) {
        const NodeDef* found = s().registry().find_node(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : s().registry().node(CONTENT_UNKNOWN);
    }
    void wield(const std::string& stack) { ann.set_wielded_item(ItemStack::from_string(stack)); }
    uint32_t count_in_main(const std::string& name) {
        uint32_t n = 0;
        for (const ItemStack& st : ann.get_inventory()->get_list("main"))
            if (st.name() == name) n += st.count();
        return n;
    }
    // Right-click on the top face of the block below `cell`.
    bool place_on_floor(Pos cell) { return s().actions().place("ann", cell.below(), cell); }
    // Runs the block timer at `pos` out in the next step.
    void expire(Pos pos) {
        w().get_node_timer(pos).set(1, 0);
        g.step(1);
    }

    TestGame g{{.packages = {"default"}}};
    ObjectRef ann;
};

}  // namespace tessera::default_test
