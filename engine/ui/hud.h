#pragma once
// Display elements (bars, images, texts, waypoints... drawn over the player's view) and the
// built-in display flags, per player. Every change is recorded as a "hud" event.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/string_hash.h"

namespace tessera {

class EventLog;

enum class HudType { Image, Text, Statbar, Inventory, Waypoint, ImageWaypoint, Compass, Minimap };

// "image", "text", "statbar", "inventory", "waypoint", "image_waypoint", "compass", "minimap".
std::string_view hud_type_name(HudType type);
std::optional<HudType> parse_hud_type(std::string_view name);

// A screen-space pair: positions are fractions of the screen, offsets pixels.
struct HudVec {
    double x = 0, y = 0;
    bool operator==(const HudVec&) const = default;
};

struct HudElement {
    HudType type = HudType::Image;
    std::string name;
    HudVec position;
    HudVec offset;
    HudVec alignment;  // per axis: -1 left/above the anchor, 1 right/below
    HudVec scale;
    int z_index = 0;     // higher is drawn in front
    std::string text;    // texture, text or list name, by type
    std::string text2;   // second texture of a bar (its empty half)
    int64_t number = 0;  // bar count in half-icons, text colour, ... by type
    int64_t item = 0;
    int64_t direction = 0;
    HudVec size;
    Vec3 world_pos;
    int64_t style = 0;
    uint32_t colour = 0;  // 0xRRGGBB
    bool operator==(const HudElement&) const = default;
};

// The fields that differ from a fresh element, each as " key=value" (the form of a "hud add"
// event line after the type).
std::string hud_element_fields(const HudElement& element);

// A value for Hud::change: a number, a text, a pair or a world position.
using HudValue = std::variant<double, std::string, HudVec, Vec3>;

// The built-in displays that packages may switch off (all on for a new player).
struct HudFlags {
    bool hotbar = true;
    bool healthbar = true;
    bool crosshair = true;
    bool wielditem = true;
    bool breathbar = true;
    bool minimap = true;
    bool minimap_radar = true;
    bool basic_debug = true;
    bool chat = true;

    // The flag names, in this order.
    static const std::vector<std::string_view>& names();
    std::optional<bool> get(std::string_view name) const;
    bool set(std::string_view name, bool on);  // false for an unknown name
    bool operator==(const HudFlags&) const = default;
};

class Hud {
public:
    explicit Hud(EventLog& events) : events_(events) {}

    // Returns the element's id: from 1 up per player, not reused while the player stays.
    int add(const std::string& player, const HudElement& element);
    // `field` is a HudElement member name. False (nothing changed) for an unknown player, id
    // or field, or a value of the wrong kind for the field. A change that leaves the element as
    // it was is accepted but sends nothing (no event): the player sees nothing new.
    bool change(const std::string& player, int id, std::string_view field, const HudValue& value);
    bool remove(const std::string& player, int id);
    const HudElement* get(std::string_view player, int id) const;
    // The player's element ids in the order they were added.
    std::vector<int> list(std::string_view player) const;

    HudFlags flags(std::string_view player) const;
    std::optional<bool> get_flag(std::string_view player, std::string_view name) const;
    // Sets the named flags and keeps the others. An unknown name refuses the whole call; a
    // call that changes no flag records no event.
    bool set_flags(const std::string& player,
                   const std::map<std::string, bool, std::less<>>& flags);

    // The player left: their elements and flags are forgotten (no events).
    void remove_player(std::string_view player);

private:
    // Bars change their elements many times a second for every player: an element is reached
    // by its id, a player by a hash of the name.
    struct PlayerHud {
        int next_id = 1;
        std::vector<std::optional<HudElement>> elements;  // by id - 1; removed ones empty
        HudFlags flags;
        HudElement* find(int id) {
            if (id < 1 || static_cast<size_t>(id) > elements.size() || !elements[id - 1]) return nullptr;
            return &*elements[id - 1];
        }
    };

    EventLog& events_;
    std::unordered_map<std::string, PlayerHud, StringHash, std::equal_to<>> players_;
};

}  // namespace tessera
