#pragma once
// Fences of the home-decoration family: two metal railings in the fence draw style, and five
// panel fences standing along one face of their cell, each with a corner piece over two faces.
// Everything goes through the framework's registration, so a panel faces its placer.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_fences {

class DwellkitFences : public Package {
public:
    explicit DwellkitFences(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_fences"};
};

}  // namespace tessera::dwellkit_fences
