#include "game/packages.h"
#include "mods/creative/creative.h"
#include "mods/default/default.h"
#include "mods/dye/dye.h"
#include "mods/flowers/flowers.h"
#include "mods/pockui/pockui.h"
#include "mods/vessels/vessels.h"
#include "mods/wool/wool.h"

namespace tessera {

// The game's packages in load order: a package comes after everything it reads or replaces
// while it loads.
std::vector<PackageEntry> game_packages() {
    return {
        package_entry<default_::Default>("default"),
        package_entry<vessels::Vessels>("vessels"),
        package_entry<flowers::Flowers>("flowers"),
        package_entry<dye::Dye>("dye"),
        package_entry<wool::Wool>("wool"),
        package_entry<pockui::Pockui>("pockui"),
        package_entry<creative::Creative>("creative"),
    };
}

std::filesystem::path game_mods_dir() { return TESSERA_MODS_DIR; }

}  // namespace tessera
