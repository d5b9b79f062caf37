#pragma once
// Chests with lids, locked chests.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Chests {};

}  // namespace tessera::default_
