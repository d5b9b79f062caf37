#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/world/map.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// Periodic actions that convert blocks a saved world holds under names of kinds now gone.
class AbmStoredNames : public ::testing::Test {
protected:
    AbmStoredNames() : world(reg, log), env(world, log) {
        NodeDef kept;
        kept.name = "test:table";
        reg.register_node(kept);
        world.ensure_section({0, 0, 0});
        for (bool stored : {true, false}) {
            PeriodicAction a;
            a.label = stored ? "with stored names" : "kinds only";
            a.nodenames = {"test:table_s", "test:table_t", "test:table"};
            a.interval = 1;
            a.chance = 1;
            a.stored_names = stored;
            auto& seen = stored ? with_stored : kinds_only;
            a.action = [&seen](Pos p, const Node& n, int, int) { seen.emplace_back(p, n.name); };
            env.register_abm(a);
        }
    }
    using Seen = std::vector<std::pair<Pos, std::string>>;
    Registry reg;
    Logger log;
    World world;
    Env env;
    Seen with_stored, kinds_only;
};

TEST_F(AbmStoredNames, MatchBlocksOfNamesNoLongerRegistered) {
    ASSERT_TRUE(world.set_raw({1, 0, 0}, *world.to_map_node({"test:table"})));
    // The plan of the actions is made before any stored name has an id ...
    env.step(1);
    EXPECT_EQ(with_stored, (Seen{{{1, 0, 0}, "test:table"}}));
    with_stored.clear();
    kinds_only.clear();
    // ... and a section read later brings the old names: the plan must take them in.
    ASSERT_TRUE(world.set_raw({2, 0, 0}, MapNode{reg.id_for_stored_name("test:table_s"), 0, 0}));
    ASSERT_TRUE(world.set_raw({3, 0, 0}, MapNode{reg.id_for_stored_name("test:table_t"), 0, 0}));
    ASSERT_TRUE(world.set_raw({4, 0, 0}, MapNode{reg.id_for_stored_name("gone:other"), 0, 0}));
    env.step(1);
    EXPECT_EQ(with_stored,
              (Seen{{{1, 0, 0}, "test:table"}, {{2, 0, 0}, "test:table_s"}, {{3, 0, 0}, "test:table_t"}}));
    EXPECT_EQ(kinds_only, (Seen{{{1, 0, 0}, "test:table"}}));
}

}  // namespace
}  // namespace tessera
