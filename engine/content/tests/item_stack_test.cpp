/*
 * Checks how item stacks are written as text, read back, merged, split and worn down. The string
 * tests pass a stack or a text through from_string and to_string and compare with operator==,
 * first on fixed cases and then on random input. The remaining tests cover metadata access, stack
 * limits taken from a registry or passed as a number, and the way a stack empties itself when it
 * is used up or breaks.
 */
#include "engine/content/item_stack.h"

#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/content/tests/print.h"
#include "engine/core/random.h"

namespace tessera {
namespace {

// Takes the stack by value and returns the changed copy, so a table entry can be built in one
// expression.
ItemStack with_legacy(ItemStack s, std::string text) {
    s.meta().set_legacy(std::move(text));
    return s;
}

// Fields are set in list order through set_string, where an empty value removes a key, so a pair
// with an empty value would leave no field behind.
ItemStack with_fields(ItemStack s, std::initializer_list<std::pair<std::string, std::string>> f) {
    for (const auto& [k, v] : f) s.meta().set_string(k, v);
    return s;
}

// Parts are positional: a trailing count of 1 or wear of 0 is left out, but must be written once
// something follows it. Steel pick wear 13107 therefore gives "1 13107", and metadata on a single
// unworn book gives "1 0" before the quoted text.
TEST(StackString, WrittenFormsAndRoundTrips) {
    using namespace std::string_literals;
    struct Case {
        ItemStack stack;
        std::string text;  // "" when only the round trip is checked
    };
    // In the field form byte 1 opens the data, byte 2 separates key from value and byte 3 ends the
    // pair. The quoted text shows these bytes as hex escapes, so secret=abc becomes
    // \x01secret\x02abc\x03.
    const Case cases[] = {
        {ItemStack(), ""},
        {ItemStack("default:stone"), "default:stone"},
        {ItemStack("default:torch", 20), "default:torch 20"},
        {ItemStack("default:pick_steel", 1, 13107), "default:pick_steel 1 13107"},
        {with_legacy(ItemStack("default:book"), "hello"), "default:book 1 0 \"hello\""},
        {with_legacy(ItemStack("k", 2), "say \"hi\" \\ back\nnext\ttab"),
         "k 2 0 \"say \\\"hi\\\" \\\\ back\\nnext\\ttab\""},
        {with_fields(ItemStack("default:key"), {{"secret", "abc"}}),
         "default:key 1 0 \"\\x01secret\\x02abc\\x03\""},
        {with_fields(ItemStack("x", 3, 7),
                     {{"title", "A \"quoted\" title"}, {"text", "line1\nline2\r\n"}}),
         ""},
        // Bytes the field form uses itself, the escape byte, NUL and non-ASCII text.
        {with_fields(ItemStack("x"), {{"k\x01\x02",
                                       "\x03\x04\x1b\x1b"
                                       "A"s},
                                      {"nul"s, "a\0b"s},
                                      {"utf8", "\xc3\xa9t\xc3\xa9"}}),
         ""},
        {with_legacy(ItemStack("x"), "\x01looks like fields"), ""},
        {with_fields(with_legacy(ItemStack("x"), "old text"), {{"new", "field"}}), ""},
        {with_legacy(ItemStack("x"), " padded "), ""},
    };
    for (const auto& c : cases) {
        std::string written = c.stack.to_string();
        SCOPED_TRACE(written);
        // An empty expected text normally means "not checked", but for an empty stack it is the
        // real expected output.
        if (!c.text.empty() || c.stack.empty()) {
            EXPECT_EQ(written, c.text);
        }
        // The written form has to stay on one line, so newlines in metadata must come out escaped.
        EXPECT_EQ(written.find('\n'), std::string::npos);
        EXPECT_EQ(ItemStack::from_string(written), c.stack);
    }
}

// Extra spaces around and between the parts are ignored, and writing out the default count and
// wear gives the same stack as leaving them off.
TEST(StackString, ReadsLooseForms) {
    EXPECT_EQ(ItemStack::from_string("  default:dirt   5  "), ItemStack("default:dirt", 5));
    EXPECT_EQ(ItemStack::from_string("default:dirt 1 0"), ItemStack("default:dirt"));
    // A count of 0 makes the whole stack empty, even when wear and metadata follow it.
    EXPECT_TRUE(ItemStack::from_string("default:dirt 0").empty());
    EXPECT_TRUE(ItemStack::from_string("default:dirt 0 5 \"meta\"").empty());
    // An unquoted rest after the wear is an older legacy text.
    EXPECT_EQ(ItemStack::from_string("default:book 1 0 some old text"),
              with_legacy(ItemStack("default:book"), "some old text"));
}

// One bad part rejects the whole text; no stack with just the readable parts is returned. The
// number cases include a count beyond 32 bits and a wear of 65536, one more than 16 bits can hold.
TEST(StackString, GarbageGivesAnEmptyStack) {
    const char* garbage[] = {
        "",
        "   ",
        "default:dirt abc",
        "default:dirt -1",
        "default:dirt +1",
        "default:dirt 99999999999",
        "default:dirt 1 65536",
        "default:dirt 1 -3",
        "default:dirt 1 0 \"unterminated",
        "default:dirt 1 0 \"a\" trailing",
        "default:dirt 1 0 \"bad escape \\q\"",
        "default:dirt 1 0 \"short hex \\x4\"",
        "default:dirt 1 0 \"ends in backslash \\",
        "default:dirt 1 0 \"\\x01key-without-end\"",
        "default:dirt 1 0 \"\\x01key\\x02value-without-end\"",
        "default:dirt 1 0 \"\\x01k\\x1b\\x02v\\x03\"",
        "\"quoted\"",
        "bad\x01name",
    };
    for (const char* text : garbage) EXPECT_TRUE(ItemStack::from_string(text).empty()) << text;
}

TEST(StackString, RandomTextNeverBreaksTheReader) {
    // Whatever the reader accepts must write back to something it reads the same way.
    const std::string alphabet = "ab: 019\"\\x\x01\x02\x03\x04\x1b\n";
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced. The
    // alphabet is mostly characters the reader treats specially, which makes short random texts
    // reach its quoting, escape and field handling.
    PcgRandom rng(42);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int len = rng.next(0, 24);
        for (int j = 0; j < len; ++j)
            text +=
                alphabet[static_cast<size_t>(rng.next(0, static_cast<int>(alphabet.size()) - 1))];
        ItemStack s = ItemStack::from_string(text);
        if (s.empty()) continue;
        // Compares stacks, not texts, because accepted input may be loosely written: "a  5" reads
        // as five of "a" and is written back with one space.
        ASSERT_EQ(ItemStack::from_string(s.to_string()), s) << text;
    }
}

TEST(StackString, AnyMetadataBytesRoundTripAndMutationsStaySafe) {
    PcgRandom rng(7);
    // The length may be 0, so empty keys and values are tried too, and bytes cover the full range
    // from 0 to 255.
    auto random_bytes = [&](int max_len) {
        std::string s;
        int len = rng.next(0, max_len);
        for (int j = 0; j < len; ++j) s += static_cast<char>(rng.next(0, 255));
        return s;
    };
    for (int i = 0; i < 2000; ++i) {
        // The count starts at 1 because a count of 0 would give an empty stack, which has no name
        // or metadata to compare. Wear covers its full 16-bit range.
        ItemStack stack("p:item", static_cast<uint32_t>(rng.next(1, 500)),
                        static_cast<uint16_t>(rng.next(0, 65535)));
        if (rng.next(0, 1)) stack.meta().set_legacy(random_bytes(12));
        for (int f = rng.next(0, 3); f > 0; --f)
            stack.meta().set_string(random_bytes(6), random_bytes(12));
        const std::string text = stack.to_string();
        ASSERT_EQ(ItemStack::from_string(text), stack) << text;

        // One changed byte: rejected or read as something that writes back the same way.
        std::string mutated = text;
        // The index range is valid because a stack with a count of at least 1 writes at least its
        // name, so the text is never empty here.
        mutated[static_cast<size_t>(rng.next(0, static_cast<int>(mutated.size()) - 1))] =
            static_cast<char>(rng.next(0, 255));
        ItemStack m = ItemStack::from_string(mutated);
        if (!m.empty()) {
            ASSERT_EQ(ItemStack::from_string(m.to_string()), m) << mutated;
        }
    }
}

// Only the overload that takes a registry resolves aliases: "stone 4" becomes four "p:stone" with
// it and stays "stone" without it. A name the registry doesn't know is kept, not dropped.
TEST(StackString, AliasesResolvedWithTheRegistry) {
    Registry reg;
    reg.set_current_package("p");
    NodeDef def;
    def.name = "p:stone";
    reg.register_node(def);
    reg.register_alias("stone", "p:stone");
    EXPECT_EQ(ItemStack::from_string("stone 4", reg), ItemStack("p:stone", 4));
    EXPECT_EQ(ItemStack::from_string("stone 4"), ItemStack("stone", 4));
    EXPECT_EQ(ItemStack::from_string("p:unknown 2", reg), ItemStack("p:unknown", 2));
}

TEST(StackMeta, FieldsAndNumbers) {
    StackMeta m;
    m.set_string("a", "text");
    EXPECT_TRUE(m.contains("a"));
    // Setting an empty string removes the key, so a stored empty value and a missing one can't be
    // told apart.
    m.set_string("a", "");
    EXPECT_FALSE(m.contains("a"));
    EXPECT_TRUE(m.empty());

    m.set_int("n", -42);
    EXPECT_EQ(m.get_int("n"), -42);
    m.set_string("bad", "many");
    // Text that isn't a number reads as 0, the same as a missing key.
    EXPECT_EQ(m.get_int("bad"), 0);
    EXPECT_EQ(m.get_int("missing"), 0);
    m.set_float("f", 0.1);
    // Exact equality is intended: a stored form that lost digits of 0.1 would fail here.
    EXPECT_EQ(m.get_float("f"), 0.1);
    EXPECT_EQ(m.get_float("bad"), 0.0);

    EXPECT_EQ(StackMeta::deserialize(m.serialize()), m);
}

// Googletest builds a new fixture for each test, so registry changes in one test don't reach
// another. The pick sets no stack_max; its limit comes from being registered as a tool.
class StackWithRegistry : public ::testing::Test {
protected:
    StackWithRegistry() {
        reg.set_current_package("p");
        ItemDef lump;
        lump.name = "p:lump";
        lump.stack_max = 10;
        reg.register_craftitem(lump);
        ItemDef pick;
        pick.name = "p:pick";
        reg.register_tool(pick);
    }
    Registry reg;
};

TEST_F(StackWithRegistry, StackLimits) {
    EXPECT_EQ(ItemStack("p:lump").get_stack_max(reg), 10u);
    EXPECT_EQ(ItemStack("p:pick").get_stack_max(reg), 1u);
    // An item the registry doesn't know gets the limit 99.
    EXPECT_EQ(ItemStack("p:unregistered").get_stack_max(reg), 99u);
    EXPECT_EQ(ItemStack("p:lump", 7).get_free_space(reg), 3u);
    // Being 2 over the limit must give 0 free space; a plain unsigned 10 - 12 would wrap to a huge
    // number.
    EXPECT_EQ(ItemStack("p:lump", 12).get_free_space(reg), 0u);
    EXPECT_TRUE(ItemStack("p:lump").is_known(reg));
    EXPECT_FALSE(ItemStack("p:unregistered").is_known(reg));
}

// add_item changes the target and returns what didn't fit. With a limit of 10, 7 + 5 leaves 10 in
// the stack and returns 2.
TEST_F(StackWithRegistry, AddItemMergesUpToTheLimit) {
    ItemStack s("p:lump", 7);
    EXPECT_EQ(s.add_item(ItemStack("p:lump", 5), reg), ItemStack("p:lump", 2));
    EXPECT_EQ(s.count(), 10u);

    ItemStack empty;
    // An empty target takes on the added item, still only up to its limit: 10 of the 25 stay and
    // 15 come back.
    EXPECT_EQ(empty.add_item(ItemStack("p:lump", 25), reg), ItemStack("p:lump", 15));
    EXPECT_EQ(empty, ItemStack("p:lump", 10));

    ItemStack pick("p:pick");
    EXPECT_EQ(pick.add_item(ItemStack("p:pick"), reg), ItemStack("p:pick"));
    EXPECT_FALSE(pick.item_fits(ItemStack("p:pick"), reg));

    // Different wear or metadata never merge.
    ItemStack a("p:lump", 1);
    ItemStack marked("p:lump", 1);
    marked.meta().set_string("mark", "1");
    EXPECT_FALSE(a.can_merge(marked));
    EXPECT_EQ(a.add_item(marked, reg), marked);
    EXPECT_FALSE(ItemStack("p:lump", 1, 3).can_merge(ItemStack("p:lump", 1, 4)));
    EXPECT_TRUE(a.add_item(ItemStack(), reg).empty());

    // With the limit given instead of a registry: the same merging.
    ItemStack bare("any:thing", 60);
    EXPECT_EQ(bare.add_item(ItemStack("any:thing", 50), 99u), ItemStack("any:thing", 11));
    EXPECT_EQ(bare.count(), 99u);
    EXPECT_EQ(bare.add_item(ItemStack("other:thing", 1), 99u), ItemStack("other:thing", 1));
    // A stack already above the limit accepts nothing, and the added item comes back whole.
    ItemStack over("any:thing", 120);
    EXPECT_EQ(over.add_item(ItemStack("any:thing", 1), 99u), ItemStack("any:thing", 1));
    ItemStack none;
    EXPECT_EQ(none.add_item(ItemStack("any:thing", 5), 3u), ItemStack("any:thing", 2));
    EXPECT_EQ(none, ItemStack("any:thing", 3));
}

// peek_item copies, metadata included, and leaves the source alone, while take_item removes. Both
// the count asked for and the count left bound the result: taking 10 from the remaining 2 gives 2.
TEST(ItemStack, TakeAndPeek) {
    ItemStack s("p:lump", 5, 0);
    s.meta().set_string("k", "v");
    ItemStack peeked = s.peek_item(3);
    EXPECT_EQ(peeked.count(), 3u);
    EXPECT_EQ(peeked.meta().get_string("k"), "v");
    EXPECT_EQ(s.count(), 5u);
    EXPECT_EQ(s.take_item(3).count(), 3u);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.take_item(10).count(), 2u);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.meta().empty());  // an emptied stack forgets its metadata
    EXPECT_TRUE(s.take_item(1).empty());
    EXPECT_TRUE(ItemStack("x", 4).peek_item(0).empty());
}

// Wear is stored in 16 bits, so 65535 is the last usable value. From 65534, adding 1 is survived,
// and adding 1 more reaches 65536, which returns true and empties the stack.
TEST(ItemStack, WearBreaksAt65536) {
    ItemStack tool("p:pick", 1, 65534);
    EXPECT_FALSE(tool.add_wear(1));
    EXPECT_EQ(tool.wear(), 65535);
    EXPECT_TRUE(tool.add_wear(1));
    EXPECT_TRUE(tool.empty());

    ItemStack fresh("p:pick");
    // The amount itself may exceed 16 bits: one step of 65536 breaks an unworn tool.
    EXPECT_TRUE(fresh.add_wear(65536));
    ItemStack other("p:pick", 1, 100);
    EXPECT_FALSE(other.add_wear(0));
    EXPECT_EQ(other.wear(), 100);
    // An empty stack has nothing to break, so the answer is false.
    EXPECT_FALSE(ItemStack().add_wear(5));
}

}  // namespace
}  // namespace tessera
