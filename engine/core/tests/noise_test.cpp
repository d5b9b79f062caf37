/*
 * Checks the noise field from several sides: repeatability per seed, the sum over octaves, the
 * range of the raw gradient functions, the absolute-value flag, and bulk maps against single
 * lookups. Most tests copy one shared parameter set and change a few fields, so a difference can
 * be traced to those fields. The octave test rebuilds the sum by hand from the raw functions, and
 * the map tests then tie the bulk reads to the single lookups.
 */
#include "engine/core/noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessera {
namespace {

// The three spreads differ, so swapping two axes in a calculation would change the result.
NoiseParams sample_params() {
    NoiseParams p;
    p.offset = 2;
    p.scale = 3;
    p.spread = {40, 20, 60};
    p.seed = 1234;
    p.octaves = 4;
    p.persistence = 0.5;
    return p;
}

TEST(Noise, SameParamsAndWorldSeedGiveTheSameField) {
    Noise a(sample_params(), 99), b(sample_params(), 99), other_world(sample_params(), 100);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        double x = i * 7.3 - 500, y = i * 1.7, z = -i * 3.1;
        EXPECT_EQ(a.get3d(x, y, z), b.get3d(x, y, z));
        EXPECT_EQ(a.get2d(x, z), b.get2d(x, z));
        // One differing sample is enough, since fields of different seeds may still agree at
        // single points.
        differs |= a.get3d(x, y, z) != other_world.get3d(x, y, z);
    }
    EXPECT_TRUE(differs);
}

TEST(Noise, OffsetAndScaleOnlyShiftAndStretchTheSharedField) {
    NoiseParams p = sample_params();
    NoiseParams q = p;
    q.offset = -10;
    q.scale = -0.5;  // a negative scale turns the pattern over
    // The seed is the sum of the params seed and the world seed.
    q.seed = p.seed - 5;
    // Both seeds add up to 1234, as 1234 + 0 and 1229 + 5. Subtracting the offset and dividing by
    // the scale must therefore give the same raw sum for both, up to rounding.
    Noise a(p, 0), b(q, 5);
    for (int i = 0; i < 100; ++i) {
        double x = i * 13.1, y = -i * 2.2, z = i * 0.7 + 3;
        EXPECT_NEAR((a.get3d(x, y, z) - p.offset) / p.scale,
                    (b.get3d(x, y, z) - q.offset) / q.scale, 1e-12);
        EXPECT_NEAR((a.get2d(x, z) - p.offset) / p.scale, (b.get2d(x, z) - q.offset) / q.scale,
                    1e-12);
    }
}

TEST(Noise, OctavesFollowTheFractalSum) {
    NoiseParams p = sample_params();
    p.lacunarity = 3;
    Noise n(p, 7);
    uint32_t seed = static_cast<uint32_t>(p.seed + 7);
    for (double x : {-77.5, 3.25, 1000.1}) {
        double y = x * 0.3, z = x * -1.7;
        double sum3 = 0, sum2 = 0, amp = 1, freq = 1;
        // The octaves weigh 1, 0.5, 0.25 and 0.125 at frequencies 1, 3, 9 and 27, and they share
        // one seed. The divisors 40, 20 and 60 are the spreads from sample_params, so they must
        // change along with it; the 2D sum uses the x and z spreads.
        for (int i = 0; i < p.octaves; ++i) {
            sum3 +=
                gradient_noise3d(x / 40 * freq, y / 20 * freq, z / 60 * freq, seed, false) * amp;
            sum2 += gradient_noise2d(x / 40 * freq, z / 60 * freq, seed, false) * amp;
            amp *= p.persistence;
            freq *= p.lacunarity;
        }
        EXPECT_DOUBLE_EQ(n.get3d(x, y, z), p.offset + p.scale * sum3);
        EXPECT_DOUBLE_EQ(n.get2d(x, z), p.offset + p.scale * sum2);
    }
}

TEST(Noise, RawNoiseStaysNearUnitRangeAndVaries) {
    for (bool eased : {false, true}) {
        double lo = 0, hi = 0, sq = 0;
        int count = 0;
        for (int i = 0; i < 40000; ++i) {
            double x = i * 0.173, y = i * 0.0917, z = i * 0.311;
            double v3 = gradient_noise3d(x, y, z, 5, eased);
            double v2 = gradient_noise2d(x, z, 5, eased);
            lo = std::min({lo, v3, v2});
            hi = std::max({hi, v3, v2});
            sq += v3 * v3;
            ++count;
        }
        EXPECT_GE(lo, -1.1);
        EXPECT_LE(hi, 1.1);
        // The bounds above would also hold for a constant zero, so the samples must reach past
        // half the range on both sides, and the mean square must show that this is not just a few
        // spikes.
        EXPECT_LT(lo, -0.5);
        EXPECT_GT(hi, 0.5);
        EXPECT_GT(sq / count, 0.01);
    }
    // Zero at lattice points, continuous between them.
    EXPECT_EQ(gradient_noise3d(3, -4, 5, 1, true), 0);
    EXPECT_EQ(gradient_noise2d(-8, 2, 1, false), 0);
    EXPECT_NEAR(gradient_noise3d(2.5, 1.5, 0.5, 9, true),
                gradient_noise3d(2.5 + 1e-7, 1.5, 0.5, 9, true), 1e-5);
}

TEST(Noise, AbsValueSumsMagnitudes) {
    NoiseParams p = sample_params();
    p.flags = NOISE_ABSVALUE | NOISE_EASED;
    Noise n(p, 0);
    NoiseParams plain = p;
    plain.flags = NOISE_EASED;
    plain.octaves = 1;
    NoiseParams abs1 = p;
    // With a single octave the result is the magnitude of the plain one. With more octaves the
    // magnitudes are added one by one, which differs from the magnitude of the sum, so the
    // comparison would fail.
    abs1.octaves = 1;
    Noise one_plain(plain, 0), one_abs(abs1, 0);
    for (int i = 0; i < 500; ++i) {
        double x = i * 3.3, y = i * 0.5, z = i * -2.1;
        // The scale is positive and a sum of magnitudes cannot be negative, so no value falls
        // below the offset.
        EXPECT_GE(n.get3d(x, y, z), p.offset);
        EXPECT_GE(n.get2d(x, z), p.offset);
        EXPECT_NEAR(one_abs.get3d(x, y, z) - p.offset,
                    std::abs(one_plain.get3d(x, y, z) - p.offset), 1e-12);
    }
}

TEST(Noise, MapsReadWhatSingleLookupsRead) {
    for (uint32_t flags : {uint32_t(NOISE_DEFAULTS), uint32_t(NOISE_EASED | NOISE_ABSVALUE)}) {
        NoiseParams p = sample_params();
        p.flags = flags;
        p.spread = {3, 5, 2};  // small spreads cross many lattice cells in one row
        Noise n(p, -42);
        // The origin has negative parts, so the x and z rows cross from negative to positive
        // coordinates.
        const Pos origin{-7, 11, -3};
        const int sx = 17, sy = 6, sz = 9;
        std::vector<float> m3 = n.map3d(origin, sx, sy, sz);
        ASSERT_EQ(m3.size(), size_t(sx * sy * sz));
        // Maps are laid out with x running fastest, then y, then z. Cell i = 2, j = 1, k = 3 sits
        // at (3 * 6 + 1) * 17 + 2 = 325. The match must be exact once the lookup is narrowed to
        // float.
        for (int k = 0; k < sz; ++k)
            for (int j = 0; j < sy; ++j)
                for (int i = 0; i < sx; ++i)
                    ASSERT_EQ(m3[(k * sy + j) * sx + i],
                              static_cast<float>(n.get3d(origin.x + i, origin.y + j, origin.z + k)))
                        << i << "," << j << "," << k;
        // The second coordinate of a 2D map is the world's z, so the origin's y is left out.
        std::vector<float> m2 = n.map2d(Pos2{origin.x, origin.z}, sx, sz);
        for (int k = 0; k < sz; ++k)
            for (int i = 0; i < sx; ++i)
                ASSERT_EQ(m2[k * sx + i], static_cast<float>(n.get2d(origin.x + i, origin.z + k)));
    }
    Noise n(sample_params(), 0);
    // A size of zero along x gives an empty map even though the other sizes are positive.
    EXPECT_TRUE(n.map3d({0, 0, 0}, 0, 4, 4).empty());
}

TEST(Noise, LargeMapIsConsistentWithItsSubAreas) {
    // A generator evaluates 80^3 areas; an inner box read on its own must match.
    Noise n(sample_params(), 3);
    const Pos origin{-40, -40, -40};
    std::vector<float> big = n.map3d(origin, 80, 80, 80);
    std::vector<float> small = n.map3d({0, 10, -5}, 5, 4, 3);
    // The small box starts at (0, 10, -5), which is 40, 50 and 35 cells into the big one that
    // starts at -40 on each axis. Those are the shifts added to i, j and k.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(small[(k * 4 + j) * 5 + i],
                          big[((k + 35) * 80 + (j + 50)) * 80 + (i + 40)]);
}

}  // namespace
}  // namespace tessera
