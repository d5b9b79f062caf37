#pragma once
// The cell tests that the place handlers share.
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera {
class Server;
class ObjectRef;
}  // namespace tessera

namespace tessera::dwellkit_common {

// The block at a loaded cell whose kind is registered; nothing otherwise (an ungenerated cell,
// a kind of a package that is gone).
std::optional<Node> known_node(Server& s, Pos pos);
// A loaded cell of a registered kind that can be built over.
bool buildable(Server& s, Pos pos);
// buildable and not protected for the placer.
bool free_cell(Server& s, Pos pos, const ObjectRef& placer);
// The pointed block's right-click, whether or not the placer sneaks: its answer (the held stack
// when it answers nothing) when the pointed block has one.
std::optional<ItemStack> rightclick_first(Server& s, const ItemStack& stack,
                                          const ObjectRef& placer, const PointedThing& pt);
// The pointed cell when it can be built over, else the cell in front of the pointed face;
// nothing when that cell is not loaded or of no registered kind.
std::optional<Pos> target_cell(Server& s, const PointedThing& pt);
// The placer's look direction as a horizontal facing 0..3.
int look_facing(const ObjectRef& placer);

}  // namespace tessera::dwellkit_common
