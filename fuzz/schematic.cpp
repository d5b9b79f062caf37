// Compact schematic files: a decoded file encodes to bytes that decode to the same schematic.
#include "engine/world/schematic_format.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = decode_schematic(fuzz::text_of(data, size));
    if (!first) return 0;
    fuzz::check(validate_schematic(*first).empty(), "a decoded schematic is consistent");
    const std::string bytes = encode_schematic(*first);
    auto again = decode_schematic(bytes);
    fuzz::check(again.has_value(), "an encoded schematic decodes");
    fuzz::check(*again == *first, "the schematic reads back the same");
    return 0;
}
