#pragma once
// Grasses, ferns, bushes and other plants.
// Part of the `default` table (see default.h).
//
// These kinds publish no fields of their own: they call the growth rules of `trees`, the
// column digging of `world_rules` and the leaf marker of `leafdecay` through the table.

namespace tessera::default_ {

struct PlantNodes {};

}  // namespace tessera::default_
