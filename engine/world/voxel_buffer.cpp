/*
 * Copies a box of the world into three flat arrays that share one index, and writes the changed
 * cells back. Reading or resetting sets the area and sizes the arrays to it together, so the
 * single-cell accessors need only the area test before they index. Reading and writing both go run
 * by run along x, within one section at a time. Cells go back through World::set_raw, so observers
 * hear of each one, while light is dealt with for the box as a whole.
 */
#include "engine/world/voxel_buffer.h"

#include <algorithm>

#include "engine/content/registry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"

namespace tessera {

VoxelArea::VoxelArea(Pos a, Pos b)
    : MinEdge{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
      MaxEdge{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} {}

// Inverse of index(): whole z layers are divided out first, then rows, and x is what remains. In a
// 4x3x2 area starting at (10, 0, 0), index 17 gives z 1, remainder 5, y 1, x 1, so cell (11, 1,
// 1). The area must not be empty, because the strides are divisors.
Pos VoxelArea::position(size_t i) const {
    size_t zs = zstride(), ys = ystride();
    int z = static_cast<int>(i / zs);
    size_t r = i % zs;
    int y = static_cast<int>(r / ys);
    int x = static_cast<int>(r % ys);
    return MinEdge + Pos{x, y, z};
}

namespace {

// Calls fn(first cell, length) for each run of cells along x that lies in one section, row by
// row, so that bulk copies need one section lookup per run.
template <class Fn>
void for_each_section_run(const VoxelArea& area, Fn&& fn) {
    for (int z = area.MinEdge.z; z <= area.MaxEdge.z; ++z)
        for (int y = area.MinEdge.y; y <= area.MaxEdge.y; ++y)
            for (int x = area.MinEdge.x; x <= area.MaxEdge.x;) {
                // Setting the low bits gives the last x of the section, below zero too: 5 becomes
                // 15 and -20 becomes -17. With MaxEdge.x at 20, x 5 gives a run of 11 cells, then
                // 16 starts one of 5.
                const int run_end = std::min(area.MaxEdge.x, x | (SECTION_SIZE - 1));
                fn(Pos{x, y, z}, run_end - x + 1);
                x = run_end + 1;
            }
}

}  // namespace

VoxelBuffer::VoxelBuffer(World& world) : world_(world) {}

VoxelBuffer::VoxelBuffer(World& world, Pos p1, Pos p2) : world_(world) { read(p1, p2); }

const VoxelArea& VoxelBuffer::read(Pos p1, Pos p2) {
    area_ = VoxelArea(p1, p2);
    const size_t n = area_.volume();
    // The fill is what a missing section reads as, since the copy below skips its runs.
    ids_.assign(n, CONTENT_IGNORE);
    param1_.assign(n, 0);
    param2_.assign(n, 0);
    const Map& map = world_.map();
    for_each_section_run(area_, [&](Pos cell, int len) {
        const MapSection* s = map.section_at(cell);
        if (!s) return;
        const auto bi = static_cast<ptrdiff_t>(area_.index(cell));
        const int si = MapSection::index_of(cell);
        std::copy_n(s->ids() + si, len, ids_.begin() + bi);
        std::copy_n(s->param1s() + si, len, param1_.begin() + bi);
        std::copy_n(s->param2s() + si, len, param2_.begin() + bi);
    });
    return area_;
}

const VoxelArea& VoxelBuffer::reset(Pos p1, Pos p2, MapNode fill) {
    area_ = VoxelArea(p1, p2);
    const size_t n = area_.volume();
    ids_.assign(n, fill.id);
    param1_.assign(n, fill.param1);
    param2_.assign(n, fill.param2);
    return area_;
}

const VoxelArea& VoxelBuffer::reset_for_overwrite(Pos p1, Pos p2) {
    area_ = VoxelArea(p1, p2);
    const size_t n = area_.volume();
    // Old values stay by flat index, not by position, so after a change of box they sit at
    // unrelated cells until the caller overwrites them.
    ids_.resize(n);
    param1_.resize(n);
    param2_.assign(n, 0);
    return area_;
}

MapNode VoxelBuffer::get_node_at(Pos p) const {
    if (!area_.contains(p)) return {CONTENT_IGNORE, 0, 0};
    size_t i = area_.index(p);
    return {ids_[i], param1_[i], param2_[i]};
}

void VoxelBuffer::set_node_at(Pos p, MapNode n) {
    if (!area_.contains(p)) return;
    size_t i = area_.index(p);
    ids_[i] = n.id;
    param1_[i] = n.param1;
    param2_[i] = n.param2;
}

Node VoxelBuffer::get_node(Pos p) const { return world_.to_node(get_node_at(p)); }

bool VoxelBuffer::set_node(Pos p, const Node& node) {
    auto n = world_.to_map_node(node);
    // The result speaks only of the name: a known name outside the area still gives true, though
    // nothing is stored.
    if (!n) return false;
    set_node_at(p, *n);
    return true;
}

size_t VoxelBuffer::write() {
    if (area_.empty()) return 0;
    // Kept as a callable so that the light keeper can run the writes inside its own work on the
    // box.
    auto write_cells = [this] {
        size_t written = 0;
        const Map& map = world_.map();
        for_each_section_run(area_, [&](Pos cell, int len) {
            const MapSection* s = map.section_at(cell);
            const size_t bi = area_.index(cell);
            const int si = MapSection::index_of(cell);
            // The section is tested at each step because it is looked up again after each write;
            // if it is gone, the rest of the run is skipped.
            for (int k = 0; s && k < len; ++k) {
                ContentId id = ids_[bi + k];
                if (id == CONTENT_IGNORE) continue;
                MapNode cur = s->get(si + k);
                // param1 is not compared, so a cell where only the light byte was edited in the
                // buffer is not written.
                if (cur.id == id && cur.param2 == param2_[bi + k]) continue;
                // Light is recomputed afterwards; the old light byte tells it what to clear.
                world_.set_raw(cell + Pos{k, 0, 0}, MapNode{id, cur.param1, param2_[bi + k]});
                ++written;
                // An observer may have replaced the section.
                s = map.section_at(cell);
            }
        });
        return written;
    };
    // Through the world's light keeper, which then need not check each written cell again.
    if (Lighting* lighting = world_.lighting())
        return lighting->write_box(area_.MinEdge, area_.MaxEdge, write_cells);
    const size_t written = write_cells();
    if (written > 0) recompute_light(world_, area_.MinEdge, area_.MaxEdge);
    return written;
}

}  // namespace tessera
