#pragma once
// The game's packages in load order: the one place that names them all.
#include <vector>

#include "engine/host/game.h"

namespace tessera {

std::vector<PackageEntry> game_packages();

}  // namespace tessera
