#pragma once
// World access in name form, with the block-kind callbacks that go with setting and removing
// blocks, metadata and timers per cell, change observers, finding blocks, and the loose
// inventories that belong to no cell.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/handler_list.h"
#include "engine/world/map.h"
#include "engine/world/node_timer.h"

namespace tessera {

class Registry;
class Logger;
class NodeMeta;
class DetachedInventories;

// The block kinds that a list of names and "group:x" entries matches (aliases resolved), as
// one flag per content id.
class ContentFilter {
public:
    // `stored_names`: as Registry::ids_matching.
    ContentFilter(const Registry& registry, const std::vector<std::string>& names,
                  bool stored_names = false);
    bool empty() const { return flags_.empty(); }  // matches nothing
    bool contains(ContentId id) const { return id < flags_.size() && flags_[id]; }
    // Content ids from here on match nothing.
    size_t id_end() const { return flags_.size(); }

private:
    std::vector<uint8_t> flags_;
};

class Lighting;

class World {
public:
    // Told about every cell write made through World (set/add/remove/swap/set_raw), after the
    // write and before the callbacks that follow it. Writes straight into Map are not seen.
    using ChangeObserver = std::function<void(Pos, MapNode old_node, MapNode new_node)>;

    World(Registry& registry, Logger& logger);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    Logger& logger() { return logger_; }
    Map& map() { return map_; }
    const Map& map() const { return map_; }
    DetachedInventories& detached() { return *detached_; }
    const DetachedInventories& detached() const { return *detached_; }

    // --- reading ----------------------------------------------------------------------------
    Node get_node(Pos pos) const;  // name "ignore" where no section exists
    std::optional<Node> get_node_or_nil(Pos pos) const;
    MapNode get_raw(Pos pos) const { return map_.get(pos); }
    const NodeDef& def_at(Pos pos) const;
    Node to_node(MapNode n) const;
    // The cell form of a block (name resolved through aliases); nothing for an unknown name.
    std::optional<MapNode> to_map_node(const Node& node) const;

    // --- writing ----------------------------------------------------------------------------
    // Order: old kind's on_destruct; the cell's metadata and timer are cleared and the block
    // written; old kind's after_destruct(pos, oldnode); new kind's on_construct. false (and
    // nothing called) where no section exists or the name is not a registered block kind.
    bool set_node(Pos pos, const Node& node);
    bool add_node(Pos pos, const Node& node) { return set_node(pos, node); }
    // Changes kind and orientation byte only (the light byte stays); metadata and timer are
    // kept and no callback runs. A block of the same kind and orientation is left untouched.
    bool swap_node(Pos pos, const Node& node);
    bool remove_node(Pos pos);  // set_node to air
    // No callbacks and metadata kept (generators, buffers); observers are told.
    bool set_raw(Pos pos, MapNode n);
    // set_raw that creates a missing section (filled with air) first: for generators.
    void set_raw_create(Pos pos, MapNode n);
    MapSection& ensure_section(Pos section_pos) { return map_.ensure_section(section_pos); }

    // --- metadata and timers ----------------------------------------------------------------
    // The cell's metadata, made empty when absent; marks the section dirty. Where no section
    // exists the result is a scratch object that is emptied on every such call and never stored.
    NodeMeta& get_meta(Pos pos);
    const NodeMeta* find_meta(Pos pos) const;  // null when absent or no section
    NodeTimer get_node_timer(Pos pos) { return NodeTimer(*this, pos); }
    // Drops the cell's metadata (its inventory with it) and timer, leaving the block: for bulk
    // writers whose set_raw keeps them, where the block they wrote is a new one (a blast's air
    // or flame). Returns whether there was anything to drop.
    bool remove_meta_and_timer(Pos pos);

    // --- finding ----------------------------------------------------------------------------
    // `names` hold block kind names (aliases resolved) and "group:x" entries.
    // The nearest matching cell in the cube of side 2*radius+1 around `center` (by distance
    // from the centre; ties go to the first in scan order: x fastest, then y, then z).
    std::optional<Pos> find_node_near(Pos center, int radius, const std::vector<std::string>& names,
                                      bool search_center = false) const;
    // Matching cells in the box (corners in any order), in scan order; `counts`, when given,
    // receives the number found per matching block kind name (0 for kinds not found).
    std::vector<Pos> find_nodes_in_area(Pos minp, Pos maxp, const std::vector<std::string>& names,
                                        std::map<std::string, int>* counts = nullptr) const;
    // The cells of the box (corners in any order) whose metadata a save keeps (a field, or a
    // list holding a stack), in scan order; a cell whose record is empty is left out, so the
    // answer is the same before a save and after it. Costs the sections the box touches.
    std::vector<Pos> find_nodes_with_meta(Pos p1, Pos p2) const;
    // Matching cells whose upper neighbour (which may lie above the box) is air.
    std::vector<Pos> find_nodes_in_area_under_air(Pos minp, Pos maxp,
                                                  const std::vector<std::string>& names) const;

    // --- change observers -------------------------------------------------------------------
    // Run in registration order. Returns an id for remove_change_observer.
    int add_change_observer(ChangeObserver fn) { return observers_.add(std::move(fn)); }
    void remove_change_observer(int id) { observers_.remove(id); }
    // The light keeper observing this world, if any (it enters itself): bulk writers relight
    // through it, so that what it queued for their box is dropped rather than checked again.
    void set_lighting(Lighting* lighting) { lighting_ = lighting; }
    Lighting* lighting() const { return lighting_; }

    // --- watched cells ----------------------------------------------------------------------
    // Cells whose changes a later pass looks at (those of shown block screens): a write of the
    // block or a metadata access there notes the cell. Elsewhere it costs one test.
    void set_watched_cells(std::vector<Pos> cells);
    // The watched cells noted since the last call, each once.
    std::vector<Pos> take_touched_cells();

private:
    friend class NodeTimer;
    void notify(Pos pos, MapNode old_node, MapNode new_node) {
        if (!watched_.empty()) note_touched(pos);
        observers_.run_all(pos, old_node, new_node);
    }
    void note_touched(Pos pos);

    Registry& registry_;
    Logger& logger_;
    Map map_;
    std::unique_ptr<DetachedInventories> detached_;
    std::unique_ptr<NodeMeta> scratch_meta_;
    HandlerList<ChangeObserver> observers_;
    Lighting* lighting_ = nullptr;
    std::vector<Pos> watched_;  // few: one per shown block screen
    std::vector<Pos> touched_;
};

}  // namespace tessera
