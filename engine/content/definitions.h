#pragma once
// Definitions of items, block kinds (nodes), tools and scripted-object kinds.
//
// A definition is plain data filled in by its defaults; its callbacks are empty unless a
// package sets them. Callbacks that concern a player or object get a `const ObjectRef&`
// (an id handle, the null handle when there is none). Packages capture their own state
// (their `Game&`) in the lambdas they set.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/core/value.h"

namespace tessera {

class ObjectRef;       // engine/objects: handle of a player or scripted object
class NodeMeta;        // engine/world: block metadata with its inventory
class ScriptedObject;  // engine/objects: instance of a scripted-object kind

using Groups = std::map<std::string, int, std::less<>>;
using Fields = std::map<std::string, std::string, std::less<>>;
using ContentId = uint16_t;

// The content of one cell, in name form (callbacks see this; the map stores ids).
struct Node {
    std::string name;
    uint8_t param1 = 0;  // light byte
    uint8_t param2 = 0;  // orientation byte
    bool operator==(const Node&) const = default;
};

struct PointedThing {
    enum class Type { Nothing, Node, Object };
    Type type = Type::Nothing;
    Pos under;  // the pointed cell
    Pos above;  // the cell in front of the pointed face
    uint32_t object_id = 0;
    Vec3 intersection_point;
    static PointedThing node(Pos under, Pos above) {
        PointedThing p;
        p.type = Type::Node;
        p.under = under;
        p.above = above;
        return p;
    }
};

// --- tools ------------------------------------------------------------------------------
struct GroupCap {
    std::map<int, double> times;  // group rating -> seconds
    int uses = 20;                // 0: never wears
    int maxlevel = 0;
    bool operator==(const GroupCap&) const = default;
};

struct ToolCapabilities {
    double full_punch_interval = 1.0;
    int max_drop_level = 0;
    std::map<std::string, GroupCap, std::less<>> groupcaps;
    std::map<std::string, int, std::less<>> damage_groups;
    int punch_attack_uses = 0;
    bool operator==(const ToolCapabilities&) const = default;
};

// Wear is 32-bit: a tool with one use gets 65536, which breaks it (a 16-bit field would wrap
// to 0 and the tool would never wear).
struct DigParams {
    bool diggable = false;
    double time = 0;
    uint32_t wear = 0;
    std::string main_group;
};

struct HitParams {
    int hp = 0;
    uint32_t wear = 0;
};

// --- sounds -----------------------------------------------------------------------------
struct SimpleSound {
    std::string name;
    double gain = 1.0;
    double pitch = 1.0;
    // How far away the sound is heard, in cells; unset: as far as the player gives.
    std::optional<double> max_hear_distance;
    bool empty() const { return name.empty(); }
    bool operator==(const SimpleSound&) const = default;
};

// A block sound table: an absent entry differs from one present with an empty name (a
// package's sound functions fill only absent entries).
struct NodeSounds {
    std::optional<SimpleSound> footstep, dig, dug, place, place_failed, fall;
    bool operator==(const NodeSounds&) const = default;
};

struct ItemSounds {
    SimpleSound breaks, eat, punch_use, punch_use_air;
};

// --- drops ------------------------------------------------------------------------------
struct DropEntry {
    std::vector<std::string> items;  // stack strings
    double rarity = 1;               // taken with chance 1 in rarity (a fraction allowed)
    std::vector<std::string> tools;  // only with these tools: exact names, or "~text" for any
                                     // tool whose name contains text
    // Copies the block's palette index into the dropped stacks' metadata "palette_index".
    bool inherit_color = false;
};

struct DropSpec {
    enum class Kind { Self, Simple, Table };
    Kind kind = Kind::Self;        // Self: the block's own name
    std::string simple;            // Simple: a stack string ("" drops nothing)
    int max_items = -1;            // Table: at most this many entries (-1: no limit)
    std::vector<DropEntry> items;  // Table entries, tried in order
    static DropSpec nothing() {
        DropSpec d;
        d.kind = Kind::Simple;
        return d;
    }
    static DropSpec item(std::string s) {
        DropSpec d;
        d.kind = Kind::Simple;
        d.simple = std::move(s);
        return d;
    }
};

// --- shapes and looks -------------------------------------------------------------------
using Box = std::array<double, 6>;  // x1, y1, z1, x2, y2, z2 in cell units (-0.5..0.5)

struct NodeBox {
    std::string type = "regular";  // regular, fixed, wallmounted, connected, leveled
    std::vector<Box> fixed;
    std::vector<Box> wall_top, wall_bottom, wall_side;
    // connected boxes by side name: connect_top, connect_front, disconnected_left, ...
    std::map<std::string, std::vector<Box>, std::less<>> connected;
    bool is_regular() const { return type == "regular"; }
};

struct Tile {
    std::string name;
    bool backface_culling = true;
    std::string align_style;  // "", "node", "world", "user"
    int scale = 0;
    std::string color;
    // animation: vertical frames with a cycle time (0: none)
    int animation_frames = 0;
    double animation_length = 0;
    // or frames of this size in pixels, as many as the image is high (0: not given)
    int animation_frame_width = 0, animation_frame_height = 0;
    // false: the image is drawn once up the face instead of repeating (side overlays)
    bool tileable_vertical = true;
    Tile() = default;
    Tile(const char* n) : name(n) {}
    Tile(std::string n) : name(std::move(n)) {}
    bool operator==(const Tile&) const = default;
};

// --- items ------------------------------------------------------------------------------
enum class ItemType { None, Node, Craft, Tool };

struct ItemDef {
    std::string name;
    ItemType type = ItemType::None;
    std::string description;
    std::string short_description;
    Groups groups;
    std::string inventory_image;
    std::string inventory_overlay;
    std::string wield_image;
    std::string wield_overlay;
    Vec3 wield_scale{1, 1, 1};
    std::string palette;
    std::string color;
    uint32_t stack_max = 99;
    double range = 4.0;
    bool liquids_pointable = false;
    int light_source = 0;
    std::optional<ToolCapabilities> tool_capabilities;
    std::string node_placement_prediction;
    std::string node_dig_prediction = "air";
    ItemSounds sound;
    // Package-specific fields ("_doors_base" and the like), kept readable by name.
    std::map<std::string, Value, std::less<>> custom;

    // Callbacks. A returned stack replaces the held one; nullopt leaves it as it is.
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& placer, const PointedThing&)>
        on_place;
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& user, const PointedThing&)>
        on_secondary_use;
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& dropper, Vec3 pos)> on_drop;
    // When set, a left-click runs this instead of digging or punching.
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& user, const PointedThing&)>
        on_use;
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& user, const Node&,
                                           const DigParams&)>
        after_use;

    ItemDef() = default;
    ItemDef(const ItemDef&) = default;
    ItemDef(ItemDef&&) = default;
    ItemDef& operator=(const ItemDef&) = default;
    ItemDef& operator=(ItemDef&&) = default;
    virtual ~ItemDef() = default;
    int group(std::string_view g) const {
        auto it = groups.find(g);
        return it == groups.end() ? 0 : it->second;
    }
};

enum class LiquidType { None, Source, Flowing };

// What a rotation tool may do with a block kind.
enum class RotateAnswer { Default, Refuse, Handled };

// What an owned block tells a key maker: the lock's secret, a description of the block and its
// owner.
struct KeyLockInfo {
    std::string secret;
    std::string description;
    std::string owner;
    bool operator==(const KeyLockInfo&) const = default;
};

struct NodeDef : ItemDef {
    // normal, airlike, liquid, flowingliquid, glasslike, allfaces, allfaces_optional,
    // torchlike, signlike, plantlike, firelike, fencelike, raillike, nodebox, mesh,
    // plantlike_rooted
    std::string drawtype = "normal";
    double visual_scale = 1.0;
    std::vector<Tile> tiles, overlay_tiles, special_tiles;
    std::string use_texture_alpha;  // "", "opaque", "clip", "blend"
    int alpha = 255;                // opacity of blended textures, 0..255
    std::string post_effect_color;  // the view tint inside the block, "#RRGGBBAA"
    std::string paramtype;   // "", "light"
    std::string paramtype2;  // "", facedir, 4dir, wallmounted, leveled, color, colorfacedir,
                             // colorwallmounted, meshoptions, degrotate, glasslikeliquidlevel
    int place_param2 = -1;   // fixed orientation byte on placement (-1: none)
    bool is_ground_content = true;
    bool sunlight_propagates = false;
    bool walkable = true;
    bool pointable = true;
    bool diggable = true;
    bool climbable = false;
    bool buildable_to = false;
    bool floodable = false;
    bool legacy_facedir_simple = false;
    bool legacy_wallmounted = false;
    int waving = 0;
    LiquidType liquidtype = LiquidType::None;
    std::string liquid_alternative_flowing;
    std::string liquid_alternative_source;
    int liquid_viscosity = 0;
    bool liquid_renewable = true;
    int liquid_range = 8;
    int leveled = 0;
    int leveled_max = 127;
    int drowning = 0;
    int damage_per_second = 0;
    int move_resistance = 0;
    NodeBox node_box, selection_box, collision_box;
    std::string mesh;
    std::vector<std::string> connects_to;
    std::vector<std::string> connect_sides;
    DropSpec drop;
    NodeSounds sounds;

    // --- callbacks (empty unless set) ----------------------------------------------------
    std::function<void(Pos)> on_construct;
    std::function<void(Pos)> on_destruct;
    std::function<void(Pos, const Node& oldnode)> after_destruct;
    // true keeps the block (the liquid does not flow in)
    std::function<bool(Pos, const Node& oldnode, const Node& newnode)> on_flood;
    std::function<void(Pos, const Node& oldnode, const NodeMeta& oldmeta,
                       std::vector<ItemStack>& drops)>
        preserve_metadata;
    // true keeps the item in the placer's stack
    std::function<bool(Pos, const ObjectRef& placer, ItemStack& itemstack, const PointedThing&)>
        after_place_node;
    std::function<bool(Pos, const ObjectRef& player)> can_dig;
    std::function<void(Pos, const Node& oldnode, const NodeMeta& oldmeta, const ObjectRef& digger)>
        after_dig_node;
    std::function<void(Pos, const Node&, const ObjectRef& puncher, const PointedThing&)> on_punch;
    std::function<std::optional<ItemStack>(Pos, const Node&, const ObjectRef& clicker, ItemStack,
                                           const PointedThing&)>
        on_rightclick;
    // Replaces the engine's dig routine for this kind; true when dug.
    std::function<bool(Pos, const Node&, const ObjectRef& digger)> on_dig;
    // true restarts the timer with its last timeout
    std::function<bool(Pos, double elapsed)> on_timer;
    std::function<void(Pos, const std::string& formname, const Fields&, const ObjectRef& sender)>
        on_receive_fields;
    std::function<int(Pos, const std::string& from_list, int from_index, const std::string& to_list,
                      int to_index, int count, const ObjectRef& player)>
        allow_metadata_inventory_move;
    std::function<int(Pos, const std::string& list, int index, const ItemStack&,
                      const ObjectRef& player)>
        allow_metadata_inventory_put;
    std::function<int(Pos, const std::string& list, int index, const ItemStack&,
                      const ObjectRef& player)>
        allow_metadata_inventory_take;
    std::function<void(Pos, const std::string& from_list, int from_index,
                       const std::string& to_list, int to_index, int count,
                       const ObjectRef& player)>
        on_metadata_inventory_move;
    std::function<void(Pos, const std::string& list, int index, const ItemStack&,
                       const ObjectRef& player)>
        on_metadata_inventory_put;
    std::function<void(Pos, const std::string& list, int index, const ItemStack&,
                       const ObjectRef& player)>
        on_metadata_inventory_take;
    // Blast protocol: removes or changes the block itself and returns its drops.
    std::function<std::vector<ItemStack>(Pos, double intensity)> on_blast;
    // Fire protocol.
    std::function<void(Pos, const ObjectRef& igniter)> on_ignite;
    std::function<void(Pos)> on_burn;
    // Rotation protocol: mode 1 turns the face, 2 the axis; new_param2 is what the tool would set.
    std::function<RotateAnswer(Pos, const Node&, const ObjectRef& user, int mode, int new_param2)>
        on_rotate;
    // Key protocol of owned blocks: a key was used on the block, which decides itself whether
    // the key fits and what follows.
    std::function<void(Pos, const ObjectRef& user)> on_key_use;
    // A key maker asks for the lock: nothing refuses; otherwise the block keeps `newsecret`
    // when it has no secret yet and tells its lock.
    std::function<std::optional<KeyLockInfo>(Pos, const ObjectRef& player,
                                             const std::string& newsecret)>
        on_skeleton_key_use;

    bool is_liquid() const { return liquidtype != LiquidType::None; }
};

// --- scripted objects -------------------------------------------------------------------
struct ObjectProperties {
    int hp_max = 10;
    int breath_max = 0;
    bool physical = false;
    bool collide_with_objects = true;
    Box collisionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    Box selectionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    bool pointable = true;
    std::string visual = "cube";  // cube, sprite, upright_sprite, mesh, wielditem, item
    std::string mesh;
    std::vector<std::string> textures;
    std::vector<std::string> colors;
    Vec3 visual_size{1, 1, 1};
    std::string wield_item;
    bool is_visible = true;
    bool makes_footstep_sound = false;
    double stepheight = 0;
    double eye_height = 1.625;
    double automatic_rotate = 0;
    bool automatic_face_movement_dir = false;
    double automatic_face_movement_dir_offset = 0;
    bool backface_culling = true;
    int glow = 0;
    std::string nametag;
    std::string nametag_color;
    std::string infotext;
    bool static_save = true;
    double zoom_fov = 0;
    bool show_on_minimap = false;
    std::string damage_texture_modifier = "^[brighten";
    bool shaded = true;
    bool operator==(const ObjectProperties&) const = default;
};

struct EntityDef {
    std::string name;
    ObjectProperties initial_properties;
    // Makes a fresh instance; engine/objects defines ScriptedObject and its callbacks.
    std::function<std::shared_ptr<ScriptedObject>()> make;
    std::map<std::string, Value, std::less<>> custom;
};

}  // namespace tessera
