#pragma once
// The bulk buffer one house is written through. Cells above the chunk's top row may belong to
// a chunk that already holds a player's build: the house takes only those that held air.
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/world/voxel_buffer.h"
#include "mods/basic_houses/basic_houses.h"

namespace tessera::basic_houses {

struct HutBuffer {
    HutBuffer(World& world, const Registry& registry, Pos p1, Pos p2, int chunk_top)
        : vm(world, p1, p2), reg(registry), top(chunk_top), before(vm.data()) {}

    bool may_write(Pos p) const {
        const VoxelArea& area = vm.area();
        if (!area.contains(p)) return false;
        return p.y <= top || before[area.index(p)] == CONTENT_AIR;
    }
    void set(Pos p, const std::string& name, int param2 = 0) {
        if (!may_write(p)) return;
        vm.set_node_at(p, MapNode{reg.id_of(name), 0, static_cast<uint8_t>(param2)});
    }
    void set_air(Pos p) {
        if (may_write(p)) vm.set_node_at(p, MapNode{CONTENT_AIR, 0, 0});
    }

    VoxelBuffer vm;
    const Registry& reg;
    int top;
    std::vector<ContentId> before;  // the box as read
};

}  // namespace tessera::basic_houses
