/*
 * Registers the vessels, their shelf, the glass fragments and the recipes that link them, all from
 * the package's load. The group "vessel" ties them together: the vessel nodes carry it, the
 * shelf's rules name it, and the shelf's recipe asks for it. A placed shelf keeps its stacks in
 * its cell's metadata, and its screen and info text are rebuilt from those stacks after a change.
 */
#include "mods/vessels/vessels.h"

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/dungeon_loot/dungeon_loot.h"

namespace tessera::vessels {

namespace {

using default_::Default;

// Valid slot indexes are 0 to 15.
constexpr int SHELF_SLOTS = 16;

// Derives both texts from the inventory as it is now instead of adjusting the old ones, so it can
// be called repeatedly and after any kind of change.
void update_shelf(Vessels& v, Pos pos) {
    NodeMeta& meta = v.game().server().world().get_meta(pos);
    const Inventory& inv = meta.inventory();
    uint32_t total = 0;
    // Adds up items, not occupied slots: a stack of 3 and a stack of 2 show as 5.
    for (const ItemStack& stack : inv.get_list("vessels")) total += stack.empty() ? 0 : stack.count();
    meta.set_string("uidesc", default_::shelf_uidesc(inv, "vessels", "vessels_shelf_slot.png"));
    meta.set_string("infotext", total == 0 ? v.S("Empty Vessels Shelf")
                                           : v.S("Vessels Shelf (@1 items)", {std::to_string(total)}));
}

// The callbacks stored in the definition hold references to the package and the server, so both
// must outlive the registered node.
void register_shelf(Vessels& v, Default& d) {
    Server& s = v.game().server();
    NodeDef def;
    def.name = "vessels:shelf";
    def.description = v.S("Vessels Shelf");
    def.tiles = {"default_wood.png", "default_wood.png", "default_wood.png",
                 "default_wood.png", "vessels_shelf.png", "vessels_shelf.png"};
    def.paramtype2 = "facedir";
    def.is_ground_content = false;
    def.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    def.sounds = default_::node_sound_wood_defaults();

    // The texts are built before the list gets its size, so the screen builder has to cope with a
    // list that has no slots yet. The stacks themselves need the size set here.
    def.on_construct = [&v, &s](Pos pos) {
        update_shelf(v, pos);
        s.world().get_meta(pos).inventory().set_size("vessels", SHELF_SLOTS);
    };
    // Passes the list's name, the group it accepts, the wording for the log and the refresh to run
    // on changes. This fills in the definition, so it must come before the definition is moved
    // into the registry.
    default_::set_shelf_rules(
        d, def,
        {"vessels", "vessel", "vessels shelf", " moves stuff in ", " moves stuff to ",
         " takes stuff from ", [&v](Pos pos) { update_shelf(v, pos); }});
    s.registry().register_node(std::move(def));
}

// One vessel: its node and the recipe that makes it. The sounds are kept as a function and called
// only at registration, so building the table runs no sound code.
struct VesselRow {
    const char* name;
    const char* description;
    const char* image;
    const char* inventory_image;
    NodeSounds (*sounds)();
    const char* ingredient;
    bool closed_bottom;  // the drinking glass's recipe fills the bottom row
    int yield;
};

// name                      description                 image                          inventory image                    sounds                                 ingredient             bottom yield
const VesselRow kVessels[] = {
    {"vessels:glass_bottle",   "Empty Glass Bottle",       "vessels_glass_bottle.png",    "vessels_glass_bottle.png",        default_::node_sound_glass_defaults, "default:glass",       false, 10},
    {"vessels:drinking_glass", "Empty Drinking Glass",     "vessels_drinking_glass.png",  "vessels_drinking_glass_inv.png",  default_::node_sound_glass_defaults, "default:glass",       true,  14},
    {"vessels:steel_bottle",   "Empty Heavy Steel Bottle", "vessels_steel_bottle.png",    "vessels_steel_bottle.png",        default_::node_sound_defaults,       "default:steel_ingot", false, 5},
};

void register_vessel(Vessels& v, const VesselRow& row) {
    Server& s = v.game().server();
    NodeDef def;
    def.name = row.name;
    def.description = v.S(row.description);
    def.drawtype = "plantlike";
    def.tiles = {row.image};
    def.inventory_image = row.inventory_image;
    def.wield_image = row.image;
    def.paramtype = "light";
    def.is_ground_content = false;
    def.walkable = false;
    def.selection_box.type = "fixed";
    // Half a cell wide and 0.8 high (-0.5 to 0.3), standing on the cell's floor.
    def.selection_box.fixed = {{-0.25, -0.5, -0.25, 0.25, 0.3, 0.25}};
    // Without "vessel" the shelf would refuse the item and the shelf's recipe would not match it.
    def.groups = {{"vessel", 1}, {"dig_immediate", 3}, {"attached_node", 1}};
    def.sounds = row.sounds();
    s.registry().register_node(std::move(def));

    const std::string x = row.ingredient;
    // The output is a stack string such as "vessels:glass_bottle 10". Both glass vessels share the
    // upper two rows, so the bottom row has to differ or one grid would fit two recipes.
    s.crafting().register_shaped(std::string(row.name) + " " + std::to_string(row.yield),
                                 {{x, "", x}, {x, "", x}, row.closed_bottom
                                                              ? std::vector<std::string>{x, x, x}
                                                              : std::vector<std::string>{"", x, ""}});
}

}  // namespace

void Vessels::load() {
    Server& s = game().server();
    Default& d = game().get<Default>();
    register_shelf(*this, d);
    for (const VesselRow& row : kVessels) register_vessel(*this, row);

    ItemDef fragments;
    fragments.name = "vessels:glass_fragments";
    fragments.description = S("Glass Fragments");
    fragments.inventory_image = "vessels_glass_fragments.png";
    s.registry().register_craftitem(std::move(fragments));

    Crafting& c = s.crafting();
    c.register_shaped("vessels:shelf", {{"group:wood", "group:wood", "group:wood"},
                                        {"group:vessel", "group:vessel", "group:vessel"},
                                        {"group:wood", "group:wood", "group:wood"}});
    // Each recipe needs two of the same vessel; one bottle with one drinking glass matches
    // neither.
    c.register_shapeless("vessels:glass_fragments", {"vessels:glass_bottle", "vessels:glass_bottle"});
    c.register_shapeless("vessels:glass_fragments",
                         {"vessels:drinking_glass", "vessels:drinking_glass"});
    c.register_cooking("default:glass", "vessels:glass_fragments");
    c.register_cooking("default:steel_ingot", "vessels:steel_bottle");
    c.register_fuel("vessels:shelf", 30);

    // The loot package is optional: it is looked up with a null check, unlike the default package
    // above, which the shelf cannot do without.
    if (auto* loot = game().find<dungeon_loot::DungeonLoot>())
        loot->register_({.name = "vessels:glass_fragments", .chance = 0.35,
                         .count = dungeon_loot::Range{1, 4}});
}

}  // namespace tessera::vessels
