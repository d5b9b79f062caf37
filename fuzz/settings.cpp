// Settings files: what parses writes to text that parses to the same keys and values.
#include "engine/core/settings.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings first;
    if (!first.parse(fuzz::text_of(data, size))) return 0;
    Settings again;
    fuzz::check(again.parse(first.to_text()), "written settings parse");
    fuzz::check(again.keys() == first.keys(), "the keys read back in order");
    for (const std::string& key : first.keys())
        fuzz::check(again.get(key) == first.get(key), "every value reads back the same");
    fuzz::check(again.to_text() == first.to_text(), "settings write the same text again");
    return 0;
}
