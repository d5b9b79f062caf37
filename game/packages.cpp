#include "game/packages.h"
#include "client/console_commands.h"
#include "mods/basic_houses/basic_houses.h"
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
#include "mods/dwellkit_modpack/building_blocks/building_blocks.h"
#include "mods/dwellkit_modpack/dwellkit_3d_extras/dwellkit_3d_extras.h"
#include "mods/dwellkit_modpack/dwellkit_climate_control/dwellkit_climate_control.h"
#include "mods/dwellkit_modpack/dwellkit_clocks/dwellkit_clocks.h"
#include "mods/dwellkit_modpack/dwellkit_bathroom/dwellkit_bathroom.h"
#include "mods/dwellkit_modpack/dwellkit_gastronomy/dwellkit_gastronomy.h"
#include "mods/dwellkit_modpack/dwellkit_kitchen/dwellkit_kitchen.h"
#include "mods/dwellkit_modpack/dwellkit_laundry/dwellkit_laundry.h"
#include "mods/dwellkit_modpack/dwellkit_trash_cans/dwellkit_trash_cans.h"
#include "mods/dwellkit_modpack/dwellkit_bedroom/dwellkit_bedroom.h"
#include "mods/dwellkit_modpack/dwellkit_books/dwellkit_books.h"
#include "mods/dwellkit_modpack/dwellkit_cobweb/dwellkit_cobweb.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_doors_and_gates/dwellkit_doors_and_gates.h"
#include "mods/dwellkit_modpack/dwellkit_electrical/dwellkit_electrical.h"
#include "mods/dwellkit_modpack/dwellkit_electronics/dwellkit_electronics.h"
#include "mods/dwellkit_modpack/dwellkit_exterior/dwellkit_exterior.h"
#include "mods/dwellkit_modpack/dwellkit_fences/dwellkit_fences.h"
#include "mods/dwellkit_modpack/dwellkit_lighting/dwellkit_lighting.h"
#include "mods/dwellkit_modpack/lavalamp/lavalamp.h"
#include "mods/dwellkit_modpack/dwellkit_misc/dwellkit_misc.h"
#include "mods/dwellkit_modpack/dwellkit_office/dwellkit_office.h"
#include "mods/dwellkit_modpack/dwellkit_pictures_and_paintings/dwellkit_pictures_and_paintings.h"
#include "mods/dwellkit_modpack/dwellkit_roofing/dwellkit_roofing.h"
#include "mods/dwellkit_modpack/dwellkit_seating/dwellkit_seating.h"
#include "mods/dwellkit_modpack/dwellkit_tables/dwellkit_tables.h"
#include "mods/dwellkit_modpack/dwellkit_windows_and_treatments/dwellkit_windows_and_treatments.h"
#include "mods/dwellkit_modpack/plasmascreen/plasmascreen.h"
#include "mods/dwellkit_modpack/computer/computer.h"
#include "mods/dwellkit_modpack/fake_fire/fake_fire.h"
#include "mods/dwellkit_modpack/dwellkit_foyer/dwellkit_foyer.h"
#include "mods/dwellkit_modpack/dwellkit_furniture/dwellkit_furniture.h"
#include "mods/dwellkit_modpack/dwellkit_furniture_medieval/dwellkit_furniture_medieval.h"
#include "mods/dwellkit_modpack/inbox/inbox.h"
#include "mods/dwellkit_modpack/itemframes/itemframes.h"
#include "mods/dye/dye.h"
#include "mods/env_sounds/env_sounds.h"
#include "mods/fire/fire.h"
#include "mods/farming/farming.h"
#include "mods/fireflies/fireflies.h"
#include "mods/flowers/flowers.h"
#include "mods/game_commands/game_commands.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/HUD/show_wielded_item/show_wielded_item.h"
#include "mods/map/map.h"
#include "mods/MAPGEN/wrx_railcorridors/wrx_railcorridors.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"
#include "mods/MOB/mobs_npc/mobs_npc.h"
#include "mods/PLAYER/death_compass/death_compass.h"
#include "mods/PLAYER/item_drop/item_drop.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"
#include "mods/PLAYER/plated/handshow/handshow.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/PLAYER/plated/plated_pockui/plated_pockui.h"
#include "mods/PLAYER/plated/plated_stand/plated_stand.h"
#include "mods/HUD/gaugeplate/gaugeplate.h"
#include "mods/palettor/palettor.h"
#include "mods/player_api/player_api.h"
#include "mods/pockui/pockui.h"
#include "mods/screwdriver/screwdriver.h"
#include "mods/stairs/stairs.h"
#include "mods/tintblox/tintblox.h"
#include "mods/tnt/tnt.h"
#include "mods/tzo_fishing/tzo_fishing.h"
#include "mods/tzo_bows/tzo_bows.h"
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

// The game's packages in load order. Each entry declares how it uses the others: `depends`
// (required, loaded before it), `follows` (loaded before it when present) and `links` (free
// functions and constants only, any order); Game::load refuses an order that breaks them.
std::vector<PackageEntry> game_packages() {
    return {
        package_entry<player_api::PlayerApi>("player_api"),
        // Its crafting page is the home page the guide and the creative pages stand beside.
        package_entry<pockui::Pockui>("pockui", {.links = {"default"}}),
        package_entry<recipedex::Recipedex>("recipedex",
                                            {.folder = "HUD/guide", .depends = {"pockui"}}),
        package_entry<default_::Default>("default", {.follows = {"player_api"}}),
        // Before every package that adds loot entries (they follow it).
        package_entry<dungeon_loot::DungeonLoot>("dungeon_loot"),
        // After the recipe guide, so that the guide notes the lava fuel's empty bucket.
        package_entry<bucket::Bucket>(
            "bucket", {.depends = {"default"}, .follows = {"recipedex", "dungeon_loot"}}),
        // Its terracotta and cement recipes take the water bucket and give back the empty one.
        package_entry<vuviv_irozudedo::VuvivIrozudedo>(
            "vuviv_irozudedo", {.depends = {"default"}, .follows = {"bucket"}}),
        package_entry<fire::Fire>("fire", {.depends = {"default"}}),
        package_entry<tnt::Tnt>("tnt", {.depends = {"default"}, .links = {"fire"}}),
        package_entry<carts::Carts>(
            "carts", {.depends = {"default"}, .follows = {"dungeon_loot", "player_api"}}),
        package_entry<boats::Boats>("boats", {.follows = {"player_api"}}),
        package_entry<stairs::Stairs>("stairs", {.depends = {"default"}}),
        package_entry<vessels::Vessels>("vessels",
                                        {.depends = {"default"}, .follows = {"dungeon_loot"}}),
        package_entry<doors::Doors>("doors", {.depends = {"default"}}),
        package_entry<walls::Walls>("walls", {.depends = {"default"}}),
        // Its steel-bar door and trapdoor go through the door framework.
        package_entry<xpanes::Xpanes>("xpanes", {.depends = {"default", "doors"}}),
        // Derives its shapes through the stair, wall, pane and door frameworks.
        package_entry<vyl_plus::VylPlus>(
            "vyl_plus", {.depends = {"default", "stairs", "walls", "xpanes", "doors"}}),
        package_entry<screwdriver::Screwdriver>("screwdriver"),
        package_entry<flowers::Flowers>("flowers", {.depends = {"default"}}),
        package_entry<dye::Dye>("dye", {.depends = {"default"}}),
        // Its colour recipes take the base dyes as dyes of their colour.
        package_entry<palettor::Palettor>("palettor", {.follows = {"dye"}}),
        package_entry<wool::Wool>("wool", {.depends = {"default", "dye"}}),
        package_entry<butterflies::Butterflies>("butterflies", {.depends = {"default"}}),
        package_entry<fireflies::Fireflies>(
            "fireflies", {.depends = {"default"}, .links = {"vessels", "butterflies"}}),
        package_entry<tintblox::Tintblox>("tintblox",
                                          {.depends = {"default", "stairs"}, .links = {"dye"}}),
        package_entry<beds::Beds>("beds",
                                  {.depends = {"default", "player_api"}, .links = {"wool"}}),
        // Reads the beds' respawn positions and their setting.
        package_entry<spawn::Spawn>("spawn", {.follows = {"beds"}}),
        package_entry<sethome::Sethome>("sethome"),
        package_entry<weather::Weather>("weather"),
        package_entry<creative::Creative>("creative",
                                          {.depends = {"pockui"}, .links = {"default"}}),
        package_entry<controls::Controls>("controls"),
        package_entry<gaugerows::Gaugerows>("gaugerows", {.folder = "HUD/gaugerows"}),
        package_entry<show_wielded_item::ShowWieldedItem>(
            "show_wielded_item", {.folder = "HUD/show_wielded_item", .follows = {"gaugerows"}}),
        package_entry<item_drop::ItemDrop>("item_drop",
                                           {.folder = "PLAYER/item_drop", .links = {"default"}}),
        package_entry<binoculars::Binoculars>("binoculars", {.links = {"creative"}}),
        package_entry<map::Map>("map", {.links = {"creative"}}),
        package_entry<bones::Bones>("bones", {.links = {"default"}}),
        package_entry<game_commands::GameCommands>("game_commands"),
        package_entry<tzo_hunger::TzoHunger>(
            "tzo_hunger", {.folder = "PLAYER/tzo_hunger", .depends = {"gaugerows"}}),
        // Bones' death handler runs before the compass's, which sees the main list it left.
        package_entry<death_compass::DeathCompass>(
            "death_compass", {.folder = "PLAYER/death_compass", .follows = {"bones"}}),
        // Asks while loading whether bones is there, so bones comes first when it is.
        package_entry<plated::Plated>("plated", {.folder = "PLAYER/plated/plated",
                                                 .follows = {"player_api", "bones"},
                                                 .links = {"default"}}),
        package_entry<plated_pockui::PlatedPockui>("plated_pockui",
                                                   {.folder = "PLAYER/plated/plated_pockui",
                                                    .depends = {"plated"},
                                                    .follows = {"pockui"}}),
        package_entry<plated_stand::PlatedStand>(
            "plated_stand",
            {.folder = "PLAYER/plated/plated_stand", .depends = {"plated"}, .links = {"default"}}),
        package_entry<handshow::Handshow>(
            "handshow", {.folder = "PLAYER/plated/handshow", .depends = {"plated"}}),
        package_entry<gaugeplate::Gaugeplate>(
            "gaugeplate",
            {.folder = "HUD/gaugeplate", .depends = {"gaugerows"}, .follows = {"plated"}}),
        package_entry<farming::Farming>(
            "farming", {.depends = {"default", "stairs"}, .follows = {"dungeon_loot"}}),
        // After farming (the rod's string) and hunger (the fish are eaten through its routine).
        package_entry<tzo_fishing::TzoFishing>("tzo_fishing",
                                               {.follows = {"farming", "tzo_hunger"}}),
        package_entry<env_sounds::EnvSounds>("env_sounds", {.links = {"default"}}),
        package_entry<tzo_particles::TzoParticles>("tzo_particles"),
        // Reads the rails and the cart of carts, and names treasure of tnt and farming.
        package_entry<wrx_railcorridors::WrxRailcorridors>("wrx_railcorridors",
                                                           {.folder = "MAPGEN/wrx_railcorridors",
                                                            .follows = {"carts", "tnt", "farming"},
                                                            .links = {"default"}}),
        // Its recipes name the padlock and the terracotta base of vuviv_irozudedo; the rotation
        // answers come from the screwdriver.
        package_entry<dwellkit_common::Dwellkit>(
            "dwellkit_common",
            {.folder = "dwellkit_modpack/dwellkit_common",
             .depends = {"default", "creative"},
             .follows = {"screwdriver", "vuviv_irozudedo"}}),
        // Its towel takes farming's string.
        package_entry<building_blocks::BuildingBlocks>(
            "building_blocks", {.folder = "dwellkit_modpack/building_blocks",
                                .depends = {"default", "stairs"},
                                .follows = {"farming"}}),
        // Changes the looks of kinds these packages registered, so it comes after them.
        package_entry<dwellkit_3d_extras::Dwellkit3dExtras>(
            "dwellkit_3d_extras", {.folder = "dwellkit_modpack/dwellkit_3d_extras",
                                   .depends = {"default"},
                                   .follows = {"doors", "vessels"}}),
        // Its door meshes replace the remodels' when those are there.
        package_entry<dwellkit_doors_and_gates::DwellkitDoorsAndGates>(
            "dwellkit_doors_and_gates",
            {.folder = "dwellkit_modpack/dwellkit_doors_and_gates",
             .depends = {"default", "doors", "dwellkit_common"},
             .follows = {"dwellkit_3d_extras", "screwdriver"}}),
        // Its well wraps the use the empty bucket has when it loads.
        package_entry<dwellkit_exterior::DwellkitExterior>(
            "dwellkit_exterior", {.folder = "dwellkit_modpack/dwellkit_exterior",
                                  .depends = {"default", "creative", "dwellkit_common"},
                                  .follows = {"bucket", "screwdriver"}}),
        package_entry<dwellkit_fences::DwellkitFences>(
            "dwellkit_fences", {.folder = "dwellkit_modpack/dwellkit_fences",
                                .depends = {"default", "dwellkit_common"}}),
        package_entry<dwellkit_roofing::DwellkitRoofing>(
            "dwellkit_roofing", {.folder = "dwellkit_modpack/dwellkit_roofing",
                                 .depends = {"default", "dwellkit_common"}}),
        // The wood banisters take their colours from the palette.
        package_entry<dwellkit_misc::DwellkitMisc>(
            "dwellkit_misc", {.folder = "dwellkit_modpack/dwellkit_misc",
                              .depends = {"default", "dwellkit_common", "palettor"},
                              .follows = {"screwdriver"}}),
        // Curtains and shutters take their colours from the palette.
        package_entry<dwellkit_windows_and_treatments::DwellkitWindowsAndTreatments>(
            "dwellkit_windows_and_treatments",
            {.folder = "dwellkit_modpack/dwellkit_windows_and_treatments",
             .depends = {"default", "dwellkit_common", "palettor"}}),
        // Gives the base package's ice its ignition; the fancy fire drops the building blocks'
        // sticks.
        package_entry<fake_fire::FakeFire>(
            "fake_fire", {.folder = "dwellkit_modpack/fake_fire",
                          .depends = {"default"},
                          .follows = {"fire", "building_blocks", "stairs"}}),
        package_entry<dwellkit_cobweb::DwellkitCobweb>(
            "dwellkit_cobweb", {.folder = "dwellkit_modpack/dwellkit_cobweb"}),
        // Before the lighting package, whose alias of the old table lamp is the one that stands.
        package_entry<dwellkit_bathroom::DwellkitBathroom>(
            "dwellkit_bathroom", {.folder = "dwellkit_modpack/dwellkit_bathroom",
                                  .depends = {"default", "palettor", "dwellkit_common"},
                                  .links = {"screwdriver"}}),
        // The drinks look the eating routine up when drunk, so the hunger package's
        // replacement counts in whatever order the two load.
        package_entry<dwellkit_gastronomy::DwellkitGastronomy>(
            "dwellkit_gastronomy", {.folder = "dwellkit_modpack/dwellkit_gastronomy",
                                    .depends = {"default", "dwellkit_common"},
                                    .links = {"screwdriver"}}),
        package_entry<dwellkit_kitchen::DwellkitKitchen>(
            "dwellkit_kitchen", {.folder = "dwellkit_modpack/dwellkit_kitchen",
                                 .depends = {"default", "dwellkit_common"},
                                 .links = {"screwdriver"}}),
        package_entry<dwellkit_laundry::DwellkitLaundry>(
            "dwellkit_laundry", {.folder = "dwellkit_modpack/dwellkit_laundry",
                                 .depends = {"dwellkit_common"}}),
        // The open green can's screen holds the base package's screen-style strings.
        package_entry<dwellkit_trash_cans::DwellkitTrashCans>(
            "dwellkit_trash_cans", {.folder = "dwellkit_modpack/dwellkit_trash_cans",
                                    .depends = {"default", "dwellkit_common"}}),
        package_entry<dwellkit_bedroom::DwellkitBedroom>(
            "dwellkit_bedroom", {.folder = "dwellkit_modpack/dwellkit_bedroom",
                                 .depends = {"default", "palettor", "dwellkit_common"},
                                 .links = {"screwdriver"}}),
        package_entry<dwellkit_office::DwellkitOffice>(
            "dwellkit_office", {.folder = "dwellkit_modpack/dwellkit_office",
                                .depends = {"default", "dwellkit_common"}}),
        package_entry<dwellkit_pictures_and_paintings::DwellkitPicturesAndPaintings>(
            "dwellkit_pictures_and_paintings",
            {.folder = "dwellkit_modpack/dwellkit_pictures_and_paintings",
             .depends = {"default", "dwellkit_common"}}),
        package_entry<dwellkit_books::DwellkitBooks>(
            "dwellkit_books", {.folder = "dwellkit_modpack/dwellkit_books",
                               .depends = {"default", "creative", "dwellkit_common"}}),
        // The upholstered seats and the kitchen chairs take their colours from the palette;
        // a garden bench is made with the oak shutter.
        package_entry<dwellkit_seating::DwellkitSeating>(
            "dwellkit_seating", {.folder = "dwellkit_modpack/dwellkit_seating",
                                 .depends = {"default", "dwellkit_common", "palettor"},
                                 .links = {"screwdriver"}}),
        package_entry<dwellkit_tables::DwellkitTables>(
            "dwellkit_tables", {.folder = "dwellkit_modpack/dwellkit_tables",
                                .depends = {"default", "dwellkit_common"}}),
        package_entry<dwellkit_climate_control::DwellkitClimateControl>(
            "dwellkit_climate_control", {.folder = "dwellkit_modpack/dwellkit_climate_control",
                                         .depends = {"default", "dwellkit_common"},
                                         .links = {"screwdriver"}}),
        package_entry<dwellkit_clocks::DwellkitClocks>(
            "dwellkit_clocks", {.folder = "dwellkit_modpack/dwellkit_clocks",
                                .depends = {"default", "dwellkit_common"},
                                .links = {"screwdriver"}}),
        package_entry<dwellkit_electrical::DwellkitElectrical>(
            "dwellkit_electrical", {.folder = "dwellkit_modpack/dwellkit_electrical",
                                    .depends = {"dwellkit_common"}}),
        package_entry<dwellkit_electronics::DwellkitElectronics>(
            "dwellkit_electronics", {.folder = "dwellkit_modpack/dwellkit_electronics",
                                     .depends = {"default", "dwellkit_common"}}),
        package_entry<plasmascreen::Plasmascreen>(
            "plasmascreen",
            {.folder = "dwellkit_modpack/plasmascreen", .links = {"screwdriver"}}),
        // Its screens end with the base package's legacy screen strings; the 3D printer takes
        // the palette's handlers.
        package_entry<computer::Computer>(
            "computer", {.folder = "dwellkit_modpack/computer",
                         .depends = {"default", "palettor"},
                         .links = {"screwdriver"}}),
        // The foyer, the furniture (whose lamp recipes the lighting package's, loaded later,
        // replace), the medieval pieces, the mailbox and the item frames.
        package_entry<dwellkit_foyer::DwellkitFoyer>(
            "dwellkit_foyer", {.folder = "dwellkit_modpack/dwellkit_foyer",
                               .depends = {"default", "dwellkit_common"},
                               .links = {"screwdriver"}}),
        package_entry<dwellkit_furniture::DwellkitFurniture>(
            "dwellkit_furniture", {.folder = "dwellkit_modpack/dwellkit_furniture",
                                   .depends = {"default", "dwellkit_common", "palettor"}}),
        package_entry<dwellkit_furniture_medieval::DwellkitFurnitureMedieval>(
            "dwellkit_furniture_medieval",
            {.folder = "dwellkit_modpack/dwellkit_furniture_medieval",
             .depends = {"default", "dwellkit_common"}}),
        package_entry<inbox::Inbox>("inbox", {.folder = "dwellkit_modpack/inbox",
                                              .depends = {"default"},
                                              .links = {"screwdriver"}}),
        package_entry<itemframes::Itemframes>("itemframes",
                                              {.folder = "dwellkit_modpack/itemframes",
                                               .depends = {"default"},
                                               .links = {"screwdriver"}}),
        // The lamps' word aliases come last among the home-decoration packages, so that they
        // replace the same names registered by the furniture and bathroom packages.
        package_entry<dwellkit_lighting::DwellkitLighting>(
            "dwellkit_lighting",
            {.folder = "dwellkit_modpack/dwellkit_lighting",
             .depends = {"default", "dwellkit_common", "palettor"},
             .follows = {"screwdriver"}}),
        package_entry<lavalamp::Lavalamp>(
            "lavalamp", {.folder = "dwellkit_modpack/lavalamp", .depends = {"default", "palettor"}}),
        // The creature framework reads the base's dirt alias and registers its fence through
        // the base; its name tag, lasso and net recipes take farming's string and the black
        // dye. The creature set names food of farming, wool and tnt's powder in its loot.
        package_entry<mobs::Mobs>(
            "mobs", {.folder = "MOB/mobs",
                     .follows = {"default", "tzo_fishing", "tnt", "tzo_hunger", "player_api",
                                 "creative", "farming", "dye"}}),
        package_entry<mobs_zq::MobsZq>(
            "mobs_zq", {.folder = "MOB/mobs_zq",
                        .depends = {"mobs"},
                        .follows = {"tzo_fishing", "farming", "wool", "tnt"}}),
        // The traders; their stock names goods of many packages, which load before them.
        package_entry<mobs_npc::MobsNpc>("mobs_npc", {.folder = "MOB/mobs_npc",
                                                      .depends = {"mobs"},
                                                      .follows = {"mobs_zq"}}),
        // Draws on the key events' holds and releases; its recipes read the creature set's
        // item map.
        package_entry<tzo_bows::TzoBows>("tzo_bows", {.depends = {"controls", "mobs_zq"}}),
        // Last of the content packages (later ones go before it; only those built on it come
        // after): its name tables keep only the block kinds, items and aliases registered when
        // it loads, and it walks every block kind's drop. Its "creative" privilege replaces the
        // creative package's.
        package_entry<handle_schematics::HandleSchematics>(
            "handle_schematics",
            {.follows = {"default", "doors", "stairs", "farming", "beds", "bucket", "walls",
                         "xpanes", "vyl_plus", "vuviv_irozudedo", "creative"}}),
        // Houses of the building-file package's woods, found with its flat-land search.
        package_entry<basic_houses::BasicHouses>(
            "basic_houses", {.depends = {"default", "handle_schematics"},
                             .follows = {"doors", "stairs", "xpanes"}}),
    };
}

// Only usage and summary matter here: nothing is loaded for --help.
std::vector<console::CommandSection> game_console_help() {
    std::vector<console::CommandSection> out = package_command_sections(game_packages());
    for (console::CommandSection& s : client::console_commands()) out.push_back(std::move(s));
    return out;
}

std::vector<console::CommandSection> game_console_commands(Game& game,
                                                           client::ClientPlatform* clients) {
    std::vector<console::CommandSection> out = package_command_sections(game_packages(), &game);
    if (clients)
        for (console::CommandSection& s : client::console_commands(clients))
            out.push_back(std::move(s));
    return out;
}

std::filesystem::path game_mods_dir() { return TESSERA_MODS_DIR; }

}  // namespace tessera
