/*
 * Adds a catchable firefly and the ways it moves between world and inventory. Map generation
 * plants the hidden kind, and load has timers started for those places, while the shared creature
 * code from butterflies registers both kinds. The net turns a creature into an item, a recipe puts
 * that item into a bottle, and a right-click on the placed bottle sets it free again. The item and
 * block callbacks keep a reference to the `Fireflies` object, so it must outlive the registries.
 */
#include "mods/fireflies/fireflies.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/butterflies/creatures.h"
#include "mods/default/sounds.h"

namespace tessera::fireflies {

namespace {

using butterflies::CREATURE_FIRST_CHECK;

// Wear per use: the net lasts 256 uses.
constexpr uint32_t BUG_NET_WEAR = 65536 / 256;

// Returning nothing leaves the net unworn, as when no block is pointed at or the cell is
// protected. A swing at a block that can't be caught still wears it.
std::optional<ItemStack> use_bug_net(Server& s, ItemStack net, const ObjectRef& user,
                                     const PointedThing& pt) {
    const std::string name = user.get_player_name();
    if (pt.type != PointedThing::Type::Node || s.routines().is_protected(pt.under, name))
        return std::nullopt;
    World& w = s.world();
    // Copied before the cell is cleared, because the item takes its name from the block that stood
    // there.
    const Node caught = w.get_node(pt.under);
    if (w.def_at(pt.under).group("catchable") == 1) {
        w.remove_node(pt.under);
        ItemStack item(caught.name);
        // `add_item` gives back what did not fit. With a full inventory, or none at all, the
        // creature drops as an item where it was caught, so it is not lost.
        if (Inventory* inv = user.get_inventory()) item = inv->add_item("main", item);
        if (!item.empty()) s.objects().spawn_item(Vec3(pt.under), item);
    }
    if (s.routines().is_creative_enabled(name)) return std::nullopt;
    net.add_wear(BUG_NET_WEAR);
    return net;
}

// The cell the firefly flies to: the upper free cell, else the lower one.
void release(Server& s, Pos bottle, const ObjectRef& clicker) {
    const std::string name = clicker.get_player_name();
    Routines& r = s.routines();
    World& w = s.world();
    const Pos lower = bottle + Pos{0, 1, 0};
    const Pos upper = lower + Pos{0, 1, 0};
    // The cell just above the bottle must be air even when the firefly ends up in the one over it:
    // a covered bottle stays shut. Protection of that lower cell matters only if it becomes the
    // target.
    if (r.is_protected(bottle, name) || w.get_node(lower).name != "air") return;
    std::optional<Pos> target;
    // With the bottle at y 5, the firefly goes to y 7 if that cell is air and open to the player,
    // else to y 6.
    if (!r.is_protected(upper, name) && w.get_node(upper).name == "air") {
        target = upper;
    } else if (!r.is_protected(lower, name)) {
        target = lower;
    }
    // The target is settled before anything is written, so a refused release leaves the bottle
    // full instead of losing the firefly.
    if (!target) return;
    w.set_node(bottle, Node{"vessels:glass_bottle"});
    w.set_node(*target, Node{"fireflies:firefly"});
    // Started by hand on the cell just written, so that a released firefly gets its first check as
    // a generated one does.
    w.get_node_timer(*target).start(CREATURE_FIRST_CHECK);
}

// Both names are used as plain text elsewhere: `release` and the bottle recipe use the visible
// kind, the decorations plant the hidden one. A rename has to reach them all.
void register_firefly(Fireflies& f) {
    butterflies::CreaturePair pair;
    pair.visible = "fireflies:firefly";
    pair.visible_description = "Firefly";
    pair.hidden = "fireflies:hidden_firefly";
    pair.hidden_description = "Hidden Firefly";
    pair.animated_tile = "fireflies_firefly_animated.png";
    pair.animation_length = 1.5;
    pair.image = "fireflies_firefly.png";
    pair.light_source = 6;
    pair.shows_in_bright = false;
    pair.hidden_buildable_to = true;
    butterflies::register_creature_pair(f.server(), f.S, pair);
}

void register_bug_net(Fireflies& f) {
    ItemDef net;
    net.name = "fireflies:bug_net";
    net.description = f.S("Bug Net");
    net.inventory_image = "fireflies_bugnet.png";
    net.on_use = [&f](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return use_bug_net(f.server(), std::move(stack), user, pt);
    };
    f.server().registry().register_tool(std::move(net));
    f.server().crafting().register_shaped("fireflies:bug_net",
                                          {{"farming:string", "farming:string"},
                                           {"farming:string", "farming:string"},
                                           {"group:stick", ""}});
}

void register_bottle(Fireflies& f) {
    NodeDef def;
    def.name = "fireflies:firefly_bottle";
    def.description = f.S("Firefly in a Bottle");
    def.drawtype = "plantlike";
    Tile tile("fireflies_bottle_animated.png");
    tile.animation_frame_width = 16;
    tile.animation_frame_height = 16;
    tile.animation_length = 1.5;
    def.tiles = {tile};
    def.inventory_image = "fireflies_bottle.png";
    def.wield_image = "fireflies_bottle.png";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.light_source = 9;
    def.walkable = false;
    def.is_ground_content = false;
    def.groups = {{"vessel", 1}, {"dig_immediate", 3}, {"attached_node", 1}};
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-0.25, -0.5, -0.25, 0.25, 0.3, 0.25}};
    def.sounds = default_::node_sound_glass_defaults();
    // The change happens in the world, so the clicker's held item is left alone.
    def.on_rightclick = [&f](Pos pos, const Node&, const ObjectRef& clicker, ItemStack,
                             const PointedThing&) -> std::optional<ItemStack> {
        release(f.server(), pos, clicker);
        return std::nullopt;
    };
    f.server().registry().register_node(std::move(def));
    // The firefly goes above the glass bottle in the grid. `release` leaves the same kind of glass
    // bottle behind, so the glass is not used up.
    f.server().crafting().register_shaped("fireflies:firefly_bottle",
                                          {{"fireflies:firefly"}, {"vessels:glass_bottle"}});
}

// The two rules share their fields but the cells above the surface.
struct FireflyRule {
    // Also the key under which load asks for timers, so a rename has to be made there too.
    const char* name;
    // Counted from the cell over the surface: with the surface block at y 10, an offset of 2 puts
    // the firefly at y 13. Load counts from the surface block and so passes 3; the two numbers
    // must change together.
    int place_offset;
};
// name                       place offset
const FireflyRule kRules[] = {
    {"fireflies:firefly_low", 2},
    {"fireflies:firefly_high", 3},
};

void register_decorations(Server& s) {
    MapgenRegistry& reg = s.mapgen().registries();
    const bool v6 = s.mapgen().get_mapgen_setting("mg_name").value_or("") == "v6";
    for (const FireflyRule& rule : kRules) {
        DecorationDef def;
        def.name = rule.name;
        def.deco_type = DecorationType::Simple;
        def.place_offset_y = rule.place_offset;
        def.sidelen = 80;
        def.y_max = 31000;
        // Fresh land gets only hidden fireflies, which then depend on the timers requested in
        // load.
        def.decoration = {"fireflies:hidden_firefly"};
        // The v6 generator does not use registered biomes, so there the surface block alone picks
        // the places.
        if (v6) {
            def.place_on = {"default:dirt_with_grass"};
            def.fill_ratio = 0.0002f;
            def.y_min = 1;
        } else {
            def.place_on = {"default:dirt_with_grass", "default:dirt_with_coniferous_litter",
                            "default:dirt_with_rainforest_litter", "default:dirt"};
            // Read as a share of surface columns, this gives about 3 fireflies for each rule on an
            // 80 by 80 square, against about 1 with the v6 ratio.
            def.fill_ratio = 0.0005f;
            def.biomes = {"deciduous_forest", "coniferous_forest", "rainforest",
                          "rainforest_swamp"};
            def.y_min = -1;
        }
        reg.register_decoration(std::move(def));
    }
}

}  // namespace

// The blocks come before the decorations that plant them, and the decorations before the timers
// that refer to them by name.
void Fireflies::load() {
    register_firefly(*this);
    register_bug_net(*this);
    register_bottle(*this);
    register_decorations(server());
    // A creature stands its rule's place offset above the cell over the surface block.
    butterflies::start_timers_on_generation(server(), {{"fireflies:firefly_low", 3},
                                                       {"fireflies:firefly_high", 4}});
}

}  // namespace tessera::fireflies
