#include <gtest/gtest.h>

#include "engine/media/events.h"

namespace tessera {
namespace {

TEST(EventLog, LineStartsWithKindAndStaysOnOneLine) {
    EXPECT_EQ((Event{"chat", "ana", "ana hello"}).line(), "chat ana hello");
    EXPECT_EQ((Event{"close", "ana", ""}).line(), "close");
    EXPECT_EQ((Event{"chat", "ana", "ana two\nlines\r"}).line(), "chat ana two\\nlines\\r");
}

TEST(EventLog, SeenByKeepsThePlayersOwnAndEveryonesEvents) {
    EventLog log;
    log.record("chat", "ana", "ana for ana");
    log.record("chat", "bob", "bob for bob");
    log.record("chat", "", "* for all");
    log.record("sound", "ana", "play 1 x");

    auto seen = log.seen_by("ana");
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
    log.set_capacity(1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"chat * 3"}));
    EXPECT_EQ(log.dropped(), 2u);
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

TEST(NumberText, ShortestExactForm) {
    EXPECT_EQ(number_text(0.5), "0.5");
    EXPECT_EQ(number_text(32), "32");
    EXPECT_EQ(number_text(-1.25), "-1.25");
    EXPECT_EQ(number_text(-0.0), "0");
    EXPECT_EQ(number_text(0.1), "0.1");
    EXPECT_EQ(number_text(1e21), "1e+21");
}

}  // namespace
}  // namespace tessera
