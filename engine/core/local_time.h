#pragma once
// The server's local calendar: a wall-clock second (Clocks::wall_seconds) as date and time in
// the time zone the process was started with (TZ; the tests run with TZ=UTC).
#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

// Formats are those of strftime (%Y %m %d %H %M %S %% and the rest).
constexpr size_t MAX_TIME_FORMAT_BYTES = 256;

// `format` filled in for the second; "" for a second the calendar cannot hold, a format over
// MAX_TIME_FORMAT_BYTES, or a text that comes out empty.
std::string format_local_time(int64_t wall_seconds, std::string_view format);

}  // namespace tessera
