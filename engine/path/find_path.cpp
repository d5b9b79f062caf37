#include <algorithm>
#include <array>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/path/cell_walk.h"
#include "engine/path/path.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr Pos HORIZONTAL[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr Pos UP{0, 1, 0};

// What each block kind is to a route, by content id, looked up once per search and kind:
// every cell a search looks at asks, and a definition's `walkable` lies two loads away. The
// entries are stamped with the search, so a registry changed or replaced between two searches
// is read anew.
class RouteKinds {
public:
    static constexpr uint8_t BLOCKED = 0, FREE = 1, WALKABLE = 2;
    explicit RouteKinds(const Registry& reg) : reg_(reg) {
        static thread_local Table kept;
        table_ = &kept;
        if (++table_->stamp == STAMP_LIMIT) {
            std::fill(table_->by_id.begin(), table_->by_id.end(), 0);
            table_->stamp = 1;
        }
        if (table_->by_id.size() < reg.id_count()) table_->by_id.resize(reg.id_count(), 0);
        stamp_ = table_->stamp << 2;
    }
    uint8_t operator[](ContentId id) const {
        if (id >= table_->by_id.size()) [[unlikely]]
            return kind_of(id);
        uint32_t& e = table_->by_id[id];
        if ((e & ~3u) != stamp_) [[unlikely]]
            e = stamp_ | kind_of(id);
        return static_cast<uint8_t>(e & 3);
    }

private:
    static constexpr uint32_t STAMP_LIMIT = uint32_t{1} << 30;
    struct Table {
        uint32_t stamp = 0;
        std::vector<uint32_t> by_id;  // stamp << 2 | kind
    };
    uint8_t kind_of(ContentId id) const {
        if (id == CONTENT_IGNORE) return BLOCKED;
        return reg_.node(id).walkable ? WALKABLE : FREE;
    }
    const Registry& reg_;
    Table* table_;
    uint32_t stamp_;
};


// What a search keeps between calls, stamped with the search's number so that the next search
// starts without clearing: fighting creatures search many times a step, and the clearing cost
// a quarter of each search.
// - per cell of the box, the cell it was reached from;
// - per column of the box, the kinds of its cells from one below the box to one above it,
//   each read from the map the first time the moves need it, the cells read kept as one run:
//   each column is looked at from its four neighbours and at several heights, and reading a
//   run once costs less than reading cells one by one as the moves ask.
struct Kept {
    static constexpr uint32_t LAST_STAMP = ~uint32_t{0};
    uint32_t stamp = 0;
    std::vector<uint64_t> cells;
    struct Column {
        uint32_t stamp = 0;
        int16_t lo = 0, hi = -1;  // the entries read in this search
    };
    std::vector<Column> column_marks;
    std::vector<uint8_t> columns;
    struct Queued {
        Pos cell;
        uint32_t index;
    };
    std::vector<Queued> queue;  // reused

    void begin(size_t side) {
        if (stamp == LAST_STAMP) {
            std::fill(cells.begin(), cells.end(), 0);
            std::fill(column_marks.begin(), column_marks.end(), Column{});
            stamp = 0;
        }
        ++stamp;
        const size_t count = side * side * side;
        if (cells.size() < count) cells.resize(count, 0);
        if (column_marks.size() < side * side) column_marks.resize(side * side);
        if (columns.size() < side * side * (side + 2)) columns.resize(side * side * (side + 2));
        queue.clear();
    }
};

// An entry: the stamp of the search that reached the cell, then the cell it was reached from.
constexpr uint64_t STAMP_BITS = ~uint64_t{0} << 32;
constexpr uint64_t PARENT_BITS = ~STAMP_BITS;

// Searches up to distance 32 reuse the thread's tables; larger ones, rare, take their own and
// give them back.
constexpr int KEPT_SIDE = 65;

// The cells of one search: the box within `distance` of the start, with the cell each was
// reached from.
class Search {
public:
    Search(const World& world, Pos start, int distance, int max_jump, int max_drop)
        : map_(world.map()),
          kinds_(world.registry()),
          origin_(start - Pos{distance, distance, distance}),
          side_(2 * distance + 1),
          height_(side_ + 2),
          floor_y_(origin_.y - 1),
          max_jump_(max_jump),
          max_drop_(max_drop) {
        static thread_local Kept kept;
        kept_ = side_ <= KEPT_SIDE ? &kept : &own_;
        kept_->begin(size_t(side_));
        stamp_ = uint64_t{kept_->stamp} << 32;
        cells_ = kept_->cells.data();
    }

    bool inside(Pos p) const {
        const Pos r = p - origin_;
        return uint32_t(r.x) < uint32_t(side_) && uint32_t(r.y) < uint32_t(side_) &&
               uint32_t(r.z) < uint32_t(side_);
    }
    bool free(Pos p) const { return kinds_[map_.get(p).id] == RouteKinds::FREE; }
    bool walkable(Pos p) const { return kinds_[map_.get(p).id] == RouteKinds::WALKABLE; }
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

    // Breadth first, the moves of each cell in their fixed order; a cell's route is the one
    // through the cell it was first reached from, so the answer is known as soon as the goal
    // is reached.
    std::optional<std::vector<Pos>> run(Pos start, Pos goal) {
        if (start == goal) return std::vector<Pos>{start};
        std::vector<Kept::Queued>& queue = kept_->queue;
        const uint32_t first = index(start);
        mark(first, first);
        queue.push_back({start - origin_, first});
        const uint32_t target = index(goal);
        for (size_t head = 0; head < queue.size(); ++head) {
            const Kept::Queued c = queue[head];
            bool found = false;
            for_each_move(c, [&](Pos n, uint32_t ni) __attribute__((always_inline)) {
                if (found || seen(ni)) return;
                mark(ni, c.index);
                if (ni == target) found = true;
                else queue.push_back({n, ni});
            });
            if (found) return route(first, target);
        }
        return std::nullopt;
    }

private:
    uint32_t index(Pos p) const {
        const Pos r = p - origin_;
        return (uint32_t(r.z) * side_ + r.y) * side_ + r.x;
    }
    Pos at(uint32_t i) const {
        const int x = int(i % side_), y = int(i / side_ % side_), z = int(i / side_ / side_);
        return origin_ + Pos{x, y, z};
    }
    bool seen(uint32_t i) const { return (cells_[i] & STAMP_BITS) == stamp_; }
    void mark(uint32_t i, uint32_t parent) { cells_[i] = stamp_ | parent; }

    // The column at (x, z) within the box, its entries `lo` to `hi` read: entry b is the kind
    // of the cell b - 1 above the box's floor.
    [[gnu::always_inline]] const uint8_t* column(int x, int z, int lo, int hi) {
        const size_t i = size_t(z) * side_ + x;
        uint8_t* col = kept_->columns.data() + i * height_;
        Kept::Column& mark = kept_->column_marks[i];
        if (mark.stamp != kept_->stamp || lo < mark.lo || hi > mark.hi) [[unlikely]]
            extend(mark, col, x, z, lo, hi);
        return col;
    }

    void extend(Kept::Column& mark, uint8_t* col, int x, int z, int lo, int hi) const {
        x += origin_.x;
        z += origin_.z;
        if (mark.stamp != kept_->stamp) {
            read(col, x, z, lo, hi);
            mark = {kept_->stamp, int16_t(lo), int16_t(hi)};
            return;
        }
        // The run grows to take in lo..hi; the cells between stay as they are.
        if (lo < mark.lo) read(col, x, z, lo, mark.lo - 1);
        if (hi > mark.hi) read(col, x, z, mark.hi + 1, hi);
        mark.lo = int16_t(std::min<int>(lo, mark.lo));
        mark.hi = int16_t(std::max<int>(hi, mark.hi));
    }

    // Entries lo..hi of the column at world (x, z), a section at a time.
    void read(uint8_t* col, int x, int z, int lo, int hi) const {
        const int xz = MapSection::index_of({x, 0, z});
        ContentId last_id = CONTENT_IGNORE;
        uint8_t last_kind = RouteKinds::BLOCKED;
        for (int y = floor_y_ + lo, top = floor_y_ + hi; y <= top;) {
            const int end = std::min(top, y | 15);
            uint8_t* out = col + (y - floor_y_);
            uint8_t* const stop = col + (end - floor_y_) + 1;
            if (const MapSection* s = map_.section_at({x, y, z})) {
                const ContentId* id = s->ids() + xz + ((y & 15) << 4);
                for (; out != stop; ++out, id += 16) {
                    if (*id != last_id) {
                        last_id = *id;
                        last_kind = kinds_[last_id];
                    }
                    *out = last_kind;
                }
            } else {
                std::fill(out, stop, RouteKinds::BLOCKED);  // not in memory
            }
            y = end + 1;
        }
    }

    static bool free_at(const uint8_t* col, int b) { return col[b] == RouteKinds::FREE; }
    static bool standing_at(const uint8_t* col, int b) {
        return col[b] == RouteKinds::FREE && col[b + 1] == RouteKinds::FREE &&
               col[b - 1] == RouteKinds::WALKABLE;
    }

    // The moves from a standing cell (its place within the box), in their fixed order, each
    // with its index. Only moves into the box count, and every cell they read lies in the
    // columns' span: a jump higher than the box's top, or a drop below its floor, ends
    // outside, as does every higher jump or deeper drop after it.
    template <class Emit>
    void for_each_move(const Kept::Queued& c, Emit&& emit) {
        const int32_t plane = side_ * side_;
        const int32_t steps[4] = {1, -1, plane, -plane};
        const int b0 = c.cell.y + 1;
        const int max_jump = std::min(max_jump_, side_ - 1 - c.cell.y);
        const int max_drop = std::min(max_drop_, c.cell.y);
        // Every entry the moves may read.
        const int lo = b0 - max_drop - 1, hi = b0 + max_jump + 1;
        const uint8_t* here = column(c.cell.x, c.cell.z, lo, hi);
        for (int d = 0; d < 4; ++d) {
            const Pos n = c.cell + HORIZONTAL[d];
            if (uint32_t(n.x) >= uint32_t(side_) || uint32_t(n.z) >= uint32_t(side_)) continue;
            const uint8_t* there = column(n.x, n.z, lo, hi);
            const uint32_t ni = c.index + steps[d];
            if (standing_at(there, b0)) emit(n, ni);
            for (int k = 1; k <= max_jump; ++k) {
                if (!free_at(here, b0 + k + 1)) break;  // the head room of every higher jump too
                if (standing_at(there, b0 + k)) emit(n + UP * k, ni + k * side_);
            }
            if (free_at(there, b0) && free_at(there, b0 + 1)) {
                for (int k = 1; k <= max_drop; ++k) {
                    if (!free_at(there, b0 - k)) break;
                    if (standing_at(there, b0 - k)) {
                        emit(n - UP * k, ni - k * side_);
                        break;
                    }
                }
            }
        }
    }

    std::vector<Pos> route(uint32_t start, uint32_t goal) const {
        std::vector<Pos> out{at(goal)};
        for (uint32_t i = goal; i != start;) {
            i = static_cast<uint32_t>(cells_[i] & PARENT_BITS);
            out.push_back(at(i));
        }
        return {out.rbegin(), out.rend()};
    }

    const Map& map_;
    RouteKinds kinds_;
    Pos origin_;
    int side_, height_;
    int floor_y_;  // the cell of a column's first entry
    int max_jump_, max_drop_;
    Kept own_;
    Kept* kept_ = nullptr;
    uint64_t* cells_ = nullptr;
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
