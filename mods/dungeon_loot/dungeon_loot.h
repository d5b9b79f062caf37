#pragma once
// The `dungeon_loot` package: the registry of loot entries, and the chests it places in the
// dungeon and temple rooms of each generated chunk, filled from the entries that suit the
// chest's height and the room's biome.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/host/package.h"

namespace tessera {
class PcgRandom;
}

namespace tessera::dungeon_loot {

// An inclusive range of whole numbers.
struct Range {
    int min = 0, max = 0;
};

// One loot entry (`dungeon_loot_def`).
struct LootDef {
    std::string name;
    // Yields when a draw of 0..1000, divided by 1000, is at most this.
    double chance = 0;
    std::optional<Range> count;  // absent: 1
    std::optional<Range> y;      // absent: any height
    // "normal", "sandstone", "desert", "ice"; absent: every type.
    std::optional<std::vector<std::string>> types;
};

// A wall found from a notice cell: the wall cell and the unit step from it into the room.
struct Wall {
    Pos pos;
    Pos facing;
};

// What room detection found around one notice cell.
struct Room {
    std::vector<Wall> walls;
    int size_x = 0, size_z = 0;  // twice the half-size on each axis
    std::string type;
};

class DungeonLoot : public Package {
public:
    static constexpr int CHESTS_MIN = 0;
    static constexpr int CHESTS_MAX = 2;
    static constexpr int STACKS_PER_CHEST_MAX = 8;
    // Room detection looks at the first this many notices of a chunk.
    static constexpr size_t ROOMS_EXAMINED_MAX = 8;

    explicit DungeonLoot(Game& game) : Package(game) {}
    void load() override;

    // In registration order.
    std::vector<LootDef> registered_loot;

    // Appends the entries in order; an entry with an empty name, a count running backwards or
    // with a negative end, or a height range running backwards is refused with a warning
    // naming the registering package and the item.
    void register_(LootDef def);
    void register_(const std::vector<LootDef>& defs);
    // In registry order, the entries offered to a chest at height y in a room of `type`
    // (both ends of a height range included).
    std::vector<LootDef> _internal_get_loot(int y, std::string_view type) const;

    // The chunk handler: chests in the rooms of the chunk generated last.
    void on_generated();
    Room find_walls(Pos cell) const;
    // Fills the chest at p with `rng` from the entries offered there.
    void populate_chest(Pos p, PcgRandom& rng, std::string_view type);
    // The seed of a cell's generators, from the world-seeded position noise.
    uint64_t position_seed(Pos p) const;

    // "desert", "sandstone", "ice" or "normal" by the beginning of a biome's name.
    static std::string dungeon_type(std::string_view biome_name);
};

}  // namespace tessera::dungeon_loot
