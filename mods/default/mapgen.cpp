// The terrain-set file: the mapgen_* aliases, the emptying of the map generator's registries
// and the choice of the set by the generator's kind. The tables are in mapgen_biomes.cpp,
// mapgen_ores.cpp and mapgen_decorations.cpp.
#include <charconv>
#include <optional>
#include <string>

#include "engine/content/registry.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/mapgen_tables.h"

namespace tessera::default_ {

namespace {

// The map generator finds its standard block kinds through these. The first three serve
// every kind, the rest the kind "v6". The stair kinds come from a package loading later; the
// generator resolves aliases only when it starts a chunk.
// clang-format off
// alias                          block kind
constexpr std::pair<const char*, const char*> MAPGEN_ALIASES[] = {
    {"mapgen_stone",              "default:stone"},
    {"mapgen_water_source",       "default:water_source"},
    {"mapgen_river_water_source", "default:river_water_source"},
    {"mapgen_lava_source",        "default:lava_source"},
    {"mapgen_dirt",               "default:dirt"},
    {"mapgen_dirt_with_grass",    "default:dirt_with_grass"},
    {"mapgen_sand",               "default:sand"},
    {"mapgen_gravel",             "default:gravel"},
    {"mapgen_desert_stone",       "default:desert_stone"},
    {"mapgen_desert_sand",        "default:desert_sand"},
    {"mapgen_dirt_with_snow",     "default:dirt_with_snow"},
    {"mapgen_snowblock",          "default:snowblock"},
    {"mapgen_snow",               "default:snow"},
    {"mapgen_ice",                "default:ice"},
    {"mapgen_tree",               "default:tree"},
    {"mapgen_leaves",             "default:leaves"},
    {"mapgen_apple",              "default:apple"},
    {"mapgen_jungletree",         "default:jungletree"},
    {"mapgen_jungleleaves",       "default:jungleleaves"},
    {"mapgen_junglegrass",        "default:junglegrass"},
    {"mapgen_pine_tree",          "default:pine_tree"},
    {"mapgen_pine_needles",       "default:pine_needles"},
    {"mapgen_cobble",             "default:cobble"},
    {"mapgen_stair_cobble",       "stairs:stair_cobble"},
    {"mapgen_mossycobble",        "default:mossycobble"},
    {"mapgen_stair_desert_stone", "stairs:stair_desert_stone"},
};
// clang-format on

// The generator always gives a whole number; anything else is taken as its default size.
constexpr int DEFAULT_CHUNKSIZE = 5;

int chunksize_setting(const MapGenerator& mapgen) {
    const std::optional<std::string> text = mapgen.get_mapgen_setting("chunksize");
    if (!text) return DEFAULT_CHUNKSIZE;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [p, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() && p == end ? value : DEFAULT_CHUNKSIZE;
}

}  // namespace

void load_mapgen(Default& d) {
    MapGenerator& mapgen = d.server().mapgen();
    MapgenRegistry& registries = mapgen.registries();

    d.register_biomes = [&registries] { register_biome_table(registries); };
    d.register_mgv6_ores = [&registries] { register_mgv6_ore_table(registries); };
    d.register_ores = [&registries] { register_ore_table(registries); };
    d.register_mgv6_decorations = [&registries] { register_mgv6_decoration_table(registries); };
    d.register_decorations = [&d, &mapgen, &registries] {
        register_decoration_table(registries, d.game().package_folder("default") / "schematics",
                                  chunksize_setting(mapgen));
    };

    Registry& reg = d.server().registry();
    for (const auto& [alias, target] : MAPGEN_ALIASES) reg.register_alias(alias, target);

    registries.clear_registered_biomes();
    registries.clear_registered_ores();
    registries.clear_registered_decorations();

    // Only exactly "v6" has the set of its own; any other value, in any letter case, or none
    // gets the general set.
    if (mapgen.get_mapgen_setting("mg_name").value_or("") == "v6") {
        d.register_mgv6_ores();
        d.register_mgv6_decorations();
    } else {
        d.register_biomes();
        d.register_ores();
        d.register_decorations();
    }
}

}  // namespace tessera::default_
