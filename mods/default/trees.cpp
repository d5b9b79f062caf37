/*
 * Fills the table's growth members: the test for growing, the timer routine, sapling placement and
 * one generator per tree or bush. An expired timer leads to grow_sapling, which asks can_grow,
 * finds the node's name in SAPLINGS and runs that row's generator through the table. Generators
 * either edit a voxel buffer and write it back, or place a schematic file from a shared cache. The
 * stored closures keep references to the table and its server, so both must outlive them. A load
 * action also gives timers to older saplings that lack one.
 */
#include "mods/default/trees.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/schematic.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/trees_v6.h"

namespace tessera::default_ {

namespace {

// The least light can_grow accepts at the sapling's own cell.
constexpr int GROW_LIGHT = 13;
// Wait before a sapling that failed can_grow is tested again. It is a fixed delay, unlike the
// random first wait.
constexpr double RETRY_SECONDS = 300;

// The package's schematic files, read once each when first placed. A file that is missing or
// malformed is logged each time it is wanted and places nothing.
class SchematicFiles {
public:
    SchematicFiles(Server& server, std::filesystem::path folder)
        : server_(server), folder_(std::move(folder)) {}

    // Returns a pointer into cache_, or null if the file can't be used. The pointer stays valid
    // while other files are added, since std::map doesn't move its elements. A failure is cached
    // as well, so a file repaired on disk is not read again by this object. The first failure logs
    // the cause from load and then this general line; later ones log only the general line.
    const Schematic* get(const std::string& file) {
        auto it = cache_.find(file);
        if (it == cache_.end()) it = cache_.emplace(file, load(file)).first;
        if (!it->second) server_.log().error("default: cannot use schematic \"" + file + "\"");
        return it->second ? &*it->second : nullptr;
    }

private:
    std::optional<Schematic> load(const std::string& file) const {
        const std::filesystem::path path = folder_ / file;
        // Binary mode keeps the bytes as stored; text mode may translate line endings on some
        // platforms and spoil the data.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            server_.log().error("default: cannot read " + path.string());
            return std::nullopt;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string error;
        std::optional<Schematic> s = decode_schematic(bytes.str(), &error);
        if (!s) server_.log().error("default: " + path.string() + ": " + error);
        return s;
    }

    Server& server_;
    std::filesystem::path folder_;
    // An entry holding nullopt marks a file that was tried and failed, while a missing entry means
    // it was not tried yet.
    std::map<std::string, std::optional<Schematic>> cache_;
};

// The offset is added to the sapling's position, whatever the rotation. For APPLE_TREE and a
// sapling at (10, 5, 10), the lowest corner is (7, 4, 7), one layer below the sapling.
struct SchematicTree {
    const char* file;
    Pos offset;  // of the file's lowest corner from the sapling
    Rotation rotation;
};

// file                                          corner offset   rotation
const SchematicTree APPLE_TREE{"apple_tree_from_sapling.qdf", {-3, -1, -3}, Rotation::Random};
const SchematicTree JUNGLE_TREE{"jungle_tree_from_sapling.qdf", {-2, -1, -2}, Rotation::Random};
const SchematicTree EMERGENT_JUNGLE_TREE{"emergent_jungle_tree_from_sapling.qdf", {-3, -5, -3},
                                         Rotation::Random};
const SchematicTree PINE_TREE{"pine_tree_from_sapling.qdf", {-2, -1, -2}, Rotation::R0};
const SchematicTree SMALL_PINE_TREE{"small_pine_tree_from_sapling.qdf", {-2, -1, -2}, Rotation::R0};
const SchematicTree SNOWY_PINE_TREE{"snowy_pine_tree_from_sapling.qdf", {-2, -1, -2},
                                    Rotation::Random};
const SchematicTree SNOWY_SMALL_PINE_TREE{"snowy_small_pine_tree_from_sapling.qdf", {-2, -1, -2},
                                          Rotation::Random};
const SchematicTree ACACIA_TREE{"acacia_tree_from_sapling.qdf", {-4, -1, -4}, Rotation::Random};
const SchematicTree ASPEN_TREE{"aspen_tree_from_sapling.qdf", {-2, -1, -2}, Rotation::R0};
const SchematicTree BUSH{"bush.qdf", {-1, -1, -1}, Rotation::R0};
// Starts at the sapling's own level, while the other bushes start one node lower.
const SchematicTree BLUEBERRY_BUSH{"blueberry_bush.qdf", {-1, 0, -1}, Rotation::R0};
const SchematicTree ACACIA_BUSH{"acacia_bush.qdf", {-1, -1, -1}, Rotation::R0};
const SchematicTree PINE_BUSH{"pine_bush.qdf", {-1, -1, -1}, Rotation::R0};
const SchematicTree LARGE_CACTUS{"large_cactus.qdf", {-2, -1, -2}, Rotation::Random};


// Samples the box no further apart than `interval` on each axis, corners included; the first
// cell protected against `name`.
std::optional<Pos> find_protected_in_area(Routines& routines, Pos a, Pos b,
                                          const std::string& name, int interval) {
    // Sorting each axis lets `a` and `b` be any two opposite corners.
    const Pos lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Pos hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    // An interval of zero or less would divide by zero below, so it counts as 1 and each cell is
    // tested.
    const int step = std::max(interval, 1);
    // Spreads the points evenly instead of stepping by `step`, so the far end is hit exactly. From
    // -3 to 3 with step 4, the length 6 needs 2 gaps, giving -3, 0 and 3. The 64-bit length keeps
    // the subtraction and the products from overflowing an int.
    auto samples = [step](int from, int to) {
        std::vector<int> out;
        const int64_t length = static_cast<int64_t>(to) - from;
        const int64_t n = (length + step - 1) / step;  // gaps, each at most `step`
        // An axis one cell thick has no gaps; without this return the loop would divide by zero.
        if (n == 0) return std::vector<int>{from};
        for (int64_t i = 0; i <= n; ++i) out.push_back(static_cast<int>(from + length * i / n));
        return out;
    };
    const std::vector<int> xs = samples(lo.x, hi.x), ys = samples(lo.y, hi.y),
                           zs = samples(lo.z, hi.z);
    // The cost is the product of the three counts. The emergent jungle sapling has 10 heights (36
    // nodes, 9 gaps) and 3 points on each other axis, so up to 90 protection checks per placement.
    for (int z : zs)
        for (int y : ys)
            for (int x : xs)
                if (routines.is_protected({x, y, z}, name)) return Pos{x, y, z};
    return std::nullopt;
}

// Links a node name to its generator. `grow` is a plain function pointer, so the lambdas in the
// table can't capture anything and reach the server and the generators through `d`.
struct SaplingRow {
    const char* name;
    const char* log_text;
    // Chooses and runs the generator.
    void (*grow)(Default& d, Pos pos, bool v6);
};

// Looks one node around the sapling for anything in the group "snowy".
bool is_snow_nearby(Default& d, Pos pos) {
    return d.server().world().find_node_near(pos, 1, {"group:snowy"}).has_value();
}

// sapling kind                      log text                                             generator
const SaplingRow SAPLINGS[] = {
    {"default:sapling", "A sapling grows into a tree at ",
     [](Default& d, Pos pos, bool v6) {
         // One v6 tree in four is grown with is_apple_tree set.
         if (v6) d.grow_tree(pos, d.server().random().next(1, 4) == 1);
         else d.grow_new_apple_tree(pos);
     }},
    {"default:junglesapling", "A jungle sapling grows into a tree at ",
     [](Default& d, Pos pos, bool v6) {
         if (v6) d.grow_jungle_tree(pos);
         else d.grow_new_jungle_tree(pos);
     }},
    {"default:pine_sapling", "A pine sapling grows into a tree at ",
     [](Default& d, Pos pos, bool v6) {
         // Snow is looked up before growing starts. The v6 generator takes it as a flag, while the
         // schematic trees have a separate member for the snowy form.
         const bool snow = is_snow_nearby(d, pos);
         if (v6) d.grow_pine_tree(pos, snow);
         else if (snow) d.grow_new_snowy_pine_tree(pos);
         else d.grow_new_pine_tree(pos);
     }},
    {"default:acacia_sapling", "An acacia sapling grows into a tree at ",
     [](Default& d, Pos pos, bool) { d.grow_new_acacia_tree(pos); }},
    {"default:aspen_sapling", "An aspen sapling grows into a tree at ",
     [](Default& d, Pos pos, bool) { d.grow_new_aspen_tree(pos); }},
    {"default:bush_sapling", "A bush sapling grows into a bush at ",
     [](Default& d, Pos pos, bool) { d.grow_bush(pos); }},
    {"default:blueberry_bush_sapling", "A blueberry bush sapling grows into a bush at ",
     [](Default& d, Pos pos, bool) { d.grow_blueberry_bush(pos); }},
    {"default:acacia_bush_sapling", "An acacia bush sapling grows into a bush at ",
     [](Default& d, Pos pos, bool) { d.grow_acacia_bush(pos); }},
    {"default:pine_bush_sapling", "A pine bush sapling grows into a bush at ",
     [](Default& d, Pos pos, bool) { d.grow_pine_bush(pos); }},
    {"default:emergent_jungle_sapling", "An emergent jungle sapling grows into a tree at ",
     [](Default& d, Pos pos, bool) { d.grow_new_emergent_jungle_tree(pos); }},
};

// Saplings stored before growth ran on block timers.
const std::vector<std::string> OLD_TIMERLESS_SAPLINGS = {
    "default:sapling", "default:junglesapling", "default:pine_sapling",
    "default:acacia_sapling", "default:aspen_sapling",
};

// The generators are independent closures that share two helpers: `v6` for the procedural trees
// and `place` for schematics.
void set_generators(Default& d) {
    Server& s = d.server();

    // The v6 trees: one buffer read and one write (light recomputed) per tree.
    auto v6 = [&s](const char* what, auto generate) {
        // Looked up for each tree, so node kinds registered after this function ran are still
        // found. If one is missing, the error is logged and the world is left as it was.
        std::optional<V6TreeIds> ids = find_v6_tree_ids(s.registry());
        if (!ids) {
            s.log().error(std::string("default: cannot grow ") + what +
                          ": its block kinds are not registered");
            return;
        }
        // The generator changes only the buffer, so nothing shows in the world until the write.
        VoxelBuffer vm(s.world());
        generate(vm, *ids);
        vm.write();
    };
    d.grow_tree = [&s, v6](Pos pos, bool is_apple_tree) {
        v6("an apple tree", [&](VoxelBuffer& vm, const V6TreeIds& ids) {
            make_v6_apple_tree(vm, pos, is_apple_tree, ids, s.random());
        });
    };
    d.grow_jungle_tree = [&s, v6](Pos pos) {
        v6("a jungle tree", [&](VoxelBuffer& vm, const V6TreeIds& ids) {
            make_v6_jungle_tree(vm, pos, ids, s.random());
        });
    };
    d.grow_pine_tree = [&s, v6](Pos pos, bool snow) {
        v6("a pine tree", [&](VoxelBuffer& vm, const V6TreeIds& ids) {
            make_v6_pine_tree(vm, pos, snow, ids, s.random());
        });
    };

    // Shared ownership lets the copied closures use one cache, which lives as long as some
    // generator still holds it. std::function also needs closures that can be copied.
    auto files = std::make_shared<SchematicFiles>(
        s, d.game().package_folder("default") / "schematics");
    auto place = [&s, files](const SchematicTree& tree, Pos pos) {
        if (const Schematic* schematic = files->get(tree.file))
            place_schematic(s.world(), pos + tree.offset, *schematic, tree.rotation, &s.random());
    };
    // The closure keeps a reference to `tree`, not a copy, so pass only objects that live as long
    // as the program, such as the constants above; a temporary would dangle.
    auto placer = [place](const SchematicTree& tree) {
        return [place, &tree](Pos pos) { place(tree, pos); };
    };
    d.grow_new_apple_tree = placer(APPLE_TREE);
    d.grow_new_jungle_tree = placer(JUNGLE_TREE);
    d.grow_new_emergent_jungle_tree = placer(EMERGENT_JUNGLE_TREE);
    d.grow_new_pine_tree = [&s, place](Pos pos) {
        // The choice between the two sizes is drawn anew for each tree.
        place(random_real(s.random()) > 0.5 ? PINE_TREE : SMALL_PINE_TREE, pos);
    };
    d.grow_new_snowy_pine_tree = [&s, place](Pos pos) {
        place(random_real(s.random()) > 0.5 ? SNOWY_PINE_TREE : SNOWY_SMALL_PINE_TREE, pos);
    };
    d.grow_new_acacia_tree = placer(ACACIA_TREE);
    d.grow_new_aspen_tree = placer(ASPEN_TREE);
    d.grow_bush = placer(BUSH);
    d.grow_blueberry_bush = placer(BLUEBERRY_BUSH);
    d.grow_acacia_bush = placer(ACACIA_BUSH);
    d.grow_pine_bush = placer(PINE_BUSH);
    // No row of SAPLINGS grows a cactus, so this generator is reached only by calling the member
    // directly.
    d.grow_large_cactus = placer(LARGE_CACTUS);
}

void set_growth(Default& d) {
    Server& s = d.server();

    // Tests the ground first and the light last. An unloaded cell below, whether reported as
    // nothing or as "ignore", counts as unfit, so the sapling waits instead of growing on unknown
    // ground.
    d.can_grow = [&s](Pos pos) {
        std::optional<Node> below = s.world().get_node_or_nil(pos.below());
        if (!below || below->name == "ignore") return false;
        if (s.registry().item_group(below->name, "soil") == 0) return false;
        return lit_enough(s, pos, GROW_LIGHT);
    };

    // Asks can_grow through the table, so a replaced test is obeyed. The sapling's timer callback
    // returns false, so the timer started here is what brings about another try.
    d.grow_sapling = [&d, &s](Pos pos) {
        if (!d.can_grow(pos)) {
            s.world().get_node_timer(pos).start(RETRY_SECONDS);
            return;
        }
        const bool v6 = s.mapgen().params().mg_name == "v6";
        // A name without a row in SAPLINGS falls through the loop: nothing grows and no new timer
        // starts. A new sapling kind therefore needs a row there, or a replaced grow_sapling.
        const std::string name = s.world().get_node(pos).name;
        for (const SaplingRow& row : SAPLINGS) {
            if (name != row.name) continue;
            s.log().action(row.log_text + pos_to_string(pos));
            row.grow(d, pos, v6);
            return;
        }
    };

    // Each refusal returns before the world is changed and before an item is taken. Protection is
    // tested twice, for the target and then for the growth volume, because that volume may begin
    // above the target.
    d.sapling_on_place = [&d, &s](ItemStack stack, const ObjectRef& placer,
                                  const PointedThing& pointed, const std::string& sapling_name,
                                  Pos minp_relative, Pos maxp_relative, int interval) {
        World& w = s.world();
        Routines& routines = s.routines();
        if (pointed.type != PointedThing::Type::Node) return stack;

        // The outer optional tells whether the pointed node used the click. If it did but gave
        // back no stack, the current one is returned.
        if (auto handled = routines.pass_rightclick(stack, placer, pointed))
            return handled->value_or(stack);
        std::optional<Node> under = w.get_node_or_nil(pointed.under);

        // Prefers the pointed node itself when it can be built over, as with grass, and otherwise
        // the cell in front of it. An unloaded cell is rejected before its definition is asked
        // for.
        Pos target = pointed.under;
        if (!under || !w.def_at(pointed.under).buildable_to) {
            target = pointed.above;
            std::optional<Node> front = w.get_node_or_nil(target);
            if (!front || !w.def_at(target).buildable_to) return stack;
        }
        // Saved before set_node overwrites the cell, because the placement callbacks are told what
        // stood there.
        const Node oldnode = w.get_node(target);

        const std::string player_name = placer.get_player_name();
        if (routines.is_protected(target, player_name)) {
            routines.record_protection_violation(target, player_name);
            return stack;
        }
        // For default:sapling at (0, 10, 0) the box runs from (-3, 11, -3) to (3, 16, 3). Sampling
        // x and z at -3, 0, 3 and y at 11, 13, 16 gives at most 27 checks.
        if (find_protected_in_area(routines, target + minp_relative, target + maxp_relative,
                                   player_name, interval)) {
            routines.record_protection_violation(target, player_name);
            // An item without a definition is shown by its raw name, so the message doesn't depend
            // on the lookup.
            const ItemDef* def = s.registry().find_item(stack.name());
            s.chat().send_player(player_name,
                                 d.get_translator("@1 will intersect protection on growth.",
                                                  {def ? def->description : stack.name()}));
            return stack;
        }

        s.log().action(player_name + " places node " + sapling_name + " at " +
                       pos_to_string(target));
        bool take_item = !routines.is_creative_enabled(player_name);
        const Node newnode{sapling_name, 0, 0};
        // Constructing the sapling also starts its growth timer, through on_construct in
        // sapling_def.
        w.set_node(target, newnode);

        // sapling_def sets no such hook, so this matters only for kinds given one elsewhere. The
        // hook and the callbacks below both run, and a true result from either keeps the item in
        // hand.
        if (const NodeDef* def = s.registry().find_node(sapling_name); def && def->after_place_node) {
            PointedThing pointed_copy = pointed;
            if (def->after_place_node(target, placer, stack, pointed_copy)) take_item = false;
        }
        if (s.callbacks().run_on_placenode(target, newnode, placer, oldnode, stack, pointed))
            take_item = false;
        // Taken last, so the hooks above still see the sapling in the stack.
        if (take_item) stack.take_item(1);
        return stack;
    };

    LoadAction convert;
    convert.name = "default:convert_saplings_to_node_timer";
    convert.label = "Convert saplings to node timer";
    convert.nodenames = OLD_TIMERLESS_SAPLINGS;
    // Uses the same range as GROWTH_TIMER_MIN and GROWTH_TIMER_MAX in tree_nodes.h, written out as
    // numbers; a change there doesn't reach this line.
    convert.action = [&s](Pos pos, const Node&, double) {
        s.world().get_node_timer(pos).start(s.random().next(300, 1500));
    };
    s.env().register_lbm(std::move(convert));
}

}  // namespace

// The order of the two calls doesn't matter, since the closures look up each other's members only
// when they run.
void load_trees(Default& d) {
    set_growth(d);
    set_generators(d);
}

}  // namespace tessera::default_
