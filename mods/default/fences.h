#pragma once
// Fence and fence-rail registration.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct Fences {};

}  // namespace tessera::default_
