#pragma once
// The bathroom of the home-decoration family: recolourable wall tiles, the toilet, the
// medicine cabinet with six slots, the sink, taps and shower head whose water streams run
// while something catches the water, the shower tray, two bathtubs and the smaller pieces.
// Tiles laid before they took their colour from a palette are converted once, on load.
#include <optional>
#include <string>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_bathroom {

// What an older tile kind becomes.
struct TileConversion {
    std::string kind;  // the palette tile
    std::string dye;   // its colour word, without the "palettor:" prefix
};

class DwellkitBathroom : public Package {
public:
    explicit DwellkitBathroom(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_bathroom"};

    // "dwellkit:tiles_4" -> the medium tile in black; nothing for a name of no older tile.
    static std::optional<TileConversion> tile_conversion(const std::string& old_name);
    // Sets the cell to the palette tile in its colour and marks it with "dye" and "palette".
    void convert_tile(Pos pos, const std::string& old_name);

private:
    void register_tiles();
    void register_pieces();
    void register_cabinet_and_toilet();
    void register_water_fixtures();
    void register_recipes();
    void register_aliases();
    void register_conversion();
};

}  // namespace tessera::dwellkit_bathroom
