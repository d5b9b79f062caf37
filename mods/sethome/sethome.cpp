/*
 * Keeps one home point per player and serves it through two chat commands. Loading first reads the
 * older homes text from the world folder, if there is one, into memory, then registers the
 * privilege and the commands, whose handlers call set and go. A lookup prefers the player record
 * and falls back to the older homes. Setting a home writes the record first and then takes the
 * player's older entry out of the file and out of memory.
 */
#include "mods/sethome/sethome.h"

#include <cstdio>
#include <cctype>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"

namespace tessera::sethome {

namespace {

// The whole number with one decimal, however long (a fixed buffer would cut a long one).
std::string one_decimal(double v) {
    // With a null buffer and size 0, snprintf only measures: it returns the length without the
    // terminator, 8 for -12345.6.
    const int n = std::snprintf(nullptr, 0, "%.1f", v);
    std::string out(static_cast<size_t>(n), '\0');
    // The size is one more than the string's own, for the terminator, which lands on the null that
    // closes the string.
    std::snprintf(out.data(), out.size() + 1, "%.1f", v);
    return out;
}

// The cast is needed where char is signed: a byte above 127 would reach isspace as a negative
// value, which is undefined.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The blank-free field that ends at `end` (exclusive); empty when there is none.
std::string_view field_before(std::string_view line, size_t end) {
    size_t begin = end;
    while (begin > 0 && !is_space(line[begin - 1])) --begin;
    return line.substr(begin, end - begin);
}

// One line (its ending cut off): three fields separated by single blanks, one white-space
// character and a name of letters, digits, "_" and "-". Read by scanning back from the end,
// in time linear in the line, whatever it holds.
std::optional<std::pair<std::string, Vec3>> read_home_line(std::string_view line) {
    // In "1.0 2.0 3.0 ann" the scan stops at index 12, where the name starts, and `end` becomes
    // 11, just past the third field.
    size_t name_begin = line.size();
    while (name_begin > 0 && is_name_char(line[name_begin - 1])) --name_begin;
    // Refuses a line whose last character fits no name, one that is nothing but a name, and one
    // like "b!d" where the name follows something other than white space.
    if (name_begin == line.size() || name_begin == 0 || !is_space(line[name_begin - 1]))
        return std::nullopt;
    size_t end = name_begin - 1;
    std::string_view fields[3];
    // Filled from last to first, as the scan runs backwards. Two blanks in a row give an empty
    // field, which refuses the line.
    for (int i = 2; i >= 0; --i) {
        fields[i] = field_before(line, end);
        if (fields[i].empty()) return std::nullopt;
        end -= fields[i].size();
        if (i > 0) {
            if (end == 0 || line[end - 1] != ' ') return std::nullopt;
            --end;
        }
    }
    const std::string position = std::string(fields[0]) + " " + std::string(fields[1]) + " " +
                                 std::string(fields[2]);
    // Until here the fields are just text; this decides whether they are numbers.
    const auto p = string_to_vec(position);
    if (!p) return std::nullopt;
    return std::make_pair(std::string(line.substr(name_begin)), *p);
}

}  // namespace

std::map<std::string, Vec3, std::less<>> Sethome::read_homes(std::string_view text, Logger* log) {
    std::map<std::string, Vec3, std::less<>> homes;
    const auto warn = [log](size_t number, const std::string& what) {
        if (log)
            log->warning("sethome: " + std::string(HOMES_FILE) + " line " +
                         std::to_string(number) + " " + what);
    };
    size_t at = 0;
    // The number also advances on empty and skipped lines, so a warning names the line as counted
    // in the file.
    for (size_t number = 1; at < text.size(); ++number) {
        const size_t eol = text.find_first_of("\r\n", at);
        // A view into `text`, not a copy. `at` moves past the line before the checks, so each
        // `continue` below goes on to the next line.
        const std::string_view line =
            text.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
        // A carriage return and line feed end one line, not two.
        at = eol == std::string_view::npos ? text.size()
             : text.compare(eol, 2, "\r\n") == 0 ? eol + 2
                                                  : eol + 1;
        if (line.empty()) continue;
        // Only the last line can lack an ending. A name cut short there would still look like a
        // name, so the line is not used.
        if (eol == std::string_view::npos) {
            warn(number, "has no line ending, skipped");
            continue;
        }
        const auto home = read_home_line(line);
        if (!home) {
            warn(number, "does not read, skipped");
        } else if (!home->second.within_map_limit()) {
            warn(number, "puts the home of " + home->first + " at " + vec_to_string(home->second) +
                             ", beyond the map: not used");
        } else {
            homes[home->first] = home->second;
        }
    }
    return homes;
}

// Writes the form read_homes accepts, in the map's name order. Coordinates are rounded to one
// decimal, so -7.25 would not read back exactly.
std::string Sethome::homes_text(const std::map<std::string, Vec3, std::less<>>& homes) {
    std::string out;
    for (const auto& [name, p] : homes)
        out +=
            one_decimal(p.x) + " " + one_decimal(p.y) + " " + one_decimal(p.z) + " " + name + "\n";
    return out;
}

// True means the record was written, even when the rewrite of the older file fails.
bool Sethome::set(const std::string& name, std::optional<Vec3> pos) {
    Server& s = server();
    if (!s.objects().find_player(name).is_valid() || !pos) return false;
    // The player cannot stand beyond the map, so such a position comes from a caller's fault.
    if (!pos->within_map_limit()) {
        s.log().warning("sethome: the home of " + name + " at " + vec_to_string(*pos) +
                        " lies beyond the map, not set");
        return false;
    }
    // Written before the older file is touched: get looks here first, so the new home counts
    // whatever happens below.
    s.players().set_record(name, std::string(RECORD_KEY), vec_to_string(*pos));
    const auto old = older_.find(name);
    if (old == older_.end()) return true;
    // The entry is erased from a copy, and older_ changes only once the file is written. After a
    // failure the entry stays in memory, hidden by the record, and the next set tries again.
    auto remaining = older_;
    remaining.erase(name);
    // This text is what gets logged when there is no storage, as write_file is then not called.
    std::string error = "no world folder";
    WorldStorage* storage = s.storage();
    if (storage && storage->files().write_file(WorldStorage::ROOT, HOMES_FILE,
                                               homes_text(remaining), &error)) {
        older_ = std::move(remaining);
    } else {
        s.log().error("sethome: cannot write " + std::string(HOMES_FILE) + ": " + error);
    }
    return true;
}

std::optional<Vec3> Sethome::get(const std::string& name) const {
    Server& s = server();
    if (!s.objects().find_player(name).is_valid()) return std::nullopt;
    // A record that does not read is passed over silently, one beyond the map with a warning;
    // either way the older home is tried next.
    if (auto p = string_to_vec(s.players().get_record(name, std::string(RECORD_KEY)))) {
        if (p->within_map_limit()) return p;
        s.log().warning("sethome: the stored home of " + name + " at " + vec_to_string(*p) +
                        " lies beyond the map, not used");
    }
    const auto old = older_.find(name);
    // Needs no limit check, because read_homes keeps only positions within the map.
    if (old != older_.end()) return old->second;
    return std::nullopt;
}

bool Sethome::go(const std::string& name) {
    const ObjectRef p = server().objects().find_player(name);
    const std::optional<Vec3> home = get(name);
    if (!p.is_valid() || !home) return false;
    p.set_pos(*home);
    return true;
}

void Sethome::load() {
    Server& s = server();
    // Without storage or a readable file older_ stays empty, and only the records count.
    if (WorldStorage* storage = s.storage())
        if (auto text = storage->files().read_file(WorldStorage::ROOT, HOMES_FILE))
            older_ = read_homes(*text, &s.log());

    PrivilegeDef priv;
    priv.description = S("Can use /sethome and /home");
    priv.give_to_singleplayer = false;
    s.privileges().register_privilege("home", std::move(priv));

    ChatCommand home;
    home.description = S("Teleport you to your home point");
    home.privs = {"home"};
    // The handler captures `this`, so the package must live as long as the registered command.
    home.func = [this](const std::string& name, const std::string&) {
        if (go(name)) return std::make_pair(true, S("Teleported to home!"));
        return std::make_pair(false, S("Set a home using /sethome"));
    };
    s.chat().register_chatcommand("home", std::move(home));

    ChatCommand sethome;
    sethome.description = S("Set your home point");
    sethome.privs = {"home"};
    sethome.func = [this](const std::string& name, const std::string&) {
        const ObjectRef p = server().objects().find_player(name);
        // A refusal by set, such as for a position beyond the map, gets the same reply as a
        // missing player.
        if (p.is_valid() && set(name, p.get_pos())) return std::make_pair(true, S("Home set!"));
        return std::make_pair(false, S("Player not found!"));
    };
    s.chat().register_chatcommand("sethome", std::move(sethome));
}

}  // namespace tessera::sethome
