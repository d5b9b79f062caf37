// The landscape a build-chest project covers: saved once before the first placement, and
// brought back at once or as a project to rebuild by hand.
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/schematic.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {
constexpr const char* CONTAINERS_NOT_EMPTY = "Error: Please empty the containers in this area first.";
}  // namespace

// The text form of a corner as the chest's metadata keeps it; stored_corner reads it back.
std::string pos_table_text(Pos p) {
    Value t = Value::table();
    t["x"] = Value(p.x);
    t["y"] = Value(p.y);
    t["z"] = Value(p.z);
    return serialize(t);
}

// A corner the chest stored: three whole numbers within the map limit, else nothing.
std::optional<Pos> stored_corner(const NodeMeta& meta, const char* key) {
    std::optional<Value> v = deserialize(meta.get_string(key));
    if (!v || !v->is_table()) return std::nullopt;
    Pos p;
    int* out[] = {&p.x, &p.y, &p.z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const Value& c = v->get(names[i]);
        if (!c.is_number()) return std::nullopt;
        const double d = c.as_number();
        // Checked before the cast, because converting a double that does not fit an int is
        // undefined. A value such as 1.5 is refused rather than rounded.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > MAP_LIMIT) return std::nullopt;
        *out[i] = static_cast<int>(d);
    }
    return p;
}

// Owner "ann" and start (10, -5, 3) give "backup_ann_10:-5:3_0_0". restore_landscape builds the
// name again to compare it, and the chest menu sorts files by the "backup_" prefix, so a change
// here affects both.
std::string HS::backup_base_name(const std::string& owner, Pos start) {
    return "backup_" + owner + "_" + std::to_string(start.x) + ":" + std::to_string(start.y) +
           ":" + std::to_string(start.z) + "_0_0";
}

// True as soon as one inventory list in the box has something in it. Only positions that have
// metadata are visited, which is why find_meta is used without a null check.
bool HS::area_holds_items(Pos p1, Pos p2) const {
    World& world = server().world();
    for (Pos p : world.find_nodes_with_meta(p1, p2)) {
        const Inventory& inv = world.find_meta(p)->inventory();
        for (const std::string& list : inv.list_names())
            if (!inv.is_empty(list)) return true;
    }
    return false;
}

// Returns the base name of the saved file, or nothing if no backup was made, which includes the
// case that one already exists and overwrite is off. An empty pname means no player is acting: no
// messages are sent and the owner is not compared.
std::optional<std::string> HS::backup_landscape(NodeMeta& meta, Pos start_pos, Pos end_pos,
                                                const std::string& pname, bool overwrite) {
    if (!meta.get_string("backup").empty() && !overwrite) return std::nullopt;
    Server& s = server();
    auto tell = [&](const std::string& text) {
        if (!pname.empty()) s.chat().send_player(pname, text);
    };
    const std::string owner = meta.get_string("owner");
    if (!owner.empty() && !pname.empty() && pname != owner) {
        tell("Only the owner, namely " + owner +
             ", is allowed to create a backup of this landscape here.");
        return std::nullopt;
    }
    const std::string base = backup_base_name(owner, start_pos);
    // The area is brought in before it is searched and saved, as both steps read the world.
    s.emerge_area(start_pos, end_pos);
    // Clearing the area's metadata would lose what its containers hold.
    if (area_holds_items(start_pos, end_pos)) {
        tell(CONTAINERS_NOT_EMPTY);
        return std::nullopt;
    }
    // Saving has to succeed before clear_meta runs, for the file then holds the only copy of the
    // area's metadata.
    if (!create_schematic_with_meta(start_pos, end_pos, base)) {
        tell("Error: The landscape could not be saved.");
        return std::nullopt;
    }
    meta.set_string("backup", base);
    clear_meta(start_pos, end_pos);
    meta.set_string("start_pos", pos_table_text(start_pos));
    meta.set_string("end_pos", pos_table_text(end_pos));
    tell("CREATING backup schematic for this place in \"schems/" + base + ".qdf\".");
    return base;
}

// Brings the saved landscape back in one of two ways. With force or the creative privilege it is
// placed at once; otherwise it becomes a project beside the chest for the player to build. Either
// way the stored corners, the backup name, the owner and the file are checked first.
void HS::restore_landscape(NodeMeta& meta, const std::string& pname, bool force, Pos chest_pos) {
    Server& s = server();
    auto tell = [&](const std::string& text) {
        if (!pname.empty()) s.chat().send_player(pname, text);
    };
    const std::optional<Pos> start = stored_corner(meta, "start_pos");
    const std::optional<Pos> end = stored_corner(meta, "end_pos");
    const std::string backup = meta.get_string("backup");
    const std::string owner = meta.get_string("owner");
    // A name other than the one this chest's backup got may lead to any file.
    if (!start || !end || backup.empty() || backup != backup_base_name(owner, *start)) {
        tell("Error: Missing data. Restoring of backup of landscape not possible.");
        return;
    }
    if (!owner.empty() && !pname.empty() && pname != owner &&
        !s.privileges().has(pname, "protection_bypass")) {
        tell("Only the owner, namely " + owner +
             ", or players with the protection_bypass privilege are allowed to restore the "
             "backup.");
        return;
    }
    // Without world storage the path stays empty and ends in the same "File not found" answer as a
    // missing file.
    const std::string path = s.storage() ? s.storage()->dir().string() + "/schems/" + backup : "";
    std::optional<std::string> bytes = path.empty() ? std::nullopt : read_building_file(path + ".qdf");
    if (!bytes) {
        tell("Error: Backup of landscape cannot be restored. File not found. Path: " + path);
        return;
    }
    const bool direct = force || s.privileges().has(pname, PRIV_CREATIVE);
    // These checks come before anything is changed, so a refusal leaves both the area and the
    // chest as they were. The protection_bypass privilege skips only the protection check, not the
    // one for items.
    if (direct) {
        s.emerge_area(*start, *end);
        if (!s.privileges().has(pname, "protection_bypass") &&
            s.routines().is_area_protected(*start, *end, pname)) {
            tell("Error: Part of this area is protected.");
            return;
        }
        if (area_holds_items(*start, *end)) {
            tell(CONTAINERS_NOT_EMPTY);
            return;
        }
    }
    meta.set_int("is_restore", 1);
    if (direct) {
        clear_meta(*start, *end);
        std::string error;
        // The nodes go in first and their saved metadata follows, since the metadata belongs to
        // the nodes at those positions.
        if (!place_schematic(s.world(), *start, *bytes, Rotation::R0, nullptr, &error, {}, true)) {
            tell("Error: Backup of landscape cannot be restored. " + error);
            return;
        }
        restore_meta(path + ".meta", nullptr, *start, *end, 0);
        // Emptied only after a successful placement. A failed one keeps the name, so the restore
        // can be tried again, while an empty name lets backup_landscape save this place anew.
        meta.set_string("backup", "");
        meta.set_int("is_restore", 0);
        tell("Successfully restored backup of landscape.");
        return;
    }
    tell("New goal: Restore the original landscape.");
    PlaceRequest q;
    q.start_pos = *start;
    q.end_pos = *end;
    // The path goes in without its extension, as analyze_file expects of a building name.
    q.building_name = path;
    q.rotate = "180";
    q.axis = 3;
    q.mirror = true;
    q.scaffolding_only = true;
    q.plotmarker_pos = chest_pos;
    q.player_name = pname;
    if (std::optional<std::string> error = place_building_from_file_or_cache(q))
        tell("Error: " + *error);
}

}  // namespace tessera::handle_schematics
