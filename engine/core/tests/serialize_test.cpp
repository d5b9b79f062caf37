/*
 * Checks the text form of Value in both directions: what serialize writes, what deserialize
 * accepts or refuses, and the limits that bound a read. Texts that should parse go through
 * read_ok, which records a failure and returns a nil Value so the test can go on. Rejections call
 * deserialize directly, because they need the empty result and the error text. Round trips feed
 * the writer's output back to the reader, so a change to one side has to be matched by the other.
 */
#include "engine/core/serialize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace {

const double INF = std::numeric_limits<double>::infinity();
// NaN is unequal to itself as a double, so cases that expect it back rely on Value's own equality
// treating two NaNs as the same.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Uses EXPECT because gtest's fatal ASSERT macros need a function returning void. The failure
// message carries both the text and the parser's reason.
Value read_ok(std::string_view text) {
    std::string error;
    auto v = deserialize(text, &error);
    EXPECT_TRUE(v.has_value()) << text << ": " << error;
    return v.value_or(Value());
}

TEST(Serialize, WriterIsDeterministicAndSorted) {
    // The keys are set out of order on purpose. The writer puts the run 1..3 first without keys,
    // then booleans, numbers in ascending order and strings in ascending order. 10 does not
    // continue the run, so it needs brackets, as do "b c" with its space and the reserved word
    // "end".
    Value t = Value::list({1, 2, "x"});
    t.set("b c", 5);
    t.set("a", 4);
    t.set(3.5, 3);
    t.set(-1, 2);
    t.set(true, Value::table());
    t.set("end", "reserved word");
    t.set(10, INF);
    EXPECT_EQ(serialize(t),
              "return {1, 2, \"x\", [true] = {}, [-1] = 2, [3.5] = 3, [10] = math.huge, a = 4, "
              "[\"b c\"] = 5, [\"end\"] = \"reserved word\"}");
    EXPECT_EQ(serialize(Value()), "return nil");
    // Tab and carriage return become three-digit decimal escapes: tab is byte 9, so it is written
    // \009. The newline has a short form of its own.
    EXPECT_EQ(serialize("a\"b\\c\nd\te\r"), "return \"a\\\"b\\\\c\\nd\\009e\\013\"");
}

TEST(Serialize, NumbersUseShortestRoundTripForm) {
    struct Case {
        double n;
        const char* text;
    };
    // 0.1 must come out as "0.1", not with the extra digits of its binary value. Infinities and
    // NaN have no literal, so they are written as expressions that the reader recognises.
    const Case cases[] = {{3, "3"},
                          {-17, "-17"},
                          {0.1, "0.1"},
                          {1.5e300, "1.5e+300"},
                          {1e21, "1e+21"},
                          {INF, "math.huge"},
                          {-INF, "-math.huge"},
                          {NaN, "0/0"},
                          {123456789012, "123456789012"}};
    for (const auto& c : cases) EXPECT_EQ(serialize_number(c.n), c.text);
}

TEST(Serialize, RoundTripsKeepEveryValue) {
    // Holds each byte value once, including NUL, quotes, backslash and carriage return, and is
    // tried both as a value and as a key.
    std::string all_bytes;
    for (int c = 0; c < 256; ++c) all_bytes += static_cast<char>(c);
    Value t = Value::table();
    t.set("bytes", all_bytes);
    t.set(all_bytes, "as a key");
    // Byte 1 followed by digits needs the padded escape: \00123 reads as byte 1 and then "23",
    // while \123 would read as the single character "{".
    t.set("digits after escape", std::string("\x01") + "23");
    // Takes in the smallest subnormal and the largest finite double. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so the compiler has already rounded it before the writer sees
    // it.
    t.set("numbers", Value::list({0.1, -0.0, 5e-324, 1.7976931348623157e308, INF, -INF, NaN,
                                  9007199254740993.0, -123.456e-7}));
    t.set("nested", Value::list({Value::list({Value::list({true, false})}), Value::table()}));
    t.set(false, "f");
    t.set(-2.5, "neg");
    t.set(1e100, "big key");
    // Index 3 is missing, so the value at 4 must come back under 4 and not slide down to close the
    // gap.
    t.set("list with hole", [] {
        Value l = Value::list({1, 2});
        l.set(4, 4);
        return l;
    }());
    for (const Value& v : {t, Value("plain"), Value(42), Value(true), Value(), Value(all_bytes)}) {
        std::string text = serialize(v);
        EXPECT_EQ(read_ok(text), v) << text;
        // Writing the value again and comparing the text catches differences that equality may
        // hide, such as -0 against 0.
        EXPECT_EQ(serialize(read_ok(text)), text);
    }
    // -0.0 == 0.0 holds in C++, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(read_ok("return -0").as_number()));
}

TEST(Serialize, ReadsTablesFromOtherWriters) {
    struct Case {
        const char* text;
        Value expected;
    };
    Value mixed = Value::list({"a", "b"});
    mixed.set("k", 1);
    mixed.set(10, true);
    Value keyed = Value::table();
    keyed.set("x", 1);
    keyed.set("y", -2);
    keyed.set("z", 0.5);
    Value nested = Value::table();
    nested.set("pos", keyed);
    nested.set("list", Value::list({1, 2, 3}));
    // Expected for {[1] = "a", "b"}: the positional entry also takes index 1 and replaces the
    // explicit one.
    Value positional_wins = Value::list({"b"});
    // Expected for {nil, 2, a = nil}: the leading nil stores nothing but still uses up index 1, so
    // 2 lands at index 2.
    Value holes = Value::table();
    holes.set(2, 2);
    // Some rows turn on small reading rules. 0x.8 is 8/16 = 0.5 and 0x1p4 is 1 * 2^4 = 16. A
    // decimal escape takes at most three digits, so \2555 is byte 255 followed by "5". A backslash
    // before CR LF yields one newline.
    const Case cases[] = {
        {"return {}", Value::table()},
        {"  \n\treturn{ } \n", Value::table()},
        {"return {\"a\", 'b', k = 1, [10] = true,}", mixed},
        {"return {\"a\"; \"b\"; [\"k\"] = 1; [10] = true;}", mixed},
        {"return {x=1,y=-2,z=0.5}", keyed},
        {"return {[\"x\"] = 1, [\"y\"] = - 2, [\"z\"] = 5e-1}", keyed},
        {"return {pos = {x = 1, y = -2, z = .5}, list = {1, 2, 3}}", nested},
        {"return {[1] = \"a\", \"b\"}", positional_wins},
        {"return {nil, 2, a = nil}", holes},
        {"return {[1] = 1, [2] = 2, [3] = 3}", Value::list({1, 2, 3})},
        {"return {0x10, 0XfF, 0x.8, 0x1p4, 1e2, 1E+2, 2.5e-1, 3., -0x10}",
         Value::list({16, 255, 0.5, 16, 100, 100, 0.25, 3, -16})},
        {"return {math.huge, -math.huge, 1/0, -1/0, 1 / 0}",
         Value::list({INF, -INF, INF, -INF, INF})},
        {"return {true, false}", Value::list({true, false})},
        {"return \"just a string\"", Value("just a string")},
        {"return 'single'", Value("single")},
        {"return -12.5", Value(-12.5)},
        {"return nil", Value()},
        {"return 0/0", Value(NaN)},
        {"return \"\\n\\t\\r\\\\\\\"\\'\\a\\b\\f\\v\\0\\65\\066\\x41\\x7e\"",
         Value(std::string("\n\t\r\\\"'\a\b\f\v") + '\0' + "ABA~")},
        {"return \"line\\\nbreak\"", Value("line\nbreak")},
        {"return \"crlf\\\r\nbreak\"", Value("crlf\nbreak")},
        {"return \"\\2555\"", Value("\xff"
                                    "5")},
        {"return [[long\nstring]]", Value("long\nstring")},
        {"return [[\nskips the first newline]]", Value("skips the first newline")},
        {"return [==[holds ]] and ]=] inside]==]", Value("holds ]] and ]=] inside")},
        {"return {[ [[key]] ] = [=[value]=]}",
         [] {
             Value v = Value::table();
             v.set("key", "value");
             return v;
         }()},
        {"return {[true] = 1, [-1.5] = 2}",
         [] {
             Value v = Value::table();
             v.set(true, 1);
             v.set(-1.5, 2);
             return v;
         }()},
        {"return {a = 1, a = 2}",
         [] {
             // The later of two entries with the same key replaces the earlier one.
             Value v = Value::table();
             v.set("a", 2);
             return v;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(read_ok(c.text), c.expected) << c.text;
}

TEST(Serialize, RejectsCodeAndMalformedText) {
    // The reader takes data only: calls, names, operators, parentheses and comments are refused.
    // Division is accepted just as 1/0, -1/0 and 0/0, so 2/0 and 1/2 fail. Nil, NaN and tables
    // cannot be keys, and a reserved word cannot be a bare key.
    const char* cases[] = {
        "",
        "   ",
        "return",
        "{1, 2}",
        "x = 1 return {}",
        "returnx {}",
        "return {os.exit()}",
        "return {a = b}",
        "return {1+2}",
        "return {\"a\"..\"b\"}",
        "return {print(\"hi\")}",
        "return {f \"x\"}",
        "return {function() end}",
        "return (1)",
        "return {1} {2}",
        "return {1}; os.exit()",
        "return {1, 2",
        "return {1 2}",
        "return {,}",
        "return {[nil] = 1}",
        "return {[0/0] = 1}",
        "return {[{}] = 1}",
        "return {nil = 1}",
        "return {end = 1}",
        "return {a == 1}",
        "return {math.floor}",
        "return {math.hugeness}",
        "return {2/0}",
        "return {1/2}",
        "return {-x}",
        "return {--[[comment]] 1}",
        "return 1 -- trailing comment",
        "return \"unterminated",
        "return 'mixed\"",
        "return \"raw\nnewline\"",
        "return \"bad \\q escape\"",
        "return \"\\256\"",
        "return \"\\xZZ\"",
        "return [[unterminated",
        "return [=[wrong close]]",
        "return 1.2.3",
        "return 12abc",
        "return 0x",
        "return 1e",
        "return .",
        "return - -1",
        "return true false",
        "local t = {} return t",
    };
    for (const char* text : cases) {
        std::string error;
        // std::nullopt means failure. It is distinct from a successful read of "return nil", which
        // gives an optional holding a nil Value.
        EXPECT_EQ(deserialize(text, &error), std::nullopt) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Serialize, EnforcesDepthAndSizeLimits) {
    auto nested = [](int depth) {
        return "return " + std::string(depth, '{') + std::string(depth, '}');
    };
    // The outermost table counts as depth 1, so 64 pairs of braces just fit the default limit and
    // 65 do not.
    EXPECT_TRUE(deserialize(nested(64)).has_value());
    std::string error;
    EXPECT_EQ(deserialize(nested(65), &error), std::nullopt);
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    // A very deep input fails cleanly instead of exhausting the stack.
    EXPECT_EQ(deserialize(nested(200000)), std::nullopt);

    SerializeLimits tight;
    tight.max_depth = 2;
    tight.max_input = 32;
    EXPECT_TRUE(deserialize("return {{}}", nullptr, tight).has_value());
    EXPECT_EQ(deserialize("return {{{}}}", nullptr, tight), std::nullopt);
    // This text is 8 + 40 + 1 = 49 characters, past the 32 allowed, while the nested texts here
    // are short enough to meet only the depth limit.
    EXPECT_EQ(deserialize("return \"" + std::string(40, 'a') + "\"", &error, tight), std::nullopt);
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    // Keys count toward the depth as well.
    EXPECT_EQ(deserialize("return {[{{}}] = 1}", nullptr, tight), std::nullopt);
}

TEST(Serialize, RefusesTextThatMakesMoreValuesThanTheLimit) {
    // text, values it makes (tables, strings, numbers, booleans, keys)
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"return 5", 1},
        {"return {}", 1},
        {"return {1, 2, 3}", 4},
        {"return {a = true}", 3},
        {"return {[\"k\"] = \"v\"}", 3},
        {"return {{}, {{}}, nil}", 5},
        {"return {[1] = {x = 0}, 2}", 6},
    };
    for (const auto& [text, values] : cases) {
        SerializeLimits limits;
        limits.max_values = values;
        EXPECT_TRUE(deserialize(text, nullptr, limits).has_value()) << text;
        // One below the exact count must fail, which pins the limit from both sides. The rfind at
        // position 0 then checks that the message starts with the limit.
        limits.max_values = values - 1;
        std::string error;
        EXPECT_EQ(deserialize(text, &error, limits), std::nullopt) << text;
        EXPECT_EQ(error.rfind("more than " + std::to_string(values - 1) + " values", 0), 0u)
            << text << ": " << error;
    }
    // The default: a list a million entries long is past it, however cheap each entry is.
    std::string many = "return {";
    for (int i = 0; i < 1'000'000; ++i) many += "{},";
    std::string error;
    EXPECT_EQ(deserialize(many + "}", &error), std::nullopt);
    EXPECT_EQ(error.rfind("more than 1000000 values", 0), 0u) << error;
    std::string just = "return {";
    // 999,999 numbers and the outer table make exactly 1,000,000 values, the most the default
    // allows.
    for (int i = 0; i < 999'999; ++i) just += "1,";
    EXPECT_TRUE(deserialize(just + "}").has_value()) << "the outer table and its entries";
}

TEST(Serialize, ErrorNamesThePlace) {
    std::string error;
    // Lines count from 1. The bare name c, which is not a value, stands on the third.
    EXPECT_EQ(deserialize("return {\n  a = 1,\n  b = c\n}", &error), std::nullopt);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessera
