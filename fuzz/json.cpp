// JSON: what parses writes to text that parses and writes the same again (plain and styled).
#include "engine/core/json.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = parse_json(fuzz::text_of(data, size));
    if (!first) return 0;
    for (bool styled : {false, true}) {
        const std::string text = write_json(*first, styled);
        auto again = parse_json(text);
        fuzz::check(again.has_value(), "written JSON parses");
        fuzz::check(write_json(*again, styled) == text, "JSON writes the same text again");
    }
    return 0;
}
