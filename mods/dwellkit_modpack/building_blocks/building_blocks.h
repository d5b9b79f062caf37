#pragma once
// Plain building materials of the home-decoration family: nine full blocks with their stairs
// and slabs, floor covers, chess-board tiling, a fireplace, granite, sticks, tar base and the
// tar knife. Its items are named "building_blocks:…" (it does not register through the
// framework); other pieces of the family take them in their recipes.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::building_blocks {

class BuildingBlocks : public Package {
public:
    explicit BuildingBlocks(Game& game) : Package(game) {}
    // Aliases and granite, the full blocks with their shapes, the thin pieces, the items, the
    // recipes; fuel last, so that the stairs of hardwood and tar do not burn.
    void load() override;

    Translator S{"building_blocks"};

private:
    void register_aliases();
    void register_full_blocks();
    void register_thin_pieces();
    void register_items();
    void register_recipes();
};

}  // namespace tessera::building_blocks
