/*
 * Checks the parser from both sides. One complete description is parsed, its cells are looked up
 * by position, and the result goes through the encoder and back; then a table of malformed texts
 * must each be refused with the expected message.
 */
#include "apps/schemgen/description.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(SchematicDescription, LayersRowsAndKeysMapToCells) {
    const char* text = R"(# a trunk with a crown
size 3 2 2
levels 127 100
key . air prob=0
key T default:tree force
key L default:leaves prob=126 param2=1   # comment after a key
layer
.T.
...
layer
LLL
L.L
)";
    std::string error;
    auto s = parse_schematic_description(text, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->size, (Pos{3, 2, 2}));
    EXPECT_EQ(s->yslice_prob, (std::vector<uint8_t>{127, 100}));
    // Names stand in the order of the key lines, with nothing left over from the fill the parser
    // starts with.
    EXPECT_EQ(s->names, (std::vector<std::string>{"air", "default:tree", "default:leaves"}));
    auto cell = [&](int x, int y, int z) { return s->index(x, y, z); };
    EXPECT_EQ(s->names[s->ids[cell(1, 0, 0)]], "default:tree");
    EXPECT_EQ(s->probs[cell(1, 0, 0)], SCHEMATIC_PROB_ALWAYS | SCHEMATIC_FORCE_PLACE);
    EXPECT_EQ(s->probs[cell(0, 0, 0)], 0);
    EXPECT_EQ(s->names[s->ids[cell(0, 1, 1)]], "default:leaves");
    EXPECT_EQ(s->probs[cell(0, 1, 1)], 126);
    EXPECT_EQ(s->param2[cell(0, 1, 1)], 1);
    // The dot in the middle of "L.L", the second row (z = 1) of the second layer (y = 1).
    EXPECT_EQ(s->names[s->ids[cell(1, 1, 1)]], "air");
    // What the description says survives the file format.
    auto back = decode_schematic(encode_schematic(*s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *s);
}

TEST(SchematicDescription, MalformedTextNamesTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "no size"},
        {"size 2 1 1\nkey a x\nlayer\naa\nlayer\naa\n", "line 5: more layers"},
        {"size 2 1 1\nkey a x\nlayer\na\n", "line 4: a row needs 2"},
        {"size 2 1 1\nkey a x\nlayer\nab\n", "no key for 'b'"},
        {"size 2 1 2\nkey a x\nlayer\naa\n", "do not fill"},
        {"size 0 1 1\n", "line 1: size needs"},
        {"size 1 1 1\nkey # x\n", "other than '#'"},
        {"size 1 1 1\nkey a x prob=200\n", "unknown key option 'prob=200'"},
        {"size 1 2 1\nlevels 1\n", "one probability per level"},
        {"size 1 1 1\nkey a x\nkey a y\n", "given twice"},
        {"aa\n", "unknown line"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_schematic_description(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
}  // namespace tessera
