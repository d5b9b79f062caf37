#pragma once
// The `gaugeplate` package: the condition of the worn armour as a percentage on the display bar
// "armor". It reads the armour state of `plated` and nothing else, and draws only while damage
// is on.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/string_hash.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera::gaugeplate {

class Gaugeplate : public Package {
public:
    explicit Gaugeplate(Game& game) : Package(game) {}
    void load() override;

    // The percentage of a wear sum over `items` worn pieces, 0..100.
    static double percentage(double ges_state, double items);
    // The shown value: the percentage rounded, halves upwards.
    static int shown(double percent);

    // false without the armour state of the player; otherwise computes and stores it.
    bool get_armor(const ObjectRef& player);
    void set_armor(const std::string& player_name, double ges_state, double items);

    bool autohide = true;
    double tick = 0.1;
    // Last percentage per player, kept after leaving. Hashed, as the refresh reads every
    // player's ten times a second.
    std::unordered_map<std::string, double, StringHash, std::equal_to<>> armor;
    std::unordered_map<std::string, bool, StringHash, std::equal_to<>> player_active;

private:
    bool hide_test(const std::string& name) const;
    // `shown_hidden`: the bar is hidden now, so hiding it again would change nothing.
    void refresh(const ObjectRef& player, const std::string& name, bool shown_hidden);
    void on_join(const ObjectRef& player);
    void on_step(double dtime);
    bool damage_on() const;
    double timer_ = 0, timer4_ = 0;
};

}  // namespace tessera::gaugeplate
