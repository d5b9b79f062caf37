// Loading: the game's configuration, the settings and their thresholds, the wood check, the
// cobweb and its recipe, and the treasure cascade.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/host/game.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/MAPGEN/wrx_railcorridors/kinds.h"

namespace tessera::wrx_railcorridors {

namespace {

// The rows below spell their keys in full; read_settings joins this prefix to the short names, so
// both spellings must stay in step.
constexpr const char* PREFIX = "wrx_railcorridors_";

// key suffix, type, default, help
const std::vector<SettingDef>& setting_rows() {
    // The number rows set no limits of their own, so out-of-range input is dealt with on reading,
    // by whole and probability_threshold.
    static const std::vector<SettingDef> rows = {
        {"wrx_railcorridors_probability_railcaves_in_mapchunk", SettingType::Number, "0.33333",
         -NO_LIMIT, NO_LIMIT, "chance that a chunk in the height range tries to get a system"},
        {"wrx_railcorridors_way_min", SettingType::Number, "4", -NO_LIMIT, NO_LIMIT,
         "fewest sections of a corridor line"},
        {"wrx_railcorridors_way_max", SettingType::Number, "7", -NO_LIMIT, NO_LIMIT,
         "most sections of a corridor line"},
        {"wrx_railcorridors_probability_torches_in_segment", SettingType::Number, "0.5",
         -NO_LIMIT, NO_LIMIT, "chance that a section gets torches at its support frames"},
        {"wrx_railcorridors_probability_up_or_down", SettingType::Number, "0.2", -NO_LIMIT,
         NO_LIMIT, "chance per section that the next section is a slope"},
        {"wrx_railcorridors_probability_fork", SettingType::Number, "0.04", -NO_LIMIT, NO_LIMIT,
         "chance per section that the line forks and ends"},
        {"wrx_railcorridors_probability_chest", SettingType::Number, "0.05", -NO_LIMIT,
         NO_LIMIT, "chance per complete level section of one chest"},
        {"wrx_railcorridors_probability_cart", SettingType::Number, "0.05", -NO_LIMIT, NO_LIMIT,
         "chance per complete level section of one cart on a side rail"},
        {"wrx_railcorridors_probability_damage", SettingType::Number, "0.55", -NO_LIMIT,
         NO_LIMIT, "chance that a system is damaged (rails missing)"},
        {"wrx_railcorridors_place_cobwebs", SettingType::Bool, "true", 0, 0,
         "cobwebs along the corridors and around spawners"},
        {"wrx_railcorridors_place_mob_spawners", SettingType::Bool, "true", 0, 0,
         "spawners, only when a spawner block kind is configured"},
        {"wrx_railcorridors_height_min", SettingType::Number, "-30900", -NO_LIMIT, NO_LIMIT,
         "lowest height of systems"},
        {"wrx_railcorridors_height_max", SettingType::Number, "-30", -NO_LIMIT, NO_LIMIT,
         "highest height of systems"},
        {"wrx_railcorridors_chaos", SettingType::Bool, "false", 0, 0,
         "chaos mode: sections do not stop at obstacles, bigger rooms, a possible fifth "
         "corridor"},
    };
    return rows;
}

// A whole number of a setting, rounded down and kept within what an int holds.
int whole(double v) {
    // Clamping comes before the cast because converting a double that an int cannot hold is
    // undefined. Flooring goes downwards for negatives too: -30.5 becomes -31.
    return static_cast<int>(std::clamp(std::floor(v), -2.0e9, 2.0e9));
}

}  // namespace

int probability_threshold(double p) {
    // Beyond these ends every draw compares the same way.
    const double t = std::floor(32767.0 * std::clamp(p, -1.0, 2.0));
    // Chances below 0 end at -1 and those well above 1 at 32768, one step outside the scale at
    // either end.
    return static_cast<int>(std::clamp(t, -1.0, 32768.0));
}

// The hooks start with working defaults, so the builders can call them without testing for an
// empty function.
WrxRailcorridors::WrxRailcorridors(Game& game) : Package(game) {
    on_construct_spawner = [](Pos) {};
    on_construct_cart = [](Pos, const ObjectRef&) {};
    get_default_treasure = [](RandomGenerator& pr) { return default_treasure(pr); };
}

// Assigns the node names and the wood table outright, so values put there before load are lost.
// Names need not be registered yet: kinds resolves them later, and an absent one becomes NO_ID.
void WrxRailcorridors::gameconfig() {
    nodes.dirt = "default:dirt";
    nodes.chest = "default:chest";
    nodes.rail = "carts:rail";
    nodes.torch_floor = "default:torch";
    nodes.torch_wall = "default:torch_wall";
    nodes.cobweb = "mobs:cobweb";
    // wood (plank)               post                        chance
    corridor_woods = {
        {"default:wood",          "default:fence_wood",          800},
        {"default:junglewood",    "default:fence_junglewood",    150},
        {"default:acacia_wood",   "default:fence_acacia_wood",   45},
        {"default:pine_wood",     "default:fence_pine_wood",     3},
        {"default:aspen_wood",    "default:fence_aspen_wood",    2},
    };
    // Without the package this line leaves carts as it was; if that is empty, spawn_carts creates
    // nothing.
    if (game().has_package("carts")) carts = {"carts:cart"};
}

// The order matters: gameconfig supplies the woods that are checked and the cobweb name that is
// registered, and settings are declared before they are read. A bad wood table throws before the
// generation callback is registered.
void WrxRailcorridors::load() {
    gameconfig();
    server().setting_table().declare("wrx_railcorridors", setting_rows());
    read_settings();
    check_woods();
    // The callback keeps a plain this pointer, so the package has to outlive its registration.
    server().callbacks().register_on_generated(
        [this](Pos minp, Pos maxp, uint32_t seed) { on_generated(minp, maxp, seed); });
    register_cobweb();
}

// Collects everything in a local Settings and stores it in one go at the end, so settings_ never
// holds a half-read mix.
void WrxRailcorridors::read_settings() {
    const SettingTable& t = server().setting_table();
    auto number = [&](const char* key) { return t.get_number(std::string(PREFIX) + key); };
    auto yes = [&](const char* key) { return t.get_bool(std::string(PREFIX) + key); };
    Logger& log = server().log();
    Settings s;
    s.chunk_threshold = probability_threshold(number("probability_railcaves_in_mapchunk"));
    s.way_min = whole(number("way_min"));
    s.way_max = whole(number("way_max"));
    // Both ends are reset together: a minimum of 9 with a maximum of 7 yields 4 and 7, not 7 and
    // 9. Equal ends are accepted.
    if (s.way_min > s.way_max) {
        log.warning("[wrx_railcorridors] wrx_railcorridors_way_min " + std::to_string(s.way_min) +
                    " lies above wrx_railcorridors_way_max " + std::to_string(s.way_max) +
                    "; using 4 and 7");
        s.way_min = 4;
        s.way_max = 7;
    }
    s.torch_threshold = probability_threshold(number("probability_torches_in_segment"));
    s.up_or_down_threshold = probability_threshold(number("probability_up_or_down"));
    s.fork_threshold = probability_threshold(number("probability_fork"));
    s.chest_threshold = probability_threshold(number("probability_chest"));
    s.cart_threshold = probability_threshold(number("probability_cart"));
    s.damage_threshold = probability_threshold(number("probability_damage"));
    s.place_cobwebs = yes("place_cobwebs");
    s.place_mob_spawners = yes("place_mob_spawners");
    s.height_min = whole(number("height_min"));
    s.height_max = whole(number("height_max"));
    if (s.height_min > s.height_max) {
        log.warning("[wrx_railcorridors] wrx_railcorridors_height_min " +
                    std::to_string(s.height_min) + " lies above wrx_railcorridors_height_max " +
                    std::to_string(s.height_max) + "; no rail corridors are made");
        // Unlike the section counts, reversed heights get no substitute. They are stored as read
        // and marked invalid.
        s.heights_valid = false;
    }
    s.chaos = yes("chaos");
    settings_ = s;
}

// The chances are per mille and must total exactly 1000, as 800 + 150 + 45 + 3 + 2 does; an empty
// table fails too. With corridor_woods_function set, the table is not checked.
void WrxRailcorridors::check_woods() const {
    if (corridor_woods_function) return;
    int sum = 0;
    for (const CorridorWood& w : corridor_woods) sum += w.chance;
    if (sum != 1000)
        throw std::runtime_error("Rail corridor wood chances add up to " + std::to_string(sum) +
                                 " per mille! (should be 1000 per mille)");
}

void WrxRailcorridors::register_cobweb() {
    Server& s = server();
    NodeDef def;
    // The colon is for the registration only; the liquid alternatives, the recipe and the kind
    // lookup use the bare name.
    def.name = ":" + nodes.cobweb;
    def.description = "Cobweb";
    def.drawtype = "plantlike";
    def.visual_scale = 1.2;
    def.tiles = {Tile{"mobs_cobweb.png"}};
    def.inventory_image = "mobs_cobweb.png";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    // This also keeps a web from counting as solid, so it cannot support another web in
    // TryPlaceCobweb.
    def.walkable = false;
    // A liquid that never spreads, so that objects move through it slowly.
    def.liquidtype = LiquidType::Source;
    def.liquid_viscosity = 11;
    def.liquid_renewable = false;
    def.liquid_range = 0;
    def.liquid_alternative_flowing = nodes.cobweb;
    def.liquid_alternative_source = nodes.cobweb;
    def.groups = {{"snappy", 1}, {"disable_jump", 1}};
    def.drop = DropSpec::item("farming:string");
    def.sounds = default_::node_sound_leaves_defaults();
    s.registry().register_node(std::move(def));

    const std::string str = "farming:string";
    // Takes five strings, at the corners and the centre of the grid.
    s.crafting().register_shaped(nodes.cobweb, {{str, "", str}, {"", str, ""}, {str, "", str}});
}

namespace {

// Each step: a fresh draw 0..1000 below `bound` gives its result, else the next step follows.
struct TreasureStep {
    // Draws have 1001 possible values, so a bound of 30 means 30 chances in 1001, and only if no
    // earlier step has hit.
    int bound;
    std::string (*pick)(RandomGenerator& pr);
};

// Builds the name and count form that PlaceChest hands to ItemStack::from_string.
std::string stack(const std::string& name, int count) {
    return name + " " + std::to_string(count);
}

// bound  result (the choice draw r first, then the count)
const TreasureStep TREASURE_STEPS[] = {
    {30, [](RandomGenerator& pr) { return stack("farming:bread", pr.next(1, 3)); }},
    {50, [](RandomGenerator& pr) {
         // The choice is drawn in its own statement because C++ does not fix the order in which
         // function arguments are evaluated. Two draws inside one call could swap and change the
         // loot for a given seed.
         const int r = pr.next(0, 1000);
         return stack(r < 500 ? "farming:seed_cotton" : "farming:seed_wheat", pr.next(1, 5));
     }},
    {5, [](RandomGenerator& pr) { return stack("tnt:tnt", pr.next(1, 3)); }},
    {10, [](RandomGenerator&) { return std::string("carts:cart"); }},
    {13, [](RandomGenerator& pr) {
         // The limits are cumulative: 0 to 99 gives brake rails, 100 to 432 power rails and 433 to
         // 1000 plain rails.
         const int r = pr.next(0, 1000);
         if (r < 100) return stack("carts:brakerail", pr.next(4, 16));
         if (r < 433) return stack("carts:powerrail", pr.next(3, 8));
         return stack("carts:rail", pr.next(2, 16));
     }},
    {5, [](RandomGenerator& pr) {
         const int r = pr.next(0, 1000);
         const char* pick = r < 600   ? "default:pick_steel"
                            : r < 950 ? "default:pick_bronze"
                                      : "default:pick_mese";
         // The third field runs from 0 to 32000 in steps of 5, and the count is fixed at 1.
         return std::string(pick) + " 1 " + std::to_string(5 * pr.next(0, 6400));
     }},
    {25, [](RandomGenerator& pr) {
         // Again cumulative, so the acacia sapling has 260 values (400 to 659) and the last entry
         // keeps the 31 from 970 up.
         const int r = pr.next(0, 1000);
         if (r < 400) return stack("default:sapling", pr.next(1, 4));
         if (r < 660) return stack("default:acacia_sapling", pr.next(1, 2));
         if (r < 920) return stack("default:aspen_sapling", pr.next(1, 3));
         if (r < 970) return stack("default:bush_sapling", pr.next(1, 4));
         return stack("default:acacia_bush_sapling", pr.next(1, 4));
     }},
    {3, [](RandomGenerator& pr) {
         const int r = pr.next(0, 1000);
         if (r < 400) return stack("default:steel_ingot", pr.next(1, 7));
         if (r < 700) return stack("default:gold_ingot", pr.next(1, 4));
         if (r < 900) return stack("default:mese_crystal", pr.next(1, 3));
         return stack("default:diamond", pr.next(1, 2));
     }},
    {2, [](RandomGenerator& pr) {
         // No count is drawn or written here, so this step uses one draw fewer than those that
         // build a stack.
         return std::string(pr.next(0, 1000) < 900 ? "default:shovel_steel"
                                                   : "default:shovel_bronze");
     }},
    {2, [](RandomGenerator& pr) { return stack("default:torch", pr.next(4, 99)); }},
    {20, [](RandomGenerator& pr) { return stack("default:coal_lump", pr.next(3, 8)); }},
};

}  // namespace

// The order of the steps is part of the result: moving one changes both its chance and every later
// draw for the same seed. A complete miss uses eleven draws, one per step.
std::string default_treasure(RandomGenerator& pr) {
    for (const TreasureStep& step : TREASURE_STEPS)
        if (pr.next(0, 1000) < step.bound) return step.pick(pr);
    // With the present bounds about 85 percent of calls end here, and PlaceChest leaves such a
    // slot empty.
    return "";
}

}  // namespace tessera::wrx_railcorridors
