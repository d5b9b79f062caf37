#pragma once
// Trunks, wood, leaves, saplings and fruit.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct TreeNodes {};

}  // namespace tessera::default_
