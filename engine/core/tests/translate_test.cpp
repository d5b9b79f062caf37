/*
 * Checks how templates with numbered placeholders are filled and how a catalogue supplies them in
 * another language. A Translator carries a domain and optionally a catalogue; a lookup goes by
 * language, domain and source text and falls back to the source text, and the values are then
 * filled into the result.
 */
#include "engine/core/translate.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

// In "@@1" the first "@" has no digit after it and stays, then "@1" is replaced, which gives "@x".
TEST(Translator, FillsPlaceholders) {
    Translator S("default");
    EXPECT_EQ(S("Locked Chest (owned by @1)", {"sam"}), "Locked Chest (owned by sam)");
    EXPECT_EQ(S("\"@1\" by @2", {"Title", "ann"}), "\"Title\" by ann");
    EXPECT_EQ(S("Node is protected"), "Node is protected");
    // A placeholder may be used twice and out of order.
    EXPECT_EQ(S("@2-@1-@2", {"a", "b"}), "b-a-b");
    // "@" not followed by 1..9 stays literal, as does a placeholder without its value.
    EXPECT_EQ(S("mail@home @0 @@1 @", {"x"}), "mail@home @0 @x @");
    EXPECT_EQ(S("@1 and @2", {"only"}), "only and @2");
    // Values are inserted as they are, never read as templates.
    EXPECT_EQ(S("@1", {"@1@2"}), "@1@2");
    std::vector<std::string_view> values = {"5"};
    EXPECT_EQ(S("Vessels Shelf (@1 items)", values), "Vessels Shelf (5 items)");
}

TEST(Translator, MoreValuesThanPlaceholdersIsAnError) {
    Translator S("bones");
    // Caught by hand because EXPECT_THROW would not let the test look at the message, which must
    // quote the template.
    try {
        S("@1's old bones", {"a", "b"});
        FAIL() << "no error";
    } catch (const TranslationError& e) {
        EXPECT_NE(std::string(e.what()).find("@1's old bones"), std::string::npos) << e.what();
    }
    EXPECT_THROW(S("no placeholders", {"x"}), TranslationError);
    EXPECT_THROW(S("@1 @1", {"x", "y"}), TranslationError);
    // Counts distinct numbers, not uses or the highest number: 1 and 3 make 2. That is why two
    // values for "@1 @1" are one too many.
    EXPECT_EQ(count_placeholders("@1 @1 @3 @x @"), 2);
}

TEST(TranslationCatalogue, TranslatesIntoALanguageWithEnglishFallback) {
    TranslationCatalogue cat;
    cat.add("de", "default", "Furnace active", "Ofen aktiv");
    cat.add("de", "default", "Page @1 of @2", "Seite @1 von @2");
    cat.add("de", "default", "@1 by @2", "von @2: @1");
    // An empty translation counts as none, so the source text is used below.
    cat.add("de", "default", "Untranslated", "");
    cat.add("de", "wool", "Furnace active", "other domain");
    EXPECT_EQ(cat.translate("de", "default", "Furnace active"), "Ofen aktiv");
    EXPECT_EQ(cat.translate("de", "wool", "Furnace active"), "other domain");
    EXPECT_EQ(cat.translate("de", "default", "Page @1 of @2", {"1", "3"}), "Seite 1 von 3");
    EXPECT_EQ(cat.translate("de", "default", "@1 by @2", {"Book", "ann"}), "von ann: Book");
    EXPECT_EQ(cat.translate("fr", "default", "Page @1 of @2", {"1", "3"}), "Page 1 of 3");
    // A domain does not borrow from another: "dye" has no entry, so the text stays in English.
    EXPECT_EQ(cat.translate("de", "dye", "Furnace active"), "Furnace active");
    EXPECT_EQ(cat.translate("de", "default", "Untranslated"), "Untranslated");
    EXPECT_EQ(cat.find("de", "default", "missing"), nullptr);
    EXPECT_THROW(cat.translate("de", "default", "Furnace active", {"x"}), TranslationError);

    Translator S("default", &cat);
    // Calling the translator directly keeps the source text even with a catalogue; only
    // translate_to takes a language.
    EXPECT_EQ(S("Furnace active"), "Furnace active");
    EXPECT_EQ(S.translate_to("de", "Page @1 of @2", {"2", "2"}), "Seite 2 von 2");
    EXPECT_EQ(Translator("default").translate_to("de", "Furnace active"), "Furnace active");
}

}  // namespace
}  // namespace tessera
