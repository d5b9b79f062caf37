/*
 * Checks SettingTable, which gives the text entries of a Settings store a type, a default and a
 * range. Rows are declared on the table, texts are set on the store, and the table then serves the
 * parsed and clamped value and calls the watchers of the changed keys. Complaints about bad text
 * arrive through the store's warning callback, which the fixture collects in a list. Tests declare
 * the sample rows themselves, since one of them needs a value in the store first.
 */
#include "engine/core/setting_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/settings.h"

namespace tessera {
namespace {

class SettingTableTest : public ::testing::Test {
protected:
    // The callback is installed before any row is declared, so warnings raised during a
    // declaration are collected too.
    SettingTableTest() {
        store.set_warning_callback([this](const std::string& m) { warnings.push_back(m); });
    }
    // The "kind" row has a fallback, "hills", that differs from its default, "flat", so a test can
    // tell which of them was used. Defaults are given as text whatever the type.
    void declare_sample() {
        table.declare(
            "area",
            {
                {"flag", SettingType::Bool, "true", 0, 0, "a flag"},
                {"count", SettingType::Int, "4", 0, 32, "a count"},
                {"speed", SettingType::Number, "72", 0, 1000, "a speed"},
                {"free", SettingType::Number, "-1.5", -NO_LIMIT, NO_LIMIT, "unbounded"},
                {"kind", SettingType::Text, "flat", 0, 0, "a kind", {"flat", "hills"}, "hills"},
                {"name", SettingType::Text, "", 0, 0, "any text"},
            });
    }

    Settings store;
    // Must stay below store: members are built in declaration order and destroyed in reverse, so
    // the store exists before the table and outlives it.
    SettingTable table{store};
    std::vector<std::string> warnings;
};

TEST_F(SettingTableTest, DefaultsStandUntilTheStoreSaysOtherwise) {
    declare_sample();
    EXPECT_TRUE(table.get_bool("flag"));
    EXPECT_EQ(table.get_int("count"), 4);
    EXPECT_EQ(table.get_number("count"), 4);
    EXPECT_EQ(table.get_number("speed"), 72);
    EXPECT_EQ(table.get_number("free"), -1.5);
    EXPECT_EQ(table.get_text("kind"), "flat");
    EXPECT_EQ(table.get_text("name"), "");
    EXPECT_TRUE(warnings.empty());
    // An undeclared key throws instead of reading as some empty value.
    EXPECT_THROW(table.value("undeclared"), std::out_of_range);
}

// Each row: the text set, what the key then reads as, and whether a warning names the key.
TEST_F(SettingTableTest, ValuesAreParsedAndClampedOnceWhenTheyChange) {
    declare_sample();
    // The rows run in order on one store, so a bad text often follows a good one for the same key.
    // "lots" gives 4, the default, and not the 32 left by the row before it.
    struct Case {
        const char* key;
        const char* text;
        std::string expect;
        bool warns;
    } cases[] = {
        {"flag", "off", "0", false},
        {"flag", "Yes", "1", false},
        {"flag", "maybe", "1", true},  // the default
        {"count", "7.9", "7", false},  // the fraction cut off
        {"count", "-3", "0", true},    // clamped to the range
        {"count", "99", "32", true},
        {"count", "lots", "4", true},  // not a number: the default
        {"speed", "0", "0", false},
        {"speed", "1e9", "1000", true},
        {"free", "-1e300", "-1e+300", false},
        {"kind", "hills", "hills", false},
        {"kind", "caves", "hills", true},  // not a choice: the fallback
        {"name", "  spaced  ", "  spaced  ", false},
    };
    // Turns a value of any type into text so that one expected column serves all the rows.
    auto read = [this](const std::string& key) {
        const SettingValue& v = table.value(key);
        if (key == "flag") return std::string(v.boolean ? "1" : "0");
        if (key == "count") return std::to_string(v.integer);
        if (key == "speed" || key == "free") {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v.number);
            return std::string(buf);
        }
        return v.text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        // Cleared before the set, so the count below covers this row alone, whether the warning
        // comes at the set or at the first read.
        warnings.clear();
        store.set(c.key, c.text);
        EXPECT_EQ(read(c.key), c.expect);
        for (int i = 0; i < 3; ++i) (void)table.value(c.key);  // reads do not warn again
        ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_NE(warnings[0].find(c.key), std::string::npos) << warnings[0];
        }
    }
    // With the entry gone the key reads as its default again, not as the last value it had.
    store.remove("count");
    EXPECT_EQ(table.get_int("count"), 4);
}

TEST_F(SettingTableTest, AValueSetBeforeTheDeclarationIsReadByIt) {
    // The text is in the store before any row gives it a type or range. Declaring count with 0..32
    // must pick it up, clamp 40 to 32 and warn once.
    store.set("count", "40");
    declare_sample();
    EXPECT_EQ(table.get_int("count"), 32);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("count"), std::string::npos);
}

TEST_F(SettingTableTest, WatchersHearEveryChangeOfTheirKeysOnly) {
    declare_sample();
    std::vector<std::string> heard;
    table.watch({"flag", "count"}, [&] { heard.push_back("both"); });
    // Reads another key from inside the callback, which shows that the table can be read there and
    // already holds current values.
    table.watch({"speed"},
                [&] { heard.push_back("speed " + std::to_string(table.get_int("count"))); });
    EXPECT_TRUE(heard.empty());  // not on watching
    store.set("count", "5");
    store.set("unrelated", "1");
    store.set("flag", "no");
    store.set("speed", "3");
    // A watcher of several keys runs once for each change: count and flag give two "both" entries.
    // The unrelated key gives none.
    EXPECT_EQ(heard, (std::vector<std::string>{"both", "both", "speed 5"}));
    heard.clear();
    // A whole new text: the keys it had and the keys it has.
    ASSERT_TRUE(store.parse("speed = 4\n"));
    // Parsing replaced the whole contents, so count and flag, absent from the new text, went back
    // to their defaults.
    EXPECT_EQ(table.get_int("count"), 4);
    EXPECT_EQ(table.get_number("speed"), 4);
    // The 4 in "speed 4" is count at its default, not the new speed. Count and flag changed by
    // disappearing, hence "both" twice.
    EXPECT_EQ(heard, (std::vector<std::string>{"both", "both", "speed 4"}));
    EXPECT_TRUE(table.get_bool("flag"));
    heard.clear();
    table.notify_all();
    // notify_all runs each watcher once, however many keys it watches: two watchers, two calls.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SettingTableTest, HandlesStayValidAndKeysBelongToOneOwner) {
    declare_sample();
    // Held across everything below. The table must never move a value once declared, or this
    // reference would dangle.
    const SettingValue& count = table.value("count");
    // Enough rows to make a container that relocates its elements on growth do so. One owner may
    // add rows over many calls.
    for (int i = 0; i < 200; ++i)
        table.declare("many", {{"k" + std::to_string(i), SettingType::Int, "1", 0, 9, ""}});
    store.set("count", "9");
    EXPECT_EQ(count.integer, 9);
    EXPECT_THROW(table.declare("other", {{"count", SettingType::Int, "1", 0, 9, ""}}),
                 std::logic_error);
    // The same owner may declare its row again (a package loaded on a second game).
    table.declare("area", {{"count", SettingType::Int, "2", 0, 8, "again"}});
    // The new row brings the range 0..8, and the stored 9 is read again under it, giving 8. The
    // new default of 2 plays no part while the store has a value.
    EXPECT_EQ(table.get_int("count"), 8);
    EXPECT_EQ(&table.value("count"), &count);
}

TEST_F(SettingTableTest, HelpHasOneLinePerKeyWithTypeDefaultRangeAndHelp) {
    declare_sample();
    const std::string help = table.help_text();
    std::vector<std::string> lines;
    // The split relies on a newline after each line, the last one included.
    for (size_t start = 0; start < help.size();) {
        const size_t end = help.find('\n', start);
        lines.push_back(help.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), table.rows().size());
    // Lines follow the order of declaration, so index 1 is the second row. A row without limits
    // shows its range as "-", and an empty default is shown as a pair of quotes.
    EXPECT_EQ(lines[1], "count int default=4 range=0..32 (area) a count");
    EXPECT_EQ(lines[3], "free number default=-1.5 range=- (area) unbounded");
    EXPECT_EQ(lines[4], "kind text default=flat range=flat|hills (area) a kind");
    EXPECT_EQ(lines[5], "name text default=\"\" range=- (area) any text");
}

}  // namespace
}  // namespace tessera
