/*
 * Sets up the base that the furniture packages build on. The constructor prepares the shared wood
 * tiles; load() then looks up the packages it depends on, declares its setting, and loads the
 * placement rules before the craft items. Packages such as the clocks fetch this one from the game
 * and use its tiles and register_().
 */
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/creative/creative.h"
#include "mods/default/default.h"

namespace tessera::dwellkit_common {

namespace {

// Lets one image serve several woods: plain, mahogany and dark wood differ just in the colour laid
// over it.
Tile tinted(std::string image, std::string color) {
    Tile t(std::move(image));
    t.color = std::move(color);
    return t;
}

constexpr const char* PLAIN_WOOD = "dwellkit_generic_wood_plain.png";

}  // namespace

// The tiles are made here and not in load(), so they exist as soon as the package does. White wood
// is the plain image without a tint.
Dwellkit::Dwellkit(Game& game)
    : Package(game),
      plain_wood(tinted(PLAIN_WOOD, "#a76820")),
      mahogany_wood(tinted(PLAIN_WOOD, "#7d2506")),
      white_wood(PLAIN_WOOD),
      dark_wood(tinted(PLAIN_WOOD, "#39240f")),
      lux_wood(tinted("dwellkit_generic_wood_luxury.png", "#643f23")) {}

void Dwellkit::load() {
    Server& s = server();
    // Borrowed pointers to packages obtained from the game, set before load_placement() runs.
    default_ = &game().get<default_::Default>();
    creative_ = &game().get<creative::Creative>();
    modpath = game().package_folder(game().loading_package()).string();
    // Declared before the get_bool() below reads it. The default is false, so the log line appears
    // only when the setting is switched on.
    s.setting_table().declare(
        "dwellkit_common",
        {{"log_mod", SettingType::Bool, "false", 0, 0,
          "write a line to the log when the home-decoration framework has loaded"}});

    // The box makers are members, ready before any of these runs.
    load_placement();
    load_craft_items();

    if (s.setting_table().get_bool("log_mod")) s.log().action("[DwellKit API] Loaded!");
}

void Dwellkit::load_craft_items() {
    Registry& reg = server().registry();
    // name                             description              image
    const struct {
        const char* name;
        const char* description;
        const char* image;
    } items[] = {
        {":dwellkit:roof_tile_terracotta", "Terracotta Roof Tile",
         "dwellkit_roof_tile_terracotta.png"},
        {":dwellkit:drawer_small", "Small Wooden Drawer", "dwellkit_drawer_small.png"},
    };
    for (const auto& row : items) {
        ItemDef item;
        // The table's names keep their leading colon for registration; the recipes below refer to
        // the same items without it.
        item.name = row.name;
        item.description = S(row.description);
        item.inventory_image = row.image;
        reg.register_craftitem(std::move(item));
    }

    Crafting& c = server().crafting();
    c.register_cooking("dwellkit:roof_tile_terracotta", "vuviv_irozudedo:terracotta_base");
    c.register_fuel("dwellkit:shingles_wood", 30);
    // Four tiles make one block of shingles, and the next recipe turns two blocks back into eight
    // tiles, so converting there and back neither gains nor loses any.
    c.register_shaped("dwellkit:shingles_terracotta",
                      {{"dwellkit:roof_tile_terracotta", "dwellkit:roof_tile_terracotta"},
                       {"dwellkit:roof_tile_terracotta", "dwellkit:roof_tile_terracotta"}});
    c.register_shaped("dwellkit:roof_tile_terracotta 8",
                      {{"dwellkit:shingles_terracotta", "dwellkit:shingles_terracotta"}});
    // A shaped recipe fixes the position of its items, so the mirrored grid is registered as well
    // and sticks may lie on either diagonal.
    c.register_shaped("dwellkit:shingles_wood 12",
                      {{"group:stick", "group:wood"}, {"group:wood", "group:stick"}});
    c.register_shaped("dwellkit:shingles_wood 12",
                      {{"group:wood", "group:stick"}, {"group:stick", "group:wood"}});
    c.register_shaped(
        "dwellkit:shingles_asphalt 6",
        {{"building_blocks:gravel_spread", "dye:black", "building_blocks:gravel_spread"},
         {"group:sand", "dye:black", "group:sand"},
         {"vuviv_irozudedo:plastic_sheet", "vuviv_irozudedo:plastic_sheet",
          "vuviv_irozudedo:plastic_sheet"}});
}

}  // namespace tessera::dwellkit_common
