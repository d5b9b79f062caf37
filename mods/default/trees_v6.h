#pragma once
// The procedural trees of the "v6" map generator as seeded generators over a bulk block
// buffer: each reads the box it needs into the buffer it is handed and changes ids there; the
// caller writes the buffer back. Same generator state, same tree.
#include <optional>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera {
class Registry;
class RandomGenerator;
class VoxelBuffer;
}  // namespace tessera

namespace tessera::default_ {

// The block kinds the generators write, as content ids.
struct V6TreeIds {
    ContentId tree, leaves, apple;
    ContentId jungletree, jungleleaves;
    ContentId pine_tree, pine_needles, snow;
};
// Nothing when one of the kinds is not registered.
std::optional<V6TreeIds> find_v6_tree_ids(const Registry& registry);

// A uniform real in [0, 1), drawn as one whole number 0..32767 (so any generator of the
// engine, the 15-bit classic one included, covers it evenly).
double random_real(RandomGenerator& rng);

// Trunk of `height` from `pos` up (the lowest cell always, the others where free or leaves),
// a forced leaf box round its top and `clusters` random 2x2x2 leaf clusters; with `apples`
// each leaf cell becomes an apple one time in eight.
void add_trunk_and_leaves(VoxelBuffer& vm, Pos pos, ContentId trunk, ContentId leaves, int height,
                          int size, int clusters, bool apples, ContentId apple,
                          RandomGenerator& rng);

void make_v6_apple_tree(VoxelBuffer& vm, Pos pos, bool is_apple_tree, const V6TreeIds& ids,
                        RandomGenerator& rng);
void make_v6_jungle_tree(VoxelBuffer& vm, Pos pos, const V6TreeIds& ids, RandomGenerator& rng);
void make_v6_pine_tree(VoxelBuffer& vm, Pos pos, bool snow, const V6TreeIds& ids,
                       RandomGenerator& rng);

}  // namespace tessera::default_
