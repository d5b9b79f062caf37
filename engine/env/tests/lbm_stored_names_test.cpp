#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/world/map.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// A saved world holds blocks of a package that is gone; a load-time action names them to
// convert them, although no block kind of that name exists.
TEST(LbmStoredNames, MatchBlocksOfNamesNoLongerRegistered) {
    Registry reg;
    Logger log;
    World world(reg, log);
    Env env(world, log);
    NodeDef kept;
    kept.name = "test:kept";
    reg.register_node(kept);
    world.ensure_section({0, 0, 0});
    const ContentId gone = reg.id_for_stored_name("gone:block");
    ASSERT_TRUE(world.set_raw({1, 2, 3}, MapNode{gone, 0, 4}));
    ASSERT_TRUE(world.set_raw({2, 2, 3}, *world.to_map_node({"test:kept"})));

    std::vector<std::pair<Pos, Node>> seen;
    LoadAction lbm;
    lbm.name = "test:convert_gone";
    lbm.nodenames = {"gone:block", "test:kept"};
    lbm.run_at_every_load = true;
    lbm.action = [&](Pos p, const Node& n, double) { seen.emplace_back(p, n); };
    env.register_lbm(lbm);
    env.on_section_loaded({0, 0, 0}, 0);
    env.step(1);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, (Pos{1, 2, 3}));
    EXPECT_EQ(seen[0].second, (Node{"gone:block", 0, 4}));
    EXPECT_EQ(seen[1].second.name, "test:kept");

    // Other matching (periodic actions, searches) still sees block kinds only.
    EXPECT_EQ(reg.ids_matching({"gone:block"}), std::vector<ContentId>{});
    EXPECT_EQ(reg.ids_matching({"gone:block"}, true), std::vector<ContentId>{gone});
    // A name never seen matches nothing either way.
    EXPECT_TRUE(reg.ids_matching({"never:seen"}, true).empty());
}

}  // namespace
}  // namespace tessera
