#pragma once
// The dye package: the game's fifteen colours as the shared list `dyes`, one dye item per
// colour, dyes from flowers, coal and blueberries, and the two-dye mixes.
#include <string>
#include <vector>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dye {

struct DyeColour {
    std::string name;  // "dark_grey": the item "dye:dark_grey", the rating "color_dark_grey"
    std::string word;  // "Dark Grey": the description "Dark Grey Dye"
};

class Dye : public Package {
public:
    explicit Dye(Game& game);
    void load() override;

    // In the order every package registers its coloured items.
    std::vector<DyeColour> dyes;

    Translator S{"dye"};
};

}  // namespace tessera::dye
