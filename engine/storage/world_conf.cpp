/*
 * Turns the text of world.conf into a sorted map and back. Reading cuts the text into trimmed
 * lines and stops at the first bad one with its number. Writing first checks that each key and
 * value would read back unchanged, then replays the old text line by line with the new values and
 * appends what is left; a fresh file is the same path with an empty old text.
 */
#include "engine/storage/world_conf.h"

#include <set>

namespace tessera {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the caller's text, so it is valid only as long as that text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

std::optional<WorldConf> parse_world_conf(std::string_view text, std::string* error) {
    WorldConf conf;
    size_t line_no = 0;
    while (!text.empty()) {
        ++line_no;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // After a last line without LF `end` is npos, and the rest is consumed to end the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first '=', so "a = b = c" gives the value "b = c".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            set_error(error,
                      "world.conf line " + std::to_string(line_no) + ": expected key = value");
            return std::nullopt;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) {
            set_error(error, "world.conf line " + std::to_string(line_no) + ": empty key");
            return std::nullopt;
        }
        conf.insert_or_assign(std::string(key), std::string(trim(line.substr(eq + 1))));
    }
    return conf;
}

std::optional<std::string> write_world_conf(const WorldConf& conf, std::string* error) {
    return update_world_conf({}, conf, error);
}

std::optional<std::string> update_world_conf(std::string_view old_text, const WorldConf& conf,
                                             std::string* error) {
    // Lines end at LF only; a CR inside a key or value reads back as it is, one at either end
    // is an outer blank.
    auto has_line_break = [](std::string_view s) { return s.find('\n') != std::string_view::npos; };
    auto has_outer_blank = [](std::string_view s) {
        return !s.empty() && (is_blank(s.front()) || is_blank(s.back()));
    };
    for (const auto& [key, value] : conf) {
        const char* why = nullptr;
        if (key.empty())
            why = "empty key";
        else if (key.front() == '#' || key.find('=') != std::string::npos || has_line_break(key) ||
                 has_outer_blank(key))
            why = "key cannot be written";
        else if (has_line_break(value) || has_outer_blank(value))
            why = "value cannot be written (line break or blanks at either end)";
        if (why) {
            set_error(error, "world.conf key '" + key + "': " + why);
            return std::nullopt;
        }
    }
    std::string out;
    auto put = [&out](std::string_view key, std::string_view value) {
        out.append(key).append(" = ").append(value) += '\n';
    };
    // The views point at keys inside `conf`, which outlives the set.
    std::set<std::string_view> written;
    while (!old_text.empty()) {
        const size_t end = old_text.find('\n');
        std::string_view line = old_text.substr(0, end);
        old_text.remove_prefix(end == std::string_view::npos ? old_text.size() : end + 1);
        const std::string_view bare = trim(line);
        const size_t eq = bare.find('=');
        if (bare.empty() || bare.front() == '#') {
            // Comments lose their indentation, since the trimmed line is written.
            out.append(bare) += '\n';
        } else if (eq != std::string_view::npos) {
            const std::string_view key = trim(bare.substr(0, eq));
            auto it = conf.find(key);
            // With conf {a: 3, c: 4} the old lines "b = 1", "# x", "a = 2" become "# x", "a = 3",
            // and "c = 4" follows. A key repeated in the old text keeps only its first place.
            if (it != conf.end() && written.insert(it->first).second) put(it->first, it->second);
        }
    }
    for (const auto& [key, value] : conf)
        if (!written.count(key)) put(key, value);
    return out;
}

}  // namespace tessera
