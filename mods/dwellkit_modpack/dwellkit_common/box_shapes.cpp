/*
 * Builds box shapes in cell coordinates, where each axis runs from -0.5 to 0.5. The NodeboxMakers
 * slabs wrap those of BoxMakers, so a change to the slab geometry there reaches both.
 */
#include "mods/dwellkit_modpack/dwellkit_common/box_shapes.h"

#include <cmath>
#include <utility>

namespace tessera::dwellkit_common {

NodeBox NodeboxMakers::fixed_shape(std::vector<Box> boxes) {
    NodeBox shape;
    shape.type = "fixed";
    shape.fixed = std::move(boxes);
    return shape;
}

NodeBox NodeboxMakers::wallmounted_shape(Box ceiling, Box floor, Box wall) {
    NodeBox shape;
    shape.type = "wallmounted";
    shape.wall_top = {ceiling};
    shape.wall_bottom = {floor};
    shape.wall_side = {wall};
    return shape;
}

Box BoxMakers::slab_y(double h, double shift) const {
    // With h 0.5 and shift 0.25, y runs from -0.25 to 0.25.
    return {-0.5, -0.5 + shift, -0.5, 0.5, -0.5 + h + shift, 0.5};
}

Box BoxMakers::slab_z(double d) const {
    // d is negative here, so 0.5 + d lies inside the cell: -0.1 gives z from 0.4 to 0.5, while
    // +0.1 gives -0.5 to -0.4.
    if (d < 0) return {-0.5, -0.5, 0.5 + d, 0.5, 0.5, 0.5};
    return {-0.5, -0.5, -0.5, 0.5, 0.5, -0.5 + d};
}

NodeBox NodeboxMakers::slab_y(double h, double shift) const {
    return fixed_shape({BoxMakers{}.slab_y(h, shift)});
}

NodeBox NodeboxMakers::slab_z(double d) const {
    return fixed_shape({BoxMakers{}.slab_z(d)});
}

NodeBox NodeboxMakers::corner_xz(double a, double b) const {
    // The two boxes overlap where the arms meet. `b` may have either sign, unlike `a`, which is
    // used as it stands.
    return fixed_shape(
        {{-0.5, -0.5, -0.5, -0.5 + a, 0.5, 0.5}, {-0.5, -0.5, 0.5 - std::abs(b), 0.5, 0.5, 0.5}});
}

NodeBox NodeboxMakers::bar_y(double r) const {
    return fixed_shape({{-r, -0.5, -r, r, 0.5, r}});
}

}  // namespace tessera::dwellkit_common
