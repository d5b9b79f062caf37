/*
 * Runs countdown timers attached to cells. NodeTimer is a handle that looks up the map section on
 * each call and reads or changes the timer stored there. NodeTimerSchedule keeps the timers of
 * running sections ordered by due time against one clock, so take_due looks only at the earliest
 * ones. A section is woken onto a waiting list, handed out by take_waiting, put in the order by
 * start and taken out by freeze. The flags timers_running and timers_woken mirror membership of
 * the running and waiting lists and must change with them.
 */
#include "engine/world/node_timer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/world/world.h"

namespace tessera {

void NodeTimer::start(double timeout) { set(timeout, 0); }

void NodeTimer::set(double timeout, double elapsed) {
    MapSection* s = world_->map().section_at(pos_);
    // Without a section at the position there is nowhere to store the timer, so the call has no
    // effect.
    if (!s) return;
    const int i = MapSection::index_of(pos_);
    // Written as a negation so that a NaN timeout also removes the timer, as zero and negative
    // ones do.
    if (!(timeout > 0)) {
        s->remove_timer(i);
        return;
    }
    s->set_timer(i, NodeTimerState{timeout, elapsed});
}

void NodeTimer::stop() {
    if (MapSection* s = world_->map().section_at(pos_)) s->remove_timer(MapSection::index_of(pos_));
}

std::optional<NodeTimerState> NodeTimer::state() const {
    const MapSection* s = world_->map().section_at(pos_);
    if (!s) return std::nullopt;
    return s->find_timer(MapSection::index_of(pos_));
}

double NodeTimer::get_timeout() const {
    const auto t = state();
    return t ? t->timeout : 0;
}

double NodeTimer::get_elapsed() const {
    const auto t = state();
    return t ? t->elapsed : 0;
}

bool NodeTimer::is_started() const { return state().has_value(); }

// --- the schedule -------------------------------------------------------------------------

bool NodeTimerSchedule::Entry::operator<(const Entry& o) const {
    if (due != o.due) return due < o.due;
    // std::less gives a total order even for pointers to unrelated objects. Section and index keep
    // timers with the same due time apart as separate entries.
    if (section != o.section) return std::less<const MapSection*>{}(section, o.section);
    return index < o.index;
}

double NodeTimerSchedule::due_of(double mark, const NodeTimerState& t) {
    // A timer that can never come due (a NaN on either side) sorts last instead of breaking
    // the order.
    const double due = mark + (t.timeout - t.elapsed);
    return std::isnan(due) ? std::numeric_limits<double>::infinity() : due;
}

void NodeTimerSchedule::insert(MapSection& s, uint16_t index, double mark, const NodeTimerState& t) {
    order_.insert(Entry{due_of(mark, t), &s, index});
}

// Finds the entry by computing its due time again, so mark and state must be exactly those used at
// insertion.
void NodeTimerSchedule::erase(MapSection& s, uint16_t index, double mark, const NodeTimerState& t) {
    order_.erase(Entry{due_of(mark, t), &s, index});
}

void NodeTimerSchedule::start(MapSection& s) {
    if (s.owner_.timers_running || s.timers_.empty()) return;
    for (auto& [i, slot] : s.timers_) {
        // The mark records when elapsed was last brought up to date. With clock 10, timeout 5 and
        // elapsed 2, the timer is due at 13.
        slot.mark = clock_;
        insert(s, i, clock_, slot.state);
    }
    s.owner_.timers_running = true;
    running_.insert(&s);
}

void NodeTimerSchedule::freeze(MapSection& s) {
    if (!s.owner_.timers_running) return;
    for (auto& [i, slot] : s.timers_) {
        // The entry must go before elapsed changes, or the due time computed here would no longer
        // match it.
        erase(s, i, slot.mark, slot.state);
        slot.state.elapsed += clock_ - slot.mark;
    }
    s.owner_.timers_running = false;
    running_.erase(&s);
}

// Freezing first folds in the running time and removes entries whose due times are about to
// change. The section then waits to be started again.
void NodeTimerSchedule::add_elapsed(MapSection& s, double seconds) {
    freeze(s);
    for (auto& [i, slot] : s.timers_) slot.state.elapsed += seconds;
    wake(s);
}

// Removes the section's pointers from the order, the running set and the waiting list.
void NodeTimerSchedule::detach(MapSection& s) {
    freeze(s);
    if (s.owner_.timers_woken) {
        std::erase(waiting_, &s);
        s.owner_.timers_woken = false;
    }
}

void NodeTimerSchedule::wake(MapSection& s) {
    if (s.owner_.timers_woken || s.owner_.timers_running || s.timers_.empty()) return;
    s.owner_.timers_woken = true;
    waiting_.push_back(&s);
}

std::vector<MapSection*> NodeTimerSchedule::take_waiting() {
    std::vector<MapSection*> out;
    out.swap(waiting_);
    // Flags are cleared for dropped sections too, so that wake can queue them again later.
    for (MapSection* s : out) s->owner_.timers_woken = false;
    std::erase_if(out, [](const MapSection* s) { return s->owner_.timers_running || s->timers_.empty(); });
    return out;
}

std::vector<DueTimer> NodeTimerSchedule::take_due() {
    std::vector<DueTimer> out;
    // The order is by mark + (timeout - elapsed), the test by elapsed + (clock - mark): the two
    // round apart by a few units in the last place, so the scan reaches a little past the clock.
    const double reach = clock_ + 1e-9 * (1 + std::abs(clock_));
    for (auto it = order_.begin(); it != order_.end() && it->due <= reach;) {
        MapSection& s = *it->section;
        auto slot = s.timers_.find(it->index);
        const NodeTimerState& t = slot->second.state;
        const double elapsed = t.elapsed + (clock_ - slot->second.mark);
        // Entries between the clock and the reach may not be due yet; they stay in the order and
        // the scan moves on.
        if (!(elapsed >= t.timeout)) {
            ++it;
            continue;
        }
        // Copies what the caller needs before the slot is erased, since t refers into it.
        out.push_back({s.cell_pos(it->index), t.timeout, elapsed});
        it = order_.erase(it);
        s.timers_.erase(slot);
        s.set_dirty();
        // Once its last timer has fired the section stops running, so a later wake and start can
        // take it up again.
        if (s.timers_.empty()) {
            s.owner_.timers_running = false;
            running_.erase(&s);
        }
    }
    return out;
}

// Writes to the listed sections to reset their flags, so they must still exist when this is
// called.
void NodeTimerSchedule::clear() {
    for (MapSection* s : running_) s->owner_.timers_running = false;
    for (MapSection* s : waiting_) s->owner_.timers_woken = false;
    order_.clear();
    running_.clear();
    waiting_.clear();
}

}  // namespace tessera
