#pragma once
// The `creative` package.
#include "game/package.h"

namespace tessera::creative {

class Creative : public Package {
public:
    explicit Creative(Game& game) : Package(game) {}
    void load() override;
};

}  // namespace tessera::creative
