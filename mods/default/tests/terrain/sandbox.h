#pragma once
// A world of air around the origin with the base package loaded and one player "p" standing
// near it, holding whatever a test gives; "test:digger" digs every dig group.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera::default_test {

// The registered block kind `name`; a kind that is missing ends the test with its name.
inline const NodeDef& node(TestGame& g, const std::string& name) {
    const NodeDef* def = g.server().registry().find_node(name);
    if (!def) throw std::runtime_error("not registered: " + name);
    return *def;
}

struct Sandbox {
    TestGame g{{.packages = {"default"}, .mg_name = "singlenode"}};
    Server& s = g.server();
    World& w = s.world();
    ObjectRef p;
    std::vector<Pos> violations;

    Sandbox() {
        Registry& reg = s.registry();
        {
            PackageScope scope(reg);
            ItemDef tool;
            tool.name = "test:digger";
            ToolCapabilities caps;
            for (const char* group : {"cracky", "crumbly", "snappy", "choppy"})
                caps.groupcaps[group] = GroupCap{{{1, 1.0}, {2, 1.0}, {3, 1.0}}, 0, 3};
            tool.tool_capabilities = caps;
            reg.register_tool(tool);
        }
        g.emerge({-16, -16, -16}, {15, 15, 15});
        p = g.join("p");
        p.set_pos(Vec3(0, 0, -3));
        s.routines().register_on_protection_violation(
            [this](Pos pos, const std::string&) { violations.push_back(pos); });
    }
    void put(Pos pos, const std::string& name, uint8_t param2 = 0) {
        ASSERT_TRUE(w.set_node(pos, Node{name, 0, param2})) << name;
    }
    std::string at(Pos pos) const { return w.get_node(pos).name; }
    // Empties the cells around the origin without running any callback, so that one sandbox
    // serves a whole table of cases.
    void reset() {
        for (int z = -8; z <= 8; ++z)
            for (int y = -8; y <= 8; ++y)
                for (int x = -8; x <= 8; ++x) w.set_raw({x, y, z}, MapNode{CONTENT_AIR, 0, 0});
        violations.clear();
        sneak(false);
    }
    void hold(const std::string& item, uint32_t count = 10) {
        p.set_wielded_item(ItemStack(item, count));
    }
    ItemStack held() const { return p.get_wielded_item(); }
    // Right-click with the held item on the face of `under` that looks at `above`.
    bool place(Pos under, Pos above) { return s.actions().place("p", under, above); }
    bool dig(Pos pos) {
        p.get_inventory()->set_list("main", std::vector<ItemStack>(32));
        p.set_wielded_item(ItemStack("test:digger"));
        return s.actions().dig("p", pos);
    }
    // The player's main list as stack strings, empty slots and the digging tool left out.
    std::vector<std::string> gained() const {
        std::vector<std::string> out;
        for (const ItemStack& st : p.get_inventory()->get_list("main"))
            if (!st.empty() && st.name() != "test:digger") out.push_back(st.to_string());
        return out;
    }
    void sneak(bool on) {
        PlayerControls c = p.get_player_control();
        c.sneak = on;
        p.player()->set_player_control(c);
    }
    // Every cell in `cells` reads as protected.
    void protect(std::vector<Pos> cells) {
        s.routines().is_protected = [cells](Pos pos, const std::string&) {
            for (const Pos& c : cells)
                if (c == pos) return true;
            return false;
        };
    }
    // What "test:clicky" saw, and what its right-click hands back (none keeps the stack).
    struct Clicky {
        int clicks = 0;
        std::optional<ItemStack> answer;
    };
    // Registers "test:clicky", a block kind with its own right-click callback.
    Clicky& clicky() {
        auto state = std::make_shared<Clicky>();
        {
            PackageScope scope(s.registry());
            NodeDef def;
            def.name = "test:clicky";
            def.on_rightclick = [state](Pos, const Node&, const ObjectRef&, ItemStack,
                                        const PointedThing&) -> std::optional<ItemStack> {
                ++state->clicks;
                return state->answer;
            };
            s.registry().register_node(def);
        }
        clicky_ = state;
        return *state;
    }

private:
    std::shared_ptr<Clicky> clicky_;
};

}  // namespace tessera::default_test
