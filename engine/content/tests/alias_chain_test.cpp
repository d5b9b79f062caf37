// Aliases that name other aliases: every lookup follows the chain to its end, and links that
// would make a lookup run forever (a cycle) or too far are refused when registered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"

namespace tessera {
namespace {

class AliasChain : public ::testing::Test {
protected:
    AliasChain() {
        log.set_capture(true);
        reg.set_logger(&log);
        reg.set_current_package("p");
        for (const char* name : {"p:stone", "p:cobble"}) {
            NodeDef def;
            def.name = name;
            reg.register_node(def);
        }
        ItemDef lump;
        lump.name = "p:lump";
        reg.register_craftitem(lump);
    }
    void chain(std::initializer_list<const char*> names) {
        const std::vector<const char*> v(names);
        for (size_t i = 0; i + 1 < v.size(); ++i)
            ASSERT_TRUE(reg.register_alias(v[i], v[i + 1])) << v[i] << " -> " << v[i + 1];
    }
    std::vector<std::string> warnings() const { return log.captured_messages(LogLevel::Warning); }

    Logger log{LogLevel::Verbose};
    Registry reg;
};

TEST_F(AliasChain, EveryLookupFollowsTheChainToItsEnd) {
    chain({"one", "p:stone"});
    chain({"two", "two_b", "p:stone"});
    chain({"three", "three_b", "three_c", "p:lump"});
    chain({"lost", "lost_b", "gone:thing"});
    // A later alias of a name in the middle changes where the chain ends.
    chain({"moved", "moved_b", "p:stone"});
    ASSERT_TRUE(reg.register_alias("moved_b", "p:cobble"));

    struct Case {
        const char* name;
        const char* end;
        bool is_item;
    };
    const Case cases[] = {
        {"p:stone", "p:stone", true}, {"one", "p:stone", true},     {"two", "p:stone", true},
        {"three", "p:lump", true},    {"lost", "gone:thing", false}, {"moved", "p:cobble", true},
        {"nothing", "nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg.resolve(c.name), c.end);
        const ItemDef* def = reg.find_item(c.name);
        EXPECT_EQ(def ? def->name : "(none)", c.is_item ? c.end : "(none)");
        EXPECT_EQ(ItemStack::from_string(std::string(c.name) + " 3", reg).name(), c.end);
        if (!c.is_item) continue;
        // A recipe cell naming the alias takes the end item, and one naming the end item
        // takes a stack still carrying the alias name.
        Crafting craft(reg);
        craft.register_shapeless("p:cobble 9", {c.name});
        EXPECT_TRUE(craft.get_craft_result(CraftMethod::Normal, 1, {ItemStack(c.end)}).matched());
        Crafting reverse(reg);
        reverse.register_shapeless("p:cobble 9", {c.end});
        EXPECT_TRUE(reverse.get_craft_result(CraftMethod::Normal, 1, {ItemStack(c.name)}).matched());
    }
    EXPECT_EQ(reg.find_node("three"), nullptr);  // a craft item at the end is no block kind
    EXPECT_EQ(reg.id_of("two"), reg.id_of("p:stone"));
    EXPECT_EQ(reg.owner_of("two"), "p");
    // The table of aliases keeps each link as it was registered.
    EXPECT_EQ(reg.aliases().at("three"), "three_b");
    EXPECT_EQ(reg.aliases().at("moved_b"), "p:cobble");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(AliasChain, LinksClosingACycleAreRefused) {
    chain({"c1", "c2", "c3"});
    struct Case {
        const char* alias;
        const char* target;
    };
    for (const Case& c : {Case{"c3", "c1"}, Case{"c3", "c2"}, Case{"c1", "c1"}, Case{"c2", "c1"}}) {
        SCOPED_TRACE(std::string(c.alias) + " -> " + c.target);
        log.clear_captured();
        EXPECT_FALSE(reg.register_alias(c.alias, c.target));
        EXPECT_THAT(warnings(), ::testing::ElementsAre("Not registering alias \"" +
                                                       std::string(c.alias) + "\" -> \"" +
                                                       c.target +
                                                       "\": it would make a cycle (package \"p\")"));
    }
    EXPECT_EQ(reg.resolve("c1"), "c3");  // the chain is as it was
    EXPECT_EQ(reg.aliases().at("c2"), "c3");

    // A forced link is refused the same way and leaves the item it would replace alone.
    ASSERT_TRUE(reg.register_alias("to_cobble", "p:cobble"));
    log.clear_captured();
    EXPECT_FALSE(reg.register_alias_force("p:cobble", "to_cobble"));
    EXPECT_THAT(warnings(), ::testing::ElementsAre(::testing::HasSubstr("it would make a cycle")));
    ASSERT_NE(reg.find_node("p:cobble"), nullptr);
    EXPECT_EQ(reg.find_node("to_cobble")->name, "p:cobble");
}

TEST_F(AliasChain, NoChainGrowsPastSixteenLinks) {
    // head0 -> head1 -> ... -> head8 (8 links) and tail0 -> ... -> tail7 -> p:stone (8 links).
    std::vector<std::string> head, tail;
    for (int i = 0; i <= 8; ++i) head.push_back("head" + std::to_string(i));
    for (int i = 0; i < 8; ++i) tail.push_back("tail" + std::to_string(i));
    tail.push_back("p:stone");
    for (size_t i = 0; i + 1 < head.size(); ++i) ASSERT_TRUE(reg.register_alias(head[i], head[i + 1]));
    for (size_t i = 0; i + 1 < tail.size(); ++i) ASSERT_TRUE(reg.register_alias(tail[i], tail[i + 1]));

    // Joining them whole would make 17 links, whichever end the long part sits at.
    EXPECT_FALSE(reg.register_alias("head8", "tail0"));
    EXPECT_THAT(warnings(), ::testing::ElementsAre(
                                "Not registering alias \"head8\" -> \"tail0\": it would make a "
                                "chain of more than 16 aliases (package \"p\")"));
    ASSERT_TRUE(reg.register_alias("before", "head0"));  // 9 links lead into head8 now
    EXPECT_FALSE(reg.register_alias("head8", "tail1"));  // 9 + 1 + 7
    EXPECT_EQ(reg.resolve("before"), "head8");
    EXPECT_TRUE(reg.register_alias("head8", "tail2"));  // 9 + 1 + 6
    EXPECT_EQ(reg.resolve("before"), "p:stone");

    // Sixteen links are allowed, and a lookup follows all of them.
    log.clear_captured();
    std::vector<std::string> solo;
    for (int i = 0; i < 16; ++i) solo.push_back("p:solo" + std::to_string(i));
    solo.push_back("p:stone");
    for (size_t i = 0; i + 1 < solo.size(); ++i) ASSERT_TRUE(reg.register_alias(solo[i], solo[i + 1]));
    EXPECT_EQ(reg.find_node("p:solo0")->name, "p:stone");
    EXPECT_FALSE(reg.register_alias("solo_extra", "p:solo0"));
    EXPECT_THAT(warnings(), ::testing::ElementsAre(::testing::HasSubstr("more than 16 aliases")));
    // Registering an item in the middle cuts the chain there, so the head may grow again.
    NodeDef mid;
    mid.name = "p:solo8";
    reg.register_node(mid);
    EXPECT_EQ(reg.find_node("p:solo0")->name, "p:solo8");
    EXPECT_TRUE(reg.register_alias("solo_extra", "p:solo0"));
}

TEST_F(AliasChain, StoredOldNamesShareTheIdOfTheirChainsEnd) {
    chain({"old:three", "old:two", "old:one", "p:stone"});
    chain({"old:shutter", "older:shutter", "gone:shutter"});
    EXPECT_EQ(reg.id_for_stored_name("old:three"), reg.id_of("p:stone"));
    const ContentId gone = reg.id_for_stored_name("gone:shutter");
    EXPECT_EQ(reg.id_for_stored_name("old:shutter"), gone);
    EXPECT_EQ(reg.id_for_stored_name("older:shutter"), gone);
    EXPECT_EQ(reg.name_of(gone), "gone:shutter");
    EXPECT_THAT(reg.ids_matching({"gone:shutter"}, true), ::testing::ElementsAre(gone));
}

}  // namespace
}  // namespace tessera
