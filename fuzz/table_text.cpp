// The table text format: a value read from text writes to text that reads back equal.
#include "engine/core/serialize.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A limit a seed can pass in a few kilobytes, as a reader of outside files sets its own.
    SerializeLimits limits;
    limits.max_values = 4096;
    auto first = deserialize(fuzz::text_of(data, size), nullptr, limits);
    if (!first) return 0;
    const std::string text = serialize(*first);
    auto again = deserialize(text, nullptr, limits);
    fuzz::check(again.has_value(), "written table text reads");
    fuzz::check(*again == *first, "the value reads back equal");
    fuzz::check(serialize(*again) == text, "the value writes the same text");
    return 0;
}
