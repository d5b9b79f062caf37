/*
 * Builds a player's starting inventory lists, sky and clouds, and keeps the wielded slot inside
 * the hotbar. The wielded item is held as an index into "main" and not as a stack, so a read or
 * write reaches whatever lies in that slot at the time. Both setters that touch the index or the
 * hotbar count clamp the index, which keeps 0 <= wield_index_ < hotbar_itemcount_ <= MAIN_SIZE.
 */
#include "engine/objects/player.h"

#include <cmath>

#include "engine/content/inventory.h"

namespace tessera {

namespace {

constexpr int MAIN_SIZE = 32;

Value default_sky() {
    Value v = Value::table();
    v["type"] = "regular";
    v["base_color"] = "#ffffff";
    v["clouds"] = true;
    return v;
}

Value default_clouds() {
    Value v = Value::table();
    v["density"] = 0.4;
    v["color"] = "#fff0f0e5";
    v["ambient"] = "#000000";
    v["height"] = 120;
    v["thickness"] = 16;
    Value speed = Value::table();
    speed["x"] = 0;
    speed["z"] = -2;
    v["speed"] = std::move(speed);
    return v;
}

// Replaces top-level keys only: clouds given speed = {x = 5} lose their old z. A value that holds
// no table changes nothing.
void merge_into(Value& target, const Value& fields) {
    const Table* t = fields.table_ptr();
    if (!t) return;
    for (const auto& [k, v] : *t) target.set(k, v);
}

}  // namespace

Player::Player(std::string name, const Registry& registry)
    : name_(std::move(name)),
      inventory_(std::make_unique<Inventory>(registry)),
      sky_(default_sky()),
      clouds_(default_clouds()) {
    inventory_->set_size("main", MAIN_SIZE);
    inventory_->set_size("craft", 9);
    inventory_->set_width("craft", 3);
    inventory_->set_size("craftpreview", 1);
    inventory_->set_size("hand", 1);
}

// Defined here because the header only declares Inventory, and unique_ptr needs the complete type
// to delete it.
Player::~Player() = default;

void Player::set_wield_index(int index) {
    if (index < 0) index = 0;
    // With 8 hotbar slots, 12 becomes 7.
    if (index >= hotbar_itemcount_) index = hotbar_itemcount_ - 1;
    wield_index_ = index;
}

ItemStack Player::wielded_item() const {
    return inventory_->get_stack("main", static_cast<size_t>(wield_index_));
}

const ItemStack* Player::wielded_stack() const {
    const InventoryList* main = inventory_->find_list("main");
    const auto slot = static_cast<size_t>(wield_index_);
    return main && slot < main->size() ? &main->stacks()[slot] : nullptr;
}

bool Player::set_wielded_item(const ItemStack& stack) {
    return inventory_->set_stack("main", static_cast<size_t>(wield_index_), stack);
}

Vec3 Player::look_dir() const {
    double c = std::cos(look_pitch_);
    // Scaling x and z by cos(pitch) keeps the length at 1.
    return {-std::sin(look_yaw_) * c, -std::sin(look_pitch_), std::cos(look_yaw_) * c};
}

bool Player::set_hotbar_itemcount(int count) {
    if (count < 1 || count > MAIN_SIZE) return false;
    hotbar_itemcount_ = count;
    if (wield_index_ >= count) wield_index_ = count - 1;
    return true;
}

void Player::set_sky(const Value& fields) {
    merge_into(sky_, fields);
}
void Player::set_clouds(const Value& fields) {
    merge_into(clouds_, fields);
}

}  // namespace tessera
