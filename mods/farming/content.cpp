// The game's farming content: straw and its shapes, wild cotton, the grass drops, the three
// crops with their foods and materials, recipes, fuel values and dungeon loot.
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "mods/default/sounds.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "mods/farming/farming.h"
#include "mods/stairs/stairs.h"

namespace tessera::farming {

namespace {

// Builds a drop table that yields either the rare item or the common one. The rare entry carries
// the odds as a denominator, so a rarity of 5 means one chance in five, and the common entry sets
// no rarity of its own.
DropSpec one_of(const std::string& rare, int rarity, const std::string& common) {
    DropSpec drop;
    drop.kind = DropSpec::Kind::Table;
    // At most one item drops, so the rare entry has to stand before the common one: the common
    // item is what remains when the rare roll misses.
    drop.max_items = 1;
    DropEntry first;
    first.items = {rare};
    first.rarity = rarity;
    DropEntry rest;
    rest.items = {common};
    drop.items = {std::move(first), std::move(rest)};
    return drop;
}

// Registers the wild plant and then the decoration that scatters it. The decoration refers to the
// block by name, so the two names must stay equal.
void register_cotton_wild(Farming& f) {
    NodeDef def;
    def.name = "farming:cotton_wild";
    def.description = f.get_translator("Wild Cotton");
    def.drawtype = "plantlike";
    def.waving = 1;
    def.tiles = {"farming_cotton_wild.png"};
    def.inventory_image = "farming_cotton_wild.png";
    def.wield_image = "farming_cotton_wild.png";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.buildable_to = true;
    def.groups = {{"snappy", 3}, {"attached_node", 1}, {"flammable", 4}};
    // Breaking the plant gives a seed and not the plant itself, so wild cotton is a source of
    // seeds for the cotton crop registered in register_crops.
    def.drop = DropSpec::item("farming:seed_cotton");
    def.sounds = default_::node_sound_leaves_defaults();
    def.selection_box.type = "fixed";
    // In sixteenths of a block the box is 12 wide and deep, and reaches from the floor at -8 up to
    // 5, so it is 13 high.
    def.selection_box.fixed = {{-6.0 / 16, -8.0 / 16, -6.0 / 16, 6.0 / 16, 5.0 / 16, 6.0 / 16}};
    f.server().registry().register_node(std::move(def));

    DecorationDef deco;
    deco.name = "farming:cotton_wild";
    deco.deco_type = DecorationType::Simple;
    deco.place_on = {"default:dry_dirt_with_dry_grass"};
    deco.sidelen = 16;
    NoiseParams noise;
    // With offset + scale * n as the density, plants appear only where the noise n exceeds 1. The
    // three octaves have weights 1, 0.7 and 0.49, together 2.19, so the density peaks near -0.1 +
    // 0.219 = 0.119. Raising the offset even slightly widens the patches a lot.
    noise.offset = -0.1;
    noise.scale = 0.1;
    noise.spread = {50, 50, 50};
    noise.seed = 4242;
    noise.octaves = 3;
    noise.persistence = 0.7;
    deco.noise_params = noise;
    deco.biomes = {"savanna"};
    deco.y_min = 1;
    deco.y_max = 31000;
    deco.decoration = {"farming:cotton_wild"};
    f.server().mapgen().registries().register_decoration(std::move(deco));
}

// One row of the item table below. Numbers and empty strings stand for absent features, and
// fill_item turns them into groups and an eating action.
struct FoodRow {
    const char* name;
    const char* description;
    const char* image;
    int food;              // 0: not eaten
    const char* replace;   // left in the eaten item's place
    const char* group;     // its food_* group, "" for none
    int flammable;
};

// name                   description    image                       food  replace                 group               flammable
const FoodRow kItems[] = {
    {"farming:flour",       "Flour",       "farming_flour.png",        0,  "",                     "food_flour",       1},
    {"farming:bread",       "Bread",       "farming_bread.png",        5,  "",                     "food_bread",       2},
    {"farming:carrot",      "Carrot",      "farming_carrot.png",       4,  "farming:seed_carrot",  "food_carrot",      2},
    {"farming:carrot_gold", "Carrot gold", "farming_carrot_gold.png", 12,  "",                     "food_carrot_gold", 2},
    {"farming:string",      "String",      "farming_string.png",       0,  "",                     "",                 2},
};

// Writes a row's fields into a definition that is either new or already registered, so
// register_items can use it on both of its paths. It leaves the name alone, which the caller sets
// for a new item.
void fill_item(Farming& f, const FoodRow& row, ItemDef& def) {
    def.description = f.get_translator(row.description);
    def.inventory_image = row.image;
    // The assignment discards all groups the definition had. For the carrot, the flammable 4 from
    // its plant definition becomes 2, and food_carrot survives only because the row names it
    // again.
    def.groups = {{"flammable", row.flammable}};
    if (*row.group) def.groups[row.group] = 1;
    // Without a food value no on_use is set, so flour and string cannot be eaten. A carrot
    // restores 4 and leaves a carrot seed in its place.
    if (row.food > 0) def.on_use = f.server().routines().item_eat(row.food, row.replace);
}

}  // namespace

// Registers the straw block, its fuel value and then its four shapes, in that order. The stairs
// package must be present, since its object is fetched without a check.
void Farming::register_straw() {
    Server& s = server();
    NodeDef straw;
    straw.name = "farming:straw";
    straw.description = get_translator("Straw");
    straw.tiles = {"farming_straw.png"};
    straw.is_ground_content = false;
    // The negative percentage makes a landing on full straw hurt 30 percent less.
    straw.groups = {{"snappy", 3}, {"flammable", 4}, {"fall_damage_add_percent", -30}};
    straw.sounds = default_::node_sound_leaves_defaults();
    s.registry().register_node(std::move(straw));
    // Before the shapes: they take their fuel values from the material's burn time.
    s.crafting().register_fuel("farming:straw", 3);

    stairs::Stairs& st = game().get<stairs::Stairs>();
    // The shapes share this smaller set of groups, which leaves out the fall damage reduction of
    // the full block.
    const Groups groups = {{"snappy", 3}, {"flammable", 4}};
    const stairs::Images images = {"farming_straw.png"};
    const NodeSounds sounds = default_::node_sound_leaves_defaults();
    st.register_stair("straw", "farming:straw", groups, images, get_translator("Straw Stair"),
                      sounds, true);
    st.register_stair_inner("straw", "farming:straw", groups, images, "", sounds, true,
                            get_translator("Inner Straw Stair"));
    st.register_stair_outer("straw", "farming:straw", groups, images, "", sounds, true,
                            get_translator("Outer Straw Stair"));
    st.register_slab("straw", "farming:straw", groups, images, get_translator("Straw Slab"),
                     sounds, true);
}

// Changes only the drops of grasses that another package has registered, so those blocks must
// exist before this runs. Together with wild cotton this is how a player gets the first wheat and
// cotton seeds.
void Farming::override_plants() {
    Registry& reg = server().registry();
    for (int i = 1; i <= 5; ++i)
        reg.override_node("default:grass_" + std::to_string(i), [](NodeDef& def) {
            // All five grass heights drop the same grass_1 item, or a wheat seed one time in five.
            def.drop = one_of("farming:seed_wheat", 5, "default:grass_1");
        });
    reg.override_node("default:junglegrass", [](NodeDef& def) {
        def.drop = one_of("farming:seed_cotton", 8, "default:junglegrass");
    });
}

// Describes the three crops and hands each to register_plant, which creates the seed, the harvest
// item and the growth stages. The calls go through the replaceable function member, so a handler
// installed earlier sees these crops too.
void Farming::register_crops() {
    PlantDef wheat;
    wheat.description = get_translator("Wheat Seed");
    wheat.harvest_description = get_translator("Wheat");
    wheat.inventory_image = "farming_wheat_seed.png";
    wheat.steps = 8;
    wheat.minlight = 13;
    wheat.maxlight = LIGHT_MAX;
    // These names are block groups. A seed sprouts only on soil that carries one of them, and
    // register_soils gives grassland to the four dirt soils.
    wheat.fertility = std::vector<std::string>{"grassland"};
    wheat.groups = Groups{{"food_wheat", 1}, {"flammable", 4}};
    wheat.paramtype2 = "meshoptions";
    wheat.place_param2 = 3;
    register_plant("farming:wheat", wheat);

    // The copy keeps wheat's minimum light of 13, its grassland fertility and its mesh options. A
    // later change to wheat in those fields therefore changes the carrot as well.
    PlantDef carrot = wheat;
    carrot.description = get_translator("Carrot Seed");
    carrot.harvest_description = get_translator("Carrot");
    carrot.inventory_image = "farming_carrot_seed.png";
    carrot.steps = 4;
    carrot.maxlight = 14;
    carrot.groups = Groups{{"food_carrot", 1}, {"flammable", 4}};
    register_plant("farming:carrot", carrot);

    PlantDef cotton;
    cotton.description = get_translator("Cotton Seed");
    cotton.harvest_description = get_translator("Cotton");
    cotton.inventory_image = "farming_cotton_seed.png";
    cotton.steps = 8;
    cotton.minlight = 13;
    cotton.maxlight = 14;
    // The second group lets cotton sprout on desert sand soil, where wheat and carrot do not.
    cotton.fertility = std::vector<std::string>{"grassland", "desert"};
    cotton.groups = Groups{{"flammable", 4}};
    register_plant("farming:cotton", cotton);
}

// Adds wild cotton and the items of the table. It must run after register_crops, because the
// lookup below decides between changing an existing item and registering a new one.
void Farming::register_items() {
    Registry& reg = server().registry();
    register_cotton_wild(*this);
    for (const FoodRow& row : kItems) {
        // The carrot plant made a plain harvest item; the eatable one replaces it.
        if (reg.find_item(row.name)) {
            reg.override_item(row.name, [&](ItemDef& def) { fill_item(*this, row, def); });
            continue;
        }
        ItemDef def;
        def.name = row.name;
        fill_item(*this, row, def);
        reg.register_craftitem(std::move(def));
    }
}

// Registers crafting, cooking, fuel and loot. The shaped grids are lists of rows, and a number
// after the output name is the count produced.
void Farming::register_recipes() {
    Crafting& c = server().crafting();
    const std::string wheat = "farming:wheat", cotton = "farming:cotton";
    const std::string gold = "default:gold_lump";
    c.register_shapeless("farming:flour", {wheat, wheat, wheat, wheat});
    c.register_cooking("farming:bread", "farming:flour", 20);
    c.register_shaped("farming:carrot_gold",
                      {{gold, gold, gold}, {gold, "farming:carrot", gold}, {gold, gold, gold}});
    c.register_shaped("wool:white", {{cotton, cotton}, {cotton, cotton}});
    c.register_shaped("farming:string 2", {{cotton}, {cotton}});
    // Nine wheat make three straw, and the recipe below turns each straw back into three wheat, so
    // the round trip neither gains nor loses any. Changing one count without the other would let
    // players multiply wheat.
    c.register_shaped("farming:straw 3", {{wheat, wheat, wheat}, {wheat, wheat, wheat},
                                          {wheat, wheat, wheat}});
    c.register_shaped("farming:wheat 3", {{"farming:straw"}});

    c.register_fuel("farming:wheat", 1);
    c.register_fuel("farming:cotton", 1);
    c.register_fuel("farming:string", 1);
    c.register_fuel("farming:hoe_wood", 5);

    // The loot package is optional: find gives a null pointer when it is absent and the loot is
    // skipped, while the recipes above still stand.
    if (auto* loot = game().find<dungeon_loot::DungeonLoot>()) {
        using dungeon_loot::Range;
        // An entry without types sets no restriction here. Only the cotton seeds are limited to
        // one dungeon type.
        loot->register_(std::vector<dungeon_loot::LootDef>{
            {.name = "farming:string", .chance = 0.5, .count = Range{1, 8}},
            {.name = "farming:wheat", .chance = 0.5, .count = Range{2, 5}},
            {.name = "farming:carrot", .chance = 0.5, .count = Range{2, 5}},
            {.name = "farming:seed_cotton", .chance = 0.4, .count = Range{1, 4},
             .types = std::vector<std::string>{"normal"}},
        });
    }
}

}  // namespace tessera::farming
