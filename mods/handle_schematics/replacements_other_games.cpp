// Name tables of two other games on the same engine, so that their building files place here
// (and ours there): one enters the global table at load, the other is merged into a list on
// request, in the direction the registered furnace or oven points to.
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

// The key is the name foreign to the running game: with is_orvo2 set, flowers:rose is the key and
// tzo_flowers:poppy the value; without it the two swap places. Neither name is checked for being
// registered, and a second call with the same key overwrites the first.
void Orvo2::replace_one(const std::string& here, const std::string& there) {
    if (hs_.is_orvo2)
        hs_.global_replacement_table[here] = there;
    else
        hs_.global_replacement_table[there] = here;
}

// Writes the names built from one material word first and the irregular pairs second. The order
// counts, because later writes win: without is_orvo2, tzo_core:ladder first leads to
// default:ladder and then, by the second pass, to default:ladder_wood. The flag is read at each
// write, so it needs its final value before this runs.
void Orvo2::setup_global_replacements() {
    static const char* const simple[] = {"stone",
                                         "stone_with_coal",
                                         "stone_with_iron",
                                         "stone_with_gold",
                                         "stone_with_diamond",
                                         "stonebrick",
                                         "dirt_with_grass",
                                         "dirt_with_dry_grass",
                                         "dirt",
                                         "gravel",
                                         "sand",
                                         "sandstone",
                                         "clay",
                                         "cobble",
                                         "mossycobble",
                                         "coalblock",
                                         "ironblock",
                                         "goldblock",
                                         "diamondblock",
                                         "obsidian",
                                         "ice",
                                         "cactus",
                                         "ladder",
                                         "glass",
                                         "water_flowing",
                                         "water_source",
                                         "lava_flowing",
                                         "lava_source",
                                         "snowblock",
                                         "snow"};
    for (const char* k_raw : simple) {
        const std::string k = k_raw;
        replace_one("default:" + k, "tzo_core:" + k);
        // The plain block pair above is written regardless, but the three shape pairs need a
        // registered stair of this material in the running game. That one stair answers for the
        // inner stair and the slab too.
        if (!hs_.registered_node("stairs:stair_" + k)) continue;
        replace_one("stairs:stair_" + k, "tzo_stairs:stair_" + k);
        // The word inner moves from before the material to behind it: stairs:stair_inner_cobble
        // pairs with tzo_stairs:stair_cobble_inner.
        replace_one("stairs:stair_inner_" + k, "tzo_stairs:stair_" + k + "_inner");
        replace_one("stairs:slab_" + k, "tzo_stairs:slab_" + k);
    }
    // name here | name in the other game; where a key repeats, the last pair wins
    static const char* const fixed[][2] = {
        {"default:dirt_with_snow", "tzo_core:dirt_with_grass_snow"},
        {"default:brick", "tzo_core:brick_block"},
        {"stairs:stair_brick", "tzo_stairs:stair_brick_block"},
        {"stairs:stair_inner_brick", "tzo_stairs:stair_brick_block_inner"},
        {"stairs:slab_brick", "tzo_stairs:slab_brick_block"},
        {"default:torch", "tzo_torches:torch"},
        {"default:torch_wall", "tzo_torches:torch_wall"},
        {"default:furnace", "tzo_furnaces:furnace"},
        {"default:ladder_wood", "tzo_core:ladder"},
        {"default:sign_wall_wood", "tzo_signs:wall_sign"},
        {"default:bookshelf", "tzo_books:bookshelf"},
        {"default:meselamp", "tzo_nether:glowstone"},
        {"default:chest_locked", "tzo_chests:chest"},
        {"default:chest", "tzo_chests:chest"},
        {"default:chest", "tzo_chests:chest_left"},
        {"default:chest", "tzo_chests:chest_right"},
        {"doors:trapdoor_open", "tzo_doors:trapdoor_open"},
        {"doors:trapdoor", "tzo_doors:trapdoor"},
        {"doors:trapdoor_steel_open", "tzo_doors:iron_trapdoor_open"},
        {"doors:trapdoor_steel", "tzo_doors:iron_trapdoor"},
        {"xpanes:pane_flat", "xpanes:pane_natural_flat"},
        {"farming:soil_wet", "tzo_farming:soil_wet"},
        {"farming:soil", "tzo_farming:soil"},
        {"farming:wheat_8", "tzo_farming:wheat"},
        {"default:grass_5", "tzo_flowers:tallgrass"},
        {"flowers:dandelion_white", "tzo_flowers:tulip_white"},
        {"flowers:dandelion_yellow", "tzo_flowers:dandelion"},
        {"flowers:dandelion_yellow", "tzo_flowers:oxeye_daisy"},
        {"flowers:geranium", "tzo_flowers:blue_orchid"},
        {"flowers:rose", "tzo_flowers:tulip_red"},
        {"flowers:rose", "tzo_flowers:poppy"},
        {"flowers:viola", "tzo_flowers:azure_bluet"},
        {"flowers:waterlily", "tzo_flowers:waterlily"},
        {"carts:rail", "tzo_minecarts:rail"},
        {"beds:bed_bottom", "tzo_beds:bed_red_bottom"},
        {"beds:bed_top", "tzo_beds:bed_red_top"},
        {"default:gravel", "tzo_core:grass_path"},
        {"default:dirt_with_coniferous_litter", "tzo_core:podzol"},
        {"default:dirt_with_rainforest_litter", "tzo_core:coarse_dirt"},
        {"default:dirt_with_grass_footsteps", "tzo_core:dirt_with_grass"},
        {"default:permafrost", "tzo_core:dirt_with_grass"},
        {"default:permafrost_with_moss", "tzo_core:dirt_with_grass"},
        {"default:permafrost_with_stones", "tzo_core:dirt_with_grass"},
        {"default:fence_wood", "tzo_fences:fence"},
        {"doors:gate_wood_closed", "tzo_fences:fence_gate"},
    };
    // Rows that share a name act differently by direction. With is_orvo2 both rose rows have the
    // key flowers:rose, so the later one, tzo_flowers:poppy, stays; without it tulip_red and poppy
    // are separate keys that both lead to flowers:rose.
    for (const auto& pair : fixed) replace_one(pair[0], pair[1]);
}

// Appends the pairs of one stone to repl and returns the same list; the names come without a
// package prefix. Towards the other game, cobble and stone_flat give three pairs, among them
// stairs:stair_cobble to default:stone_flat_stair; the way back gives five.
ReplacementList& Realtest::stairs(ReplacementList& repl, const std::string& here,
                                  const std::string& there, bool to_realtest) {
    if (to_realtest) {
        // For stone, desert_stone and brick the block name is the same on both sides, so a pair
        // would map it to itself; their stairs and slabs still need one.
        if (here != there) repl.emplace_back("default:" + here, "default:" + there);
        repl.emplace_back("stairs:stair_" + here, "default:" + there + "_stair");
        repl.emplace_back("stairs:slab_" + here, "default:" + there + "_slab");
    } else {
        if (here != there) repl.emplace_back("default:" + there, "default:" + here);
        repl.emplace_back("default:" + there + "_stair", "stairs:stair_" + here);
        // Upright and upside-down stairs there share one name here, as do the two slab names
        // below. The list holds names alone, so converting back cannot undo this folding.
        repl.emplace_back("default:" + there + "_stair_upside_down", "stairs:stair_" + here);
        repl.emplace_back("default:" + there + "_slab_r", "stairs:slab_" + here);
        repl.emplace_back("default:" + there + "_slab", "stairs:slab_" + here);
    }
    return repl;
}

// Collects candidate pairs for one direction and merges those whose target is registered into the
// caller's list. The result is null, with the list untouched, when no direction can be told;
// otherwise it points to that same list, even if no pair was merged.
ReplacementList* Realtest::replace(ReplacementList& replacements) const {
    const bool furnace = hs_.registered_node("default:furnace") != nullptr;
    const bool oven = hs_.registered_node("oven:oven") != nullptr;
    // Both blocks or neither say nothing about which game is running, so exactly one must be
    // registered; after this test oven alone settles the direction.
    if (furnace == oven) return nullptr;
    const bool to_realtest = oven;
    // stone name here | stone name there
    static const char* const stones[][2] = {
        {"stone", "stone"},
        {"cobble", "stone_flat"},
        {"stonebrick", "stone_bricks"},
        {"desert_stone", "desert_stone"},
        {"desert_cobble", "desert_stone_flat"},
        {"desert_stonebrick", "desert_stone_bricks"},
        {"brick", "brick"},
    };
    ReplacementList repl;
    for (const auto& stone : stones) stairs(repl, stone[0], stone[1], to_realtest);
    if (to_realtest) {
        repl.emplace_back("default:furnace", "oven:oven");
        repl.emplace_back("default:clay", "grounds:clay");
        repl.emplace_back("farming:soil_wet", "farming:soil");
        repl.emplace_back("farming:desert_sand_soil", "farming:soil");
        repl.emplace_back("farming:desert_sand_soil_wet", "farming:soil");
        // The names default:grass_1 to default:grass_5, like the apple below, become air, so these
        // plants are dropped from the building.
        for (int n = 1; n <= 5; ++n) repl.emplace_back("default:grass_" + std::to_string(n), "air");
        repl.emplace_back("default:apple", "air");
        repl.emplace_back("default:obsidian_glass", "default:glass");
    } else {
        repl.emplace_back("oven:oven", "default:furnace");
        repl.emplace_back("grounds:clay", "default:clay");
        repl.emplace_back("farming:soil", "farming:soil_wet");
    }
    // The test is on the target name; the source belongs to the other game and need not exist
    // here.
    for (const ReplacementPair& pair : repl)
        if (hs_.registered_node(pair.second)) merge_pair(replacements, pair.first, pair.second);
    return &replacements;
}

void HandleSchematics::init_realtest() {
    replacements_group->realtest = std::make_unique<Realtest>(*this);
}

// Unlike the group above, this one writes its table at once, so the stairs it asks for must be
// registered before this runs.
void HandleSchematics::init_orvo2() {
    replacements_group->orvo2 = std::make_unique<Orvo2>(*this);
    replacements_group->orvo2->setup_global_replacements();
}

}  // namespace tessera::handle_schematics
