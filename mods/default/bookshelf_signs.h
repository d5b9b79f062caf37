#pragma once
// The bookshelf and the signs.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct BookshelfSigns {};

}  // namespace tessera::default_
