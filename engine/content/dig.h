#pragma once
// Dig and hit computation from tool capabilities and group ratings.
//
// Digging: a dig capability applies to a block when the block has its group with a rating r
// that has a time, and the capability's maxlevel reaches the block's "level" group. With
// leveldiff = maxlevel - level, the time is times[r] / max(1, leveldiff) and the tool lasts
// uses * 3^leveldiff digs; the fastest capability wins (the first one on a tie). The group
// "dig_immediate" digs any block with any item: rating 2 in 0.5 s, rating 3 at once, without
// wear, unless a capability is faster.
//
// Wear is spread so that a tool of N uses breaks after exactly N digs: the wear of each dig
// depends on the wear already taken. The wear is the tool's only state, so each use adds at
// least 1 and no tool lasts more than 65536 uses.
//
// Hitting: damage is the sum over the tool's damage kinds of damage * armour rating / 100,
// scaled by the fraction of the full punch interval that has passed since the last punch (at
// most 1), rounded to the nearest whole number. A kind the target has no rating for does no
// damage. Only a hit that does damage wears the tool (by punch_attack_uses, as for digs).
#include <cstdint>

#include "engine/content/definitions.h"

namespace tessera {

class Registry;

DigParams get_dig_params(const Groups& node_groups, const ToolCapabilities& caps,
                         uint16_t initial_wear = 0);

HitParams get_hit_params(const Groups& armor_groups, const ToolCapabilities& caps,
                         double time_from_last_punch, uint16_t wear = 0);

// The wear one use adds to a tool that lasts `uses` uses (0: never wears) and already carries
// `initial_wear`; the sum over `uses` uses from no wear is exactly 65536 (uses up to 65536).
uint32_t wear_for_uses(uint64_t uses, uint16_t initial_wear);

// The capabilities that act when `stack` is wielded: the item's own, else the hand's, else
// none at all (an empty record).
const ToolCapabilities& effective_tool_capabilities(const ItemStack& stack, const Registry& reg);

}  // namespace tessera
