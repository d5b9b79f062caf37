#pragma once
// The game's packages in load order: the one place that names them all.
#include <filesystem>
#include <vector>

#include "engine/host/game.h"

namespace tessera {

namespace client {
class ClientPlatform;
}

std::vector<PackageEntry> game_packages();

// The packages' console commands as --help lists them, without loading any package, then the
// client half's.
std::vector<console::CommandSection> game_console_help();
// The same commands bound to the game's loaded packages, for the console the program makes;
// with the client platform, its commands too.
std::vector<console::CommandSection> game_console_commands(
    Game& game, client::ClientPlatform* clients = nullptr);

// The folder holding the packages' directories (their data files are found under it).
std::filesystem::path game_mods_dir();

}  // namespace tessera
