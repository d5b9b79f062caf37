// The guide's texts: the search over a player's list, display descriptions and tooltips.
#include <algorithm>
#include <map>

#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/HUD/guide/text.h"

namespace tessera::recipedex {

namespace {

// The colour that tooltips give to the variable parts of a line, such as numbers, item names and
// groups.
constexpr std::string_view VALUE_COLOUR = "#ff0";

// The cast matters: std::isalnum is undefined for negative values, which the bytes of UTF-8 text
// have where char is signed.
bool is_alnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool is_word_char(char c) {
    return is_alnum(c) || c == '_';
}

// Changes A to Z only and leaves all other bytes alone, so multi-byte UTF-8 letters pass through
// undamaged but keep their case.
std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text that is empty or all blanks ends here; substr would throw if it were given npos as its
    // start.
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Labels for known group combinations, built once on first use. A key lists its groups in sorted
// order, joined by commas, because group_label() sorts before it looks up.
const std::map<std::string, std::string, std::less<>>& group_names() {
    static const std::map<std::string, std::string, std::less<>> names = [] {
        std::map<std::string, std::string, std::less<>> m = {
            {"dye", "Any dye"},       {"coal", "Any coal"},         {"sand", "Any sand"},
            {"tree", "Any tree"},     {"wool", "Any wool"},         {"glass", "Any glass"},
            {"stick", "Any stick"},   {"carpet", "Any carpet"},     {"flower", "Any flower"},
            {"leaves", "Any leaves"}, {"vessel", "Any vessel"},     {"wood", "Any wood planks"},
            {"stone", "Any stone"},   {"mushroom", "Any mushroom"},
        };
        // Adds a flower and a dye label for each colour. "color_" sorts before both "dye" and
        // "flower", so it comes first in the key: dark_green gives "color_dark_green,dye" with the
        // label "Any dark green dye".
        for (std::string colour :
             {"red", "blue", "black", "white", "green", "orange", "yellow", "violet", "pink",
              "magenta", "grey", "cyan", "brown", "dark_green", "dark_grey"}) {
            std::string words = colour;
            std::replace(words.begin(), words.end(), '_', ' ');
            m["color_" + colour + ",flower"] = "Any " + words + " flower";
            m["color_" + colour + ",dye"] = "Any " + words + " dye";
        }
        return m;
    }();
    return names;
}

// Keeps empty pieces: an empty string gives one empty entry, and "a," gives "a" and an empty one.
std::vector<std::string> split_commas(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    // start may equal the size, which is how the empty piece after a final comma is still added.
    // After the last piece start is size + 1 and the loop ends.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) comma = s.size();
        out.emplace_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// A filter part "+name=values" at `at`; its end, or npos when none starts there.
size_t filter_part(std::string_view text, size_t at, std::string& name, std::string& values) {
    size_t i = at + 1;
    while (i < text.size() && is_word_char(text[i])) ++i;
    // At least one word character and then '=' are needed; otherwise the '+' is ordinary text and
    // name and values stay untouched.
    if (i == at + 1 || i >= text.size() || text[i] != '=') return std::string_view::npos;
    name = std::string(text.substr(at + 1, i - at - 1));
    // Steps over the '=' so that v marks the first character of the values, which may be empty.
    size_t v = ++i;
    while (i < text.size() && (is_word_char(text[i]) || text[i] == ',')) ++i;
    values = std::string(text.substr(v, i - v));
    // One past the last value character. For "stone+groups=cracky" with at = 5 the name is
    // "groups", the values are "cracky" and the result is 19, the length of the text.
    return i;
}

}  // namespace

// Skips leading spaces and cuts at the next one, which drops the count from an item string. Text
// made only of spaces gives an empty string.
std::string first_word(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find(' ', b);
    return std::string(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
}

std::string colorize(std::string_view colour, std::string_view text) {
    // The closing escape always sets white and does not restore an earlier colour, so coloured
    // text should not be nested inside other coloured text.
    return "\x1b(c@" + std::string(colour) + ")" + std::string(text) + "\x1b(c@#ffffff)";
}

std::string general_number(double v) {
    return number_text(v);
}

// Sorts the groups so that their order in the recipe does not matter: "dye,color_red" is looked up
// as "color_red,dye". The label is the English text, which tooltip() still translates.
std::string group_label(std::string_view groups) {
    std::vector<std::string> parts = split_commas(groups);
    std::sort(parts.begin(), parts.end());
    std::string key;
    for (const std::string& p : parts) key += (key.empty() ? "" : ",") + p;
    auto it = group_names().find(key);
    return it == group_names().end() ? std::string() : it->second;
}

std::string display_text(std::string text) {
    // Trimming comes before the cut at the newline, so a leading line break does not leave an
    // empty first line.
    text = trim(text);
    if (size_t nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    if (size_t close = text.rfind(')'); close != std::string::npos) {
        size_t at = text.find('@');
        // The first "@" must stand before the last ")". "(T@default)wooden planks" loses its first
        // 11 characters, while "Wheel (big)" has no "@" and is kept whole.
        if (at != std::string::npos && at < close) text.erase(0, close + 1);
    }
    // One capital from A to Z anywhere in the remaining line means the text is already cased, and
    // then its underscores stay too.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_') text[i] = ' ';
            // A letter is raised only at the start of a run of letters and digits. In "2nd" the n
            // follows a digit and stays small, so "dark_green 2nd" becomes "Dark Green 2nd".
            const bool starts_run = i == 0 || !is_alnum(text[i - 1]);
            if (starts_run && text[i] >= 'a' && text[i] <= 'z')
                text[i] = static_cast<char>(text[i] - 'a' + 'A');
        }
    }
    return text;
}

std::string Recipedex::description_of(std::string_view item,
                                      const std::optional<std::string>& lang) const {
    std::string name(item);
    // Takes off one leading underscore, so "_test:block" is described as test:block.
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    const ItemDef* def = server().registry().find_item(name);
    const std::string code = lang.value_or("");
    // An unregistered item still gets a text that shows its name, so callers need no check of
    // their own.
    if (!def) return get_translator.translate_to(code, "Unknown Item (@1)", {name});
    if (!def->description.empty())
        return display_text(get_translator.translate_to(code, def->description));
    // With no description the name serves instead: "test:no_desc" is cut after the colon and
    // display_text() makes it "No Desc".
    size_t colon = name.find(':');
    return display_text(colon == std::string::npos ? name : name.substr(colon + 1));
}

// Fills st.items from st.items_raw by st.filter, keeping the order of the list. A text such as
// "stone+groups=cracky" is split into plain words and filter parts, and repeated searches are
// answered from a store shared by all states.
void Recipedex::search(GuideState& st) {
    // Results are neither read from the store nor put there while a recipe filter is registered.
    const bool cacheable = recipe_filters_.empty();
    // Descriptions are searched in the player's language, so the language is part of the key.
    const std::string key = st.lang_code.value_or("") + '\n' + st.filter;
    if (cacheable)
        if (auto it = searches_.find(key); it != searches_.end()) {
            st.items = it->second;
            return;
        }
    const std::string& text = st.filter;
    std::string plain = text;
    std::map<std::string, std::vector<std::string>, std::less<>> parts;
    bool has_parts = false;
    // With no search filters registered, a '+' has no special meaning and the whole text is
    // searched as it stands.
    if (!search_filters_.empty()) {
        for (size_t i = text.find('+'); i != std::string::npos; i = text.find('+', i + 1)) {
            std::string name, values;
            size_t end = filter_part(text, i, name, values);
            if (end == std::string::npos) continue;
            // Only the first part sets the plain text, which is what stands before it: "stone" in
            // "stone+groups=cracky", nothing in "+groups=wood".
            if (!has_parts) plain = text.substr(0, i);
            has_parts = true;
            // An unknown name is not stored but has already set has_parts. If no known part is
            // found either, the scan below is skipped and the result is empty.
            if (search_filters_.count(name)) parts[name] = split_commas(values);
            // The loop looks on from i + 1, which is then the end of this part, so a '+' that
            // follows directly is not missed.
            i = end - 1;
        }
    }
    const Registry& reg = server().registry();
    std::vector<std::string> result;
    if (!has_parts || !parts.empty()) {
        for (const std::string& item : st.items_raw) {
            // The item name and the description in lower case are searched as one string. The
            // filter is compared as it is, by plain find, so it must be in lower case to match a
            // description, and characters such as "." or "%" have no special meaning.
            std::string hay = item;
            if (const ItemDef* def = reg.find_item(item))
                hay += " " + lower_ascii(get_translator.translate_to(st.lang_code.value_or(""),
                                                                     def->description));
            bool pass = true;
            if (has_parts) {
                for (const auto& [name, values] : parts)
                    pass = search_filters_.at(name)(item, values);
                pass = pass && (plain.empty() || hay.find(plain) != std::string::npos);
            } else {
                pass = hay.find(text) != std::string::npos;
            }
            if (pass) result.push_back(item);
        }
    }
    if (cacheable) {
        // The first search for a key only leaves a mark, the second stores its result and the
        // third is the first to use it. Texts that are searched once therefore take up no result
        // list.
        if (searched_once_.count(key))
            searches_[key] = result;
        else
            searched_once_[key] = true;
    }
    // Moved only after the store has taken its own copy.
    st.items = std::move(result);
}

// Builds one tooltip element for a recipe cell or an output: first the name or group label, then
// the lines that apply, each led by a line break. The order of the blocks is the order of the
// lines on screen.
std::string Recipedex::tooltip(const std::string& button, const std::string& item,
                               const GuideState& st, const GuideRecipe& recipe, bool output,
                               std::string_view group,
                               const std::vector<std::string>& replaced) const {
    const std::string lang = st.lang_code.value_or("");
    // Translates a template with one value. The value is coloured before it is put in, so the
    // colour covers it alone and not the words around it.
    auto tr = [&](std::string_view tmpl, std::string value) {
        return get_translator.translate_to(lang, tmpl, {colorize(VALUE_COLOUR, value)});
    };
    std::string text;
    if (!group.empty()) {
        text = group_label(group);
        if (text.empty()) {
            std::vector<std::string> groups = split_commas(group);
            // Sorted like the label keys, so "wood,flammable" reads "flammable, wood". Each name
            // is coloured separately and the commas stay plain.
            std::sort(groups.begin(), groups.end());
            std::string list;
            for (const std::string& g : groups)
                list += (list.empty() ? "" : ", ") + colorize(VALUE_COLOUR, g);
            text =
                get_translator.translate_to(lang, "Any item belonging to the group(s): @1", {list});
        } else {
            text = get_translator.translate_to(lang, text);
        }
    } else {
        text = description_of(item, st.lang_code);
    }
    if (!output && recipe.type == "cooking")
        text += "\n" + tr("Cooking time: @1", general_number(recipe.cooktime));
    // A cell that accepts a group shows no burning time, because its item is just one of those
    // that fit.
    if (const GuideRecipe* fuel = fuel_of(item); fuel && group.empty())
        text += "\n" + tr("Burning time: @1", general_number(fuel->burntime));
    for (const std::string& r : replaced) {
        const std::string_view tmpl = recipe.type == "cooking" ? "Replaced by @1 on smelting"
                                      : recipe.type == "fuel"  ? "Replaced by @1 on burning"
                                                               : "Replaced by @1 on crafting";
        // A replacement may carry a count, so only its first word is looked up as an item.
        text += "\n" + tr(tmpl, description_of(first_word(r), st.lang_code));
    }
    if (output) {
        // toolrepair_ is dereferenced below, so shows_repair() may be true only when it holds a
        // value.
        if (shows_repair(item))
            text += "\n" + tr("Repairable by step of @1", std::to_string(*toolrepair_) + "%");
        // A rarity of 1 or less adds no line; 20 gives 100.0 / 20, shown as "5%". The
        // floating-point division keeps fractions for values such as 3.
        if (recipe.rarity > 1)
            text += "\n" + tr("@1 of chance to drop", general_number(100.0 / recipe.rarity) + "%");
        if (recipe.tools.size() == 1) {
            text += "\n" + tr("Only drop if using this tool: @1",
                              description_of(recipe.tools[0], st.lang_code));
        } else if (recipe.tools.size() > 1) {
            std::string lines;
            // Each tool gets its own indented line and colour. The finished list goes into the
            // template as one value, past tr(), which would colour it a second time.
            for (const std::string& t : recipe.tools)
                lines += "\n\t\t- " + colorize(VALUE_COLOUR, description_of(t, st.lang_code));
            text += "\n" + get_translator.translate_to(
                               lang, "Only drop if using one of these tools: @1", {lines});
        }
    }
    // Escaping comes last and covers the whole text, so a description that contains ";" or "]"
    // cannot end the element early.
    return "tooltip[" + escape(button) + ";" + escape(text) + "]";
}

}  // namespace tessera::recipedex
