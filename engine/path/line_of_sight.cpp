#include "engine/content/registry.h"
#include "engine/path/cell_walk.h"
#include "engine/path/path.h"
#include "engine/world/world.h"

namespace tessera {

std::optional<Pos> line_of_sight(const World& world, Vec3 a, Vec3 b) {
    // A line that cannot be drawn, or that starts off the map, sees nothing.
    if (!path_detail::finite(a) || !path_detail::finite(b) || !a.within_map_limit())
        return a.round();
    std::optional<Pos> blocked;
    const Map& map = world.map();
    path_detail::walk_cells(a, path_detail::clip_to_map(a, b), [&](Pos cell) {
        if (map.get(cell).id == CONTENT_AIR) return true;
        blocked = cell;
        return false;
    });
    return blocked;
}

}  // namespace tessera
