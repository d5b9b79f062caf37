// The metadata sidecar of a saved building, saving an area with it, and the package's data
// files in the world folder.
#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/world/node_meta.h"
#include "engine/world/schematic.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

// Accepts only a number without a fraction: 7.0 gives 7, while 2.5 or a string gives nothing.
// meta_entries_from_value leaves out an entry when one of its coordinates fails here.
std::optional<int> whole(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.as_number();
    if (d != static_cast<double>(static_cast<int64_t>(d)) || d < -2147483648.0 || d > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(d);
}

// How the table text spells a key without brackets: a name that is no reserved word.
bool is_plain_key(std::string_view s) {
    static constexpr std::string_view RESERVED[] = {
        "and",   "break", "do",       "else", "elseif", "end",    "false", "for",
        "function", "goto", "if",     "in",   "local",  "nil",    "not",   "or",
        "repeat", "return", "then",   "true", "until",  "while"};
    auto start = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    // Digits count only after the first character, so "slot1" is plain, while "1slot" and the
    // empty key need brackets.
    if (s.empty() || !start(s[0])) return false;
    for (char c : s)
        if (!start(c) && !(c >= '0' && c <= '9')) return false;
    // A reserved word such as "end" has the shape of a name but would be read as syntax, so it
    // goes into brackets too.
    return std::find(std::begin(RESERVED), std::end(RESERVED), s) == std::end(RESERVED);
}

// Writes the key and " = ": main becomes `main = `, while a key with a space goes through
// serialize_string into brackets. The value must follow at once.
void append_key(std::string& out, const std::string& key) {
    if (is_plain_key(key)) {
        out += key;
    } else {
        out += '[';
        out += serialize_string(key);
        out += ']';
    }
    out += " = ";
}

}  // namespace

// Writes the table text directly, without building a Value first. The shape must stay the one
// meta_entries_from_value accepts, since read_sidecar takes the text back through it. No entries
// give "return {}".
std::string sidecar_text(const std::vector<MetaEntry>& entries) {
    // The entry keys sorted as the table text sorts them: fields, inventory, x, y, z.
    std::string out = "return {";
    for (size_t i = 0; i < entries.size(); ++i) {
        const MetaEntry& e = entries[i];
        if (i) out += ", ";
        out += "{fields = {";
        // The maps are walked without an index, so this flag decides where a comma goes; it is set
        // again for the inventory, which opens braces of its own.
        bool first = true;
        for (const auto& [k, v] : e.fields) {
            if (!first) out += ", ";
            first = false;
            append_key(out, k);
            out += serialize_string(v);
        }
        out += "}, inventory = {";
        first = true;
        for (const auto& [name, slots] : e.inventory) {
            if (!first) out += ", ";
            first = false;
            append_key(out, name);
            out += '{';
            // Slots are written without keys, so a stack's place in the list is its slot number.
            // Leaving one out would move all later stacks forward.
            for (size_t s = 0; s < slots.size(); ++s) {
                if (s) out += ", ";
                out += serialize_string(slots[s]);
            }
            out += '}';
        }
        out += "}, x = ";
        out += serialize_number(e.x);
        out += ", y = ";
        out += serialize_number(e.y);
        out += ", z = ";
        out += serialize_number(e.z);
        out += '}';
    }
    out += '}';
    return out;
}

// Builds the same shape as sidecar_text, but as a Value. restore_meta uses it to hand a single
// entry to a node's metadata.
Value meta_entries_to_value(const std::vector<MetaEntry>& entries) {
    std::vector<Value> list;
    for (const MetaEntry& e : entries) {
        Value fields = Value::table();
        for (const auto& [k, v] : e.fields) fields.set(Value(k), Value(v));
        Value inventory = Value::table();
        for (const auto& [name, slots] : e.inventory) {
            std::vector<Value> stacks(slots.begin(), slots.end());
            inventory.set(Value(name), Value::list(std::move(stacks)));
        }
        Value entry = Value::table();
        entry.set("x", e.x);
        entry.set("y", e.y);
        entry.set("z", e.z);
        entry.set("fields", std::move(fields));
        entry.set("inventory", std::move(inventory));
        list.push_back(std::move(entry));
    }
    return Value::list(std::move(list));
}

// Gives nothing only when the value itself is no table. A malformed entry is skipped and the
// others are kept, so the result may be shorter than the list, or empty.
std::optional<std::vector<MetaEntry>> meta_entries_from_value(const Value& v) {
    if (!v.is_table()) return std::nullopt;
    std::vector<MetaEntry> out;
    const size_t n = v.list_size();
    // Lists in a Value count from 1, here and for the slots below.
    for (size_t i = 1; i <= n; ++i) {
        const Value& t = v.get(Value(i));
        const std::optional<int> x = whole(t.get("x")), y = whole(t.get("y")),
                                 z = whole(t.get("z"));
        if (!x || !y || !z) continue;
        MetaEntry e{*x, *y, *z, {}, {}};
        // One bad field or slot rejects the whole entry, so no node gets back only a part of its
        // metadata.
        bool sound = true;
        // Missing fields count as none, as does a missing inventory below; a value of another type
        // makes the entry unsound.
        if (const Value& f = t.get("fields"); !f.is_nil()) {
            sound = f.is_table();
            if (sound)
                for (const auto& [k, val] : *f.table_ptr()) {
                    if (!k.is_string() || !val.is_string()) sound = false;
                    else e.fields[k.as_string()] = val.as_string();
                }
        }
        if (const Value& inv = t.get("inventory"); sound && !inv.is_nil()) {
            sound = inv.is_table();
            if (sound)
                for (const auto& [k, list] : *inv.table_ptr()) {
                    if (!k.is_string() || !list.is_table()) {
                        sound = false;
                        break;
                    }
                    std::vector<std::string> slots;
                    const size_t m = list.list_size();
                    // A size above the list length means there are keys outside 1 to m. For
                    // example, {"a", x = "b"} has size 2 and list length 1; accepting it would
                    // drop "b" without notice.
                    if (list.table_ptr()->size() != m) sound = false;
                    for (size_t s = 1; s <= m && sound; ++s) {
                        const Value& st = list.get(Value(s));
                        if (!st.is_string()) sound = false;
                        else slots.push_back(st.as_string());
                    }
                    // This also runs for an unsound list, but then the entry is discarded after
                    // the loop.
                    e.inventory[k.as_string()] = std::move(slots);
                }
        }
        if (sound) out.push_back(std::move(e));
    }
    return out;
}

// The limits bound the text length and the number of values before anything is converted. Text
// that does not parse and text whose value is no table both give nothing.
std::optional<std::vector<MetaEntry>> read_sidecar(std::string_view text) {
    SerializeLimits limits;
    limits.max_input = weditor_file::MAX_TEXT;
    limits.max_values = weditor_file::MAX_VALUES;
    std::optional<Value> v = deserialize(text, nullptr, limits);
    if (!v) return std::nullopt;
    return meta_entries_from_value(*v);
}

// The corners may come in any order and both belong to the box, hence the + 1: x of 5 and 3 gives
// origin 3 and size 3, and equal corners give size 1.
Box HandleSchematics::sort_pos_get_size(Pos p1, Pos p2) {
    return {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z),
            std::abs(p1.x - p2.x) + 1, std::abs(p1.y - p2.y) + 1, std::abs(p1.z - p2.z) + 1};
}

// --- data files in the world folder -----------------------------------------------------------

bool HandleSchematics::file_exists(const std::string& filename) const {
    return building_file_exists(filename);
}

void HandleSchematics::create_schems_directory() const {
    if (server().storage()) server().files().create_directories(WorldStorage::ROOT, "schems");
}

bool HandleSchematics::save_data(const std::string& filename, const Value& data) const {
    return save_data_text(filename, serialize(data));
}

// A world without storage and a failed write end the same way, with a warning and false.
bool HandleSchematics::save_data_text(const std::string& filename, std::string_view text) const {
    if (server().storage() && server().files().write_file(WorldStorage::ROOT, filename, text))
        return true;
    const std::string dir = server().storage() ? server().storage()->dir().string() : "";
    server().log().warning("[save_restore] Error: Savefile '" + dir + "/" + filename +
                           "' could not be written.");
    return false;
}

// The result is a table in every case. A file that was not read is logged and gives an empty one;
// content that does not parse or is no table gives an empty one without a message.
Value HandleSchematics::restore_data(const std::string& filename) const {
    std::optional<std::string> text;
    if (server().storage())
        text = server().files().read_file(WorldStorage::ROOT, filename, nullptr,
                                          weditor_file::MAX_TEXT);
    if (!text) {
        server().log().warning("[save_restore] Error: Savefile '" + filename + "' not found.");
        return Value::table();
    }
    SerializeLimits limits;
    limits.max_input = weditor_file::MAX_TEXT;
    limits.max_values = weditor_file::MAX_VALUES;
    std::optional<Value> v = deserialize(*text, nullptr, limits);
    return v && v->is_table() ? *v : Value::table();
}

// --- the sidecar ------------------------------------------------------------------------------

HandleSchematics::MetaSave HandleSchematics::save_meta(Pos start_pos, Pos end_pos,
                                                       const std::string& filename) const {
    const Box box = sort_pos_get_size(start_pos, end_pos);
    const World& world = server().world();
    std::vector<MetaEntry> entries;
    for (Pos p : world.find_nodes_with_meta(start_pos, end_pos)) {
        const NodeMeta* meta = world.find_meta(p);
        if (!meta) continue;
        // Positions are stored relative to the lowest corner, so the building can be placed
        // elsewhere: with the corner at (10, 5, 20), a node at (12, 5, 21) is saved as (2, 0, 1).
        MetaEntry& e = entries.emplace_back(
            MetaEntry{p.x - box.x, p.y - box.y, p.z - box.z, {}, {}});
        e.fields.insert(meta->fields().begin(), meta->fields().end());
        const Inventory& inv = meta->inventory();
        for (const std::string& name : inv.list_names()) {
            const InventoryList* list = inv.find_list(name);
            // The name is entered before its stacks are added, so a list of size 0 is kept as
            // well.
            std::vector<std::string>& slots = e.inventory[name];
            slots.reserve(list->size());
            // Each stack is written, empty ones included, to keep the slot numbers.
            for (const ItemStack& stack : list->stacks()) slots.push_back(stack.to_string());
        }
    }
    const std::string name = "schems/" + filename + ".meta";
    if (entries.empty()) {
        // An older sidecar would put stale contents into a later placement of this building.
        if (server().storage() && server().files().exists(WorldStorage::ROOT, name))
            server().files().remove(WorldStorage::ROOT, name);
        // None is kept apart from Failed: create_schematic_with_meta counts a building without
        // metadata as saved.
        return MetaSave::None;
    }
    return save_data_text(name, sidecar_text(entries)) ? MetaSave::Written : MetaSave::Failed;
}

// Empties the metadata of the nodes found between the corners; the nodes themselves stay.
void HandleSchematics::clear_meta(Pos start_pos, Pos end_pos) const {
    World& world = server().world();
    for (Pos p : world.find_nodes_with_meta(start_pos, end_pos)) world.get_meta(p).clear();
}

bool HandleSchematics::create_schematic_with_meta(Pos p1, Pos p2,
                                                  const std::string& base_filename) const {
    if (!server().storage()) return false;
    // The directory has to be there before the two files are written into it.
    create_schems_directory();
    const std::string path =
        server().storage()->dir().string() + "/schems/" + base_filename + ".qdf";
    std::string bytes;
    try {
        // The bytes are made in full before either file is touched, so a box refused with
        // invalid_argument leaves earlier files as they were.
        bytes = create_schematic_file(server().world(), p1, p2);
    } catch (const std::invalid_argument&) {
        return false;
    }
    const bool wrote = write_building_file(path, bytes);
    const MetaSave meta = save_meta(p1, p2, base_filename);
    // The sidecar is saved whatever the first write returned, and success needs both.
    return wrote && meta != MetaSave::Failed;
}

// Entries passed in all_meta take precedence, and the file is read only without them. The file
// name is used as given, with no folder or ending added here, unlike in save_meta.
void HandleSchematics::restore_meta(const std::optional<std::string>& filename,
                                    const std::vector<MetaEntry>* all_meta, Pos start_pos,
                                    Pos end_pos, int rotate, bool mirror) const {
    (void)mirror;  // metadata goes back unmirrored
    // Declared outside the block because all_meta may point into it until the end of the loop.
    std::optional<std::vector<MetaEntry>> read;
    if (!all_meta && filename) {
        if (std::optional<std::string> text = read_building_file(*filename, weditor_file::MAX_TEXT))
            read = read_sidecar(*text);
        if (read) all_meta = &*read;
    }
    if (!all_meta) return;
    if (rotate < 0 || rotate > 3) {
        server().log().warning("[handle_schematics] restore_meta: rotation " +
                               std::to_string(rotate) + " is not 0 to 3; nothing restored.");
        return;
    }
    // These are the bounds of the box as placed, after turning: for rotate 1 and 3 its x side has
    // the length of the saved z side.
    const int minx = std::min(start_pos.x, end_pos.x), maxx = std::max(start_pos.x, end_pos.x);
    const int minz = std::min(start_pos.z, end_pos.z), maxz = std::max(start_pos.z, end_pos.z);
    const int miny = std::min(start_pos.y, end_pos.y), maxy = std::max(start_pos.y, end_pos.y);
    World& world = server().world();
    size_t dropped = 0;
    for (const MetaEntry& e : *all_meta) {
        Pos p{0, start_pos.y + e.y, 0};
        // For the entry x = 1, z = 2 of a building 5 by 3, placed at x 10 to 12 and z 20 to 24,
        // rotate 1 gives (12, 23) and rotate 3 gives (10, 21). Rotate 2, placed at x 10 to 14 and
        // z 20 to 22, gives (13, 20).
        switch (rotate) {
            case 0: p.x = minx + e.x; p.z = minz + e.z; break;
            case 1: p.x = minx + e.z; p.z = maxz - e.x; break;
            case 2: p.x = maxx - e.x; p.z = maxz - e.z; break;
            default: p.x = maxx - e.z; p.z = minz + e.x; break;
        }
        // Entries that do not fit the box, as from a sidecar of a larger building, would otherwise
        // change nodes next to the placed one.
        if (p.x < minx || p.x > maxx || p.y < miny || p.y > maxy || p.z < minz || p.z > maxz) {
            ++dropped;
            continue;
        }
        // The converter works on lists, so the entry goes in as a list of one and is taken out at
        // index 1.
        Value t = meta_entries_to_value({e}).get(Value(1));
        world.get_meta(p).from_table(t);
    }
    // Dropped entries are counted and reported once, not with a line for each.
    if (dropped)
        server().log().warning("[handle_schematics] restore_meta: " + std::to_string(dropped) +
                               " entries lie outside the placed box and were dropped.");
}

}  // namespace tessera::handle_schematics
