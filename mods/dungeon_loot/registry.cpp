/*
 * Keeps the list of loot entries and picks out those that suit a given chest. The base table goes
 * through the same check as entries registered from elsewhere, so every entry that registration
 * appends has a name and ranges that run forwards. Entries stay in the order they arrived, and the
 * selection by height and room type preserves that order. Selection leaves chance and count alone:
 * it says what may be in a chest, not what will be.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/server/server.h"
#include "mods/dungeon_loot/dungeon_loot.h"

namespace tessera::dungeon_loot {

namespace {

// The world's upper and lower ends, for height ranges open on one side.
constexpr int TOP = 32768;
constexpr int BOTTOM = -32768;

using Types = std::vector<std::string>;

// name                       chance  count      y                types
const LootDef kBaseLoot[] = {
    {"default:stick",          0.6,   Range{3, 6},  {},                      {}},
    {"default:flint",          0.4,   Range{1, 3},  {},                      {}},
    {"default:diamond",        0.2,   Range{1, 3},  {},                      {}},
    {"default:apple",          0.4,   Range{1, 4},  {},                      {}},
    {"default:cactus",         0.4,   Range{1, 4},  {},                      Types{"sandstone", "desert"}},
    {"default:coal_lump",      0.9,   Range{1, 12}, {},                      {}},
    {"default:gold_ingot",     0.5,   {},           {},                      {}},
    {"default:steel_ingot",    0.4,   Range{1, 6},  {},                      {}},
    {"default:mese_crystal",   0.1,   Range{2, 3},  {},                      {}},
    {"default:sword_wood",     0.6,   {},           {},                      {}},
    {"default:pick_stone",     0.3,   {},           {},                      {}},
    {"default:axe_diamond",    0.05,  {},           {},                      {}},
    {"default:sand",           0.8,   Range{4, 32}, Range{-64, TOP},         Types{"normal"}},
    {"default:desert_sand",    0.8,   Range{4, 32}, Range{-64, TOP},         Types{"sandstone"}},
    {"default:desert_cobble",  0.8,   Range{4, 32}, {},                      Types{"desert"}},
    {"default:snow",           0.8,   Range{8, 64}, Range{-64, TOP},         Types{"ice"}},
    {"default:dirt",           0.6,   Range{2, 16}, Range{-64, TOP},         Types{"normal", "sandstone", "desert"}},
    {"default:obsidian",       0.25,  Range{1, 3},  Range{BOTTOM, -512},     {}},
    {"default:mese",           0.15,  {},           Range{BOTTOM, -512},     {}},
};

// Why an entry cannot be used, or "" when it can.
std::string fault_of(const LootDef& def) {
    if (def.name.empty()) return "it has no item name";
    // The first fault found is the one reported: a count from -1 down to -5 is refused as
    // reversed, not as negative.
    if (def.count && def.count->min > def.count->max)
        return "its count runs from " + std::to_string(def.count->min) + " down to " +
               std::to_string(def.count->max);
    // With min known to be at most max here, testing min alone rules out a negative max too.
    if (def.count && def.count->min < 0) return "its count starts below 0";
    if (def.y && def.y->min > def.y->max)
        return "its heights run from " + std::to_string(def.y->min) + " down to " +
               std::to_string(def.y->max);
    return {};
}

}  // namespace

void DungeonLoot::load() {
    for (const LootDef& def : kBaseLoot) register_(def);
}

void DungeonLoot::register_(LootDef def) {
    const std::string fault = fault_of(def);
    if (!fault.empty()) {
        // A reversed range would break the count draw at generation, far from its cause.
        server().log().warning("[dungeon_loot] Loot entry \"" + def.name + "\"" +
                               " of " + package_label(server().registry().current_package()) +
                               " refused: " + fault);
        // Nothing is appended and nothing is thrown, so the entries after a refused one in a list
        // are still registered.
        return;
    }
    registered_loot.push_back(std::move(def));
}

void DungeonLoot::register_(const std::vector<LootDef>& defs) {
    for (const LootDef& def : defs) register_(def);
}

std::vector<LootDef> DungeonLoot::_internal_get_loot(int y, std::string_view type) const {
    std::vector<LootDef> offered;
    for (const LootDef& def : registered_loot) {
        // Both ends count as inside: sand with heights from -64 is kept at y -64 and dropped at y
        // -65.
        if (def.y && (y < def.y->min || y > def.y->max)) continue;
        // An absent list fits every type, but a list that is present and empty fits none, since
        // the search then finds nothing.
        if (def.types && std::find(def.types->begin(), def.types->end(), type) == def.types->end())
            continue;
        // Copied, so the result stays valid if the registry changes afterwards.
        offered.push_back(def);
    }
    return offered;
}

}  // namespace tessera::dungeon_loot
