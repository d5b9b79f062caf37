#pragma once
// The wool package: one wool block per colour of the dye list, and the recipe that recolours
// any wool with a dye.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::wool {

class Wool : public Package {
public:
    explicit Wool(Game& game) : Package(game) {}
    void load() override;

    Translator S{"wool"};
};

}  // namespace tessera::wool
