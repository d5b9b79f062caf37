#pragma once
// The object table: every player and scripted object of one world, by id (ids are never
// reused during a run). Objects are reached through ObjectRef handles; removal during a step
// or a callback is safe (the object reads as gone at once and is freed after the step).
//
// Step order (step(dtime)):
//   1. motion of every object that is not attached (collision for physical objects and
//      players), then attached objects follow their parents;
//   2. on_step of each scripted object, in creation order, with the whole step's seconds and
//      its move result, whose motion_time says how many of them its motion covered (dropped
//      items age and merge, falling blocks land, in their own on_step);
//   3. players, in connection order: fall damage on landing, breath, drowning and the damage
//      per second of the blocks at feet and head.
//
// Players fall with movement_gravity times their gravity factor; other objects accelerate by
// what they set (a dropped item sets gravity itself). Landing at v cells/s above 13.5 costs
// round((v - 13.5) * 2) health (reason "fall"): a fall of about 9 cells is harmless, about 30
// cells kills. With the head in a block whose `drowning` > 0 a player loses 1 breath a second
// and, at 0 breath, `drowning` health a second (reason "drown"); elsewhere breath comes back
// at 1 per half second. The stronger `damage_per_second` of the blocks at feet and head hurts
// once a second (reason "node_damage" naming the block).
//
// The table is made after its World and dropped before it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/handler_list.h"
#include "engine/core/pos.h"
#include "engine/core/string_hash.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/scripted_object.h"

namespace tessera {

class World;
class ActiveArea;
class MapSection;
class Registry;
class Logger;
class SettingTable;
class PcgRandom;
class ObstacleGrid;
class ShapeCache;
struct ObjectData;
struct GridEntry;
struct MoveResult;
struct StoredObject;

// Registers the engine's own kinds "__builtin:item" and "__builtin:falling_node" where no
// kind of that name exists yet (the object table does this when it is made).
void register_builtin_entities(Registry& registry);

class ObjectTable {
public:
    ObjectTable(World& world, Logger& logger);
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }
    Registry& registry();
    Logger& logger() { return logger_; }

    // --- scripted objects ------------------------------------------------------------------
    // Makes an object of a registered kind and runs its on_activate(staticdata, 0). The null
    // handle for an unknown kind (logged) or when on_activate removed it.
    ObjectRef add_entity(Vec3 pos, std::string_view name, const std::string& staticdata = "");
    // A dropped item ("__builtin:item") carrying the stack; the null handle for an empty stack.
    ObjectRef spawn_item(Vec3 pos, const ItemStack& stack);

    ObjectRef get(uint32_t id) const;
    size_t size() const { return by_id_.size(); }
    // Every object (players included) in creation order.
    std::vector<ObjectRef> all_objects() const;
    // Objects whose position lies within `radius` of `center`, in creation order.
    std::vector<ObjectRef> objects_inside_radius(Vec3 center, double radius) const;
    // Objects whose position lies in the box (corners in any order), in creation order.
    std::vector<ObjectRef> objects_in_area(Vec3 corner1, Vec3 corner2) const;
    // Each object whose position lies within `reach` (per axis, none negative) of some point
    // of the segment `a`..`b` (touching counts; a position or a segment end that is not finite
    // never does), once, in no set order: what a ray may hit when no selection box reaches further than
    // that from its object. `visit` must leave the table unchanged.
    using SegmentVisit = std::function<void(uint32_t id, Vec3 pos, const ObjectProperties& props)>;
    void visit_near_segment(Vec3 a, Vec3 b, Vec3 reach, const SegmentVisit& visit) const;
    // Per axis, how far from its position the selection box of any object reaches, at most (a
    // bound that only grows during a run; infinite once a box was not finite).
    Vec3 selection_reach() const { return selection_reach_; }
    // Widens selection_reach() to take in these properties' box (each write of properties).
    void note_selection_box(const ObjectProperties& props);

    // --- players ---------------------------------------------------------------------------
    // The null handle when a player of that name is already in.
    ObjectRef add_player(const std::string& name, Vec3 pos = {});
    bool remove_player(std::string_view name);
    ObjectRef find_player(std::string_view name) const;
    // In connection order.
    std::vector<ObjectRef> players() const;

    // --- health events (see health.h for the dispatch rules) -------------------------------
    void register_hp_modifier(HpModifier fn) { hp_modifiers_.add(std::move(fn)); }
    void register_hp_observer(HpObserver fn) { hp_observers_.add(std::move(fn)); }
    void register_on_dieplayer(DieHandler fn) { die_handlers_.add(std::move(fn)); }
    void register_on_respawnplayer(RespawnHandler fn) { respawn_handlers_.add(std::move(fn)); }
    void register_on_punchplayer(PunchPlayerHandler fn) { punch_handlers_.add(std::move(fn)); }
    // Health and breath back to their maxima (reason "respawn"), then the respawn handlers;
    // unless one of them answered true the player is put at spawn_provider().
    void respawn_player(const ObjectRef& player);
    // The respawn handlers in registration order, up to the first that answers that it placed
    // the player (those after it are not called); whether one did. Nothing else of a respawn.
    bool run_respawn_handlers_until_placed(const ObjectRef& player);

    // Where respawned players go when no handler placed them; (0, 0, 0) unless set.
    std::function<Vec3()> spawn_provider;
    // Replaceable; a package wraps it by keeping the old value. Default: default_knockback.
    KnockbackFn calculate_knockback;
    // 1.5 cells/s per point of damage, at most 20; nothing for no damage.
    static double default_knockback(const ObjectRef& player, const ObjectRef& hitter,
                                    double time_from_last_punch, const ToolCapabilities& tool_caps,
                                    Vec3 dir, double distance, int damage);

    // Off: players take no damage from punches, falls, drowning or blocks (direct set_hp
    // still works).
    // Declares enable_damage (true), item_entity_ttl (900 seconds; 0 or less: dropped items never
    // expire), movement_gravity (9.81) and max_objects_per_block (99), and follows their
    // changes.
    void declare_settings(SettingTable& table);
    bool enable_damage() const { return enable_damage_; }
    void set_enable_damage(bool on) { enable_damage_ = on; }
    bool is_singleplayer() const { return singleplayer_; }
    void set_singleplayer(bool on) { singleplayer_ = on; }
    double movement_gravity() const { return movement_gravity_; }
    double item_entity_ttl() const { return item_entity_ttl_; }

    // --- falling and attached blocks -------------------------------------------------------
    // Turns the block at `pos` into a falling object carrying it and its metadata (the cell
    // becomes air without callbacks). The null handle for air, ignore or an unknown kind.
    ObjectRef spawn_falling_node(Pos pos);
    // One cell: a `falling_node` block with nothing walkable below (air, buildable_to or
    // liquid) starts to fall; an `attached_node` block whose support is not walkable drops as
    // items. true when the cell changed.
    bool check_single_for_falling(Pos pos);
    // The cell and its neighbours, and the neighbours of every cell that changed, onward.
    void check_for_falling(Pos pos);
    // The items a block leaves when it drops without a digger.
    std::vector<ItemStack> node_drops(const Node& node) const;

    // --- in and out of play -----------------------------------------------------------------
    // The area whose sections' objects are in play (the server's); it must outlive the
    // table. Without one every object is in play and only the calls below move objects in and
    // out of their sections' lists.
    void set_active_area(const ActiveArea* area) {
        area_ = area;
        area_left_serial_ = ~uint64_t{0};
    }
    // Whether objects of this section position step (and stay in play).
    bool in_play(Pos section_pos) const;
    // Makes a section present (the server loads or generates it) so that an object leaving
    // play has a list to go to; without it, or where nothing can be made (beyond the map
    // limit), such an object stays in play.
    void set_section_maker(std::function<void(Pos section_pos)> maker) { make_section_ = std::move(maker); }
    // Before each step: the loaded sections that entered the area bring their objects into
    // play; once a second of game time the objects outside the area leave it (Unload).
    void update_play(double dtime);
    // Every scripted object leaves play with the given reason (Shutdown at the end of a run).
    void leave_all(StaticReason reason);
    // At most this many objects are stored per section (max_objects_per_block, 99).
    int max_objects_per_block() const { return max_objects_per_block_; }
    // Scripted objects in play in a section (players not counted).
    int count_in_section(Pos section_pos) const;

    // --- saving ----------------------------------------------------------------------------
    // Brings the section's stored objects into play: each kind is made and given
    // on_activate(staticdata, seconds since it was stored). Objects of kinds not registered
    // stay in the list unchanged (one warning naming them).
    void activate_section(Pos section_pos);
    // Stores the section's objects that have static_save into its stored list and removes
    // every object of the section (players stay).
    void deactivate_section(Pos section_pos);
    // Writes the stored lists of every section in play from the objects in it (before a save,
    // asking each with Save); the objects stay. With an area, those outside it leave first.
    // Without `ask_all` (a periodic save that writes saved states only now and then), a
    // section whose cells are unchanged and whose objects are the kinds at the places it
    // stores keeps its list as it is, its objects not asked: only their states could differ.
    void store_all(bool ask_all = true);
    bool is_section_active(Pos section_pos) const {
        return active_sections_.count(section_pos) > 0;
    }
    // The objects stored (not in play) in a loaded section, in list order.
    std::vector<StoredObject> stored_objects(Pos section_pos) const;

    // The game time stamped on stored sections; the table's own time (advanced by step)
    // unless a clock is given.
    void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
    double game_time() const { return clock_ ? clock_() : own_time_; }

    // Called with the id of every object that leaves play (removed, dead, its section
    // unloaded, a player gone), so that what follows it elsewhere can go too.
    void set_removal_hook(std::function<void(uint32_t)> hook) { on_removed_ = std::move(hook); }

    void step(double dtime);

    // --- used by ObjectRef and the engine's kinds ------------------------------------------
    ObjectData* find_data(uint32_t id) const;
    void remove_object(uint32_t id);
    void set_hp_of(ObjectData& o, int hp, const HpChangeReason& reason);
    HitParams punch_object(uint32_t id, const ObjectRef& puncher, double time_from_last_punch,
                           const ToolCapabilities& tool_caps, std::optional<Vec3> dir);
    void right_click_object(uint32_t id, const ObjectRef& clicker);
    bool attach_object(uint32_t child, uint32_t parent, std::string bone, Vec3 offset,
                       Vec3 rotation);
    void detach_object(uint32_t child);
    // The object's result of the last step's motion (empty for unknown ids).
    const MoveResult& last_move(uint32_t id) const;

    // Tells the position grid that an object's position was written outside the table's own
    // motion pass (ObjectRef::set_pos): it moves the one entry when the grid cell changed.
    void position_changed(uint32_t id);
    // Every position may have changed: the grid is made again when next asked.
    void positions_changed();
    // How many times the position grid was made whole (tests: steps and moves keep it) and
    // how many entries moved between its cells.
    uint64_t position_index_builds() const { return index_builds_; }
    uint64_t position_index_moves() const { return index_moves_; }

private:
    struct PositionIndex;
    // The grid cells holding entries in the box; nothing when the box is no box.
    std::optional<std::vector<const std::vector<GridEntry>*>> cells_in(Vec3 lo, Vec3 hi) const;
    // The objects in play filed in the box's cells whose position passes `keep(pos)`, in
    // creation order; nothing when the box is no box (the caller scans the table).
    template <class Keep>
    std::optional<std::vector<ObjectRef>> indexed(Vec3 lo, Vec3 hi, Keep keep) const;
    // Makes the grid again if every position may have changed since it was made.
    void refresh_index() const;
    // Files the object under its position's grid cell (moves it when that changed).
    void file(ObjectData& o) const;
    void unfile(ObjectData& o) const;
    ObjectData& insert(std::unique_ptr<ObjectData> data);
    ObjectRef make_entity(const EntityDef& def, Vec3 pos, const std::string& staticdata,
                          double dtime_s);
    ObjectRef ref(const ObjectData& o) const;
    void compact();
    void move_all(double dtime);
    void note_changed_section(Pos section_pos);
    void distinct_changed_sections();
    bool near_changed_section(const ObjectData& o) const;
    void follow_parents();
    void player_ticks(ObjectData& o, double dtime);
    void apply_player_hp(ObjectData& o, int hp, const HpChangeReason& reason);
    std::vector<uint32_t> objects_of_section(Pos section_pos) const;
    bool steps_now(const ObjectData& o) const;
    const ObjectData& root_of(const ObjectData& o) const;
    // The section's list handed back from the table: what store_all mirrored goes, what was
    // held comes back.
    void retire_section(Pos section_pos);
    // The objects of these roots' attachment trees leave play with the reason, each stored
    // (with static_save) in its root's section.
    void leave(const std::vector<uint32_t>& roots, StaticReason reason);
    void leave_outside_area();
    MapSection* section_for_storing(Pos section_pos);
    // Appends to a section's list up to max_objects_per_block; the count that did not fit.
    size_t append_stored(MapSection& s, std::vector<StoredObject> list);
    void drop_attached_node(Pos pos);

    World& world_;
    Logger& logger_;
    bool enable_damage_ = true;
    bool singleplayer_ = false;
    double movement_gravity_ = 9.81;
    double item_entity_ttl_ = 900;
    int max_objects_per_block_ = 99;
    const ActiveArea* area_ = nullptr;
    std::function<void(Pos)> make_section_;
    double leave_timer_ = 0;
    uint64_t area_revision_ = ~uint64_t{0};
    size_t area_loaded_count_ = 0;
    // Scripted objects per section, made when first asked after objects moved or went.
    mutable std::unordered_map<Pos, int, PosHash> section_counts_;
    mutable uint64_t section_counts_version_ = ~uint64_t{0};
    uint64_t removals_ = 0;

    uint32_t next_id_ = 1;
    std::vector<std::unique_ptr<ObjectData>> objects_;  // creation order (gone ones until compact)
    std::unordered_map<uint32_t, ObjectData*> by_id_;
    // Lookups by id, direct-mapped by the id's low bits in front of `by_id_`: ids are handed
    // out in turn, so the objects in play mostly have a slot each. A slot is cleared when its
    // object leaves the table, so a hit is always the true answer (id 0 is never handed out).
    struct IdSlot {
        uint32_t id = 0;
        ObjectData* data = nullptr;
    };
    static constexpr size_t ID_SLOTS = 4096;
    mutable std::array<IdSlot, ID_SLOTS> id_slots_{};
    std::vector<uint32_t> players_;  // connection order
    // Player ids by name, so that finding one by name costs no pass over the players.
    std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> player_ids_;
    // Removed records are freed only between steps, so that a callback whose object goes
    // away keeps running on live memory.
    bool stepping_ = false;
    bool needs_compact_ = false;
    std::unique_ptr<PcgRandom> rng_;  // drops of blocks that fall or lose their support
    std::unique_ptr<ObstacleGrid> obstacles_;
    std::unique_ptr<ShapeCache> shapes_;
    // Objects by grid cell, for radius and area queries without a scan of the whole table.
    // Kept in place: an addition files one entry, a move refiles one when its cell changed, a
    // removal leaves its entry (read as gone) until compaction takes it out.
    std::unique_ptr<PositionIndex> index_;
    uint64_t next_order_ = 0;
    uint64_t positions_version_ = 0;
    Vec3 selection_reach_;
    mutable uint64_t index_builds_ = 0;
    mutable uint64_t index_moves_ = 0;

    HandlerList<HpModifier> hp_modifiers_{HandlerOrder::NewestFirst};  // the rule of health.h
    HandlerList<HpObserver> hp_observers_;
    HandlerList<DieHandler> die_handlers_;
    HandlerList<RespawnHandler> respawn_handlers_;
    HandlerList<PunchPlayerHandler> punch_handlers_;

    std::unordered_set<Pos, PosHash> active_sections_;
    // For the pass over what lies outside the area: the area's left_serial() as of the last
    // one, and the sections brought into play since while outside it (by a load or a save).
    uint64_t area_left_serial_ = ~uint64_t{0};
    std::vector<Pos> outside_active_;
    // A section of active_sections_ new to it (activate_section).
    void note_active(Pos section_pos);
    // Stored objects of sections in play that are not brought into play (a position outside
    // the map, a kind not registered): written back unchanged with their section's list.
    std::unordered_map<Pos, std::vector<StoredObject>, PosHash> held_;
    // Sections in play whose list store_all last wrote with objects in it: with those that
    // have objects now, the only ones whose lists a store may change.
    std::unordered_set<Pos, PosHash> mirrored_;
    std::function<double()> clock_;
    std::function<void(uint32_t)> on_removed_;
    double own_time_ = 0;
    // Sections written (or brought into play) since the last motion pass: a resting object
    // works its motion out again only when its box, grown by one cell, reaches one of them.
    std::vector<Pos> changed_sections_;
    int observer_id_ = 0;
};

}  // namespace tessera
