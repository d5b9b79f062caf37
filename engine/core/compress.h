#pragma once
// zlib streams. Inflating outside data is capped so that a small input cannot expand without
// bound.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessera {

// A deflate stream kept between uses: compressing many small buffers one after another (the
// sections of a save) sets zlib up once rather than once per buffer.
class Deflater {
public:
    // level -1 is zlib's default, 0..9 otherwise.
    explicit Deflater(int level = -1);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Appends the zlib stream of `data` to `out`; false (with `out` as it was) when zlib fails.
    bool compress(std::string_view data, std::string& out);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

std::string zlib_compress(std::string_view data, int level = -1);

// Appends a zlib stream of `data` made for speed rather than size: a repeat is looked for only
// at the given distances back (each 1..32768, the likeliest first) and every symbol is written
// with deflate's fixed codes. Any inflater reads it. It pays where data repeats at strides the
// caller knows, such as cells in rows and layers, where it is many times faster than zlib's
// fastest level for a size close to it; on other data it is fast and large.
void deflate_at_strides(std::string_view data, std::span<const uint16_t> distances, std::string& out);
// The same with distances of its own for each part of the data, into a buffer of at least
// deflate_at_strides_bound(data.size()) bytes; the size of the stream. A part holds the
// positions from the end of the one before up to its `end`, and the last part's distances go
// on to the end of the data. At most 16 parts and 16 distances in all (the rest are ignored).
struct StridePart {
    size_t end;
    std::span<const uint16_t> distances;
};
size_t deflate_at_strides(std::string_view data, std::span<const StridePart> parts, char* out);
size_t deflate_at_strides_bound(size_t size);

// The Adler-32 checksum zlib streams end with, of `data` continuing from `adler` (1 to start).
uint32_t adler32_of(std::string_view data, uint32_t adler = 1);
// The inflated bytes, or nothing with a message when the stream is corrupt, truncated or would
// inflate past `max_output` bytes.
std::optional<std::string> zlib_decompress(std::string_view data, size_t max_output,
                                           std::string* error = nullptr);

// A buffer of known size that inflated bytes go straight into.
struct InflateTarget {
    void* data;
    size_t size;
};
// Inflates the whole stream into the targets, filling one after another, for readers that
// know the inflated size: false with a message when the stream is corrupt or truncated, holds
// more or fewer bytes than the targets together, or has data after its end.
bool zlib_inflate_exact(std::string_view data, std::initializer_list<InflateTarget> targets,
                        std::string* error = nullptr);

}  // namespace tessera
