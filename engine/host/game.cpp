#include "engine/host/game.h"

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"

namespace tessera {

Game::Game(Server& server, std::filesystem::path mods_root)
    : server_(server), mods_root_(std::move(mods_root)) {}

Game::~Game() = default;

void Game::load(const std::vector<PackageEntry>& order) {
    Registry& reg = server_.registry();
    for (const PackageEntry& entry : order) {
        if (by_name_.count(entry.name)) {
            throw GameLoadError(entry.name, "listed twice in the load order");
        }
        std::unique_ptr<Package> pkg = entry.make(*this);
        Package* raw = pkg.get();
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
    return mods_root_ / (it == folders_.end() ? name : it->second);
}

}  // namespace tessera
