#pragma once
// The active area: the section positions within `active_block_range` sections of any player.
// One concept decides where periodic actions, load-time actions and timers run (its loaded
// sections), which objects step and which leave play (those whose section lies outside it),
// and which sections may leave memory (those outside it).
//
// Three ways to be set: from the players (the server), from a fixed list (tests of the step),
// or as everything (every position in play: tests and benchmarks that want no players).
//
// The area is worked out again only when one of the things that decide it changes: a player's
// section, the range, or the sections present within range. A section that leaves memory lies
// outside the area, so it changes nothing.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class Map;

class ActiveArea {
public:
    explicit ActiveArea(const Map& map) : map_(map) {}
    ActiveArea(const ActiveArea&) = delete;
    ActiveArea& operator=(const ActiveArea&) = delete;

    // Every position in play (on) or the players' area again (off).
    void set_everything(bool on);
    bool everything() const { return everything_; }
    // A fixed list instead of the players' area (nothing: back to the players).
    void set_sections(std::optional<std::vector<Pos>> section_positions);

    // Whether the section position lies in the area (loaded or not).
    bool contains(Pos section_pos) const;
    // The loaded sections of the area, sorted.
    std::vector<Pos> loaded_sections() const;
    // Changes whenever the area may have changed (a test of "same area as before").
    uint64_t revision() const { return revision_; }

    // --- the players' area ----------------------------------------------------------------
    void set_range(int range);
    int range() const { return range_; }
    // One pass over the players online: begin_pass, see_player for each, end_pass (those not
    // seen have left and their area ends). see_player answers true when the player came to a
    // new section (joined, walked or was moved), around which the caller makes the map present.
    void begin_pass() { ++pass_; }
    bool see_player(uint32_t id, Pos section_pos);
    void end_pass();
    // Sections made present elsewhere (count of them, the box of section positions they lie
    // in): the area is rebuilt when they lie within range of a player.
    void note_arrived(int64_t count, Pos section_lo, Pos section_hi);
    // A section outside the area left memory.
    void note_left() { --sections_accounted_; }
    // Rebuilds the list of loaded sections when something that decides it changed.
    void update();

private:
    bool within_range_of_a_player(Pos lo, Pos hi) const;
    void cover(Pos centre, int delta);
    void changed() {
        stale_ = true;
        ++revision_;
    }

    struct PlayerSection {
        Pos section;
        uint64_t seen_in_pass = 0;
    };

    const Map& map_;
    bool everything_ = false;
    std::optional<std::vector<Pos>> fixed_;  // sorted
    int range_ = 0;
    uint64_t pass_ = 0;
    uint64_t revision_ = 0;
    bool stale_ = true;
    std::unordered_map<uint32_t, PlayerSection> players_;
    // Per section position within range of a player, how many players it is near. A player
    // who moves changes only the counts around the old and the new section.
    std::unordered_map<Pos, uint32_t, PosHash> coverage_;
    // The map's section count the list was made for, plus what arrived since outside range.
    int64_t sections_accounted_ = 0;
    std::vector<Pos> loaded_;  // sorted
};

}  // namespace tessera
