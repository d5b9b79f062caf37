/*
 * Turns the text of a description into a Schematic in one pass over its lines and gives up at the
 * first line it cannot accept. Each line loses its comment and outer blanks, is split into words
 * and is then handled by its first word; a line that opens with no directive is taken as a row of
 * cells. The size has to come first, since the other lines fill or check against what it sets up,
 * and a key has to precede the rows that use it. The layer and row counters carry the position
 * from line to line and show at the end whether every cell was written.
 */
#include "apps/schemgen/description.h"

#include <charconv>
#include <map>
#include <sstream>
#include <vector>

namespace tessera {

namespace {

// What one legend character stands for. A row copies these three values into each cell where the
// character appears; the prob byte carries the force flag as well.
struct KeyEntry {
    uint16_t id = 0;
    uint8_t prob = SCHEMATIC_PROB_ALWAYS;
    uint8_t param2 = 0;
};

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// True only if the whole text is one decimal integer within lo..hi: "12x", "+5", an empty text and
// a value too large for int are all refused. out may be overwritten even when the answer is false,
// so use it only after true.
bool number(std::string_view text, int lo, int hi, int& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && out >= lo && out <= hi;
}

// A line starting with '#' is a comment; directive lines may end with " # ..." (rows never
// hold a '#', which is why no key may use it).
std::string strip_comment(std::string_view line) {
    std::string s(line);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    auto ws = s.find_first_not_of(" \t");
    if (ws == std::string::npos || s[ws] == '#') return {};
    s.erase(0, ws);
    if (s.find(' ') != std::string::npos) {
        // The blank is part of the mark: "a#b" stays whole, while "key # x" shrinks to "key" and
        // is then refused for having too few words.
        auto hash = s.find(" #");
        if (hash != std::string::npos) s.resize(hash);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    }
    return s;
}

}  // namespace

std::optional<Schematic> parse_schematic_description(std::string_view text, std::string* error) {
    auto fail = [&](int line, const std::string& why) -> std::optional<Schematic> {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    Schematic s;
    bool have_size = false;
    std::map<char, KeyEntry> keys;
    int layer = -1, row = 0;
    int lineno = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line = strip_comment(text.substr(start, end - start));
        ++lineno;
        start = end + 1;
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        std::vector<std::string> w = words(line);
        if (w[0] == "size") {
            if (have_size) return fail(lineno, "size given twice");
            int x, y, z;
            if (w.size() != 4 || !number(w[1], 1, SCHEMATIC_MAX_DIMENSION, x) ||
                !number(w[2], 1, SCHEMATIC_MAX_DIMENSION, y) ||
                !number(w[3], 1, SCHEMATIC_MAX_DIMENSION, z))
                return fail(lineno, "size needs three whole numbers 1.." +
                                        std::to_string(SCHEMATIC_MAX_DIMENSION));
            s = Schematic::filled(Pos{x, y, z}, "air");
            // Names are numbered from the key lines alone, so the fill's name must not keep a
            // place in the list. The ids the fill left in the cells mean nothing from here on;
            // rows overwrite them all, or the check at the end refuses the text.
            s.names.clear();
            have_size = true;
        } else if (w[0] == "levels") {
            if (!have_size) return fail(lineno, "levels before size");
            if (static_cast<int>(w.size()) - 1 != s.size.y)
                return fail(lineno, "levels needs one probability per level");
            for (int i = 0; i < s.size.y; ++i) {
                int p;
                if (!number(w[i + 1], 0, 127, p)) return fail(lineno, "level probability 0..127");
                s.yslice_prob[i] = static_cast<uint8_t>(p);
            }
        } else if (w[0] == "key") {
            if (!have_size) return fail(lineno, "key before size");
            if (w.size() < 3 || w[1].size() != 1 || w[1] == "#")
                return fail(lineno, "key needs a character other than '#' and a name");
            char c = w[1][0];
            if (keys.count(c)) return fail(lineno, std::string("key '") + c + "' given twice");
            KeyEntry k;
            k.id = s.name_index(w[2]);
            bool force = false;
            int prob = SCHEMATIC_PROB_ALWAYS;
            // Options may come in any order, and a repeated one takes its last value. A number out
            // of range falls through to the last branch, so prob=200 is reported as an unknown
            // option.
            for (size_t i = 3; i < w.size(); ++i) {
                int v;
                if (w[i] == "force") {
                    force = true;
                } else if (w[i].rfind("prob=", 0) == 0 && number(w[i].substr(5), 0, 127, v)) {
                    prob = v;
                } else if (w[i].rfind("param2=", 0) == 0 && number(w[i].substr(7), 0, 255, v)) {
                    k.param2 = static_cast<uint8_t>(v);
                } else {
                    return fail(lineno, "unknown key option '" + w[i] + "'");
                }
            }
            // The probability and the flag share one byte, which is why force is gathered apart
            // and joined only after all options are read.
            k.prob = static_cast<uint8_t>(prob | (force ? SCHEMATIC_FORCE_PLACE : 0));
            keys[c] = k;
        } else if (w[0] == "layer" && w.size() == 1) {
            if (!have_size) return fail(lineno, "layer before size");
            if (layer >= 0 && row != s.size.z) return fail(lineno, "previous layer has too few rows");
            ++layer;
            row = 0;
            if (layer >= s.size.y) return fail(lineno, "more layers than the size says");
        } else {
            if (layer < 0) return fail(lineno, "unknown line '" + line + "'");
            if (row >= s.size.z) return fail(lineno, "more rows than the size says");
            // The width is counted in bytes, and the word count refuses blanks inside a row: "a b"
            // has three bytes but is no row of width 3.
            if (static_cast<int>(line.size()) != s.size.x || w.size() != 1)
                return fail(lineno, "a row needs " + std::to_string(s.size.x) + " characters");
            for (int x = 0; x < s.size.x; ++x) {
                auto it = keys.find(line[x]);
                if (it == keys.end()) return fail(lineno, std::string("no key for '") + line[x] + "'");
                size_t i = s.index(x, layer, row);
                s.ids[i] = it->second.id;
                s.probs[i] = it->second.prob;
                s.param2[i] = it->second.param2;
            }
            ++row;
        }
    }
    if (!have_size) return fail(lineno, "no size");
    // For size 2 1 2 with a single row, layer is 0 as needed but row is 1 instead of 2. Without
    // any layer line, layer is still -1 and the text fails too.
    if (layer != s.size.y - 1 || row != s.size.z) return fail(lineno, "the layers do not fill the size");
    return s;
}

}  // namespace tessera
