#pragma once
// The engine's dropped item, kind "__builtin:item": a stack lying in the world.
//
// It falls under gravity, slides to a stop on the ground, merges with resting items of the
// same stack within one cell (up to the stack maximum) when it comes to rest, goes into a
// player's "main" list when that player punches it (what does not fit stays), takes no
// damage (armour rating `immortal`) and is removed when its age passes the setting
// `item_entity_ttl`. A new item starts with an upward speed of 2.
//
// Saved state: the table text {itemstring = ..., age = ..., dropped_by = ...}; a plain stack
// string is read as the stack alone. A package changes the kind by registering a subclass
// under ":__builtin:item" (or replacing `make` through Registry::override_entity).
#include <optional>
#include <string>

#include "engine/objects/scripted_object.h"

namespace tessera {

class DroppedItem : public ScriptedObject {
public:
    static constexpr const char* NAME = "__builtin:item";
    static ObjectProperties default_properties();
    // The saved-state text of a new item carrying the stack string.
    static std::string staticdata_for(const std::string& itemstring);

    const std::string& itemstring() const { return itemstring_; }
    ItemStack stack() const { return ItemStack::from_string(itemstring_); }
    double age() const { return age_; }
    void set_age(double age) { age_ = age; }
    // The player who dropped it ("" when none).
    const std::string& dropped_by() const { return dropped_by_; }
    void set_dropped_by(std::string name) { dropped_by_ = std::move(name); }

    // Sets the stack it carries (nothing given: the stack it already holds) and the looks that
    // go with it. Runs whenever the stack is set or changes.
    virtual void set_item(std::optional<std::string> itemstring = std::nullopt);

    bool physics_enabled() const { return physical_state_; }
    // Off: it hangs still (no gravity, no collision), as when a cart carries it.
    void disable_physics();
    void enable_physics();

    // Moves as much of `other`'s stack into this one as fits; `other` is removed when emptied.
    // false when the stacks cannot merge or nothing fits.
    bool try_merge_with(DroppedItem& other);

    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    std::string get_staticdata(StaticReason reason) override;

private:
    std::string where();
    void set_gravity();

    std::string itemstring_;
    double age_ = 0;
    std::string dropped_by_;
    bool physical_state_ = true;
    bool moving_ = true;  // coming to rest is when it looks for items to merge with
};

}  // namespace tessera
