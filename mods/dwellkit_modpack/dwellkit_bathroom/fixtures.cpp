// The pieces that do something: the medicine cabinet opening on a punch, the toilet's lid and
// flush, and the taps and shower head whose streams run over something that catches water.
#include <initializer_list>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_bathroom/dwellkit_bathroom.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_bathroom {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::StreamDef;

// Box corners are in cell units measured from the cell's centre, so -0.5 to 0.5 spans one whole
// cell.
NodeBox fixed(std::vector<Box> boxes) {
    NodeBox nb;
    nb.type = "fixed";
    nb.fixed = std::move(boxes);
    return nb;
}

// A cell with no metadata counts as empty, so a missing record never blocks a dig. Only the "main"
// list is looked at.
bool main_is_empty(const World& w, Pos pos) {
    const NodeMeta* meta = w.find_meta(pos);
    return !meta || meta->inventory().is_empty("main");
}

// A fixture's right-click: the stream toggles while `support` (relative to the fixture)
// holds one of `catchers`; an unloaded cell there does nothing.
struct WaterRule {
    // Added to the fixture's own position: {0, -1, 0} is the cell directly below, while {0, -2, 0}
    // leaves one cell between fixture and support.
    Pos support;
    // Full node names compared for equality, not groups, so a new sink or tub variant catches
    // water only once its own name is listed.
    std::vector<std::string> catchers;
    StreamDef stream;
    std::string sound;
};

}  // namespace

void DwellkitBathroom::register_cabinet_and_toilet() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    World& w = server().world();
    Tile metal("dwellkit_generic_metal.png");
    metal.color = dk.color_med_grey;

    // Both states keep the same metadata (a swap), so the stored screen shows in either.
    const auto swap_to = [&w](const char* other) {
        // `other` is captured as a bare pointer, so callers must pass something that outlives the
        // registered node, such as the string literals used here. Passing param1 and param2
        // through keeps the cabinet on its wall side: one with param2 3 opens and closes with
        // param2 3.
        return [&w, other](Pos pos, const Node& node, const ObjectRef&, const PointedThing&) {
            w.swap_node(pos, Node{other, node.param1, node.param2});
        };
    };
    FurnitureDef cabinet;
    cabinet.description = S("Medicine cabinet");
    cabinet.mesh = "dwellkit_medicine_cabinet.obj";
    cabinet.tiles = {dk.plain_wood, Tile("dwellkit_medicine_cabinet_mirror.png")};
    cabinet.inventory_image = "dwellkit_medicine_cabinet_inv.png";
    cabinet.groups = {{"snappy", 3}};
    cabinet.sounds = default_::node_sound_wood_defaults();
    cabinet.walkable = false;
    cabinet.selection_box = fixed({{-0.3125, -0.1875, 0.3125, 0.3125, 0.5, 0.5}});
    // Only the closed state declares the six slots. The open state relies on the "main" list that
    // the swap leaves in the cell's metadata.
    cabinet.inventory = dwellkit_common::InventoryDef{.size = 6};
    cabinet.infotext = S("Medicine cabinet");
    cabinet.on_punch = swap_to("dwellkit:medicine_cabinet_open");
    dk.register_("medicine_cabinet", cabinet);

    FurnitureDef open;
    open.mesh = "dwellkit_medicine_cabinet_open.obj";
    open.tiles = cabinet.tiles;
    open.groups = {{"snappy", 3}, {"not_in_creative_inventory", 1}};
    open.walkable = false;
    open.selection_box = fixed({{-0.3125, -0.1875, -0.25, 0.3125, 0.5, 0.5}});
    // Digging the open state yields the closed cabinet, so the open form does not end up as an
    // item in the digger's inventory.
    open.drop = DropSpec::item("dwellkit:medicine_cabinet");
    // The open state has no InventoryDef, so it needs a dig guard of its own; without one, digging
    // an open cabinet would destroy what is stored in it.
    open.can_dig = [&w](Pos pos, const ObjectRef&) { return main_is_empty(w, pos); };
    open.on_punch = swap_to("dwellkit:medicine_cabinet");
    dk.register_("medicine_cabinet_open", open);

    FurnitureDef toilet;
    toilet.description = S("Toilet");
    toilet.mesh = "dwellkit_toilet.obj";
    toilet.tiles = {Tile("dwellkit_marble.png"), metal};
    toilet.groups = {{"cracky", 3}};
    toilet.sounds = default_::node_sound_stone_defaults();
    toilet.selection_box = fixed({{-0.25, -0.5, -0.5, 0.25, 0.375, 0.5}});
    toilet.collision_box = toilet.selection_box;
    // Copied before any right-click handler is set, so both states share tiles, sounds and boxes,
    // and each then gets its own handler. Changes meant for both states belong above this line.
    FurnitureDef toilet_open = toilet;
    toilet_open.description.clear();
    toilet_open.mesh = "dwellkit_toilet_open.obj";
    // Added to the copied groups, so the open toilet keeps "cracky" 3 and the closed one stays in
    // the creative inventory.
    toilet_open.groups["not_in_creative_inventory"] = 1;
    toilet_open.drop = DropSpec::item("dwellkit:toilet");

    // A new block each way, not a swap: the toilet keeps no metadata.
    toilet.on_rightclick = [&w](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                                const PointedThing&) -> std::optional<ItemStack> {
        // Carrying param2 over keeps the facing: a toilet with param2 2 opens with param2 2.
        // Opening plays no sound; only the closing handler below does.
        w.set_node(pos, Node{"dwellkit:toilet_open", 0, node.param2});
        return std::nullopt;
    };
    toilet_open.on_rightclick = [this, &w](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                                           const PointedThing&) -> std::optional<ItemStack> {
        w.set_node(pos, Node{"dwellkit:toilet", 0, node.param2});
        SoundParams sp;
        sp.pos = Vec3(pos);
        sp.gain = 1;
        // The flush is tied to the toilet's position and carries five cells.
        sp.max_hear_distance = 5;
        server().sounds().play(SimpleSound{.name = "dwellkit_toilet_flush"}, sp, true);
        return std::nullopt;
    };
    dk.register_("toilet", toilet);
    dk.register_("toilet_open", toilet_open);
}

void DwellkitBathroom::register_water_fixtures() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    World& w = server().world();
    Tile metal("dwellkit_generic_metal.png");
    metal.color = dk.color_med_grey;

    // The rule is captured by value, so each fixture's handler owns its copy after this function
    // returns. `dk` and `w` are captured by reference and must outlive the registered nodes.
    const auto rightclick = [&dk, &w](WaterRule rule) {
        return [&dk, &w, rule](Pos pos, const Node& node, const ObjectRef&, ItemStack,
                               const PointedThing&) -> std::optional<ItemStack> {
            const std::string below = w.get_node(pos + rule.support).name;
            for (const std::string& kind : rule.catchers)
                if (below == kind) {
                    // The same call starts and stops the stream, so the break matters: a name
                    // listed twice would otherwise switch it on and straight off again. Because
                    // the call is made only over a catcher, a right-click cannot stop a stream
                    // whose support has already gone; that is left to the on_destruct callbacks.
                    dk.start_particle_spawner(pos, node, rule.stream, rule.sound);
                    break;
                }
            return std::nullopt;
        };
    };
    // Taps at y = 1 look at y = 0. The bathtubs are not listed, so taps set directly above one
    // stay dry.
    const WaterRule taps_rule{Pos{0, -1, 0},
                              {"dwellkit:shower_tray", "dwellkit:sink",
                               "dwellkit:kitchen_cabinet_with_sink",
                               "dwellkit:kitchen_cabinet_with_sink_locked"},
                              StreamDef{.outlet = {0, -0.44, 0.28},
                                        .velocity_x = {-0.1, 0.1},
                                        .velocity_y = -0.3,
                                        .velocity_z = {-0.1, 0},
                                        .spread = 0,
                                        .die_on_collision = true},
                              "dwellkit_faucet"};
    // A shower head at y = 2 looks at y = 0 and ignores whatever is at y = 1, so taps can share
    // the column above one tray. A plain sink is not a catcher here.
    const WaterRule shower_rule{Pos{0, -2, 0},
                                {"dwellkit:shower_tray", "dwellkit:bathtub_clawfoot_brass_taps",
                                 "dwellkit:bathtub_clawfoot_chrome_taps"},
                                StreamDef{.outlet = {0, -0.42, 0.1},
                                          .velocity_x = {-0.15, 0.15},
                                          .velocity_y = -2,
                                          .velocity_z = {-0.3, 0.1},
                                          .spread = 0.12,
                                          .die_on_collision = false},
                                "dwellkit_shower"};
    // Removing the fixture has to end its stream, since nothing would be left in that cell to
    // right-click.
    const auto stop_own = [&dk](Pos pos) { dk.stop_particle_spawner(pos); };

    // Both tuples must have the same type for the braced list to be deduced, which is why the
    // brass tint is wrapped in std::string.
    for (const auto& [suffix, description, tint] :
         {std::tuple{"", "Bathroom taps/faucet", dk.color_med_grey},
          std::tuple{"_brass", "Bathroom taps/faucet (brass)", std::string("#c8a000")}}) {
        Tile taps_metal("dwellkit_generic_metal.png");
        taps_metal.color = tint;
        FurnitureDef taps;
        taps.description = S(description);
        taps.mesh = "dwellkit_taps.obj";
        taps.tiles = {taps_metal};
        taps.groups = {{"cracky", 3}};
        taps.sounds = default_::node_sound_stone_defaults();
        taps.walkable = false;
        taps.selection_box = fixed({{-0.25, -0.5, 0.125, 0.25, -0.125, 0.5}});
        taps.on_rightclick = rightclick(taps_rule);
        taps.on_destruct = stop_own;
        // The screwdriver is refused, so the fixture keeps the facing that was handed over when
        // its stream started.
        taps.on_rotate = &screwdriver::Screwdriver::disallow;
        // The empty suffix gives "dwellkit:taps" and the other "dwellkit:taps_brass".
        dk.register_(std::string("taps") + suffix, taps);
    }

    FurnitureDef tray;
    tray.description = S("Shower Tray");
    tray.tiles = {Tile("dwellkit_marble.png"), Tile("dwellkit_marble.png^dwellkit_shower_drain.png")};
    tray.groups = {{"cracky", 2}};
    tray.sounds = default_::node_sound_stone_defaults();
    // A floor 0.05 thick, from -0.5 to -0.45, with four rims rising another 0.05 to -0.4. The
    // total height of 0.1 is the figure given to slab_y below, so change the two together.
    tray.node_box = fixed({{-0.5, -0.5, -0.5, 0.5, -0.45, 0.5},
                           {-0.5, -0.45, -0.5, 0.5, -0.4, -0.45},
                           {-0.5, -0.45, 0.45, 0.5, -0.4, 0.5},
                           {-0.5, -0.45, -0.45, -0.45, -0.4, 0.45},
                           {0.45, -0.45, -0.45, 0.5, -0.4, 0.45}});
    tray.selection_box = dk.nodebox.slab_y(0.1);
    // Mirrors the support offsets of the two rules: the shower head sits two cells up and the taps
    // one. If a rule's support moves, these offsets must follow, or streams would run on after the
    // tray is gone. Both cells are stopped without checking what stands in them.
    tray.on_destruct = [&dk](Pos pos) {
        dk.stop_particle_spawner(pos + Pos{0, 2, 0});
        dk.stop_particle_spawner(pos.above());
    };
    dk.register_("shower_tray", tray);

    FurnitureDef head;
    head.description = S("Shower Head");
    head.mesh = "dwellkit_shower_head.obj";
    head.tiles = {metal};
    head.groups = {{"snappy", 3}};
    head.walkable = false;
    head.selection_box = fixed({{-0.2, -0.5, -0.1, 0.2, -0.25, 0.5}});
    head.on_rightclick = rightclick(shower_rule);
    head.on_destruct = stop_own;
    head.on_rotate = &screwdriver::Screwdriver::disallow;
    dk.register_("shower_head", head);
}

}  // namespace tessera::dwellkit_bathroom
