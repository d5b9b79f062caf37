#pragma once
// Water, river water, lava, corals and kelp.
// Part of the `default` table (see default.h).
#include <optional>

#include "engine/content/definitions.h"

namespace tessera::default_ {

class Default;

// These kinds add no fields to the table; the flow itself is the platform's, from their fields.
struct LiquidNodes {};

// The place callback of the three rooted corals: the held coral turns a coral skeleton into a
// living coral when a water source lies in front of the pointed face. A refused placement
// returns the stack unchanged; only a protected cell logs and records a violation.
std::optional<ItemStack> coral_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pointed);

// The place callback of kelp: roots it in the pointed sand when a water source lies 4 to 6
// cells above (height drawn uniformly, kept in sixteenths in the orientation byte).
std::optional<ItemStack> kelp_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                       const PointedThing& pointed);

}  // namespace tessera::default_
