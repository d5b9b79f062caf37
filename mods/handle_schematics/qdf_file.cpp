// The compact schematic file as a building record, through the engine's codec.
#include "engine/core/log.h"
#include "engine/server/server.h"
#include "engine/world/schematic_format.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

void HandleSchematics::note_callbacks(Binfo& record, const std::string& name) const {
    const NodeDef* def = node_defined(name);
    if (!def) return;
    if (def->on_construct) record.on_constr.push_back(name);
    if (def->after_place_node) record.after_place_node.push_back(name);
}

std::optional<Binfo> compact_record(std::string_view bytes,
                                    const std::set<std::string, std::less<>>& bed_names) {
    // The codec checks the magic, every length, the inflated size and each name index.
    std::optional<Schematic> schem = decode_schematic(bytes);
    if (!schem) return std::nullopt;
    const Pos s = schem->size;
    if (s.x > MAX_RECORD_SIDE || s.y > MAX_RECORD_SIDE || s.z > MAX_RECORD_SIDE ||
        schem->volume() > MAX_RECORD_CELLS)
        return std::nullopt;
    Binfo record;
    record.size = s;
    record.nodenames = std::move(schem->names);
    const int air = record.last_index_of("air");
    // The codec's arrays become the record's, turned in place: the name index 1-based, the
    // cells of the last "air" empty with orientation 0.
    record.cells = std::move(schem->ids);
    record.param2 = std::move(schem->param2);
    uint16_t* cells = record.cells.data();
    uint8_t* param2 = record.param2.data();
    const size_t n = record.cells.size();
    for (size_t k = 0; k < n; ++k) {
        const int name_index = cells[k] + 1;
        const bool empty = name_index == air;
        cells[k] = empty ? 0 : static_cast<uint16_t>(name_index);
        param2[k] = empty ? 0 : param2[k];
    }
    // Bed membership per name, not per cell; most buildings have no bed name at all.
    std::vector<char> is_bed(record.nodenames.size() + 1, 0);
    bool any_bed = false;
    for (size_t i = 0; i < record.nodenames.size(); ++i) {
        is_bed[i + 1] = bed_names.count(record.nodenames[i]) ? 1 : 0;
        any_bed = any_bed || is_bed[i + 1];
    }
    if (!any_bed) return record;
    size_t k = 0;
    for (int z = 1; z <= s.z; ++z)
        for (int y = 1; y <= s.y; ++y)
            for (int x = 1; x <= s.x; ++x, ++k)
                if (is_bed[cells[k]]) {
                    ++record.bed_count;
                    record.bed_list.push_back({x, y, z, param2[k], cells[k]});
                }
    return record;
}

std::optional<Binfo> HandleSchematics::analyze_qdf_file(const std::string& path) const {
    std::optional<std::string> bytes = read_building_file(path + ".qdf");
    if (!bytes) return std::nullopt;
    std::optional<Binfo> record = compact_record(*bytes, bed_node_names);
    if (!record) return std::nullopt;
    for (const std::string& name : record->nodenames) note_callbacks(*record, name);
    const TurnAndBurial tb = turn_and_burial_from_path(path);
    record->rotated = tb.rotated;
    record->burried = tb.burried;
    return record;
}

void HandleSchematics::store_qdf_file(const std::string& path, Binfo& record) const {
    record.nodenames.push_back("air");
    Schematic schem;
    schem.size = record.size;
    schem.names = record.nodenames;
    const size_t n = record.volume();
    if (record.cells.size() != n || record.param2.size() != n) return;
    schem.yslice_prob.assign(static_cast<size_t>(std::max(0, record.size.y)), 255);
    const uint16_t air = static_cast<uint16_t>(record.nodenames.size() - 1);
    schem.ids.resize(n);
    schem.probs.assign(n, 255);
    schem.param2.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const uint16_t c = record.cells[k];
        schem.ids[k] = c == 0 ? air : static_cast<uint16_t>(c - 1);
        schem.param2[k] = c == 0 ? 0 : record.param2[k];
    }
    // Too many names, a name too long, an index past the table: nothing is written.
    if (!validate_schematic(schem).empty()) return;
    if (!write_building_file(path + ".qdf", encode_schematic(schem))) return;
    server().log().action("SAVING " + path + ".qdf (converted from .we).");
}

}  // namespace tessera::handle_schematics
