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
class PcgRandom : public RandomGenerator {
  public:
    explicit PcgRandom(uint64_t seed = 0, uint64_t sequence = 0xda3e39cb94b95bdbull);
    void seed(uint64_t seed, uint64_t sequence = 0xda3e39cb94b95bdbull);
    int next(int min, int max) override;
    uint32_t next_raw() override;  // all 32 bits
    // Uniform in [0, 1).
    double next_double();

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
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
