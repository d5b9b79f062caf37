#include "engine/core/local_time.h"

#include <ctime>
#include <limits>

namespace tessera {

std::string format_local_time(int64_t wall_seconds, std::string_view format) {
    if (format.empty() || format.size() > MAX_TIME_FORMAT_BYTES) return {};
    if (wall_seconds < std::numeric_limits<std::time_t>::min() ||
        wall_seconds > std::numeric_limits<std::time_t>::max())
        return {};
    const auto t = static_cast<std::time_t>(wall_seconds);
    std::tm parts{};
    // localtime_r: no result buffer shared with other threads.
    if (!localtime_r(&t, &parts)) return {};
    const std::string fmt(format);  // strftime needs the terminating zero
    // No conversion writes more than a few dozen bytes, so this room always suffices.
    std::string out(format.size() * 64 + 64, '\0');
    const size_t n = std::strftime(out.data(), out.size(), fmt.c_str(), &parts);
    out.resize(n);
    return out;
}

}  // namespace tessera
