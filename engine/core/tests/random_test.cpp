#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessera {
namespace {

TEST(ClassicRandom, FollowsTheClassicSequence) {
    ClassicRandom r(1);
    const uint32_t expected[] = {16838, 5758, 10113, 17515, 31051};
    for (uint32_t e : expected) EXPECT_EQ(r.next_raw(), e);
    // Same seed, same draws; raw draws stay within 15 bits.
    ClassicRandom a(12345), b(12345);
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.next_raw();
        EXPECT_EQ(x, b.next_raw());
        EXPECT_LE(x, ClassicRandom::RAW_MAX);
    }
}

TEST(ClassicRandom, RangeDrawIsMinPlusRawModuloWidth) {
    ClassicRandom r(1), raw(1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.next(-3, 4), -3 + static_cast<int>(raw.next_raw() % 8));
    EXPECT_EQ(r.next(5, 5), 5);
    EXPECT_EQ(r.next(5, 1), 5);
}

TEST(PcgRandom, MatchesTheReferenceStream) {
    PcgRandom r(42, 54);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(r.next_raw(), e);
}

TEST(PcgRandom, RangeDrawsCoverBothEndsEvenly) {
    PcgRandom r(7);
    std::vector<int> counts(6, 0);
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        int v = r.next(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++counts[v - 1];
    }
    for (int c : counts) EXPECT_NEAR(c, draws / 6, draws / 60);
    for (int i = 0; i < 100; ++i) {
        int v = r.next(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        (void)v;  // the whole range is valid; this must not overflow
        int w = r.next(-1, 0);
        EXPECT_TRUE(w == -1 || w == 0);
    }
    EXPECT_EQ(r.next(3, 3), 3);
    double d = r.next_double();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
}

TEST(PcgRandom, SeedsGiveDistinctReproducibleStreams) {
    PcgRandom a(1), b(1), c(2);
    bool differs = false;
    for (int i = 0; i < 16; ++i) {
        uint32_t x = a.next_raw();
        EXPECT_EQ(x, b.next_raw());
        differs |= x != c.next_raw();
    }
    EXPECT_TRUE(differs);
}

TEST(SequenceRandom, HandsOutQueuedValuesWithinTheAskedRange) {
    SequenceRandom r{3, 10, -4};
    RandomGenerator& g = r;
    EXPECT_EQ(g.next(1, 6), 3);
    EXPECT_EQ(g.next(1, 6), 6);    // clamped
    EXPECT_EQ(g.next(0, 100), 0);  // clamped
    EXPECT_EQ(g.next(2, 9), 2);    // empty queue gives min
    r.push(77);
    EXPECT_EQ(g.next_raw(), 77u);
    EXPECT_EQ(g.next_raw(), 0u);
    EXPECT_EQ(r.calls(), 6u);
    EXPECT_EQ(r.remaining(), 0u);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// Ranges at the edges: one value, reversed (the minimum), the whole int range and more than
// half of it (no overflow, every draw within the range).
TEST(PcgRandom, EdgeRangesStayWithinBounds) {
    PcgRandom r(12345, 0x0BE5);
    EXPECT_EQ(r.next(5, 5), 5);
    EXPECT_EQ(r.next(7, 3), 7);
    struct Range {
        int min, max;
    };
    for (Range range : {Range{INT32_MIN, INT32_MAX}, Range{0, 0x7FFFFFFF}, Range{INT32_MIN, 0},
                        Range{-3, 1 << 30}, Range{1, 3 * (1 << 29)}})
        for (int i = 0; i < 200; ++i) {
            const int v = r.next(range.min, range.max);
            EXPECT_GE(v, range.min);
            EXPECT_LE(v, range.max);
        }
}

// The prepared 1-in-n draw answers what next(1, n) == 1 answers and leaves the generator where
// next() leaves it: n of 1 (no draw), small, not a power of two, just past 2^30 (where a third
// of raw draws are thrown away) and the largest int.
TEST(PcgRandom, OneInAnswersAsTheRangeDrawDoes) {
    for (int n : {0, 1, 2, 3, 7, 64, 1000, (1 << 30) + 1, INT_MAX}) {
        SCOPED_TRACE(n);
        PcgRandom a(99), b(99);
        const OneIn c(n);
        int hits = 0;
        for (int k = 0; k < 20000; ++k) {
            const bool want = n <= 1 || b.next(1, n) == 1;
            ASSERT_EQ(a.one_in(c), want) << "draw " << k;
            hits += want;
        }
        EXPECT_EQ(a.next_raw(), b.next_raw());
        if (n <= 1) {
            EXPECT_EQ(hits, 20000);
        }
    }
}

}  // namespace
}  // namespace tessera
