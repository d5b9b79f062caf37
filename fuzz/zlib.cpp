// zlib streams: any input inflates within the cap or fails cleanly; what inflates deflates and
// inflates back the same, as does the raw input, also packed at strides.
#include "engine/core/compress.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t CAP = 1 << 20;
    const std::string_view input = fuzz::text_of(data, size);
    if (auto out = zlib_decompress(input, CAP)) {
        fuzz::check(out->size() <= CAP, "inflating keeps to the cap");
        auto back = zlib_decompress(zlib_compress(*out), CAP);
        fuzz::check(back && *back == *out, "inflated bytes deflate and inflate back");
    }
    Deflater deflater(9);
    std::string packed = "prefix";
    fuzz::check(deflater.compress(input, packed), "deflating succeeds");
    auto raw = zlib_decompress(std::string_view(packed).substr(6), input.size());
    fuzz::check(raw && *raw == input, "the input deflates and inflates back");
    // Packed at strides taken from the input itself, near and far.
    const uint16_t strides[] = {static_cast<uint16_t>(size % 7 + 1), 2, static_cast<uint16_t>(size % 32768 + 1)};
    std::string at_strides = "prefix";
    deflate_at_strides(input, strides, at_strides);
    auto back = zlib_decompress(std::string_view(at_strides).substr(6), input.size());
    fuzz::check(back && *back == input, "the input packed at strides inflates back");
    // In parts with distances of their own, cut where the input says.
    const uint16_t near[] = {1, 2, static_cast<uint16_t>(size % 17 + 1)};
    const uint16_t far[] = {16, 256, 512, static_cast<uint16_t>(size % 32768 + 1)};
    const size_t cut = size > 0 ? data[0] * size / 256 : 0;
    const StridePart parts[] = {{cut, near}, {cut + (size > 1 ? data[1] : 0), far}, {size, near}};
    std::string in_parts(deflate_at_strides_bound(size), '\0');
    in_parts.resize(deflate_at_strides(input, parts, in_parts.data()));
    auto parted = zlib_decompress(in_parts, input.size());
    fuzz::check(parted && *parted == input, "the input packed in parts inflates back");
    return 0;
}
