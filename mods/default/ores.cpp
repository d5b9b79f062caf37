/*
 * Turns one table of mineral blocks into registered node definitions. load_ore_nodes walks kOres,
 * copies each row's fields into a fresh NodeDef and moves that into the registry of the given
 * server; the table itself is constant and stays unchanged. A further ore or storage block
 * therefore needs a new row rather than new code.
 */
#include "mods/default/ores.h"

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/sounds.h"

namespace tessera::default_ {

namespace {

using SoundFn = NodeSounds& (*)(NodeSounds&);

struct Row {
    const char* name;
    const char* description;
    // Two images joined by ^ are drawn one over the other, so an ore shows its mineral on plain
    // stone.
    const char* texture;
    Groups groups;
    const char* drop;  // nullptr: the block itself
    // Not a finished sound table but the function that fills one, called later for each row.
    SoundFn sounds;
    bool ground;  // false: caves and ground-replacing generators leave it standing
    int light;    // light source level; a shining block lets light through its cell
};

// Each ore gives one raw item of its mineral; the storage blocks give themselves.
const SoundFn stone = node_sound_stone_defaults;
const SoundFn metal = node_sound_metal_defaults;

// name                          description     texture
//   groups                      drop                     sounds ground light
// clang-format off
const Row kOres[] = {
    {"default:stone_with_coal", "Coal Ore", "default_stone.png^default_mineral_coal.png",
     {{"cracky", 3}}, "default:coal_lump", stone, true, 0},
    {"default:coalblock", "Coal Block", "default_coal_block.png",
     {{"cracky", 3}}, nullptr, stone, false, 0},
    {"default:stone_with_iron", "Iron Ore", "default_stone.png^default_mineral_iron.png",
     {{"cracky", 2}}, "default:iron_lump", stone, true, 0},
    {"default:steelblock", "Steel Block", "default_steel_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, metal, false, 0},
    {"default:stone_with_copper", "Copper Ore", "default_stone.png^default_mineral_copper.png",
     {{"cracky", 2}}, "default:copper_lump", stone, true, 0},
    {"default:copperblock", "Copper Block", "default_copper_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, metal, false, 0},
    {"default:stone_with_tin", "Tin Ore", "default_stone.png^default_mineral_tin.png",
     {{"cracky", 2}}, "default:tin_lump", stone, true, 0},
    {"default:tinblock", "Tin Block", "default_tin_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, metal, false, 0},
    {"default:bronzeblock", "Bronze Block", "default_bronze_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, metal, false, 0},
    {"default:stone_with_mese", "Mese Ore", "default_stone.png^default_mineral_mese.png",
     {{"cracky", 1}}, "default:mese_crystal", stone, true, 0},
    {"default:mese", "Mese Block", "default_mese_block.png",
     {{"cracky", 1}, {"level", 2}}, nullptr, stone, true, 3},
    {"default:stone_with_gold", "Gold Ore", "default_stone.png^default_mineral_gold.png",
     {{"cracky", 2}}, "default:gold_lump", stone, true, 0},
    {"default:goldblock", "Gold Block", "default_gold_block.png",
     {{"cracky", 1}}, nullptr, metal, false, 0},
    {"default:stone_with_diamond", "Diamond Ore", "default_stone.png^default_mineral_diamond.png",
     {{"cracky", 1}}, "default:diamond", stone, true, 0},
    {"default:diamondblock", "Diamond Block", "default_diamond_block.png",
     {{"cracky", 1}, {"level", 3}}, nullptr, stone, false, 0},
};
// clang-format on

}  // namespace

void load_ore_nodes(Default& d) {
    Registry& reg = d.server().registry();
    for (const Row& r : kOres) {
        NodeDef def;
        def.name = r.name;
        def.description = d.get_translator(r.description);
        // A single tile covers all six faces.
        def.tiles = {r.texture};
        def.groups = r.groups;
        if (r.drop) def.drop = DropSpec::item(r.drop);
        // Fills the definition's own sounds through the reference, so the returned one can be
        // ignored.
        r.sounds(def.sounds);
        def.is_ground_content = r.ground;
        // Among the rows, mese alone has a level above 0: it gets light_source 3 and paramtype
        // "light". For the rest both fields keep their defaults.
        if (r.light > 0) {
            def.paramtype = "light";
            def.light_source = r.light;
        }
        // `def` is not used after this; the next row starts from a new one, so a drop or light
        // level cannot carry over.
        reg.register_node(std::move(def));
    }
}

}  // namespace tessera::default_
