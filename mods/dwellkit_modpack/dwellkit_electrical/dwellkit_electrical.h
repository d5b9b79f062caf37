#pragma once
// Electrical pieces of the home-decoration family: a power outlet, a light switch in its off and
// on kinds, and a doorbell that rings for anybody. The switch's toggle is published for a wire
// network; without one nothing here calls it, and a right-click on a switch does nothing.
#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera::dwellkit_electrical {

class DwellkitElectrical : public Package {
public:
    explicit DwellkitElectrical(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_electrical"};

    // Swaps a switch block ending in "_on" or "_off" for its other kind, keeping its orientation
    // byte and metadata. False, changing nothing, without a clicker, on a cell protected against
    // the clicker (the violation is recorded) and for a name without "_o" in its last five
    // characters.
    bool toggle_switch(Pos pos, const Node& node, const ObjectRef& clicker, const ItemStack& held,
                       const PointedThing& pointed);

private:
    void register_recipes();
};

}  // namespace tessera::dwellkit_electrical
