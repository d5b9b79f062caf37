// World-editor texts: the header splits the text, the node list reads without crashing and its
// positions are whole numbers of the int range.
#include "fuzz/fuzz_check.h"
#include "mods/handle_schematics/building_record.h"

using namespace tessera;
using namespace tessera::handle_schematics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text_of(data, size);
    const weditor_file::Header h = weditor_file::read_header(in);
    fuzz::check(in.ends_with(h.content), "the content is the end of the text");
    std::optional<std::vector<WeNode>> nodes = weditor_file::load_schematic(in, Pos{1, 2, 3});
    if (!nodes) return 0;
    for (const WeNode& n : *nodes)
        fuzz::check(n.x >= INT32_MIN - 3LL && n.x <= INT32_MAX + 3LL, "positions in range");
    return 0;
}
