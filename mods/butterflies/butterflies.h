#pragma once
// The butterflies package: three butterflies that show in bright light and hide in the dark,
// scattered by map generation over grassland next to flowers.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::butterflies {

class Butterflies : public Package {
public:
    explicit Butterflies(Game& game) : Package(game) {}
    void load() override;

    Translator S{"butterflies"};
};

}  // namespace tessera::butterflies
