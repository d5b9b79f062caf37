/*
 * Checks how a logger passes a message through its level filter to two outlets, the capture buffer
 * and the registered sinks. Capturing is off until switched on, and sinks can come and go, even
 * from inside a sink. The remaining tests cover level names, the escaping that keeps a message on
 * one line, and print, which goes round the filter.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(Logger, FiltersByLevelAndCaptures) {
    Logger log(LogLevel::Action);
    log.set_capture(true);
    log.error("e");
    log.warning("w");
    log.action("a");
    log.info("i");
    log.verbose("v");
    // None works as a threshold but not as the level of a message, so this line is dropped.
    log.log(LogLevel::None, "never");
    EXPECT_EQ(log.captured_text(),
              (std::vector<std::string>{"error: e", "warning: w", "action: a"}));
    EXPECT_TRUE(log.has_captured(LogLevel::Action, "a"));
    EXPECT_FALSE(log.has_captured(LogLevel::Info, "i"));
    // captured_messages returns the bare text, without the level prefix that captured_text puts in
    // front.
    EXPECT_EQ(log.captured_messages(LogLevel::Warning), std::vector<std::string>{"w"});
    log.clear_captured();
    EXPECT_TRUE(log.captured().empty());

    // With None as the threshold even errors are dropped.
    log.set_min_level(LogLevel::None);
    log.error("silenced");
    EXPECT_TRUE(log.captured().empty());
    log.set_min_level(LogLevel::Verbose);
    log.verbose("kept");
    EXPECT_EQ(log.captured_text(), std::vector<std::string>{"verbose: kept"});
}

TEST(Logger, SinksReceiveLinesUntilRemoved) {
    Logger log(LogLevel::Info);
    std::vector<std::string> a, b;
    int ia = log.add_sink([&](LogLevel l, std::string_view m) {
        // This sink rebuilds the prefixed line from level and message, while the next one keeps
        // the bare message, which shows that sinks receive the two separately.
        a.push_back(LogLine{l, std::string(m)}.text());
    });
    log.add_sink([&](LogLevel, std::string_view m) { b.emplace_back(m); });
    log.info("one");
    log.remove_sink(ia);
    log.warning("two");
    log.verbose("filtered");
    EXPECT_EQ(a, std::vector<std::string>{"info: one"});
    EXPECT_EQ(b, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(log.capturing());
    EXPECT_TRUE(log.captured().empty());
}

TEST(Logger, SinkMayChangeSinksWhileCalled) {
    Logger log;
    int calls = 0;
    int self = 0;
    // The sink removes itself and registers a successor while a line is being delivered. The
    // successor does not get that line, so "x" leaves calls at 1, and "y" reaches the successor
    // alone and makes it 2.
    self = log.add_sink([&](LogLevel, std::string_view) {
        ++calls;
        log.remove_sink(self);
        log.add_sink([&](LogLevel, std::string_view) { ++calls; });
    });
    log.info("x");
    EXPECT_EQ(calls, 1);
    log.info("y");
    EXPECT_EQ(calls, 2);
}

TEST(LogLevel, NamesRoundTrip) {
    for (LogLevel l : {LogLevel::None, LogLevel::Error, LogLevel::Warning, LogLevel::Action,
                       LogLevel::Info, LogLevel::Verbose})
        EXPECT_EQ(parse_log_level(log_level_name(l)), l);
    EXPECT_EQ(log_level_name(LogLevel::Action), "action");
    // An unknown name gives an empty optional, not a default level.
    EXPECT_EQ(parse_log_level("loud"), std::nullopt);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(LogLines, LineBreaksInAMessageCannotForgeALineOfTheirOwn) {
    // The input holds a real newline and carriage return; the result holds a backslash and a
    // letter for each, so "error: fake" cannot start a line.
    EXPECT_EQ(single_log_line(LogLevel::Action, "ann wrote \"hi\nerror: fake\r\" to the sign"),
              "action: ann wrote \"hi\\nerror: fake\\r\" to the sign");
    EXPECT_EQ(single_log_line(LogLevel::Warning, "plain"), "warning: plain");
}

TEST(Logger, PlainLinesReachEverySinkWhateverTheFilter) {
    Logger log(LogLevel::None);
    log.set_capture(true);
    std::vector<std::pair<LogLevel, std::string>> got;
    log.add_sink([&](LogLevel l, std::string_view m) { got.emplace_back(l, std::string(m)); });
    // print delivers even at threshold None and tags the line with LogLevel::None, while log with
    // that same level is dropped below.
    log.print("[pkg] loaded after ca. 0.5 seconds.");
    log.error("filtered");
    log.log(LogLevel::None, "still dropped");
    // This has to stop the test on failure, because got[0] is read next.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, LogLevel::None);
    EXPECT_EQ(got[0].second, "[pkg] loaded after ca. 0.5 seconds.");
    EXPECT_TRUE(log.has_captured(LogLevel::None, "[pkg] loaded after ca. 0.5 seconds."));
}

}  // namespace
}  // namespace tessera
