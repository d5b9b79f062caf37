// Compact building files as records: a record read from bytes writes to a file that reads back
// to the same cells.
#include "engine/world/schematic_format.h"
#include "fuzz/fuzz_check.h"
#include "mods/handle_schematics/building_record.h"

using namespace tessera;
using namespace tessera::handle_schematics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::set<std::string, std::less<>> beds = {"beds:bed_top"};
    std::optional<Binfo> r = compact_record(fuzz::text_of(data, size), beds);
    if (!r) return 0;
    fuzz::check(r->cells.size() == r->volume() && r->param2.size() == r->volume(),
                "one entry per cell");
    for (uint16_t c : r->cells) fuzz::check(c <= r->nodenames.size(), "indices within the names");
    // Written as the package writes it (empty cells as an appended "air") and read again.
    Schematic s;
    s.size = r->size;
    s.names = r->nodenames;
    s.names.push_back("air");
    s.yslice_prob.assign(static_cast<size_t>(r->size.y), 255);
    s.probs.assign(r->volume(), 255);
    for (size_t k = 0; k < r->cells.size(); ++k) {
        s.ids.push_back(r->cells[k] ? r->cells[k] - 1 : static_cast<uint16_t>(s.names.size() - 1));
        s.param2.push_back(r->cells[k] ? r->param2[k] : 0);
    }
    if (!validate_schematic(s).empty()) return 0;
    std::optional<Binfo> again = compact_record(encode_schematic(s), beds);
    fuzz::check(again.has_value(), "a written record reads");
    fuzz::check(again->cells == r->cells, "the cells read back");
    return 0;
}
