#pragma once
// Seeded gradient noise fields (fractal sums of octaves) for terrain, ores and decorations.
// Generators evaluate whole areas at once through the map functions.
#include <cstdint>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

enum : uint32_t {
    NOISE_DEFAULTS = 0x01,  // linear interpolation, signed octaves
    NOISE_EASED = 0x02,     // interpolate with a smooth curve rather than linearly
    NOISE_ABSVALUE = 0x04   // sum the absolute value of each octave
};

struct NoiseParams {
    double offset = 0, scale = 1;
    Vec3 spread{250, 250, 250};
    int32_t seed = 0;
    int octaves = 3;
    double persistence = 0.6, lacunarity = 2.0;
    uint32_t flags = NOISE_DEFAULTS;
};

// Raw single-octave gradient noise in about -1..1, 0 at every lattice point.
double gradient_noise2d(double x, double z, uint32_t seed, bool eased);
double gradient_noise3d(double x, double y, double z, uint32_t seed, bool eased);

// value = offset + scale * sum_i octave_i * persistence^i, where octave i reads the noise at
// p / spread * lacunarity^i with the seed params.seed + world_seed.
class Noise {
  public:
    Noise(const NoiseParams& params, int64_t world_seed = 0);

    const NoiseParams& params() const { return params_; }

    double get2d(double x, double z) const;
    double get3d(double x, double y, double z) const;
    double get2d(const Pos2& p) const { return get2d(p.x, p.z); }
    double get3d(const Vec3& p) const { return get3d(p.x, p.y, p.z); }
    double get3d(const Pos& p) const { return get3d(p.x, p.y, p.z); }

    // The maps read exactly what get2d/get3d read at each cell (rounded to float).
    // sx * sz values for cells origin.x + i, origin.z + k at out[k * sx + i].
    void map2d(Pos2 origin, int sx, int sz, float* out) const;
    std::vector<float> map2d(Pos2 origin, int sx, int sz) const;
    // sx * sy * sz values for cell origin + (i, j, k) at out[(k * sy + j) * sx + i].
    void map3d(Pos origin, int sx, int sy, int sz, float* out) const;
    std::vector<float> map3d(Pos origin, int sx, int sy, int sz) const;

  private:
    NoiseParams params_;
    uint32_t seed_;
};

}  // namespace tessera
