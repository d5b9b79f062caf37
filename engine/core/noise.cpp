/*
 * Computes gradient noise by hashing lattice corners to gradients and blending their contributions
 * across a cell. cell2 and cell3 reduce a cell, for one fixed row along x, to the four numbers of
 * a RowCell, and RowCell::at evaluates a point from them. Noise sums octaves of this, either for
 * one point (get2d, get3d) or for a whole area (map2d, map3d). Both routes must keep the same
 * arithmetic in the same order, or maps and single lookups stop agreeing bit for bit.
 */
#include "engine/core/noise.h"

#include <cmath>

namespace tessera {

namespace {

// The finalizer of MurmurHash3. It spreads each input bit over the whole word, which matters
// because the callers pick gradients from the top bits alone.
inline uint32_t fmix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Each axis has its own multiplier, so swapping x and z gives a different hash. Coordinates are
// cut to 32 bits, with negatives wrapping, so the pattern repeats every 2^32 cells. Changing a
// constant here changes every field generated from an existing seed.
inline uint32_t hash2(int64_t x, int64_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x8da6b343u;
    h ^= static_cast<uint32_t>(z) * 0xcb1ab31fu;
    return fmix32(h);
}

// With y = 0 this equals hash2 for the same x, z and seed.
inline uint32_t hash3(int64_t x, int64_t y, int64_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x8da6b343u;
    h ^= static_cast<uint32_t>(y) * 0xd8163841u;
    h ^= static_cast<uint32_t>(z) * 0xcb1ab31fu;
    return fmix32(h);
}

// The eased curve 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so
// neighbouring cells join without a crease. It maps 0.25 to about 0.104 and 0.5 to 0.5.
inline double fade(double t, bool eased) {
    return eased ? t * t * t * (t * (t * 6 - 15) + 10) : t;
}
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
// Floor rather than truncation, so the fraction left over is never negative: -0.25 lies in cell -1
// with fraction 0.75. The value has to fit an int64_t.
inline int64_t lattice(double v) {
    return static_cast<int64_t>(std::floor(v));
}

// Eight unit gradients, 45 degrees apart.
constexpr double D = 0.70710678118654752;
constexpr double GRAD2[8][2] = {{1, 0},  {D, D},   {0, 1},  {-D, D},
                                {-1, 0}, {-D, -D}, {0, -1}, {D, -D}};
// Unit gradients reach about +-0.71 in two dimensions; scale the field to about -1..1.
constexpr double SCALE2 = 1.41421356237309505;

// The twelve cube-edge gradients, four repeated to fill sixteen.
constexpr double GRAD3[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};

// Within one lattice cell and one row along x, the noise is lerp(A, B, fade(fx)) with A and B
// linear in fx. Single lookups and the map functions both go through these coefficients, so
// they compute bit-identical values while a row reuses them across the cell.
struct RowCell {
    // Slope and intercept of the blended gradient products on the x0 side (a) and on the x0 + 1
    // side (b).
    double a1, a0, b1, b0;
    double at(double fx, bool eased) const {
        double a = a1 * fx + a0;
        // The distance to the far side is fx - 1, and b1 * (fx - 1) + b0 is regrouped here. At fx
        // = 1 the result is b0.
        double b = b1 * fx + (b0 - b1);
        return lerp(a, b, fade(fx, eased));
    }
};

// Corner c of the cell is (x0 + (c & 1), z0 + (c >> 1)).
RowCell cell2(int64_t x0, int64_t z0, uint32_t seed, double fz, double w) {
    const double* g[4];
    // The top three bits of the hash give an index from 0 to 7.
    for (int c = 0; c < 4; ++c) g[c] = GRAD2[hash2(x0 + (c & 1), z0 + (c >> 1), seed) >> 29];
    RowCell r;
    // Corners 0 and 2 share x0 and are blended along z by w, the already faded fz; corners 1 and 3
    // do the same for x0 + 1 below. The x component of a gradient becomes the slope, and the z
    // component times the z distance becomes the intercept.
    r.a1 = lerp(g[0][0], g[2][0], w) * SCALE2;
    r.a0 = lerp(g[0][1] * fz, g[2][1] * (fz - 1), w) * SCALE2;
    r.b1 = lerp(g[1][0], g[3][0], w) * SCALE2;
    r.b0 = lerp(g[1][1] * fz, g[3][1] * (fz - 1), w) * SCALE2;
    return r;
}

// Corner c of the cell is (x0 + (c & 1), y0 + ((c >> 1) & 1), z0 + (c >> 2)).
RowCell cell3(int64_t x0, int64_t y0, int64_t z0, uint32_t seed, double fy, double fz, double v,
              double w) {
    const double* g[8];
    for (int c = 0; c < 8; ++c)
        g[c] = GRAD3[hash3(x0 + (c & 1), y0 + ((c >> 1) & 1), z0 + (c >> 2), seed) >> 28];
    // The part of corner c's dot product that does not depend on x. Corner 6, at (0, 1, 1), uses
    // fy - 1 and fz - 1.
    auto intercept = [&](int c) {
        return g[c][1] * (fy - ((c >> 1) & 1)) + g[c][2] * (fz - (c >> 2));
    };
    // Blends the four corners on one x side, first along y by v and then along z by w. For x = 0
    // those are corners 0, 2, 4 and 6; for x = 1 they are 1, 3, 5 and 7.
    auto face = [&](int x, auto term) {
        return lerp(lerp(term(x), term(x + 2), v), lerp(term(x + 4), term(x + 6), v), w);
    };
    RowCell r;
    r.a1 = face(0, [&](int c) { return g[c][0]; });
    r.a0 = face(0, intercept);
    r.b1 = face(1, [&](int c) { return g[c][0]; });
    r.b0 = face(1, intercept);
    return r;
}

}  // namespace

double gradient_noise2d(double x, double z, uint32_t seed, bool eased) {
    int64_t x0 = lattice(x), z0 = lattice(z);
    double fz = z - static_cast<double>(z0);
    return cell2(x0, z0, seed, fz, fade(fz, eased)).at(x - static_cast<double>(x0), eased);
}

double gradient_noise3d(double x, double y, double z, uint32_t seed, bool eased) {
    int64_t x0 = lattice(x), y0 = lattice(y), z0 = lattice(z);
    double fy = y - static_cast<double>(y0), fz = z - static_cast<double>(z0);
    return cell3(x0, y0, z0, seed, fy, fz, fade(fy, eased), fade(fz, eased))
        .at(x - static_cast<double>(x0), eased);
}

// Only the sum of both seeds counts, so 5 with 7 gives the same field as 7 with 5. The upper half
// is folded into the lower so that high bits of the world seed still matter: a sum of 2^32 + 3
// becomes 3 ^ 1 = 2.
Noise::Noise(const NoiseParams& params, int64_t world_seed) : params_(params) {
    uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(params.seed) + world_seed);
    seed_ = static_cast<uint32_t>(s ^ (s >> 32));
}

double Noise::get2d(double x, double z) const {
    bool eased = params_.flags & NOISE_EASED, absvalue = params_.flags & NOISE_ABSVALUE;
    double sum = 0, amp = 1, freq = 1;
    for (int i = 0; i < params_.octaves; ++i) {
        double n = gradient_noise2d(x / params_.spread.x * freq, z / params_.spread.z * freq, seed_,
                                    eased);
        sum += (absvalue ? std::abs(n) : n) * amp;
        amp *= params_.persistence;
        freq *= params_.lacunarity;
    }
    return params_.offset + params_.scale * sum;
}

double Noise::get3d(double x, double y, double z) const {
    bool eased = params_.flags & NOISE_EASED, absvalue = params_.flags & NOISE_ABSVALUE;
    double sum = 0, amp = 1, freq = 1;
    for (int i = 0; i < params_.octaves; ++i) {
        double n = gradient_noise3d(x / params_.spread.x * freq, y / params_.spread.y * freq,
                                    z / params_.spread.z * freq, seed_, eased);
        // The absolute value is taken per octave, before weighting, not on the finished sum.
        sum += (absvalue ? std::abs(n) : n) * amp;
        amp *= params_.persistence;
        freq *= params_.lacunarity;
    }
    return params_.offset + params_.scale * sum;
}

// Leaves out untouched when a side is not positive; otherwise out must have room for sx * sz
// floats.
void Noise::map2d(Pos2 origin, int sx, int sz, float* out) const {
    if (sx <= 0 || sz <= 0) return;
    bool eased = params_.flags & NOISE_EASED, absvalue = params_.flags & NOISE_ABSVALUE;
    size_t n = static_cast<size_t>(sx) * static_cast<size_t>(sz);
    // Summed in double and narrowed once at the end, as rounding each octave to float would drift
    // from get2d.
    std::vector<double> sum(n, 0.0);
    std::vector<double> px(sx);
    std::vector<int64_t> px0(sx);
    double amp = 1, freq = 1;
    for (int o = 0; o < params_.octaves; ++o) {
        // The x positions are the same in every row, so they are worked out once per octave.
        for (int i = 0; i < sx; ++i) {
            px[i] = static_cast<double>(origin.x + i) / params_.spread.x * freq;
            px0[i] = lattice(px[i]);
        }
        for (int k = 0; k < sz; ++k) {
            double pz = static_cast<double>(origin.z + k) / params_.spread.z * freq;
            int64_t z0 = lattice(pz);
            double fz = pz - static_cast<double>(z0);
            double w = fade(fz, eased);
            double* row = sum.data() + static_cast<size_t>(k) * sx;
            RowCell cell{};
            for (int i = 0; i < sx; ++i) {
                // Rebuilt at the start of each row, where z has changed, and whenever x enters a
                // new cell. At spread 250 and frequency 4, a row from x = 0 switches cells at i =
                // 63, where 63 / 250 * 4 first exceeds 1.
                if (i == 0 || px0[i] != px0[i - 1]) cell = cell2(px0[i], z0, seed_, fz, w);
                double v = cell.at(px[i] - static_cast<double>(px0[i]), eased);
                row[i] += (absvalue ? std::abs(v) : v) * amp;
            }
        }
        amp *= params_.persistence;
        freq *= params_.lacunarity;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(params_.offset + params_.scale * sum[i]);
}

std::vector<float> Noise::map2d(Pos2 origin, int sx, int sz) const {
    // A side that is not positive gives an empty vector, which the call below then leaves alone.
    std::vector<float> out(sx > 0 && sz > 0 ? static_cast<size_t>(sx) * sz : 0);
    map2d(origin, sx, sz, out.data());
    return out;
}

void Noise::map3d(Pos origin, int sx, int sy, int sz, float* out) const {
    if (sx <= 0 || sy <= 0 || sz <= 0) return;
    bool eased = params_.flags & NOISE_EASED, absvalue = params_.flags & NOISE_ABSVALUE;
    // Widening the first factor makes the whole product size_t, so large volumes do not overflow
    // int.
    size_t n = static_cast<size_t>(sx) * sy * sz;
    std::vector<double> sum(n, 0.0);
    std::vector<double> px(sx);
    std::vector<int64_t> px0(sx);
    double amp = 1, freq = 1;
    for (int o = 0; o < params_.octaves; ++o) {
        for (int i = 0; i < sx; ++i) {
            px[i] = static_cast<double>(origin.x + i) / params_.spread.x * freq;
            px0[i] = lattice(px[i]);
        }
        for (int k = 0; k < sz; ++k) {
            double pz = static_cast<double>(origin.z + k) / params_.spread.z * freq;
            int64_t z0 = lattice(pz);
            double fz = pz - static_cast<double>(z0);
            double w = fade(fz, eased);
            // The z terms above hold for the whole slice; only the y terms change from row to row.
            for (int j = 0; j < sy; ++j) {
                double py = static_cast<double>(origin.y + j) / params_.spread.y * freq;
                int64_t y0 = lattice(py);
                double fy = py - static_cast<double>(y0);
                double v = fade(fy, eased);
                double* row = sum.data() + (static_cast<size_t>(k) * sy + j) * sx;
                RowCell cell{};
                for (int i = 0; i < sx; ++i) {
                    // A cell serves one row only, since fy, fz and their blend weights are baked
                    // into its coefficients.
                    if (i == 0 || px0[i] != px0[i - 1])
                        cell = cell3(px0[i], y0, z0, seed_, fy, fz, v, w);
                    double val = cell.at(px[i] - static_cast<double>(px0[i]), eased);
                    row[i] += (absvalue ? std::abs(val) : val) * amp;
                }
            }
        }
        amp *= params_.persistence;
        freq *= params_.lacunarity;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(params_.offset + params_.scale * sum[i]);
}

std::vector<float> Noise::map3d(Pos origin, int sx, int sy, int sz) const {
    std::vector<float> out(sx > 0 && sy > 0 && sz > 0 ? static_cast<size_t>(sx) * sy * sz : 0);
    map3d(origin, sx, sy, sz, out.data());
    return out;
}

}  // namespace tessera
