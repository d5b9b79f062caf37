#pragma once
// Periodic block actions of the world (lava cooling, cactus and papyrus growth, grass cover,
// moss), two helpers that block kinds use in their callbacks, and the light rules of growth.
// Part of the `default` table (see default.h).
#include <functional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera {
class ObjectRef;
class Server;
}

namespace tessera::default_ {

struct WorldRules {
    // The periodic actions look these three up at every run, so replacing one changes the rule.
    // Lava source -> obsidian, anything else -> stone, with the cooling sound.
    std::function<void(Pos pos, const Node& node)> cool_lava;
    // true when a block was added on top of the column.
    std::function<bool(Pos pos, const Node& node)> grow_cactus;
    std::function<bool(Pos pos, const Node& node)> grow_papyrus;

    // After-dig helper of columns (papyrus): digs the block above when it is of the same kind,
    // through the engine's dig routine as the same digger, so the whole column goes bottom-up.
    // Without a digger it does nothing.
    std::function<void(Pos pos, const Node& node, const ObjectRef& digger)> dig_up;
    // Appends every non-empty stack of the block inventory's list `inventory` at `pos` to
    // `drops`, in slot order.
    std::function<void(Pos pos, const std::string& inventory, std::vector<ItemStack>& drops)>
        get_inventory_drops;
};

// Whether the cell holds at least `min_light` at the current time of day; a cell that is not
// loaded never does.
bool lit_enough(Server& s, Pos pos, int min_light);

// Block-timer body of picked fruit: a lit enough cell becomes `grown`, a darker one restarts
// its timer for `retry` seconds. Always false, so the timer never repeats on its own.
bool regrow_when_lit(Server& s, Pos pos, int min_light, double retry, const std::string& grown);

}  // namespace tessera::default_
