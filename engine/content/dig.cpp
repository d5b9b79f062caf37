/*
 * Turns a tool's capabilities and a target's group ratings into a dig time or hit damage, plus the
 * wear to add. Digging and hitting both take their wear from wear_for_uses, which works from the
 * wear already on the tool, so callers must pass the current value. Nothing here changes the tool;
 * the results go back to the caller to apply.
 */
#include "engine/content/dig.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"

namespace tessera {

namespace {

// Beyond this many uses a dig wears at most one unit; capping keeps the arithmetic in range.
constexpr uint64_t MAX_USES = uint64_t{1} << 40;

int rating(const Groups& groups, std::string_view name) {
    auto it = groups.find(name);
    return it == groups.end() ? 0 : it->second;
}

// A count of zero or less becomes 0, which wear_for_uses reads as no wear. Otherwise 10 uses with
// a leveldiff of 2 give 90; the loop stops at the cap, so a large leveldiff cannot overflow.
uint64_t scaled_uses(int uses, int leveldiff) {
    if (uses <= 0) return 0;
    uint64_t n = static_cast<uint64_t>(uses);
    for (int i = 0; i < leveldiff && n < MAX_USES; ++i) n *= 3;
    return n < MAX_USES ? n : MAX_USES;
}

}  // namespace

uint32_t wear_for_uses(uint64_t uses, uint16_t initial_wear) {
    if (uses == 0) return 0;
    if (uses > MAX_USES) uses = MAX_USES;
    // Use k (from 0) ends at wear floor((k+1) * 65536 / uses); find the use we are in.
    const uint64_t w = initial_wear;
    // The + 1 and - 1 round so that next lands strictly above w, giving a wear of at least 1. With
    // 3 uses the wear goes 0, 21845, 43690, 65536.
    const uint64_t k = ((w + 1) * uses - 1) / 65536;
    const uint64_t next = (k + 1) * 65536 / uses;
    return static_cast<uint32_t>(next - w);
}

DigParams get_dig_params(const Groups& node_groups, const ToolCapabilities& caps,
                         uint16_t initial_wear) {
    DigParams best;
    const int level = rating(node_groups, "level");
    for (const auto& [group, cap] : caps.groupcaps) {
        int r = rating(node_groups, group);
        if (r == 0) continue;
        auto t = cap.times.find(r);
        if (t == cap.times.end()) continue;
        int leveldiff = cap.maxlevel - level;
        if (leveldiff < 0) continue;
        double time = t->second;
        // A maxlevel of 3 on a level 1 block halves the time; a leveldiff of 0 or 1 leaves it as
        // listed.
        if (leveldiff > 1) time /= leveldiff;
        if (best.diggable && time >= best.time) continue;
        best.diggable = true;
        best.time = time;
        best.wear = wear_for_uses(scaled_uses(cap.uses, leveldiff), initial_wear);
        best.main_group = group;
    }
    const int immediate = rating(node_groups, "dig_immediate");
    const double immediate_time = immediate == 2 ? 0.5 : immediate == 3 ? 0.0 : -1.0;
    // The comparison is strict: a capability that takes exactly 0.5 s at rating 2 stays chosen and
    // keeps its wear.
    if (immediate_time >= 0 && (!best.diggable || best.time > immediate_time)) {
        best.diggable = true;
        best.time = immediate_time;
        best.wear = 0;
        best.main_group = "dig_immediate";
    }
    return best;
}

HitParams get_hit_params(const Groups& armor_groups, const ToolCapabilities& caps,
                         double time_from_last_punch, uint16_t wear) {
    double scale = 1.0;
    if (caps.full_punch_interval > 0) {
        // A missing or nonsense interval counts as a punch at once.
        double t = std::isnan(time_from_last_punch) || time_from_last_punch < 0
                       ? 0.0
                       : time_from_last_punch;
        scale = std::min(1.0, t / caps.full_punch_interval);
    }
    double total = 0;
    for (const auto& [kind, damage] : caps.damage_groups) {
        auto armor = armor_groups.find(kind);
        if (armor == armor_groups.end()) continue;
        // 8 damage against a rating of 50, half an interval after the last punch, adds 8 * 0.5 *
        // 0.5 = 2.
        total += damage * (armor->second / 100.0) * scale;
    }
    HitParams hit;
    hit.hp = static_cast<int>(std::lround(total));
    if (hit.hp > 0 && caps.punch_attack_uses > 0)
        hit.wear = wear_for_uses(static_cast<uint64_t>(caps.punch_attack_uses), wear);
    return hit;
}

const ToolCapabilities& effective_tool_capabilities(const ItemStack& stack, const Registry& reg) {
    // Static because a reference to it is returned; a plain local would be gone before the caller
    // read it.
    static const ToolCapabilities none;
    const ItemDef* def = reg.find_item(stack.name());
    if (def && def->tool_capabilities) return *def->tool_capabilities;
    const ItemDef& hand = reg.hand();
    return hand.tool_capabilities ? *hand.tool_capabilities : none;
}

}  // namespace tessera
