#pragma once
// A hash for unordered maps keyed by std::string that can be searched with a string_view
// (with std::equal_to<>), so that a lookup by name makes no temporary string.
#include <cstddef>
#include <functional>
#include <string_view>

namespace tessera {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace tessera
