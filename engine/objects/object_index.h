#pragma once
// The object table's position grid (internal to engine/objects): objects filed by the grid
// cell holding their position, so that radius, area and segment queries look at the cells
// they cover instead of every object.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"

namespace tessera {

struct ObjectTable::PositionIndex {
    bool stale = false;  // made again at the next query
    // Each cell's entries in creation order; a cell's node (and so its list) stays put until
    // its last entry goes.
    std::unordered_map<uint64_t, std::vector<GridEntry>> cells;
};

}  // namespace tessera
