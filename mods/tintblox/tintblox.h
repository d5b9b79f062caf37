#pragma once
// The coloured blocks: for each of 15 colours a tinted stone brick, glass and planks, crafted
// from two plain blocks and a dye, with stair shapes of the bricks and planks.
#include <string>
#include <vector>

#include "engine/host/package.h"

namespace tessera::tintblox {

struct TintColour {
    std::string name;  // "dark_green": also the dye "dye:dark_green"
    std::string word;  // "Dark Green"
    std::string code;  // "#rrggbbaa": the alpha sets how strongly the tint covers the texture
};

class Tintblox : public Package {
public:
    explicit Tintblox(Game& game);
    void load() override;

    // In registration order.
    const std::vector<TintColour> colours;

private:
    void register_colour(const TintColour& c);
};

}  // namespace tessera::tintblox
