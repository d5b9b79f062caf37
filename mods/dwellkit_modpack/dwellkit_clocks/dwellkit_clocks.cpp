/*
 * Registers the clocks with the shared Dwellkit package, then adds two aliases and the recipes.
 * The four small clocks differ just in data, so a table and one loop turn them into FurnitureDefs;
 * the grandfather clock is filled in by hand because it also needs a collision box, a rotation
 * rule and a claim on the cell above. load() runs all of this in order and ends with
 * register_recipes(), whose outputs are the names registered before it.
 */
#include "mods/dwellkit_modpack/dwellkit_clocks/dwellkit_clocks.h"

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_clocks {

namespace {

// Box edges are counted in 32nds or 16ths of a cell from its centre, so -16 * S32 is -0.5, the
// cell's floor.
constexpr double S32 = 1.0 / 32, S16 = 1.0 / 16;

struct ClockRow {
    const char* name;  // after "dwellkit:"
    const char* description;
    const char* mesh;  // nullptr: the box
    // A box row lists six faces: top, bottom, two sides, back, front. The mesh rows list three.
    std::vector<Tile> tiles;
    Box shape;  // the box, or the selection box of a mesh
    const char* inventory_image;
};

}  // namespace

void DwellkitClocks::load() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;
    // Half a cell wide and high and a sixteenth deep, flush with the back face (z 0.4375 to 0.5);
    // both analog rows share it.
    const Box analog{-0.25, -0.25, 0.4375, 0.25, 0.25, 0.5};
    // clang-format off
    const ClockRow rows[] = {
        {"analog_clock_plastic", "Plastic analog clock", "dwellkit_analog_clock.obj",
         {"dwellkit_analog_clock_face.png", "dwellkit_generic_plastic.png", "dwellkit_analog_clock_back.png"},
         analog, "dwellkit_analog_clock_plastic_inv.png"},
        {"analog_clock_wood", "Wooden analog clock", "dwellkit_analog_clock.obj",
         {"dwellkit_analog_clock_face.png", "default_wood.png", "dwellkit_analog_clock_back.png"},
         analog, "dwellkit_analog_clock_wood_inv.png"},
        {"digital_clock", "Digital clock", nullptr,
         {"dwellkit_digital_clock_edges.png", "dwellkit_digital_clock_edges.png", "dwellkit_digital_clock_edges.png",
          "dwellkit_digital_clock_edges.png", "dwellkit_digital_clock_back.png", "dwellkit_digital_clock_front.png"},
         {-0.28125, -0.25, 0.4375, 0.3125, 0.25, 0.5}, "dwellkit_digital_clock_inv.png"},
        {"alarm_clock", "Alarm clock", nullptr,
         {"dwellkit_alarm_clock_top.png", "dwellkit_alarm_clock_bottom.png", "dwellkit_alarm_clock_sides.png",
          "dwellkit_alarm_clock_sides.png^[transformFX", "dwellkit_alarm_clock_back.png", "dwellkit_alarm_clock_front.png"},
         {-9 * S32, -16 * S32, 7 * S32, 10 * S32, -5 * S32, 16 * S32}, "dwellkit_alarm_clock_inv.png"},
    };
    // clang-format on
    for (const ClockRow& row : rows) {
        // A fresh definition for each row keeps a mesh or box set by one row from carrying over
        // into the next.
        dwellkit_common::FurnitureDef def;
        def.description = S(row.description);
        def.tiles = row.tiles;
        // With a mesh the row's shape just marks what can be pointed at; without one the same
        // shape becomes the drawn box.
        if (row.mesh) {
            def.mesh = row.mesh;
            def.selection_box = fixed({row.shape});
        } else {
            def.node_box = fixed({row.shape});
        }
        def.inventory_image = row.inventory_image;
        def.walkable = false;
        def.groups = {{"snappy", 3}};
        def.sounds = default_::node_sound_wood_defaults();
        dk.register_(row.name, def);
    }

    dwellkit_common::FurnitureDef clock;
    clock.description = S("Grandfather Clock");
    clock.mesh = "dwellkit_grandfather_clock.obj";
    clock.tiles = {"default_glass.png", "dwellkit_grandfather_clock_face.png", dk.lux_wood,
                   "dwellkit_grandfather_clock_face_edge.png", "dwellkit_generic_metal_brass.png"};
    clock.inventory_image = "dwellkit_grandfather_clock_inv.png";
    // 24 * S16 is 1.5, so the box runs from the floor at -0.5 to the top of the cell above, two
    // cells in all.
    clock.selection_box = fixed({{-7 * S16, -8 * S16, -7 * S16, 7 * S16, 24 * S16, 7 * S16}});
    // Copied after the selection box is set. The upper cell holds air, so this box alone makes the
    // clock's upper half solid.
    clock.collision_box = clock.selection_box;
    clock.groups = {{"snappy", 3}};
    clock.sounds = default_::node_sound_wood_defaults();
    // Answers mode 1 with the default turn and refuses mode 2, as the clock test pins down.
    clock.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    // Placing then needs the cell above to be free, yet no node is set there: that cell stays air.
    clock.expand = dwellkit_common::Expand{.top = "placeholder"};
    dk.register_("grandfather_clock", clock);

    Registry& reg = server().registry();
    // The bottom name stands for the whole clock and the top name for air, because one node
    // already reaches through both cells; mapping the two names to the clock would stack one on
    // another.
    reg.register_alias("dwellkit:grandfather_clock_bottom", "dwellkit:grandfather_clock");
    reg.register_alias("dwellkit:grandfather_clock_top", "air");

    register_recipes();
}

void DwellkitClocks::register_recipes() {
    Crafting& c = server().crafting();
    const std::string plastic = "vuviv_irozudedo:plastic_sheet", ic = "vuviv_irozudedo:ic",
                      crystal = "vuviv_irozudedo:energy_crystal_simple",
                      driver = "dwellkit:speaker_driver", stick = "group:stick",
                      black = "dye:black", slab = "building_blocks:slab_hardwood",
                      brass = "vuviv_irozudedo:brass_ingot";
    // clang-format off
    c.register_shaped("dwellkit:analog_clock_plastic 2", {{plastic, black, plastic}, {plastic, ic, plastic}, {plastic, black, plastic}});
    // The plastic clock's pattern with sticks in place of sheets; the number after the item name
    // is the yield, two clocks for one chip.
    c.register_shaped("dwellkit:analog_clock_wood 2",    {{stick, black, stick}, {stick, ic, stick}, {stick, black, stick}});
    c.register_shaped("dwellkit:digital_clock 2",        {{plastic, "default:paper", plastic}, {plastic, ic, plastic}, {plastic, crystal, plastic}});
    // Uses up one digital clock, so a single digital batch of two is enough for two alarm clocks.
    c.register_shaped("dwellkit:alarm_clock",            {{plastic, driver, plastic}, {plastic, "dwellkit:digital_clock", plastic}, {plastic, crystal, plastic}});
    // The wooden analog clock serves as the face, above two brass ingots and between six slabs;
    // the test crafts this same grid.
    c.register_shaped("dwellkit:grandfather_clock",      {{slab, "dwellkit:analog_clock_wood", slab}, {slab, brass, slab}, {slab, brass, slab}});
    // clang-format on
}

}  // namespace tessera::dwellkit_clocks
