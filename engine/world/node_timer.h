#pragma once
// Block timers: a per-cell countdown kept with the section; its expiry runs the block kind's
// on_timer (the env's timer pass does that).
#include "engine/core/pos.h"

namespace tessera {

class World;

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
    const NodeTimerState* state() const;  // null when not started

    World* world_;
    Pos pos_;
};

}  // namespace tessera
