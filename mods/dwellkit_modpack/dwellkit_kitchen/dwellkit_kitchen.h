#pragma once
// The kitchen of the home-decoration family: two refrigerators (two cells high, 50 slots),
// kitchen cabinets with counter tops, a half-height wall cabinet and an under-sink cabinet (all
// lockable), dishwashers, two ovens and a microwave that cook, a faucet that runs water while a
// sink is below it, copper pans and paper towels.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_kitchen {

class DwellkitKitchen : public Package {
public:
    explicit DwellkitKitchen(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_kitchen"};

private:
    void register_refrigerators();
    void register_dishwashers();
    void register_cabinets();
    void register_sink_and_faucet();
    void register_small_pieces();
    void register_cookers();
    void register_recipes();
    void register_aliases();
};

}  // namespace tessera::dwellkit_kitchen
