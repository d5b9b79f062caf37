#include "engine/core/random.h"

#include <algorithm>

namespace tessera {

RandomGenerator::~RandomGenerator() = default;

PcgRandom::PcgRandom(uint64_t seed_value, uint64_t sequence) {
    seed(seed_value, sequence);
}

void PcgRandom::seed(uint64_t seed_value, uint64_t sequence) {
    state_ = 0;
    inc_ = (sequence << 1u) | 1u;
    next_raw();
    state_ += seed_value;
    next_raw();
}

uint32_t PcgRandom::next_raw() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int PcgRandom::next(int min, int max) {
    if (max <= min) return min;
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    if (range > 0xFFFFFFFFull) return static_cast<int>(static_cast<int64_t>(min) + next_raw());
    // Rejecting the short last bucket keeps every value equally likely.
    uint32_t r32 = static_cast<uint32_t>(range);
    uint32_t threshold = static_cast<uint32_t>(-r32) % r32;
    uint32_t r;
    do {
        r = next_raw();
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(min) + r % r32);
}

double PcgRandom::next_double() {
    return next_raw() * (1.0 / 4294967296.0);
}

uint32_t ClassicRandom::next_raw() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ / 65536u) % 32768u;
}

int ClassicRandom::next(int min, int max) {
    if (max <= min) return min;
    int64_t range = static_cast<int64_t>(max) - min + 1;
    return static_cast<int>(min + static_cast<int64_t>(next_raw()) % range);
}

int SequenceRandom::next(int min, int max) {
    ++calls_;
    if (queue_.empty()) return min;
    int v = queue_.front();
    queue_.pop_front();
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
