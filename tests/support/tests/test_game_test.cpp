// What TestGame gives every package test beside the server: the test package scope, the arena
// and the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using Lines = std::vector<std::string>;

TEST(TestGameKinds, ARegistrationCountsForTheTestPackageAndTheScopeBeforeComesBack) {
    TestGame g;
    Registry& reg = g.server().registry();
    // An outer package is set first, so the test can tell a scope that is restored from one that
    // is merely cleared.
    reg.set_current_package("outer");
    NodeDef block;
    block.name = "test:block";
    g.define_node(block);
    ItemDef item;
    item.name = "test:item";
    g.define_item(item);
    ItemDef tool;
    tool.name = "test:tool";
    g.define_tool(tool);
    EXPECT_EQ(reg.current_package(), "outer");
    for (const char* name : {"test:block", "test:item", "test:tool"})
        EXPECT_EQ(reg.owner_of(name), "test") << name;
    // The definition above leaves `type` unset, so define_tool is what makes it a tool.
    EXPECT_EQ(reg.find_item("test:tool")->type, ItemType::Tool);
    {
        // Leaving the braces destroys the scope, which puts "outer" back.
        PackageScope scope(reg, "other");
        EXPECT_EQ(reg.current_package(), "other");
    }
    EXPECT_EQ(reg.current_package(), "outer");
}

TEST(TestGamePackages, TheRequiredDependenciesOfTheNamedPackagesLoadToo) {
    struct Case {
        std::vector<std::string> named;
        std::vector<std::string> loaded;  // in the game's order
    };
    // The loaded order comes from the game's list, not from the request: wool is named before dye
    // in the last row, yet dye loads first.
    const std::vector<Case> cases = {
        // Through xpanes, doors again: a dependency of a dependency, listed once.
        {{"vyl_plus"}, {"default", "stairs", "doors", "walls", "xpanes", "vyl_plus"}},
        // What a package only follows (the beds) stays out.
        {{"spawn"}, {"spawn"}},
        {{"wool", "dye"}, {"default", "dye", "wool"}},
    };
    for (const Case& c : cases) {
        TestGameOptions o;
        o.packages = c.named;
        TestGame g(o);
        // The whole list is compared, so an extra, missing or repeated package fails the case.
        EXPECT_EQ(g.game().load_order(), c.loaded) << c.named.front();
    }
}

TEST(TestGamePackages, TheGameListDeclaresOnlyItsOwnPackagesAndKeepsItsDeclarations) {
    const std::vector<PackageEntry> all = game_packages();
    // Names are gathered in a pass of their own, because a declaration may point to an entry
    // further down the list.
    std::set<std::string> names;
    for (const PackageEntry& e : all) names.insert(e.name);
    for (const PackageEntry& e : all)
        for (const auto* list : {&e.depends, &e.follows, &e.links})
            for (const std::string& other : *list) {
                EXPECT_TRUE(names.count(other)) << e.name << " names " << other;
                EXPECT_NE(other, e.name) << e.name << " names itself";
            }
    // nullopt means that no declaration is broken by the list's order.
    EXPECT_EQ(check_load_order(all), std::nullopt);
}

TEST(TestGamePackages, ThePackagesFoldersAreReachedReadOnlyThroughTheServersFiles) {
    TestGame g;
    PathResolver& files = g.server().files();
    ASSERT_TRUE(files.has_root("mods"));
    // A nested package folder, as its entry names it.
    const auto listed = files.list_dir("mods", "PLAYER/plated/plated");
    ASSERT_TRUE(listed);
    EXPECT_NE(std::find(listed->begin(), listed->end(), DirEntry{"tests", true, 0}), listed->end());
    std::string error;
    // A refused write returns false and fills in `error`. The check after it makes sure that no
    // file was left behind.
    EXPECT_FALSE(files.write_file("mods", "PLAYER/plated/plated/extra.conf", "x", &error));
    EXPECT_EQ(error, "root mods is read-only");
    EXPECT_FALSE(files.exists("mods", "PLAYER/plated/plated/extra.conf"));
    EXPECT_FALSE(files.has_root("world")) << "no world folder is open";
}

TEST(TestGameArena, AFloorAPlayerOnItAndDaylightWithoutGenerating) {
    TestGame g({.mg_name = "singlenode"});
    g.register_fixture_nodes();
    const Arena a = g.arena("test:stone", 1, "ann");
    // Radius 1 around the origin gives x and z from -1 to 1 at y -1, a floor of 3 by 3 nodes. The
    // loop below looks at two opposite corners and the centre.
    EXPECT_EQ(a.floor_min, (Pos{-1, -1, -1}));
    EXPECT_EQ(a.floor_max, (Pos{1, -1, 1}));
    World& w = g.server().world();
    for (const Pos& p : {a.floor_min, a.floor_max, Pos{0, -1, 0}})
        EXPECT_EQ(w.get_node(p).name, "test:stone");
    EXPECT_EQ(w.get_node({0, 0, 0}).name, "air");
    EXPECT_EQ(w.get_node({2, -1, 0}).name, "air");  // the floor ends at the radius
    EXPECT_EQ(a.player.get_player_name(), "ann");
    // Nodes are centred on whole coordinates, so the top face of a floor node at y -1 lies at
    // -0.5, where the player's feet are.
    EXPECT_EQ(g.player("ann").get_pos(), (Vec3{0, -0.5, 0}));
    EXPECT_EQ(g.server().lighting().get_node_light({0, 0, 0}, 0.5), 15);
    // Standing still, the player stays on the floor.
    g.step(0.1, 10);
    // Without a floor that holds, the steps would let the player fall below this height. The
    // tolerance allows for rounding.
    EXPECT_NEAR(g.player("ann").get_pos()->y, -0.5, 1e-6);
}

TEST(TestGameConsole, OneConsoleRunsEveryScriptAndEachCallReturnsItsOwnLines) {
    TestGame g({.mg_name = "singlenode"});
    g.register_fixture_nodes();
    g.arena("test:stone", 1);
    // Four lines go in and three come out: the blank line and the # line print nothing, `node`
    // prints its answer and then "ok", and `setnode` prints just "ok".
    EXPECT_EQ(g.run_console("node 0,-1,0\n\n# nothing\nsetnode 0,0,0 test:dirt"),
              (Lines{"node 0,-1,0 test:stone 0", "ok", "ok"}));
    // Sees the dirt placed by the call before, while that call's own output is not returned again.
    EXPECT_EQ(g.run_console({"node 0,0,0"}), (Lines{"node 0,0,0 test:dirt 0", "ok"}));
    const Lines refused = g.run_console("nosuchcommand");
    // An assertion that stops the test, because the next line reads refused[0].
    ASSERT_EQ(refused.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for the prefix "error ".
    EXPECT_EQ(refused[0].rfind("error ", 0), 0u) << refused[0];
    EXPECT_FALSE(g.console().quit_requested());
    // Quitting only raises a flag that the caller can read, so the test goes on after it.
    g.run_console("quit");
    EXPECT_TRUE(g.console().quit_requested());
}

}  // namespace
}  // namespace tessera
