#include "engine/world/voxel_buffer.h"

#include <algorithm>

#include "engine/content/registry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"

namespace tessera {

VoxelArea::VoxelArea(Pos a, Pos b)
    : MinEdge{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
      MaxEdge{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} {}

Pos VoxelArea::position(size_t i) const {
    size_t zs = zstride(), ys = ystride();
    int z = static_cast<int>(i / zs);
    size_t r = i % zs;
    int y = static_cast<int>(r / ys);
    int x = static_cast<int>(r % ys);
    return MinEdge + Pos{x, y, z};
}

VoxelBuffer::VoxelBuffer(World& world) : world_(world) {}

VoxelBuffer::VoxelBuffer(World& world, Pos p1, Pos p2) : world_(world) { read(p1, p2); }

const VoxelArea& VoxelBuffer::read(Pos p1, Pos p2) {
    area_ = VoxelArea(p1, p2);
    const size_t n = area_.volume();
    ids_.assign(n, CONTENT_IGNORE);
    param1_.assign(n, 0);
    param2_.assign(n, 0);
    const Map& map = world_.map();
    // Row by row, one section lookup per run of cells that share a section.
    for (int z = area_.MinEdge.z; z <= area_.MaxEdge.z; ++z) {
        for (int y = area_.MinEdge.y; y <= area_.MaxEdge.y; ++y) {
            int x = area_.MinEdge.x;
            while (x <= area_.MaxEdge.x) {
                Pos cell{x, y, z};
                int run_end = std::min(area_.MaxEdge.x, (x | (SECTION_SIZE - 1)));
                const MapSection* s = map.section_at(cell);
                if (s) {
                    size_t bi = area_.index(cell);
                    int si = MapSection::index_of(cell);
                    int len = run_end - x + 1;
                    std::copy_n(s->ids() + si, len, ids_.begin() + static_cast<ptrdiff_t>(bi));
                    std::copy_n(s->param1s() + si, len, param1_.begin() + static_cast<ptrdiff_t>(bi));
                    std::copy_n(s->param2s() + si, len, param2_.begin() + static_cast<ptrdiff_t>(bi));
                }
                x = run_end + 1;
            }
        }
    }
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
    if (!n) return false;
    set_node_at(p, *n);
    return true;
}

size_t VoxelBuffer::write() {
    if (area_.empty()) return 0;
    size_t written = 0;
    const Map& map = world_.map();
    for (int z = area_.MinEdge.z; z <= area_.MaxEdge.z; ++z) {
        for (int y = area_.MinEdge.y; y <= area_.MaxEdge.y; ++y) {
            int x = area_.MinEdge.x;
            while (x <= area_.MaxEdge.x) {
                Pos cell{x, y, z};
                int run_end = std::min(area_.MaxEdge.x, (x | (SECTION_SIZE - 1)));
                const MapSection* s = map.section_at(cell);
                if (!s) {
                    x = run_end + 1;
                    continue;
                }
                size_t bi = area_.index(cell);
                int si = MapSection::index_of(cell);
                for (int k = 0; k <= run_end - x; ++k) {
                    ContentId id = ids_[bi + k];
                    if (id == CONTENT_IGNORE) continue;
                    MapNode cur = s->get(si + k);
                    if (cur.id == id && cur.param2 == param2_[bi + k]) continue;
                    // Light is recomputed below; the old light byte tells it what to clear.
                    world_.set_raw(Pos{x + k, y, z}, MapNode{id, cur.param1, param2_[bi + k]});
                    ++written;
                    // An observer may have replaced the section.
                    s = map.section_at(cell);
                    if (!s) break;
                }
                x = run_end + 1;
            }
        }
    }
    if (written > 0) recompute_light(world_, area_.MinEdge, area_.MaxEdge);
    return written;
}

}  // namespace tessera
