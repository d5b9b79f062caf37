#pragma once
// The craft-materials package: wires on spools, strips, bars, chain links and hanging chains,
// brass, gears, a padlock, plastics, silicon, circuits, motors, heating elements, an energy
// crystal, oil extract and paraffin, terracotta, cement and concrete, with their recipes, and
// the older names of other packages mapped onto them. It offers no operations.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::vuviv_irozudedo {

class VuvivIrozudedo : public Package {
public:
    explicit VuvivIrozudedo(Game& game) : Package(game) {}
    void load() override;

    Translator S{"vuviv_irozudedo"};

private:
    void register_items();
    void register_recipes();
    void register_aliases();
};

}  // namespace tessera::vuviv_irozudedo
