#pragma once
// Internal to engine/path: the walk over the cells a segment crosses, shared by the ray cast
// and the sight line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/core/pos.h"

namespace tessera::path_detail {

inline double& axis_of(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline double axis_of(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline int32_t& axis_of(Pos& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

inline bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The part of the segment `a`..`b` that lies in the map's cells, as the end to walk to: `b`
// itself, or where the segment leaves the map. `a` must lie inside.
inline Vec3 clip_to_map(Vec3 a, Vec3 b) {
    constexpr double edge = MAP_LIMIT + 0.5;
    double t = 1;
    for (int i = 0; i < 3; ++i) {
        const double s = axis_of(a, i), e = axis_of(b, i);
        if (e > edge) t = std::min(t, (edge - s) / (e - s));
        if (e < -edge) t = std::min(t, (-edge - s) / (e - s));
    }
    return t >= 1 ? b : a + (b - a) * t;
}

// Calls visit(cell) for each cell the segment crosses, from the one holding `a` to the one
// holding `b` (cells round halves up), each once and in order; faces crossed at one point are
// taken x, then y, then z. Stops early when visit answers false or a cell leaves the map.
template <class Visit>
void walk_cells(Vec3 a, Vec3 b, Visit&& visit) {
    Pos cell = a.round();
    Pos end = b.round();
    const Vec3 d = b - a;
    int step[3];
    double next[3], delta[3];
    int64_t remaining[3];
    int64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = axis_of(a, i), di = axis_of(d, i);
        const int32_t c = axis_of(cell, i);
        remaining[i] = std::llabs(static_cast<int64_t>(axis_of(end, i)) - c);
        total += remaining[i];
        if (di > 0) {
            step[i] = 1;
            next[i] = (c + 0.5 - s) / di;
            delta[i] = 1 / di;
        } else if (di < 0) {
            step[i] = -1;
            next[i] = (s - (c - 0.5)) / -di;
            delta[i] = -1 / di;
        } else {
            step[i] = 0;
            next[i] = std::numeric_limits<double>::infinity();
            delta[i] = 0;
        }
    }
    if (!within_map_limit(cell) || !visit(cell)) return;
    for (int64_t n = 0; n < total; ++n) {
        // The nearest face among the axes that still have cells to cross: the count per axis
        // keeps rounding from walking past the end cell.
        int axis = -1;
        for (int i = 0; i < 3; ++i)
            if (remaining[i] > 0 && (axis < 0 || next[i] < next[axis])) axis = i;
        axis_of(cell, axis) += step[axis];
        next[axis] += delta[axis];
        --remaining[axis];
        if (!within_map_limit(cell) || !visit(cell)) return;
    }
}

}  // namespace tessera::path_detail
