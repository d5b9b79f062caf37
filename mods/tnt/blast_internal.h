#pragma once
// What boom.cpp and tnt.cpp share inside the package.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/world/voxel_buffer.h"
#include "mods/tnt/tnt.h"

namespace tessera::tnt {

// One row of the block-id table.
struct Tnt::BlockInfo {
    std::string name;
    std::optional<int> flammable;
    std::function<std::vector<ItemStack>(Pos, double)> on_blast;
    bool known = false;
};

// One explosion's block pass.
struct Tnt::Blast {
    const ExplosionDef& def;
    const std::string& owner;
    Pos center;
    int radius = 0;
    VoxelBuffer& buffer;
    DropCollection drops;
    std::vector<Pos> blast_queue;
    std::vector<Pos> flame_queue;
    std::vector<Pos> cleared;  // cells turned to air or flame: their state goes
    ContentId flame_id = 0;
};

}  // namespace tessera::tnt
