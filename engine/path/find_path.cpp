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

// Where a search notes the cell each cell was reached from, stamped with the search's
// number, so that the next search starts without clearing a fresh table first: fighting
// creatures search many times a step, and the clearing cost a quarter of each search.
struct Marks {
    static constexpr uint32_t LAST_STAMP = ~uint32_t{0};
    uint32_t stamp = 0;
    std::vector<uint64_t> cells;
    struct Queued {
        Pos cell;
        uint32_t index;
    };
    std::vector<Queued> queue;  // reused

    void begin(size_t count) {
        if (stamp == LAST_STAMP) {
            std::fill(cells.begin(), cells.end(), 0);
            stamp = 0;
        }
        ++stamp;
        if (cells.size() < count) cells.resize(count, 0);
        queue.clear();
    }
};

// An entry: the stamp of the search that reached the cell, then the cell it was reached from.
constexpr uint64_t STAMP_BITS = ~uint64_t{0} << 32;
constexpr uint64_t PARENT_BITS = ~STAMP_BITS;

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

// Searches up to this many cells (distance 32) reuse the thread's table; larger ones, rare,
// take their own and give it back.
constexpr size_t KEPT_MARK_CELLS = size_t{65} * 65 * 65;

// The cells of one search: the box within `distance` of the start, with the cell each was
// reached from.
class Search {
public:
    Search(const World& world, Pos start, int distance, int max_jump, int max_drop)
        : map_(world.map()),
          kinds_(world.registry()),
          origin_(start - Pos{distance, distance, distance}),
          side_(2 * distance + 1),
          max_jump_(max_jump),
          max_drop_(max_drop) {
        static thread_local Marks kept;
        const size_t cells = size_t(side_) * side_ * side_;
        marks_ = cells <= KEPT_MARK_CELLS ? &kept : &own_;
        marks_->begin(cells);
        stamp_ = uint64_t{marks_->stamp} << 32;
        cells_ = marks_->cells.data();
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
        std::vector<Marks::Queued>& queue = marks_->queue;
        const uint32_t first = index(start);
        mark(first, first);
        queue.push_back({start, first});
        const uint32_t target = index(goal);
        for (size_t head = 0; head < queue.size(); ++head) {
            const Marks::Queued c = queue[head];
            bool found = false;
            for_each_move(c.cell, [&](Pos n) {
                if (found || !inside(n)) return;
                const uint32_t ni = index(n);
                if (seen(ni)) return;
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

    // The cells of one column around a base cell, each read once: the moves into a
    // neighbouring column read its floor, its head room and the landing of a drop, the same
    // few cells several times over.
    class Column {
    public:
        static constexpr uint8_t FREE = RouteKinds::FREE, WALKABLE = RouteKinds::WALKABLE,
                                 UNREAD = 0xff;
        Column(const Search& search, Pos base)
            : search_(search),
              base_(base),
              section_(search.map_.section_at(base)),
              local_y_(base.y & 15),
              local_xz_(MapSection::index_of({base.x, 0, base.z})) {
            kinds_.fill(UNREAD);
        }
        [[gnu::always_inline]] uint8_t at(int dy) {
            if (dy < -REACH || dy > REACH) [[unlikely]]
                return read(dy);
            uint8_t& k = kinds_[dy + REACH];
            if (k == UNREAD) k = read(dy);
            return k;
        }
        [[gnu::always_inline]] bool free(int dy) { return at(dy) == FREE; }
        [[gnu::always_inline]] bool standing(int dy) {
            return free(dy) && free(dy + 1) && at(dy - 1) == WALKABLE;
        }

    private:
        static constexpr int REACH = 16;
        // Within the base cell's section straight from its cells; above or below it (or with
        // the section not in memory) through the map.
        uint8_t read(int dy) const {
            const int y = local_y_ + dy;
            if (section_ && static_cast<unsigned>(y) < 16) [[likely]]
                return search_.kinds_[section_->get(local_xz_ + (y << 4)).id];
            return search_.kinds_[search_.map_.get(base_ + UP * dy).id];
        }
        const Search& search_;
        Pos base_;
        const MapSection* section_;
        int local_y_, local_xz_;
        std::array<uint8_t, 2 * REACH + 1> kinds_;
    };

    // The moves from a standing cell, in their fixed order.
    template <class Emit>
    void for_each_move(Pos c, Emit&& emit) const {
        Column here(*this, c);  // the head room of the jumps
        for (const Pos& dir : HORIZONTAL) {
            const Pos n = c + dir;
            Column there(*this, n);
            if (there.standing(0)) emit(n);
            for (int k = 1; k <= max_jump_; ++k) {
                if (!here.free(k + 1)) break;  // the head room of every higher jump too
                if (there.standing(k)) emit(n + UP * k);
            }
            if (there.free(0) && there.free(1)) {
                for (int k = 1; k <= max_drop_; ++k) {
                    if (!there.free(-k)) break;
                    if (there.standing(-k)) {
                        emit(n - UP * k);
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
    int side_;
    int max_jump_, max_drop_;
    Marks own_;
    Marks* marks_ = nullptr;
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
