#pragma once
// Sapling growth and the tree generators.
// Part of the `default` table (see default.h).
//
// Every operation is a replaceable member: callers (the sapling kinds' timers and place
// callbacks, the growth dispatch, other packages) always call through the member, so a
// package that assigns one changes every user.
#include <functional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::default_ {

struct Trees {
    // The growth test of one cell: loaded soil below, light at the cell known and >= 13.
    std::function<bool(Pos pos)> can_grow;
    // The block-timer callback of every sapling kind: grows the tree or retries in 300 s.
    std::function<void(Pos pos)> grow_sapling;

    // Procedural trees of the "v6" map generator.
    std::function<void(Pos pos, bool is_apple_tree)> grow_tree;
    std::function<void(Pos pos)> grow_jungle_tree;
    std::function<void(Pos pos, bool snow)> grow_pine_tree;

    // Schematic trees, bushes and the large cactus; each takes the sapling's cell.
    std::function<void(Pos pos)> grow_new_apple_tree;
    std::function<void(Pos pos)> grow_new_jungle_tree;
    std::function<void(Pos pos)> grow_new_emergent_jungle_tree;
    std::function<void(Pos pos)> grow_new_pine_tree;
    std::function<void(Pos pos)> grow_new_snowy_pine_tree;
    std::function<void(Pos pos)> grow_new_acacia_tree;
    std::function<void(Pos pos)> grow_new_aspen_tree;
    std::function<void(Pos pos)> grow_bush;
    std::function<void(Pos pos)> grow_blueberry_bush;
    std::function<void(Pos pos)> grow_acacia_bush;
    std::function<void(Pos pos)> grow_pine_bush;
    std::function<void(Pos pos)> grow_large_cactus;

    // The place callback of every sapling kind: places `sapling_name` unless the target
    // cell or the growth volume (target + minp_relative .. target + maxp_relative, sampled
    // no further apart than `interval`) is protected against the placer. Returns the stack
    // left in hand.
    std::function<ItemStack(ItemStack stack, const ObjectRef& placer, const PointedThing& pointed,
                            const std::string& sapling_name, Pos minp_relative,
                            Pos maxp_relative, int interval)>
        sapling_on_place;
};

}  // namespace tessera::default_
