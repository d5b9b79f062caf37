#pragma once
// Fence and fence-rail registration.
// Part of the `default` table (see default.h).
#include <functional>
#include <optional>
#include <string>

#include "engine/content/definitions.h"

namespace tessera::default_ {

// A fence or rail definition: the block kind to register plus the two fields only the
// registration reads. A block-kind field still at its NodeDef default counts as not given
// and gets the fence default; any other value the caller set wins.
struct FenceDef : NodeDef {
    std::optional<std::string> texture;   // the material's image: faces and inventory image
    std::optional<std::string> material;  // recipe ingredient: item name or "group:x"
};

struct Fences {
    // Both register the recipe and the block kind `name`. They change the caller's
    // definition in place (defaults filled, group `fence` forced to 1, `texture` and
    // `material` removed) and register it.
    std::function<void(const std::string& name, FenceDef& def)> register_fence;
    std::function<void(const std::string& name, FenceDef& def)> register_fence_rail;
    // The setting `enable_fence_tall`, read once while loading: collision tops 3/8 higher.
    bool fence_tall = false;
};

}  // namespace tessera::default_
