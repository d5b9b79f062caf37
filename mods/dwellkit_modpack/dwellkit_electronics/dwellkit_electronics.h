#pragma once
// Home electronics of the home-decoration family: large and small speakers (the large one opens
// and closes its front on a right-click), a stereo receiver, a projection screen, a small
// television that is always on, a DVD and VCR and a telephone, with the craft items they take.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_electronics {

class DwellkitElectronics : public Package {
public:
    explicit DwellkitElectronics(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_electronics"};

private:
    void register_pieces();
    void register_speakers();
    void register_items_and_recipes();
};

}  // namespace tessera::dwellkit_electronics
