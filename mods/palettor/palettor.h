#pragma once
// The colour-palette package `palettor`: colour pieces keep a palette index in their
// orientation byte, dyes name the colours, and this package turns one into the other.
//
// The colour table. Five greys, then twelve hues in four shades and two saturations:
//   greys   white, light_grey, grey, dark_grey, black
//   hues    red, orange, yellow, lime, green, aqua, cyan, azure, blue, violet, magenta, pink
//   shades  light_<hue>, <hue>, medium_<hue>, dark_<hue> (bright is the bare hue)
//   s50     any hue shade followed by "_s50": the same at half saturation
// "brown" is another name of dark_orange. Every name is a dye item "palettor:" + name (craft
// item, group `dye`); the base dyes "dye:" + name count as the colour of that name.
//
// The palettes:
//   "extended"    the whole orientation byte (orientation mode "color"): 0 to 4 the greys in
//                 the order above, then 16 + 12 * row + hue, row 0 to 7 = light, light_s50,
//                 bright, bright_s50, medium, medium_s50, dark, dark_s50 (hue in the order
//                 above); the other indices name no dye. Image "palettor_palette_extended.png".
//   "wallmounted" 32 colours in the upper five bits (mode "colorwallmounted"), the wall side
//                 0 to 7 added: colour 0 to 4 the greys, then 5 + 3 * hue + shade for the nine
//                 hues red, orange, yellow, green, cyan, blue, violet, magenta, pink in the
//                 shades bright, medium, dark. Image "palettor_palette_colorwallmounted.png".
//   "split"       one block kind per hue, named kind + "_" + hue, and kind + "_grey" for the
//                 greys; eight colours in the upper three bits (mode "colorfacedir"), the
//                 facing added: the rows of the extended palette for a hue, the greys in
//                 their order for "_grey". Images "palettor_palette_" + hue + "s.png" and
//                 "palettor_palette_greys.png".
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::palettor {

// A colour's place in a palette.
struct PaletteIndex {
    int index = 0;    // the colour bits of the orientation byte
    std::string hue;  // "split": the variant kind's suffix ("grey" for the greys); else ""
    bool operator==(const PaletteIndex&) const = default;
};

// The colour of a dye name ("palettor:red", "dye:dark_green"; nothing for other names) in a
// palette, without a word to the log.
std::optional<PaletteIndex> lookup(std::string_view dye, std::string_view palette);

// Every colour name of the table, greys first, in index order of the extended palette.
const std::vector<std::string>& colour_names();
// The hues of the split palette, with "grey" last.
const std::vector<std::string>& split_hues();

// A colour recipe: the neutral piece with one dye gives the output in the dye's colour.
struct ColorCraft {
    std::string output;  // "": output_prefix + the dye's hue + output_suffix ("split")
    std::string output_prefix, output_suffix;
    std::string palette;  // "extended", "wallmounted" or "split"
    std::string type = "shapeless";
    std::string neutral_node;
    // Ingredients; "NEUTRAL_NODE" and "MAIN_DYE" stand for the neutral piece and the dye.
    std::vector<std::string> recipe;
};

class Palettor : public Package {
public:
    explicit Palettor(Game& game);
    void load() override;

    Translator S{"palettor"};

    // The colour of a dye in a palette; a name the palette does not know gives nothing and
    // one warning naming it.
    std::optional<PaletteIndex> getpaletteidx(const std::string& dye, const std::string& palette);

    // Block callbacks of colour pieces.
    // Construct: a block of the extended palette is marked "palette" = "ext", as the
    // conversions mark theirs (the place routine has already put the item's colour in).
    void on_construct(Pos pos);
    // Digs through the platform's dig routine; dropped pieces of the same palette carry the
    // block's colour in their stack metadata `palette_index`.
    bool on_dig(Pos pos, const Node& node, const ObjectRef& digger);
    // After-place: the wall side facing the placer (2 to 5), colour kept; reports nothing.
    bool fix_rotation(Pos pos, const ObjectRef& placer, ItemStack& stack, const PointedThing& pt);
    // Rotation tool: the next horizontal wall side, colour kept.
    RotateAnswer rotate_horizontal(Pos pos, const Node& node, const ObjectRef& user, int mode,
                                   int new_param2);

    // Registers the split palette's variants of `kind`: kind + "_" + hue for every hue and
    // "grey", each from a copy of `def` with its hue's palette, dropping `drop` ("" : itself).
    void generate_split_palette_nodes(const std::string& kind, const NodeDef& def,
                                      const std::string& drop);
    // One recipe per dye item the palette knows (base dyes included).
    void register_color_craft(const ColorCraft& craft);

private:
    std::set<std::pair<std::string, std::string>> warned_;
};

}  // namespace tessera::palettor
