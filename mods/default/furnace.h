#pragma once
// The furnace: "default:furnace" and its burning twin "default:furnace_active", driven by a
// one-second block timer that settles all the time passed since its previous run (however
// long the furnace's area was away) using the registry's cooking and fuel recipes.
// Part of the `default` table (see default.h).
#include <functional>
#include <string>

namespace tessera::default_ {

struct Furnace {
    // The screen of a burning furnace, its flame and arrow filled to the two whole percentages.
    std::function<std::string(int fuel_percent, int item_percent)> get_furnace_active_uidesc;
    // The screen of a cold furnace.
    std::function<std::string()> get_furnace_inactive_uidesc;
};

}  // namespace tessera::default_
