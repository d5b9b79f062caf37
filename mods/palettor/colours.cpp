// The colour table, its three palettes and the dye items that name its colours.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/palettor/palettor.h"

namespace tessera::palettor {

namespace {

// The position here is the grey's number in the palettes, so a new order would recolour pieces
// already placed.
constexpr std::array<const char*, 5> GREYS = {"white", "light_grey", "grey", "dark_grey",
                                               "black"};
// The position is the hue's offset within a row of the extended palette; like the greys, it must
// stay put.
constexpr std::array<const char*, 12> HUES = {"red",  "orange", "yellow", "lime",
                                              "green", "aqua",  "cyan",   "azure",
                                              "blue",  "violet", "magenta", "pink"};
// light, bright, medium, dark
constexpr std::array<const char*, 4> SHADES = {"light_", "", "medium_", "dark_"};
// Position of the bare hue in SHADES; the wall-side palette counts its shades from here.
constexpr int BRIGHT = 1;
// The hues of the wall-side palette, each bright, medium and dark.
constexpr std::array<const char*, 9> WALL_HUES = {"red",  "orange", "yellow", "green", "cyan",
                                                  "blue", "violet", "magenta", "pink"};
// The base package's dyes, each the colour of its own name ("brown" through its other name).
constexpr std::array<const char*, 15> BASE_DYES = {
    "white", "grey",       "dark_grey", "black", "violet", "blue",    "cyan", "dark_green",
    "green", "yellow",     "brown",     "orange", "red",   "magenta", "pink"};
// Greys take 0 to 4 and 5 to 15 name no dye; the 96 hue colours fill 16 to 111.
constexpr int FIRST_HUE_INDEX = 16;  // extended palette

// Either grey or hue is set and the other stays -1; callers test grey first and use hue only after
// that.
struct Colour {
    int grey = -1;  // 0..4, or -1 for a hue
    int hue = -1;   // 0..11
    int shade = BRIGHT;
    bool s50 = false;
    // Shade and saturation in one number, 0 to 7: bright at half saturation is 1 * 2 + 1 = 3.
    int row() const { return shade * 2 + (s50 ? 1 : 0); }
};

std::string hue_name(int hue, int shade, bool s50) {
    return std::string(SHADES[shade]) + HUES[hue] + (s50 ? "_s50" : "");
}

// Built at first use and never freed, so references into it stay good to the end of the program.
// The transparent comparison lets colour_of search with a string_view.
const std::map<std::string, Colour, std::less<>>& table() {
    static const auto* t = [] {
        auto* m = new std::map<std::string, Colour, std::less<>>;
        for (int g = 0; g < int(GREYS.size()); ++g) (*m)[GREYS[g]] = Colour{.grey = g};
        for (int row = 0; row < 8; ++row)
            for (int h = 0; h < int(HUES.size()); ++h)
                (*m)[hue_name(h, row / 2, row % 2 == 1)] =
                    Colour{.hue = h, .shade = row / 2, .s50 = row % 2 == 1};
        return m;
    }();
    return *t;
}

bool is_base_dye(std::string_view name) {
    for (const char* b : BASE_DYES)
        if (name == b) return true;
    return false;
}

// The prefix decides which names count: "palettor:lime" is found, while "dye:lime" gives nothing
// because the base package has no such dye.
std::optional<Colour> colour_of(std::string_view dye) {
    std::string_view name;
    if (dye.starts_with("palettor:")) {
        name = dye.substr(9);
    } else if (dye.starts_with("dye:")) {
        name = dye.substr(4);
        if (!is_base_dye(name)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Must follow the base dye test, since BASE_DYES lists "brown" and not "dark_orange"; renamed
    // earlier, "dye:brown" would be refused.
    if (name == "brown") name = "dark_orange";
    auto it = table().find(name);
    if (it == table().end()) return std::nullopt;
    return it->second;
}

// Translates a position in HUES to one in WALL_HUES, as the two lists number hues differently:
// green is 4 in the first and 3 in the second. Lime, aqua and azure give -1.
int wall_hue(int hue) {
    for (int i = 0; i < int(WALL_HUES.size()); ++i)
        if (std::string_view(WALL_HUES[i]) == HUES[hue]) return i;
    return -1;
}

std::string words(std::string name) {
    const bool s50 = name.ends_with("_s50");
    // The suffix goes before underscores become spaces: "dark_red_s50" reads "dark red, half
    // saturated".
    if (s50) name.resize(name.size() - 4);
    for (char& ch : name)
        if (ch == '_') ch = ' ';
    return s50 ? name + ", half saturated" : name;
}

std::string item(const std::string& name) { return "palettor:" + name; }

}  // namespace

std::optional<PaletteIndex> lookup(std::string_view dye, std::string_view palette) {
    const std::optional<Colour> c = colour_of(dye);
    if (!c) return std::nullopt;
    if (palette == "extended") {
        if (c->grey >= 0) return PaletteIndex{c->grey, ""};
        // For yellow_s50: row 3 and hue 2 give 16 + 12 * 3 + 2 = 54.
        return PaletteIndex{FIRST_HUE_INDEX + 12 * c->row() + c->hue, ""};
    }
    if (palette == "wallmounted") {
        // The low three bits belong to the wall side, so a colour number moves up by a factor of
        // 8.
        if (c->grey >= 0) return PaletteIndex{c->grey * 8, ""};
        const int wh = wall_hue(c->hue);
        // A shade below BRIGHT is light, which this palette lacks, as it lacks half saturation and
        // three of the hues.
        if (wh < 0 || c->s50 || c->shade < BRIGHT) return std::nullopt;
        // For dark_green: wall hue 3 and shade 3 - 1 = 2 give (5 + 9 + 2) * 8 = 128. The highest,
        // dark_pink, is 31 * 8 = 248 and still fits the byte.
        return PaletteIndex{(5 + 3 * wh + (c->shade - BRIGHT)) * 8, ""};
    }
    if (palette == "split") {
        if (c->grey >= 0) return PaletteIndex{c->grey * 32, "grey"};
        // The facing takes the low five bits, so rows are 32 apart: dark_blue_s50 is row 7, index
        // 224, in the "blue" variant.
        return PaletteIndex{c->row() * 32, HUES[c->hue]};
    }
    return std::nullopt;
}

const std::vector<std::string>& colour_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out(GREYS.begin(), GREYS.end());
        // The same row and hue order as in lookup, so the list runs in rising extended index.
        for (int row = 0; row < 8; ++row)
            for (int h = 0; h < int(HUES.size()); ++h)
                out.push_back(hue_name(h, row / 2, row % 2 == 1));
        return out;
    }();
    return names;
}

const std::vector<std::string>& split_hues() {
    static const std::vector<std::string> hues = [] {
        std::vector<std::string> out(HUES.begin(), HUES.end());
        out.emplace_back("grey");
        return out;
    }();
    return hues;
}

// The dye items and the recipes that make each from the base dyes: a base dye gives its own
// colour; lime, aqua and azure mix their neighbours; light adds white, dark black, medium the
// dark shade, and half saturation grey.
void Palettor::load() {
    Server& s = server();
    Registry& reg = s.registry();
    for (const std::string& name : colour_names()) {
        ItemDef def;
        def.name = item(name);
        // The colour words are translated on their own and then put into the translated frame.
        def.description = S("Dye (@1)", {S(words(name))});
        def.inventory_image = "palettor_dye_" + name + ".png";
        def.groups = {{"dye", 1}};
        reg.register_craftitem(std::move(def));
    }
    // Lets item strings use the other name; lookup does not go through the registry and renames it
    // itself.
    reg.register_alias("palettor:brown", "palettor:dark_orange");

    Crafting& c = s.crafting();
    for (const char* base : BASE_DYES) {
        const std::string own = std::string_view(base) == "brown" ? "dark_orange" : base;
        // One base dye gives one dye of this package, under the name the colour table knows.
        c.register_shapeless(item(own), {std::string("dye:") + base});
    }
    const struct {
        const char *out, *a, *b;
    } mixes[] = {{"lime", "yellow", "green"}, {"aqua", "green", "cyan"}, {"azure", "cyan", "blue"}};
    // Mixing two dyes gives two, so no dye is lost.
    for (const auto& m : mixes) c.register_shapeless(item(m.out) + " 2", {item(m.a), item(m.b)});
    c.register_shapeless(item("light_grey") + " 2", {item("white"), item("grey")});
    for (int h = 0; h < int(HUES.size()); ++h) {
        const std::string hue = HUES[h];
        c.register_shapeless(item("light_" + hue) + " 2", {item(hue), item("white")});
        c.register_shapeless(item("dark_" + hue) + " 2", {item(hue), item("black")});
        // Medium needs the dark shade from the recipe above, so reaching it from a hue and black
        // takes two steps.
        c.register_shapeless(item("medium_" + hue) + " 2", {item(hue), item("dark_" + hue)});
        // All four shades get a half-saturated form, the bare hue included.
        for (int shade = 0; shade < int(SHADES.size()); ++shade) {
            const std::string full = hue_name(h, shade, false);
            c.register_shapeless(item(full + "_s50") + " 2", {item(full), item("grey")});
        }
    }
}

}  // namespace tessera::palettor
