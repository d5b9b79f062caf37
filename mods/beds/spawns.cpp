// Respawn positions at beds: the "beds_spawns" file, its older table form, recording and
// removing positions.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "mods/beds/beds.h"

namespace tessera::beds {

namespace {

// A number after optional white space, as the file's reader takes it; nothing when none.
std::optional<double> read_number(std::string_view text, size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size()) return std::nullopt;
    // strtod needs a terminated string: copy the blank-free run the number starts, whole (a
    // cut one would read back as another number).
    size_t end_of_run = at;
    while (end_of_run < text.size() && !std::isspace(static_cast<unsigned char>(text[end_of_run])))
        ++end_of_run;
    const std::string chunk(text.substr(at, end_of_run - at));
    char* end = nullptr;
    const double v = std::strtod(chunk.c_str(), &end);
    if (end == chunk.c_str() || !std::isfinite(v)) return std::nullopt;
    at += static_cast<size_t>(end - chunk.c_str());
    return v;
}

// The whole number with one decimal, however long (a fixed buffer would cut a long one).
std::string one_decimal(double v) {
    const int n = std::snprintf(nullptr, 0, "%.1f", v);
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, "%.1f", v);
    return out;
}

}  // namespace

std::string Beds::spawns_text(const ByName<Vec3>& spawns) {
    std::string out;
    for (const auto& [name, p] : spawns)
        out +=
            one_decimal(p.x) + " " + one_decimal(p.y) + " " + one_decimal(p.z) + " " + name + "\n";
    return out;
}

void Beds::read_spawns_text(std::string_view text, ByName<Vec3>& into, Logger* log) {
    size_t at = 0;
    for (;;) {
        const auto x = read_number(text, at);
        if (!x) return;
        const auto y = read_number(text, at);
        if (!y) return;
        const auto z = read_number(text, at);
        if (!z) return;
        const size_t eol = std::min(text.find('\n', at), text.size());
        const std::string_view rest = text.substr(at, eol - at);
        at = eol + 1;
        // The blank after z separates the name; a line without a name does not read.
        if (rest.size() < 2) return;
        const Vec3 p{*x, *y, *z};
        // Nobody lies in a bed beyond the map: such a line is a hand edit, not a bed spawn.
        if (p.within_map_limit())
            into[std::string(rest.substr(1))] = p;
        else if (log)
            log->warning("beds: " + std::string(SPAWNS_FILE) + " puts the bed spawn of " +
                         std::string(rest.substr(1)) + " at " + vec_to_string(p) +
                         ", beyond the map: not used");
        if (at >= text.size()) return;
    }
}

// The older file held the whole table; it is read once and kept under another name.
bool Beds::convert_old_spawns() {
    WorldStorage* storage = server().storage();
    PathResolver& files = storage->files();
    const std::string old_name(OLD_SPAWNS_FILE);
    std::string error;
    const auto text = files.read_file(WorldStorage::ROOT, old_name, &error);
    std::optional<Value> table;
    if (text) table = deserialize(*text, &error);
    if (!table || !table->is_table()) {
        server().log().error("beds: " + old_name + " is not a table of positions, left as it is" +
                             (error.empty() ? "" : ": " + error));
        return false;
    }
    spawn.clear();
    for (const auto& [key, value] : table->as_table()) {
        if (!key.is_string() || !value.is_table()) continue;
        const Vec3 p{value.get("x").as_number(), value.get("y").as_number(),
                     value.get("z").as_number()};
        if (p.within_map_limit())
            spawn[key.as_string()] = p;
        else
            server().log().warning("beds: " + old_name + " puts the bed spawn of " +
                                   key.as_string() + " at " + vec_to_string(p) +
                                   ", beyond the map: not used");
    }
    if (!files.write_file(WorldStorage::ROOT, SPAWNS_FILE, spawns_text(spawn), &error)) {
        server().log().error("beds: cannot write " + std::string(SPAWNS_FILE) + ": " + error);
        return true;
    }
    if (!files.rename(WorldStorage::ROOT, old_name, old_name + ".backup", &error))
        server().log().error("beds: cannot rename " + old_name + ": " + error);
    return true;
}

void Beds::default_read_spawns() {
    WorldStorage* storage = server().storage();
    if (!storage) return;
    if (storage->files().exists(WorldStorage::ROOT, OLD_SPAWNS_FILE) && convert_old_spawns())
        return;
    if (const auto text = storage->files().read_file(WorldStorage::ROOT, SPAWNS_FILE))
        read_spawns_text(*text, spawn, &server().log());
}

void Beds::default_save_spawns() {
    WorldStorage* storage = server().storage();
    if (!storage) return;
    std::string error;
    if (!storage->files().write_file(WorldStorage::ROOT, SPAWNS_FILE, spawns_text(spawn), &error))
        server().log().error("beds: cannot write " + std::string(SPAWNS_FILE) + ": " + error);
}

void Beds::default_set_spawns() {
    Server& s = server();
    for (const auto& entry : player) {
        const std::string& name = entry.first;
        const auto p = s.objects().find_player(name).get_pos();
        // A bed in an area protected against its sleeper does not move the respawn position.
        if (p && !s.routines().is_protected(p->round(), name)) spawn[name] = *p;
    }
    save_spawns();
}

void Beds::default_remove_spawns_at(Pos cell) {
    std::erase_if(spawn, [cell](const auto& entry) { return entry.second.round() == cell; });
    save_spawns();
}

}  // namespace tessera::beds
