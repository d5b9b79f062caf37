#include "engine/world/node_timer.h"

#include "engine/world/world.h"

namespace tessera {

void NodeTimer::start(double timeout) { set(timeout, 0); }

void NodeTimer::set(double timeout, double elapsed) {
    MapSection* s = world_->map().section_at(pos_);
    if (!s) return;
    const int i = MapSection::index_of(pos_);
    if (!(timeout > 0)) {
        s->remove_timer(i);
        return;
    }
    s->set_timer(i, NodeTimerState{timeout, elapsed});
}

void NodeTimer::stop() {
    if (MapSection* s = world_->map().section_at(pos_)) s->remove_timer(MapSection::index_of(pos_));
}

const NodeTimerState* NodeTimer::state() const {
    const MapSection* s = world_->map().section_at(pos_);
    return s ? s->find_timer(MapSection::index_of(pos_)) : nullptr;
}

double NodeTimer::get_timeout() const {
    const NodeTimerState* t = state();
    return t ? t->timeout : 0;
}

double NodeTimer::get_elapsed() const {
    const NodeTimerState* t = state();
    return t ? t->elapsed : 0;
}

bool NodeTimer::is_started() const { return state() != nullptr; }

}  // namespace tessera
