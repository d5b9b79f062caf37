// The position grid behind the object table's radius, area and segment queries.
#include "engine/objects/object_index.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/object_data.h"

namespace tessera {

namespace {

constexpr double INDEX_CELL = 8;
constexpr int64_t INDEX_LIMIT = 1 << 20;  // cells beyond are clamped (far or broken positions)
// A box spanning more cells than this, or than the grid holds, is answered from the cells the
// grid holds.
constexpr int64_t INDEX_MAX_CELLS = 4096;
// Segments are asked piece by piece, each piece with the box around it: a long diagonal then
// covers the cells along it, not the whole box around it.
constexpr double SEGMENT_PIECE = 4;
constexpr double SEGMENT_MAX_PIECES = 1024;

int64_t index_coord(double v) {
    const double c = std::floor(v / INDEX_CELL);
    if (!(c > -INDEX_LIMIT)) return -INDEX_LIMIT;  // NaN too
    if (c >= INDEX_LIMIT) return INDEX_LIMIT - 1;
    return static_cast<int64_t>(c);
}

uint64_t index_key(int64_t x, int64_t y, int64_t z) {
    const auto part = [](int64_t v) { return static_cast<uint64_t>(v + INDEX_LIMIT) & 0x1FFFFF; };
    return part(x) << 42 | part(y) << 21 | part(z);
}

int64_t key_part(uint64_t key, int shift) {
    return static_cast<int64_t>((key >> shift) & 0x1FFFFF) - INDEX_LIMIT;
}

// A cell range of the grid; empty when a bound is not a number.
struct CellBox {
    int64_t x0, y0, z0, x1, y1, z1;
    static CellBox of(Vec3 lo, Vec3 hi) {
        return {index_coord(lo.x), index_coord(lo.y), index_coord(lo.z),
                index_coord(hi.x), index_coord(hi.y), index_coord(hi.z)};
    }
    // Each span first, so that the product cannot overflow.
    int64_t count() const {
        const int64_t nx = x1 - x0 + 1, ny = y1 - y0 + 1, nz = z1 - z0 + 1;
        if (nx > INDEX_MAX_CELLS || ny > INDEX_MAX_CELLS || nz > INDEX_MAX_CELLS)
            return INDEX_MAX_CELLS + 1;
        return std::min(nx * ny * nz, INDEX_MAX_CELLS + 1);
    }
    bool holds(uint64_t key) const {
        const int64_t x = key_part(key, 42), y = key_part(key, 21), z = key_part(key, 0);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
    }
};

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether a position lies within `reach` on every axis of some point of the segment `a`..`b`
// (touching counts): the parameter ranges along the segment where each axis is near enough,
// intersected. The reach is widened by a rounding, so that a box within it that a ray meets
// is never left out.
class NearSegment {
public:
    NearSegment(Vec3 a, Vec3 b, Vec3 reach) {
        const double from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double far[3] = {reach.x, reach.y, reach.z};
        for (int i = 0; i < 3; ++i) {
            const double r = far[i] * (1 + 1e-9) + 1e-9;
            from_[i] = from[i];
            flat_[i] = d[i] == 0;
            inv_[i] = flat_[i] ? 0 : 1 / d[i];
            half_[i] = flat_[i] ? r : r * std::abs(inv_[i]);
        }
    }
    bool operator()(const Vec3& p) const {
        const double at[3] = {p.x, p.y, p.z};
        double t0 = 0, t1 = 1;
        for (int i = 0; i < 3; ++i) {
            const double off = at[i] - from_[i];
            if (flat_[i]) {
                if (!(std::abs(off) <= half_[i])) return false;  // NaN too
                continue;
            }
            const double mid = off * inv_[i];
            t0 = std::max(t0, mid - half_[i]);
            t1 = std::min(t1, mid + half_[i]);
            if (!(t0 <= t1)) return false;
        }
        return std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]);
    }

private:
    double from_[3], inv_[3], half_[3];
    bool flat_[3];
};

}  // namespace

namespace {

std::vector<GridEntry>::iterator entry_of(std::vector<GridEntry>& cell, uint64_t order) {
    return std::lower_bound(cell.begin(), cell.end(), order,
                            [](const GridEntry& e, uint64_t o) { return e.order < o; });
}

}  // namespace

void ObjectTable::file(ObjectData& o) const {
    if (index_->stale) return;
    const uint64_t key =
        index_key(index_coord(o.pos.x), index_coord(o.pos.y), index_coord(o.pos.z));
    if (o.filed && o.grid_key == key) {
        if (auto e = entry_of(*o.grid_cell, o.order); e != o.grid_cell->end() && e->object == &o)
            e->pos = o.pos;
        return;
    }
    if (o.filed) {
        unfile(o);
        ++index_moves_;
    }
    std::vector<GridEntry>& cell = index_->cells[key];
    cell.insert(entry_of(cell, o.order), GridEntry{o.pos, o.order, &o});
    o.grid_key = key;
    o.grid_cell = &cell;
    o.filed = true;
}

void ObjectTable::unfile(ObjectData& o) const {
    if (!o.filed) return;
    o.filed = false;
    std::vector<GridEntry>& cell = *o.grid_cell;
    o.grid_cell = nullptr;
    if (auto e = entry_of(cell, o.order); e != cell.end() && e->object == &o) cell.erase(e);
    if (cell.empty()) index_->cells.erase(o.grid_key);
}

void ObjectTable::position_changed(uint32_t id) {
    ++positions_version_;
    if (ObjectData* o = find_data(id)) file(*o);
}

void ObjectTable::positions_changed() {
    ++positions_version_;
    index_->stale = true;
}

void ObjectTable::refresh_index() const {
    if (!index_->stale) return;
    index_->stale = false;
    index_->cells.clear();
    for (const auto& o : objects_) {
        o->filed = false;
        file(*o);
    }
    ++index_builds_;
}

std::optional<std::vector<const std::vector<GridEntry>*>> ObjectTable::cells_in(Vec3 lo,
                                                                                Vec3 hi) const {
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return std::nullopt;
    // Cells follow positions monotonically (floor of a division by a power of two, clamped),
    // so a position inside the box lies in one of the box's cells: no margin is needed.
    const CellBox box = CellBox::of(lo, hi);
    refresh_index();
    std::vector<const std::vector<GridEntry>*> cells;
    // Looked up one by one, or, for a box of more cells than the grid holds, the grid's cells
    // that lie in it.
    if (box.count() <=
        std::min<int64_t>(INDEX_MAX_CELLS, static_cast<int64_t>(index_->cells.size()))) {
        for (int64_t x = box.x0; x <= box.x1; ++x)
            for (int64_t y = box.y0; y <= box.y1; ++y)
                for (int64_t z = box.z0; z <= box.z1; ++z) {
                    auto it = index_->cells.find(index_key(x, y, z));
                    if (it != index_->cells.end()) cells.push_back(&it->second);
                }
    } else {
        for (const auto& [key, cell] : index_->cells)
            if (box.holds(key)) cells.push_back(&cell);
    }
    return cells;
}

template <class Keep>
std::optional<std::vector<ObjectRef>> ObjectTable::indexed(Vec3 lo, Vec3 hi, Keep keep) const {
    auto cells = cells_in(lo, hi);
    if (!cells) return std::nullopt;
    std::vector<const GridEntry*> hits;
    for (const auto* cell : *cells)
        for (const GridEntry& e : *cell)
            if (keep(e.pos) && !e.object->gone) hits.push_back(&e);
    // Most of the table: a scan gives them in order without sorting.
    if (hits.size() > 64 && hits.size() > objects_.size() / 4) return std::nullopt;
    if (cells->size() > 1)
        std::sort(hits.begin(), hits.end(),
                  [](const GridEntry* a, const GridEntry* b) { return a->order < b->order; });
    std::vector<ObjectRef> out;
    out.reserve(hits.size());
    for (const GridEntry* e : hits) out.push_back(ref(*e->object));
    return out;
}

std::vector<ObjectRef> ObjectTable::objects_inside_radius(Vec3 center, double radius) const {
    const double r2 = radius * radius;
    auto inside = [&](const Vec3& p) {
        const Vec3 d = p - center;
        return d.dot(d) <= r2;
    };
    // A little more than the radius: the distance is worked out in rounded steps, so a
    // position a rounding beyond the exact box may still pass.
    auto slack = [&](double c) { return radius + (std::abs(c) + radius) * 1e-12; };
    const Vec3 r{slack(center.x), slack(center.y), slack(center.z)};
    if (auto near = indexed(center - r, center + r, inside)) return std::move(*near);
    std::vector<ObjectRef> out;
    for (const auto& o : objects_)
        if (!o->gone && inside(o->pos)) out.push_back(ref(*o));
    return out;
}

std::vector<ObjectRef> ObjectTable::objects_in_area(Vec3 a, Vec3 b) const {
    const Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    auto inside = [&](const Vec3& p) {
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    };
    if (auto near = indexed(lo, hi, inside)) return std::move(*near);
    std::vector<ObjectRef> out;
    for (const auto& o : objects_)
        if (!o->gone && inside(o->pos)) out.push_back(ref(*o));
    return out;
}

void ObjectTable::visit_near_segment(Vec3 a, Vec3 b, Vec3 reach, const SegmentVisit& visit) const {
    const Vec3 d = b - a;
    const NearSegment near(a, b, reach);
    auto scan = [&] {
        for (const auto& o : objects_)
            if (!o->gone && near(o->pos)) visit(o->id, o->pos, o->props);
    };
    const double longest = std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
    const double count = std::ceil(longest / SEGMENT_PIECE);
    // A segment that cannot be drawn is near nothing; one too long for the pieces, or a reach
    // the grid cannot bound, asks every object.
    if (!finite(a) || !finite(b)) return;
    if (!finite(reach) || !(reach.x >= 0 && reach.y >= 0 && reach.z >= 0) ||
        !(count <= SEGMENT_MAX_PIECES))
        return scan();
    const int pieces = std::max(1, static_cast<int>(count));
    // The grid cells around each piece; the exact test above decides.
    std::vector<uint64_t> keys;
    for (int k = 0; k < pieces; ++k) {
        const Vec3 p = a + d * (double(k) / pieces), q = a + d * (double(k + 1) / pieces);
        auto grown = [&](double u, double v, double r, double sign) {
            const double end = sign < 0 ? std::min(u, v) : std::max(u, v);
            return end + sign * (r + (std::abs(end) + r + longest) * 1e-9 + 1e-9);
        };
        const CellBox box = CellBox::of({grown(p.x, q.x, reach.x, -1), grown(p.y, q.y, reach.y, -1),
                                         grown(p.z, q.z, reach.z, -1)},
                                        {grown(p.x, q.x, reach.x, 1), grown(p.y, q.y, reach.y, 1),
                                         grown(p.z, q.z, reach.z, 1)});
        if (box.count() + static_cast<int64_t>(keys.size()) > INDEX_MAX_CELLS) return scan();
        for (int64_t x = box.x0; x <= box.x1; ++x)
            for (int64_t y = box.y0; y <= box.y1; ++y)
                for (int64_t z = box.z0; z <= box.z1; ++z) keys.push_back(index_key(x, y, z));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    refresh_index();
    for (uint64_t key : keys) {
        auto it = index_->cells.find(key);
        if (it == index_->cells.end()) continue;
        for (const GridEntry& e : it->second)
            if (near(e.pos) && !e.object->gone) visit(e.object->id, e.pos, e.object->props);
    }
}

}  // namespace tessera
