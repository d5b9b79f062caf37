// The table text format: a value read from text writes to text that reads back equal.
#include "engine/core/serialize.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = deserialize(fuzz::text_of(data, size));
    if (!first) return 0;
    const std::string text = serialize(*first);
    auto again = deserialize(text);
    fuzz::check(again.has_value(), "written table text reads");
    fuzz::check(*again == *first, "the value reads back equal");
    fuzz::check(serialize(*again) == text, "the value writes the same text");
    return 0;
}
