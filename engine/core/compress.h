#pragma once
// zlib streams. Inflating outside data is capped so that a small input cannot expand without
// bound.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessera {

// level -1 is zlib's default, 0..9 otherwise.
std::string zlib_compress(std::string_view data, int level = -1);
// The inflated bytes, or nothing with a message when the stream is corrupt, truncated or would
// inflate past `max_output` bytes.
std::optional<std::string> zlib_decompress(std::string_view data, size_t max_output,
                                           std::string* error = nullptr);

}  // namespace tessera
