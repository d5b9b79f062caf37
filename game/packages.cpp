#include "game/packages.h"
#include "mods/beds/beds.h"
#include "mods/binoculars/binoculars.h"
#include "mods/boats/boats.h"
#include "mods/bones/bones.h"
#include "mods/bucket/bucket.h"
#include "mods/butterflies/butterflies.h"
#include "mods/carts/carts.h"
#include "mods/controls/controls.h"
#include "mods/creative/creative.h"
#include "mods/default/default.h"
#include "mods/doors/doors.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dye/dye.h"
#include "mods/env_sounds/env_sounds.h"
#include "mods/fire/fire.h"
#include "mods/farming/farming.h"
#include "mods/fireflies/fireflies.h"
#include "mods/flowers/flowers.h"
#include "mods/game_commands/game_commands.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/HUD/show_wielded_item/show_wielded_item.h"
#include "mods/map/map.h"
#include "mods/MAPGEN/wrx_railcorridors/wrx_railcorridors.h"
#include "mods/PLAYER/death_compass/death_compass.h"
#include "mods/PLAYER/item_drop/item_drop.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"
#include "mods/PLAYER/plated/handshow/handshow.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/PLAYER/plated/plated_pockui/plated_pockui.h"
#include "mods/PLAYER/plated/plated_stand/plated_stand.h"
#include "mods/HUD/gaugeplate/gaugeplate.h"
#include "mods/player_api/player_api.h"
#include "mods/pockui/pockui.h"
#include "mods/screwdriver/screwdriver.h"
#include "mods/stairs/stairs.h"
#include "mods/tintblox/tintblox.h"
#include "mods/tnt/tnt.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "mods/tzo_particles/tzo_particles.h"
#include "mods/sethome/sethome.h"
#include "mods/spawn/spawn.h"
#include "mods/vessels/vessels.h"
#include "mods/vuviv_irozudedo/vuviv_irozudedo.h"
#include "mods/vyl_plus/vyl_plus.h"
#include "mods/walls/walls.h"
#include "mods/weather/weather.h"
#include "mods/wool/wool.h"
#include "mods/xpanes/xpanes.h"

namespace tessera {

// The game's packages in load order: a package comes after everything it reads or replaces
// while it loads.
std::vector<PackageEntry> game_packages() {
    return {
        package_entry<player_api::PlayerApi>("player_api"),
        package_entry<pockui::Pockui>("pockui"),
        package_entry<recipedex::Recipedex>("recipedex", "HUD/guide"),
        package_entry<default_::Default>("default"),
        // Before every package that adds loot entries.
        package_entry<dungeon_loot::DungeonLoot>("dungeon_loot"),
        // After the recipe guide, so that the guide notes the lava fuel's empty bucket.
        package_entry<bucket::Bucket>("bucket"),
        // Its terracotta and cement recipes take the water bucket and give back the empty one.
        package_entry<vuviv_irozudedo::VuvivIrozudedo>("vuviv_irozudedo"),
        package_entry<fire::Fire>("fire"),
        package_entry<tnt::Tnt>("tnt"),
        package_entry<carts::Carts>("carts"),
        package_entry<boats::Boats>("boats"),
        package_entry<stairs::Stairs>("stairs"),
        package_entry<vessels::Vessels>("vessels"),
        package_entry<doors::Doors>("doors"),
        package_entry<walls::Walls>("walls"),
        // Its steel-bar door and trapdoor go through the door framework.
        package_entry<xpanes::Xpanes>("xpanes"),
        // Derives its shapes through the stair, wall, pane and door frameworks.
        package_entry<vyl_plus::VylPlus>("vyl_plus"),
        package_entry<screwdriver::Screwdriver>("screwdriver"),
        package_entry<flowers::Flowers>("flowers"),
        package_entry<dye::Dye>("dye"),
        package_entry<wool::Wool>("wool"),
        package_entry<butterflies::Butterflies>("butterflies"),
        package_entry<fireflies::Fireflies>("fireflies"),
        package_entry<tintblox::Tintblox>("tintblox"),
        package_entry<beds::Beds>("beds"),
        // Reads the beds' respawn positions and their setting.
        package_entry<spawn::Spawn>("spawn"),
        package_entry<sethome::Sethome>("sethome"),
        package_entry<weather::Weather>("weather"),
        package_entry<creative::Creative>("creative"),
        package_entry<controls::Controls>("controls"),
        package_entry<gaugerows::Gaugerows>("gaugerows", "HUD/gaugerows"),
        package_entry<show_wielded_item::ShowWieldedItem>("show_wielded_item",
                                                          "HUD/show_wielded_item"),
        package_entry<item_drop::ItemDrop>("item_drop", "PLAYER/item_drop"),
        package_entry<binoculars::Binoculars>("binoculars"),
        package_entry<map::Map>("map"),
        // Bones' death handler runs before the compass's, which sees the main list it left.
        package_entry<bones::Bones>("bones"),
        package_entry<game_commands::GameCommands>("game_commands"),
        package_entry<tzo_hunger::TzoHunger>("tzo_hunger", "PLAYER/tzo_hunger"),
        package_entry<death_compass::DeathCompass>("death_compass", "PLAYER/death_compass"),
        package_entry<plated::Plated>("plated", "PLAYER/plated/plated"),
        package_entry<plated_pockui::PlatedPockui>("plated_pockui", "PLAYER/plated/plated_pockui"),
        package_entry<plated_stand::PlatedStand>("plated_stand", "PLAYER/plated/plated_stand"),
        package_entry<handshow::Handshow>("handshow", "PLAYER/plated/handshow"),
        package_entry<gaugeplate::Gaugeplate>("gaugeplate", "HUD/gaugeplate"),
        package_entry<farming::Farming>("farming"),
        // After farming (the rod's string) and hunger (the fish are eaten through its routine).
        package_entry<tzo_fishing::TzoFishing>("tzo_fishing"),
        package_entry<env_sounds::EnvSounds>("env_sounds"),
        package_entry<tzo_particles::TzoParticles>("tzo_particles"),
        // Reads the rails and the cart of carts, and names treasure of tnt and farming.
        package_entry<wrx_railcorridors::WrxRailcorridors>("wrx_railcorridors",
                                                           "MAPGEN/wrx_railcorridors"),
        // Needs default (the access check, the key protocol, screen styles), screwdriver (the
        // rotation answers), creative (the creative query) and vuviv_irozudedo (the padlock and
        // the terracotta base its recipes name).
        package_entry<dwellkit_common::Dwellkit>("dwellkit_common",
                                                 "dwellkit_modpack/dwellkit_common"),
    };
}

std::filesystem::path game_mods_dir() { return TESSERA_MODS_DIR; }

}  // namespace tessera
