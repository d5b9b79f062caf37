/*
 * Registers a visible and a hidden node for each row of the colour table, then one map generation
 * decoration that scatters the visible ones, and last asks for timers on whatever is generated.
 * The table feeds both the node names and the decoration's list, so a new row reaches both. The
 * decoration must be registered before the timers are requested, because that lookup goes by name
 * and skips a rule it can't find.
 */
#include "mods/butterflies/butterflies.h"

#include <string>

#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "mods/butterflies/creatures.h"

namespace tessera::butterflies {

namespace {

struct ButterflyRow {
    const char* colour;
    const char* description;
};

// colour    description
const ButterflyRow kButterflies[] = {
    {"white",  "White Butterfly"},
    {"red",    "Red Butterfly"},
    {"violet", "Violet Butterfly"},
};

void register_decoration(Server& s) {
    DecorationDef def;
    def.name = "butterflies:butterfly";
    def.deco_type = DecorationType::Simple;
    def.place_on = {"default:dirt_with_grass"};
    def.place_offset_y = 2;
    def.sidelen = 80;
    def.fill_ratio = 0.005f;
    def.biomes = {"grassland", "deciduous_forest"};
    def.y_min = 1;
    def.y_max = 31000;
    for (const ButterflyRow& row : kButterflies)
        def.decoration.push_back(std::string("butterflies:butterfly_") + row.colour);
    def.spawn_by = {"group:flower"};
    def.num_spawn_by = 1;
    s.mapgen().registries().register_decoration(std::move(def));
}

}  // namespace

void Butterflies::load() {
    Server& s = server();
    for (const ButterflyRow& row : kButterflies) {
        const std::string colour = row.colour;
        CreaturePair pair;
        // Must spell the same name that register_decoration builds for its list, or generation
        // would refer to a node that is not this one.
        pair.visible = "butterflies:butterfly_" + colour;
        pair.visible_description = row.description;
        pair.hidden = "butterflies:hidden_butterfly_" + colour;
        pair.animated_tile = "butterflies_butterfly_" + colour + "_animated.png";
        pair.animation_length = 3;
        pair.image = "butterflies_butterfly_" + colour + ".png";
        register_creature_pair(s, S, pair);
    }
    register_decoration(s);
    // The rule stands place offset 2 above the cell over the surface block.
    start_timers_on_generation(s, {{"butterflies:butterfly", 3}});
}

}  // namespace tessera::butterflies
