#pragma once
// Cell positions, real vectors and the facing / wall-side conversions that block kinds use
// to read their orientation byte.
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessera {

// The farthest cell from the origin on any axis: positions beyond it are outside the world.
constexpr int32_t MAP_LIMIT = 31007;

namespace pos_detail {
// Coordinates saturate at the ends of int32 instead of wrapping: a position read from outside
// (a stored record, a command) can sit near the ends, and the offsets added to it must not turn
// into undefined arithmetic or a cell on the far side of the world.
constexpr int32_t saturate(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
}  // namespace pos_detail

// A cell of the world grid.
struct Pos {
    int32_t x = 0, y = 0, z = 0;

    constexpr Pos() = default;
    constexpr Pos(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}

    constexpr Pos operator+(const Pos& o) const {
        using pos_detail::saturate;
        return {saturate(int64_t{x} + o.x), saturate(int64_t{y} + o.y), saturate(int64_t{z} + o.z)};
    }
    constexpr Pos operator-(const Pos& o) const {
        using pos_detail::saturate;
        return {saturate(int64_t{x} - o.x), saturate(int64_t{y} - o.y), saturate(int64_t{z} - o.z)};
    }
    constexpr Pos operator-() const { return Pos{} - *this; }
    constexpr Pos operator*(int32_t k) const {
        using pos_detail::saturate;
        return {saturate(int64_t{x} * k), saturate(int64_t{y} * k), saturate(int64_t{z} * k)};
    }
    constexpr Pos& operator+=(const Pos& o) { return *this = *this + o; }
    constexpr Pos& operator-=(const Pos& o) { return *this = *this - o; }
    constexpr auto operator<=>(const Pos&) const = default;

    constexpr Pos above() const { return {x, y + 1, z}; }
    constexpr Pos below() const { return {x, y - 1, z}; }
};

// A column of the horizontal plane: world x and z (2D noise maps, heightmaps).
struct Pos2 {
    int32_t x = 0, z = 0;

    constexpr Pos2() = default;
    constexpr Pos2(int32_t x_, int32_t z_) : x(x_), z(z_) {}
    constexpr auto operator<=>(const Pos2&) const = default;
};

// A real-valued vector (object positions, velocities, look directions).
struct Vec3 {
    double x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(const Pos& p) : x(p.x), y(p.y), z(p.z) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    constexpr Vec3 operator/(double k) const { return {x / k, y / k, z / k}; }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(double k) { x *= k; y *= k; z *= k; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 normalized() const {
        double l = length();
        return l == 0 ? Vec3{} : *this / l;
    }
    double distance(const Vec3& o) const { return (*this - o).length(); }
    // The cell holding this point (cells span -0.5..0.5 around their integer centre). Points
    // beyond ±ROUND_LIMIT give the cell at that bound and a coordinate that is not a number
    // gives 0, so that any value read from outside rounds to a cell without overflow.
    static constexpr int32_t ROUND_LIMIT = 1 << 30;
    Pos round() const { return {round_axis(x), round_axis(y), round_axis(z)}; }
    // Every coordinate finite and within ±MAP_LIMIT + 0.5 (inside the cells of the map).
    bool within_map_limit() const {
        constexpr double edge = MAP_LIMIT + 0.5;
        return std::abs(x) < edge && std::abs(y) < edge && std::abs(z) < edge;
    }

  private:
    static int32_t round_axis(double d) {
        if (!(d == d)) return 0;
        const double f = std::floor(d + 0.5);
        if (f >= ROUND_LIMIT) return ROUND_LIMIT;
        if (f <= -ROUND_LIMIT) return -ROUND_LIMIT;
        return static_cast<int32_t>(f);
    }
};

// Every coordinate within ±MAP_LIMIT.
constexpr bool within_map_limit(const Pos& p) {
    return p.x >= -MAP_LIMIT && p.x <= MAP_LIMIT && p.y >= -MAP_LIMIT && p.y <= MAP_LIMIT &&
           p.z >= -MAP_LIMIT && p.z <= MAP_LIMIT;
}

// --- orientation conversions -------------------------------------------------------------
// Facing values 0..23: axis * 4 + turn; axis 0 +Y, 1 +Z, 2 -Z, 3 +X, 4 -X, 5 -Y.
// Wall sides 0..5: 0 top (+Y), 1 bottom (-Y), 2 +X, 3 -X, 4 +Z, 5 -Z.

// Only the low five bits count; 24..31 read as 0.
int normalize_facedir(int facedir);
// A cell direction turned as a block of that facing is turned from facing 0.
Pos rotate_by_facing(const Pos& v, int facedir);
// The facing (0..3 unless `six_d`) that points along `dir`.
int dir_to_facedir(const Vec3& dir, bool six_d = false);
// The direction a facing value points to (the block's "front" direction). Only the low five
// bits count; 24..31 read as 0.
Pos facedir_to_dir(int facedir);
// The wall side that `dir` points to.
int dir_to_wallmounted(const Vec3& dir);
// Only the low three bits count; 6 and 7 read as top and bottom.
Pos wallmounted_to_dir(int wallmounted);
// Facing 0..3 from a horizontal look angle in radians (look direction (-sin h, 0, cos h)).
int yaw_to_facedir(double yaw);
Vec3 yaw_to_dir(double yaw);
double dir_to_yaw(const Vec3& dir);

// --- position text ------------------------------------------------------------------------
// "(x,y,z)" with whole coordinates.
std::string pos_to_string(const Pos& p);
// "(x,y,z)" in shortest number form, optionally rounded to `decimals` places.
std::string vec_to_string(const Vec3& v, int decimals = -1);
// Accepts "(x,y,z)", "x,y,z" and "x y z" with optional spaces; nothing on bad text.
std::optional<Vec3> string_to_vec(std::string_view text);
// As string_to_vec, then the cell holding that point.
std::optional<Pos> string_to_pos(std::string_view text);

struct PosHash {
    size_t operator()(const Pos& p) const noexcept {
        uint64_t h = static_cast<uint32_t>(p.x);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.y);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.z);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

}  // namespace tessera
