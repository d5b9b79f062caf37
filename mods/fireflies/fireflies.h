#pragma once
// The fireflies package: fireflies that show in the dark, the bug net that catches them and
// the butterflies, and the firefly bottle that glows and lets its firefly out again.
#include <functional>
#include <optional>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
struct PointedThing;
}  // namespace tessera

namespace tessera::fireflies {

class Fireflies : public Package {
public:
    explicit Fireflies(Game& game);
    void load() override;

    // The bug net's use: a result replaces the held net.
    std::function<std::optional<ItemStack>(ItemStack net, const ObjectRef& user,
                                           const PointedThing&)>
        bug_net_use;
    // A right-click on the bottle at `pos`: lets the firefly out above it.
    std::function<void(Pos pos, const ObjectRef& clicker)> release_firefly;

    Translator S{"fireflies"};
};

}  // namespace tessera::fireflies
