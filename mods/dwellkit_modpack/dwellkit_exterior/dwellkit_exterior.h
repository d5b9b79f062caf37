#pragma once
// Outdoor pieces of the home-decoration family: the barbecue, doghouse and well standing two
// cells high, the garden stone path, four garden lattices, shrubs in three colours, a swing
// hung on ropes from a ceiling, and the empty bucket filling at the well.
#include <map>
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::dwellkit_exterior {

class DwellkitExterior : public Package {
public:
    explicit DwellkitExterior(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_exterior"};

    // Colour word -> its translated name, for the shrubs.
    std::map<std::string, std::string> shrub_colors;

    // The swing's place callback: ropes from the pointed ceiling down to just above the first
    // obstacle (at most four cells), the swing in the lowest of them.
    ItemStack hang_swing(ItemStack stack, const ObjectRef& placer, const PointedThing& pt);
    // The swing's after-dig callback: the unbroken ropes above it go, at most five.
    void take_down_ropes(Pos swing);

private:
    void register_pieces();
    void register_swing();
    void register_shrubs();
    void register_recipes();
    void register_aliases();
    // Wraps the empty bucket's use so that it fills at the well.
    void install_well_bucket();
};

}  // namespace tessera::dwellkit_exterior
