#pragma once
// The extra-blocks package: bricks, ice, snow, cobbles, glasses, papyrus and flint blocks,
// gravel dirt, goldwood (a wood that is no fuel), and the stairs, walls, fence, panes, doors,
// trapdoors, gate and ladders derived from them. It offers nothing to other packages.
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
struct NodeDef;
}

namespace tessera::vyl_plus {

class VylPlus : public Package {
public:
    explicit VylPlus(Game& game) : Package(game) {}
    // The twelve steps in order; the shapes of steps 5 and 6 read back the block kinds of
    // steps 1 to 4, and the stairs take goldwood's fuel value after its withdrawal.
    void load() override;

    Translator S{"vyl_plus"};

private:
    void register_blocks();        // steps 1 to 4
    void register_stairs();        // step 5
    void register_walls_fences();  // step 6
    void register_panes();         // step 7
    void register_doors();         // step 8
    void register_ladders();       // step 9
    void register_aliases();       // step 12

    // A block kind that steps 5 and 6 read back; the load stops naming it when it is absent.
    const NodeDef& material(const std::string& name) const;
};

}  // namespace tessera::vyl_plus
