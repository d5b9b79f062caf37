// The game both item_drop test files start: the base package and item_drop on an empty map.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_game.h"

namespace tessera::item_drop {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline TestGameOptions options(Settings settings = {}) {
    TestGameOptions o;
    o.packages = {"default", "item_drop"};
    o.mg_name = "singlenode";
    o.settings = std::move(settings);
    return o;
}

}  // namespace tessera::item_drop
