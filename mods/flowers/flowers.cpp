/*
 * Turns the table of flowers and the two mushrooms into blocks, adds aliases for their older names
 * and sets up the periodic actions that spread them. The constructor fills `datas` and the
 * replaceable functions, and load() then uses both, so changes made between the two take effect.
 * Flowers and mushrooms share one basic definition and differ in their groups, which decide the
 * spreading action that picks them up.
 */
#include "mods/flowers/flowers.h"
#include "mods/flowers/loaders.h"

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"

namespace tessera::flowers {

namespace {

// A box of the flower's half width w and height h, both in sixteenths of a cell.
Box flower_box(int w, int h) {
    // The cell's centre is 0 and its floor -0.5, so h counts from the centre and may be negative.
    // The rose, with w 2 and h 5, is 0.25 wide and ends at 0.3125; a yellow dandelion with h -2
    // ends at -0.125, below the middle.
    return {-w / 16.0, -0.5, -w / 16.0, w / 16.0, h / 16.0, w / 16.0};
}

// Sets only the groups that belong to the table row; the ones common to all flowers are added in
// register_plants.
FlowerData row(const char* name, const char* description, int w, int h, const char* colour) {
    return {name, description, flower_box(w, h), {{colour, 1}, {"flammable", 1}}};
}

// The image name is built from the part after the colon: "flowers:rose" gives "flowers_rose.png",
// so a new plant needs a texture named that way. The mushrooms start from this definition too and
// change what differs.
NodeDef plant(const std::string& name, const std::string& description, const Box& box) {
    NodeDef def;
    def.name = name;
    def.description = description;
    def.drawtype = "plantlike";
    def.waving = 1;
    const std::string image = "flowers_" + name.substr(name.find(':') + 1) + ".png";
    def.tiles = {image};
    def.inventory_image = image;
    def.wield_image = image;
    def.sunlight_propagates = true;
    def.paramtype = "light";
    def.walkable = false;
    def.buildable_to = true;
    def.sounds = default_::node_sound_leaves_defaults();
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {box};
    return def;
}

// The box is written out in full because flower_box takes whole sixteenths from a flower's row,
// while these rows carry a finished Box.
struct MushroomRow {
    const char* name;
    const char* description;
    bool food;  // adds food_mushroom
    // The health change on eating: the red mushroom takes 5 away, the brown one gives 1.
    int eaten_for;
    Box box;
};

// clang-format off
// name                      description      food   eaten  selection box
const MushroomRow kMushrooms[] = {
    {"flowers:mushroom_red",   "Red Mushroom",   false, -5, {-4 / 16.0, -0.5, -4 / 16.0, 4 / 16.0, -1 / 16.0, 4 / 16.0}},
    {"flowers:mushroom_brown", "Brown Mushroom", true,  1,  {-3 / 16.0, -0.5, -3 / 16.0, 3 / 16.0, -2 / 16.0, 3 / 16.0}},
};
// clang-format on

// clang-format off
// old name                             current name
const std::pair<const char*, const char*> kAliases[] = {
    {"flowers:flower_rose",              "flowers:rose"},
    {"flowers:flower_tulip",             "flowers:tulip"},
    {"flowers:flower_dandelion_yellow",  "flowers:dandelion_yellow"},
    {"flowers:flower_geranium",          "flowers:geranium"},
    {"flowers:flower_viola",             "flowers:viola"},
    {"flowers:flower_dandelion_white",   "flowers:dandelion_white"},
    {"flowers:mushroom_spores_brown",    "flowers:mushroom_brown"},
    {"flowers:mushroom_fertile_brown",   "flowers:mushroom_brown"},
    {"mushroom:brown_natural",           "flowers:mushroom_brown"},
    {"flowers:mushroom_spores_red",      "flowers:mushroom_red"},
    {"flowers:mushroom_fertile_red",     "flowers:mushroom_red"},
    {"mushroom:red_natural",             "flowers:mushroom_red"},
};
// clang-format on

void register_plants(Flowers& f) {
    // Reads `datas` at load time, not at construction, so entries added to the list beforehand
    // become blocks as well.
    Server& s = f.game().server();
    Registry& reg = s.registry();
    for (const FlowerData& data : f.datas) {
        NodeDef def = plant("flowers:" + data.name, f.S(data.description), data.selection_box);
        def.groups = data.groups;
        // insert leaves a key that is already present alone, so a rating given in `datas` wins
        // over the common one here.
        def.groups.insert({{"snappy", 3}, {"flower", 1}, {"flora", 1}, {"attached_node", 1}});
        reg.register_node(std::move(def));
    }
    for (const MushroomRow& m : kMushrooms) {
        NodeDef def = plant(m.name, f.S(m.description), m.box);
        // Mushrooms stand still, unlike the flowers, for which plant() switches waving on.
        def.waving = 0;
        // There is no "flora" here, and that matters: the flower action runs on "group:flora", so
        // it passes mushrooms by, and they do not count towards the crowding that stops flowers
        // from spreading.
        def.groups = {{"mushroom", 1}, {"snappy", 3}, {"attached_node", 1}, {"flammable", 1}};
        if (m.food) def.groups["food_mushroom"] = 1;
        def.on_use = s.routines().item_eat(m.eaten_for, "");
        reg.register_node(std::move(def));
    }
    // Several old names may lead to one block; the brown and the red mushroom have three each.
    for (const auto& [old_name, current] : kAliases) reg.register_alias(old_name, current);
}

// A given plant is picked on average once in interval times chance seconds: 13 * 300 = 3900 s for
// a flower and 11 * 150 = 1650 s for a mushroom.
void register_spreading(Flowers& f) {
    Env& env = f.game().server().env();
    PeriodicAction flower;
    flower.label = "Flower spread";
    // The group also takes in flora registered by other packages, so their plants spread by the
    // same rule.
    flower.nodenames = {"group:flora"};
    flower.interval = 13;
    flower.chance = 300;
    flower.action = [&f](Pos pos, const Node& node, int, int) { f.flower_spread(pos, node); };
    env.register_abm(std::move(flower));

    PeriodicAction mushroom;
    mushroom.label = "Mushroom spread";
    mushroom.nodenames = {"flowers:mushroom_brown", "flowers:mushroom_red"};
    mushroom.interval = 11;
    mushroom.chance = 150;
    mushroom.action = [&f](Pos pos, const Node& node, int, int) { f.mushroom_spread(pos, node); };
    env.register_abm(std::move(mushroom));
}

}  // namespace

// clang-format off
Flowers::Flowers(Game& game)
    : Package(game),
      // name                   description            w   h  colour rating
      datas{row("rose",                "Red Rose",            2,  5, "color_red"),
            row("tulip",               "Orange Tulip",        2,  3, "color_orange"),
            row("dandelion_yellow",    "Yellow Dandelion",    4, -2, "color_yellow"),
            row("chrysanthemum_green", "Green Chrysanthemum", 4, -1, "color_green"),
            row("geranium",            "Blue Geranium",       2,  2, "color_blue"),
            row("viola",               "Viola",               5, -1, "color_violet"),
            row("dandelion_white",     "White Dandelion",     5, -2, "color_white"),
            row("tulip_black",         "Black Tulip",         2,  3, "color_black"),
            row("allium",              "Allium",              2,  3, "color_magenta"),
            row("azure_bluet",         "Azure Bluet",         2,  3, "color_grey"),
            row("dried_flower",        "Dried flower",        2,  3, "color_brown"),
            row("rose_pink",           "Pink Rose",           2,  3, "color_pink"),
            row("sagebrush",           "Sagebrush",           2,  3, "color_dark_grey"),
            row("blue_orchid",         "Blue orchid",         2,  3, "color_cyan")} {
    // clang-format on
    install_spread(*this);
    // Done in the constructor so that the functions exist before load() calls one of them, and
    // another package can replace them in between.
    install_decorations(*this);
}

// Exactly one decoration set is registered. A missing "mg_name" is not "v6" and so gets the
// general set.
void Flowers::load() {
    // Before the block kinds: the generator resolves a rule's names when it runs, and the base
    // package's terrain sets have already cleared the registries.
    if (game().server().mapgen().get_mapgen_setting("mg_name").value_or("") == "v6")
        register_mgv6_decorations();
    else
        register_decorations();
    register_plants(*this);
    register_waterlily(*this);
    register_spreading(*this);
}

}  // namespace tessera::flowers
