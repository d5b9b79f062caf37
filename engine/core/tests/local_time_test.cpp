#include "engine/core/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace tessera {
namespace {

TEST(LocalTime, DatesOfFixedSecondsInUtc) {
    // ctest and the transcript runner start every program with TZ=UTC.
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz && std::string(tz) == "UTC") << "run with TZ=UTC";
    struct Case {
        int64_t second;
        std::string format;
        std::string text;
    };
    const Case cases[] = {
        {1700000000, "%Y-%m-%d", "2023-11-14"},
        {1700000000, "%H:%M:%S", "22:13:20"},
        {1700000000, "%d.%m.%Y %H%M 100%%", "14.11.2023 2213 100%"},
        {0, "%Y-%m-%d %H:%M:%S", "1970-01-01 00:00:00"},
        {-1, "%Y-%m-%d %H:%M:%S", "1969-12-31 23:59:59"},
        {951782400, "%Y-%m-%d", "2000-02-29"},  // a leap day
        {1700000000, "no conversion", "no conversion"},
        {1700000000, "", ""},
        {1700000000, std::string(MAX_TIME_FORMAT_BYTES, 'x'), std::string(MAX_TIME_FORMAT_BYTES, 'x')},
        {1700000000, std::string(MAX_TIME_FORMAT_BYTES + 1, 'x'), ""},
        // Years past what the calendar holds do not convert.
        {std::numeric_limits<int64_t>::max(), "%Y", ""},
        {std::numeric_limits<int64_t>::min(), "%Y", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.second) + " " + c.format.substr(0, 40));
        EXPECT_EQ(format_local_time(c.second, c.format), c.text);
    }
    // A format at the limit made of the widest conversions still comes out whole.
    std::string wide;
    while (wide.size() + 2 <= MAX_TIME_FORMAT_BYTES) wide += "%c";
    EXPECT_FALSE(format_local_time(1700000000, wide).empty());
}

}  // namespace
}  // namespace tessera
