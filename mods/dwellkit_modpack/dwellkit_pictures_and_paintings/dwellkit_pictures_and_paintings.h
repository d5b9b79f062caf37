#pragma once
// Pictures of the home-decoration family: two framed pictures, twenty decorative paintings and
// the blank canvas they are painted on, each painting by its own pattern of six dyes.
#include <array>
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_pictures_and_paintings {

// A painting's dyes: its top row, then its middle row, left to right (colour words of `dye:`).
using PaintingPattern = std::array<const char*, 6>;
constexpr int PAINTINGS = 20;
// Painting n (1..20) at index n - 1.
extern const std::array<PaintingPattern, PAINTINGS> painting_patterns;

class DwellkitPicturesAndPaintings : public Package {
public:
    explicit DwellkitPicturesAndPaintings(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_pictures_and_paintings"};

private:
    void register_frames();
    void register_paintings();
};

}  // namespace tessera::dwellkit_pictures_and_paintings
