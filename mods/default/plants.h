#pragma once
// Grasses, ferns, bushes and other plants.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct PlantNodes {};

}  // namespace tessera::default_
