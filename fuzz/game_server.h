#pragma once
// For the harnesses of what packages store: one server with every package of the game loaded
// over an empty world, made once per fuzzing process (a load per input would be all the run
// did), with a little ground at the origin for objects to stand on.
#include <memory>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera::fuzz {

struct GameServer {
    GameServer() {
        server = std::make_unique<Server>(ServerOptions{});
        Settings& s = server->settings();
        s.set("mg_name", "singlenode");
        s.set("fixed_map_seed", "42");
        s.set("fixed_wall_clock", "1700000000");
        s.set("enable_damage", "true");
        server->apply_settings();
        server->set_all_sections_active(true);
        server->log().set_min_level(LogLevel::None);
        game = std::make_unique<Game>(*server, game_mods_dir());
        game->load(game_packages());
        server->emerge_area({-8, -8, -8}, {8, 8, 8});
        for (int z = -4; z <= 4; ++z)
            for (int x = -4; x <= 4; ++x) server->world().set_node({x, -1, z}, Node{"default:stone"});
    }
    std::unique_ptr<Server> server;
    std::unique_ptr<Game> game;
};

inline GameServer& game_server() {
    static GameServer g;
    return g;
}

}  // namespace tessera::fuzz
