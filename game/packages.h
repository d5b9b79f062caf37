#pragma once
// The game's packages in load order: the one place that names them all.
#include <filesystem>
#include <vector>

#include "engine/host/game.h"

namespace tessera {

std::vector<PackageEntry> game_packages();

// The folder holding the packages' directories (their data files are found under it).
std::filesystem::path game_mods_dir();

}  // namespace tessera
