#pragma once
// Seeded random generators behind one interface, so that game rules take a generator and a
// test can hand them a fixed sequence.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>

namespace tessera {

class RandomGenerator {
  public:
    virtual ~RandomGenerator();
    // A whole number in min..max, both included (max < min yields min).
    virtual int next(int min, int max) = 0;
    // One raw draw of the generator's native width.
    virtual uint32_t next_raw() = 0;
};

// 32-bit permuted congruential generator: long period, good spread over wide ranges.
// The 32-bit PCG generator as a plain value with inline draws, for hot loops (the map
// generator's ores) that cannot afford a virtual call per draw. PcgRandom draws the same values.
// A 1-in-n chance prepared for drawing often: Pcg32::one_in(c) answers exactly what
// next(1, n) == 1 answers, with the same draws, but tests the kept draw without a division
// (next() throws away raw draws below `threshold`, and answers 1 for a kept one divisible by n).
struct OneIn {
    OneIn() = default;
    explicit OneIn(int chance) : n(chance > 1 ? static_cast<uint32_t>(chance) : 1) {
        if (n == 1) return;
        threshold = static_cast<uint32_t>(-n) % n;
        magic = UINT64_MAX / n + 1;
    }
    uint32_t n = 1;  // 1: always, with no draw
    uint32_t threshold = 0;
    uint64_t magic = 0;  // r % n == 0 exactly when r * magic <= magic - 1 (mod 2^64)
};

class Pcg32 {
  public:
    static constexpr uint64_t DEFAULT_SEQUENCE = 0xda3e39cb94b95bdbull;

    explicit Pcg32(uint64_t seed = 0, uint64_t sequence = DEFAULT_SEQUENCE) {
        this->seed(seed, sequence);
    }
    void seed(uint64_t seed, uint64_t sequence = DEFAULT_SEQUENCE) {
        state_ = 0;
        inc_ = (sequence << 1u) | 1u;
        next_raw();
        state_ += seed;
        next_raw();
    }
    // All 32 bits.
    uint32_t next_raw() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ull + inc_;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // Inclusive; every value equally likely (the short last bucket is rejected).
    int next(int min, int max) {
        if (max <= min) return min;
        const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
        if (range > 0xFFFFFFFFull) return static_cast<int>(static_cast<int64_t>(min) + next_raw());
        const auto r32 = static_cast<uint32_t>(range);
        const uint32_t threshold = static_cast<uint32_t>(-r32) % r32;
        uint32_t r;
        do {
            r = next_raw();
        } while (r < threshold);
        return static_cast<int>(static_cast<int64_t>(min) + r % r32);
    }
    bool one_in(const OneIn& c) {
        if (c.n == 1) return true;
        uint32_t r;
        do r = next_raw();
        while (r < c.threshold);
        return static_cast<uint64_t>(r) * c.magic <= c.magic - 1;
    }

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

class PcgRandom : public RandomGenerator {
  public:
    explicit PcgRandom(uint64_t seed = 0, uint64_t sequence = Pcg32::DEFAULT_SEQUENCE)
        : pcg_(seed, sequence) {}
    void seed(uint64_t seed, uint64_t sequence = Pcg32::DEFAULT_SEQUENCE) {
        pcg_.seed(seed, sequence);
    }
    int next(int min, int max) override { return pcg_.next(min, max); }
    uint32_t next_raw() override { return pcg_.next_raw(); }  // all 32 bits
    // Inline, without a virtual call: next(1, c.n) == 1.
    bool one_in(const OneIn& c) { return pcg_.one_in(c); }
    // Uniform in [0, 1).
    double next_double() { return pcg_.next_raw() * (1.0 / 4294967296.0); }

  private:
    Pcg32 pcg_;
};

// The classic 15-bit linear congruential generator of the C library:
// state = state * 1103515245 + 12345; draw = (state / 65536) % 32768.
class ClassicRandom : public RandomGenerator {
  public:
    static constexpr uint32_t RAW_MAX = 32767;

    explicit ClassicRandom(uint32_t seed = 0) : state_(seed) {}
    void seed(uint32_t seed) { state_ = seed; }
    // min + raw % (max - min + 1); a range wider than 32768 is not covered evenly, as with the
    // classic generator.
    int next(int min, int max) override;
    uint32_t next_raw() override;  // 0..32767
    uint32_t state() const { return state_; }

  private:
    uint32_t state_;
};

// For tests: hands out queued values in order. next() clamps a queued value into the asked
// range so a caller never sees a value it did not ask for; an empty queue gives min (and raw 0).
class SequenceRandom : public RandomGenerator {
  public:
    SequenceRandom() = default;
    SequenceRandom(std::initializer_list<int> values) : queue_(values.begin(), values.end()) {}
    void push(int value) { queue_.push_back(value); }
    int next(int min, int max) override;
    uint32_t next_raw() override;
    size_t remaining() const { return queue_.size(); }
    // Number of draws taken so far (next and next_raw).
    size_t calls() const { return calls_; }

  private:
    std::deque<int> queue_;
    size_t calls_ = 0;
};

}  // namespace tessera
