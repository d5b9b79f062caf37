#pragma once
// The vessels package: three empty vessels, the shelf that holds only vessels, glass
// fragments and their recipes.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::vessels {

class Vessels : public Package {
public:
    explicit Vessels(Game& game) : Package(game) {}
    void load() override;

    Translator S{"vessels"};
};

}  // namespace tessera::vessels
