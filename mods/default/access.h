#pragma once
// The access check of owned blocks and the key protocol.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Access {};

}  // namespace tessera::default_
