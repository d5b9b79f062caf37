#pragma once
// Makers of the box shapes that pieces of the home-decoration family share, in the frame of a
// block with facing 0 (z grows toward its back face, x toward its right).
#include "engine/content/definitions.h"

namespace tessera::dwellkit_common {

// Whole fixed box shapes, usable as drawn, selection or collision shape.
struct NodeboxMakers {
    // Nothing to select or collide with.
    NodeBox null = fixed_shape({});
    // Full width on the cell floor, h high, raised by `shift`.
    NodeBox slab_y(double h, double shift = 0) const;
    // Full width and height, |d| thick: against the back (+z) face for a negative d, against
    // the front (-z) face for a positive one.
    NodeBox slab_z(double d) const;
    // An L of two full-height boxes: `a` thick against the -x face, |b| thick against the +z face.
    NodeBox corner_xz(double a, double b) const;
    // A full-height square bar through the centre, reaching r from it on x and z.
    NodeBox bar_y(double r) const;

    static NodeBox fixed_shape(std::vector<Box> boxes);
    // One box per wall side: under a ceiling, on a floor, against a wall.
    static NodeBox wallmounted_shape(Box ceiling, Box floor, Box wall);
};

// The same geometry as one bare box, for callers that combine it with boxes of their own.
struct BoxMakers {
    Box slab_y(double h, double shift = 0) const;
    Box slab_z(double d) const;
};

}  // namespace tessera::dwellkit_common
