// The storage pieces, dishwashers, the sink and faucet, the small pieces and the cookers.
#include "mods/dwellkit_modpack/dwellkit_kitchen/dwellkit_kitchen.h"

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/host/game.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_kitchen {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::InventoryDef;
using dwellkit_common::NodeboxMakers;

// The counter materials of the cabinets, in order ("" : the plain wooden top).
const char* const CABINET_TOPS[] = {"", "granite", "marble", "steel"};
// This list has no empty entry because the plain dishwasher is registered apart, with its own
// lower shape. Each word serves three times: in the node name, in the description and in the name
// of the top image.
const char* const DISHWASHER_TOPS[] = {"granite", "marble", "steel", "wood"};

// The order matters: the first tile is the counter, and register_dishwashers replaces just that
// one in a copy for each material.
const std::vector<Tile> DISHWASHER_TILES = {
    Tile("dwellkit_dishwasher_top.png"),   Tile("dwellkit_dishwasher_bottom.png"),
    Tile("dwellkit_dishwasher_sides.png"), Tile("dwellkit_dishwasher_sides.png"),
    Tile("dwellkit_dishwasher_back.png"),  Tile("dwellkit_dishwasher_front.png")};

// What catches the faucet's water in the cell below it.
const char* const FAUCET_CATCHERS[] = {"dwellkit:sink", "dwellkit:kitchen_cabinet_with_sink",
                                       "dwellkit:kitchen_cabinet_with_sink_locked"};

// The outlet is an offset within the faucet's cell, and its y and z fall inside the faucet's
// selection box. The sideways range is even about zero, while the z range runs to one side only,
// so the water leans that way as it falls.
const dwellkit_common::StreamDef FAUCET_STREAM{.outlet = {0, -0.19, 0.13},
                                               .velocity_x = {-0.05, 0.05},
                                               .velocity_y = -0.3,
                                               .velocity_z = {-0.1, 0},
                                               .spread = 0,
                                               .die_on_collision = false};

// Six cabinet tiles: the counter top, the dark underside, three wooden sides and the front.
std::vector<Tile> cabinet_tiles(const dwellkit_common::Dwellkit& dk, const std::string& top,
                                const char* front) {
    return {Tile(top), dk.dark_wood, dk.plain_wood, dk.plain_wood, dk.plain_wood, Tile(front)};
}

// An empty word drops the underscore too, so "kitchen_cabinet" with "" stays "kitchen_cabinet",
// while "dwellkit_kitchen_cabinet_top" with "steel" and ".png" gives
// "dwellkit_kitchen_cabinet_top_steel.png".
std::string with_word(const std::string& base, const std::string& word, const char* tail) {
    return base + (word.empty() ? "" : "_" + word) + tail;
}

}  // namespace

// The pieces go in first, so the recipes and aliases that name them come after their nodes exist.
void DwellkitKitchen::load() {
    register_refrigerators();
    register_dishwashers();
    register_cabinets();
    register_sink_and_faucet();
    register_small_pieces();
    register_cookers();
    register_recipes();
    register_aliases();
}

void DwellkitKitchen::register_refrigerators() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    for (const auto& [colour, description] : {std::pair{"steel", "Refrigerator (stainless steel)"},
                                              std::pair{"white", "Refrigerator"}}) {
        // A std::string is needed here, since the name pieces below could not be joined with + as
        // bare character pointers.
        const std::string word = colour;
        FurnitureDef d;
        d.description = S(description);
        d.mesh = "dwellkit_refrigerator.obj";
        d.tiles = {Tile("dwellkit_refrigerator_" + word + ".png")};
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_stone_defaults();
        // Two cells high, and the collision box copies it, so the upper half blocks players as
        // well as the lower.
        d.selection_box = dk.nodebox.slab_y(2);
        d.collision_box = d.selection_box;
        // The piece claims the cell above. The tests expect a placing to fail when that cell is
        // taken, and expect it still to read as air after a placing that works.
        d.expand = dwellkit_common::Expand{.top = "placeholder"};
        d.on_rotate = &screwdriver::Screwdriver::rotate_simple;
        // One lockable definition also yields the node with "_locked" after its name, which the
        // aliases and tests rely on.
        d.inventory = InventoryDef{.size = 50, .lockable = true};
        // Both colours share this text, so the steel one also shows plain "Refrigerator", and the
        // owner is added to that on the locked one.
        d.infotext = S("Refrigerator");
        dk.register_("refrigerator_" + word, d);
    }
}

void DwellkitKitchen::register_dishwashers() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    FurnitureDef d;
    d.description = S("Dishwasher");
    d.tiles = DISHWASHER_TILES;
    d.groups = {{"snappy", 3}};
    d.sounds = default_::node_sound_stone_defaults();
    // A thin floor, a thin upright plate at one side, a low body and a taller inner block. The
    // inner block ends at 0.4375, one sixteenth below the top of the cell, so this model has no
    // full-height counter.
    d.node_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5},
                                             {-0.5, -0.5, -0.5, 0.5, 0.5, -0.4375},
                                             {-0.5, -0.5, -0.5, 0.5, 0.1875, 0.1875},
                                             {-0.4375, -0.5, -0.5, 0.4375, 0.4375, 0.4375}});
    // The selection box is the whole cell although the shape is lower and narrower.
    d.selection_box = dk.nodebox.slab_y(1);
    dk.register_("dishwasher", d);

    // The versions with a counter set no node box or selection box, so they keep the defaults of
    // the definition instead of the cut-down shape above.
    for (const char* material : DISHWASHER_TOPS) {
        const std::string word = material;
        FurnitureDef top;
        top.description = S("Dishwasher (@1)", {S(material)});
        top.tiles = DISHWASHER_TILES;
        // The first tile is the top face. The list was copied in the line before, so the shared
        // tiles stay as they are for the next material.
        top.tiles.front() = Tile("dwellkit_kitchen_cabinet_top_" + word + ".png");
        top.groups = {{"snappy", 3}};
        top.sounds = default_::node_sound_stone_defaults();
        dk.register_("dishwasher_" + word, top);
    }
}

void DwellkitKitchen::register_cabinets() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // Fills in what every box-shaped cabinet shares; the caller adds a node box afterwards if the
    // piece is not a full cell. The sink cabinet is built by itself because it has a mesh, its own
    // text and fewer slots.
    const auto cabinet = [&](std::string description, std::vector<Tile> tiles, int slots) {
        FurnitureDef d;
        d.description = std::move(description);
        d.tiles = std::move(tiles);
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        d.inventory = InventoryDef{.size = slots, .lockable = true};
        d.infotext = S("Kitchen Cabinet");
        return d;
    };
    // The empty word gives "kitchen_cabinet" with the plain description; "marble" gives
    // "kitchen_cabinet_marble" and "Kitchen Cabinet (marble top)". All four hold 24 slots.
    for (const char* material : CABINET_TOPS) {
        const std::string word = material;
        const std::string top = with_word("dwellkit_kitchen_cabinet_top", word, ".png");
        const std::string description =
            word.empty() ? S("Kitchen Cabinet") : S("Kitchen Cabinet (@1 top)", {S(material)});
        dk.register_(
            with_word("kitchen_cabinet", word, ""),
            cabinet(description, cabinet_tiles(dk, top, "dwellkit_kitchen_cabinet_front.png"), 24));
    }

    FurnitureDef half = cabinet(S("Half-height Kitchen Cabinet (on ceiling)"),
                                cabinet_tiles(dk, "dwellkit_kitchen_cabinet_top.png",
                                              "dwellkit_kitchen_cabinet_half_front.png"),
                                12);
    // Height 0.5 raised by 0.5 gives a box from y 0 to y 0.5, the upper half of the cell.
    half.node_box = dk.nodebox.slab_y(0.5, 0.5);
    half.selection_box = half.node_box;
    dk.register_("kitchen_cabinet_half", half);
}

void DwellkitKitchen::register_sink_and_faucet() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // The handlers below keep references to this world and to dk after the method returns, so both
    // objects must live as long as the registered nodes are in use.
    World& w = server().world();
    Tile metal("dwellkit_generic_metal.png");
    metal.color = dk.color_med_grey;

    FurnitureDef sink;
    sink.description = S("Kitchen Cabinet with sink");
    sink.mesh = "dwellkit_kitchen_cabinet_with_sink.obj";
    sink.tiles = {dk.plain_wood, Tile("dwellkit_kitchen_cabinet_front.png"), metal};
    sink.groups = {{"snappy", 3}};
    sink.sounds = default_::node_sound_wood_defaults();
    // This number is both the height of the cabinet's body and the distance of the basin's walls
    // from the middle. At 0.375 the basin is 0.75 wide and 0.125 deep.
    const double rim = 6.0 / 16;
    // The first box is the body up to the rim; the other four are bars around the edge that leave
    // the middle open. The last two stop at the rim on both z ends, so they meet the first two
    // without overlapping.
    sink.node_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.5, 0.5, rim, 0.5},
                                                {-0.5, rim, -0.5, 0.5, 0.5, -rim},
                                                {-0.5, rim, rim, 0.5, 0.5, 0.5},
                                                {-0.5, rim, -rim, -rim, 0.5, rim},
                                                {rim, rim, -rim, 0.5, 0.5, rim}});
    sink.inventory = InventoryDef{.size = 16, .lockable = true};
    sink.infotext = S("Under-sink cabinet");
    // Whatever stands above: the water has nothing to run into any more.
    sink.on_destruct = [&dk](Pos pos) { dk.stop_particle_spawner(pos.above()); };
    // The removal handler belongs to the locked node too: the tests dig one of each and expect the
    // water above both to stop.
    dk.register_("kitchen_cabinet_with_sink", sink);

    FurnitureDef faucet;
    faucet.description = S("Kitchen Faucet");
    faucet.mesh = "dwellkit_kitchen_faucet.obj";
    faucet.tiles = {metal};
    faucet.groups = {{"snappy", 3}};
    // Players can walk through the faucet, but the selection box below still lets them point at it
    // and click.
    faucet.walkable = false;
    faucet.selection_box =
        NodeboxMakers::fixed_shape({{-2.0 / 16, -0.5, 1.0 / 16, 2.0 / 16, -1.0 / 16, 0.5}});
    // The cell below is read afresh on each click, so a sink added or swapped later counts at the
    // next click.
    faucet.on_rightclick = [&dk, &w](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                                     const PointedThing&) -> std::optional<ItemStack> {
        // A cell that is not loaded reads as "ignore", which matches no catcher, so the click does
        // nothing.
        const std::string below = w.get_node(pos.below()).name;
        for (const char* kind : FAUCET_CATCHERS)
            if (below == kind) {
                // The same call serves for on and off: the tests see a second click stop the water
                // and its sound. The node is handed over along with the position.
                dk.start_particle_spawner(pos, node, FAUCET_STREAM, "dwellkit_faucet");
                break;
            }
        // No stack is returned, which leaves the player's held items unchanged.
        return std::nullopt;
    };
    // Stops the faucet's own spawner, which is kept under the faucet's position; the sink's
    // handler reaches the same one through the cell above it.
    faucet.on_destruct = [&dk](Pos pos) { dk.stop_particle_spawner(pos); };
    faucet.on_rotate = &screwdriver::Screwdriver::disallow;
    dk.register_("kitchen_faucet", faucet);
}

void DwellkitKitchen::register_small_pieces() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();

    FurnitureDef pans;
    pans.description = S("Copper pans");
    pans.mesh = "dwellkit_copper_pans.obj";
    pans.tiles = {Tile("dwellkit_copper_pans.png")};
    pans.groups = {{"snappy", 3}};
    pans.walkable = false;
    pans.selection_box = NodeboxMakers::fixed_shape({{-0.375, -0.5, -0.5, 0.375, -0.3125, 0.3125}});
    // Placing goes through the rotating routine, so the pans get their facing from the surface
    // clicked as well as from the player's look.
    pans.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return s.routines().rotate_node(std::move(stack), placer, pt);
    };
    dk.register_("copper_pans", pans);

    FurnitureDef towel;
    towel.description = S("Paper towels");
    towel.mesh = "dwellkit_paper_towel.obj";
    towel.tiles = {Tile("dwellkit_paper_towel.png")};
    towel.groups = {{"snappy", 3}};
    towel.walkable = false;
    // The roll sits high in the cell and towards one z side, matching a holder fixed to a wall.
    towel.selection_box =
        NodeboxMakers::fixed_shape({{-0.4375, 0.125, 0.0625, 0.4375, 0.4375, 0.5}});
    dk.register_("paper_towel", towel);
}

void DwellkitKitchen::register_cookers() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // The image pattern is passed on as it is, with both %s still open for register_furnace.
    for (const auto& [name, description, format] :
         {std::tuple{"oven", "Oven", "dwellkit_oven_%s%s.png"},
          std::tuple{"oven_steel", "Oven (stainless steel)", "dwellkit_oven_steel_%s%s.png"}}) {
        dwellkit_common::FurnaceDef d;
        d.description = S(description);
        d.tile_format = format;
        d.output_slots = 4;
        // Four slots at two to a row make two rows of output; the microwave's two slots make one.
        d.output_width = 2;
        d.cook_speed = 1.25;
        dk.register_furnace(name, d);
    }

    // Top, bottom, right, left, back and front: one image turned for the four plain faces.
    const std::string top = "dwellkit_microwave_top.png";
    // Five faces only, so that the front added to each list below lands in sixth place. The idle
    // and the running list then differ in nothing but that last image.
    const std::vector<Tile> sides = {Tile(top), Tile(top + "^[transformR180"),
                                     Tile(top + "^[transformR270"), Tile(top + "^[transformR90"),
                                     Tile(top + "^[transformR180")};
    dwellkit_common::FurnaceDef micro;
    micro.description = S("Microwave Oven");
    micro.tiles = sides;
    micro.tiles.emplace_back("dwellkit_microwave_front.png");
    micro.tiles_active = sides;
    micro.tiles_active.emplace_back("dwellkit_microwave_front_active.png");
    micro.output_slots = 2;
    micro.output_width = 2;
    micro.cook_speed = 1.5;
    // The box is set through this hook, and the tests find it on both the idle and the running
    // node, so the microwave does not grow to a full cell when it starts. It is 0.625 high and
    // 0.625 deep.
    micro.extra_nodedef_fields = [](FurnitureDef& d) {
        d.node_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.125, 0.5, 0.125, 0.5}});
    };
    dk.register_furnace("microwave_oven", micro);
}

}  // namespace tessera::dwellkit_kitchen
