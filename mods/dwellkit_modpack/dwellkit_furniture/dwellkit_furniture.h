#pragma once
// Furniture of the home-decoration family: three tables, the open-frame bookshelf and the wall
// shelf. The package also holds the recipes of the medieval pieces, of the wall torch and of
// the table and standing lamps (their kinds belong to the lighting package, which gives the
// lamps' older names to its level-0 lamps), and the bathroom fixtures' recipes a second time.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_furniture {

class DwellkitFurniture : public Package {
public:
    explicit DwellkitFurniture(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_furniture"};

private:
    void register_pieces();
    void register_recipes();
    void register_lamp_recipes();
    void register_bathroom_recipes();
    void register_aliases();
};

}  // namespace tessera::dwellkit_furniture
