#pragma once
// Block timers: a per-cell countdown kept with the section; its expiry runs the block kind's
// on_timer (the env's timer pass does that).
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class World;
class Map;
class MapSection;

// What a section stores per timed cell.
struct NodeTimerState {
    double timeout = 0;
    double elapsed = 0;
    bool operator==(const NodeTimerState&) const = default;
};

// A handle on the timer of one cell. Cheap to copy; every call goes to the map, so a handle
// stays right when the section is replaced. Where no section exists, writes do nothing and
// reads give 0 / false.
class NodeTimer {
public:
    NodeTimer(World& world, Pos pos) : world_(&world), pos_(pos) {}

    // set(timeout, 0).
    void start(double timeout);
    // A timeout that is not above 0 stops the timer (it would otherwise fire every step).
    void set(double timeout, double elapsed);
    void stop();
    double get_timeout() const;  // 0 when not started
    double get_elapsed() const;  // 0 when not started
    bool is_started() const;
    Pos pos() const { return pos_; }

private:
    std::optional<NodeTimerState> state() const;  // nothing when not started

    World* world_;
    Pos pos_;
};

// A timer that came due: what its on_timer is called with.
struct DueTimer {
    Pos pos;
    double timeout;
    double elapsed;
};

// The running timers of a map, ordered by the time they come due, so that a step costs the
// timers that fire rather than every timer that exists. Time here is a clock that moves only
// when the env advances it; a running timer keeps the clock reading of its last set (its mark)
// and its elapsed time then, and reads as elapsed + (clock - mark). Timers of sections out of
// play are frozen: their elapsed time is stored as it is and they are not in the order.
class NodeTimerSchedule {
public:
    double clock() const { return clock_; }
    void advance(double dtime) { clock_ += dtime; }

    // Timers of the section run from now on / stop with their elapsed time kept.
    void start(MapSection& section);
    void freeze(MapSection& section);
    // Frozen first, then `seconds` added to every timer (a section making up for its absence).
    void add_elapsed(MapSection& section, double seconds);
    // Frozen and no longer waiting: the section leaves the map.
    void detach(MapSection& section);
    // Asks for the section to be looked at by the next take_waiting(): its timers may have to
    // start (set while frozen, put in the map, or entering play).
    void wake(MapSection& section);
    // The sections woken since the last call (those still holding frozen timers).
    std::vector<MapSection*> take_waiting();
    // Stops every running section for which `in_play` is false.
    template <class InPlay>
    void freeze_unless(InPlay in_play) {
        std::vector<MapSection*> out;
        for (MapSection* s : running_)
            if (!in_play(*s)) out.push_back(s);
        for (MapSection* s : out) freeze(*s);
    }
    // Takes out every running timer whose elapsed time reached its timeout.
    std::vector<DueTimer> take_due();

    size_t running_count() const { return order_.size(); }
    // Forgets every section (the map was cleared); the clock runs on.
    void clear();

private:
    friend class MapSection;
    struct Entry {
        double due;  // on the clock
        MapSection* section;
        uint16_t index;
        bool operator<(const Entry& o) const;
    };
    static double due_of(double mark, const NodeTimerState& t);
    void insert(MapSection& s, uint16_t index, double mark, const NodeTimerState& t);
    void erase(MapSection& s, uint16_t index, double mark, const NodeTimerState& t);

    double clock_ = 0;
    std::set<Entry> order_;
    std::unordered_set<MapSection*> running_;
    std::vector<MapSection*> waiting_;
};

}  // namespace tessera
