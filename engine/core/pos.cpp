#include "engine/core/pos.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessera {

namespace {

// A facing as a rotation: the images of the unit axes.
struct Rotation {
    Pos x, y, z;
    Pos apply(const Pos& v) const { return x * v.x + y * v.y + z * v.z; }
};

// The rotation that takes +Y to each axis direction (axis order of the facing value).
constexpr Rotation AXIS_ROTATIONS[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // +Y: none
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // +Z: a quarter turn about X
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // -Z
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // +X: a quarter turn about Z
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // -X
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // -Y: a half turn about Z
};

// Turns about Y take the front +Z to +X, -Z, -X in order.
Pos turn_y(const Pos& v, int turn) {
    Pos r = v;
    for (int i = 0; i < turn; ++i) r = {r.z, r.y, -r.x};
    return r;
}

// The facing whose front and top point along the given cell directions.
int facing_with(const Pos& front, const Pos& top) {
    for (int f = 0; f < 24; ++f)
        if (rotate_by_facing({0, 0, 1}, f) == front && rotate_by_facing({0, 1, 0}, f) == top)
            return f;
    return 0;
}

void append_number(std::string& out, double d) {
    if (d == 0) d = 0;  // no "-0"
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

std::string_view trim(std::string_view s) {
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<double> parse_coordinate(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

}  // namespace

int normalize_facedir(int facedir) {
    // The orientation byte keeps the facing in its low five bits; 24..31 mean nothing.
    int f = facedir & 31;
    return f < 24 ? f : 0;
}

Pos rotate_by_facing(const Pos& v, int facedir) {
    facedir = normalize_facedir(facedir);
    return AXIS_ROTATIONS[facedir / 4].apply(turn_y(v, facedir % 4));
}

int dir_to_facedir(const Vec3& dir, bool six_d) {
    double ax = std::abs(dir.x), ay = std::abs(dir.y), az = std::abs(dir.z);
    Pos horizontal = ax > az ? Pos{dir.x < 0 ? -1 : 1, 0, 0} : Pos{0, 0, dir.z < 0 ? -1 : 1};
    if (six_d && ay > ax && ay > az) {
        // Seen from above the block's top leans along the horizontal part of the look, seen
        // from below against it.
        if (dir.y < 0) return facing_with({0, -1, 0}, horizontal);
        return facing_with({0, 1, 0}, -horizontal);
    }
    if (ax > az) return dir.x < 0 ? 3 : 1;
    return dir.z < 0 ? 2 : 0;
}

Pos facedir_to_dir(int facedir) {
    return rotate_by_facing({0, 0, 1}, normalize_facedir(facedir));
}

int dir_to_wallmounted(const Vec3& dir) {
    double ax = std::abs(dir.x), ay = std::abs(dir.y), az = std::abs(dir.z);
    if (ay > ax && ay > az) return dir.y < 0 ? 1 : 0;
    if (ax > az) return dir.x < 0 ? 3 : 2;
    return dir.z < 0 ? 5 : 4;
}

Pos wallmounted_to_dir(int wallmounted) {
    // The low three bits carry the side; 6 and 7 are turned forms of top and bottom.
    static constexpr Pos DIRS[8] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0},
                                    {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    return DIRS[wallmounted & 7];
}

Vec3 yaw_to_dir(double yaw) {
    return {-std::sin(yaw), 0, std::cos(yaw)};
}

double dir_to_yaw(const Vec3& dir) {
    if (dir.x == 0 && dir.z == 0) return 0;
    return std::atan2(-dir.x, dir.z);
}

int yaw_to_facedir(double yaw) {
    return dir_to_facedir(yaw_to_dir(yaw));
}

std::string pos_to_string(const Pos& p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

std::string vec_to_string(const Vec3& v, int decimals) {
    auto rounded = [decimals](double d) {
        if (decimals < 0 || !std::isfinite(d)) return d;
        double m = std::pow(10.0, decimals);
        double r = std::round(d * m) / m;
        return std::isfinite(r) ? r : d;
    };
    std::string out = "(";
    append_number(out, rounded(v.x));
    out += ',';
    append_number(out, rounded(v.y));
    out += ',';
    append_number(out, rounded(v.z));
    out += ')';
    return out;
}

std::optional<Vec3> string_to_vec(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '(') {
        if (s.back() != ')') return std::nullopt;
        s = trim(s.substr(1, s.size() - 2));
    }
    double c[3];
    bool commas = s.find(',') != std::string_view::npos;
    for (int i = 0; i < 3; ++i) {
        std::string_view part;
        if (i == 2) {
            part = s;
        } else {
            size_t cut = commas ? s.find(',') : s.find_first_of(" \t");
            if (cut == std::string_view::npos) return std::nullopt;
            part = s.substr(0, cut);
            s = s.substr(cut + 1);
            if (!commas) s = trim(s);
        }
        auto d = parse_coordinate(part);
        if (!d) return std::nullopt;
        c[i] = *d;
    }
    return Vec3{c[0], c[1], c[2]};
}

std::optional<Pos> string_to_pos(std::string_view text) {
    auto v = string_to_vec(text);
    if (!v) return std::nullopt;
    constexpr double LIMIT = std::numeric_limits<int32_t>::max();
    for (double d : {v->x, v->y, v->z})
        if (std::abs(d) > LIMIT - 1) return std::nullopt;
    return v->round();
}

}  // namespace tessera
