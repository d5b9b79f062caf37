#pragma once
// The fireflies package: fireflies that show in the dark, the bug net that catches them and
// the butterflies, and the firefly bottle that glows and lets its firefly out again.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::fireflies {

class Fireflies : public Package {
public:
    explicit Fireflies(Game& game) : Package(game) {}
    void load() override;

    Translator S{"fireflies"};
};

}  // namespace tessera::fireflies
