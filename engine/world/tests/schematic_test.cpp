/*
 * Tests the schematic file format and the placing, turning and copying of schematics in a world.
 * Small helpers build file bytes by hand, so the encoder and decoder are compared with an
 * independent layout and not just with each other. The world tests share a fixture that registers
 * plain and oriented nodes, loads a flat patch of sections and counts construct callbacks and
 * change notices. Random choices are either seeded or scripted, which keeps each result exact.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/registry.h"
#include "engine/core/compress.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/schematic.h"
#include "engine/world/schematic_format.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// --- file bytes by hand --------------------------------------------------------------------

void put16(std::string& out, unsigned v) {
    // High byte first; bits above the low 16 are dropped.
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

std::string header(unsigned version, unsigned x, unsigned y, unsigned z) {
    std::string out = "QDFX";
    put16(out, version);
    put16(out, x);
    put16(out, y);
    put16(out, z);
    // From version 3 on, one probability byte per level follows the size. The fixed part before it
    // takes 4 + 2 + 6 = 12 bytes, an offset the tests below rely on.
    if (version >= 3) out.append(y, '\xFF');
    return out;
}

std::string name_table(const std::vector<std::string>& names) {
    std::string out;
    // The count comes first, then each name as a length and its bytes, with no terminator.
    put16(out, static_cast<unsigned>(names.size()));
    for (const auto& n : names) {
        put16(out, static_cast<unsigned>(n.size()));
        out += n;
    }
    return out;
}

// Inflated body: indices, probabilities, orientation bytes.
std::string body(const std::vector<unsigned>& ids, uint8_t prob = 0xFF, uint8_t param2 = 0) {
    // The three parts are separate runs, not interleaved per cell, and take 4 bytes per cell in
    // total. Two cells of index 0 with probability 0x7F and orientation 5 give 00 00 00 00 7F 7F
    // 05 05.
    std::string out;
    for (unsigned id : ids) put16(out, id);
    out.append(ids.size(), static_cast<char>(prob));
    out.append(ids.size(), static_cast<char>(param2));
    return out;
}

TEST(SchematicFormat, ByteLayoutOfTheHeader) {
    Schematic s = Schematic::filled({2, 3, 4}, "air");
    // Adds a name that no cell uses; it must still be written to the name table.
    s.name_index("test:stone");
    s.yslice_prob = {0xFF, 0x40, 0x7F};
    std::string bytes = encode_schematic(s);
    std::string expected_head = header(3, 2, 3, 4);
    // Level y has its byte at 12 + y, right after the fixed part. Level 0 keeps the 0xFF that
    // header() wrote.
    expected_head[12 + 1] = 0x40;
    expected_head[12 + 2] = 0x7F;
    expected_head += name_table({"air", "test:stone"});
    ASSERT_GT(bytes.size(), expected_head.size());
    EXPECT_EQ(bytes.substr(0, expected_head.size()), expected_head);
    // The 24 cells inflate to 96 bytes, well under the cap of 1000.
    auto inflated = zlib_decompress(bytes.substr(expected_head.size()), 1000);
    ASSERT_TRUE(inflated);
    // filled() gives cells probability 0x7F, not the 0xFF that body() uses by default, so it is
    // passed here.
    EXPECT_EQ(*inflated, body(std::vector<unsigned>(24, 0), 0x7F, 0));
}

TEST(SchematicFormat, RoundTripWithManyNames) {
    Schematic s = Schematic::filled({7, 5, 9}, "air");
    // "air" already holds index 0, so starting at 1 makes exactly 300 names, indices 0 to 299.
    // That is more than one byte can number.
    for (int i = 1; i < 300; ++i) s.name_index("test:n" + std::to_string(i));
    PcgRandom rng(7);
    for (size_t k = 0; k < s.volume(); ++k) {
        s.ids[k] = static_cast<uint16_t>(rng.next(0, 299));
        s.probs[k] = static_cast<uint8_t>(rng.next(0, 255));
        s.param2[k] = static_cast<uint8_t>(rng.next(0, 255));
    }
    // Fixed values in the first two cells make both index bytes matter and give the byte check
    // below something known to look for.
    s.ids[0] = 256;
    s.ids[1] = 257;
    for (auto& p : s.yslice_prob) p = static_cast<uint8_t>(rng.next(0, 255));

    std::string error;
    auto back = decode_schematic(encode_schematic(s), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, s);
    // The 2-byte indices of names 257 and 258 (0-based 256, 257).
    auto inflated = zlib_decompress(encode_schematic(s).substr(4 + 2 + 6 + 5 + name_table(s.names).size()), 1 << 20);
    ASSERT_TRUE(inflated);
    // The explicit length of 4 is needed because the literal contains a zero byte, which would
    // otherwise end the string early.
    EXPECT_EQ(inflated->substr(0, 4), std::string("\x01\x00\x01\x01", 4));
}

TEST(SchematicFormat, OlderAndNewerVersions) {
    // Version 2 has no level probabilities in the file, so the decoder has to fill them in, one
    // 0xFF per level.
    std::string v2 = header(2, 1, 2, 1) + name_table({"air"}) + zlib_compress(body({0, 0}, 0x7F, 5));
    auto s = decode_schematic(v2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->yslice_prob, (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(s->param2, (std::vector<uint8_t>{5, 5}));

    // A higher version number is read with the version 3 layout instead of being refused.
    std::string v4 = header(4, 1, 2, 1) + name_table({"air"}) + zlib_compress(body({0, 0}));
    ASSERT_TRUE(decode_schematic(v4));
}

TEST(SchematicFormat, EncodeRefusesAnInconsistentStruct) {
    Schematic s = Schematic::filled({2, 2, 2});
    // Leaves 7 indices for 8 cells.
    s.ids.pop_back();
    EXPECT_THROW(encode_schematic(s), std::invalid_argument);
    s = Schematic::filled({2, 2, 2});
    s.ids[3] = 1;  // past the one-name table
    EXPECT_THROW(encode_schematic(s), std::invalid_argument);
    s = Schematic::filled({2, 2, 2});
    // Three level probabilities for a height of 2.
    s.yslice_prob.push_back(0);
    EXPECT_THROW(encode_schematic(s), std::invalid_argument);
}

// --- a world to place into -----------------------------------------------------------------

class SchematicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These plain nodes count their construct callbacks, which lets a test prove that
        // placement does not run them.
        for (const char* name : {"test:a", "test:b", "test:c", "test:d", "test:e", "test:f", "test:stone"}) {
            NodeDef d;
            d.name = name;
            d.on_construct = [this](Pos) { ++constructs; };
            reg.register_node(d);
        }
        NodeDef wood;
        wood.name = "test:wood";
        // The three oriented nodes use different meanings of param2, so each takes its own path
        // when a schematic is turned.
        wood.paramtype2 = "facedir";
        reg.register_node(wood);
        NodeDef torch;
        torch.name = "test:torch";
        torch.paramtype = "light";
        torch.paramtype2 = "wallmounted";
        torch.light_source = 13;
        reg.register_node(torch);
        NodeDef post;
        post.name = "test:post";
        post.paramtype2 = "4dir";
        reg.register_node(post);

        // Loads three by three sections, one section high. Nodes at y 16 are therefore not loaded,
        // which the copying test makes use of.
        for (int sx = -1; sx <= 1; ++sx)
            for (int sz = -1; sz <= 1; ++sz) world.ensure_section({sx, 0, sz});
        world.add_change_observer([this](Pos, MapNode, MapNode) { ++notices; });
    }

    std::string name_at(Pos p) { return world.get_node(p).name; }

    // A 2 x 1 x 3 schematic naming each cell after its place: (x, z) holds a..f at x + 2z.
    Schematic asymmetric() {
        Schematic s = Schematic::filled({2, 1, 3}, "test:a");
        // The names get indices 1 to 5 in this order, after "test:a" at 0. The cell at x 1, z 2
        // thus gets 1 + 2 * 2 = 5, "test:f". With six different cells, a mirrored or wrongly
        // directed turn cannot pass unnoticed.
        for (const char* n : {"test:b", "test:c", "test:d", "test:e", "test:f"}) s.name_index(n);
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 2; ++x) s.ids[s.index(x, 0, z)] = static_cast<uint16_t>(x + 2 * z);
        return s;
    }

    // Declared before the world, which is constructed from both.
    Registry reg;
    Logger log;
    World world{reg, log};
    int constructs = 0;
    int notices = 0;
};

TEST_F(SchematicTest, QuarterTurnsLandWhereExpected) {
    const std::string names[] = {"test:a", "test:b", "test:c", "test:d", "test:e", "test:f"};
    struct Case {
        Rotation rotation;
        Pos extent;
        // World offset of source cell (x, z) from the placement corner.
        Pos (*to)(int x, int z);
    } cases[] = {
        {Rotation::R0, {2, 1, 3}, [](int x, int z) { return Pos{x, 0, z}; }},
        {Rotation::R90, {3, 1, 2}, [](int x, int z) { return Pos{z, 0, 1 - x}; }},
        {Rotation::R180, {2, 1, 3}, [](int x, int z) { return Pos{1 - x, 0, 2 - z}; }},
        {Rotation::R270, {3, 1, 2}, [](int x, int z) { return Pos{2 - z, 0, x}; }},
    };
    Pos corner{0, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rotation));
        // Clears what the previous rotation placed. Without this, the node that R0 leaves at z 2
        // would fail the check that R90 stays within two cells along z.
        for (int x = -1; x <= 4; ++x)
            for (int z = -1; z <= 4; ++z) world.remove_node({x, 1, z});
        place_schematic(world, corner, asymmetric(), c.rotation, nullptr);
        // For R90, source cell (1, 0) goes to offset (0, 0), so "test:b" lands on the corner, and
        // "test:a" lands one step along +Z from it.
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(name_at(corner + c.to(x, z)), names[x + 2 * z]) << x << "," << z;
        // Nothing outside the turned box.
        EXPECT_EQ(name_at(corner + Pos{c.extent.x, 0, 0}), "air");
        // Turned or not, the box grows from the same corner towards +X and +Z, so the first cell
        // past each extent must still be air.
        EXPECT_EQ(name_at(corner + Pos{0, 0, c.extent.z}), "air");
    }
    // A quarter turn takes the schematic's +Z to +X: b (x 1, z 0) to d (x 1, z 1) is one step +X.
    EXPECT_EQ(cases[1].to(1, 1) - cases[1].to(1, 0), (Pos{1, 0, 0}));
    // Placement is raw: no construct callbacks.
    EXPECT_EQ(constructs, 0);
}

TEST_F(SchematicTest, OrientationBytesTurnWithTheCells) {
    Schematic s = Schematic::filled({1, 1, 3}, "test:wood");
    s.param2 = {0, 4, 33};  // facing 0 (+Z), facing 4 (top +Z), colour 32 + facing 1
    place_schematic(world, {0, 1, 0}, s, Rotation::R90, nullptr);
    // Cells (0,0,z) go to (z, 0, 0).
    EXPECT_EQ(world.get_raw({0, 1, 0}).param2, 1);  // front +X
    // Top +Z becomes top +X (axis group 3); the front, straight down, stays.
    EXPECT_EQ(world.get_raw({1, 1, 0}).param2 / 4, 3);
    // Dividing by 4 gives the axis the top points along, and the remainder gives the spin about
    // it. A turn can change both, so the front is checked as a direction and not as a number.
    EXPECT_EQ(facedir_to_dir(world.get_raw({1, 1, 0}).param2), (Pos{0, -1, 0}));
    // The colour bits stay as they were while the facing below them moves from 1 to 2.
    EXPECT_EQ(world.get_raw({2, 1, 0}).param2, 32 + 2);

    Schematic t = Schematic::filled({1, 1, 1}, "test:torch");
    t.param2 = {2};  // on the +X wall
    place_schematic(world, {5, 1, 5}, t, Rotation::R90, nullptr);
    // The +X wall turns to the -Z wall, in keeping with +Z turning to +X.
    EXPECT_EQ(wallmounted_to_dir(world.get_raw({5, 1, 5}).param2), (Pos{0, 0, -1}));
}

TEST_F(SchematicTest, FourQuarterTurnsAreTheIdentity) {
    const NodeDef& wood = *reg.find_node("test:wood");
    const NodeDef& torch = *reg.find_node("test:torch");
    const NodeDef& post = *reg.find_node("test:post");
    // Runs through all 256 bytes, including those that name no valid direction, since a turn must
    // not lose any bits of them. One turn followed by three more must also cancel out.
    for (int p2 = 0; p2 < 256; ++p2) {
        for (const NodeDef* d : {&wood, &torch, &post}) {
            uint8_t v = static_cast<uint8_t>(p2);
            for (int i = 0; i < 4; ++i) v = rotate_param2(*d, v, 1);
            EXPECT_EQ(v, p2) << d->name;
            EXPECT_EQ(rotate_param2(*d, rotate_param2(*d, static_cast<uint8_t>(p2), 1), 3), p2);
        }
        // A turn keeps the top of a facing on its axis when that axis is vertical.
        if (p2 < 24 && (p2 / 4 == 0 || p2 / 4 == 5)) {
            EXPECT_EQ(rotate_param2(wood, static_cast<uint8_t>(p2), 1) / 4, p2 / 4);
        }
    }

    // A box of mixed, oriented cells placed with four successive quarter turns comes back
    // exactly, through create_schematic each time.
    PcgRandom rng(3);
    const char* kinds[] = {"air", "test:a", "test:b", "test:wood", "test:torch", "test:post"};
    for (int x = 0; x < 3; ++x)
        for (int y = 1; y <= 2; ++y)
            for (int z = 0; z < 5; ++z) {
                int k = rng.next(0, 5);
                // Oriented kinds get a param2 within their own range: 24 facings, 6 wall
                // directions or 4 horizontal ones. Plain kinds get 0.
                int p2 = k == 3 ? rng.next(0, 23) : k == 4 ? rng.next(0, 5) : k == 5 ? rng.next(0, 3) : 0;
                world.set_raw({x, y, z}, *world.to_map_node(Node{kinds[k], 0, static_cast<uint8_t>(p2)}));
            }
    const Schematic original = create_schematic(world, {0, 1, 0}, {2, 2, 4});
    Schematic s = original;
    for (int i = 0; i < 4; ++i) {
        Pos at{-10, 4, -10};
        // Each turn swaps the 3 and 5 cell sides, so the box is worked out anew from the current
        // schematic before it is placed and copied back.
        PlacementBox box = schematic_box(at, s, Rotation::R90, {});
        // Successive boxes overlap at the same corner. Copied cells have probability 0xFF, so even
        // their air overwrites what the last turn left there.
        place_schematic(world, at, s, Rotation::R90, nullptr);
        s = create_schematic(world, box.minp, box.maxp);
    }
    EXPECT_EQ(s, original);
}

TEST_F(SchematicTest, CentringFlagsUseTheTurnedSize) {
    Schematic s = Schematic::filled({3, 3, 5}, "test:a");
    struct Case {
        Rotation rotation;
        std::string flags;
        Pos minp;
    } cases[] = {
        {Rotation::R0, "", {10, 5, 10}},
        {Rotation::R0, "place_center_x", {9, 5, 10}},
        {Rotation::R0, "place_center_x,place_center_z", {9, 5, 8}},
        {Rotation::R0, "place_center_x, place_center_y, place_center_z", {9, 4, 8}},
        {Rotation::R90, "place_center_x,place_center_z", {8, 5, 9}},
        {Rotation::R270, "place_center_z", {10, 5, 9}},
    };
    for (const Case& c : cases) {
        // Centring moves the corner back by half of the size less one, taken after the turn. At
        // R90 the x size is 5, so x goes from 10 to 10 - 2 = 8, while z, now 3 cells, goes from 10
        // to 9. Spaces after the commas in the flags are accepted.
        PlacementBox box = schematic_box({10, 5, 10}, s, c.rotation, parse_place_flags(c.flags));
        EXPECT_EQ(box.minp, c.minp) << c.flags;
        bool swapped = c.rotation == Rotation::R90 || c.rotation == Rotation::R270;
        // Both corners are inside the box, so a side of 3 cells gives a difference of 2.
        EXPECT_EQ(box.maxp - box.minp, (swapped ? Pos{4, 2, 2} : Pos{2, 2, 4})) << c.flags;
    }
    // And placement uses that box.
    place_schematic(world, {10, 5, 10}, s, Rotation::R90, nullptr, {}, false, "place_center_x,place_center_z");
    // The box spans x 8 to 12, y 5 to 7 and z 9 to 11. The first two checks are its opposite
    // corners, the last two the cells just outside it along x.
    EXPECT_EQ(name_at({8, 5, 9}), "test:a");
    EXPECT_EQ(name_at({12, 7, 11}), "test:a");
    EXPECT_EQ(name_at({7, 5, 9}), "air");
    EXPECT_EQ(name_at({13, 5, 9}), "air");
}

TEST_F(SchematicTest, ProbabilitiesForceAndIgnore) {
    // Row of cells along x at y 1; stone under the odd ones beforehand.
    Schematic s = Schematic::filled({8, 2, 1}, "test:a");
    uint16_t ignore = s.name_index("ignore");
    uint16_t unknown = s.name_index("test:not_registered");
    // The low seven bits are the chance, with 0x7F meaning certain, and the top bit forces the
    // cell over an existing node. Cells 2 and 3 both face stone: 0x7F leaves it, while 0xFF
    // replaces it.
    const uint8_t probs[8] = {0x00, 0x7F, 0x7F, 0xFF, 0x40, 0x40, 0x7F, 0xFF};
    for (int x = 0; x < 8; ++x) s.probs[s.index(x, 0, 0)] = probs[x];
    s.ids[s.index(6, 0, 0)] = ignore;
    s.ids[s.index(7, 0, 0)] = unknown;
    s.yslice_prob = {0x7F, 0x00};  // the upper level is never placed
    for (int x = 0; x < 8; ++x) world.set_node({x, 1, 0}, Node{x == 2 || x == 3 || x == 6 ? "test:stone" : "air"});

    // Draws in order for cells 4 and 5: 64 passes a chance of 64, 65 does not.
    SequenceRandom rng{64, 65};
    place_schematic(world, {0, 1, 0}, s, Rotation::R0, &rng);
    const char* expected[8] = {"air",       "test:a",     "test:stone", "test:a",
                               "test:a",    "air",        "test:stone", "air"};
    // Cell 6 keeps its stone because "ignore" is not placed, and cell 7 stays air although forced,
    // because its name is not registered.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(name_at({x, 1, 0}), expected[x]) << x;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(name_at({x, 2, 0}), "air") << x;
    // Certain and impossible cells take no draw, nor do levels with such a probability. A change
    // here would shift the random sequence for every cell that follows.
    EXPECT_EQ(rng.calls(), 2u);

    // force_placement replaces the stone too.
    place_schematic(world, {0, 1, 0}, s, Rotation::R0, nullptr, {}, true);
    EXPECT_EQ(name_at({2, 1, 0}), "test:a");
    EXPECT_EQ(name_at({6, 1, 0}), "test:stone");  // "ignore" leaves it
}

TEST_F(SchematicTest, ReplacementsAndRandomTurn) {
    NameReplacements repl{{"test:a", "test:stone"}};
    // The first draw picks the rotation, and 1 selects R90.
    SequenceRandom rng{1};  // a quarter turn
    place_schematic(world, {0, 1, 0}, asymmetric(), Rotation::Random, &rng, repl);
    // Replacement goes by name, so the cell lands where R90 sends "test:a" but holds stone; names
    // not in the map, such as "test:b", are kept.
    EXPECT_EQ(name_at({0, 1, 1}), "test:stone");  // a, turned from (0, 0)
    EXPECT_EQ(name_at({0, 1, 0}), "test:b");
    // The cells are certain, so the turn accounts for the single draw.
    EXPECT_EQ(rng.calls(), 1u);
}

TEST_F(SchematicTest, MalformedFilesReportAnErrorAndPlaceNothing) {
    const std::string names = name_table({"air", "test:stone"});
    const std::string good = header(3, 2, 3, 4) + names + zlib_compress(body(std::vector<unsigned>(24, 1)));
    ASSERT_TRUE(decode_schematic(good));
    // The name table starts after the 12 fixed bytes and one probability byte for each of the 3
    // levels.
    const size_t names_at = 12 + 3;
    const size_t body_at = names_at + names.size();

    std::string bad_magic = good;
    bad_magic[3] = 'Y';
    std::string zero_names = header(3, 1, 1, 1);
    // The rest of this file is well formed, so the count of 0 is what must be refused.
    put16(zero_names, 0);
    zero_names += zlib_compress(body({0}));
    std::string many_names = header(3, 1, 1, 1);
    // The count promises 60000 names, but the data ends after a single one-letter name.
    put16(many_names, 60000);
    many_names += std::string("\x00\x01x", 3);
    // The cuts fall inside each part in file order. From names_at, the count takes 2 bytes and the
    // first length 2 more, so + 1 and + 3 split those numbers and + 5 leaves one letter of "air".
    struct Case {
        std::string what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the magic", good.substr(0, 3)},
        {"cut in the version", good.substr(0, 5)},
        {"cut in the width", good.substr(0, 7)},
        {"cut in the height", good.substr(0, 9)},
        {"cut in the depth", good.substr(0, 11)},
        {"cut in the level probabilities", good.substr(0, 13)},
        {"cut in the name count", good.substr(0, names_at + 1)},
        {"cut in a name length", good.substr(0, names_at + 3)},
        {"cut in a name", good.substr(0, names_at + 5)},
        {"no block data", good.substr(0, body_at)},
        {"cut in the block data", good.substr(0, good.size() - 3)},
        {"bad magic", bad_magic},
        {"version 0", header(0, 2, 3, 4) + names + zlib_compress(body(std::vector<unsigned>(24, 1)))},
        {"width 0", header(3, 0, 3, 4) + names},
        {"height 0", header(3, 2, 0, 4) + names},
        {"depth 0", header(3, 2, 3, 0) + names},
        {"width over the limit", header(3, 2049, 1, 1) + names},
        {"too many cells", header(3, 2048, 2048, 5)},
        {"name count 0", zero_names},
        {"name count past the end", many_names},
        {"inflates past its size", header(3, 1, 1, 1) + name_table({"air"}) + zlib_compress(std::string(1 << 20, '\0'))},
        {"inflates short", header(3, 1, 1, 1) + name_table({"air"}) + zlib_compress(std::string_view("\0\0\xFF", 3))},
        {"index past the names", header(3, 1, 1, 1) + name_table({"air"}) + zlib_compress(body({5}))},
        {"not a zlib stream", header(3, 1, 1, 1) + name_table({"air"}) + "garbage!"},
        {"data after the stream", good + "x"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decode_schematic(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Emptied so that the message checked next must come from the placing call.
        error.clear();
        // Placement is forced here, so even that must not let part of a bad file through.
        EXPECT_FALSE(place_schematic(world, {0, 1, 0}, c.bytes, Rotation::R0, nullptr, &error, {}, true)) << c.what;
        EXPECT_NE(error.find("compact schematic"), std::string::npos) << c.what << ": " << error;
    }
    // No change notice may have been sent by any of the attempts above.
    EXPECT_EQ(notices, 0);
    // The good file does place.
    std::string error;
    EXPECT_TRUE(place_schematic(world, {0, 1, 0}, good, Rotation::R0, nullptr, &error));
    // The 2 x 3 x 4 box starts at y 1, so this is its far corner.
    EXPECT_EQ(name_at({1, 3, 3}), "test:stone");
}

TEST_F(SchematicTest, CreateCopiesAnAreaWithItsProbabilities) {
    world.set_node({1, 1, 1}, Node{"test:a"});
    world.set_raw({2, 2, 1}, *world.to_map_node(Node{"test:wood", 0, 3}));
    // The area reaches one cell above the loaded sections.
    Schematic s = create_schematic(world, {3, 16, 2}, {1, 1, 1},
                                   {{{1, 1, 1}, 0x40}, {{50, 50, 50}, 0x00}}, {{0, 0x10}, {99, 0}});
    // The corners were passed with the higher one first; they are put in order before the size is
    // taken.
    EXPECT_EQ(s.size, (Pos{3, 16, 2}));
    // Names are listed in the order the cells are first met, so the table begins with the node in
    // the lowest corner.
    EXPECT_EQ(s.names, (std::vector<std::string>{"test:a", "air", "test:wood", "ignore"}));
    // Cell probabilities are keyed by world position, so {1, 1, 1} is the first cell of the area.
    // The entry at {50, 50, 50} lies outside and has no effect.
    EXPECT_EQ(s.probs[s.index(0, 0, 0)], 0x40);
    EXPECT_EQ(s.probs[s.index(1, 0, 0)], 0xFF);
    EXPECT_EQ(s.param2[s.index(1, 1, 0)], 3);
    // Level 15 is world y 16, which is not loaded, so its cells are recorded as "ignore" and not
    // as air.
    EXPECT_EQ(s.names[s.ids[s.index(0, 15, 0)]], "ignore");
    // Level probabilities are keyed from the bottom of the area, not by world y: key 0 is world y
    // 1. Key 99 is past the top and is dropped.
    EXPECT_EQ(s.yslice_prob[0], 0x10);
    EXPECT_EQ(s.yslice_prob[1], 0xFF);

    std::string file = create_schematic_file(world, {1, 1, 1}, {3, 15, 2});
    auto back = decode_schematic(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, create_schematic(world, {1, 1, 1}, {3, 15, 2}));

    // Placed elsewhere, the copy (forced by default) replaces what is there.
    world.set_node({11, 1, 11}, Node{"test:stone"});
    world.set_node({12, 1, 11}, Node{"test:stone"});
    ASSERT_TRUE(place_schematic(world, {11, 1, 11}, file, Rotation::R0, nullptr));
    EXPECT_EQ(name_at({11, 1, 11}), "test:a");
    EXPECT_EQ(name_at({12, 1, 11}), "air");
    // The copy moved by 10 along x and z, which brings the wood from {2, 2, 1} to here. Its param1
    // is taken from the world itself, so the comparison really tests the name and param2.
    EXPECT_EQ(world.get_node({12, 2, 11}), (Node{"test:wood", world.get_raw({12, 2, 11}).param1, 3}));

    // With both corners included, 0 to 2048 is 2049 cells, one more than the widest side allowed.
    EXPECT_THROW(create_schematic(world, {0, 0, 0}, {2048, 0, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace tessera
