// The set's configuration: which of this game's items play the set's roles, the food, grazing,
// spawn places and heights its creatures read, and the fish names it gives the fishing table.
#include <string>
#include <vector>

#include "engine/core/setting_table.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"
#include "mods/tzo_fishing/tzo_fishing.h"

namespace tessera::mobs_zq {

namespace {

// The set's own items, each "mobs_zq:" + key.
const char* const kOwnItems[] = {
    "chicken_raw", "chicken_cooked", "feather", "beef_raw", "beef_cooked", "bowl",
    "mushroom_stew", "egg", "iron_horse_armor", "gold_horse_armor", "diamond_horse_armor",
    "porkchop_raw", "porkchop_cooked", "carrot_on_a_stick", "rabbit_raw", "rabbit_cooked",
    "rabbit_hide", "mutton_raw", "mutton_cooked", "spider_eye", "snowball", "totem",
    "rotten_flesh", "bone", "rabbit_foot"};

// Ties a role the creatures' code asks for to the item that plays it in this game. Several roles
// may share one item: redstone, glowstone_dust and prismarine_shard all give
// default:mese_crystal_fragment, so a role cannot be worked out backwards from an item name.
struct RoleRow {
    // Becomes the key in `items`. load_config() fetches some roles by this exact spelling through
    // at(), so renaming a row means changing those lookups as well.
    const char* key;
    const char* item;
};

// role                   item of this game
const RoleRow kRoles[] = {
    {"milk",                "mobs_zq:milk_bucket"},
    {"saddle",              "mobs:saddle"},
    {"leather",             "mobs:leather"},
    {"shears",              "mobs:shears"},
    {"arrow",               "tzo_bows:arrow"},
    {"bow",                 "tzo_bows:bow"},
    {"top_snow",            "default:snow"},
    {"snow_block",          "default:snowblock"},
    {"mushroom_red",        "flowers:mushroom_red"},
    {"bucket",              "bucket:bucket_empty"},
    {"grass_block",         "default:dirt_with_grass"},
    {"string",              "farming:string"},
    {"stick",               "default:stick"},
    {"flint",               "default:flint"},
    {"iron_ingot",          "default:steel_ingot"},
    {"iron_block",          "default:steelblock"},
    {"fire",                "fire:basic_flame"},
    {"gunpowder",           "tnt:gunpowder"},
    {"flint_and_steel",     "fire:flint_and_steel"},
    {"water_source",        "default:water_source"},
    {"river_water_source",  "default:river_water_source"},
    {"black_dye",           "dye:black"},
    {"poppy",               "flowers:rose"},
    {"dandelion",           "flowers:dandelion_yellow"},
    {"coal",                "default:coal_lump"},
    {"emerald",             "default:diamond"},
    {"gold_sword",          "default:sword_mese"},
    {"gold_ingot",          "default:gold_ingot"},
    {"gold_nugget",         "default:gold_lump"},
    {"glowstone_dust",      "default:mese_crystal_fragment"},
    {"redstone",            "default:mese_crystal_fragment"},
    {"glass_bottle",        "vessels:glass_bottle"},
    {"sugar",               "default:papyrus"},
    {"wheat",               "farming:wheat"},
    {"hay_bale",            "farming:straw"},
    {"prismarine_shard",    "default:mese_crystal_fragment"},
    {"prismarine_crystals", "default:mese_crystal"},
    {"apple",               "default:apple"},
    {"golden_apple",        "default:apple"},
    {"nether_brick_block",  "nether:brick"},
    {"mycelium",            "ethereal:mushroom_dirt"},
    {"carrot",              "farming:carrot"},
    {"potato",              "farming:potato"},
    {"golden_carrot",       "farming:carrot_gold"},
    {"cookie",              "farming:cookie"},
    {"iron_axe",            "default:axe_steel"},
    // wool colours of the set -> this game's wool (no light blue)
    {"wool_white",          "wool:white"},
    {"wool_light_grey",     "wool:grey"},
    {"wool_grey",           "wool:dark_grey"},
    {"wool_blue",           "wool:blue"},
    {"wool_lime",           "wool:green"},
    {"wool_green",          "wool:dark_green"},
    {"wool_purple",         "wool:violet"},
    {"wool_pink",           "wool:pink"},
    {"wool_yellow",         "wool:yellow"},
    {"wool_orange",         "wool:orange"},
    {"wool_brown",          "wool:brown"},
    {"wool_red",            "wool:red"},
    {"wool_cyan",           "wool:cyan"},
    {"wool_magenta",        "wool:magenta"},
    {"wool_black",          "wool:black"},
};

// Each entry serves both as the key of the fish map and as the item name after "tzo_fishing:". The
// ocelot's food list asks for all six by key, so dropping one here leaves that list without an
// entry it needs.
const char* const kFish[] = {"fish_raw",       "salmon_raw",  "clownfish_raw",
                             "pufferfish_raw", "fish_cooked", "salmon_cooked"};

}  // namespace

// Fills the tables that register_creatures() and register_spawns() read, so it has to run before
// both. The order inside matters too: `items` comes first because the food, grazing and spawn
// lists are built from it. A second call rebuilds those lists whole, while `items` is only
// overwritten key by key, so keys added elsewhere stay.
void MobsZq::load_config() {
    // The key "egg" becomes "mobs_zq:egg". The roles are written after these, so a key present in
    // both tables would end up with the role's item; at present the two tables share none.
    for (const char* key : kOwnItems) items[key] = std::string("mobs_zq:") + key;
    for (const RoleRow& r : kRoles) items[r.key] = r.item;
    music_discs.clear();

    // Starts with the set's default names, such as fish_raw giving "tzo_fishing:fish_raw". Without
    // the fishing mod these defaults go straight into the ocelot's food.
    std::map<std::string, std::string> fish;
    for (const char* f : kFish) fish[f] = std::string("tzo_fishing:") + f;
    // The ocelot's food is read back from the fishing table once it is set.
    if (auto* fishing = game().find<tzo_fishing::TzoFishing>()) {
        // The names must be stored before the next line dereferences `items`. Reading them back
        // makes the ocelot follow what the fishing table really holds, not a separate copy that
        // could drift from it.
        fishing->items = fish;
        fish = *fishing->items;
    }

    // Looks up a role and returns its item as a string of its own. It works only after the two
    // loops above have run, and it serves the set's own items as well as the roles:
    // "carrot_on_a_stick" comes from kOwnItems, "wheat" from kRoles.
    auto I = [this](const char* key) { return items.at(key); };
    follow = {
        {"sheep", {I("wheat")}},
        {"cow", {I("wheat")}},
        {"chicken", {"farming:seed_wheat", "farming:seed_cotton"}},
        {"horse", {I("apple"), I("sugar"), I("wheat"), I("hay_bale"), I("golden_apple"),
                   I("golden_carrot")}},
        {"pig", {I("potato"), I("carrot"), I("carrot_on_a_stick"), I("apple")}},
        {"rabbit", {I("dandelion"), I("carrot"), I("golden_carrot"), "farming_plus:carrot_item"}},
        {"ocelot", {fish.at("fish_raw"), fish.at("salmon_raw"), fish.at("clownfish_raw"),
                    fish.at("pufferfish_raw"), fish.at("fish_cooked"), fish.at("salmon_cooked"),
                    I("chicken_raw")}},
    };

    // This list is built by appending, so it is emptied first; otherwise a second load_config()
    // would double every row. The sheep's list below needs no clear because it is assigned whole
    // before anything is appended.
    std::vector<Replacement>& rabbit = replace["rabbit"];
    rabbit.clear();
    // One bite sets the crop back one stage: farming:carrot_8 becomes farming:carrot_7, and so on
    // down to farming:carrot_2 becoming farming:carrot_1. Stage 1 turns into air, since there is
    // no stage 0 to fall back to.
    for (int stage = 8; stage >= 1; --stage)
        rabbit.push_back({"farming:carrot_" + std::to_string(stage),
                          stage > 1 ? "farming:carrot_" + std::to_string(stage - 1) : "air", 0});
    rabbit.push_back({"farming_plus:carrot", "farming_plus:carrot_7", 0});
    for (int stage = 6; stage >= 1; --stage)
        rabbit.push_back({"farming_plus:carrot_" + std::to_string(stage),
                          stage > 1 ? "farming_plus:carrot_" + std::to_string(stage - 1) : "air",
                          0});
    std::vector<Replacement>& sheep = replace["sheep"];
    // The grass block turns into dirt, not air, so grazing leaves the ground in place. Its offset
    // is -1, where the plants in both lists use 0, because it is the solid block under the level
    // where plants stand.
    sheep = {{I("grass_block"), "default:dirt", -1}};
    // Unlike the rabbit's carrots, tall grass is eaten in one go: each of default:grass_5 to
    // default:grass_1 becomes air directly. With the grass block that makes six rows for the
    // sheep.
    for (int n = 5; n >= 1; --n) sheep.push_back({"default:grass_" + std::to_string(n), "air", 0});

    // The nether lists hold only the names this game has keys for: no empty first entry.
    spawn = {
        {"solid", {"group:cracky", "group:crumbly", "group:shovely", "group:pickaxey"}},
        {"grassland", {I("grass_block"), "ethereal:prairie_dirt"}},
        {"savanna", {"default:dirt_with_dry_grass", "default:dry_dirt_with_dry_grass"}},
        {"grassland_savanna", {I("grass_block"), "default:dirt_with_dry_grass"}},
        {"desert", {"default:desert_sand", "group:sand"}},
        {"jungle", {"default:dirt_with_rainforest_litter", "default:jungleleaves",
                    "default:junglewood", "tzo_core:jungleleaves", "tzo_core:junglewood"}},
        {"snow", {I("top_snow"), I("snow_block"), "default:dirt_with_snow"}},
        {"end_city", {"default:sandstonebrick", "tzo_end:purpur_block", "tzo_end:end_stone"}},
        {"wolf", {I("grass_block"), "default:dirt_with_rainforest_litter", "default:dirt",
                  "default:dirt_with_snow", I("top_snow"), I("snow_block")}},
        {"village", {"mg_villages:road"}},
        {"mushroom_island", {I("mycelium"), "tzo_core:mycelium"}},
        {"nether_fortress", {I("nether_brick_block"), "tzo_nether:nether_brick",
                             "tzo_portals:nether_air"}},
        {"nether", {"tzo_nether:netherrack", "tzo_portals:nether_air"}},
        {"nether_portal", {"tzo_portals:portal"}},
        {"water", {I("water_source"), "tzo_core:water_source", I("water_source")}},
    };

    // The map generator declares `water_level`, so it always reads as a number here.
    const SettingTable& t = server().setting_table();
    // The bands must not overlap: the nether ends at -3000 and the overworld starts one higher at
    // -2999, while the end lies wholly below the nether. register_spawns() takes overworld_min and
    // overworld_max from here. The water height is read once per call, so a later change of the
    // setting is not seen until load_config() runs again.
    spawn_height = {
        {"water", t.declared("water_level") ? t.get_number("water_level") : 0},
        {"overworld_min", -2999}, {"overworld_max", 31000},
        {"nether_min", -3369},    {"nether_max", -3000},
        {"end_min", -6200},       {"end_max", -6000},
    };
    misc = {276, {}};
}

}  // namespace tessera::mobs_zq
