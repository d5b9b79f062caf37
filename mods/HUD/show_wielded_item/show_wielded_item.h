#pragma once
// The `show_wielded_item` package: above the display bars, the name of the item a player has
// just taken in hand, cleared again after three seconds.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/string_hash.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class ItemStack;
}  // namespace tessera

namespace tessera::show_wielded_item {

class ShowWieldedItem : public Package {
public:
    // The label is cleared once more than this has passed since the last change.
    static constexpr double SHOW_SECONDS = 3;

    explicit ShowWieldedItem(Game& game) : Package(game) {}
    void load() override;

    // The label's pixel offset from the bottom edge (negative: upwards), as worked out at join.
    double label_height() const;
    // What the label shows for a stack: its metadata's description, else its definition's,
    // else its name; the first line only.
    std::string description_of(const ItemStack& stack) const;

    struct PlayerLabel {
        std::optional<int> hud_id;
        std::string wielded_item;
        int wield_index = 0;          // hotbar slot, from 1
        std::optional<double> dtime;  // since the last change; none before the first
    };
    // null for a player who is not in.
    const PlayerLabel* label_of(std::string_view player) const;

private:
    void on_join(const ObjectRef& player);
    void step(double dtime);

    // Hashed: the step reaches every player's label in every step.
    std::unordered_map<std::string, PlayerLabel, StringHash, std::equal_to<>> labels_;
};

}  // namespace tessera::show_wielded_item
