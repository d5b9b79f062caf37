/*
 * Checks Settings, an ordered store of text keys and values: parsing, typed reads, edits, and
 * writing out again. Typed reads interpret the stored text when asked, so a bad text can be set
 * without complaint and warns only when read. Round trips write one store, read the result into a
 * second and compare the key order and each value. The fixture gathers warnings in a list, which
 * the loops over cases clear before each row.
 */
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessera {
namespace {

struct SettingsTest : ::testing::Test {
    Settings s;
    std::vector<std::string> warnings;
    void SetUp() override {
        s.set_warning_callback([this](const std::string& m) { warnings.push_back(m); });
    }
};

TEST_F(SettingsTest, ParsesLinesCommentsAndMultiLineValues) {
    // enable_damage appears twice: the later value wins, but the key keeps its first place in the
    // order. Only the first "=" splits a line, so "equals" holds a=b. Between the triple quotes
    // the text is taken as it stands, including leading spaces and a line starting with "#", but
    // without the newline before the closing quotes.
    const char* text =
        "# a comment\n"
        "\n"
        "enable_damage = true\r\n"
        "  spaced key   =   spaced value  \n"
        "empty =\n"
        "equals = a=b\n"
        "motd = \"\"\"\n"
        "  first line\n"
        "# not a comment here\n"
        "\"\"\"\n"
        "enable_damage = false\n";
    ASSERT_TRUE(s.parse(text));
    EXPECT_EQ(s.keys(),
              (std::vector<std::string>{"enable_damage", "spaced key", "empty", "equals", "motd"}));
    EXPECT_EQ(s.get("enable_damage"), "false");
    EXPECT_EQ(s.get("spaced key"), "spaced value");
    // A key with nothing after "=" is present with an empty text, unlike a missing key, which
    // gives std::nullopt.
    EXPECT_EQ(s.get("empty"), "");
    EXPECT_EQ(s.get("equals"), "a=b");
    EXPECT_EQ(s.get("motd"), "  first line\n# not a comment here");
    EXPECT_EQ(s.get("missing"), std::nullopt);
    EXPECT_EQ(s.get_or("missing", "dflt"), "dflt");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, SkipsLinesThatAreNoSettingWithAWarning) {
    ASSERT_TRUE(s.parse("good = 1\njust words\n= no key\nalso = 2\n"));
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"good", "also"}));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("line 2"), std::string::npos) << warnings[0];
}

TEST_F(SettingsTest, UnterminatedMultiLineValueFailsAndKeepsContents) {
    ASSERT_TRUE(s.parse("kept = yes\n"));
    std::string error;
    EXPECT_FALSE(s.parse("a = 1\nb = \"\"\"\nrest\nof = file\n", &error));
    EXPECT_NE(error.find("\"b\""), std::string::npos) << error;
    // The failed parse leaves nothing behind, not even a = 1, which came before the broken value.
    EXPECT_EQ(s.keys(), std::vector<std::string>{"kept"});
}

TEST_F(SettingsTest, BooleansKeepUnsetApartFromFalse) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Case and surrounding spaces do not matter. Of the numbers only 0 and 1 count, so "2" is as
    // unreadable as "maybe", and so is an empty text.
    const Case cases[] = {
        {"true", true},     {"TRUE", true},   {"yes", true},           {"on", true},
        {"1", true},        {"false", false}, {"No", false},           {"off", false},
        {"0", false},       {" true ", true}, {"maybe", std::nullopt}, {"", std::nullopt},
        {"2", std::nullopt}};
    for (const auto& c : cases) {
        warnings.clear();
        s.set("flag", c.text);
        EXPECT_EQ(s.get_bool("flag"), c.value) << c.text;
        EXPECT_EQ(warnings.size(), c.value ? 0u : 1u) << c.text;
    }
    // Looks at the warning left by the last row of the table, so that row has to be an unreadable
    // one.
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("flag"), std::string::npos);
    warnings.clear();
    // An unset key gives no value and no warning, while unreadable text gives no value with a
    // warning.
    EXPECT_EQ(s.get_bool("unset_flag"), std::nullopt);
    EXPECT_TRUE(warnings.empty());
    s.set("flag", "bad");
    EXPECT_TRUE(s.get_bool_or("flag", true));
    EXPECT_FALSE(s.get_bool_or("unset_flag", false));
}

TEST_F(SettingsTest, NumbersCountBadTextAsUnset) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The whole text must be one finite number once surrounding spaces are trimmed. Text left
    // over, as in "2x" or "1 2", makes it unset, and so do "inf" and "nan".
    const Case cases[] = {{"2", 2.0},
                          {" -1.5 ", -1.5},
                          {"1e3", 1000.0},
                          {"+4", 4.0},
                          {"0.25", 0.25},
                          {"abc", std::nullopt},
                          {"2x", std::nullopt},
                          {"", std::nullopt},
                          {"inf", std::nullopt},
                          {"nan", std::nullopt},
                          {"1 2", std::nullopt},
                          {"+-1", std::nullopt}};
    for (const auto& c : cases) {
        warnings.clear();
        s.set("tnt_radius", c.text);
        EXPECT_EQ(s.get_number("tnt_radius"), c.value) << c.text;
        ASSERT_EQ(warnings.size(), c.value ? 0u : 1u) << c.text;
        if (!c.value) {
            EXPECT_NE(warnings[0].find("tnt_radius"), std::string::npos);
        }
    }
    s.set("n", "-7.9");
    // The fraction is cut off toward zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(s.get_int("n"), -7);
    s.set("n", "1e30");
    // 1e30 is a valid number but does not fit an int, so it counts as unset instead of being
    // converted, which C++ leaves undefined.
    EXPECT_EQ(s.get_int("n"), std::nullopt);
    EXPECT_EQ(s.get_int_or("n", 5), 5);
    EXPECT_EQ(s.get_number_or("unset", 2.5), 2.5);
    s.set_number("n", 0.1);
    EXPECT_EQ(s.get("n"), "0.1");
}

TEST_F(SettingsTest, SetRemoveAndKeyOrder) {
    EXPECT_TRUE(s.set("b", "1"));
    EXPECT_TRUE(s.set("a", "2"));
    EXPECT_TRUE(s.set("b", "3"));
    EXPECT_TRUE(s.set("  c  ", "4"));
    // Setting b again changed its value but not its place, and the spaces around c were trimmed
    // from the key.
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(s.get("b"), "3");
    EXPECT_TRUE(s.remove("a"));
    EXPECT_FALSE(s.remove("a"));
    EXPECT_FALSE(s.has("a"));
    for (const char* bad : {"", "a=b", "#c", "line\nbreak", "   "})
        EXPECT_FALSE(s.set(bad, "x")) << bad;
    // A line of three quotes inside the value would end the multi-line form early when read back,
    // so set refuses it.
    EXPECT_FALSE(s.set("k", "one\n\"\"\"\ntwo"));
    // Only b and c are left: a was removed, and none of the refused calls stored anything.
    EXPECT_EQ(s.size(), 2u);
    s.set_bool("handshow_node_tiles", false);
    EXPECT_EQ(s.get("handshow_node_tiles"), "false");
}

TEST_F(SettingsTest, ValuesWithCarriageReturnsReadBackExactly) {
    // The reader accepts files written with CR LF, so a CR at the end of a value's line is the
    // case that a careless writer loses.
    const char* values[] = {"a\r",       "\r",         "a\r\nb",     "a\r\r\nb\r",
                            "\r\n\r\n",  "x\ry",       "line\n\r",   " lead\r\n"};
    // Names the keys k0, k1 and so on from the size before each set. If set refused a value, the
    // size would not grow and the next value would take the same name.
    for (const char* v : values) s.set(std::string("k") + std::to_string(s.size()), v);
    Settings back;
    ASSERT_TRUE(back.parse(s.to_text()));
    EXPECT_EQ(back.keys(), s.keys());
    for (const auto& k : s.keys()) EXPECT_EQ(back.get(k), s.get(k)) << k;
    // A file written with CR LF still reads without them.
    ASSERT_TRUE(back.parse("m = \"\"\"\r\none\r\ntwo\r\n\"\"\"\r\n"));
    EXPECT_EQ(back.get("m"), "one\ntwo");
}

TEST_F(SettingsTest, WritesAtomicallyAndReadsBack) {
    // The name combines gtest's seed with the fixture's address to keep the directory apart from
    // those of other runs.
    auto dir =
        std::filesystem::temp_directory_path() /
        ("tessera_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    auto file = dir / "world.conf";
    {
        // The inner scope closes the stream, so the old contents are on disk before write replaces
        // the file.
        std::ofstream old(file);
        old << "stale = 1\n";
    }
    s.set("name", "value");
    // Each of these needs care in the file: a trailing newline, spaces that a plain line would
    // lose to trimming, an empty value, and one that starts with the marker of a multi-line value.
    s.set("multi", "line one\n  line two\n");
    s.set("padded", "  spaces  ");
    s.set("empty", "");
    s.set("quotes", "\"\"\"x");
    std::string error;
    ASSERT_TRUE(s.write(file, &error)) << error;
    // Only the finished file may remain, so a temporary file left in the directory fails here.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "world.conf") << "left behind: " << entry.path();
    Settings back;
    ASSERT_TRUE(back.load(file, &error)) << error;
    EXPECT_EQ(back.keys(), s.keys());
    for (const auto& k : s.keys()) EXPECT_EQ(back.get(k), s.get(k)) << k;
    EXPECT_FALSE(back.has("stale"));
    EXPECT_FALSE(back.load(dir / "missing.conf", &error));
    // write reports failure when the parent directory does not exist; it does not create it.
    EXPECT_FALSE(s.write(dir / "no_such_dir" / "x.conf", &error));
    std::filesystem::remove_all(dir);
}

// The switches of fire (with its older, inverted key) and of explosives (without one).
TEST(SettingsSwitch, KeyThenInvertedKeyThenTheKindOfGame) {
    struct Case {
        const char* enable;   // "" unset
        const char* disable;  // "" unset; "-" no older key
        bool singleplayer;
        bool enabled;
    };
    // The enable key decides first, then the inverted key, then singleplayer. With both "false"
    // the enable key wins and the switch is off, though disable_fire = false alone would turn it
    // on. "junk" counts as unset, so disable_fire = true decides.
    const Case cases[] = {
        {"", "", true, true},          {"", "", false, false},
        {"false", "false", true, false}, {"false", "", true, false},
        {"true", "true", false, true}, {"", "false", false, true},
        {"", "true", true, false},     {"", "-", true, true},
        {"", "-", false, false},       {"true", "-", false, true},
        {"junk", "true", true, false},
    };
    for (const Case& c : cases) {
        Settings s;
        const bool older = std::string(c.disable) != "-";
        // An empty column leaves the key out of the store instead of setting an empty text, which
        // would be a present but unreadable value.
        if (*c.enable) s.set("enable_fire", c.enable);
        if (older && *c.disable) s.set("disable_fire", c.disable);
        EXPECT_EQ(s.get_switch("enable_fire", older ? "disable_fire" : "", c.singleplayer),
                  c.enabled)
            << c.enable << "/" << c.disable << "/" << c.singleplayer;
    }
}

}  // namespace
}  // namespace tessera
