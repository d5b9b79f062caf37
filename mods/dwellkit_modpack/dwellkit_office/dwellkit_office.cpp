/*
 * Adds a filing cabinet, a desk, a desk globe and a wall calendar to the game, with a recipe for
 * each. The registration steps fill in furniture definitions and hand them to the shared Dwellkit
 * package, which registers the blocks. The calendar is the one piece with behaviour of its own
 * here: the same text function serves its initial label and each right-click, so the two always
 * have the same form.
 */
#include "mods/dwellkit_modpack/dwellkit_office/dwellkit_office.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/core/local_time.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_office {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::InventoryDef;
using dwellkit_common::NodeboxMakers;

}  // namespace

void DwellkitOffice::load() {
    register_storage();
    register_globe_and_calendar();
    register_recipes();
    // The desk's second cell was once a block kind of its own.
    server().registry().register_alias("dwellkit:desk_r", "air");
}

// Turns a count of seconds into the label: the translated hint, a line break, then the local date
// as year, month and day. The time is passed in, so the caller chooses the clock.
std::string DwellkitOffice::calendar_text(int64_t wall_seconds) const {
    return S("Date (right-click to update):\n@1", {format_local_time(wall_seconds, "%Y-%m-%d")});
}

void DwellkitOffice::register_storage() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();

    FurnitureDef cabinet;
    cabinet.description = S("Filing cabinet");
    cabinet.mesh = "dwellkit_filing_cabinet.obj";
    cabinet.tiles = {dk.plain_wood, Tile("dwellkit_filing_cabinet_front.png"),
                     Tile("dwellkit_filing_cabinet_bottom.png")};
    cabinet.groups = {{"snappy", 3}};
    cabinet.sounds = default_::node_sound_wood_defaults();
    cabinet.infotext = S("Filing cabinet");
    cabinet.inventory = InventoryDef{.size = 16, .lockable = true};
    dk.register_("filing_cabinet", cabinet);

    FurnitureDef desk;
    desk.description = S("Desk");
    desk.mesh = "dwellkit_desk.obj";
    desk.tiles = {dk.plain_wood};
    // Reaches to x = 1.5 instead of 0.5, so the box covers the desk's own cell and the one to its
    // right, which the expand entry below fills with a placeholder. The two settings must agree.
    desk.selection_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.5, 1.5, 0.5, 0.5}});
    desk.collision_box = desk.selection_box;
    desk.groups = {{"snappy", 3}};
    desk.sounds = default_::node_sound_wood_defaults();
    desk.expand = dwellkit_common::Expand{.right = "placeholder"};
    desk.inventory = InventoryDef{.size = 24, .lockable = true};
    dk.register_("desk", desk);
}

void DwellkitOffice::register_globe_and_calendar() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();

    FurnitureDef globe;
    globe.description = S("Desk globe");
    globe.mesh = "dwellkit_desk_globe.obj";
    globe.tiles = {Tile("dwellkit_desk_globe.png")};
    globe.selection_box = NodeboxMakers::fixed_shape({{-0.4, -0.5, -0.3, 0.3, 0.3, 0.3}});
    globe.collision_box = globe.selection_box;
    globe.walkable = false;
    globe.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    globe.sounds = default_::node_sound_wood_defaults();
    dk.register_("desk_globe", globe);

    constexpr double u = 1.0 / 16;
    FurnitureDef cal;
    cal.description = S("Calendar");
    cal.mesh = "dwellkit_calendar.obj";
    cal.tiles = {Tile("dwellkit_calendar.png")};
    cal.inventory_image = "dwellkit_calendar_inv.png";
    cal.wield_image = cal.inventory_image;
    cal.paramtype2 = "wallmounted";
    cal.walkable = false;
    // One box each for ceiling, floor and side wall. All describe the same sheet, 3/16 thick, 8/16
    // wide and 13/16 long, turned to lie against its surface: y from 5/16 to 8/16 under a ceiling,
    // x from -8/16 to -5/16 on a wall.
    cal.selection_box =
        NodeboxMakers::wallmounted_shape({-4 * u, 5 * u, -8 * u, 4 * u, 8 * u, 5 * u},
                                         {-4 * u, -8 * u, -8 * u, 4 * u, -5 * u, 5 * u},
                                         {-8 * u, -8 * u, -4 * u, -5 * u, 5 * u, 4 * u});
    cal.groups = {{"choppy", 2}, {"attached_node", 1}};
    cal.sounds = default_::node_sound_defaults();
    // Every calendar made during this run first shows the day the server started.
    cal.infotext = calendar_text(server().clocks().wall_seconds);
    Server& s = server();
    // Writes today's label into the metadata of the clicked position, so other calendars keep
    // their old date, and this one keeps the new date until the next click. The server is captured
    // by reference and must outlive the kind.
    cal.on_rightclick = [this, &s](Pos pos, const Node&, const ObjectRef&, ItemStack stack,
                                   const PointedThing&) -> std::optional<ItemStack> {
        s.world().get_meta(pos).set_string("infotext", calendar_text(s.clocks().wall_seconds));
        // Handing the stack back unchanged means that the click uses up nothing the player holds.
        return stack;
    };
    dk.register_("calendar", cal);
}

void DwellkitOffice::register_recipes() {
    Crafting& c = server().crafting();
    const std::string w = "group:wood", st = "group:stick", slab = "stairs:slab_wood";
    const std::string drawer = "dwellkit:drawer_small", sheet = "vuviv_irozudedo:plastic_sheet";
    // The empty string is a cell that must stay free, the knee space between the drawer column and
    // the right leg. The desk thus takes three slabs, two drawers and three wood.
    c.register_shaped("dwellkit:desk", {{slab, slab, slab}, {drawer, w, w}, {drawer, "", w}});
    c.register_shaped("dwellkit:filing_cabinet", {{"", w, ""}, {w, drawer, w}, {"", w, ""}});
    c.register_shaped("dwellkit:calendar",
                      {{"", "dye:red", ""}, {"", "dye:black", ""}, {"", "default:paper", ""}});
    c.register_shaped("dwellkit:desk_globe",
                      {{st, sheet, "dye:green"}, {st, sheet, sheet}, {st, slab, "dye:blue"}});
}

}  // namespace tessera::dwellkit_office
