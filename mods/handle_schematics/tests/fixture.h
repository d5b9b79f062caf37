#pragma once
// Games for the building-file package's tests: the whole game (shared, read-only use), and
// games in which a few test kinds are registered before the package loads.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "tests/support/test_game.h"

namespace tessera::handle_schematics::testing {

// A package that registers what its function says, under any package prefix (":x:name").
class Before : public Package {
public:
    static inline std::function<void(Registry&)> registrations;
    explicit Before(Game& game) : Package(game) {}
    void load() override {
        if (registrations) registrations(server().registry());
    }
};

inline void add_node(Registry& reg, const std::string& name) {
    NodeDef def;
    def.name = ":" + name;
    reg.register_node(def);
}

inline void add_item(Registry& reg, const std::string& name) {
    ItemDef def;
    def.name = ":" + name;
    reg.register_craftitem(def);
}

// A game of the named packages (every package of the game when `all`), then a package
// `before_name` making `registrations`, then this package.
inline std::unique_ptr<TestGame> game_with(std::function<void(Registry&)> registrations,
                                           bool all = true, std::vector<std::string> names = {},
                                           const std::string& before_name = "test_before") {
    auto g = std::make_unique<TestGame>(TestGameOptions{});
    std::vector<PackageEntry> order;
    for (PackageEntry& e : game_packages()) {
        if (e.name == HandleSchematics::NAME) continue;
        // Packages built on this one cannot load before it.
        if (std::find(e.depends.begin(), e.depends.end(), HandleSchematics::NAME) != e.depends.end())
            continue;
        bool wanted = all;
        for (const std::string& n : names) wanted = wanted || n == e.name;
        if (wanted) order.push_back(std::move(e));
    }
    Before::registrations = std::move(registrations);
    order.push_back(package_entry<Before>(before_name));
    order.push_back(package_entry<HandleSchematics>(std::string(HandleSchematics::NAME)));
    g->game().load(order);
    Before::registrations = nullptr;
    return g;
}

// The whole game, made once for the tests that only read.
inline TestGame& whole_game() {
    static TestGame* g = new TestGame(TestGameOptions{.all_packages = true});
    return *g;
}

inline HandleSchematics& package_of(TestGame& g) {
    return g.game().get<HandleSchematics>();
}

inline ContentId id(TestGame& g, const std::string& name) {
    return g.server().registry().id_of(name);
}

}  // namespace tessera::handle_schematics::testing
