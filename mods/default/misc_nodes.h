#pragma once
// Ladders, fences, glass, brick, lamps and cloud.
// Part of the `default` table (see default.h).
#include <string>

namespace tessera {
struct NodeDef;
}

namespace tessera::default_ {

// What every ladder shares: a see-through climbable image that hangs on the face it was
// placed against, shown as `image` in the world, the inventory and the hand. Name,
// description, groups and sounds stay the caller's.
void make_ladder(NodeDef& def, const std::string& image);

struct MiscNodes {};

}  // namespace tessera::default_
