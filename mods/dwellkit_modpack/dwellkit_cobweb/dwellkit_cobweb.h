#pragma once
// A decorative cobweb that takes its shape from the walls around it once it is placed: across
// a corner, between two opposite walls, flat against one wall, or hanging free. All four
// shapes hold back what moves through them like a thick liquid and dig into the corner item.
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_cobweb {

class DwellkitCobweb : public Package {
public:
    explicit DwellkitCobweb(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_cobweb"};

    // Sets the cell to the shape and orientation its four horizontal neighbours call for.
    void rotate(Pos pos);
};

}  // namespace tessera::dwellkit_cobweb
