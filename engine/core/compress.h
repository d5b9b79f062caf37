#pragma once
// zlib streams. Inflating outside data is capped so that a small input cannot expand without
// bound.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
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
