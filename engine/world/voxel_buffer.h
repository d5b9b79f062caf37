#pragma once
// Bulk block buffers: a copy of a box of the world as flat arrays (content ids, light bytes,
// orientation bytes), changed in place by generators and written back at once.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/world/map.h"

namespace tessera {

class World;

// A box of cells with the flat index of the buffers: x fastest, then y, then z.
struct VoxelArea {
    Pos MinEdge{0, 0, 0};
    Pos MaxEdge{-1, -1, -1};  // inclusive; the default area is empty

    VoxelArea() = default;
    // Corners in any order.
    VoxelArea(Pos a, Pos b);

    bool empty() const { return MaxEdge.x < MinEdge.x || MaxEdge.y < MinEdge.y || MaxEdge.z < MinEdge.z; }
    // Cells along each axis (0 when empty).
    Pos extent() const {
        return empty() ? Pos{0, 0, 0} : MaxEdge - MinEdge + Pos{1, 1, 1};
    }
    size_t volume() const {
        Pos e = extent();
        return static_cast<size_t>(e.x) * static_cast<size_t>(e.y) * static_cast<size_t>(e.z);
    }
    size_t ystride() const { return static_cast<size_t>(extent().x); }
    size_t zstride() const { return static_cast<size_t>(extent().x) * static_cast<size_t>(extent().y); }

    bool contains(int x, int y, int z) const {
        return x >= MinEdge.x && x <= MaxEdge.x && y >= MinEdge.y && y <= MaxEdge.y &&
               z >= MinEdge.z && z <= MaxEdge.z;
    }
    bool contains(Pos p) const { return contains(p.x, p.y, p.z); }
    bool contains(const VoxelArea& other) const {
        return other.empty() || (contains(other.MinEdge) && contains(other.MaxEdge));
    }
    bool contains_index(size_t i) const { return i < volume(); }

    // Index of a cell inside the area (unchecked).
    size_t index(int x, int y, int z) const {
        return static_cast<size_t>(z - MinEdge.z) * zstride() +
               static_cast<size_t>(y - MinEdge.y) * ystride() + static_cast<size_t>(x - MinEdge.x);
    }
    size_t index(Pos p) const { return index(p.x, p.y, p.z); }
    Pos position(size_t i) const;

    bool operator==(const VoxelArea&) const = default;
};

class VoxelBuffer {
public:
    explicit VoxelBuffer(World& world);
    // Reads the box at once.
    VoxelBuffer(World& world, Pos p1, Pos p2);

    // Copies the box (corners in any order) out of the world; cells without a section read as
    // CONTENT_IGNORE. Replaces whatever the buffer held.
    const VoxelArea& read(Pos p1, Pos p2);
    // Takes the box (corners in any order) without reading the world: every cell holds
    // `fill`, by default "ignore" as if no section existed. For writers that replace every
    // cell, such as a generator on ground that has no sections yet. Replaces whatever the
    // buffer held.
    const VoxelArea& reset(Pos p1, Pos p2, MapNode fill = {CONTENT_IGNORE, 0, 0});
    // The box made ready for a caller that writes every cell's kind itself: param2 is zero,
    // the kinds and param1 hold whatever they held.
    const VoxelArea& reset_for_overwrite(Pos p1, Pos p2);
    const VoxelArea& area() const { return area_; }

    // The flat arrays, indexed by area().index().
    std::vector<ContentId>& data() { return ids_; }
    const std::vector<ContentId>& data() const { return ids_; }
    std::vector<uint8_t>& param1_data() { return param1_; }
    const std::vector<uint8_t>& param1_data() const { return param1_; }
    std::vector<uint8_t>& param2_data() { return param2_; }
    const std::vector<uint8_t>& param2_data() const { return param2_; }

    // Single cells; outside the area a read gives CONTENT_IGNORE and a write does nothing.
    MapNode get_node_at(Pos p) const;
    void set_node_at(Pos p, MapNode n);
    // Name form (unknown names are refused: false).
    Node get_node(Pos p) const;
    bool set_node(Pos p, const Node& node);

    // Writes the buffer back without block callbacks: every loaded cell whose kind or
    // orientation byte differs from the world is written with World::set_raw (so observers,
    // such as the liquid system, are told); ignore cells and unloaded cells are left alone.
    // Then light is recomputed over the area. Returns the number of cells written.
    size_t write();

    World& world() { return world_; }

private:
    World& world_;
    VoxelArea area_;
    std::vector<ContentId> ids_;
    std::vector<uint8_t> param1_;
    std::vector<uint8_t> param2_;
};

}  // namespace tessera
