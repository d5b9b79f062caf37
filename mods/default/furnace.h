#pragma once
// The furnace.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Furnace {};

}  // namespace tessera::default_
