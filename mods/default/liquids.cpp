/*
 * Registers the liquids and corals from two tables of rows, and supplies the placing of living
 * corals. Each liquid row becomes one block kind, with the still image deciding between flowing
 * and source. Rooted corals start from rooted_plant and get callbacks that tie them to the
 * skeleton: placing turns a skeleton into a coral, and removal turns the cell back into a
 * skeleton. The callbacks keep references to the table and the server, which must therefore
 * outlive the registered kinds.
 */
#include "mods/default/liquids.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/sounds.h"

namespace tessera::default_ {

namespace {

// --- liquids ------------------------------------------------------------------------------

// The colour a player's view takes inside the liquid, given as alpha, red, green, blue and
// stored as "#RRGGBBAA".
std::string view_tint(int a, int r, int g, int b) {
    // Room for "#", eight hex digits and the closing null, so each part must lie in 0 to 255. The
    // water tint (103, 30, 60, 90) becomes "#1E3C5A67": alpha comes first in the call but last in
    // the text.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", r, g, b, a);
    return buf;
}

// Vertical frames of 16 x 16 pixels cycling in `seconds`.
Tile animated(const char* name, double seconds, bool both_sides) {
    // Culling hides faces seen from behind, so a tile meant for both sides turns it off.
    Tile t(name);
    t.backface_culling = !both_sides;
    t.animation_frame_width = 16;
    t.animation_frame_height = 16;
    t.animation_length = seconds;
    return t;
}

// One liquid kind. The strings are pointers to literals and need no owner; only the tint is built
// at run time.
struct LiquidRow {
    const char* name;
    const char* description;
    const char* still;  // flowing kinds: the block image; sources: nullptr
    const char* animated;
    double cycle;  // seconds per animation cycle
    bool waves;
    int alpha;  // opacity of 255; 255 draws opaque
    // The source and flowing rows of a liquid both name the same pair, so either kind leads to the
    // other.
    const char* source;
    const char* flowing;
    int viscosity;
    bool renewable;
    int range;
    std::string tint;
    Groups groups;
    bool water_sounds;
    int light;
    int damage;  // per second to players inside
};

// River water uses 2 instead, so it spreads less far from its source.
constexpr int DEFAULT_RANGE = 8;

// Builds the six rows afresh on each call, a source followed by its flowing kind. Values shared by
// a pair are named once at the top, and the flowing groups differ from the source's only by hiding
// the kind from the creative inventory.
std::vector<LiquidRow> liquid_rows() {
    const Groups water = {{"water", 3}, {"liquid", 3}, {"cools_lava", 1}};
    const Groups water_flowing = {
        {"water", 3}, {"liquid", 3}, {"not_in_creative_inventory", 1}, {"cools_lava", 1}};
    const Groups lava = {{"lava", 3}, {"liquid", 2}, {"igniter", 1}};
    const Groups lava_flowing = {
        {"lava", 3}, {"liquid", 2}, {"igniter", 1}, {"not_in_creative_inventory", 1}};
    const std::string water_tint = view_tint(103, 30, 60, 90);
    const std::string river_tint = view_tint(103, 30, 76, 90);
    const std::string lava_tint = view_tint(191, 255, 64, 0);
    const int lava_light = Default::LIGHT_MAX - 1;
    const char* ws = "default:water_source";
    const char* wf = "default:water_flowing";
    const char* rs = "default:river_water_source";
    const char* rf = "default:river_water_flowing";
    const char* ls = "default:lava_source";
    const char* lf = "default:lava_flowing";
    // name  description  still image  animated image  cycle  waves  alpha
    //   source flowing  viscosity renewable range  tint  groups  water sounds  light  damage
    // clang-format off
    return {
        {ws, "Water Source", nullptr, "default_water_source_animated.png", 2.0, true, 191,
         ws, wf, 1, true, DEFAULT_RANGE, water_tint, water, true, 0, 0},
        {wf, "Flowing Water", "default_water.png", "default_water_flowing_animated.png", 0.5, true,
         191, ws, wf, 1, true, DEFAULT_RANGE, water_tint, water_flowing, true, 0, 0},
        {rs, "River Water Source", nullptr, "default_river_water_source_animated.png", 2.0, false,
         160, rs, rf, 1, false, 2, river_tint, water, true, 0, 0},
        {rf, "Flowing River Water", "default_river_water.png",
         "default_river_water_flowing_animated.png", 0.5, false, 160, rs, rf, 1, false, 2,
         river_tint, water_flowing, true, 0, 0},
        {ls, "Lava Source", nullptr, "default_lava_source_animated.png", 3.0, false, 255,
         ls, lf, 7, false, DEFAULT_RANGE, lava_tint, lava, false, lava_light, 8},
        {lf, "Flowing Lava", "default_lava.png", "default_lava_flowing_animated.png", 3.3, false,
         255, ls, lf, 7, false, DEFAULT_RANGE, lava_tint, lava_flowing, false, lava_light, 8},
    };
    // clang-format on
}

void register_liquids(Default& d) {
    Registry& reg = d.server().registry();
    for (const LiquidRow& r : liquid_rows()) {
        NodeDef def;
        def.name = r.name;
        def.description = d.get_translator(r.description);
        // The surface is seen from both sides, the body from outside only.
        const std::vector<Tile> faces = {animated(r.animated, r.cycle, true),
                                         animated(r.animated, r.cycle, false)};
        // The still image doubles as the switch between the kinds: giving a source row one would
        // register it as flowing. A flowing kind shows the still image as its ordinary tile and
        // carries the animated faces as special tiles; a source uses the animated faces directly.
        if (r.still) {
            def.drawtype = "flowingliquid";
            def.liquidtype = LiquidType::Flowing;
            def.paramtype2 = "flowingliquid";
            def.tiles = {r.still};
            def.special_tiles = faces;
        } else {
            def.drawtype = "liquid";
            def.liquidtype = LiquidType::Source;
            def.tiles = faces;
        }
        if (r.waves) def.waving = 3;
        // Water (191) and river water (160) are blended with what lies behind them. Lava has 255,
        // so it is drawn opaque and its alpha field keeps the default.
        if (r.alpha < 255) {
            def.use_texture_alpha = "blend";
            def.alpha = r.alpha;
        } else {
            def.use_texture_alpha = "opaque";
        }
        def.paramtype = "light";
        // These flags let players move through the liquid, point past it at what lies behind, and
        // build into its cell without digging it first.
        def.walkable = false;
        def.pointable = false;
        def.diggable = false;
        def.buildable_to = true;
        def.is_ground_content = false;
        def.drop = DropSpec::nothing();
        def.drowning = 1;
        def.liquid_alternative_source = r.source;
        def.liquid_alternative_flowing = r.flowing;
        def.liquid_viscosity = r.viscosity;
        def.liquid_renewable = r.renewable;
        def.liquid_range = r.range;
        def.post_effect_color = r.tint;
        def.groups = r.groups;
        // Lava skips this and keeps the sounds a new NodeDef starts with.
        if (r.water_sounds) node_sound_water_defaults(def.sounds);
        def.light_source = r.light;
        def.damage_per_second = r.damage;
        // The definition is moved away here; each turn of the loop starts with a new one.
        reg.register_node(std::move(def));
    }
}

// --- corals -------------------------------------------------------------------------------

// Sixteenths of a cell.
constexpr double px(int n) {
    // Block boxes are measured from the cell's centre, so px(8) is 0.5, the top face, and px(24)
    // is 1.5, the top of the cell above.
    return n / 16.0;
}

// One coral kind. The living, rooted ones are placed on a skeleton; the others are plain
// stone-like cubes.
struct CoralRow {
    const char* name;
    const char* description;
    const char* image;  // rooted: the plant drawn above the skeleton; else the cube
    bool rooted;
    const char* drop;  // nullptr: the coral itself
};

// name                     description       image                     rooted drop
// clang-format off
const CoralRow kCorals[] = {
    {"default:coral_green", "Green Coral", "default_coral_green.png", true, nullptr},
    {"default:coral_pink", "Pink Coral", "default_coral_pink.png", true, nullptr},
    {"default:coral_cyan", "Cyan Coral", "default_coral_cyan.png", true, nullptr},
    {"default:coral_brown", "Brown Coral", "default_coral_brown.png", false,
     "default:coral_skeleton"},
    {"default:coral_orange", "Orange Coral", "default_coral_orange.png", false,
     "default:coral_skeleton"},
    {"default:coral_skeleton", "Coral Skeleton", "default_coral_skeleton.png", false, nullptr},
};
// clang-format on

void register_corals(Default& d) {
    Server& s = d.server();
    for (const CoralRow& r : kCorals) {
        NodeDef def;
        if (r.rooted) {
            // Replaces the whole definition, so it has to come before any other field is set.
            def = rooted_plant("default_coral_skeleton.png", r.image, node_sound_stone_defaults);
            def.selection_box.type = "fixed";
            // Two boxes: the full skeleton cube, and above it the plant, half a cell wide and one
            // cell high (y from 0.5 to 1.5).
            def.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                                       {px(-4), px(8), px(-4), px(4), px(24), px(4)}};
            // The client shows a skeleton as soon as the coral is dug, matching what the callback
            // below puts there.
            def.node_dig_prediction = "default:coral_skeleton";
            def.groups = {{"snappy", 3}};
            def.on_place = [&d](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
                return coral_on_place(d, std::move(stack), placer, pt);
            };
            // Whatever takes the living coral away leaves its skeleton.
            def.after_destruct = [&s](Pos pos, const Node&) {
                // The skeleton kind gets no such callback, so digging the skeleton itself leaves
                // the cell empty.
                s.world().set_node(pos, Node{"default:coral_skeleton", 0, 0});
            };
        } else {
            def.tiles = {r.image};
            def.groups = {{"cracky", 3}};
            node_sound_stone_defaults(def.sounds);
        }
        def.name = r.name;
        def.description = d.get_translator(r.description);
        // Without an entry the drop field keeps its default. Dead brown and orange corals give a
        // skeleton instead of themselves.
        if (r.drop) def.drop = DropSpec::item(r.drop);
        s.registry().register_node(std::move(def));
    }
}

}  // namespace

NodeDef rooted_plant(const char* root_tile, const char* plant_image,
                     NodeSounds& (*root_sounds)(NodeSounds&)) {
    // The root block supplies the ordinary tile and the plant the special one.
    NodeDef def;
    def.drawtype = "plantlike_rooted";
    def.waving = 1;
    def.paramtype = "light";
    def.tiles = {root_tile};
    Tile plant(plant_image);
    plant.tileable_vertical = true;
    def.special_tiles = {plant};
    def.inventory_image = plant_image;
    def.node_placement_prediction = "";
    def.sounds.dig = SimpleSound{"default_dig_snappy", 0.2, 1.0};
    def.sounds.dug = SimpleSound{"default_grass_footstep", 0.25, 1.0};
    // Called last, so it works on sounds that already hold the plant's dig and dug entries.
    root_sounds(def.sounds);
    return def;
}

void take_one_unless_creative(Default& d, ItemStack& stack, const ObjectRef& placer) {
    // Changes the caller's stack in place; the item taken off is dropped.
    if (!d.server().routines().is_creative_enabled(placer.get_player_name())) stack.take_item(1);
}

std::optional<ItemStack> coral_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pt) {
    Server& s = d.server();
    // An invalid placer is turned away before its name is asked for further down.
    if (pt.type != PointedThing::Type::Node || !placer.is_valid()) return stack;
    // Two layers of result: the outer one says that the pointed block took the click, the inner
    // one may carry a new stack. If there is none, the stack goes back as it was.
    if (auto handled = s.routines().pass_rightclick(stack, placer, pt))
        return handled->value_or(stack);
    World& w = s.world();
    auto under = w.get_node_or_nil(pt.under);
    auto above = w.get_node_or_nil(pt.above);
    // The tests for a missing cell come first, because reading the name of an empty optional is
    // undefined. The water is only required to be there; it is neither used up nor changed.
    if (!under || under->name != "default:coral_skeleton" || !above ||
        above->name != "default:water_source")
        return stack;
    const std::string name = placer.get_player_name();
    // Protection of either cell refuses the placement, although only the skeleton's cell would be
    // written.
    if (s.routines().is_protected(pt.under, name) || s.routines().is_protected(pt.above, name)) {
        s.log().action(name + " tried to place " + stack.name() + " at protected position " +
                       pos_to_string(pt.under));
        s.routines().record_protection_violation(pt.under, name);
        return stack;
    }
    // The held item's name is the new block kind, which lets three corals share this function. It
    // is read before an item is taken, as the last one may be the whole stack. Both param bytes of
    // the skeleton carry over.
    w.set_node(pt.under, Node{stack.name(), under->param1, under->param2});
    take_one_unless_creative(d, stack, placer);
    return stack;
}

// Earlier rows may name kinds that are registered later, such as the skeleton at the end of the
// coral table, because they refer to them by name only.
void load_liquid_nodes(Default& d) {
    register_liquids(d);
    register_corals(d);
}

}  // namespace tessera::default_
