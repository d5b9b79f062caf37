#pragma once
// Shapes that depend on the neighbours: a "connected" box shape joins the sides whose
// neighbour is of a kind named in the block kind's `connects_to` (block kind names or
// "group:x"), among the sides `connect_sides` allows (empty: all six).
//
// Side names, as used in `connect_sides` and in the keys of NodeBox::connected: "top" (+y),
// "bottom" (-y), "front" (-z), "left" (-x), "back" (+z), "right" (+x). A connected shape's
// boxes at a cell are its `fixed` boxes, then for each side in that order the boxes of
// "connect_<side>" when the side is joined or "disconnected_<side>" when it is not, then
// "disconnected" when no side is joined and "disconnected_sides" when none of the four
// horizontal sides is.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/world/map.h"

namespace tessera {

class World;

enum ConnectSide : uint8_t {
    CONNECT_TOP = 1 << 0,
    CONNECT_BOTTOM = 1 << 1,
    CONNECT_FRONT = 1 << 2,
    CONNECT_LEFT = 1 << 3,
    CONNECT_BACK = 1 << 4,
    CONNECT_RIGHT = 1 << 5,
};

// The name of one side flag ("top" ... "right").
std::string_view connect_side_name(ConnectSide side);

// Whether a block kind of `def` joins a neighbour of kind `neighbour` (its connects_to names
// it or one of its groups).
bool connects_to_kind(const NodeDef& def, const NodeDef& neighbour);

// The sides of the block at `pos` (of kind `def`) that join their neighbour, as ConnectSide
// flags. Unloaded neighbours ("ignore") join nothing.
uint8_t connected_sides(const World& world, Pos pos, const NodeDef& def);

// The boxes of `shape` at a cell whose joined sides are `sides`; a shape of another type
// gives its fixed boxes.
std::vector<Box> shape_boxes(const NodeBox& shape, uint8_t sides);

// Turns boxes drawn for orientation byte 0 as `param2` says under `paramtype2`: the facing
// forms (facedir 0..23, 4dir 0..3, and their colour forms by their low bits) turn as the
// block faces; the wall-side forms take boxes drawn standing on the floor (side 1) to the
// side's wall. Other forms leave the boxes as they are.
void turn_boxes(std::vector<Box>& boxes, std::string_view paramtype2, uint8_t param2);

// The selection boxes of `node` at `pos` (cell units around the cell's centre), into `out`:
// the kind's selection shape, or, where that is regular, the drawn box shape of a "nodebox"
// kind, or the unit cube. Fixed and leveled shapes are turned by turn_boxes; a wall-mounted
// shape picks its top, bottom or side boxes by the wall side (side boxes drawn against -X);
// a connected shape joins its neighbours. A leveled shape's boxes reach up to its level
// (64 a cell).
void selection_boxes(const World& world, Pos pos, MapNode node, std::vector<Box>& out);

}  // namespace tessera
