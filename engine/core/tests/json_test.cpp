/*
 * Checks JSON and the engine's Value in both directions: parsing text, writing values and a round
 * trip through both. One table type stands for arrays and objects alike, so the tests fix how
 * array positions become keys and when a table is written as a list. Failed parses must give an
 * empty optional together with a message.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessera {
namespace {

TEST(Json, ParsesIntoValues) {
    auto v = parse_json(R"({"name": "chest", "size": 32, "ratio": 0.25, "open": false,
                            "items": ["a", null, "c"], "nothing": null, "deep": {"x": [1, [2]]}})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get("name").as_string(), "chest");
    EXPECT_EQ(v->get("size").as_number(), 32);
    EXPECT_EQ(v->get("ratio").as_number(), 0.25);
    EXPECT_TRUE(v->get("open").is_bool());
    // A null member cannot be told from an absent one through has.
    EXPECT_FALSE(v->has("nothing"));
    const Value& items = v->get("items");
    // Array elements get keys counted from 1. The null leaves key 2 nil and does not shift "c",
    // which stays at key 3.
    EXPECT_EQ(items.get(1).as_string(), "a");
    EXPECT_TRUE(items.get(2).is_nil());
    EXPECT_EQ(items.get(3).as_string(), "c");
    EXPECT_EQ(v->get("deep").get("x").get(2).get(1).as_number(), 2);
    EXPECT_EQ(parse_json("[]"), Value::table());
    EXPECT_EQ(parse_json("\"text\""), Value("text"));
    EXPECT_EQ(parse_json("null"), Value());
}

TEST(Json, WritesListsAsArraysAndOtherTablesAsObjects) {
    EXPECT_EQ(write_json(Value::list({1, "two", true})), R"([1,"two",true])");
    Value obj = Value::table();
    obj.set("b", 1.5);
    obj.set(2, "number key");
    obj.set(true, "bool key");
    // Number and boolean keys become strings, and the members come out in a different order from
    // the one they were set in.
    EXPECT_EQ(write_json(obj), R"({"2":"number key","b":1.5,"true":"bool key"})");
    Value holey = Value::list({1, 2});
    // Key 4 without a key 3 breaks the run from 1 upwards, so the table is written as an object.
    holey.set(4, 4);
    EXPECT_EQ(write_json(holey), R"({"1":1,"2":2,"4":4})");
    EXPECT_EQ(write_json(Value::table()), "[]");
    // JSON has no notation for infinity, so null takes its place.
    EXPECT_EQ(write_json(Value(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(write_json(Value(-3)), "-3");
    EXPECT_EQ(write_json(Value("a\"b\n")), R"("a\"b\n")");
    EXPECT_EQ(write_json(Value::list({1}), true), "[\n  1\n]");
}

TEST(Json, RoundTripsData) {
    Value v = Value::table();
    // 0.1 and 1e300 compare equal afterwards only if the writer keeps enough digits to restore the
    // same double.
    v.set("list", Value::list({0.1, -2, 1e300, "x"}));
    v.set("inner", [] {
        Value t = Value::table();
        t.set("flag", false);
        t.set("text", "\xc3\xa9t\xc3\xa9");
        return t;
    }());
    auto back = parse_json(write_json(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
    // Bytes that are not UTF-8 do not fail the write.
    EXPECT_FALSE(write_json(Value("\xff")).empty());
}

TEST(Json, ReportsBadInput) {
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "tru", "[1] x", "{'a': 1}"}) {
        std::string error;
        EXPECT_EQ(parse_json(text, &error), std::nullopt) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // The brackets balance, so it is the nesting depth alone that makes the parser refuse, and the
    // message has to say so.
    EXPECT_EQ(parse_json(std::string(100000, '[') + std::string(100000, ']'), &error),
              std::nullopt);
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parse_json("[\"" + std::string(1000, '[') + "\"]"));
}

}  // namespace
}  // namespace tessera
