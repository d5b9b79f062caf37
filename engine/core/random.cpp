/*
 * Computes the draws of the classic and the queued generator; a draw steps the state once or takes
 * the front of the queue.
 */
#include "engine/core/random.h"

#include <algorithm>

namespace tessera {

RandomGenerator::~RandomGenerator() = default;

uint32_t ClassicRandom::next_raw() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ / 65536u) % 32768u;
}

int ClassicRandom::next(int min, int max) {
    // An empty or single-value range costs no draw, so the state stays put.
    if (max <= min) return min;
    int64_t range = static_cast<int64_t>(max) - min + 1;
    return static_cast<int>(min + static_cast<int64_t>(next_raw()) % range);
}

int SequenceRandom::next(int min, int max) {
    ++calls_;
    if (queue_.empty()) return min;
    int v = queue_.front();
    queue_.pop_front();
    // The queued value is used up even for an empty range.
    if (max < min) return min;
    return std::clamp(v, min, max);
}

uint32_t SequenceRandom::next_raw() {
    ++calls_;
    if (queue_.empty()) return 0;
    int v = queue_.front();
    queue_.pop_front();
    return v < 0 ? 0u : static_cast<uint32_t>(v);
}

}  // namespace tessera
