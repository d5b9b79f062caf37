#pragma once
// Windows and what hangs at them: two windows, blinds, curtains that open and close and take a
// colour, curtain rods, a flower box, stained glass and a wooden shutter that takes a colour.
// Older worlds kept a block kind per shutter and curtain colour; two run-once load-time actions
// turn those cells into the coloured kinds and note the dye in the cell's metadata.
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_windows_and_treatments {

class DwellkitWindowsAndTreatments : public Package {
public:
    explicit DwellkitWindowsAndTreatments(Game& game);
    void load() override;

    Translator S{"dwellkit_windows_and_treatments"};

    // The older colour kinds, no longer registered.
    std::vector<std::string> old_shutter_nodes;
    std::vector<std::string> old_static_curtain_nodes;

    // The load-time conversions of one old cell; a colour the palette does not know leaves
    // the cell as it is (the palette logs the colour once).
    void convert_shutter(Pos pos, const Node& node);
    void convert_curtain(Pos pos, const Node& node);

private:
    void register_windows();
    void register_curtains();
    void register_shutters();
    void register_recipes();
    void register_conversions();
    // Sets the converted kind with the dye's palette colour added to `wall_side`.
    void set_converted(Pos pos, const std::string& kind, const std::string& dye_key, int wall_side);
};

}  // namespace tessera::dwellkit_windows_and_treatments
