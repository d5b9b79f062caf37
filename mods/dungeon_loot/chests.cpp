// The chunk handler: rooms around the dungeon and temple notices of a generated chunk, up to
// two chests in them, and the chests' fill.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dungeon_loot/dungeon_loot.h"

namespace tessera::dungeon_loot {

namespace {

// Half the largest room size: how far room detection looks in each direction.
constexpr int SEARCH_STEPS = 9;
constexpr int WEAR_MIN = 13107;  // 20 % of a tool's life
constexpr int WEAR_MAX = 49151;  // 75 %
// The position noise reads between lattice points: gradient noise is 0 at every lattice point,
// so with a spread of 1 each cell would give the same seed. A third of a cell never lands on a
// lattice point at any octave.
constexpr double NOISE_SHIFT = 1.0 / 3.0;

bool wall_like(const World& world, Pos p) {
    const ContentId id = world.get_raw(p).id;
    return id != CONTENT_AIR && id != CONTENT_IGNORE;
}

// Takes k entries out of `list` at random; the result is in draw order.
template <class T>
std::vector<T> random_sample(PcgRandom& rng, std::vector<T> list, size_t k) {
    std::vector<T> out;
    for (size_t i = 0; i < k && !list.empty(); ++i) {
        const auto at = static_cast<size_t>(rng.next(1, static_cast<int>(list.size())) - 1);
        out.push_back(std::move(list[at]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return out;
}

// The facing value of a horizontal unit step: +z 0, +x 1, -z 2, -x 3.
uint8_t facing_value(Pos dir) {
    if (dir.z > 0) return 0;
    if (dir.x > 0) return 1;
    if (dir.z < 0) return 2;
    return 3;
}

}  // namespace

void DungeonLoot::load_chunk_handler() {
    server().mapgen().registries().request_gen_notify(GENNOTIFY_DUNGEON | GENNOTIFY_TEMPLE);
    server().callbacks().register_on_generated([this](Pos, Pos, uint32_t) { on_generated(); });
}

uint64_t DungeonLoot::position_seed(Pos p) const {
    NoiseParams params;
    params.spread = {1, 1, 1};
    params.seed = 10115;
    params.octaves = 4;
    params.persistence = 0.5;
    const Noise noise(params, server().mapgen().params().seed);
    const double v = noise.get3d(p.x + NOISE_SHIFT, p.y + NOISE_SHIFT, p.z + NOISE_SHIFT);
    // In 64 bits: four octaves can pass 1 in size, which 32 bits would not hold.
    return static_cast<uint64_t>(std::llabs(static_cast<long long>(std::floor(v * 2147483647.0))));
}

std::string DungeonLoot::dungeon_type(std::string_view biome_name) {
    if (biome_name.starts_with("desert")) return "desert";
    if (biome_name.starts_with("sandstone_desert")) return "sandstone";
    if (biome_name.starts_with("icesheet")) return "ice";
    return "normal";
}

Room DungeonLoot::find_walls(Pos c) const {
    const World& world = server().world();
    static constexpr Pos DIRS[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    Room room;
    std::optional<int> half_x, half_z;
    for (const Pos dir : DIRS) {
        for (int i = 1; i <= SEARCH_STEPS; ++i) {
            const Pos w{c.x + dir.x * i, c.y, c.z + dir.z * i};
            if (!wall_like(world, w)) continue;
            const Pos floor{w.x - dir.x, w.y - 1, w.z - dir.z};
            // A step of a staircase has air above it: no wall.
            if (wall_like(world, floor) && wall_like(world, {w.x, w.y + 1, w.z})) {
                room.walls.push_back({w, {-dir.x, 0, -dir.z}});
                std::optional<int>& half = dir.x != 0 ? half_x : half_z;
                half = std::min(half.value_or(i - 1), i - 1);
            }
            break;
        }
    }
    room.size_x = 2 * half_x.value_or(0);
    room.size_z = 2 * half_z.value_or(0);
    const MapGenerator& mg = server().mapgen();
    const auto biome = mg.get_biome_data(c).biome;
    room.type = dungeon_type(biome ? mg.registries().get_biome_name(*biome) : std::string());
    return room;
}

void DungeonLoot::on_generated() {
    const GeneratedChunk& chunk = server().mapgen().last_chunk();
    std::vector<Pos> notices = chunk.notices("dungeon");
    const std::vector<Pos>& temples = chunk.notices("temple");
    notices.insert(notices.end(), temples.begin(), temples.end());
    if (notices.empty()) return;

    PcgRandom rng(position_seed(notices.front()));
    std::vector<Room> candidates;
    for (size_t i = 0; i < std::min(notices.size(), ROOMS_EXAMINED_MAX); ++i) {
        Room room = find_walls(notices[i]);
        if (room.size_x >= 4 && room.size_z >= 4 && room.walls.size() >= 3)
            candidates.push_back(std::move(room));
    }
    const auto count = std::min(static_cast<size_t>(rng.next(CHESTS_MIN, CHESTS_MAX)),
                                candidates.size());
    World& world = server().world();
    for (const Room& room : random_sample(rng, std::move(candidates), count)) {
        const Wall& wall =
            room.walls[static_cast<size_t>(rng.next(1, static_cast<int>(room.walls.size())) - 1)];
        const bool along_z = wall.facing.x != 0;
        const int h = (along_z ? room.size_z : room.size_x) / 2;
        Pos p{wall.pos.x + wall.facing.x, wall.pos.y, wall.pos.z + wall.facing.z};
        const int offset = rng.next(-(h - 1), h - 1);
        (along_z ? p.z : p.x) += offset;
        if (world.get_raw(p).id != CONTENT_AIR) continue;
        const Pos towards_wall{-wall.facing.x, 0, -wall.facing.z};
        world.set_node(p, Node{"default:chest", 0, facing_value(towards_wall)});
        PcgRandom fill(position_seed(p));
        populate_chest(p, fill, room.type);
    }
}

namespace {

struct Yield {
    const LootDef* entry;
    ItemStack stack;
};

}  // namespace

void DungeonLoot::populate_chest(Pos p, PcgRandom& rng, std::string_view type) {
    const std::vector<LootDef> offered = _internal_get_loot(p.y, type);
    const size_t k = std::min(offered.size(), static_cast<size_t>(STACKS_PER_CHEST_MAX));
    const std::vector<LootDef> drawn = random_sample(rng, offered, k);
    const Registry& reg = server().registry();
    std::vector<Yield> yields;
    for (const LootDef& entry : drawn) {
        if (rng.next(0, 1000) / 1000.0 > entry.chance) continue;
        const int amount = entry.count ? rng.next(entry.count->min, entry.count->max) : 1;
        const ItemDef* def = reg.find_item(entry.name);
        if (!def) {
            server().log().warning("Registered loot item " + entry.name + " does not exist");
            continue;
        }
        if (def->tool_capabilities) {
            for (int i = 0; i < amount; ++i)
                yields.push_back({&entry, ItemStack(entry.name, 1,
                                                    static_cast<uint16_t>(rng.next(WEAR_MIN, WEAR_MAX)))});
        } else if (def->stack_max == 1) {
            for (int i = 0; i < amount; ++i) yields.push_back({&entry, ItemStack(entry.name, 1)});
        } else if (amount > 0) {
            yields.push_back({&entry, ItemStack(entry.name, static_cast<uint32_t>(amount))});
        }
    }

    Inventory& inv = server().world().get_meta(p).inventory();
    const int size = static_cast<int>(inv.get_size("main"));
    const LootDef* warned = nullptr;
    for (const Yield& y : yields) {
        ItemStack left = y.stack;
        if (size > 0) {
            const auto slot = static_cast<size_t>(rng.next(1, size) - 1);
            if (inv.get_stack("main", slot).empty()) {
                inv.set_stack("main", slot, y.stack);
                continue;
            }
            left = inv.add_item("main", y.stack);
        }
        // Several stacks of one entry that find no room give one warning.
        if (!left.empty() && warned != y.entry) {
            warned = y.entry;
            server().log().warning("[dungeon_loot] The chest at " + std::to_string(p.x) + "," +
                                   std::to_string(p.y) + "," + std::to_string(p.z) +
                                   " has no room for " + y.entry->name + ": left out");
        }
    }
}

}  // namespace tessera::dungeon_loot
