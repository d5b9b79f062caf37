/*
 * Checks that escape and unescape are inverses for any bytes, and that escaped text can sit inside
 * a screen element without splitting it. The helper judges escaped text on its own, without using
 * unescape, so an error shared by both functions would still show.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/ui/screen.h"

namespace tessera {
namespace {

// True when no `[`, `]`, `;` or `,` in `s` is free of a backslash before it.
bool specials_all_escaped(std::string_view s) {
    // A backslash uses up the byte after it, whatever that is. In two backslashes followed by `[`,
    // the first covers the second, so the bracket is free and the result is false.
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '[' || c == ']' || c == ';' || c == ',') return false;
    }
    return true;
}

TEST(Escape, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        std::string e = escape(one);
        EXPECT_EQ(unescape(e), one) << "byte " << b;
        EXPECT_TRUE(specials_all_escaped(e)) << "byte " << b;
        all += one;
    }
    EXPECT_EQ(unescape(escape(all)), all);
}

TEST(Escape, RandomStringsRoundTripAndParseAsOneItem) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> len(0, 40);
    // Biased towards the bytes that matter.
    const std::string hot = std::string("\\[];,$}{ \n\0\xff", 12);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> any(0, 255);
    // Both bounds are inclusive, hence size() - 1. The explicit length 12 given to hot keeps the
    // NUL and the 0xff after it.
    std::uniform_int_distribution<size_t> hot_at(0, hot.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        int n = len(rng);
        for (int i = 0; i < n; ++i)
            s += pick(rng) == 0 ? static_cast<char>(any(rng)) : hot[hot_at(rng)];
        std::string e = escape(s);
        ASSERT_EQ(unescape(e), s);
        ASSERT_TRUE(specials_all_escaped(e));
        // A free `]` in the text would end the label early, a `;` would add an arg and a `,` would
        // split the second one.
        auto elements = parse_screen("label[1,2;" + e + "]");
        ASSERT_EQ(elements.size(), 1u);
        ASSERT_EQ(elements[0].name, "label") << elements[0].error;
        ASSERT_EQ(elements[0].args[1], std::vector<std::string>{s});
    }
}

TEST(Escape, ExactForm) {
    EXPECT_EQ(escape("a\\b[c]d;e,f"), "a\\\\b\\[c\\]d\\;e\\,f");
    EXPECT_EQ(escape("plain text: 100% ok"), "plain text: 100% ok");
    EXPECT_EQ(escape(""), "");
}

TEST(Unescape, TakesTheByteAfterABackslashAndKeepsALoneTrailingOne) {
    // There are no control codes here: a backslash before n gives the letter n, not a newline.
    EXPECT_EQ(unescape("\\n\\\\x"), "n\\x");
    EXPECT_EQ(unescape("end\\"), "end\\");
    EXPECT_EQ(unescape("\\"), "\\");
}

}  // namespace
}  // namespace tessera
