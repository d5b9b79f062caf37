#pragma once
// The bedroom of the home-decoration family: palette-coloured beds (regular, lower bunk and
// king-size) that build their headboard, merge and stack through the framework's bed
// expansion, and nightstands with one or two drawers in two woods. Beds of the older kind,
// one block kind per colour, are converted once, on load.
#include <optional>
#include <string>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
struct Node;
}  // namespace tessera

namespace tessera::dwellkit_bedroom {

// What an older per-colour bed becomes.
struct BedConversion {
    std::string kind;    // the palette bed
    std::string colour;  // "dark_grey", without the "palettor:" prefix
};

class DwellkitBedroom : public Package {
public:
    explicit DwellkitBedroom(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_bedroom"};

    // "dwellkit:bed_darkgrey_extended" -> the lower bunk in dark_grey; nothing for other names.
    static std::optional<BedConversion> bed_conversion(const std::string& old_name);
    // The wall side an older bed's orientation byte (its facing) stands for.
    static int wall_side_of_old_facing(int param2);
    void convert_bed(Pos pos, const Node& old);

    // After a king-size bed is dug: a sneaking digger with room gets two plain beds for it.
    void split_kingsize(const Node& oldnode, const ObjectRef& digger);

private:
    void register_beds();
    void register_nightstands();
    void register_recipes();
    void register_conversion();
};

}  // namespace tessera::dwellkit_bedroom
