#pragma once
// The active area: the section positions within `active_block_range` sections of any player.
// One concept decides where periodic actions, load-time actions and timers run (its loaded
// sections), which objects step and which leave play (those whose section lies outside it),
// and which sections may leave memory (those outside it).
//
// Three ways to be set: from the players (the server), from a fixed list (tests of the step),
// or as everything (every position in play: tests and benchmarks that want no players).
//
// The area keeps its loaded sections with their pointers, so that the step reaches them
// without looking each one up, and changes that list only by what changed: a player's section
// (the positions around the old and the new one), the range, sections coming into memory
// within it and sections leaving memory (the map tells it of both). A section leaving the area
// or leaving memory from within it is stamped with the game time: in the area, a section is
// current, and its stored time is written by the save.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"
#include "engine/world/map.h"

namespace tessera {

class ActiveArea final : private SectionWatcher {
public:
    explicit ActiveArea(Map& map);
    ~ActiveArea();
    ActiveArea(const ActiveArea&) = delete;
    ActiveArea& operator=(const ActiveArea&) = delete;

    // The game time sections leaving the area are stamped with (none: not stamped).
    void set_clock(std::function<double()> game_time) { clock_ = std::move(game_time); }
    // Told the position of each loaded section that leaves the area (not of those leaving
    // memory from within it), after it is stamped.
    void set_leave_listener(std::function<void(Pos)> listener) { on_leave_ = std::move(listener); }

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

    // The positions that stopped lying in the area (loaded or not), in the order they did, so
    // that a pass over what lies outside looks only at those. A reader keeps the left_serial()
    // of its last pass and asks for what left since; it is told to look at everything instead
    // when the area was set anew since (everything, a fixed list, a new range) or when the
    // record no longer reaches back that far. A position may be listed again after it came
    // back and left once more, and one listed may lie in the area again by now.
    uint64_t left_serial() const { return left_first_ + left_.size(); }
    struct LeftSince {
        bool everything = false;
        const Pos* begin = nullptr;
        const Pos* end = nullptr;
    };
    LeftSince left_since(uint64_t serial) const;

    // The loaded sections of the area as of the last update(), sorted by position. A section
    // that left memory since has a null pointer in its place; nothing else changes the list
    // until the next update(), which a Hold puts off.
    // Beside the pointer, the section's kind_mask() (0 once it left memory), kept true by the
    // map's word of each change: a pass over many sections tells those holding none of the
    // kinds it wants from the list alone, without reading the sections.
    struct Entry {
        Pos pos;
        MapSection* section;
        uint64_t kinds = 0;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    // Changes whenever update() makes the list anew (not when a section leaves memory and
    // leaves a hole): while it stays, a place in the list names the same position.
    uint64_t generation() const { return generation_; }
    // The entry of a position, null when it is not listed or its section left memory.
    const Entry* find(Pos section_pos) const;
    // Positions listed by update() since the last call (entered the area, or arrived or were
    // put back in place within it), sorted.
    std::vector<Pos> take_entered();
    // While one lives, update() does nothing: the entries stay where a pass over them is.
    class Hold {
    public:
        explicit Hold(ActiveArea& a) : a_(a) { ++a_.holds_; }
        ~Hold() { --a_.holds_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ActiveArea& a_;
    };

    // --- the players' area ----------------------------------------------------------------
    void set_range(int range);
    int range() const { return range_; }
    // One pass over the players online: begin_pass, see_player for each, end_pass (those not
    // seen have left and their area ends). see_player answers true when the player came to a
    // new section (joined, walked or was moved), around which the caller makes the map present.
    void begin_pass() { ++pass_; }
    bool see_player(uint32_t id, Pos section_pos);
    void end_pass();
    // Brings the entries up to what changed since the last update.
    void update();

private:
    void section_arrived(MapSection& s) override;
    void section_leaving(MapSection& s) override;
    void section_kinds_changed(MapSection& s) override;
    void cover(Pos centre, int delta);
    void changed() { ++revision_; }
    // The area was set anew: a reader of what left must look at everything.
    void set_anew();
    void note_left(Pos p);
    // The whole list again (everything, a fixed list, a new range or way of being set).
    void rebuild();
    // Drops the entries at `drops` (sorted) and adds `adds` (sorted, not listed), stamping
    // those that leave the area and noting those that enter.
    void apply(const std::vector<Pos>& drops, std::vector<Entry> adds);
    void stamp(MapSection& s) const {
        if (clock_) s.set_timestamp(clock_());
    }
    // A loaded section leaves the area.
    void leave(MapSection& s) const {
        stamp(s);
        if (on_leave_) on_leave_(s.pos());
    }
    Entry* find_entry(Pos section_pos);

    struct PlayerSection {
        Pos section;
        uint64_t seen_in_pass = 0;
    };

    Map& map_;
    std::function<double()> clock_;
    std::function<void(Pos)> on_leave_;
    bool everything_ = false;
    std::optional<std::vector<Pos>> fixed_;  // sorted
    int range_ = 0;
    uint64_t pass_ = 0;
    uint64_t revision_ = 0;
    int holds_ = 0;
    std::unordered_map<uint32_t, PlayerSection> players_;
    // Per section position within range of a player, how many players it is near. A player
    // who moves changes only the counts around the old and the new section.
    std::unordered_map<Pos, uint32_t, PosHash> coverage_;

    std::vector<Entry> entries_;  // sorted by position
    uint64_t generation_ = 0;
    size_t holes_ = 0;            // entries whose section left memory
    bool whole_ = true;           // the next update makes the whole list again
    // Since the last update: positions that came within range of a player or left it, and
    // sections that arrived within the area.
    std::vector<Pos> came_, went_;
    std::unordered_map<Pos, MapSection*, PosHash> arrived_;
    std::vector<Pos> entered_;

    // What left the area: left_[i] has the serial left_first_ + i; a reader behind
    // anew_serial_ must look at everything.
    std::vector<Pos> left_;
    uint64_t left_first_ = 0;
    uint64_t anew_serial_ = 0;
};

}  // namespace tessera
