/*
 * Pins down the semantics of Value through its public interface: ownership on copying, nil as
 * absence, list length, key order, typed reads and equality. Each test builds its own values and
 * shares no state with the others. Whole values are compared with Value's own operator==, so a
 * change to equality can shift results in several tests.
 */
#include "engine/core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessera {
namespace {

TEST(Value, CopiesAreDeep) {
    Value a = Value::table();
    a["inner"]["x"] = 1;
    Value b = a;
    // The inner value is a table too, so a copy that shared it would let this write show through
    // a.
    b["inner"]["x"] = 2;
    EXPECT_EQ(a.get("inner").get("x").as_number(), 1);
    EXPECT_EQ(b.get("inner").get("x").as_number(), 2);
    Value c;
    c = b;
    EXPECT_EQ(c, b);
    c = c;  // self-assignment keeps the value
    EXPECT_EQ(c, b);
}

TEST(Value, NilRemovesAndCountsAsAbsent) {
    Value t = Value::table();
    t.set("a", 1);
    t.set("a", Value());
    EXPECT_FALSE(t.has("a"));
    EXPECT_TRUE(t.as_table().empty());
    // operator[] leaves a nil entry behind; it must not make tables unequal.
    Value u = Value::table();
    (void)u["ghost"];
    EXPECT_EQ(u, Value::table());
    // Keys that cannot be stored are ignored.
    t.set(Value(), 1);
    t.set(Value(std::numeric_limits<double>::quiet_NaN()), 1);
    t.set(Value::table(), 1);
    EXPECT_TRUE(t.as_table().empty());
}

TEST(Value, ListSizeStopsAtTheFirstHole) {
    Value l = Value::list({1, 2, 3});
    EXPECT_EQ(l.list_size(), 3u);
    l.push_back("four");
    EXPECT_EQ(l.get(4).as_string(), "four");
    // Key 2 goes while 3 and 4 stay in the table, so counting up from 1 ends after one item.
    l.set(2, Value());
    EXPECT_EQ(l.list_size(), 1u);
    EXPECT_EQ(Value("text").list_size(), 0u);
}

TEST(Value, KeysSortBooleansNumbersStrings) {
    Value t = Value::table();
    t.set("b", 1);
    t.set(10, 1);
    t.set(true, 1);
    t.set("a", 1);
    t.set(-2.5, 1);
    t.set(false, 1);
    std::vector<Value> keys;
    // The map iterates in ValueKeyLess order, so the loop reads that order off directly.
    for (const auto& [k, v] : t.as_table()) keys.push_back(k);
    std::vector<Value> expected = {false, true, -2.5, 10, "a", "b"};
    EXPECT_EQ(keys, expected);
}

TEST(Value, TypedReadsFallBack) {
    EXPECT_EQ(Value(2.9).as_int(), 2);
    EXPECT_EQ(Value(-2.9).as_int(), -2);
    // 1e300 is far outside int64, where a plain cast would be undefined behaviour, so the read has
    // to clamp.
    EXPECT_EQ(Value(1e300).as_int(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(-1e300).as_int(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Value(std::nan("")).as_int(7), 7);
    EXPECT_EQ(Value("5").as_number(3), 3);
    EXPECT_EQ(Value(5).as_string(), "");
    EXPECT_EQ(Value(5).as_string_or("x"), "x");
    EXPECT_TRUE(Value(1).as_bool(true));
    EXPECT_FALSE(Value(false).truthy());
    EXPECT_FALSE(Value().truthy());
    EXPECT_TRUE(Value(0).truthy());
    // Mutable table access turns a scalar into an empty table.
    Value s = "text";
    s["k"] = 1;
    EXPECT_TRUE(s.is_table());
    EXPECT_EQ(s.get("k").as_number(), 1);
    EXPECT_TRUE(Value(3).get("k").is_nil());
}

TEST(Value, EqualityIsDeepAndKindSensitive) {
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(true), Value(1));
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(Value(0.0), Value(-0.0));
    Value a = Value::list({1, Value::list({"x"})});
    Value b = Value::list({1, Value::list({"x"})});
    EXPECT_EQ(a, b);
    // The difference sits one level down, where only a recursive comparison finds it.
    b[2][1] = "y";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.debug_string(), "{1, {\"x\"}}");
}

}  // namespace
}  // namespace tessera
