#pragma once
// The `pockui` package.
#include "game/package.h"

namespace tessera::pockui {

class Pockui : public Package {
public:
    explicit Pockui(Game& game) : Package(game) {}
    void load() override;
};

}  // namespace tessera::pockui
