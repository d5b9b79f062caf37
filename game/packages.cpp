#include "game/game.h"

namespace tessera {

// The game's packages in load order: a package comes after everything it reads or replaces
// while it loads.
std::vector<PackageEntry> game_packages() {
    return {};
}

}  // namespace tessera
