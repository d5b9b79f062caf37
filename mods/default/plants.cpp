/*
 * Registers cacti, papyrus, ground plants, bushes and kelp, with the callbacks that place them and
 * let some of them grow. Shared builders set the common fields first: cross_plant feeds
 * ground_plant and the bush stems, bush_leaves feeds the leaves, and callers then override what
 * differs before moving the definition into the registry. The callbacks run long after loading and
 * hold references to the Default or its Server, so both must outlive the registered nodes. Hooks
 * such as grow_large_cactus are looked up when a callback runs, so they may be set after
 * registration.
 */
#include "mods/default/plants.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/liquids.h"
#include "mods/default/loaders.h"
#include "mods/default/tree_nodes.h"
#include "mods/default/world_rules.h"

namespace tessera::default_ {

namespace {

// Box sizes here are counted in sixteenths of a cell.
constexpr double U = 1.0 / 16;

// A large cactus takes about as long as farming its ~14 blocks with the cactus rule would.
constexpr int SEEDLING_TIMER_MIN = 1859;
constexpr int SEEDLING_TIMER_MAX = 3719;
// Wait before a seedling tries again when the cell below cannot be read or the light is too low.
constexpr double SEEDLING_RETRY = 300;
constexpr int SEEDLING_LIGHT = 13;

constexpr int BERRY_LIGHT = 11;
constexpr double BERRY_DARK_RETRY = 200;

constexpr int BUSH_SAPLING_RARITY = 5;

// The fields every plant cross shares: light and sunlight pass, players walk through it.
NodeDef cross_plant(std::string name, std::string description, std::string texture) {
    NodeDef def;
    def.name = std::move(name);
    def.description = std::move(description);
    def.drawtype = "plantlike";
    def.tiles = {texture};
    def.inventory_image = texture;
    def.wield_image = texture;
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    return def;
}

// --- cactus and papyrus -------------------------------------------------------------------

void register_cactus(Default& d) {
    Server& s = d.server();
    NodeDef cactus;
    cactus.name = "default:cactus";
    cactus.description = d.get_translator("Cactus");
    cactus.tiles = {"default_cactus_top.png", "default_cactus_top.png", "default_cactus_side.png"};
    cactus.paramtype2 = "facedir";
    cactus.groups = {{"choppy", 3}};
    cactus.sounds = node_sound_wood_defaults();
    cactus.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return s.routines().rotate_node(std::move(stack), placer, pt);
    };
    s.registry().register_node(std::move(cactus));

    NodeDef seedling = cross_plant("default:large_cactus_seedling",
                                   d.get_translator("Large Cactus Seedling"),
                                   "default_large_cactus_seedling.png");
    seedling.selection_box = plant_box(5 * U, 0.5);
    seedling.groups = {{"choppy", 3}, {"dig_immediate", 3}, {"attached_node", 1}};
    seedling.sounds = node_sound_wood_defaults();
    seedling.on_place = [&d](ItemStack stack, const ObjectRef& placer,
                             const PointedThing& pt) -> std::optional<ItemStack> {
        if (!d.sapling_on_place) return std::nullopt;
        // The two corners span 5 by 7 by 5 cells around the seedling, from one below it to five
        // above: the room the grown cactus is checked against.
        return d.sapling_on_place(std::move(stack), placer, pt, "default:large_cactus_seedling",
                                  Pos{-2, -1, -2}, Pos{2, 5, 2}, 4);
    };
    // Runs whenever the node is set, not just when a player places it, so a seedling set by code
    // gets its timer too.
    seedling.on_construct = [&d](Pos pos) {
        start_random_timer(d, pos, SEEDLING_TIMER_MIN, SEEDLING_TIMER_MAX);
    };
    // The order matters: ground first, light second. A seedling on the wrong ground is removed
    // even in the dark, and one whose ground cannot be read is kept. Each path returns false,
    // since true would restart the timer with its old duration; the waiting paths start it
    // themselves.
    seedling.on_timer = [&d](Pos pos, double) {
        Server& srv = d.server();
        World& w = srv.world();
        // An unloaded cell gives no node, and "ignore" stands for unknown content. Neither says
        // that the sand is gone, so the seedling waits instead of being removed.
        const std::optional<Node> below = w.get_node_or_nil(pos.below());
        if (!below || below->name == "ignore") {
            w.get_node_timer(pos).start(SEEDLING_RETRY);
            return false;
        }
        // Tested by group and not by name, so any block with a nonzero sand value will do.
        if (srv.registry().item_group(below->name, "sand") == 0) {
            w.remove_node(pos);
            return false;
        }
        if (!lit_enough(srv, pos, SEEDLING_LIGHT)) {
            w.get_node_timer(pos).start(SEEDLING_RETRY);
            return false;
        }
        srv.log().action("A large cactus seedling grows into a large cactus at " +
                         pos_to_string(pos));
        // The hook has to replace the seedling itself; nothing here removes it.
        if (d.grow_large_cactus) d.grow_large_cactus(pos);
        return false;
    };
    s.registry().register_node(std::move(seedling));

    NodeDef papyrus = cross_plant("default:papyrus", d.get_translator("Papyrus"),
                                  "default_papyrus.png");
    papyrus.selection_box = plant_box(6 * U, 0.5);
    papyrus.groups = {{"snappy", 3}, {"flammable", 2}};
    papyrus.sounds = node_sound_leaves_defaults();
    papyrus.after_dig_node = [&d](Pos pos, const Node& node, const NodeMeta&,
                                  const ObjectRef& digger) {
        if (d.dig_up) d.dig_up(pos, node, digger);
    };
    s.registry().register_node(std::move(papyrus));
}

// --- ground plants ------------------------------------------------------------------------

// A ground plant that sways, can be built over and has a pointing box of half-width 6/16.
NodeDef ground_plant(std::string name, std::string description, std::string texture,
                     double scale, double box_top, Groups groups) {
    NodeDef def = cross_plant(std::move(name), std::move(description), std::move(texture));
    def.waving = 1;
    def.visual_scale = scale;
    def.buildable_to = true;
    def.selection_box = plant_box(6 * U, box_top);
    def.groups = std::move(groups);
    def.sounds = node_sound_leaves_defaults();
    return def;
}

struct SinglePlantRow {
    const char* name;
    const char* description;
    const char* texture;
    double scale;
    // Upper edge of the pointing box, measured from the cell's centre: 0.5 is the top of the cell,
    // 4 * U a quarter of a cell above the middle.
    double box_top;
    Groups groups;
};

struct FamilyRow {
    const char* family;  // kinds "default:<family>_1" .. "_<count>", images "default_<family>_N.png"
    const char* description;
    int count;
    const char* first_inventory_image;  // nullptr: the first kind's own image
    double first_scale, rest_scale;
    // Negative values lie below the centre: -5 * U ends the box 3/16 above the floor of the cell.
    double first_box_top, rest_box_top;
    Groups groups;
};

void register_ground_plants(Default& d) {
    Server& s = d.server();
    Registry& reg = s.registry();

    // name                  description     texture                   scale  box top
    const SinglePlantRow singles[] = {
        {"default:dry_shrub",   "Dry Shrub",    "default_dry_shrub.png",  1,     4 * U,
         {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}},
        {"default:junglegrass", "Jungle Grass", "default_junglegrass.png", 1.69, 0.5,
         {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"flammable", 1}}},
    };
    for (const SinglePlantRow& row : singles) {
        NodeDef def = ground_plant(row.name, d.get_translator(row.description), row.texture,
                                   row.scale, row.box_top, row.groups);
        // The shrub alone has its mesh shape chosen through param2, and the fixed placing value
        // gives each planted shrub the same shape.
        if (def.name == "default:dry_shrub") {
            def.paramtype2 = "meshoptions";
            def.place_param2 = 4;
        }
        reg.register_node(std::move(def));
    }

    // family        description      count  first inventory image       scale 1, N  box top 1, N
    const FamilyRow families[] = {
        {"grass",        "Grass",         5, "default_grass_3.png",     1, 1, -5 * U, -3 * U,
         {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"grass", 1}, {"flammable", 1}}},
        {"dry_grass",    "Savanna Grass", 5, "default_dry_grass_3.png", 1, 1, -3 * U, -1 * U,
         {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}, {"dry_grass", 1}}},
        {"fern",         "Fern",          3, nullptr,                   1, 2, -0.25, -0.25,
         {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}}},
        {"marram_grass", "Marram Grass",  3, nullptr,                   1, 1, -0.25, -0.25,
         {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}},
    };
    for (const FamilyRow& row : families) {
        const std::string base = std::string("default:") + row.family + "_";
        const std::string first = base + "1";
        for (int k = 1; k <= row.count; ++k) {
            const std::string n = std::to_string(k);
            Groups groups = row.groups;
            if (k > 1) groups["not_in_creative_inventory"] = 1;
            // For the ferns, kind 1 gets scale 1 and kinds 2 and 3 get scale 2, with the box top
            // at -0.25 for all three. Grass keeps scale 1, but its box top rises from -5/16 for
            // kind 1 to -3/16 for kinds 2 to 5.
            NodeDef def = ground_plant(base + n, d.get_translator(row.description),
                                       std::string("default_") + row.family + "_" + n + ".png",
                                       k == 1 ? row.first_scale : row.rest_scale,
                                       k == 1 ? row.first_box_top : row.rest_box_top,
                                       std::move(groups));
            if (k > 1) {
                // Digging a later kind gives kind 1, so the family stacks together in the
                // inventory.
                def.drop = DropSpec::item(first);
            } else {
                if (row.first_inventory_image) {
                    def.inventory_image = row.first_inventory_image;
                    def.wield_image = row.first_inventory_image;
                }
                // Places one member of the family at random; the hand keeps the first kind.
                def.on_place = [&s, base, first, count = row.count](
                                   ItemStack held, const ObjectRef& placer,
                                   const PointedThing& pt) -> std::optional<ItemStack> {
                    const int pick = s.random().next(1, count);
                    // A temporary stack with one item of the picked kind is placed, not the held
                    // stack. Whether it comes back empty tells if the item was used up.
                    std::optional<ItemStack> back =
                        s.routines().item_place(ItemStack(base + std::to_string(pick)), placer, pt);
                    const bool used = back && back->empty();
                    // From a held 5, a used item leaves 4; if item_place returned the item or
                    // nothing, 5 remain. A held 1 that is used leaves 0, which gives an empty
                    // stack. The count is unsigned, so `held` must hold at least one item.
                    const uint32_t left = held.count() - (used ? 1 : 0);
                    return left == 0 ? ItemStack() : ItemStack(first, left);
                };
            }
            reg.register_node(std::move(def));
        }
    }
}

// --- bushes -------------------------------------------------------------------------------

struct BushRow {
    const char* stem;
    const char* stem_description;
    const char* stem_texture;
    const char* leaves;
    const char* leaves_description;
    const char* leaves_texture;
    // Its name serves twice: in the drop of the leaves and for the sapling node registered beside
    // them.
    SaplingRow sapling;
};

// The blueberry bush has no stem: it is leaves alone.
const BushRow BUSHES[] = {
    {"default:bush_stem", "Bush Stem", "default_bush_stem.png",
     "default:bush_leaves", "Bush Leaves", "default_leaves_simple.png",
     {"default:bush_sapling", "Bush Sapling", "default_bush_sapling.png",
      2, 4 * U, 2 * U, {-1, 0, -1}, {1, 1, 1}, 2}},
    {nullptr, nullptr, nullptr,
     "default:blueberry_bush_leaves", "Blueberry Bush Leaves", "default_blueberry_bush_leaves.png",
     {"default:blueberry_bush_sapling", "Blueberry Bush Sapling", "default_blueberry_bush_sapling.png",
      2, 4 * U, 2 * U, {-1, 0, -1}, {1, 1, 1}, 2}},
    {"default:acacia_bush_stem", "Acacia Bush Stem", "default_acacia_bush_stem.png",
     "default:acacia_bush_leaves", "Acacia Bush Leaves", "default_acacia_leaves_simple.png",
     {"default:acacia_bush_sapling", "Acacia Bush Sapling", "default_acacia_bush_sapling.png",
      2, 3 * U, 2 * U, {-1, 0, -1}, {1, 1, 1}, 2}},
    {"default:pine_bush_stem", "Pine Bush Stem", "default_pine_bush_stem.png",
     "default:pine_bush_needles", "Pine Bush Needles", "default_pine_needles.png",
     {"default:pine_bush_sapling", "Pine Bush Sapling", "default_pine_bush_sapling.png",
      2, 4 * U, 2 * U, {-1, 0, -1}, {1, 1, 1}, 2}},
};

// Bush leaves: drawn with all faces, swaying, light passes; unlike tree leaves they are ground
// content and carry no `leafdecay` group.
NodeDef bush_leaves(std::string name, std::string description, std::string texture) {
    NodeDef def;
    def.name = std::move(name);
    def.description = std::move(description);
    def.drawtype = "allfaces_optional";
    def.waving = 1;
    def.tiles = {std::move(texture)};
    def.paramtype = "light";
    def.groups = {{"snappy", 3}, {"flammable", 2}, {"leaves", 1}};
    def.sounds = node_sound_leaves_defaults();
    return def;
}

void register_bushes(Default& d) {
    Server& s = d.server();
    Registry& reg = s.registry();
    for (const BushRow& row : BUSHES) {
        if (row.stem) {
            NodeDef stem = cross_plant(row.stem, d.get_translator(row.stem_description),
                                       row.stem_texture);
            stem.visual_scale = 1.41;
            stem.walkable = true;
            stem.selection_box = plant_box(7 * U, 0.5);
            stem.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
            stem.sounds = node_sound_wood_defaults();
            reg.register_node(std::move(stem));
        }
        NodeDef leaves = bush_leaves(row.leaves, d.get_translator(row.leaves_description),
                                     row.leaves_texture);
        leaves.drop = chance_list(row.sapling.name, BUSH_SAPLING_RARITY, row.leaves);
        leaves.after_place_node = leaf_marker(d);
        if (std::string_view(row.leaves) == "default:blueberry_bush_leaves") {
            // Picked berries regrow in enough light.
            leaves.on_timer = [&s](Pos pos, double) {
                return regrow_when_lit(s, pos, BERRY_LIGHT, BERRY_DARK_RETRY,
                                       "default:blueberry_bush_leaves_with_berries");
            };
        }
        reg.register_node(std::move(leaves));
        reg.register_node(sapling_def(d, row.sapling));
    }

    NodeDef berries = bush_leaves("default:blueberry_bush_leaves_with_berries",
                                  d.get_translator("Blueberry Bush Leaves with Berries"),
                                  "default_blueberry_bush_leaves.png^default_blueberry_overlay.png");
    berries.groups["dig_immediate"] = 3;
    berries.drop = DropSpec::item("default:blueberries");
    // The client shows this node at once on digging, before the server answers. It matches what
    // after_dig_node sets, so the bush does not flicker to air.
    berries.node_dig_prediction = "default:blueberry_bush_leaves";
    berries.after_dig_node = [&d](Pos pos, const Node&, const NodeMeta&, const ObjectRef&) {
        // The bush has to be set before the timer starts, because setting a node clears the timer
        // of its cell. The timer then leads to on_timer of the plain leaves, which brings the
        // berries back in enough light.
        d.server().world().set_node(pos, Node{"default:blueberry_bush_leaves"});
        start_random_timer(d, pos, GROWTH_TIMER_MIN, GROWTH_TIMER_MAX);
    };
    reg.register_node(std::move(berries));
}

// --- kelp ---------------------------------------------------------------------------------

void register_kelp(Default& d) {
    Server& s = d.server();
    NodeDef def = rooted_plant("default_sand.png", "default_kelp.png", node_sound_sand_defaults);
    def.name = "default:sand_with_kelp";
    def.description = d.get_translator("Kelp");
    def.paramtype2 = "leveled";  // the plant's height in sixteenths
    def.groups = {{"snappy", 3}};
    // The stalk reaches three cells up whatever the plant's height.
    def.selection_box.type = "fixed";
    // The first box is the sand cube, the second the stalk: 4/16 wide, from the cube's top at 0.5
    // up to 3.5.
    def.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                               {-2 * U, 0.5, -2 * U, 2 * U, 3.5, 2 * U}};
    def.node_dig_prediction = "default:sand";
    def.on_place = [&d](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return kelp_on_place(d, std::move(stack), placer, pt);
    };
    // Runs however the node is removed, not just by digging, and puts the sand back so that no
    // hole is left in the sea floor.
    def.after_destruct = [&s](Pos pos, const Node&) {
        s.world().set_node(pos, Node{"default:sand", 0, 0});
    };
    s.registry().register_node(std::move(def));
}

}  // namespace

// Returns the stack to hold afterwards: unchanged if the spot does not suit or is protected, one
// less after planting outside creative mode. Planting turns the sand cell itself into the kelp
// node; the water above is left as it is.
std::optional<ItemStack> kelp_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                       const PointedThing& pt) {
    Server& s = d.server();
    // The pointed node may have its own right-click action, which goes before planting. Once that
    // has handled the click, its stack is returned and nothing is planted.
    if (auto handled = s.routines().pass_rightclick(stack, placer, pt)) return *handled;
    if (pt.type != PointedThing::Type::Node) return stack;
    World& w = s.world();
    auto under = w.get_node_or_nil(pt.under);
    if (!under || under->name != "default:sand") return stack;

    const int height = s.random().next(4, 6);
    const Pos top = pt.under + Pos{0, height, 0};
    // Only the sand and the cell at the plant's tip are tested; the cells between are not.
    const NodeDef& top_def = w.def_at(top);
    if (top_def.liquidtype != LiquidType::Source || top_def.group("water") <= 0) return stack;

    const std::string name = placer.get_player_name();
    // Both ends are tested, because the plant could reach from free ground into a protected area
    // above.
    if (!s.routines().is_protected(pt.under, name) && !s.routines().is_protected(top, name)) {
        // Heights 4, 5 and 6 give 64, 80 and 96, well inside uint8_t. A height of 16 would give
        // 256 and wrap to 0.
        w.set_node(pt.under, Node{"default:sand_with_kelp", 0, static_cast<uint8_t>(height * 16)});
        take_one_unless_creative(d, stack, placer);
    } else {
        // The placer may be something other than a player, with no chat to write to. The violation
        // is recorded either way, at the sand cell, even when just the tip is protected.
        if (placer.is_player()) s.chat().send_player(name, "Node is protected");
        s.routines().record_protection_violation(pt.under, name);
    }
    return stack;
}

// The four calls pass nothing to one another.
void load_plant_nodes(Default& d) {
    register_cactus(d);
    register_ground_plants(d);
    register_bushes(d);
    register_kelp(d);
}

}  // namespace tessera::default_
