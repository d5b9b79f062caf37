#pragma once
// Light: sunlight from above and block light sources, kept in the light byte of every cell.
//
// The light byte holds the day bank in its low nibble and the night bank in its high nibble.
// The day bank carries sunlight and block light, the night bank block light alone; what a
// cell shows at a time of day is a blend of the two. Sunlight (15) falls straight down
// without loss through kinds that let sunlight through and spreads from there, like block
// light, with a loss of 1 per cell through kinds that let light pass (light parameter type,
// air-like drawing, or sunlight passing). A cell below an unloaded cell counts as open to the
// sky. Kinds that stop light keep a light byte of 0 and shine with their own source level.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class World;
class Registry;
struct NodeDef;
struct MapNode;

constexpr int LIGHT_SUN = 15;
constexpr int LIGHT_MAX = 14;  // the brightest block light source

constexpr uint8_t make_light_byte(int day, int night) {
    return static_cast<uint8_t>((day & 0x0F) | ((night & 0x0F) << 4));
}
constexpr int day_light(uint8_t light_byte) { return light_byte & 0x0F; }
constexpr int night_light(uint8_t light_byte) { return light_byte >> 4; }

// Whether light passes into cells of this kind (it may still stop sunlight's straight fall).
bool light_propagates(const NodeDef& def);
// The kind's own light, clamped to 0..LIGHT_MAX.
int light_source_level(const NodeDef& def);

// How much of the day bank shows at a time of day (0..1, 0.5 noon): 1 from 06:00 to 18:00,
// a moonlit 0.2 from 19:30 to 04:30, linear in between.
double day_night_ratio(double time_of_day);
// The light shown by a cell with these banks at that ratio, rounded to a whole level.
int blend_light(int day, int night, double ratio);

// The light at a cell as it would be at `time_of_day`, from the stored light bytes; nothing
// where no section exists.
std::optional<int> get_node_light(const World& world, Pos pos, double time_of_day);

// Brings light up to date after the given cells changed kind. `old_light` is each cell's
// light before the change (for a kind that stopped light: its source level in both banks);
// when unknown, the default (brightest) is always right, only slower.
struct LightChange {
    Pos pos;
    uint8_t old_light = make_light_byte(LIGHT_SUN, LIGHT_SUN);
};
void update_light(World& world, const std::vector<LightChange>& changes);

// Recomputes light in the box (corners in any order) and everything outside it that light
// from inside reaches or used to reach. For generators and bulk buffers, which write without
// telling anyone the old light.
void recompute_light(World& world, Pos minp, Pos maxp);

// Lights a box of whole sections (lowest and highest corner) that were all absent until now
// and have just been made, with its surroundings: the same light as recompute_light over the
// box, found on the box's own arrays (sunlight straight down each column, spreading only from
// cells beside shade and from the faces) and by the general update only where the box changes
// the light outside it.
void light_new_sections(World& world, Pos minp, Pos maxp);

// Light properties of every kind, one byte per content id, for light_box_alone.
std::vector<uint8_t> light_property_table(const Registry& reg);

// The light of a box of new cells on its own, from its content ids alone (x fastest, then y,
// then z, `extent` cells a side) and so on any thread: the light byte of each cell as if the
// sky above the box lay open and nothing stood beside it, into `light` (one byte a cell).
void light_box_alone(const std::vector<uint8_t>& props, const uint16_t* ids, Pos extent, uint8_t* light);
// light_new_sections for new sections that hold the light light_box_alone gave them: only the
// light across the faces where neighbours stand is left to do (the whole work where the sky
// above the box is not open after all).
void finish_light_of_new_sections(World& world, Pos minp, Pos maxp);

// Keeps the light of one world current: observes its writes and brings light up to date
// before any read through it (and at flush(), which the server calls each step), so that a
// burst of writes costs one update. Tests can fix the light of single cells.
class Lighting {
public:
    explicit Lighting(World& world);
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;
    ~Lighting();

    // Light at a cell at `time_of_day`, honouring overrides; nothing where unloaded.
    std::optional<int> get_node_light(Pos pos, double time_of_day);
    // recompute_light, also dropping the changes it already covers.
    void recompute_light(Pos minp, Pos maxp);
    // light_new_sections, also dropping the changes it covers.
    void light_new_sections(Pos minp, Pos maxp);
    // finish_light_of_new_sections, also dropping the changes it covers.
    void finish_light_of_new_sections(Pos minp, Pos maxp);
    // Runs `write`, a bulk writer changing cells of the box (corners in any order) through the
    // world's writes and giving how many it changed; then, when any, brings light up to date
    // as recompute_light over the box would. Meanwhile changes inside the box are not queued
    // but kept aside with their old light: the update after the write starts from them and
    // from those queued in the box before, not from every cell of the box.
    size_t write_box(Pos minp, Pos maxp, const std::function<size_t()>& write);
    // Processes the writes seen since the last update.
    void flush();
    size_t pending() const { return pending_.size(); }

    // The cell reads as `level` (0..15) at every time of day until cleared.
    void set_light_override(Pos pos, int level);
    void clear_light_override(Pos pos);
    void clear_light_overrides() { overrides_.clear(); }

private:
    void on_change(Pos pos, const MapNode& old_node, const MapNode& new_node);
    void queue(Pos pos, uint8_t old_light);
    // Drops the changes inside the box, which a pass over it covered; into `taken` if given.
    void forget_pending_in(Pos minp, Pos maxp, std::vector<LightChange>* taken = nullptr);
    // light_property_table of the registry as it stands, kept while it stays the same.
    const std::vector<uint8_t>& props();

    World& world_;
    int observer_id_ = 0;
    // The box of a bulk write under way, whose changes go unqueued.
    bool holding_ = false;
    Pos held_min_{}, held_max_{};
    std::vector<LightChange> held_changes_;  // the changes inside it, in order
    std::unordered_map<Pos, uint8_t, PosHash> pending_;  // cell -> old light byte
    std::vector<Pos> pending_order_;
    // Pending cells per section, so that a chunk put in place where nothing waits (the rule
    // while land is being made) costs no pass over what waits elsewhere.
    std::unordered_map<Pos, int, PosHash> pending_sections_;
    std::unordered_map<Pos, int, PosHash> overrides_;
    std::vector<uint8_t> props_;
    uint64_t props_revision_ = ~uint64_t{0};
};

}  // namespace tessera
