#pragma once
// The building record every reader of building files returns, and the building data a caller
// hands along with a file name.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/value.h"

namespace tessera::handle_schematics {

// Largest box a record may hold, whatever file declares it.
constexpr int MAX_RECORD_SIDE = 2048;
constexpr size_t MAX_RECORD_CELLS = size_t{1} << 24;

// A bed cell: record position, orientation byte and name index (a block id for NBT files).
struct BedEntry {
    int x = 0, y = 0, z = 0;
    uint8_t param2 = 0;
    int index = 0;
    bool operator==(const BedEntry&) const = default;
};

// Block metadata of one cell, at its offset from the box's lowest corner (0-based).
struct MetaEntry {
    int x = 0, y = 0, z = 0;
    std::map<std::string, std::string> fields;
    std::map<std::string, std::vector<std::string>> inventory;  // every slot, empty ones too
    bool operator==(const MetaEntry&) const = default;
};

// What a caller knows of a building besides its file.
struct BuildingData {
    std::optional<std::string> scm, typ, qdf_path;
    bool is_ship = false, is_submerged = false;
    std::optional<std::vector<int>> orients;
    std::optional<int> yoff;
};

struct Binfo {
    Pos size;  // width x, height y, depth z
    std::vector<std::string> nodenames;
    // One entry per cell of the box in the compact file's order (z outermost, then y, then x):
    // the 1-based name index, 0 for an empty cell, and the orientation byte.
    std::vector<uint16_t> cells;
    std::vector<uint8_t> param2;
    std::vector<std::string> on_constr, after_place_node;
    int rotated = 0;
    int burried = 0;
    int bed_count = 0;
    std::vector<BedEntry> bed_list;
    std::vector<MetaEntry> metadata;

    // Set when a record is completed.
    bool is_qdf = false;
    int sizex = 0, sizez = 0, ysize = 0, sizey = 0;
    std::vector<int> orients;
    std::optional<int> axis;
    std::optional<int> yoff;
    bool is_fake_vm = false;
    std::optional<std::string> scm, typ;
    bool is_ship = false, is_submerged = false;

    size_t volume() const {
        return static_cast<size_t>(size.x) * static_cast<size_t>(size.y) *
               static_cast<size_t>(size.z);
    }
    // Record positions are 1-based.
    bool contains(int x, int y, int z) const {
        return x >= 1 && y >= 1 && z >= 1 && x <= size.x && y <= size.y && z <= size.z;
    }
    size_t index(int x, int y, int z) const {
        return (static_cast<size_t>(z - 1) * static_cast<size_t>(size.y) +
                static_cast<size_t>(y - 1)) *
                   static_cast<size_t>(size.x) +
               static_cast<size_t>(x - 1);
    }
    // An empty box of `s`; false (and nothing changed) when it passes the record limits.
    bool resize(Pos s);
    // The last 1-based index of `name`, 0 when absent.
    int last_index_of(const std::string& name) const;
    // 0 for an empty cell.
    uint16_t cell(int x, int y, int z) const { return cells[index(x, y, z)]; }
    void set_cell(int x, int y, int z, uint16_t name_index, uint8_t p2) {
        cells[index(x, y, z)] = name_index;
        param2[index(x, y, z)] = p2;
    }
};

// Turn and burial told by a building's path: "..._B_R" with R one of 0, 90, 180, 270 and B a
// number 0 to 20 (otherwise 0).
struct TurnAndBurial {
    int rotated = 0, burried = 0;
    bool operator==(const TurnAndBurial&) const = default;
};
TurnAndBurial turn_and_burial_from_path(const std::string& path);

// A compact file's bytes as a record (cells of the last "air" name left empty, beds counted by
// `bed_names`); nothing when the file is malformed or passes the record limits.
std::optional<Binfo> compact_record(std::string_view bytes,
                                    const std::set<std::string, std::less<>>& bed_names);

// The values of an NBT stream that a building is made of: those named directly inside the
// compound "Schematic" (a later one replaces an earlier one). Views into the walked bytes.
struct NbtValues {
    std::optional<uint64_t> width, height, length;
    std::optional<std::string_view> blocks, data;
    std::optional<std::string> materials;
};
// False on a stream cut short, a kind above 11, a list of kind 0 with elements, or nesting
// deeper than 64; `out` then holds what came before.
bool walk_nbt(std::string_view bytes, NbtValues& out);

struct BlockConversion {
    std::string name;
    uint8_t param2 = 0;
    bool operator==(const BlockConversion&) const = default;
};

// One node of a world-editor file, whatever its version.
struct WeNode {
    int64_t x = 0, y = 0, z = 0;
    std::string name;
    std::optional<int> param1, param2;
    bool has_meta = false;
    std::map<std::string, std::string> fields;
    std::map<std::string, std::vector<std::string>> inventory;
};

// Box of two positions: the lowest corner and the size.
struct Box {
    int x = 0, y = 0, z = 0;
    int sizex = 0, sizey = 0, sizez = 0;
    bool operator==(const Box&) const = default;
};

// The sidecar's table text form: a list of {x, y, z, fields, inventory}.
Value meta_entries_to_value(const std::vector<MetaEntry>& entries);
// Entries whose offset is not three whole numbers, or whose fields and lists are not texts
// and stack strings, are skipped; nothing when the value is no table.
std::optional<std::vector<MetaEntry>> meta_entries_from_value(const Value& v);
std::optional<std::vector<MetaEntry>> read_sidecar(std::string_view text);
// The sidecar file's text: the table text of meta_entries_to_value(entries), byte for byte,
// written straight from the entries.
std::string sidecar_text(const std::vector<MetaEntry>& entries);

namespace weditor_file {
constexpr int LATEST_SERIALIZATION_VERSION = 5;
// Largest text read, and most values its table text may make.
constexpr size_t MAX_TEXT = size_t{16} << 20;
constexpr size_t MAX_VALUES = 4'000'000;
struct Header {
    std::optional<int> version;
    std::optional<std::vector<std::string>> extra;
    std::string_view content;
};
Header read_header(std::string_view value);
// Nothing when the version is unknown or the content does not read.
std::optional<std::vector<WeNode>> load_schematic(std::string_view value,
                                                  const std::optional<Pos>& we_origin = {});
}  // namespace weditor_file

}  // namespace tessera::handle_schematics
