#pragma once
// The scene of the whole-game benchmarks: every package loaded on an empty world (nothing
// generated, a fixed wall clock), with blocks laid in boxes as each benchmark needs them.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera::bench {

struct LoadedWorld {
    Server server;
    std::unique_ptr<Game> game;

    // `settings` are set beside the scene's own before the packages load.
    explicit LoadedWorld(std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
        server.settings().set("mg_name", "singlenode");
        server.settings().set("fixed_wall_clock", "1700000000");
        for (const auto& [key, value] : settings) server.settings().set(key, value);
        server.apply_settings();
        game = std::make_unique<Game>(server, game_mods_dir());
        game->load(game_packages());
    }

    // Every cell of the box from `a` to `b` (corners included) becomes `name`, without
    // callbacks; the sections are made where they are missing.
    void fill(Pos a, Pos b, const std::string& name) {
        World& w = server.world();
        const MapNode n = *w.to_map_node(Node{name});
        for (int z = a.z; z <= b.z; ++z)
            for (int y = a.y; y <= b.y; ++y)
                for (int x = a.x; x <= b.x; ++x) w.set_raw_create({x, y, z}, n);
    }
};

// The same scene with a world folder of its own (its "schems" folder made), under the system's
// temporary folder, named after `label` and removed with the scene.
struct LoadedWorldWithFolder {
    std::filesystem::path dir;
    Server server;
    std::unique_ptr<Game> game;

    explicit LoadedWorldWithFolder(const std::string& label) {
        dir = std::filesystem::temp_directory_path() /
              (label + "_" + std::to_string(std::random_device{}()));
        server.settings().set("mg_name", "singlenode");
        server.settings().set("fixed_wall_clock", "1700000000");
        server.apply_settings();
        std::string err;
        if (!server.open_world(dir, &err)) throw std::runtime_error(err);
        game = std::make_unique<Game>(server, game_mods_dir());
        game->load(game_packages());
        std::filesystem::create_directories(dir / "schems");
    }
    ~LoadedWorldWithFolder() {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The building name of `base` (without its ending) in the world's "schems" folder, and a
    // file written there.
    std::string schems_name(const std::string& base) {
        return server.storage()->dir().string() + "/schems/" + base;
    }
    void write_schems_file(const std::string& base_with_ext, const std::string& bytes) const {
        std::ofstream(dir / "schems" / base_with_ext, std::ios::binary) << bytes;
    }
    LoadedWorldWithFolder(const LoadedWorldWithFolder&) = delete;
    LoadedWorldWithFolder& operator=(const LoadedWorldWithFolder&) = delete;
};

}  // namespace tessera::bench
