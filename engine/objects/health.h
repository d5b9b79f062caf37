#pragma once
// Why a player's health changes, and the handler types of the health events.
#include <functional>
#include <map>
#include <string>

#include "engine/core/value.h"
#include "engine/objects/object_ref.h"

namespace tessera {

struct HpChangeReason {
    // "set_hp", "punch", "fall", "drown", "node_damage", "respawn"
    std::string type = "set_hp";
    ObjectRef object;  // punch: the hitter (the null handle when none)
    std::string node;  // node_damage: the block kind name
    // Fields a package adds for other packages to read ("hunger", ...).
    std::map<std::string, Value, std::less<>> fields;

    static HpChangeReason of(std::string type) {
        HpChangeReason r;
        r.type = std::move(type);
        return r;
    }
    static HpChangeReason punch(const ObjectRef& hitter) {
        HpChangeReason r = of("punch");
        r.object = hitter;
        return r;
    }
    static HpChangeReason node_damage(std::string node_name) {
        HpChangeReason r = of("node_damage");
        r.node = std::move(node_name);
        return r;
    }
};

// A modifier's answer: the change as it shall now be (0 cancels it), and whether the
// modifiers registered before this one are skipped.
struct HpModifierResult {
    int hp_change = 0;
    bool stop = false;
};

// Dispatch rules: modifiers run newest registration first, each seeing the change as the
// previous one left it; when the final change is 0 nothing happens. Observers then run in
// registration order with the change actually applied, then, when the change killed, the
// player is detached from what it sat in or on (its parent's on_detach_child runs) and the die
// handlers run. One change is one dispatch of all three lists: a handler registered during it
// takes part from the next change on.
using HpModifier =
    std::function<HpModifierResult(const ObjectRef& player, int hp_change, const HpChangeReason&)>;
using HpObserver =
    std::function<void(const ObjectRef& player, int hp_change, const HpChangeReason&)>;
// Registration order, each given the player and the reason of the change that killed.
using DieHandler = std::function<void(const ObjectRef& player, const HpChangeReason&)>;
// Registration order, all run; true from any means the handler placed the player itself.
using RespawnHandler = std::function<bool(const ObjectRef& player)>;

// Speed (cells per second) a punched player is pushed with, along the punch direction.
using KnockbackFn = std::function<double(
    const ObjectRef& player, const ObjectRef& hitter, double time_from_last_punch,
    const ToolCapabilities& tool_caps, Vec3 dir, double distance, int damage)>;

// A punch of a player. Registration order, all run; true from any means handled (no damage,
// no knockback).
using PunchPlayerHandler = std::function<bool(
    const ObjectRef& player, const ObjectRef& hitter, double time_from_last_punch,
    const ToolCapabilities& tool_caps, Vec3 dir, int damage)>;

}  // namespace tessera
