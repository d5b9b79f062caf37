#pragma once
// Craft items and the writable book.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct CraftItems {};

}  // namespace tessera::default_
