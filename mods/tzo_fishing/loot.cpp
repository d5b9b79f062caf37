// The catch tables and the loot functions.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/server/server.h"
#include "mods/tzo_fishing/tzo_fishing.h"

namespace tessera::tzo_fishing {

namespace {

// Worn rods, bows and picks come out of the water nearly used up.
constexpr Range JUNK_ROD_WEAR{6554, 65535};
// Higher wear means more used, up to 65535. 49144 is about three quarters of that and 6554 about a
// tenth, so a junk rod's wear varies far more than a treasure's.
constexpr Range TREASURE_WEAR{49144, 65535};

// These weights add up to 100 and so read as percentages. get_loot does not need that: it sums
// whatever it is given.
LootDef fish_table() {
    // item                          weight
    return {{{"tzo_fishing:fish_raw", 60},
             {"tzo_fishing:salmon_raw", 25},
             {"tzo_fishing:clownfish_raw", 2},
             {"tzo_fishing:pufferfish_raw", 13}}};
}

// The weights sum to 79, so a rod comes up 2 times in 79.
LootDef junk_table() {
    // item                        weight  amount        wear
    return {{{"mobs_zq:bowl", 10},
             {TzoFishing::ROD, 2, std::nullopt, JUNK_ROD_WEAR},
             {"mobs:leather", 10},
             {"mobs_zq:rotten_flesh", 10},
             {"default:stick", 9},
             {"farming:string", 4},
             {"default:sand_with_kelp", 2},
             {"default:clay", 2},
             {"mobs_zq:bone", 10},
             {"tzo_bows:arrow", 10},
             {"flowers:waterlily", 10}}};
}

LootDef treasure_table() {
    // item                  weight  amount        wear
    return {{{"tzo_bows:bow", 1, std::nullopt, TREASURE_WEAR},
             {TzoFishing::ROD, 1, std::nullopt, TREASURE_WEAR},
             {"mobs_zq:totem", 1},
             {"default:diamond", 1},
             {"default:pick_diamond", 1, std::nullopt, TREASURE_WEAR}}};
}

// A missing range is accepted, as is one with equal ends.
bool reversed(const std::optional<Range>& r) {
    return r && r->min > r->max;
}

}  // namespace

TzoFishing::TzoFishing(Game& game)
    : Package(game),
      fish_loot(fish_table()),
      junk_loot(junk_table()),
      treasure_loot(treasure_table()) {}

std::vector<std::string> TzoFishing::get_loot(const LootDef& def, RandomGenerator& rng) {
    int total = 0;
    for (const LootItem& item : def.items) total += item.weight;
    std::vector<std::string> out;
    // An empty table or a backward range yields nothing rather than a draw from no range.
    if (total <= 0 || def.stacks_min > def.stacks_max) {
        server().log().error(LOOT_ERROR);
        return out;
    }
    const int stacks = rng.next(def.stacks_min, def.stacks_max);
    for (int i = 0; i < stacks; ++i) {
        // r falls on one of `total` equal shares and the running sum finds its owner. In the fish
        // table r = 86 passes 60 and 85 and stops at 87, the clownfish.
        const int r = rng.next(1, total);
        const LootItem* chosen = nullptr;
        int sum = 0;
        for (const LootItem& item : def.items) {
            sum += item.weight;
            if (sum >= r) {
                chosen = &item;
                break;
            }
        }
        // A bad entry costs just this stack; the loop goes on to the next.
        if (!chosen || reversed(chosen->amount) || reversed(chosen->wear)) {
            server().log().error(LOOT_ERROR);
            continue;
        }
        std::string stack = chosen->itemstring;
        if (chosen->amount)
            stack += " " + std::to_string(rng.next(chosen->amount->min, chosen->amount->max));
        if (chosen->wear) {
            // Wear is drawn in tens: 6554 to 65535 becomes 655 to 6553, and so 6550 to 65530.
            const int wear = rng.next(chosen->wear->min / 10, chosen->wear->max / 10) * 10;
            // The text reads name, count, wear, so without the 1 the wear would be taken for the
            // count.
            if (!chosen->amount) stack += " 1";
            stack += " " + std::to_string(wear);
        }
        out.push_back(std::move(stack));
    }
    return out;
}

std::vector<std::string> TzoFishing::get_multi_loot(const std::vector<LootDef>& defs,
                                                    RandomGenerator& rng) {
    std::vector<std::string> out;
    for (const LootDef& def : defs) {
        // The tables share one generator, so reordering `defs` changes the draws as well as the
        // order of the results.
        std::vector<std::string> part = get_loot(def, rng);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void TzoFishing::fill_inventory(Inventory& inv, const std::string& listname,
                                const std::vector<ItemStack>& items) {
    RandomGenerator& rng = server().random();
    const Registry& reg = server().registry();
    const size_t size = inv.get_size(listname);
    std::vector<size_t> free_slots(size);
    for (size_t i = 0; i < size; ++i) free_slots[i] = i;
    std::vector<size_t> order;
    // Draws slots without replacement until none is left, giving a random order of the whole list.
    // A list of size 0 skips the loop and with it a draw from 0 to -1.
    while (!free_slots.empty()) {
        const size_t pick =
            static_cast<size_t>(rng.next(0, static_cast<int>(free_slots.size()) - 1));
        order.push_back(free_slots[pick]);
        free_slots.erase(free_slots.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    std::vector<ItemStack> remainders;
    // One item goes to each slot, so items beyond the list's size are not placed. What a slot
    // cannot take comes back as a remainder.
    for (size_t i = 0; i < std::min(items.size(), size); ++i) {
        ItemStack slot = inv.get_stack(listname, order[i]);
        ItemStack left = slot.add_item(items[i], reg);
        inv.set_stack(listname, order[i], slot);
        if (!left.empty()) remainders.push_back(std::move(left));
    }
    // Runs after the first pass, so remainders do not fill slots still waiting for their own item.
    for (size_t i = 0; i < std::min(remainders.size(), size); ++i)
        inv.add_item(listname, remainders[i]);
}

}  // namespace tessera::tzo_fishing
