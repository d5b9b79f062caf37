// Metadata sidecars: the entries read from a text write to a value that reads back equal.
#include "fuzz/fuzz_check.h"
#include "mods/handle_schematics/building_record.h"

using namespace tessera;
using namespace tessera::handle_schematics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<std::vector<MetaEntry>> entries = read_sidecar(fuzz::text_of(data, size));
    if (!entries) return 0;
    std::optional<std::vector<MetaEntry>> again = meta_entries_from_value(meta_entries_to_value(*entries));
    fuzz::check(again.has_value() && *again == *entries, "entries read back equal");
    return 0;
}
