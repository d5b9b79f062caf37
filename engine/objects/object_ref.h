#pragma once
// A handle of a player or scripted object: the table it lives in and its id. A handle stays
// safe after its object is gone: reads then give nothing (nullopt, 0, "", empty) and writes
// do nothing. A default-constructed handle is the null handle.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera {

class ObjectTable;
class Player;
class ScriptedObject;
class Inventory;
struct HpChangeReason;
struct PlayerControls;
struct Attachment;

// Damage kind -> percentage taken ("fleshy" = 100 unless set); `immortal` > 0 takes no
// punch damage at all.
using ArmorGroups = Groups;

struct FrameRange {
    double x = 1, y = 1;  // first and last frame
    bool operator==(const FrameRange&) const = default;
};

struct ObjectAnimation {
    FrameRange frames;
    double speed = 15;  // frames per second
    double blend = 0;   // seconds of blending from the previous animation
    bool loop = true;
    bool operator==(const ObjectAnimation&) const = default;
};

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(ObjectTable* table, uint32_t id) : table_(table), id_(id) {}

    ObjectTable* table() const { return table_; }
    uint32_t id() const { return id_; }
    // Same table and id (a removed object's handles still compare equal to each other).
    bool operator==(const ObjectRef& o) const { return table_ == o.table_ && id_ == o.id_; }

    bool is_valid() const;
    bool is_player() const;
    std::string get_player_name() const;  // "" unless a player
    std::string get_entity_name() const;  // the kind name; "" for players
    // The scripted part; nullptr for players and removed objects. Do not keep it past the
    // current call: keep the handle instead.
    ScriptedObject* entity() const;
    // The player part; nullptr for scripted objects and removed players (same caution).
    Player* player() const;

    // --- position and motion ------------------------------------------------------------
    std::optional<Vec3> get_pos() const;
    // A position that is not finite or lies beyond the map limit is refused with a warning
    // naming the object: the object stays where it is.
    void set_pos(Vec3 pos) const;
    // Headless: the same as set_pos (there is no client interpolation to ask for).
    void move_to(Vec3 pos, bool continuous = false) const;
    std::optional<Vec3> get_velocity() const;
    void set_velocity(Vec3 v) const;
    void add_velocity(Vec3 v) const;
    std::optional<Vec3> get_acceleration() const;
    void set_acceleration(Vec3 a) const;
    // Radians: x pitch, y yaw, z roll. For players the yaw is the horizontal look angle.
    std::optional<Vec3> get_rotation() const;
    void set_rotation(Vec3 r) const;
    // Look direction of a yaw h: (-sin h, 0, cos h).
    std::optional<double> get_yaw() const;
    void set_yaw(double yaw) const;

    // --- looks --------------------------------------------------------------------------
    std::optional<ObjectProperties> get_properties() const;
    // The properties in place, for a read in every step without a copy; nullptr when the
    // object is gone. Do not keep it past the current call.
    const ObjectProperties* properties() const;
    // Replaces all properties; hp and breath are cut to the new maxima.
    void set_properties(const ObjectProperties& props) const;
    void set_animation(FrameRange frames, double speed = 15, double blend = 0,
                       bool loop = true) const;
    std::optional<ObjectAnimation> get_animation() const;  // nothing until one is set
    void set_texture_mod(std::string mod) const;
    std::string get_texture_mod() const;

    // --- health -------------------------------------------------------------------------
    ArmorGroups get_armor_groups() const;
    void set_armor_groups(ArmorGroups groups) const;
    int get_hp() const;
    // Players: through the health-change modifiers and observers (reason "set_hp" unless
    // given). Scripted objects: at 0 their on_death runs and they are removed.
    void set_hp(int hp) const;
    void set_hp(int hp, const HpChangeReason& reason) const;
    // The object is punched: damage from the capabilities and the armour ratings, the scripted
    // part's on_punch, then health and (players) knockback. Returns the computed hit.
    HitParams punch(const ObjectRef& puncher, double time_from_last_punch,
                    const ToolCapabilities& tool_caps,
                    std::optional<Vec3> dir = std::nullopt) const;
    void right_click(const ObjectRef& clicker) const;

    // --- attachment ---------------------------------------------------------------------
    // Offsets are in cells, turned with the parent's yaw. Attaching to oneself, to a removed
    // object or to one of one's own descendants is refused (false).
    bool set_attach(const ObjectRef& parent, std::string bone = "", Vec3 offset = {},
                    Vec3 rotation = {}) const;
    void set_detach() const;
    std::optional<Attachment> get_attach() const;
    std::vector<ObjectRef> get_children() const;

    // Players are not removed this way (they leave through ObjectTable::remove_player).
    void remove() const;

    // --- players (nothing or no effect for other objects) --------------------------------
    Inventory* get_inventory() const;
    ItemStack get_wielded_item() const;
    bool set_wielded_item(const ItemStack& stack) const;
    int get_wield_index() const;  // 0-based slot of the "main" list
    PlayerControls get_player_control() const;
    Vec3 get_look_dir() const;
    double get_look_horizontal() const;
    double get_look_vertical() const;  // pitch, positive looking down
    void set_look_horizontal(double yaw) const;
    void set_look_vertical(double pitch) const;
    int get_breath() const;
    void set_breath(int breath) const;

private:
    ObjectTable* table_ = nullptr;
    uint32_t id_ = 0;
};

struct Attachment {
    ObjectRef parent;
    std::string bone;
    Vec3 position;  // offset from the parent, in cells
    Vec3 rotation;
};

}  // namespace tessera
