#pragma once
// Liquid flow: sources stay, flowing liquid spreads from them, falls, renews and recedes.
//
// A flowing cell keeps its level (0..7) in the low three bits of the orientation byte and the
// falling flag (8) above them; a falling cell has level 7. A source counts as level 8 for its
// neighbours; a cell takes one level less than its best neighbour that rests on something
// (a flowing cell above open space falls instead of spreading), down to 8 - liquid_range, so
// the flow reaches liquid_range cells from its source. A cell below liquid falls. A cell with
// two sources beside it, over a walkable block or a source, becomes a source when the kind is
// renewable. A kind of viscosity N > 1 is only moved every N-th step.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <array>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class World;
class Registry;
struct MapNode;

constexpr uint8_t LIQUID_LEVEL_MASK = 0x07;
constexpr uint8_t LIQUID_FLOW_DOWN = 0x08;
constexpr int LIQUID_LEVEL_MAX = 7;
constexpr int LIQUID_LEVEL_SOURCE = 8;

// Whether each content id is a liquid, one byte per id, for liquid_queue_list.
std::vector<uint8_t> liquid_kind_table(const Registry& reg);
// The cells that LiquidSystem::queue_area queues for a box holding `ids` (x fastest, then y,
// then z, `extent` cells a side), each once and in the same order, as offsets from the box's
// lower corner: found from the cells alone, so on any thread, for queue_cells. With
// `blocks_with_liquid` (the extent a multiple of 16): per block of 16 cells a side, x fastest,
// then y, then z, whether it may hold a liquid; the cells of the others are not read.
std::vector<Pos> liquid_queue_list(const std::vector<uint8_t>& liquid_kinds, const uint16_t* ids, Pos extent,
                                   const uint8_t* blocks_with_liquid = nullptr);

// The queue of cells whose liquid state may have to change. It observes the world's writes
// (its own included), so a change anywhere near liquid queues the cells it affects.
class LiquidSystem {
public:
    static constexpr size_t DEFAULT_STEP_BUDGET = 10000;

    explicit LiquidSystem(World& world);
    LiquidSystem(const LiquidSystem&) = delete;
    LiquidSystem& operator=(const LiquidSystem&) = delete;
    ~LiquidSystem();

    void queue(Pos pos);
    // Queues every liquid cell of the box and its neighbours (after writes the queue did not
    // see, such as a section put in place whole).
    void queue_area(Pos minp, Pos maxp);
    // queue_area for a box whose cells liquid_queue_list has gone through already.
    void queue_cells(Pos minp, const std::vector<Pos>& offsets);

    // One liquid step: processes at most `budget` of the cells queued before it began; cells
    // it changes queue their neighbours for the next step. Returns the cells processed.
    size_t step(size_t budget = DEFAULT_STEP_BUDGET);
    size_t pending() const { return queue_.size(); }
    // Whether a queued update waits in the section.
    bool pending_in(Pos section_pos) const { return queued_.holds(section_pos); }
    uint64_t steps() const { return steps_; }

private:
    // What the flow needs of a liquid kind, looked up once per content id.
    struct Kind {
        uint16_t source = 0, flowing = 0;
        int range = 0;
        bool renewable = false;
        int viscosity = 0;
        bool valid = false;
        bool has(uint16_t id) const { return id == source || id == flowing; }
    };
    Kind kind(uint16_t id);
    bool rests(Pos pos, const Kind& k) const;

    void on_change(Pos pos, const MapNode& old_node, const MapNode& new_node);
    // false when the cell must wait for a later step (viscosity).
    bool transform(Pos pos);

    World& world_;
    int observer_id_ = 0;
    // Which cells the queue holds, a bit per cell by section: a new chunk's sea alone queues
    // hundreds of thousands.
    class CellFlags {
    public:
        bool insert(Pos pos);  // false when already set
        void erase(Pos pos);
        bool holds(Pos section_pos) const { return sections_.count(section_pos) > 0; }

        struct Bits {
            std::array<uint64_t, 64> words{};
            int count = 0;
        };
        // A section's flags, made when `create`; they stay where they are until the section's
        // last flag is erased.
        Bits* find(Pos section_pos, bool create);
        // Sets the flag of a cell of the section (false when already set).
        static bool set(Bits& b, Pos in_section);

    private:
        std::unordered_map<Pos, Bits, PosHash> sections_;
        Pos last_pos_;
        Bits* last_ = nullptr;
    };

    std::deque<Pos> queue_;
    CellFlags queued_;
    uint64_t steps_ = 0;
    std::vector<Kind> kinds_;
    std::vector<bool> kinds_known_;
};

}  // namespace tessera
