// The configuration: defaults, the older "armor.conf" files (read as data, never run), then the
// "armor_<key>" settings, the material switches and the materials this game cannot make.
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"

namespace tessera::plated {
namespace {

// A key of the configuration and the field it sets (exactly one member pointer is set).
struct KeyRow {
    const char* key;
    // Members are named by pointer so that one table serves three uses: setting the live
    // configuration from a file, setting it from the settings, and reading the defaults out of a
    // fresh Config{}.
    double Config::*number;
    bool Config::*flag;
    std::string Config::*text;
    const char* help;
};

// key, number field, boolean field, text field, help
const KeyRow KEYS[] = {
    {"init_delay", &Config::init_delay, nullptr, nullptr,
     "seconds between initialisation retries and water-protection checks"},
    {"init_times", &Config::init_times, nullptr, nullptr, "initialisation retry limit"},
    {"bones_delay", &Config::bones_delay, nullptr, nullptr,
     "kept for older configurations: armour reaches the bones at death at once"},
    {"drop", nullptr, &Config::drop, nullptr, "worn armour leaves the player at death"},
    {"destroy", nullptr, &Config::destroy, nullptr, "armour leaving at death is destroyed"},
    {"level_multiplier", &Config::level_multiplier, nullptr, nullptr,
     "factor on every protection level"},
    {"heal_multiplier", &Config::heal_multiplier, nullptr, nullptr, "factor on the heal attribute"},
    {"set_elements", nullptr, nullptr, &Config::set_elements_text,
     "body places a full set covers, separated by blanks"},
    {"set_multiplier", &Config::set_multiplier, nullptr, nullptr, "factor of the set bonus"},
    {"water_protect", nullptr, &Config::water_protect, nullptr,
     "armour with a water attribute keeps the breath full"},
    {"fire_protect", nullptr, &Config::fire_protect, nullptr,
     "armour with a fire attribute protects in fire and lava"},
    {"fire_protect_torch", nullptr, &Config::fire_protect_torch, nullptr,
     "torches count as fire while fire protection is on"},
    {"punch_damage", nullptr, &Config::punch_damage, nullptr, "punches wear armour"},
};

// Each name becomes a setting "armor_material_<name>". Leather has a default ingredient but is not
// listed here, so no such setting is declared for it.
const char* const MATERIAL_KEYS[] = {"wood",    "bone", "steel",   "bronze",
                                     "diamond", "gold", "mithril", "crystal"};

// Narrows the range [a, b) from both ends. On a blank text the first loop brings a up to b, and
// the result is empty.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Calls `visit(i)` for each index of `s` outside quoted texts (a backslash in a quote escapes
// the next character) until it answers false; gives the index it stopped at, else s.size().
template <class Visit>
size_t scan_unquoted(std::string_view s, Visit visit) {
    // Holds the character that opened the quote, so an apostrophe inside a double-quoted text does
    // not end it.
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            // Together with the loop's own step this passes over the backslash and the character
            // after it, so an escaped quote does not close the text.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (!visit(i)) {
            return i;
        }
    }
    return s.size();
}

// Open minus closed braces outside quoted texts.
int brace_depth(std::string_view s) {
    // The result may be negative, which lets a caller add up line after line. The text { {1}, "}"
    // gives 1: two braces open, one closes, and the quoted one is not counted.
    int depth = 0;
    scan_unquoted(s, [&](size_t i) {
        depth += s[i] == '{' ? 1 : s[i] == '}' ? -1 : 0;
        return true;
    });
    return depth;
}

// The line without a "--" comment that starts outside quoted texts.
std::string strip_comment(const std::string& line) {
    // The visitor answers false at the first of two dashes, which makes that index the cut. A lone
    // dash, as in -5, stays, and the length test keeps a dash at the very end from reading past
    // the line.
    const size_t end = scan_unquoted(
        line, [&](size_t i) { return !(line[i] == '-' && i + 1 < line.size() && line[i + 1] == '-'); });
    return line.substr(0, end);
}

// Asks for at least one character after the prefix, so "ARMOR_" alone fails and a caller may cut
// off six characters and still have a key. Lower-case names fail as well.
bool is_conf_name(std::string_view name) {
    if (name.size() <= 6 || name.substr(0, 6) != "ARMOR_") return false;
    for (char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// All or nothing: one key or ingredient that is not a string rejects the whole table, so the
// caller never takes over half of it. An empty table is accepted and means no materials.
std::optional<std::map<std::string, std::string, std::less<>>> as_materials(const Value& v) {
    const Table* t = v.table_ptr();
    if (!t) return std::nullopt;
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [k, ingredient] : *t) {
        if (!k.is_string() || !ingredient.is_string()) return std::nullopt;
        out[k.as_string()] = ingredient.as_string();
    }
    return out;
}

// A damage per second that is not a whole number within int range counts as none (0).
template <class Warn>
std::optional<std::vector<FireNode>> as_fire_nodes(const Value& v, Warn warn) {
    if (!v.is_table()) return std::nullopt;
    std::vector<FireNode> out;
    const size_t n = v.list_size();
    // The list part must be the whole table; a named key beside the rows makes the sizes differ
    // and rejects it.
    if (n != v.table_ptr()->size()) return std::nullopt;
    for (size_t i = 1; i <= n; ++i) {
        const Value& row = v.get(Value(static_cast<double>(i)));
        const Value& node = row.get(Value(1));
        const Value& protection = row.get(Value(2));
        const Value& dps = row.get(Value(3));
        // The third column may be left out and then counts as 0. A wrong type in one row rejects
        // the whole list.
        if (!node.is_string() || !protection.is_number() || !(dps.is_number() || dps.is_nil()))
            return std::nullopt;
        double damage = dps.is_nil() ? 0 : dps.as_number();
        // Written as a negated comparison so that NaN, for which each comparison is false, lands
        // here too. Without this test the cast to int below would be undefined for such values.
        if (!(std::abs(damage) <= std::numeric_limits<int>::max())) {
            warn("the damage per second " + serialize_number(damage) + " of " + node.as_string() +
                 " is out of range, 0 taken");
            damage = 0;
        }
        out.push_back({node.as_string(), protection.as_number(), static_cast<int>(damage)});
    }
    return out;
}

}  // namespace

void Plated::read_conf_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    // Binary mode leaves carriage returns in the text; next_line takes them off.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    read_conf_text(text, path, server().log(), config, materials, fire_nodes);
}

namespace {

// The next line of `text` from `at` (without its line feed); false at the end.
bool next_line(std::string_view text, size_t& at, std::string& line) {
    if (at >= text.size()) return false;
    // Without a further line feed, find gives npos and the minimum turns it into the end of the
    // text.
    const size_t eol = std::min(text.find('\n', at), text.size());
    line.assign(text.substr(at, eol - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Steps over the line feed, or one past the end after the last line, where the next call
    // answers false. The text "a\nb" moves at from 0 to 2 to 4.
    at = eol + 1;
    return true;
}

// Looks at the raw line. A row inside a table, such as steel = "x", does not match because its
// name lacks the prefix, and a commented assignment fails because its name begins with dashes.
bool starts_assignment(const std::string& line) {
    const std::string text = trim(line);
    const size_t eq = text.find('=');
    return eq != std::string::npos && is_conf_name(trim(text.substr(0, eq)));
}

}  // namespace

// Works on its arguments alone; the parameters hide the members of the same names. Assignments
// take effect one by one in file order, so a later one for the same key wins and a rejected one
// leaves the earlier value standing. Problems are logged with path and line number, and reading
// goes on.
void Plated::read_conf_text(std::string_view text, const std::string& path, Logger& log,
                            Config& config, std::map<std::string, std::string, std::less<>>& materials,
                            std::vector<FireNode>& fire_nodes) {
    auto skip = [&](int line, const std::string& why) {
        log.warning("[plated] " + path + ":" + std::to_string(line) + ": " + why +
                    ", line skipped");
    };
    std::string line;
    size_t at = 0;
    int number = 0;
    bool pending = false;  // `line` holds a line read but not yet taken
    // The held-back line is tested first, so next_line is not called and cannot overwrite it.
    while (pending || next_line(text, at, line)) {
        pending = false;
        // A held-back line was not counted when it was found, so it gets its number here, once.
        const int first = ++number;
        std::string stripped = trim(strip_comment(line));
        if (stripped.empty()) continue;
        size_t eq = stripped.find('=');
        std::string name = eq == std::string::npos ? "" : trim(stripped.substr(0, eq));
        if (!is_conf_name(name)) {
            skip(first, "not an ARMOR_<KEY> = value line");
            continue;
        }
        std::string value = trim(stripped.substr(eq + 1));
        // A table literal may run over several lines. The depth is counted line by line, so
        // that the reading stays linear in the file; the next assignment or the end of the
        // file ends a table that is never closed.
        int depth = brace_depth(value);
        bool unclosed = false;
        // Goes on until the braces balance. A value of { starts at depth 1, a row without braces
        // leaves it there, and a line with } brings it to 0. A value that balances on its first
        // line skips the loop.
        while (depth > 0) {
            if (!next_line(text, at, line)) {
                unclosed = true;
                break;
            }
            if (starts_assignment(line)) {
                // Keeps the new assignment in line for the next round, so an unclosed table costs
                // its own key but not the one after it.
                unclosed = pending = true;
                break;
            }
            ++number;
            const std::string part = strip_comment(line);
            depth += brace_depth(part);
            value += "\n" + part;
        }
        if (unclosed) {
            log.error("[plated] " + path + ":" + std::to_string(first) + ": the table of " +
                      name + " is not closed, " + name + " skipped");
            continue;
        }
        if (!value.empty() && value.back() == ';') value.pop_back();
        std::string error;
        // The value is wrapped as a return expression for the data reader. A nil result is turned
        // down like an unreadable one, so an assignment of nil cannot clear a key.
        std::optional<Value> v = deserialize("return " + value, &error);
        if (!v || v->is_nil()) {
            skip(first, "the value does not read as data");
            continue;
        }
        // Drops the six characters of the prefix: ARMOR_INIT_DELAY becomes init_delay, the
        // spelling used in KEYS.
        const std::string key = lower(name.substr(6));
        bool taken = true;
        if (key == "materials") {
            auto m = as_materials(*v);
            // The table replaces the earlier one instead of being merged: a file that lists just
            // wood leaves wood as the single material. The assignment inside the condition is
            // intended.
            if ((taken = m.has_value())) materials = std::move(*m);
        } else if (key == "fire_nodes") {
            auto f = as_fire_nodes(*v, [&](const std::string& why) {
                log.warning("[plated] " + path + ":" + std::to_string(first) + ": " + why);
            });
            if ((taken = f.has_value())) fire_nodes = std::move(*f);
        } else if (key.rfind("material_", 0) == 0 && config.material_switch.count(key.substr(9))) {
            // Reached just for a material that already has a switch. Other names fall through to
            // the table below, match nothing there and are ignored.
            if ((taken = v->is_bool())) config.material_switch[key.substr(9)] = v->as_bool();
        } else {
            for (const KeyRow& row : KEYS) {
                if (key != row.key) continue;
                // Since a row sets one of the three pointers, one of these tests decides taken,
                // and a mismatch leaves the field as it was.
                if (row.number && (taken = v->is_number())) config.*row.number = v->as_number();
                if (row.flag && (taken = v->is_bool())) config.*row.flag = v->as_bool();
                if (row.text && (taken = v->is_string())) config.*row.text = v->as_string();
            }
            // An unknown key is ignored.
        }
        if (!taken) skip(first, "the value of " + name + " has the wrong type");
    }
}

// First declares the settings with their defaults, then copies those that are set over the
// configuration. It has to follow the files, as it would otherwise be overwritten by them.
void Plated::read_settings() {
    std::vector<SettingDef> rows;
    for (const KeyRow& row : KEYS) {
        SettingDef def;
        def.key = std::string("armor_") + row.key;
        def.help = row.help;
        if (row.number) {
            def.type = SettingType::Number;
            // Taken from a fresh Config, not from the live one, so the declared default does not
            // change with what an armor.conf has set.
            def.default_value = serialize_number(Config{}.*row.number);
        } else if (row.flag) {
            def.type = SettingType::Bool;
            def.default_value = Config{}.*row.flag ? "true" : "false";
        } else {
            def.default_value = Config{}.*row.text;
        }
        rows.push_back(def);
    }
    for (const char* m : MATERIAL_KEYS)
        rows.push_back({std::string("armor_material_") + m, SettingType::Bool, "true", 0, 0,
                        std::string("false removes the ") + m + " armour"});
    server().setting_table().declare("plated", rows);

    const Settings& store = server().settings();
    for (const KeyRow& row : KEYS) {
        const std::string key = std::string("armor_") + row.key;
        // A key that is not set is passed over; otherwise a value from armor.conf could be lost. A
        // value that does not read as its type leaves the field alone too.
        if (!store.has(key)) continue;
        if (row.number) {
            if (auto n = store.get_number(key)) config.*row.number = *n;
        } else if (row.flag) {
            if (auto b = store.get_bool(key)) config.*row.flag = *b;
        } else if (auto t = store.get(key)) {
            config.*row.text = *t;
        }
    }
    for (const char* m : MATERIAL_KEYS) {
        const std::string key = std::string("armor_material_") + m;
        if (store.has(key))
            if (auto b = store.get_bool(key)) config.material_switch[m] = *b;
    }
}

// Derives the final tables from the finished configuration, so it must run after the last source
// has been read. A material without a switch entry stays.
void Plated::apply_material_switches() {
    for (const auto& [material, on] : config.material_switch)
        if (!on) materials.erase(material);
    // Cleared first, so that a second call does not list the places twice.
    config.set_elements.clear();
    std::string word;
    // The added blank ends the last word, which would otherwise never be pushed. Runs of blanks
    // give no empty entries.
    for (char c : config.set_elements_text + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) config.set_elements.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // Matches on part of the name, so the default torch and its ceiling and wall forms all go.
    // With fire protection off the list is left as it is.
    if (config.fire_protect && !config.fire_protect_torch)
        std::erase_if(fire_nodes,
                      [](const FireNode& f) { return f.node.find("torch") != std::string::npos; });
    // Their ingredients belong to packages this game does not have.
    materials.erase("mithril");
    materials.erase("crystal");
}

// Fills in the defaults and lets each later source override the earlier ones: the package's
// armor.conf, the world's armor.conf, then the settings. A level multiplier of 2 in the package, 3
// in the world and 4 in the settings ends as 4.
void Plated::read_configuration() {
    materials = {
        {"wood", "group:wood"},
        {"bone", "mobs_zq:bone"},
        {"steel", "default:steel_ingot"},
        {"bronze", "default:bronze_ingot"},
        {"diamond", "default:diamond"},
        {"gold", "default:gold_ingot"},
        {"leather", "mobs:leather"},
        {"mithril", "moreores:mithril_ingot"},
        {"crystal", "ethereal:crystal_ingot"},
    };
    // node, protection needed, damage per second
    fire_nodes = {
        {"default:lava_source", 5, 8},    {"default:lava_flowing", 5, 8},
        {"fire:basic_flame", 3, 4},       {"fire:permanent_flame", 3, 4},
        {"ethereal:crystal_spike", 2, 1}, {"ethereal:fire_flower", 2, 1},
        {"default:torch", 1, 1},          {"default:torch_ceiling", 1, 1},
        {"default:torch_wall", 1, 1},
    };
    // Set before the files are read, so that a file or a setting can still decide otherwise.
    config.drop = game().has_package("bones");
    read_conf_file((game().package_folder("plated") / "armor.conf").string());
    // With an empty folder the joined path would be plain "armor.conf", looked up in the working
    // directory.
    if (!server().world_dir().empty())
        read_conf_file((server().world_dir() / "armor.conf").string());
    read_settings();
    apply_material_switches();
}

}  // namespace tessera::plated
