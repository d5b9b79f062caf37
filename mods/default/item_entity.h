#pragma once
// Dropped items that burn.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct ItemEntity {};

}  // namespace tessera::default_
