/*
 * Exercises node metadata, which pairs text fields with an inventory, and the collection that
 * keeps loose inventories by name. Values go in through typed setters or a whole table and come
 * back as text, numbers, item strings or another table, so conversions are checked in both
 * directions. The metadata tests build their own objects and need no world; a registry enters just
 * where stack limits matter. The loose inventory test runs one collection through a fixed sequence
 * in which later steps rely on entries made earlier.
 */
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"

namespace tessera {
namespace {

TEST(NodeMeta, EmptyStringDeletesAField) {
    NodeMeta m;
    m.set_string("owner", "ann");
    EXPECT_TRUE(m.contains("owner"));
    EXPECT_EQ(m.get_string("owner"), "ann");
    m.set_string("owner", "");
    EXPECT_FALSE(m.contains("owner"));
    // The field is gone from the map itself, so a missing field and one set to "" read the same.
    EXPECT_TRUE(m.fields().empty());
    EXPECT_EQ(m.get_string("missing"), "");
    EXPECT_TRUE(m.empty());
}

TEST(NodeMeta, NumbersAreReadFromText) {
    // Reading takes the leading number and ignores what follows, so "12abc" gives 12 and text with
    // no number gives 0. The integer reader stops at the exponent, turning "1e3" into 1 where the
    // float reader gets 1000. An integer too large for 64 bits reads as 0 instead of being
    // clamped.
    struct Case {
        const char* text;
        int64_t as_int;
        double as_float;
    } cases[] = {
        {"42", 42, 42},     {"-7", -7, -7},         {"  12", 12, 12},       {"+3", 3, 3},
        {"3.75", 3, 3.75},  {"12abc", 12, 12},      {"abc", 0, 0},          {"", 0, 0},
        {"1e3", 1, 1000},   {"99999999999999999999", 0, 1e20},
    };
    for (const Case& c : cases) {
        NodeMeta m;
        m.set_string("v", c.text);
        EXPECT_EQ(m.get_int("v"), c.as_int) << c.text;
        EXPECT_DOUBLE_EQ(m.get_float("v"), c.as_float) << c.text;
    }
    NodeMeta m;
    m.set_int("i", -12345678901234);
    EXPECT_EQ(m.get_string("i"), "-12345678901234");
    EXPECT_EQ(m.get_int("i"), -12345678901234);
    m.set_float("f", 0.1);
    // Floats are kept as short text that must still parse back to the same double: 0.1 is stored
    // as "0.1", and 2.0 loses its fraction and becomes "2".
    EXPECT_EQ(m.get_string("f"), "0.1");
    EXPECT_EQ(m.get_float("f"), 0.1);
    m.set_float("g", 2.0);
    EXPECT_EQ(m.get_string("g"), "2");
}

TEST(NodeMeta, EmptyMeansNoFieldsAndNoStacks) {
    NodeMeta m;
    m.inventory().set_size("main", 8);
    EXPECT_TRUE(m.empty());  // lists without stacks do not count
    m.inventory().set_stack("main", 3, ItemStack("test:stone", 2));
    EXPECT_FALSE(m.empty());
    // Storing an empty stack clears the slot, which makes the metadata empty again with no call to
    // drop the list.
    m.inventory().set_stack("main", 3, ItemStack());
    EXPECT_TRUE(m.empty());
    m.set_string("a", "b");
    EXPECT_FALSE(m.empty());
    m.clear();
    EXPECT_TRUE(m.empty());
    // clear() takes the lists along with the fields, and a list that does not exist reports size
    // 0.
    EXPECT_EQ(m.inventory().get_size("main"), 0u);
}

TEST(NodeMeta, CopiesAreDeep) {
    NodeMeta a;
    a.set_string("k", "v");
    a.inventory().set_size("main", 1);
    a.inventory().set_stack("main", 0, ItemStack("test:stone", 5));
    NodeMeta b = a;
    // Both the fields and the inventory of the copy are changed, since a shared inventory would
    // make `a` show dirt.
    b.inventory().set_stack("main", 0, ItemStack("test:dirt", 1));
    b.set_string("k", "w");
    EXPECT_EQ(a.get_string("k"), "v");
    EXPECT_EQ(a.inventory().get_stack("main", 0).to_string(), "test:stone 5");
    NodeMeta c = std::move(b);
    // A count of 1 is left out of the item text, so a single dirt is just its name.
    EXPECT_EQ(c.inventory().get_stack("main", 0).to_string(), "test:dirt");
}

TEST(NodeMeta, TableRoundTripAndWholeReplacement) {
    NodeMeta m;
    m.set_string("infotext", "Chest");
    m.set_int("count", 3);
    m.inventory().set_size("main", 3);
    m.inventory().set_stack("main", 0, ItemStack("test:stone", 10));
    m.inventory().set_stack("main", 2, ItemStack("test:pick", 1, 300));

    Value t = m.to_table();
    EXPECT_EQ(t.get("fields").get("infotext").as_string(), "Chest");
    EXPECT_EQ(t.get("fields").get("count").as_string(), "3");
    const Value& main = t.get("inventory").get("main");
    ASSERT_EQ(main.list_size(), 3u);
    // Table keys start at 1 while slots start at 0, so slot 2 is read at key 3. An empty slot
    // stays as "" to hold its position, and a count of 1 is written out when wear follows it.
    EXPECT_EQ(main.get(Value(1)).as_string(), "test:stone 10");
    EXPECT_EQ(main.get(Value(2)).as_string(), "");
    EXPECT_EQ(main.get(Value(3)).as_string(), "test:pick 1 300");

    NodeMeta other;
    // The table mentions neither of these, so they would survive if loading merged instead of
    // replacing.
    other.set_string("stale", "x");
    other.inventory().set_size("old", 2);
    ASSERT_TRUE(other.from_table(t));
    EXPECT_EQ(other.to_table(), t);
    EXPECT_FALSE(other.contains("stale"));
    EXPECT_EQ(other.inventory().get_size("old"), 0u);
    EXPECT_EQ(other.inventory().get_size("main"), 3u);

    // Numbers given as field values are kept as their text; "" is no field.
    Value numbers = Value::table();
    numbers["fields"]["level"] = 7;
    numbers["fields"]["empty"] = "";
    ASSERT_TRUE(other.from_table(numbers));
    EXPECT_EQ(other.get_string("level"), "7");
    EXPECT_FALSE(other.contains("empty"));
    // A table without an inventory part also removes the lists loaded before.
    EXPECT_EQ(other.inventory().get_size("main"), 0u);

    // A default Value is accepted and clears everything, unlike the text value refused in the next
    // test.
    ASSERT_TRUE(other.from_table(Value()));
    EXPECT_TRUE(other.empty());
}

TEST(NodeMeta, MalformedTablesLeaveTheMetadataAsItWas) {
    NodeMeta m;
    m.set_string("keep", "me");
    // Each table is wrong at a different depth: the fields part, one field's value, a list, and
    // one stack inside a list.
    Value bad_fields = Value::table();
    bad_fields["fields"] = "not a table";
    Value bad_value = Value::table();
    bad_value["fields"]["k"] = Value::table();
    Value bad_list = Value::table();
    bad_list["inventory"]["main"] = "stone";
    Value bad_stack = Value::table();
    bad_stack["inventory"]["main"] = Value::list({Value(true)});
    for (const Value* v : {&bad_fields, &bad_value, &bad_list, &bad_stack}) {
        EXPECT_FALSE(m.from_table(*v)) << v->debug_string();
        EXPECT_EQ(m.get_string("keep"), "me");
    }
    EXPECT_FALSE(m.from_table(Value("text")));
}

TEST(NodeMeta, BlockInventoryUsesTheRegistryStackLimits) {
    Registry reg;
    ItemDef pick;
    pick.name = "test:pick";
    reg.register_tool(pick);
    NodeMeta m;
    m.inventory().set_registry(&reg);
    m.inventory().set_size("main", 2);
    ItemStack left = m.inventory().add_item("main", ItemStack("test:pick", 3));
    EXPECT_EQ(left.count(), 1u);  // tools do not stack: two slots take two
}

// --- loose inventories -------------------------------------------------------------------

TEST(DetachedInventories, CreateFindRemoveAndVisibility) {
    DetachedInventories all;
    int puts = 0;
    DetachedCallbacks cb;
    cb.allow_take = [](Inventory&, const std::string&, int, const ItemStack&, const ObjectRef&) {
        return -1;
    };
    cb.on_put = [&](Inventory&, const std::string&, int, const ItemStack&, const ObjectRef&) { ++puts; };
    DetachedInventory& d = all.create("creative_ann", cb, "ann");
    d.inventory().set_size("main", 4);
    d.inventory().set_stack("main", 0, ItemStack("test:stone", 99));

    EXPECT_EQ(all.find("creative_ann"), &d);
    EXPECT_EQ(all.find("nobody"), nullptr);
    EXPECT_TRUE(d.visible_to("ann"));
    EXPECT_FALSE(d.visible_to("bob"));
    ASSERT_TRUE(d.callbacks().allow_take);
    EXPECT_FALSE(d.callbacks().allow_put);

    DetachedInventory& trash = all.create("trash");
    EXPECT_TRUE(trash.visible_to("anyone"));
    EXPECT_EQ(all.names(), (std::vector<std::string>{"creative_ann", "trash"}));

    // Creating again: same object, emptied, new callbacks and player.
    DetachedInventory& again = all.create("creative_ann", {}, "bob");
    // The checks on `d` below depend on this: a reference taken before the second create must
    // still point at the live object.
    EXPECT_EQ(&again, &d);
    EXPECT_EQ(d.inventory().get_size("main"), 0u);
    EXPECT_FALSE(d.callbacks().allow_take);
    EXPECT_TRUE(d.visible_to("bob"));

    EXPECT_TRUE(all.remove("trash"));
    EXPECT_FALSE(all.remove("trash"));
    EXPECT_EQ(all.find("trash"), nullptr);
}

}  // namespace
}  // namespace tessera
