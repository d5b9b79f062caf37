#pragma once
// Medieval pieces of the home-decoration family: bars, bars in an L and chains on the wall,
// all of dark metal. Their recipes are the furniture package's.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_furniture_medieval {

class DwellkitFurnitureMedieval : public Package {
public:
    explicit DwellkitFurnitureMedieval(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_furniture_medieval"};
};

}  // namespace tessera::dwellkit_furniture_medieval
