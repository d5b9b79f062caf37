// Game: load order, package lookup and load-stopping errors.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/host/game.h"
#include "engine/server/console.h"

#include <sstream>
#include <stdexcept>

namespace tessera {
namespace {

// Registers one node under its own prefix, so a test can check both that load() ran and whom the
// registry names as the node's owner.
struct Alpha : Package {
    using Package::Package;
    // Set after register_node returns, so it stays false if the registration throws.
    bool loaded = false;
    void load() override {
        NodeDef d;
        d.name = "alpha:block";
        game().server().registry().register_node(d);
        loaded = true;
    }
};

// Fails inside load(). It has to be listed after Alpha: get<Alpha>() must succeed first, so that
// the error the test sees comes from the node name and not from the lookup.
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
    // Beta is absent from the list, so find gives nullptr for it, while the order holds exactly
    // the two names that were loaded, as listed.
    EXPECT_EQ(g.load_order(), (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(s.registry().owner_of("alpha:block"), "alpha");
    EXPECT_EQ(s.registry().current_package(), "");
}

struct Delta : Package {
    using Package::Package;
    // Borrowed from the test, not owned. Both hooks dereference it without a null check, so it has
    // to be set before the package is loaded.
    std::vector<std::string>* seen = nullptr;
    void load() override {
        // The callback captures `this`, so the package must still be alive when the server runs
        // it. The answer of has_package is taken at that moment, not at registration.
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
    // The entry is written out by hand because its factory has to hand `seen` to the package,
    // which the plain package_entry<Delta> call has no place for.
    g.load({PackageEntry{"delta", "delta",
                         [&](Game& game) {
                             // Held as a Delta until `seen` is set. The explicit conversion on
                             // return then gives the factory lambda the base pointer type.
                             auto d = std::make_unique<Delta>(game);
                             d->seen = &seen;
                             return std::unique_ptr<Package>(std::move(d));
                         },
                         typeid(Delta)},
            package_entry<Gamma>("gamma")});
    // An exact comparison: each hook ran once, and the package's own hook came before the callback
    // registered with the server.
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
        // The text carries the cause as well as the package, so the reader learns which node name
        // was refused.
        EXPECT_NE(std::string(e.what()).find("alpha:stolen"), std::string::npos);
    }
}

// Declarations only: packages that load nothing.
struct Plain : Package {
    using Package::Package;
    void load() override {}
};

// Entries made here share one C++ type and differ only in name and declarations, so the cases
// below exercise the order check by name.
PackageEntry plain(std::string name, PackageDeps deps = {}) {
    return package_entry<Plain>(std::move(name), std::move(deps));
}

TEST(Game, AnOrderThatBreaksADeclarationIsRefusedBeforeAnythingLoads) {
    struct Case {
        const char* what;
        std::vector<PackageEntry> order;
        std::string refused;  // "" : loads; else the package named and the error's text
    };
    // The rows set the three kinds of declaration apart. `depends` needs the other package present
    // and earlier, `follows` needs it earlier only if it is present, and `links` accepts it later
    // or absent. In the last row the order is a, b, c: b's dependency on a holds, but c comes
    // after b, so the error names c.
    const std::vector<Case> cases = {
        {"dependency first", {plain("base"), plain("user", {.depends = {"base"}})}, ""},
        {"dependency after", {plain("user", {.depends = {"base"}}), plain("base")},
         "user|depends on base, which loads after it"},
        {"dependency absent", {plain("user", {.depends = {"base"}})},
         "user|depends on base, which is not in the load order"},
        {"followed absent", {plain("user", {.follows = {"base"}})}, ""},
        {"followed after", {plain("user", {.follows = {"base"}}), plain("base")},
         "user|follows base, which loads after it"},
        {"linked after", {plain("user", {.links = {"base"}}), plain("base")}, ""},
        {"linked absent", {plain("user", {.links = {"base"}})}, ""},
        {"second of two broken", {plain("a"), plain("b", {.depends = {"a", "c"}}), plain("c")},
         "b|depends on c, which loads after it"},
    };
    for (const Case& c : cases) {
        // A fresh game for each case, because packages from an earlier load on the same game would
        // satisfy a dependency.
        Server s;
        Game g(s);
        if (c.refused.empty()) {
            EXPECT_NO_THROW(g.load(c.order)) << c.what;
            continue;
        }
        try {
            g.load(c.order);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const GameLoadError& e) {
            // Splits the expected text at the bar. For "user|follows base, which loads after it"
            // the bar is at 4, so the package is "user" and the full message is "package user:
            // follows base, which loads after it".
            const size_t bar = c.refused.find('|');
            EXPECT_EQ(e.package(), c.refused.substr(0, bar)) << c.what;
            EXPECT_EQ(e.what(), "package " + c.refused.substr(0, bar) + ": " +
                                    c.refused.substr(bar + 1))
                << c.what;
            // In the last case `a` is valid and comes first, yet it is not loaded either: the
            // whole list is checked before the first package starts.
            EXPECT_TRUE(g.load_order().empty()) << c.what;
        }
    }
    // A dependency loaded by an earlier load counts as before.
    Server s;
    Game g(s);
    g.load({plain("base")});
    EXPECT_NO_THROW(g.load({plain("user", {.depends = {"base"}})}));
}

// A package offering a console command that keeps a count of its own.
struct Counter : Package {
    using Package::Package;
    // Lives in the package instance, so it carries over from one command to the next.
    int64_t total = 0;
    void load() override {}
    // Static, so the rows can be listed with no instance. The handler is given the loaded package
    // when the command runs.
    static std::vector<PackageCommand> console_commands() {
        return {package_command<Counter>(
            "count N", "adds N (0..100) to the package's total and prints it",
            [](Counter& c, console::Run& r) {
                // A bad or out-of-range N is reported before the addition takes place, so the
                // total keeps its value.
                c.total += console::parse_whole(r.arg(0), "N", 0, 100);
                r.print("count " + std::to_string(c.total));
                // Chooses the closing line: a total of 4 ends in "ok", a total of 11 in "ok
                // refused". The addition stands in both cases.
                r.done(c.total < 10);
            })};
    }
};

// Its row starts with a command word the console already has. The argument after it does not make
// the name a different one.
struct SecondSave : Package {
    using Package::Package;
    void load() override {}
    static std::vector<PackageCommand> console_commands() {
        return {{"save FILE", "another save", [](Package&, console::Run&) {}}};
    }
};

TEST(Game, PackageCommandsAreListedWithoutLoadingAndRunOnTheLoadedPackage) {
    const std::vector<PackageEntry> entries = {package_entry<Gamma>("gamma"),
                                               package_entry<Counter>("counter")};
    // Listed from the entries alone.
    const std::string help = Console::help_text(package_command_sections(entries));
    EXPECT_NE(help.find("\nPackage counter\n  count N"), std::string::npos) << help;
    EXPECT_NE(help.find("adds N (0..100) to the package's total"), std::string::npos);
    const std::vector<std::string> usages = Console::command_usages(package_command_sections(entries));
    // Gamma offers no commands and the packages' rows come after the console's own, so Counter's
    // row is the last.
    EXPECT_EQ(usages.back(), "count N");

    Server s;
    Game g(s);
    g.load(entries);
    std::ostringstream out;
    // Passing the game ties the rows to its loaded packages, so this comes after g.load.
    Console console(s, out, package_command_sections(entries, &g));
    // The order matters, since the lines share one total: 4, then 4 + 7 = 11. The three failing
    // lines leave it at 11, which is read back after the loop.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"count 4", "count 4\nok\n"},
        {"count 7", "count 11\nok refused\n"},
        {"count x", "error bad N: 'x'\n"},
        {"count 101", "error N '101' is outside 0..100\n"},
        {"count", "error usage: count N\n"},
    };
    for (const auto& [line, printed] : lines) {
        // Clears the previous line's output, so each comparison sees one command only.
        out.str("");
        console.execute(line);
        EXPECT_EQ(out.str(), printed) << line;
    }
    EXPECT_EQ(g.get<Counter>().total, 11);
    // Rows of a package that is not loaded are left out of the console.
    Server bare;
    Game none(bare);
    none.load({package_entry<Gamma>("gamma")});
    EXPECT_TRUE(package_command_sections(entries, &none).empty());
}

TEST(Game, ACommandNameGivenTwiceIsRefusedWhenTheConsoleIsMade) {
    const std::vector<PackageEntry> entries = {package_entry<Counter>("counter"),
                                               package_entry<SecondSave>("second_save")};
    Server s;
    Game g(s);
    g.load(entries);
    std::ostringstream out;
    try {
        Console console(s, out, package_command_sections(entries, &g));
        FAIL() << "made";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "console command save is given twice: `save` and `save FILE`");
    }
    // Twice among the packages' own rows too.
    std::vector<console::CommandSection> twice = package_command_sections(entries, &g);
    // Both packages have a section here. Dropping the second and copying the first leaves "count"
    // as the only clash, with no built-in command involved.
    twice.erase(twice.begin() + 1);
    twice.push_back(twice.front());
    EXPECT_THROW(Console(s, out, twice), std::invalid_argument);
}

TEST(Game, PackageListedTwiceIsRefused) {
    Server s;
    Game g(s);
    // The same name and type twice in one list. The refusal is the same error type as for a broken
    // order.
    EXPECT_THROW(g.load({package_entry<Gamma>("gamma"), package_entry<Gamma>("gamma")}),
                 GameLoadError);
}

}  // namespace
}  // namespace tessera
