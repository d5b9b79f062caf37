/*
 * Exercises the event log's line form, filters, capacity and draining, then the number text. The
 * number checks use chosen values first and afterwards compare 200,000 generated ones with what
 * snprintf prints for "%.14g". Each log test builds its own log, so its counts start at zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "engine/media/events.h"

namespace tessera {
namespace {

TEST(EventLog, LineStartsWithKindAndStaysOnOneLine) {
    EXPECT_EQ((Event{"chat", "ana", "ana hello"}).line(), "chat ana hello");
    EXPECT_EQ((Event{"close", "ana", ""}).line(), "close");
    // The expected text holds a backslash followed by a letter, not a real line break.
    EXPECT_EQ((Event{"chat", "ana", "ana two\nlines\r"}).line(), "chat ana two\\nlines\\r");
}

TEST(EventLog, SeenByKeepsThePlayersOwnAndEveryonesEvents) {
    EventLog log;
    log.record("chat", "ana", "ana for ana");
    log.record("chat", "bob", "bob for bob");
    log.record("chat", "", "* for all");
    log.record("sound", "ana", "play 1 x");

    auto seen = log.seen_by("ana");
    // Bob's event is left out; the one for everyone keeps its place between Ana's two.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "ana for ana");
    EXPECT_EQ(seen[1].text, "* for all");
    EXPECT_EQ(seen[2].kind, "sound");
    EXPECT_EQ(log.seen_by("ana", "chat").size(), 2u);
    EXPECT_EQ(log.of_kind("sound").size(), 1u);
}

TEST(EventLog, FullRecordDropsTheOldestAndCountsThem) {
    EventLog log(2);
    log.record("chat", "", "* 1");
    log.record("chat", "", "* 2");
    log.record("chat", "", "* 3");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"chat * 2", "chat * 3"}));
    EXPECT_EQ(log.dropped(), 1u);
    // Lowering the capacity trims at once, so the dropped count rises from 1 to 2 without a new
    // event.
    log.set_capacity(1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"chat * 3"}));
    EXPECT_EQ(log.dropped(), 2u);

    EventLog none(0);
    none.record("chat", "", "* lost");
    EXPECT_TRUE(none.events().empty());
    EXPECT_EQ(none.dropped(), 1u);
}

TEST(EventLog, DrainHandsOverWhatIsNewOnce) {
    EventLog log;
    log.record("hud", "ana", "remove ana 1");
    auto first = log.drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].line(), "hud remove ana 1");
    EXPECT_TRUE(log.drain().empty());
    EXPECT_TRUE(log.events().empty());
}

TEST(NumberText, FourteenSignificantDigitsWithoutTrailingZeros) {
    EXPECT_EQ(number_text(0.5), "0.5");
    EXPECT_EQ(number_text(32), "32");
    EXPECT_EQ(number_text(-1.25), "-1.25");
    EXPECT_EQ(number_text(-0.0), "0");
    // The sum is slightly above 0.3 in binary, but the excess lies beyond the 14th digit and must
    // not show.
    EXPECT_EQ(number_text(0.1 + 0.2), "0.3");
    EXPECT_EQ(number_text(3 * 1.1), "3.3");
    EXPECT_EQ(number_text(0.06 * (1 + 0.125 * 1)), "0.0675");
    EXPECT_EQ(number_text(8.33), "8.33");
    EXPECT_EQ(number_text(-0.0032), "-0.0032");
    // No scaling up to six decimals makes this whole, so it takes the general conversion.
    EXPECT_EQ(number_text(1.0 / 3), "0.33333333333333");
    EXPECT_EQ(number_text(123456789.125), "123456789.125");
    EXPECT_EQ(number_text(1e21), "1e+21");
    EXPECT_EQ(number_text(1e-5), "1e-05");
    EXPECT_EQ(number_text(65535), "65535");
    EXPECT_EQ(vec_text({0.1 + 0.2, -1, 1e21}), "(0.3,-1,1e+21)");
}

TEST(NumberText, SameAsTheGeneralFourteenDigitForm) {
    // The fixed seed repeats the same values on each run with a given library, so the index in a
    // failure message identifies the value.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exp10(-8, 16);
    std::uniform_int_distribution<int> places(0, 7);
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 2 == 0) {
            // Exponents from -8 to 16 put values below, inside and above the range that is written
            // from scaled integers.
            v = unit(rng) * std::pow(10.0, exp10(rng));
        } else {  // a few decimals, as positions and gains have, with the usual binary error
            double p = std::pow(10.0, places(rng));
            // Half of these values are stretched by about one unit in the last binary place. Up to
            // seven places are used, one more than the scaled path tries.
            v = std::round(unit(rng) * 1e6 * p) / p * (i % 4 == 1 ? 1.0 : 1.0000000000000002);
        }
        char want[64];
        std::snprintf(want, sizeof want, "%.14g", v);
        // snprintf keeps the sign of a negative zero, while number_text() writes plain "0".
        if (std::string(want) == "-0") std::snprintf(want, sizeof want, "0");
        ASSERT_EQ(number_text(v), want) << "i=" << i;
    }
}

}  // namespace
}  // namespace tessera
