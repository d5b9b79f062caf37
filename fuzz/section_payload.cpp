// Stored map sections past the inflation: the payload decoder itself, which a fuzzer rarely
// reaches through a zlib stream. What decodes encodes to bytes that decode to the same section.
#include "engine/content/registry.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A registry per input: unknown stored names are added to it as they are read.
    Registry reg;
    reg.set_current_package("t");
    for (const char* name : {"t:stone", "t:dirt", "t:water"}) {
        NodeDef d;
        d.name = name;
        reg.register_node(d);
    }
    const Pos at{1, -2, 3};
    SectionDecodeResult first = decode_section_payload(fuzz::text_of(data, size), at, reg);
    if (!first) return 0;
    const std::string encoded = encode_section(*first.section, reg);
    SectionDecodeResult again = decode_section(encoded, at, reg);
    fuzz::check(bool(again), "an encoded section decodes");
    fuzz::check(again.section->same_content(*first.section), "the section reads back the same");
    fuzz::check(encode_section(*again.section, reg) == encoded, "the section encodes the same");
    return 0;
}
