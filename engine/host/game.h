#pragma once
// Game: one engine server plus its loaded packages.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/host/package.h"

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

// One entry of the load order: the package's name (its folder under mods/) and its maker.
struct PackageEntry {
    std::string name;
    std::string folder;  // relative to the mods root, e.g. "default" or "HUD/gq"
    std::function<std::unique_ptr<Package>(Game&)> make;
    std::type_index type = typeid(void);
};

template <class T>
PackageEntry package_entry(std::string name, std::string folder = {}) {
    if (folder.empty()) folder = name;
    return PackageEntry{std::move(name), std::move(folder),
                        [](Game& g) { return std::unique_ptr<Package>(new T(g)); }, typeid(T)};
}

class Game {
public:
    explicit Game(Server& server, std::filesystem::path mods_root = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Server& server() const { return server_; }

    // Loads the packages in the given order (each one's registrations are made under its name),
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
