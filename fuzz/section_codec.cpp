// Stored map sections: what decodes encodes to bytes that decode to the same section.
#include "engine/content/registry.h"
#include "engine/core/compress.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A registry per input: unknown stored names are added to it as they are read.
    Registry reg;
    {
        reg.set_current_package("t");
        for (const char* name : {"t:stone", "t:dirt", "t:water"}) {
            NodeDef d;
            d.name = name;
            reg.register_node(d);
        }
    }
    const Pos at{1, -2, 3};
    SectionDecodeResult first = decode_section(fuzz::text_of(data, size), at, reg);
    if (!first) return 0;
    const std::string encoded = encode_section(*first.section, reg);
    SectionDecodeResult again = decode_section(encoded, at, reg);
    fuzz::check(bool(again), "an encoded section decodes");
    fuzz::check(again.section->same_content(*first.section), "the section reads back the same");
    fuzz::check(encode_section(*again.section, reg) == encoded, "the section encodes the same");
    // As a save packs it: the same section, the same payload.
    SectionEncoder strides(SectionPacking::Strides);
    const std::string packed(strides.encode(*first.section, reg));
    SectionDecodeResult saved = decode_section(packed, at, reg);
    fuzz::check(bool(saved), "a section packed at the strides decodes");
    fuzz::check(saved.section->same_content(*first.section), "the packed section reads back the same");
    fuzz::check(zlib_decompress(std::string_view(packed).substr(1), MAX_SECTION_BYTES) ==
                    zlib_decompress(std::string_view(encoded).substr(1), MAX_SECTION_BYTES),
                "both packings hold the same payload");
    return 0;
}
