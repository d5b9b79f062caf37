#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/path/cell_walk.h"
#include "engine/path/path.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"

namespace tessera {

using path_detail::axis_of;

namespace {

// How far an object's selection box may reach from its position and still be found: the
// candidates are the objects whose position lies that near the segment, or as near as the
// largest box of the table reaches, if that is less.
constexpr double OBJECT_REACH = 3;

Vec3 candidate_reach(const ObjectTable& objects) {
    const Vec3 r = objects.selection_reach();
    return {std::min(r.x, OBJECT_REACH), std::min(r.y, OBJECT_REACH), std::min(r.z, OBJECT_REACH)};
}

struct Entry {
    double t = 0;     // fraction of the segment
    int axis = -1;    // the axis of the face entered; -1 when the box holds the start
    bool from_below = true;  // entered through the face on the low side
};

// Where the segment `o` + t·`d` (t in 0..1) enters the box, if it meets it at all (touching
// counts). Faces entered at one point: x, then y, then z.
std::optional<Entry> enter_box(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi) {
    Entry e;
    double t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const double s = axis_of(o, i), di = axis_of(d, i);
        const double l = axis_of(lo, i), h = axis_of(hi, i);
        if (di == 0) {
            if (s < l || s > h) return std::nullopt;
            continue;
        }
        double ta = (l - s) / di, tb = (h - s) / di;
        const bool below = di > 0;
        if (!below) std::swap(ta, tb);
        if (ta > e.t) {
            e.t = ta;
            e.axis = i;
            e.from_below = below;
        }
        t1 = std::min(t1, tb);
        if (e.t > t1) return std::nullopt;
    }
    return e;
}

Vec3 normal_of(const Entry& e) {
    Vec3 n;
    if (e.axis >= 0) axis_of(n, e.axis) = e.from_below ? -1 : 1;
    return n;
}

bool pointable_cell(const NodeDef& def, ContentId id, bool liquids) {
    if (id == CONTENT_AIR || id == CONTENT_IGNORE) return false;
    if (def.is_liquid()) return liquids;
    return def.pointable;
}

void block_hits(const World& world, Vec3 from, Vec3 to, bool liquids, std::vector<RayHit>& out) {
    const Vec3 d = to - from;
    const double length = d.length();
    std::vector<Box> boxes;
    path_detail::walk_cells(from, to, [&](Pos cell) {
        const MapNode n = world.map().get(cell);
        const NodeDef& def = world.registry().node(n.id);
        if (!pointable_cell(def, n.id, liquids)) return true;
        selection_boxes(world, cell, n, boxes);
        std::optional<Entry> best;
        const Vec3 c(cell);
        for (const Box& b : boxes) {
            auto e = enter_box(from, d, c + Vec3(b[0], b[1], b[2]), c + Vec3(b[3], b[4], b[5]));
            if (e && (!best || e->t < best->t)) best = e;
        }
        if (!best) return true;
        RayHit h;
        h.under = cell;
        h.intersection_normal = normal_of(*best);
        h.above = cell + h.intersection_normal.round();
        h.intersection_point = from + d * best->t;
        h.distance = best->t * length;
        out.push_back(h);
        return true;
    });
}

void object_hits(const ObjectTable& objects, Vec3 from, Vec3 to, std::vector<RayHit>& out) {
    const Vec3 d = to - from;
    const double length = d.length();
    objects.visit_near_segment(from, to, candidate_reach(objects),
                               [&](uint32_t id, Vec3 pos, const ObjectProperties& props) {
        if (!props.pointable) return;
        const Box& b = props.selectionbox;
        auto e = enter_box(from, d, pos + Vec3(b[0], b[1], b[2]), pos + Vec3(b[3], b[4], b[5]));
        if (!e) return;
        RayHit h;
        h.type = RayHit::Type::Object;
        h.object_id = id;
        h.intersection_normal = normal_of(*e);
        h.intersection_point = from + d * e->t;
        h.distance = e->t * length;
        out.push_back(h);
    });
}

}  // namespace

std::vector<uint32_t> objects_near_segment(const ObjectTable& objects, Vec3 from, Vec3 to) {
    std::vector<uint32_t> ids;
    objects.visit_near_segment(from, to, candidate_reach(objects),
                               [&](uint32_t id, Vec3, const ObjectProperties&) { ids.push_back(id); });
    // Ids grow with creation, so their order is the creation order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<RayHit> raycast(const World& world, const ObjectTable& objects, Vec3 from, Vec3 to,
                            bool objects_too, bool liquids) {
    std::vector<RayHit> hits;
    if (!path_detail::finite(from) || !path_detail::finite(to) || !from.within_map_limit()) return hits;
    const Vec3 d = to - from;
    const double length = d.length();
    if (length > RAY_MAX_LENGTH) to = from + d * (RAY_MAX_LENGTH / length);
    to = path_detail::clip_to_map(from, to);
    block_hits(world, from, to, liquids, hits);
    if (objects_too) object_hits(objects, from, to, hits);
    std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.type != b.type) return a.type == RayHit::Type::Node;
        return a.object_id < b.object_id;
    });
    return hits;
}

}  // namespace tessera
