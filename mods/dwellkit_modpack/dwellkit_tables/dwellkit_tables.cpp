/*
 * Registers the table tops, table legs, end table and coffee table, with their recipes and the
 * conversion of older tops. The constructor builds the lists of old top names, and load() then
 * registers the blocks, the recipes and the periodic actions, which take their names from those
 * lists. Placing a top goes through the server's rotate-and-place routine, and converted tops are
 * given orientation bytes of the same kind. The coffee table is a single block drawn two cells
 * long, so its placement callback tests the neighbouring cell and either turns the block or
 * removes it.
 */
#include "mods/dwellkit_modpack/dwellkit_tables/dwellkit_tables.h"

#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_tables {

namespace {

using dwellkit_common::FurnitureDef;

// Materials and forms are combined into block names, old names, picture names and mesh names, so a
// new entry needs matching pictures, and a mesh for any form other than large.
const char* const MATERIALS[] = {"glass", "wood"};
const char* const FORMS[] = {"large", "small_square", "small_round"};

// Wraps boxes into a node box of the type that does not change with the wall a block is attached
// to.
NodeBox fixed(std::vector<Box> boxes) {
    NodeBox b;
    b.type = "fixed";
    b.fixed = std::move(boxes);
    return b;
}

// A full-width board one sixteenth of a cell thick, lying on the bottom of the cell.
const Box BOARD{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5};

// Four legs and a top; `length` 1 or 2 cells along +z.
NodeBox table_boxes(double length) {
    // Offset of the far pair of legs: 0 for one cell, 1 for two. With length 2 those legs stand at
    // z 1.3125 to 1.375 and the top ends at 1.4375, inside the next cell.
    const double far = length - 1;
    return fixed({{-0.375, -0.5, -0.375, -0.3125, -0.0625, -0.3125},
                  {0.3125, -0.5, -0.375, 0.375, -0.0625, -0.3125},
                  {-0.375, -0.5, far + 0.3125, -0.3125, -0.0625, far + 0.375},
                  {0.3125, -0.5, far + 0.3125, 0.375, -0.0625, far + 0.375},
                  {-0.4375, -0.0625, -0.4375, 0.4375, 0, far + 0.4375}});
}

}  // namespace

// Two materials and three forms give six names in each list, such as dwellkit:glass_table_large_s.
// The lists must be filled before load(), which copies them into the periodic actions.
DwellkitTables::DwellkitTables(Game& game) : Package(game) {
    for (const char* m : MATERIALS)
        for (const char* f : FORMS) {
            const std::string top = std::string("dwellkit:") + m + "_table_" + f;
            old_wall_tops.push_back(top + "_s");
            old_ceiling_tops.push_back(top + "_t");
        }
}

// Called after a part has been registered, so its line in the log means that this registration
// returned.
void DwellkitTables::loaded(const char* part) {
    // Any value of the key counts, "false" as well.
    if (server().settings().has("log_mods"))
        server().log().action(std::string("[sofakit/") + part + "] Loaded!");
}

// The tops go first because they also register the "_b" aliases that the recipes use as their
// results.
void DwellkitTables::load() {
    register_tops_and_legs();
    register_endtable();
    loaded("endtable");
    register_coffeetable();
    loaded("coffeetable");
    register_recipes();
    register_conversions();
}

void DwellkitTables::register_tops_and_legs() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    Server& s = server();
    Registry& reg = s.registry();
    for (const char* m : MATERIALS) {
        const bool glass = std::string(m) == "glass";
        const std::string word = glass ? "glass" : "wooden";
        const Tile tile(glass ? "dwellkit_glass_table.png" : "dwellkit_wood_table.png");
        for (const char* f : FORMS) {
            const std::string form = f;
            FurnitureDef d;
            // The large form is drawn from its node box and has a separate picture for the edges.
            // The two small forms are drawn from a mesh, so they need the board as an explicit
            // collision box.
            if (form == "large") {
                d.description = S(glass ? "Large glass table piece" : "Large wooden table piece");
                d.tiles = {tile, tile, Tile(std::string("dwellkit_") + m + "_table_edges.png")};
                d.node_box = fixed({BOARD});
            } else {
                const bool square = form == "small_square";
                d.description =
                    S(std::string(square ? "Small square " : "Small round ") + word + " table");
                d.mesh = std::string("dwellkit_table_") + f + ".obj";
                d.tiles = {tile};
                d.collision_box = fixed({BOARD});
            }
            d.inventory_image = std::string("dwellkit_") + m + "_table_" + f + "_inv.png";
            d.selection_box = fixed({BOARD});
            d.groups = {{"snappy", 3}};
            d.sounds = glass ? default_::node_sound_glass_defaults()
                             : default_::node_sound_wood_defaults();
            // Holds a reference to the server and nothing from the loops, whose strings are gone
            // by the time a player places a top.
            d.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
                return s.routines().rotate_node(std::move(stack), placer, pt);
            };
            const std::string name = std::string(m) + "_table_" + f;
            dk.register_(name, d);
            // The name with "_b" leads to the plain top, so both names give the same block.
            reg.register_alias("dwellkit:" + name + "_b", "dwellkit:" + name);
        }
    }
    {
        FurnitureDef d;
        d.description = S("Utility Table");
        d.tiles = {Tile("dwellkit_utility_table_top.png")};
        d.paramtype2 = "wallmounted";
        // The board follows the surface it is attached to: at the bottom on a floor, at y 0.4375
        // to 0.5 under a ceiling, and at the low x face for walls. The selection box is the same,
        // so the outline matches what is drawn.
        NodeBox b;
        b.type = "wallmounted";
        b.wall_bottom = {BOARD};
        b.wall_top = {{-0.5, 0.4375, -0.5, 0.5, 0.5, 0.5}};
        b.wall_side = {{-0.5, -0.5, -0.5, -0.4375, 0.5, 0.5}};
        d.node_box = b;
        d.selection_box = b;
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        dk.register_("utility_table_top", d);
    }
    // Shared by all three kinds of legs, which differ in name, description and picture. The one
    // picture serves as block, inventory and wielded image. Players walk through legs, so the
    // selection box is what lets them be pointed at.
    auto legs = [&](const std::string& name, std::string description, std::string image) {
        FurnitureDef d;
        d.description = std::move(description);
        d.drawtype = "plantlike";
        d.tiles = {Tile(image)};
        d.inventory_image = image;
        d.wield_image = image;
        d.walkable = false;
        d.paramtype2 = "none";
        d.selection_box = fixed({{-0.37, -0.5, -0.37, 0.37, 0.5, 0.37}});
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_wood_defaults();
        dk.register_(name, d);
    };
    // The first word goes into block and picture names and so has an underscore; the second is for
    // display, and is translated before it is put into the description.
    for (const auto& [name, word] :
         {std::pair{"brass", "brass"}, std::pair{"wrought_iron", "wrought iron"}})
        legs(std::string("table_legs_") + name, S("Table Legs (@1)", {S(word)}),
             std::string("dwellkit_table_legs_") + name + ".png");
    legs("utility_table_legs", S("Legs for Utility Table"), "dwellkit_utility_table_legs.png");
}

void DwellkitTables::register_endtable() {
    NodeDef d;
    // The leading colon allows a name outside this package's own prefix; the block is then known
    // as sofakit:endtable.
    d.name = ":sofakit:endtable";
    d.description = S("End Table");
    d.drawtype = "nodebox";
    d.tiles = std::vector<Tile>(6, Tile("sofakit_coffeetable_back.png"));
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.node_box = table_boxes(1);
    // The outer hull of the legs and top, so that the table is selected as one piece.
    d.selection_box = fixed({{-0.4375, -0.5, -0.4375, 0.4375, 0, 0.4375}});
    d.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    d.sounds = default_::node_sound_wood_defaults();
    server().registry().register_node(std::move(d));
}

void DwellkitTables::register_coffeetable() {
    NodeDef d;
    d.name = ":sofakit:coffeetable";
    d.description = S("Coffee Table");
    d.drawtype = "nodebox";
    d.tiles = std::vector<Tile>(6, Tile("sofakit_coffeetable_back.png"));
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.node_box = table_boxes(2);
    // Reaches into the second cell like the drawn table, since no block of its own stands there to
    // be pointed at.
    d.selection_box = fixed({{-0.4375, -0.5, -0.4375, 0.4375, 0, 1.4375}});
    d.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    d.sounds = default_::node_sound_wood_defaults();
    Server& s = server();
    // Runs when the block already stands in the world. Returning true keeps the item in the
    // player's stack, and returning false lets it be used up.
    d.after_place_node = [this, &s](Pos pos, const ObjectRef& placer, ItemStack&,
                                    const PointedThing&) {
        const std::string name = placer.get_player_name();
        if (s.routines().is_protected(pos, name)) return true;
        Node node = s.world().get_node(pos);
        // The free cell is to the right, while the table is drawn along its own +z. Facing 0 has
        // its right at x + 1 and becomes 1, whose length runs along +x; facing 3 wraps round to 0
        // and runs along +z.
        if (check_right(pos, node.param2, false, placer)) {
            // A quarter turn lays the second half over the tested cell.
            node.param2 = static_cast<uint8_t>((node.param2 + 1) % 4);
            s.world().set_node(pos, node);
            return false;
        }
        s.chat().send_player(name, S("No room to place the coffee table!"));
        // Takes back the block that was set before this callback. Together with the kept item this
        // undoes the placement.
        s.world().set_node(pos, Node{"air"});
        return true;
    };
    server().registry().register_node(std::move(d));
    // The table used to be stored as two blocks: the back becomes the whole table and the front
    // becomes air, which leaves the second cell empty as a newly placed table does.
    server().registry().register_alias("sofakit:coffeetable_back", "sofakit:coffeetable");
    server().registry().register_alias("sofakit:coffeetable_front", "air");
}

// The near cell is tested first and the first refusal ends the test, so one call sends at most one
// line. A facing outside 0 to 3, negative ones included, counts as 0, which also keeps the table
// index in range.
bool DwellkitTables::check_right(Pos pos, int fdir, bool long_, const ObjectRef& placer) const {
    static constexpr Pos RIGHT[4] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    if (fdir < 0 || fdir > 3) fdir = 0;
    const Pos step = RIGHT[fdir];
    const std::string name = placer.get_player_name();
    // Gives true when the cell cannot be used. Anything but air is refused without a message, and
    // protection is asked about only for air, so an occupied cell gives no line about its owner.
    auto refused = [&](Pos cell, const char* owned) {
        if (server().world().get_node(cell).name != "air") return true;
        if (server().routines().is_protected(cell, name)) {
            server().chat().send_player(name, S(owned));
            return true;
        }
        return false;
    };
    // With two cells to test, the near one may be the middle of the furniture, hence the wider
    // wording.
    if (refused(pos + step, long_ ? "Someone else owns the spot where the middle or far end goes!"
                                  : "Someone else owns the spot where the other end goes!"))
        return false;
    if (long_ && refused(pos + step + step, "Someone else owns the spot where the other end goes!"))
        return false;
    return true;
}

void DwellkitTables::register_recipes() {
    Crafting& c = server().crafting();
    const std::string gl = "default:glass", gw = "group:wood", st = "group:stick",
                      sl = "stairs:slab_wood";
    // Five pieces of material make 15 small round tops, three for each piece. Small round to small
    // square and small square to large are both two for two, so changing the form costs nothing.
    for (const auto& [m, x] : {std::pair{"glass", gl}, std::pair{"wood", gw}}) {
        const std::string p = std::string("dwellkit:") + m + "_table_";
        c.register_shaped(p + "small_round_b 15", {{"", x, ""}, {x, x, x}, {"", x, ""}});
        c.register_shaped(p + "small_square_b 2", {{p + "small_round", p + "small_round"}});
        c.register_shaped(p + "large_b 2", {{p + "small_square", p + "small_square"}});
        const std::string back =
            std::string(m) == "glass" ? "vessels:glass_fragments" : "default:stick 4";
        // Three tops of one form, the yield of one piece of material, go back to fragments or four
        // sticks. Different forms cannot be mixed.
        for (const char* f : {"small_round", "small_square", "large"})
            c.register_shapeless(back, {p + f, p + f, p + f});
    }
    // Wooden tops burn, glass ones get no fuel entry.
    for (const char* f : {"small_round_b", "small_square_b", "large_b"})
        c.register_fuel(std::string("dwellkit:wood_table_") + f, 30);
    const std::string iron = "default:iron_lump", brass = "vuviv_irozudedo:brass_ingot";
    c.register_shaped("dwellkit:table_legs_wrought_iron 3",
                      {{"", iron, ""}, {"", iron, ""}, {iron, iron, iron}});
    c.register_shaped("dwellkit:table_legs_brass 3",
                      {{"", brass, ""}, {"", brass, ""}, {brass, brass, brass}});
    c.register_shaped("dwellkit:utility_table_legs", {{st, st, st}, {st, "", st}, {st, "", st}});
    c.register_fuel("dwellkit:utility_table_legs", 30);
    c.register_shaped("sofakit:endtable", {{"", "", ""}, {sl, sl, ""}, {st, st, ""}});
    // A coffee table can be made from two end tables or directly from slabs and sticks.
    c.register_shapeless("sofakit:coffeetable", {"sofakit:endtable", "sofakit:endtable"});
    c.register_shaped("sofakit:coffeetable", {{"", "", ""}, {sl, sl, sl}, {st, "", st}});
}

// Cuts the two-character suffix off the name, so it must be given one of the old names. Stored
// bytes 0 to 3 select from the table and higher ones give 0: dwellkit:wood_table_large_s with byte
// 1 becomes dwellkit:wood_table_large with 18. The param1 byte is carried over.
void DwellkitTables::convert_wall_top(Pos pos, const Node& node) {
    static constexpr uint8_t WALL[4] = {9, 18, 7, 12};
    const std::string kind = node.name.substr(0, node.name.size() - 2);
    server().world().set_node(
        pos, Node{kind, node.param1, node.param2 < 4 ? WALL[node.param2] : uint8_t{0}});
}

// The old byte is dropped: every ceiling top gets 20, the byte a top receives when placed under a
// ceiling at yaw 0.
void DwellkitTables::convert_ceiling_top(Pos pos, const Node& node) {
    server().world().set_node(pos,
                              Node{node.name.substr(0, node.name.size() - 2), node.param1, 20});
}

void DwellkitTables::register_conversions() {
    // One action for each list. The flag is captured by value, because the actions run long after
    // this loop has ended.
    for (const bool wall : {true, false}) {
        PeriodicAction a;
        a.nodenames = wall ? old_wall_tops : old_ceiling_tops;
        // Checks each second and, with a chance of 1, skips no match. A converted top has lost its
        // suffix and is not matched again.
        a.interval = 1;
        a.chance = 1;
        // The old tops are no kinds any more: they are found by their stored names.
        a.stored_names = true;
        a.action = [this, wall](Pos pos, const Node& node, int, int) {
            if (wall)
                convert_wall_top(pos, node);
            else
                convert_ceiling_top(pos, node);
        };
        server().env().register_abm(std::move(a));
    }
}

}  // namespace tessera::dwellkit_tables
