#pragma once
// Sapling growth and the tree generators.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Trees {};

}  // namespace tessera::default_
