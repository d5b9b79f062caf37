#pragma once
// Three-dimensional looks for block kinds of other packages: the bookshelf, the vessel shelf
// and vessels, the first pair of the wooden and steel doors' states and both trapdoors. Only
// the look changes; storage, callbacks, groups and drops stay as their packages made them.
#include "engine/host/package.h"

namespace tessera::dwellkit_3d_extras {

class Dwellkit3dExtras : public Package {
public:
    explicit Dwellkit3dExtras(Game& game) : Package(game) {}
    void load() override;
};

}  // namespace tessera::dwellkit_3d_extras
