/*
 * Checks the world configuration text format through its three operations: parsing text into a
 * key-sorted map, writing a map out, and updating existing text to match a map. The rule tying
 * them together is the round trip: whatever is written must parse back to the same map, and a map
 * for which that cannot hold is refused with an error.
 */
#include "engine/storage/world_conf.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(WorldConf, ParsesKeyValueLines) {
    auto conf = parse_world_conf(
        "# made by the server\n"
        "seed = 12345\n"
        "\n"
        "  mg_name=v7  \r\n"
        "static_spawnpoint = 0, 5, 0\n"
        "empty_value =\n"
        "a = b = c\n"
        "seed = 999\n"
        "last = no line feed");
    ASSERT_TRUE(conf);
    // The later seed line wins, a line is split at its first "=" so "a" gets "b = c", and blanks
    // and the CR around keys and values are dropped.
    EXPECT_EQ(*conf, (WorldConf{{"seed", "999"},
                                {"mg_name", "v7"},
                                {"static_spawnpoint", "0, 5, 0"},
                                {"empty_value", ""},
                                {"a", "b = c"},
                                {"last", "no line feed"}}));
    EXPECT_EQ(parse_world_conf(""), WorldConf{});
}

TEST(WorldConf, BadLinesAreReportedWithTheirNumber) {
    std::string error;
    EXPECT_FALSE(parse_world_conf("seed = 1\nmg_name v7\n", &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // Blank lines count too, so the line with the empty key is number 3.
    EXPECT_FALSE(parse_world_conf("seed = 1\n\n = v7\n", &error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(WorldConf, WriteThenParseIsTheIdentity) {
    const WorldConf conf{{"seed", "-8417352349186624574"},
                         {"mg_name", "v6"},
                         {"mg_flags", "caves, dungeons, light"},
                         {"enable_damage", "true"},
                         {"creative_mode", ""},
                         {"odd key with blanks", "x#y"}};
    auto text = write_world_conf(conf);
    ASSERT_TRUE(text);
    // Keys are written in sorted order, and an empty value still gets its "=": 13 letters of key
    // plus " =" make 15.
    EXPECT_EQ(text->substr(0, 15), "creative_mode =");
    EXPECT_EQ(parse_world_conf(*text), conf);
}

TEST(WorldConf, AnUpdateKeepsTheFileAsWrittenAndAppendsNewKeysSorted) {
    const std::string hand =
        "# my world\n"
        "mg_name=singlenode\n"
        "\n"
        "  zz_unknown = keep me  \r\n"
        "old = gone\n"
        "mg_name = twice\n"
        "creative_mode = false";
    auto conf = parse_world_conf(hand);
    ASSERT_TRUE(conf);
    conf->erase("old");
    (*conf)["seed"] = "12";
    (*conf)["creative_mode"] = "true";
    (*conf)["a_new"] = "1";
    auto text = update_world_conf(hand, *conf);
    ASSERT_TRUE(text);
    // The first mg_name line takes the final value and the second one goes, as does the erased
    // "old". Comments, blank lines and order stay, and new keys follow at the end.
    EXPECT_EQ(*text,
              "# my world\n"
              "mg_name = twice\n"
              "\n"
              "zz_unknown = keep me\n"
              "creative_mode = true\n"
              "a_new = 1\n"
              "seed = 12\n");
    EXPECT_EQ(parse_world_conf(*text), conf);
    // Nothing changed: the same text again.
    EXPECT_EQ(update_world_conf(*text, *conf), text);
    EXPECT_EQ(update_world_conf("", *conf), write_world_conf(*conf));
    std::string error;
    EXPECT_FALSE(update_world_conf(hand, WorldConf{{"bad", "two\nlines"}}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(WorldConf, WhatParsesIsWrittenAndReadsBackTheSame) {
    // A CR inside a value does not end its line: the file must be writable again as read.
    for (const char* text : {"seed = 7 ,,l\r  m\nmg_name = flat\n", "a\rb = 1\n", "k = x\r\r\n"}) {
        SCOPED_TRACE(text);
        auto conf = parse_world_conf(text);
        ASSERT_TRUE(conf);
        auto written = write_world_conf(*conf);
        ASSERT_TRUE(written);
        EXPECT_EQ(parse_world_conf(*written), conf);
        auto updated = update_world_conf(text, *conf);
        ASSERT_TRUE(updated);
        EXPECT_EQ(parse_world_conf(*updated), conf);
    }
}

TEST(WorldConf, RefusesWhatWouldNotReadBackTheSame) {
    // Each pair would be read back differently: the parser trims outer blanks, splits at the first
    // "=", skips lines starting with "#" and ends a line at a line feed.
    const std::pair<std::string, std::string> bad[] = {
        {"", "v"},       {"#seed", "1"},   {"a=b", "1"},    {" seed", "1"}, {"seed ", "1"},
        {"se\ned", "1"}, {"seed", "1\n2"}, {"seed", "1\r"}, {"seed", " 1"}, {"seed", "1\t"},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key + "=" + value);
        std::string error;
        // One bad entry refuses the whole map, even beside a good one.
        EXPECT_FALSE(write_world_conf(WorldConf{{"ok", "fine"}, {key, value}}, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace tessera
