#pragma once
// The placement callbacks of the shapes (internal to the package).
#include "engine/content/definitions.h"

namespace tessera {
class Server;
}

namespace tessera::stairs {

using PlaceCallback = decltype(ItemDef::on_place);

// The orientation byte a stair placed by `placer` at `pointed` gets: facing away from the
// placer, upside down for an underside or the upper half of a side face.
int stair_param2(const ObjectRef& placer, const PointedThing& pointed);
// Stairs, inner and outer stairs: the byte above, through the ordinary placement.
PlaceCallback stair_placement(Server& server);
// Slabs: against another slab, that slab's byte (turned over for its top or underside);
// otherwise as a stair.
PlaceCallback slab_placement(Server& server);

}  // namespace tessera::stairs
