#pragma once
// The trunk and leaf sets that decay.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct LeafdecaySets {};

}  // namespace tessera::default_
