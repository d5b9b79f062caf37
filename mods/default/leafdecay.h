#pragma once
// Leaf decay: registering trunk/leaf sets and the decay timers.
// Part of the `default` table (see default.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"

namespace tessera::default_ {

// A trunk/leaf set. All three fields are required; an absent one stops the load.
struct LeafdecayDef {
    // Kinds whose removal wakes the leaves around them.
    std::optional<std::vector<std::string>> trunks;
    // Kinds that decay (leaves, needles and fruit).
    std::optional<std::vector<std::string>> leaves;
    // Distance in cells on each axis within which a trunk keeps a leaf alive.
    std::optional<int> radius;
};

struct LeafDecay {
    // Replaces the after-destruct callback of every trunk kind and the timer callback of every
    // leaf kind of the set. Throws RegistrationError when a field is absent.
    std::function<void(const LeafdecayDef&)> register_leafdecay;
    // After-place callback of leaf kinds: a leaf placed by a player gets orientation byte 1,
    // which decay spares. Leaf kinds call it through this member, so a package may replace it.
    std::function<void(Pos, const ObjectRef& placer, const ItemStack& itemstack,
                       const PointedThing& pointed_thing)>
        after_place_leaves;
    // The `movement_gravity` setting as read while loading (the decay particles fall by it).
    double leafdecay_gravity = 9.81;
};

}  // namespace tessera::default_
