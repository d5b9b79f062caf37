/*
 * Turns block operations given by name into cell writes on the map, with the callbacks and
 * observers that go with them. A name is resolved to a content id before its cell is written, and
 * the writes end in notify, which notes watched cells and then runs the observers. Only set_node
 * runs the callbacks of block kinds. The searches by name build a table of flags per content id
 * once and then test cells by id. The box searches may walk the loaded sections instead of the box
 * when those are fewer, and sort what they find so the route does not show in the order.
 */
#include "engine/world/world.h"

#include <algorithm>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/voxel_buffer.h"

namespace tessera {

World::World(Registry& registry, Logger& logger)
    : registry_(registry),
      logger_(logger),
      detached_(std::make_unique<DetachedInventories>(&registry)),
      scratch_meta_(std::make_unique<NodeMeta>()) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and
// destroying them needs the complete types.
World::~World() = default;

// --- reading ------------------------------------------------------------------------------

Node World::to_node(MapNode n) const { return Node{registry_.name_of(n.id), n.param1, n.param2}; }

std::optional<MapNode> World::to_map_node(const Node& node) const {
    std::optional<ContentId> id = registry_.find_id(registry_.resolve(node.name));
    if (!id) return std::nullopt;
    return MapNode{*id, node.param1, node.param2};
}

Node World::get_node(Pos pos) const { return to_node(map_.get(pos)); }

// Tells a missing section apart from a stored block, which get_node cannot do since it gives a
// name in both cases.
std::optional<Node> World::get_node_or_nil(Pos pos) const {
    const MapSection* s = map_.section_at(pos);
    if (!s) return std::nullopt;
    return to_node(s->get(MapSection::index_of(pos)));
}

const NodeDef& World::def_at(Pos pos) const { return registry_.node(map_.get(pos).id); }

// --- writing ------------------------------------------------------------------------------

bool World::set_node(Pos pos, const Node& node) {
    // Both refusals come before any callback, so a missing section or an unknown name leaves the
    // world as it was.
    if (!map_.has_section(section_of(pos))) return false;
    std::optional<MapNode> now = to_map_node(node);
    if (!now) {
        logger_.warning("Refused to set unknown block kind \"" + node.name + "\" at " +
                        pos_to_string(pos));
        return false;
    }
    const int i = MapSection::index_of(pos);
    // Held by value, because after_destruct needs the old block once the cell has been
    // overwritten.
    const MapNode old = map_.get(pos);
    const NodeDef& old_def = registry_.node(old.id);
    if (old_def.on_destruct) old_def.on_destruct(pos);

    // on_destruct may have changed the map around us; look the section up again.
    MapSection* s = map_.section_at(pos);
    // If on_destruct made the section go away, the call ends here with nothing written and the
    // later callbacks not run.
    if (!s) return false;
    // Read again because on_destruct may have changed this very cell. Observers get the block
    // really replaced, while after_destruct gets the one that stood here when the call began.
    const MapNode before_write = s->get(i);
    // Metadata goes only now, so on_destruct could still read it, while after_destruct and
    // on_construct find the old record gone.
    s->remove_meta(i);
    s->remove_timer(i);
    s->set(i, *now);
    notify(pos, before_write, *now);

    if (old_def.after_destruct) old_def.after_destruct(pos, to_node(old));
    const NodeDef& new_def = registry_.node(now->id);
    if (new_def.on_construct) new_def.on_construct(pos);
    return true;
}

bool World::swap_node(Pos pos, const Node& node) {
    MapSection* s = map_.section_at(pos);
    if (!s) return false;
    std::optional<MapNode> now = to_map_node(node);
    if (!now) {
        logger_.warning("Refused to swap in unknown block kind \"" + node.name + "\" at " +
                        pos_to_string(pos));
        return false;
    }
    const int i = MapSection::index_of(pos);
    const MapNode old = s->get(i);
    // Nothing is written, so observers are not run, yet the swap counts as done. A different
    // param1 in the request does not matter, as the cell's own is kept anyway.
    if (old.id == now->id && old.param2 == now->param2) return true;
    const MapNode written{now->id, old.param1, now->param2};
    s->set(i, written);
    notify(pos, old, written);
    return true;
}

bool World::remove_node(Pos pos) { return set_node(pos, Node{"air"}); }

// Writes all three parts as given, light byte included, and runs the observers even when the new
// value equals the old. Callers that want to skip unchanged cells must compare first, as
// VoxelBuffer::write does.
bool World::set_raw(Pos pos, MapNode n) {
    MapSection* s = map_.section_at(pos);
    if (!s) return false;
    const int i = MapSection::index_of(pos);
    const MapNode old = s->get(i);
    s->set(i, n);
    notify(pos, old, n);
    return true;
}

void World::set_raw_create(Pos pos, MapNode n) {
    map_.ensure_section(section_of(pos));
    set_raw(pos, n);
}

// --- metadata -----------------------------------------------------------------------------

NodeMeta& World::get_meta(Pos pos) {
    MapSection* s = map_.section_at(pos);
    if (!s) {
        // One object serves all such calls, so a reference kept from an earlier call sees its
        // contents vanish here.
        scratch_meta_->clear();
        return *scratch_meta_;
    }
    // Marked before the caller changes anything, because later edits go through the returned
    // reference unseen by this method. Even a caller that only reads dirties the section;
    // find_meta does not.
    s->set_dirty();
    NodeMeta& meta = s->get_meta(MapSection::index_of(pos));
    meta.inventory().set_registry(&registry_);
    return meta;
}

bool World::remove_meta_and_timer(Pos pos) {
    MapSection* s = map_.section_at(pos);
    if (!s) return false;
    const int i = MapSection::index_of(pos);
    const bool meta = s->remove_meta(i);
    // The timer is removed first in the expression: with the operands swapped, a cell that had
    // metadata would short-circuit and keep its timer.
    return s->remove_timer(i) || meta;
}

const NodeMeta* World::find_meta(Pos pos) const {
    const MapSection* s = map_.section_at(pos);
    return s ? s->find_meta(MapSection::index_of(pos)) : nullptr;
}

// --- finding ------------------------------------------------------------------------------

ContentFilter::ContentFilter(const Registry& registry, const std::vector<std::string>& names,
                             bool stored_names) {
    for (ContentId id : registry.ids_matching(names, stored_names)) {
        // The table grows only to the highest matching id. Ids 3 and 7 give 8 flags, so id 8 and
        // up fail the size test in contains, and a list that matches nothing leaves the table
        // empty.
        if (id >= flags_.size()) flags_.resize(static_cast<size_t>(id) + 1, 0);
        flags_[id] = 1;
    }
}

namespace {

int64_t distance_sq(Pos a, Pos b) {
    // Widened before subtracting, since squares outgrow 32 bits: 30000 and -30000 differ by 60000,
    // whose square is 3600000000.
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Scan order: x fastest, then y, then z.
bool scan_less(const Pos& a, const Pos& b) {
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

}  // namespace

std::optional<Pos> World::find_node_near(Pos center, int radius,
                                         const std::vector<std::string>& names,
                                         bool search_center) const {
    if (radius < 0) return std::nullopt;
    const ContentFilter filter(registry_, names);
    if (filter.empty()) return std::nullopt;
    std::optional<Pos> best;
    int64_t best_d = 0;
    // The whole cube is scanned, since a match found early may be farther than a later one: with
    // radius 1 the first cell is a corner at squared distance 3, while face neighbours at 1 come
    // later.
    for (int dz = -radius; dz <= radius; ++dz)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0 && !search_center) continue;
                const Pos p = center + Pos{dx, dy, dz};
                if (!filter.contains(map_.get(p).id)) continue;
                const int64_t d = distance_sq(p, center);
                // The strict comparison keeps the first of equally near cells, so (-1, 0, 0) wins
                // over (1, 0, 0).
                if (!best || d < best_d) {
                    best = p;
                    best_d = d;
                }
            }
    return best;
}

std::vector<Pos> World::find_nodes_with_meta(Pos p1, Pos p2) const {
    const VoxelArea box(p1, p2);
    const Pos smin = section_of(box.MinEdge), smax = section_of(box.MaxEdge);
    std::vector<Pos> found;
    auto visit = [&](const MapSection& s) {
        for (const auto& [index, meta] : s.metas()) {
            const Pos p = s.cell_pos(index);
            // A section may reach past the box, so each record's cell is tested as well.
            if (box.contains(p) && !meta.empty()) found.push_back(p);
        }
    };
    // Counted in 64 bits so that a huge box does not overflow. A box from 0 to 31 on each axis
    // spans 2 * 2 * 2 = 8 sections; with 5 loaded, the loaded ones are walked instead.
    const int64_t box_sections = (int64_t{smax.x} - smin.x + 1) * (int64_t{smax.y} - smin.y + 1) *
                                 (int64_t{smax.z} - smin.z + 1);
    if (box_sections > static_cast<int64_t>(map_.section_count())) {
        for (Pos spos : map_.section_positions())
            if (spos.x >= smin.x && spos.x <= smax.x && spos.y >= smin.y && spos.y <= smax.y &&
                spos.z >= smin.z && spos.z <= smax.z)
                visit(*map_.section(spos));
    } else {
        for (int sz = smin.z; sz <= smax.z; ++sz)
            for (int sy = smin.y; sy <= smax.y; ++sy)
                for (int sx = smin.x; sx <= smax.x; ++sx)
                    if (const MapSection* s = map_.section({sx, sy, sz})) visit(*s);
    }
    // Cells were gathered section by section, which is not scan order: (0, 0, 1) in the first
    // section comes before (16, 0, 0) in its x neighbour, but must follow it.
    std::sort(found.begin(), found.end(), scan_less);
    return found;
}

std::vector<Pos> World::find_nodes_in_area(Pos minp, Pos maxp, const std::vector<std::string>& names,
                                           std::map<std::string, int>* counts) const {
    const VoxelArea box(minp, maxp);
    const ContentFilter filter(registry_, names);
    std::vector<int64_t> per_id(filter.id_end(), 0);
    std::vector<Pos> found;

    // Visits one section's share of the box; a missing section reads as "ignore".
    auto visit = [&](Pos spos) {
        const Pos o = section_origin(spos);
        // Clips the section to the box: for a box with x from 10 to 40, the section starting at 16
        // gives 16 to 31.
        const Pos lo{std::max(box.MinEdge.x, o.x), std::max(box.MinEdge.y, o.y),
                     std::max(box.MinEdge.z, o.z)};
        const Pos hi{std::min(box.MaxEdge.x, o.x + 15), std::min(box.MaxEdge.y, o.y + 15),
                     std::min(box.MaxEdge.z, o.z + 15)};
        if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return;
        const MapSection* s = map_.section(spos);
        for (int z = lo.z; z <= hi.z; ++z)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int x = lo.x; x <= hi.x; ++x) {
                    const ContentId id =
                        s ? s->ids()[MapSection::index(x - o.x, y - o.y, z - o.z)] : CONTENT_IGNORE;
                    if (!filter.contains(id)) continue;
                    found.push_back({x, y, z});
                    ++per_id[id];
                }
    };

    if (!filter.empty()) {
        const Pos smin = section_of(box.MinEdge), smax = section_of(box.MaxEdge);
        const int64_t box_sections = (int64_t{smax.x} - smin.x + 1) * (int64_t{smax.y} - smin.y + 1) *
                                     (int64_t{smax.z} - smin.z + 1);
        // When "ignore" is searched for, cells of missing sections match too, so walking only
        // loaded sections would lose them and the box itself must be walked.
        if (!filter.contains(CONTENT_IGNORE) &&
            box_sections > static_cast<int64_t>(map_.section_count())) {
            // A box wider than the loaded world: walk what is loaded instead of the box.
            for (Pos spos : map_.section_positions())
                if (spos.x >= smin.x && spos.x <= smax.x && spos.y >= smin.y && spos.y <= smax.y &&
                    spos.z >= smin.z && spos.z <= smax.z)
                    visit(spos);
        } else {
            for (int sz = smin.z; sz <= smax.z; ++sz)
                for (int sy = smin.y; sy <= smax.y; ++sy)
                    for (int sx = smin.x; sx <= smax.x; ++sx) visit({sx, sy, sz});
        }
        std::sort(found.begin(), found.end(), scan_less);
    }

    // Done even when the filter is empty, so counts left from an earlier call are cleared.
    // Matching kinds that were not found get their 0 from per_id.
    if (counts) {
        counts->clear();
        for (size_t id = 0; id < filter.id_end(); ++id)
            if (filter.contains(static_cast<ContentId>(id)))
                (*counts)[registry_.name_of(static_cast<ContentId>(id))] +=
                    static_cast<int>(per_id[id]);
    }
    return found;
}

std::vector<Pos> World::find_nodes_in_area_under_air(Pos minp, Pos maxp,
                                                     const std::vector<std::string>& names) const {
    std::vector<Pos> found = find_nodes_in_area(minp, maxp, names);
    // The upper neighbour is read from the map, not from the results, so it may lie outside the
    // box. One in a missing section reads as "ignore", which is not air, and the cell is dropped.
    std::erase_if(found, [&](const Pos& p) { return map_.get(p.above()).id != CONTENT_AIR; });
    return found;
}

}  // namespace tessera
