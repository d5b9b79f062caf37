#pragma once
// Clocks of the home-decoration family, all for looks (none follows the time of day): two
// analog wall clocks, a digital and an alarm clock, and a grandfather clock two cells high.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_clocks {

class DwellkitClocks : public Package {
public:
    explicit DwellkitClocks(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_clocks"};

private:
    void register_recipes();
};

}  // namespace tessera::dwellkit_clocks
