/*
 * Turns the row tables for trunks, planks, leaves and saplings into node definitions and registers
 * them, then adds the apple and its marker. load_tree_nodes is the entry point; the helpers after
 * the unnamed namespace build the drops, boxes, timers and callbacks that the definitions carry.
 * The callbacks hold references to the Default table or its Server, so both must outlive the
 * registered definitions. Growth, sapling placement and leaf marking are read from table members
 * when a callback runs, so those members may still be empty while the nodes are being registered.
 */
#include "mods/default/tree_nodes.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/world_rules.h"

namespace tessera::default_ {

namespace {

// One sixteenth of a node. Boxes are measured from the node's centre, with the bottom at -0.5, so
// a top of 7 * U lies at 0.4375, just under the upper face.
constexpr double U = 1.0 / 16;

// An apple regrows only in this much light; darker, its marker waits in steps.
constexpr int APPLE_LIGHT = 11;
constexpr double APPLE_DARK_RETRY = 200;

// The fields are filled by position, so a new field or a changed order must be matched in each row
// of TRUNKS.
struct TrunkRow {
    const char* name;
    const char* description;
    const char* top;
    const char* side;
    int choppy;
    int flammable;
};

// name                   description     top / bottom                   side                       choppy flammable
constexpr TrunkRow TRUNKS[] = {
    {"default:tree",        "Apple Tree",  "default_tree_top.png",        "default_tree.png",        2, 2},
    {"default:jungletree",  "Jungle Tree", "default_jungletree_top.png",  "default_jungletree.png",  2, 2},
    {"default:pine_tree",   "Pine Tree",   "default_pine_tree_top.png",   "default_pine_tree.png",   3, 3},
    {"default:acacia_tree", "Acacia Tree", "default_acacia_tree_top.png", "default_acacia_tree.png", 2, 2},
    {"default:aspen_tree",  "Aspen Tree",  "default_aspen_tree_top.png",  "default_aspen_tree.png",  3, 3},
};

struct PlankRow {
    const char* name;
    const char* description;
    const char* texture;
    int choppy;
    int flammable;
};

// name                   description           texture                    choppy flammable
constexpr PlankRow PLANKS[] = {
    {"default:wood",        "Apple Wood Planks",  "default_wood.png",        2, 2},
    {"default:junglewood",  "Jungle Wood Planks", "default_junglewood.png",  2, 2},
    {"default:pine_wood",   "Pine Wood Planks",   "default_pine_wood.png",   3, 3},
    {"default:acacia_wood", "Acacia Wood Planks", "default_acacia_wood.png", 2, 2},
    {"default:aspen_wood",  "Aspen Wood Planks",  "default_aspen_wood.png",  3, 3},
};

// `simple` must point at a string even when there is no texture: register_leaves reads its first
// character, and a null pointer would crash there.
struct LeavesRow {
    const char* name;
    const char* description;
    const char* texture;
    const char* simple;  // for viewers who draw simple leaves; "" when the kind has none
    const char* sapling;
};

// name                     description          texture                      simple                              sapling (1 in 20)
constexpr LeavesRow LEAVES[] = {
    {"default:leaves",        "Apple Tree Leaves",  "default_leaves.png",        "default_leaves_simple.png",        "default:sapling"},
    {"default:jungleleaves",  "Jungle Tree Leaves", "default_jungleleaves.png",  "default_jungleleaves_simple.png",  "default:junglesapling"},
    {"default:pine_needles",  "Pine Needles",       "default_pine_needles.png",  "",                                 "default:pine_sapling"},
    {"default:acacia_leaves", "Acacia Tree Leaves", "default_acacia_leaves.png", "default_acacia_leaves_simple.png", "default:acacia_sapling"},
    {"default:aspen_leaves",  "Aspen Tree Leaves",  "default_aspen_leaves.png",  "",                                 "default:aspen_sapling"},
};
// Breaking leaves gives the sapling 1 time in 20 and the leaves themselves the other 19.
constexpr int LEAVES_SAPLING_RARITY = 20;

// name                               description                     texture                                  flam. w       top     growth volume                  interval
const SaplingRow SAPLINGS[] = {
    {"default:sapling",                 "Apple Tree Sapling",           "default_sapling.png",                  2, 4 * U, 7 * U, {-3, 1, -3}, {3, 6, 3},   4},
    {"default:junglesapling",           "Jungle Tree Sapling",          "default_junglesapling.png",            2, 4 * U, 7 * U, {-2, 1, -2}, {2, 15, 2},  4},
    {"default:emergent_jungle_sapling", "Emergent Jungle Tree Sapling", "default_emergent_jungle_sapling.png", 2, 4 * U, 7 * U, {-3, -5, -3}, {3, 31, 3}, 4},
    {"default:pine_sapling",            "Pine Tree Sapling",            "default_pine_sapling.png",             3, 4 * U, 7 * U, {-2, 1, -2}, {2, 14, 2},  4},
    {"default:acacia_sapling",          "Acacia Tree Sapling",          "default_acacia_sapling.png",           2, 4 * U, 7 * U, {-4, 1, -4}, {4, 7, 4},   4},
    {"default:aspen_sapling",           "Aspen Tree Sapling",           "default_aspen_sapling.png",            3, 3 * U, 0.5,   {-2, 1, -2}, {2, 12, 2},  4},
};

void register_trunks(Default& d) {
    Server& s = d.server();
    for (const TrunkRow& row : TRUNKS) {
        NodeDef def;
        def.name = row.name;
        def.description = d.get_translator(row.description);
        // The end texture is given twice, for top and bottom, before the bark texture for the
        // sides.
        def.tiles = {row.top, row.top, row.side};
        def.paramtype2 = "facedir";
        def.is_ground_content = false;
        def.groups = {{"tree", 1},
                      {"choppy", row.choppy},
                      {"oddly_breakable_by_hand", 1},
                      {"flammable", row.flammable}};
        def.sounds = node_sound_wood_defaults();
        // Looked up at each placement, so a package that replaces the routine is obeyed.
        def.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
            return s.routines().rotate_node(std::move(stack), placer, pt);
        };
        s.registry().register_node(std::move(def));
    }
}

void register_planks(Default& d) {
    for (const PlankRow& row : PLANKS) {
        NodeDef def;
        def.name = row.name;
        def.description = d.get_translator(row.description);
        def.tiles = {row.texture};
        def.paramtype2 = "facedir";
        // Planks get a fixed param2 of 0 and no on_place of their own, whereas trunks go through
        // the rotate_node routine.
        def.place_param2 = 0;
        def.is_ground_content = false;
        def.groups = {{"choppy", row.choppy},
                      {"oddly_breakable_by_hand", 2},
                      {"flammable", row.flammable},
                      {"wood", 1}};
        def.sounds = node_sound_wood_defaults();
        d.server().registry().register_node(std::move(def));
    }
}

void register_leaves(Default& d) {
    for (const LeavesRow& row : LEAVES) {
        NodeDef def;
        def.name = row.name;
        def.description = d.get_translator(row.description);
        def.drawtype = "allfaces_optional";
        def.waving = 1;
        def.tiles = {row.texture};
        // Pine needles and aspen leaves have "" here, so their special_tiles stay unset.
        if (*row.simple) def.special_tiles = {row.simple};
        def.paramtype = "light";
        def.is_ground_content = false;
        def.groups = {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
        def.drop = chance_list(row.sapling, LEAVES_SAPLING_RARITY, row.name);
        def.sounds = node_sound_leaves_defaults();
        def.after_place_node = leaf_marker(d);
        d.server().registry().register_node(std::move(def));
    }
}

// Registers two nodes that replace each other. Digging an apple whose param2 is 0 leaves an
// invisible default:apple_mark with a timer; when that timer expires beside apple leaves,
// regrow_when_lit is asked to put the apple back. The value of param2 is the only thing that tells
// a regrowing apple from a placed one.
void register_apple(Default& d) {
    Server& s = d.server();
    NodeDef def;
    def.name = "default:apple";
    def.description = d.get_translator("Apple");
    def.drawtype = "plantlike";
    def.tiles = {"default_apple.png"};
    def.inventory_image = "default_apple.png";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.is_ground_content = false;
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-3 * U, -7 * U, -3 * U, 3 * U, 4 * U, 3 * U}};
    def.groups = {{"fleshy", 3},   {"dig_immediate", 3}, {"flammable", 2},
                  {"leafdecay", 3}, {"leafdecay_drop", 1}, {"food_apple", 1}};
    def.sounds = node_sound_leaves_defaults();
    // The eating routine is looked up at each use: the hunger package replaces it.
    def.on_use = [&s](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return s.routines().item_eat(2, "")(std::move(stack), user, pt);
    };
    // Any apple placed as an item counts as placed: it never regrows once picked.
    def.after_place_node = [&s](Pos pos, const ObjectRef&, ItemStack&, const PointedThing&) {
        // Writes the cell a second time, now with param2 at 1, which after_dig_node tests.
        // Returning false leaves the placed item to be taken from the stack as usual.
        s.world().set_node(pos, Node{"default:apple", 0, 1});
        return false;
    };
    def.after_dig_node = [&d](Pos pos, const Node& oldnode, const NodeMeta&, const ObjectRef&) {
        // oldnode is the apple as it was before digging, the only place its param2 can still be
        // read. With 1 there the cell stays empty and no timer starts.
        if (oldnode.param2 != 0) return;
        // The marker goes in before the timer starts, because the expiry has to reach the marker's
        // on_timer.
        d.server().world().set_node(pos, Node{"default:apple_mark"});
        start_random_timer(d, pos, GROWTH_TIMER_MIN, GROWTH_TIMER_MAX);
    };
    s.registry().register_node(std::move(def));

    NodeDef mark;
    mark.name = "default:apple_mark";
    mark.description = d.get_translator("Apple Marker");
    mark.drawtype = "airlike";
    mark.paramtype = "light";
    mark.sunlight_propagates = true;
    mark.walkable = false;
    mark.pointable = false;
    mark.diggable = false;
    // The marker can't be pointed at or dug, so it must give way to building; otherwise a picked
    // apple would leave a cell that players find blocked for no visible reason.
    mark.buildable_to = true;
    mark.drop = DropSpec::nothing();
    mark.groups = {{"not_in_creative_inventory", 1}};
    mark.on_timer = [&s](Pos pos, double) {
        World& w = s.world();
        // Only apple-tree leaves bear apples; without them the marker goes for good.
        if (!w.find_node_near(pos, 1, {"default:leaves"})) {
            // The search reaches one node from the marker and accepts default:leaves alone, so
            // jungle or aspen leaves next to it don't keep it alive.
            w.remove_node(pos);
            return false;
        }
        return regrow_when_lit(s, pos, APPLE_LIGHT, APPLE_DARK_RETRY, "default:apple");
    };
    s.registry().register_node(std::move(mark));
}

}  // namespace

// Builds one box standing on the node's floor. The apple sapling passes 4 * U and 7 * U, giving
// (-0.25, -0.5, -0.25) to (0.25, 0.4375, 0.25).
NodeBox plant_box(double half_width, double top) {
    NodeBox box;
    box.type = "fixed";
    box.fixed = {{-half_width, -0.5, -half_width, half_width, top, half_width}};
    return box;
}

// Builds a two-entry table capped at one item. The order matters: the rare entry is tried first,
// and the common one fills the single slot when that fails. With the common entry in front, the
// slot would be used up before the rare item got its chance. Both strings are moved into the
// entries.
DropSpec chance_list(std::string rare, int rarity, std::string common) {
    DropSpec drop;
    drop.kind = DropSpec::Kind::Table;
    drop.max_items = 1;
    DropEntry first;
    first.items = {std::move(rare)};
    first.rarity = rarity;
    DropEntry rest;
    rest.items = {std::move(common)};
    drop.items = {std::move(first), std::move(rest)};
    return drop;
}

// Spreads expiries out, so nodes created together don't all fire together. With 300 and 1500 the
// wait is between 5 and 25 minutes. `lo` must not exceed `hi`.
void start_random_timer(Default& d, Pos pos, int lo, int hi) {
    Server& s = d.server();
    s.world().get_node_timer(pos).start(s.random().next(lo, hi));
}

// The returned callback checks the member first, because calling an empty std::function throws
// std::bad_function_call. It returns false whether or not the hook is set, so the hook has no say
// in whether the item is taken.
std::function<bool(Pos, const ObjectRef&, ItemStack&, const PointedThing&)> leaf_marker(
    Default& d) {
    return [&d](Pos pos, const ObjectRef& placer, ItemStack& stack, const PointedThing& pt) {
        if (d.after_place_leaves) d.after_place_leaves(pos, placer, stack, pt);
        return false;
    };
}

NodeDef sapling_def(Default& d, const SaplingRow& row) {
    NodeDef def;
    def.name = row.name;
    def.description = d.get_translator(row.description);
    def.drawtype = "plantlike";
    def.tiles = {row.texture};
    def.inventory_image = row.texture;
    def.wield_image = row.texture;
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.selection_box = plant_box(row.box_half_width, row.box_top);
    def.groups = {{"snappy", 2},           {"dig_immediate", 3}, {"flammable", row.flammable},
                  {"attached_node", 1},    {"sapling", 1}};
    def.sounds = node_sound_leaves_defaults();
    // Runs for each newly constructed sapling, so code that sets the node directly needs no timer
    // call of its own.
    def.on_construct = [&d](Pos pos) {
        start_random_timer(d, pos, GROWTH_TIMER_MIN, GROWTH_TIMER_MAX);
    };
    // Both forwarders read the table member when they run: the growth rules are filled in by
    // the package's `trees` file and may be replaced by any package later.
    def.on_timer = [&d](Pos pos, double) {
        // Returns false even when the sapling has to wait: grow_sapling starts the retry timer
        // itself, with its own delay.
        if (d.grow_sapling) d.grow_sapling(pos);
        return false;
    };
    // The name, corners and interval are copied into the closure, so it stays valid after `row` is
    // gone. For default:sapling it passes (-3, 1, -3), (3, 6, 3) and 4.
    def.on_place = [&d, name = std::string(row.name), lo = row.growth_min, hi = row.growth_max,
                    interval = row.interval](ItemStack stack, const ObjectRef& placer,
                                             const PointedThing& pt) -> std::optional<ItemStack> {
        // With no placement routine set there is no stack to report, and calling the empty member
        // would throw.
        if (!d.sapling_on_place) return std::nullopt;
        return d.sapling_on_place(std::move(stack), placer, pt, name, lo, hi, interval);
    };
    return def;
}

// Nodes refer to each other by name only: leaf drops name saplings that are registered a step
// later, and the apple names its marker before that exists. The SAPLINGS loop covers the trees
// alone; bush saplings are built with sapling_def elsewhere.
void load_tree_nodes(Default& d) {
    register_trunks(d);
    register_planks(d);
    register_leaves(d);
    for (const SaplingRow& row : SAPLINGS) d.server().registry().register_node(sapling_def(d, row));
    register_apple(d);
}

}  // namespace tessera::default_
