// Game: load order, package lookup and load-stopping errors.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/host/game.h"

namespace tessera {
namespace {

struct Alpha : Package {
    using Package::Package;
    bool loaded = false;
    void load() override {
        NodeDef d;
        d.name = "alpha:block";
        game().server().registry().register_node(d);
        loaded = true;
    }
};

struct Beta : Package {
    using Package::Package;
    void load() override {
        // A declared dependency is reachable while loading.
        game().get<Alpha>();
        NodeDef d;
        d.name = "alpha:stolen";  // not Beta's prefix
        game().server().registry().register_node(d);
    }
};

struct Gamma : Package {
    using Package::Package;
    void load() override {}
};

TEST(Game, LoadsInOrderAndFindsPackages) {
    Server s;
    Game g(s);
    g.load({package_entry<Alpha>("alpha"), package_entry<Gamma>("gamma")});
    EXPECT_TRUE(g.get<Alpha>().loaded);
    EXPECT_NE(g.find<Gamma>(), nullptr);
    EXPECT_EQ(g.find<Beta>(), nullptr);
    EXPECT_EQ(g.load_order(), (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(s.registry().owner_of("alpha:block"), "alpha");
    EXPECT_EQ(s.registry().current_package(), "");
}

struct Delta : Package {
    using Package::Package;
    std::vector<std::string>* seen = nullptr;
    void load() override {
        game().server().callbacks().register_on_mods_loaded([this] {
            // Everything has loaded by now, the package that came after this one too.
            seen->push_back(game().has_package("gamma") ? "event after gamma" : "event too early");
        });
    }
    void on_mods_loaded() override { seen->push_back("package hook"); }
};

TEST(Game, ModsLoadedRunsOnceEveryPackageHasLoaded) {
    Server s;
    Game g(s);
    std::vector<std::string> seen;
    g.load({PackageEntry{"delta", "delta",
                         [&](Game& game) {
                             auto d = std::make_unique<Delta>(game);
                             d->seen = &seen;
                             return std::unique_ptr<Package>(std::move(d));
                         },
                         typeid(Delta)},
            package_entry<Gamma>("gamma")});
    EXPECT_EQ(seen, (std::vector<std::string>{"package hook", "event after gamma"}));
}

TEST(Game, LoadErrorNamesThePackage) {
    Server s;
    Game g(s);
    try {
        g.load({package_entry<Alpha>("alpha"), package_entry<Beta>("beta")});
        FAIL() << "expected a load error";
    } catch (const GameLoadError& e) {
        EXPECT_EQ(e.package(), "beta");
        EXPECT_NE(std::string(e.what()).find("beta"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("alpha:stolen"), std::string::npos);
    }
}

TEST(Game, PackageListedTwiceIsRefused) {
    Server s;
    Game g(s);
    EXPECT_THROW(g.load({package_entry<Gamma>("gamma"), package_entry<Gamma>("gamma")}),
                 GameLoadError);
}

}  // namespace
}  // namespace tessera
