#pragma once
// The player part of a player object: inventory, controls, look, camera, physics factors,
// local animation, hotbar, sky and clouds, language (the inventory screen lives with the
// other screens, ui/screens.h). Position, health, breath, properties and armour ratings are
// the object's (ObjectRef).
#include <map>
#include <memory>
#include <string>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/core/value.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class Inventory;
class Registry;

struct PlayerControls {
    bool up = false, down = false, left = false, right = false;
    bool jump = false, sneak = false, aux1 = false;
    bool dig = false, place = false;
    bool operator==(const PlayerControls&) const = default;
};

// Multipliers of the player's movement; `other` holds the further factors and switches by name
// (speed_climb, liquid_fluidity, sneak, new_move, ...).
struct PhysicsOverride {
    double speed = 1, jump = 1, gravity = 1;
    std::map<std::string, Value, std::less<>> other;
    bool operator==(const PhysicsOverride&) const = default;
};

// Frame ranges the player's own client plays for its model.
struct LocalAnimation {
    FrameRange idle, walk, dig, walk_while_dig;
    double speed = 30;
    bool operator==(const LocalAnimation&) const = default;
};

class Player {
public:
    // Lists "main" (32), "craft" (9, width 3), "craftpreview" (1), "hand" (1).
    Player(std::string name, const Registry& registry);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::string& name() const { return name_; }

    Inventory& inventory() { return *inventory_; }
    const Inventory& inventory() const { return *inventory_; }
    // 0-based slot of "main"; kept below the hotbar item count.
    int wield_index() const { return wield_index_; }
    void set_wield_index(int index);
    ItemStack wielded_item() const;
    // The same stack in place, for a read in every step without a copy; null when the "main"
    // list is gone or shorter than the slot. Do not keep it past the current call.
    const ItemStack* wielded_stack() const;
    bool set_wielded_item(const ItemStack& stack);

    const PlayerControls& get_player_control() const { return controls_; }
    void set_player_control(const PlayerControls& c) { controls_ = c; }

    // Horizontal look angle (radians, look (-sin h, 0, cos h)) and pitch (positive down).
    double look_horizontal() const { return look_yaw_; }
    double look_vertical() const { return look_pitch_; }
    void set_look_horizontal(double yaw) { look_yaw_ = yaw; }
    void set_look_vertical(double pitch) { look_pitch_ = pitch; }
    Vec3 look_dir() const;

    void set_eye_offset(Vec3 first_person, Vec3 third_person) {
        eye_offset_first_ = first_person;
        eye_offset_third_ = third_person;
    }
    Vec3 eye_offset_first() const { return eye_offset_first_; }
    Vec3 eye_offset_third() const { return eye_offset_third_; }

    const PhysicsOverride& get_physics_override() const { return physics_; }
    void set_physics_override(const PhysicsOverride& p) { physics_ = p; }

    const LocalAnimation& get_local_animation() const { return local_animation_; }
    void set_local_animation(const LocalAnimation& a) { local_animation_ = a; }

    const std::string& hotbar_image() const { return hotbar_image_; }
    void set_hotbar_image(std::string image) { hotbar_image_ = std::move(image); }
    const std::string& hotbar_selected_image() const { return hotbar_selected_image_; }
    void set_hotbar_selected_image(std::string image) { hotbar_selected_image_ = std::move(image); }
    int hotbar_itemcount() const { return hotbar_itemcount_; }
    // 1..32 (the size of "main"); false and unchanged otherwise.
    bool set_hotbar_itemcount(int count);

    // Partial updates: only the fields given change (a nested table replaces that field).
    const Value& get_sky() const { return sky_; }
    void set_sky(const Value& fields);
    const Value& get_clouds() const { return clouds_; }
    void set_clouds(const Value& fields);

    const std::string& get_language() const { return language_; }
    void set_language(std::string code) { language_ = std::move(code); }

private:
    std::string name_;
    std::unique_ptr<Inventory> inventory_;
    int wield_index_ = 0;
    PlayerControls controls_;
    double look_yaw_ = 0, look_pitch_ = 0;
    Vec3 eye_offset_first_, eye_offset_third_;
    PhysicsOverride physics_;
    LocalAnimation local_animation_;
    std::string hotbar_image_, hotbar_selected_image_;
    int hotbar_itemcount_ = 8;
    Value sky_, clouds_;
    std::string language_;
};

}  // namespace tessera
