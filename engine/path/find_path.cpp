#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/path/cell_walk.h"
#include "engine/path/path.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr Pos HORIZONTAL[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr Pos UP{0, 1, 0};

// Where a search notes the cell each cell was reached from, stamped with the search's
// number, so that the next search starts without clearing a fresh table first: fighting
// creatures search many times a step, and the clearing cost a quarter of each search.
struct Marks {
    static constexpr uint32_t LAST_STAMP = ~uint32_t{0};
    uint32_t stamp = 0;
    std::vector<uint64_t> from;  // stamp << 32 | the index of the cell it was reached from

    void begin(size_t cells) {
        if (stamp == LAST_STAMP) {
            std::fill(from.begin(), from.end(), 0);
            stamp = 0;
        }
        ++stamp;
        if (from.size() < cells) from.resize(cells, 0);
    }
};

// Searches up to this many cells (distance 32) reuse the thread's table; larger ones, rare,
// take their own and give it back.
constexpr size_t KEPT_MARK_CELLS = size_t{65} * 65 * 65;

// The cells of one search: the box within `distance` of the start, with the cell each was
// reached from.
class Search {
public:
    Search(const World& world, Pos start, int distance, int max_jump, int max_drop)
        : map_(world.map()),
          reg_(world.registry()),
          origin_(start - Pos{distance, distance, distance}),
          side_(2 * distance + 1),
          max_jump_(max_jump),
          max_drop_(max_drop) {
        static thread_local Marks kept;
        const size_t cells = size_t(side_) * side_ * side_;
        marks_ = cells <= KEPT_MARK_CELLS ? &kept : &own_;
        marks_->begin(cells);
        stamp_ = uint64_t{marks_->stamp} << 32;
    }

    bool inside(Pos p) const {
        const Pos r = p - origin_;
        return r.x >= 0 && r.y >= 0 && r.z >= 0 && r.x < side_ && r.y < side_ && r.z < side_;
    }
    bool free(Pos p) const {
        const ContentId id = map_.get(p).id;
        return id != CONTENT_IGNORE && !reg_.node(id).walkable;
    }
    bool walkable(Pos p) const {
        const ContentId id = map_.get(p).id;
        return id != CONTENT_IGNORE && reg_.node(id).walkable;
    }
    bool standing(Pos p) const { return free(p) && free(p + UP) && walkable(p - UP); }

    // A free cell drops to the first standing cell within max_drop below it.
    std::optional<Pos> settle(Pos p) const {
        for (int k = 0; k <= max_drop_; ++k) {
            const Pos c = p - UP * k;
            if (!free(c)) return std::nullopt;
            if (standing(c)) return c;
        }
        return std::nullopt;
    }

    std::optional<std::vector<Pos>> run(Pos start, Pos goal) {
        std::deque<Pos> queue;
        mark(start, start);
        queue.push_back(start);
        while (!queue.empty()) {
            const Pos c = queue.front();
            queue.pop_front();
            if (c == goal) return route(start, goal);
            for_each_move(c, [&](Pos n) {
                if (!inside(n) || seen(n)) return;
                mark(n, c);
                queue.push_back(n);
            });
        }
        return std::nullopt;
    }

private:
    size_t index(Pos p) const {
        const Pos r = p - origin_;
        return (size_t(r.z) * side_ + r.y) * side_ + r.x;
    }
    bool seen(Pos p) const { return (marks_->from[index(p)] & STAMP_BITS) == stamp_; }
    void mark(Pos p, Pos parent) { marks_->from[index(p)] = stamp_ | uint32_t(index(parent)); }
    Pos at(size_t i) const {
        const int x = int(i % side_), y = int(i / side_ % side_), z = int(i / side_ / side_);
        return origin_ + Pos{x, y, z};
    }

    // The moves from a standing cell, in their fixed order.
    template <class Emit>
    void for_each_move(Pos c, Emit&& emit) const {
        for (const Pos& dir : HORIZONTAL) {
            const Pos n = c + dir;
            if (standing(n)) emit(n);
            for (int k = 1; k <= max_jump_; ++k) {
                if (!free(c + UP * (k + 1))) break;  // the head room of every higher jump too
                if (standing(n + UP * k)) emit(n + UP * k);
            }
            if (free(n) && free(n + UP)) {
                for (int k = 1; k <= max_drop_; ++k) {
                    const Pos m = n - UP * k;
                    if (!free(m)) break;
                    if (standing(m)) {
                        emit(m);
                        break;
                    }
                }
            }
        }
    }

    std::vector<Pos> route(Pos start, Pos goal) const {
        std::vector<Pos> out{goal};
        for (Pos p = goal; p != start;) {
            p = at(static_cast<uint32_t>(marks_->from[index(p)]));
            out.push_back(p);
        }
        return {out.rbegin(), out.rend()};
    }

    const Map& map_;
    const Registry& reg_;
    Pos origin_;
    int side_;
    int max_jump_, max_drop_;
    static constexpr uint64_t STAMP_BITS = ~uint64_t{0} << 32;
    Marks own_;
    Marks* marks_ = nullptr;
    uint64_t stamp_ = 0;  // this search's stamp, in place
};

}  // namespace

std::optional<std::vector<Pos>> find_path(World& world, Vec3 start, Vec3 goal, int distance,
                                          int max_jump, int max_drop, std::string_view) {
    if (!path_detail::finite(start) || !path_detail::finite(goal)) return std::nullopt;
    if (!start.within_map_limit() || !goal.within_map_limit()) return std::nullopt;
    const Pos s = start.round(), g = goal.round();
    if (distance > PATH_MAX_DISTANCE) {
        // The engine cannot tell which package asked; the ends tell the reader where.
        world.logger().warning("find_path: search distance " + std::to_string(distance) +
                               " cut to " + std::to_string(PATH_MAX_DISTANCE) + " (from " +
                               pos_to_string(s) + " to " + pos_to_string(g) + ")");
        distance = PATH_MAX_DISTANCE;
    }
    distance = std::max(distance, 0);
    Search search(world, s, distance, std::max(max_jump, 0), std::max(max_drop, 0));
    if (!search.inside(g)) return std::nullopt;
    const std::optional<Pos> from = search.settle(s), to = search.settle(g);
    if (!from || !to || !search.inside(*from) || !search.inside(*to)) return std::nullopt;
    return search.run(*from, *to);
}

}  // namespace tessera
