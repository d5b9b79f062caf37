#pragma once
// The foyer of the home-decoration family: a coat rack for the wall, a coat tree two cells high
// and three welcome mats. Plain pieces without state.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_foyer {

class DwellkitFoyer : public Package {
public:
    explicit DwellkitFoyer(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_foyer"};

private:
    void register_pieces();
    void register_recipes();
};

}  // namespace tessera::dwellkit_foyer
