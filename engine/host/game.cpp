/*
 * Brings a set of packages into a running server in a given order and answers lookups about them
 * afterwards. An order is first checked as a whole, then each package is made, recorded and loaded
 * in turn, and the mods-loaded hooks run once the last one is done. Game owns the package objects,
 * while its name and type maps hold plain pointers to them. Console commands that packages declare
 * become sections bound to the loaded objects.
 */
#include "engine/host/game.h"

#include <string_view>
#include <unordered_map>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"

namespace tessera {

Game::Game(Server& server, std::filesystem::path mods_root)
    : server_(server), mods_root_(std::move(mods_root)) {
    // With an empty root no file root is added. A root that can't be added only logs a warning,
    // and construction goes on.
    if (mods_root_.empty()) return;
    std::string error;
    if (!server_.files().add_root(std::string(MODS_ROOT), mods_root_, true, &error))
        server_.log().warning(error);
}

Game::~Game() = default;

// Returns the first fault found, or nullopt. Loaded packages get place 0 and entry i gets i + 1,
// so with a loaded and order {b, c} the places are 0, 1, 2. If b depends on c, 2 > 1 is a fault; c
// depending on b passes.
std::optional<LoadOrderFault> check_load_order(const std::vector<PackageEntry>& order,
                                               const std::vector<std::string>& loaded) {
    // Where each package loads: those already in count as before every entry.
    std::unordered_map<std::string_view, size_t> place;
    place.reserve(loaded.size() + order.size());
    for (const std::string& name : loaded) place.emplace(name, 0);
    // Fails also for a name that is already loaded, since its place is taken.
    for (size_t i = 0; i < order.size(); ++i)
        if (!place.emplace(order[i].name, i + 1).second)
            return LoadOrderFault{order[i].name, "listed twice in the load order"};
    for (size_t i = 0; i < order.size(); ++i) {
        const PackageEntry& e = order[i];
        for (const std::string& d : e.depends) {
            auto it = place.find(d);
            if (it == place.end())
                return LoadOrderFault{e.name, "depends on " + d + ", which is not in the load order"};
            if (it->second > i + 1)
                return LoadOrderFault{e.name, "depends on " + d + ", which loads after it"};
        }
        // Unlike depends, a followed package may be absent; only its order counts when present.
        for (const std::string& f : e.follows) {
            auto it = place.find(f);
            if (it != place.end() && it->second > i + 1)
                return LoadOrderFault{e.name, "follows " + f + ", which loads after it"};
        }
    }
    return std::nullopt;
}

std::vector<console::CommandSection> package_command_sections(
    const std::vector<PackageEntry>& entries, Game* game) {
    std::vector<console::CommandSection> out;
    for (const PackageEntry& e : entries) {
        if (e.commands.empty()) continue;
        Package* pkg = game ? game->package(e.name) : nullptr;
        // Given a game, packages it hasn't loaded are left out; without one, rows are listed with
        // an empty run.
        if (game && !pkg) continue;
        console::CommandSection section{"Package " + e.name, {}};
        for (const PackageCommand& c : e.commands) {
            std::function<void(console::Run&)> run;
            // Holds a plain pointer to the package, so the sections must not be run after the Game
            // is gone.
            if (pkg) run = [pkg, fn = c.run](console::Run& r) { fn(*pkg, r); };
            section.rows.push_back({c.usage, c.summary, std::move(run), c.rest_of_line});
        }
        out.push_back(std::move(section));
    }
    return out;
}

void Game::load(const std::vector<PackageEntry>& order) {
    Registry& reg = server_.registry();
    if (auto fault = check_load_order(order, names_)) throw GameLoadError(fault->package, fault->what);
    for (const PackageEntry& entry : order) {
        if (by_name_.count(entry.name)) {
            throw GameLoadError(entry.name, "listed twice in the load order");
        }
        std::unique_ptr<Package> pkg = entry.make(*this);
        Package* raw = pkg.get();
        // Recorded before load() runs, so package() already finds it during its own load.
        packages_.push_back(std::move(pkg));
        names_.push_back(entry.name);
        by_name_[entry.name] = raw;
        folders_[entry.name] = entry.folder;
        if (entry.type != typeid(void)) by_type_[entry.type] = raw;

        loading_ = entry.name;
        reg.set_current_package(entry.name);
        try {
            raw->load();
        } catch (const GameLoadError&) {
            reg.set_current_package("");
            loading_.clear();
            throw;
        } catch (const std::exception& e) {
            reg.set_current_package("");
            loading_.clear();
            server_.log().error("[" + entry.name + "] " + e.what());
            throw GameLoadError(entry.name, e.what());
        }
        loading_.clear();
    }
    reg.set_current_package("");
    // Waits until every entry has loaded, so a hook can rely on packages later in the order.
    for (auto& pkg : packages_) pkg->on_mods_loaded();
    server_.callbacks().run_on_mods_loaded();
}

Server& Package::server() const { return game_.server(); }

Package* Game::package(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

std::filesystem::path Game::package_folder(const std::string& name) const {
    auto it = folders_.find(name);
    // A name with no recorded folder falls back to the name itself.
    return mods_root_ / (it == folders_.end() ? name : it->second);
}

}  // namespace tessera
