/*
 * Builds three kinds of tree by changing content ids in a VoxelBuffer. Each make_ function draws
 * the height, reads a box just large enough for the cells it may touch, and then places blocks
 * through helpers that, apart from the lowest trunk cell, test what a cell holds before replacing
 * it. Apple and jungle trees share one trunk-and-leaves routine, while pines are built from layers
 * and get their trunk last. The order of the random draws is part of the result, so moving a draw
 * changes the tree a given generator state yields.
 */
#include "mods/default/trees_v6.h"

#include <algorithm>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/world/voxel_buffer.h"

namespace tessera::default_ {

namespace {

// Air and cells not loaded or generated yet take any part of a tree.
bool is_free(ContentId id) { return id == CONTENT_AIR || id == CONTENT_IGNORE; }

ContentId at(const VoxelBuffer& vm, int x, int y, int z) { return vm.get_node_at({x, y, z}).id; }

// Changes the id only, so the cell keeps its orientation byte (0 in a free cell: natural
// leaves and apples for leaf decay).
void put(VoxelBuffer& vm, int x, int y, int z, ContentId id) {
    const VoxelArea& a = vm.area();
    if (a.contains(x, y, z)) vm.data()[a.index(x, y, z)] = id;
}

void leaf_or_apple(VoxelBuffer& vm, int x, int y, int z, ContentId leaves, bool apples,
                   ContentId apple, RandomGenerator& rng) {
    if (!is_free(at(vm, x, y, z))) return;
    // The number is drawn only for a free cell of a tree with apples, so reordering these tests
    // would shift the draws that follow.
    put(vm, x, y, z, apples && rng.next(1, 8) == 1 ? apple : leaves);
}

void add_pine_needles(VoxelBuffer& vm, int x, int y, int z, const V6TreeIds& ids) {
    ContentId id = at(vm, x, y, z);
    if (is_free(id) || id == ids.snow) put(vm, x, y, z, ids.pine_needles);
}

void add_snow(VoxelBuffer& vm, int x, int y, int z, const V6TreeIds& ids) {
    if (is_free(at(vm, x, y, z))) put(vm, x, y, z, ids.snow);
}

// One square layer of needles at height y, half-width d, each cell kept with chance
// 0.95 - 0.05 d, with snow above when asked.
void pine_layer(VoxelBuffer& vm, Pos centre, int y, int d, bool snow, const V6TreeIds& ids,
                RandomGenerator& rng) {
    // Wider layers are sparser: d = 3 gives 0.80, d = 2 gives 0.85 and d = 1 gives 0.90.
    const double chance = 0.95 - 0.05 * d;
    for (int z = centre.z - d; z <= centre.z + d; ++z) {
        for (int x = centre.x - d; x <= centre.x + d; ++x) {
            // One number is drawn for each cell before looking at what it holds, so the
            // surroundings do not shift the sequence.
            if (random_real(rng) >= chance) continue;
            add_pine_needles(vm, x, y, z, ids);
            if (snow) add_snow(vm, x, y + 1, z, ids);
        }
    }
}

}  // namespace

std::optional<V6TreeIds> find_v6_tree_ids(const Registry& registry) {
    auto id = [&](const char* name) { return registry.find_id(name); };
    auto tree = id("default:tree"), leaves = id("default:leaves"), apple = id("default:apple");
    auto jtree = id("default:jungletree"), jleaves = id("default:jungleleaves");
    auto ptree = id("default:pine_tree"), needles = id("default:pine_needles");
    auto snow = id("default:snow");
    if (!tree || !leaves || !apple || !jtree || !jleaves || !ptree || !needles || !snow)
        return std::nullopt;
    // The order must match the fields of V6TreeIds; they share one type, so a swap would compile
    // unnoticed.
    return V6TreeIds{*tree, *leaves, *apple, *jtree, *jleaves, *ptree, *needles, *snow};
}

double random_real(RandomGenerator& rng) { return rng.next(0, 32767) / 32768.0; }

void add_trunk_and_leaves(VoxelBuffer& vm, Pos pos, ContentId trunk, ContentId leaves, int height,
                          int size, int clusters, bool apples, ContentId apple,
                          RandomGenerator& rng) {
    const int x = pos.x, y = pos.y, z = pos.z;
    // The lowest cell held the sapling.
    put(vm, x, y, z, trunk);
    // With y = 10 and height 4 this covers 11 to 13, so the trunk is 4 blocks tall with its base.
    // It precedes the leaves, which then leave those cells alone.
    for (int yy = y + 1; yy <= y + height - 1; ++yy) {
        ContentId id = at(vm, x, yy, z);
        if (is_free(id) || id == leaves) put(vm, x, yy, z, trunk);
    }
    // With y = 10, height 4 and size 2 the box spans y 12 to 15, that is size + 2 layers.
    for (int zz = z - 1; zz <= z + 1; ++zz)
        for (int yy = y + height - size; yy <= y + height + 1; ++yy)
            for (int xx = x - 1; xx <= x + 1; ++xx)
                leaf_or_apple(vm, xx, yy, zz, leaves, apples, apple, rng);
    for (int i = 0; i < clusters; ++i) {
        // The upper bound is size - 1 because a cluster reaches one cell further: with size 2 its
        // corner lies at -2 to 1 and its leaves at -2 to 2, the half-width the caller reads.
        const int cx = x + rng.next(-size, size - 1);
        const int cy = y + height + rng.next(-size, 0);
        const int cz = z + rng.next(-size, size - 1);
        for (int zz = cz; zz <= cz + 1; ++zz)
            for (int yy = cy; yy <= cy + 1; ++yy)
                for (int xx = cx; xx <= cx + 1; ++xx)
                    leaf_or_apple(vm, xx, yy, zz, leaves, apples, apple, rng);
    }
}

void make_v6_apple_tree(VoxelBuffer& vm, Pos pos, bool is_apple_tree, const V6TreeIds& ids,
                        RandomGenerator& rng) {
    const int h = rng.next(4, 5);
    vm.read(pos + Pos{-2, 0, -2}, pos + Pos{2, h + 1, 2});
    add_trunk_and_leaves(vm, pos, ids.tree, ids.leaves, h, 2, 8, is_apple_tree, ids.apple, rng);
}

void make_v6_jungle_tree(VoxelBuffer& vm, Pos pos, const V6TreeIds& ids, RandomGenerator& rng) {
    const int h = rng.next(8, 12);
    vm.read(pos + Pos{-3, -1, -3}, pos + Pos{3, h + 1, 3});
    add_trunk_and_leaves(vm, pos, ids.jungletree, ids.jungleleaves, h, 3, 30, false, ids.apple,
                         rng);
    for (int z = pos.z - 1; z <= pos.z + 1; ++z) {
        for (int x = pos.x - 1; x <= pos.x + 1; ++x) {
            // A draw of 1 skips the cell, so a root is tried in two cells out of three. It goes
            // below the base level if that cell is free, otherwise level with the base if there is
            // room.
            if (rng.next(1, 3) < 2) continue;
            if (is_free(at(vm, x, pos.y - 1, z))) {
                put(vm, x, pos.y - 1, z, ids.jungletree);
            } else if (is_free(at(vm, x, pos.y, z))) {
                put(vm, x, pos.y, z, ids.jungletree);
            }
        }
    }
}

void make_v6_pine_tree(VoxelBuffer& vm, Pos pos, bool snow, const V6TreeIds& ids,
                       RandomGenerator& rng) {
    const int x = pos.x, y = pos.y, z = pos.z;
    const int t = y + rng.next(9, 13);
    vm.read({x - 3, y, z - 3}, {x + 3, t + 3, z + 3});

    // Upper layers, bottom up: a higher layer's needles may replace the snow of the one below.
    for (int d = 3; d >= 1; --d) pine_layer(vm, pos, t + 2 - d, d, snow, ids, rng);

    add_pine_needles(vm, x, t + 1, z, ids);
    add_pine_needles(vm, x, t + 2, z, ids);
    if (snow) add_snow(vm, x, t + 3, z, ids);

    // Lower branches: random 2x2 squares; the two layers above them start from the highest.
    int m = 0;
    for (int i = 0; i < 20; ++i) {
        const int xi = x + rng.next(-3, 2);
        const int yy = t + rng.next(-6, -5);
        const int zi = z + rng.next(-3, 2);
        // The first pass sets m outright, as a starting 0 would win over the heights of a tree
        // growing below y = 0.
        m = i == 0 ? yy : std::max(m, yy);
        for (int zz = zi; zz <= zi + 1; ++zz) {
            for (int xx = xi; xx <= xi + 1; ++xx) {
                add_pine_needles(vm, xx, yy, zz, ids);
                if (snow) add_snow(vm, xx, yy + 1, zz, ids);
            }
        }
    }
    pine_layer(vm, pos, m + 1, 2, snow, ids, rng);
    pine_layer(vm, pos, m + 2, 1, snow, ids, rng);

    // The trunk comes last and cuts through the needles and snow laid on its axis; other blocks
    // above the base are kept. It ends at t, leaving the needles at t + 1 and t + 2 as the tip.
    put(vm, x, y, z, ids.pine_tree);
    for (int yy = y + 1; yy <= t; ++yy) {
        ContentId id = at(vm, x, yy, z);
        if (is_free(id) || id == ids.pine_needles || id == ids.snow) put(vm, x, yy, z, ids.pine_tree);
    }
}

}  // namespace tessera::default_
