#pragma once
// Grasses, ferns, bushes, kelp and other plants.
// Part of the `default` table (see default.h).
//
// These kinds publish no fields of their own: they call the growth rules of `trees`, the
// column digging of `world_rules` and the leaf marker of `leafdecay` through the table.
#include <optional>

#include "engine/content/definitions.h"

namespace tessera::default_ {

class Default;

struct PlantNodes {};

// The place callback of kelp: roots it in the pointed sand when a water source lies 4 to 6
// cells above (height drawn uniformly, kept in sixteenths in the orientation byte).
std::optional<ItemStack> kelp_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                       const PointedThing& pointed);

}  // namespace tessera::default_
