#pragma once
// The laundry of the home-decoration family, all for show: a washing machine, a tumble dryer
// and an ironing board two cells wide.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_laundry {

class DwellkitLaundry : public Package {
public:
    explicit DwellkitLaundry(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_laundry"};
};

}  // namespace tessera::dwellkit_laundry
