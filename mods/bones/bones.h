#pragma once
// The bones package: a dying player's belongings go into a bones block at the place of death
// (owned by the dead player for a while, then open to everyone), or drop loose, or stay with
// the player, as `bones_mode` says at that death.
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class ItemStack;
}  // namespace tessera

namespace tessera::bones {

class Bones : public Package {
public:
    static constexpr const char* NODE = "bones:bones";
    static constexpr int SLOTS = 32;
    static constexpr double TIMER_INTERVAL = 10;

    explicit Bones(Game& game) : Package(game) {}
    void load() override;

    // The player's lists a death moves into the bones, in this order; another package may
    // append names.
    std::vector<std::string> player_inventory_lists{"main", "craft"};

    // Whether the player may use these bones: no owner, the owner, or protection_bypass.
    bool is_owner(Pos pos, const std::string& name) const;
    // Whether bones may take the cell where `name` died.
    bool may_replace(Pos pos, const std::string& name) const;
    // A dropped item with the whole stack at the cell, thrown up and a little aside.
    void drop(Pos pos, const ItemStack& stack) const;
    std::string bones_uidesc(Pos pos) const;

    // Read once while loading.
    int64_t share_bones_time = 1200;
    int64_t share_bones_time_early = 300;

    Translator S{"bones"};

private:
    void register_node();
    void on_die(const ObjectRef& player);
    void place_bones(const ObjectRef& player, Pos at);
    // The bones item to the player's main list, else loose at the cell; the block goes.
    void give_bones_and_remove(Pos pos, const ObjectRef& player) const;
    void punch(Pos pos, const ObjectRef& puncher);
    bool share_tick(Pos pos, double elapsed);
};

}  // namespace tessera::bones
