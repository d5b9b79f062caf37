#pragma once
// Game: one engine server plus its loaded packages.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/host/package.h"
#include "engine/server/console.h"

namespace tessera {

class Server;

// A load-stopping error, reported with the name of the package whose load failed.
class GameLoadError : public std::runtime_error {
public:
    GameLoadError(std::string package, const std::string& what)
        : std::runtime_error("package " + package + ": " + what), package_(std::move(package)) {}
    const std::string& package() const { return package_; }

private:
    std::string package_;
};

// How a package uses others, as its entry in the load order declares it.
struct PackageDeps {
    // Relative to the mods root, e.g. "HUD/gq"; the package's name when empty.
    std::string folder;
    // Required and loaded before it: it reaches them through game.get<T>() or registers
    // against their content while loading.
    std::vector<std::string> depends;
    // Loaded before it when they are loaded at all (game.find<T>(), or an order it relies on).
    std::vector<std::string> follows;
    // Only their free functions and constants: they may load in any order, or not at all.
    std::vector<std::string> links;
};

// A console command a package offers: its usage and summary are plain data (--help lists them
// without loading the package); the handler runs on the loaded package.
struct PackageCommand {
    std::string usage;
    std::string summary;
    std::function<void(Package&, console::Run&)> run;
    bool rest_of_line = false;
};

// A command whose handler takes the package as its own type.
template <class T>
PackageCommand package_command(std::string usage, std::string summary,
                               std::function<void(T&, console::Run&)> run,
                               bool rest_of_line = false) {
    return PackageCommand{std::move(usage), std::move(summary),
                          [run = std::move(run)](Package& p, console::Run& r) {
                              run(static_cast<T&>(p), r);
                          },
                          rest_of_line};
}

// One entry of the load order: the package's name, its maker and what it declares.
struct PackageEntry {
    std::string name;
    std::string folder;  // relative to the mods root, e.g. "default" or "HUD/gq"
    std::function<std::unique_ptr<Package>(Game&)> make;
    std::type_index type = typeid(void);
    std::vector<std::string> depends{};
    std::vector<std::string> follows{};
    std::vector<std::string> links{};
    // A package class with `static std::vector<PackageCommand> console_commands()` offers them.
    std::vector<PackageCommand> commands{};
};

template <class T>
PackageEntry package_entry(std::string name, PackageDeps deps = {}) {
    std::string folder = deps.folder.empty() ? name : std::move(deps.folder);
    PackageEntry e{std::move(name), std::move(folder),
                   [](Game& g) { return std::unique_ptr<Package>(new T(g)); }, typeid(T),
                   std::move(deps.depends), std::move(deps.follows), std::move(deps.links)};
    if constexpr (requires { T::console_commands(); }) e.commands = T::console_commands();
    return e;
}

// Why an order cannot be loaded: the package whose declaration it breaks, and what (naming
// the other package).
struct LoadOrderFault {
    std::string package;
    std::string what;
};
// The first fault of `order` loaded after `loaded` (packages already in): a dependency
// absent or placed after its dependent, a package it follows placed after it, a name
// listed twice.
std::optional<LoadOrderFault> check_load_order(const std::vector<PackageEntry>& order,
                                               const std::vector<std::string>& loaded = {});

// The console sections of the packages' commands in load order, one per package that has
// any. With `game`, each handler is bound to its loaded package and the rows of packages not
// loaded are left out; without, the rows describe the commands only (for --help).
std::vector<console::CommandSection> package_command_sections(
    const std::vector<PackageEntry>& entries, Game* game = nullptr);

class Game {
public:
    // The root of the packages' folders in Server::files(), read-only: "mods/FOLDER/...".
    static constexpr std::string_view MODS_ROOT = "mods";

    // With a mods root, adds it to the server's files as MODS_ROOT.
    explicit Game(Server& server, std::filesystem::path mods_root = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Server& server() const { return server_; }

    // Checks the order's declarations (check_load_order: nothing loads when one breaks),
    // loads the packages in that order (each one's registrations are made under its name),
    // then runs every package's on_mods_loaded. Throws GameLoadError naming the package.
    void load(const std::vector<PackageEntry>& order);

    // A declared dependency: throws when absent.
    template <class T>
    T& get() const {
        T* p = find<T>();
        if (!p) throw std::logic_error(std::string("package not loaded: ") + typeid(T).name());
        return *p;
    }
    // An optional dependency: null when absent.
    template <class T>
    T* find() const {
        auto it = by_type_.find(typeid(T));
        return it == by_type_.end() ? nullptr : static_cast<T*>(it->second);
    }
    bool has_package(const std::string& name) const { return by_name_.count(name) != 0; }
    Package* package(const std::string& name) const;
    const std::vector<std::string>& load_order() const { return names_; }
    // The package's folder (its data files live there).
    std::filesystem::path package_folder(const std::string& name) const;
    const std::filesystem::path& mods_root() const { return mods_root_; }
    // The package whose load() is running ("" otherwise).
    const std::string& loading_package() const { return loading_; }

private:
    Server& server_;
    std::filesystem::path mods_root_;
    std::vector<std::unique_ptr<Package>> packages_;
    std::vector<std::string> names_;
    std::unordered_map<std::type_index, Package*> by_type_;
    std::unordered_map<std::string, Package*> by_name_;
    std::unordered_map<std::string, std::string> folders_;
    std::string loading_;
};

}  // namespace tessera
