// The world-editor and NBT readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/content/registry.h"
#include "mods/handle_schematics/tests/files_fixture.h"

namespace tessera::handle_schematics::testing {
namespace {

TEST(WeditorHeader, VersionsInOrder) {
    struct Case {
        const char* text;
        std::optional<int> version;
    };
    const Case cases[] = {
        {"5:return {}", 5},
        {"4-x{}", std::nullopt},   // a header without ":" has no version
        {"x4:{}", 4},
        {"1 2 3 default:stone 0 0\n", 3},
        {"-1 +2 3 a 0 0", 3},
        {"return {{1},{2}}", 1},
        {"return {{1},{x=1,[\"meta\"]={3}}}", 2},
        {"return {{x=1, y=2, z=3}}", 4},
        {"\"q\" {1}", 4},  // a quote before the reference: not the flat format
        {"plain words", std::nullopt},
        {"1 2 3 {", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weditor_file::read_header(c.text).version, c.version) << c.text;
    const weditor_file::Header h = weditor_file::read_header("5,abc,def:return {}");
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.extra, (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(h.content, "return {}");
    EXPECT_FALSE(weditor_file::read_header("return {}").extra);
}

TEST(WeditorFile, ListLinesWithAndWithoutOrigin) {
    auto nodes = weditor_file::load_schematic("1 2 3 default:stone 0 4\nbad line\n");
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 1u);
    EXPECT_EQ((*nodes)[0].x, 1);
    EXPECT_FALSE((*nodes)[0].param1);
    EXPECT_EQ((*nodes)[0].param2, 4);
    nodes = weditor_file::load_schematic("1 2 3 default:stone 0 4\n", Pos{10, 0, 5});
    ASSERT_TRUE(nodes);
    EXPECT_EQ((*nodes)[0].x, 11);
    EXPECT_EQ((*nodes)[0].z, 8);
}

TEST(WeditorFile, RecordFromTheNodes) {
    WorldGame w;
    w.write("house.we", "1 2 3 default:stone 0 4\n-1 0 0 default:dirt 0 0\n"
                        "0 0 0 beds:bed_top 0 2\n");
    w.write("house.wem", "1 1 1 default:wood 0 0\n");
    std::optional<Binfo> r = w.hs().analyze_we_file(w.schems("house"));
    ASSERT_TRUE(r);  // .we before .wem
    EXPECT_EQ(r->nodenames,
              (std::vector<std::string>{"default:stone", "default:dirt", "beds:bed_top"}));
    EXPECT_EQ(r->size, (Pos{2, 3, 4}));
    EXPECT_EQ(r->cell(2, 3, 4), 1);
    EXPECT_EQ(r->param2[r->index(2, 3, 4)], 4);
    EXPECT_EQ(r->bed_list, (std::vector<BedEntry>{{1, 1, 1, 2, 3}}));
    r = w.hs().analyze_we_file(w.schems("house"), Pos{10, 0, 5});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cell(12, 3, 9), 1);
    // Later nodes win; metadata only when something is in it.
    w.write("meta.we",
            "5:return {{x=0,y=0,z=0,name=\"default:stone\"},"
            "{x=0,y=0,z=0,name=\"default:chest\",param2=3,meta={fields={},inventory={}}},"
            "{x=1,y=0,z=0,name=\"default:sign\",meta={fields={text=\"hi\"}}},"
            "{x=2,y=0,z=0,name=\"default:chest\",meta={inventory={main={\"\",\"default:dirt 3\"}}}},"
            "{x=3,y=0,z=0}}");
    r = w.hs().analyze_we_file(w.schems("meta"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size, (Pos{3, 1, 1}));
    EXPECT_EQ(r->cell(1, 1, 1), 2);
    EXPECT_EQ(r->param2[0], 3);
    ASSERT_EQ(r->metadata.size(), 2u);
    EXPECT_EQ(r->metadata[0], (MetaEntry{1, 0, 0, {{"text", "hi"}}, {}}));
    EXPECT_EQ(r->metadata[1], (MetaEntry{2, 0, 0, {}, {{"main", {"", "default:dirt 3"}}}}));
    // No nodes at all: an empty box.
    w.write("empty.we", "4:return {}");
    EXPECT_EQ(w.hs().analyze_we_file(w.schems("empty"))->size, (Pos{0, 0, 0}));
}

TEST(WeditorFile, NodeListIsItemsOneToTheFirstGap) {
    // The list is read by walking the table once: keys that are no item numbers are passed
    // over wherever they sort, and the list ends at the first missing number.
    struct Case {
        const char* text;
        std::vector<int64_t> xs;
    };
    const Case cases[] = {
        {"5:return {{x=1,y=0,z=0,name=\"a\"},{x=2,y=0,z=0,name=\"a\"}}", {1, 2}},
        {"5:return {[1]={x=1,y=0,z=0,name=\"a\"},[3]={x=3,y=0,z=0,name=\"a\"}}", {1}},
        {"5:return {[2]={x=2,y=0,z=0,name=\"a\"}}", {}},
        {"5:return {[true]={x=9,y=0,z=0,name=\"a\"},[0]={x=8,y=0,z=0,name=\"a\"},"
         "[0.5]={x=7,y=0,z=0,name=\"a\"},[1]={x=1,y=0,z=0,name=\"a\"},"
         "[1.5]={x=6,y=0,z=0,name=\"a\"},[2]={x=2,y=0,z=0,name=\"a\"},"
         "k={x=5,y=0,z=0,name=\"a\"}}",
         {1, 2}},
        // An item that is no node is left out without ending the list.
        {"5:return {{x=1,y=0,z=0,name=\"a\"},7,{y=0,z=0},{x=4,y=0,z=0,name=\"a\"}}", {1, 4}},
    };
    for (const Case& c : cases) {
        auto nodes = weditor_file::load_schematic(c.text);
        ASSERT_TRUE(nodes) << c.text;
        std::vector<int64_t> xs;
        for (const WeNode& n : *nodes) xs.push_back(n.x);
        EXPECT_EQ(xs, c.xs) << c.text;
    }
    // Fields are read whatever their order in the node's table.
    auto one = weditor_file::load_schematic(
        "5:return {{param2=7,z=3,name=\"default:stone\",param1=2,y=2,x=1}}");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].x, 1);
    EXPECT_EQ((*one)[0].y, 2);
    EXPECT_EQ((*one)[0].z, 3);
    EXPECT_EQ((*one)[0].name, "default:stone");
    EXPECT_EQ((*one)[0].param1, 2);
    EXPECT_EQ((*one)[0].param2, 7);
}

TEST(WeditorFile, FlatReferences) {
    // Version 1: the node list is table 1; each node holds its position and block tables.
    auto v1 = weditor_file::load_schematic(
        "return {{{2}}, {{3},{4}}, {x=1,y=2,z=3}, {name=\"default:stone\",param2=5}}");
    ASSERT_TRUE(v1);
    ASSERT_EQ(v1->size(), 1u);
    EXPECT_EQ((*v1)[0].name, "default:stone");
    EXPECT_EQ((*v1)[0].z, 3);
    // Version 2: meta, its inventory and its lists by reference; a reference outside the list
    // or a cycle drops only its node.
    auto v2 = weditor_file::load_schematic(
        "return {{{2},{6},{7}}, {x=0,y=0,z=0,name=\"a\",[\"meta\"]={3}}, "
        "{fields={5},inventory={4}}, {main={5}}, {t=\"x\"}, "
        "{x=1,y=0,z=0,name=\"b\",[\"meta\"]={99}}, {x=2,y=0,z=0,name=\"c\",[\"meta\"]={7}}}");
    ASSERT_TRUE(v2);
    ASSERT_EQ(v2->size(), 2u);
    EXPECT_EQ((*v2)[0].fields, (std::map<std::string, std::string>{{"t", "x"}}));
    EXPECT_TRUE((*v2)[0].inventory.count("main"));
    EXPECT_EQ((*v2)[1].name, "c");
}

TEST(WeditorFile, BadTextsYieldNothing) {
    WorldGame w;
    const std::pair<const char*, std::string> cases[] = {
        {"words", "no version here"},
        {"v9", "9:return {}"},
        {"code", "return {os.exit()}"},
        {"far", "return {{x=5000,y=0,z=0,name=\"a\"}}"},
        {"huge", "return {" + std::string((16u << 20) + 10, ' ') + "}"},
    };
    for (const auto& [base, text] : cases) {
        w.write(std::string(base) + ".we", text);
        EXPECT_FALSE(w.hs().analyze_we_file(w.schems(base))) << base;
    }
}

std::string nbt_file(unsigned W, unsigned H, unsigned L, const std::string& blocks,
                     const std::string& data, bool named_schematic = true) {
    const std::string inner = nbt_short("Width", W) + nbt_short("Height", H) +
                              nbt_short("Length", L) + nbt_bytes("Blocks", blocks) +
                              nbt_bytes("Data", data) +
                              nbt_compound("Entities", nbt_short("Width", 99));
    return nbt_compound(named_schematic ? "Schematic" : "Structure", inner);
}

TEST(NbtFile, MirroredAlongXAndConverted) {
    WorldGame w;
    // 2 x 1 x 2: index (y * L + z) * W + x.
    w.write("n.schematic", nbt_file(2, 1, 2, std::string("\x01\x00\x05\x12", 4),
                                    std::string("\x00\x00\x07\x06", 4)));
    std::optional<Binfo> r = w.hs().analyze_zq_schematic_file(w.schems("n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size, (Pos{2, 1, 2}));
    EXPECT_EQ(r->rotated, 90);
    auto name_at = [&](int x, int y, int z) {
        const uint16_t c = r->cell(x, y, z);
        return c ? r->nodenames[c - 1] : std::string();
    };
    EXPECT_EQ(name_at(1, 1, 1), "");  // file (1, 0, 0): id 0
    EXPECT_EQ(name_at(2, 1, 1), "default:stone");
    EXPECT_EQ(name_at(1, 1, 2), "moretrees:birch_leaves");  // id 18, data 6
    EXPECT_EQ(name_at(2, 1, 2), "default:wood");            // id 5, data 7
    EXPECT_NE(std::find(r->nodenames.begin(), r->nodenames.end(), "air"), r->nodenames.end());
}

// The cell-by-cell walk in the listing order (y, then x, then z), one conversion per cell:
// what the reader's level-at-a-time fill must give, names and beds in the same order.
Binfo nbt_walked_cell_by_cell(const HandleSchematics& hs, Pos size, const std::string& blocks,
                              const std::string& data) {
    Binfo r;
    r.resize(size);
    std::map<std::string, int> index_of;
    for (int y = 1; y <= size.y; ++y)
        for (int x = 1; x <= size.x; ++x)
            for (int z = 1; z <= size.z; ++z) {
                const size_t f = (static_cast<size_t>(y - 1) * size.z + (z - 1)) * size.x +
                                 (size.x - x);
                const BlockConversion c = HandleSchematics::findZQ2QLConversion(
                    static_cast<uint8_t>(blocks[f]), static_cast<uint8_t>(data[f]));
                if (!index_of.count(c.name)) {
                    r.nodenames.push_back(c.name);
                    index_of[c.name] = static_cast<int>(r.nodenames.size());
                }
                if (hs.bed_node_names.count(c.name)) {
                    ++r.bed_count;
                    r.bed_list.push_back({x, y, z, c.param2,
                                          static_cast<int>(hs.registry().id_of(c.name))});
                }
                if (c.name != "air")
                    r.set_cell(x, y, z, static_cast<uint16_t>(index_of[c.name]), c.param2);
            }
    return r;
}

TEST(NbtFile, LevelFillMatchesTheCellByCellWalk) {
    WorldGame w;
    // Beds do not come out of the conversion rows: two converted names stand in for them.
    w.hs().bed_node_names.insert("default:cobble");
    w.hs().bed_node_names.insert("moretrees:birch_leaves");
    // Boxes of unequal sides; upper levels bring pairs the lower ones lack (new names late, and
    // several on one level in an order the memory order would not give).
    int beds = 0;
    for (const Pos size : {Pos{7, 5, 3}, Pos{1, 4, 9}, Pos{13, 2, 1}, Pos{16, 16, 16},
                           Pos{37, 3, 5}, Pos{64, 2, 3}}) {
        const size_t n = static_cast<size_t>(size.x) * size.y * size.z;
        std::string blocks(n, '\0'), data(n, '\0');
        std::mt19937 rng(static_cast<uint32_t>(n));
        for (size_t k = 0; k < n; ++k) {
            const size_t level = k / (static_cast<size_t>(size.x) * size.z);
            const int spread = static_cast<int>(4 + 12 * level);
            // Ids 0 to `spread` - 1: the conversion rows below, ids without one above.
            blocks[k] = static_cast<char>(rng() % static_cast<uint32_t>(std::min(spread, 256)));
            data[k] = static_cast<char>(rng() % 16);
        }
        const std::string base = "lv" + std::to_string(n);
        w.write(base + ".schematic", nbt_file(static_cast<unsigned>(size.x),
                                              static_cast<unsigned>(size.y),
                                              static_cast<unsigned>(size.z), blocks, data));
        std::optional<Binfo> r = w.hs().analyze_zq_schematic_file(w.schems(base));
        ASSERT_TRUE(r) << base;
        const Binfo want = nbt_walked_cell_by_cell(w.hs(), size, blocks, data);
        EXPECT_EQ(r->nodenames, want.nodenames) << base;
        EXPECT_EQ(r->cells, want.cells) << base;
        EXPECT_EQ(r->param2, want.param2) << base;
        EXPECT_EQ(r->bed_count, want.bed_count) << base;
        EXPECT_EQ(r->bed_list, want.bed_list) << base;
        beds += want.bed_count;
    }
    EXPECT_GT(beds, 0);
}

// Rows of one pair are written at once: whole rows of air, a level of one pair but a cell,
// runs of every length across the row's blocks of sixteen, one pair in its data values' runs.
TEST(NbtFile, RunsOfOnePairMatchTheCellByCellWalk) {
    WorldGame w;
    w.hs().bed_node_names.insert("default:cobble");
    const Pos size{48, 5, 6};
    const size_t W = 48, level = W * 6, n = level * 5;
    std::string blocks(n, '\0'), data(n, '\0');
    std::mt19937 rng(11);
    for (size_t k = level; k < 2 * level; ++k) blocks[k] = 5, data[k] = 2;
    blocks[level + 77] = 4;  // a bed among them
    for (size_t k = 2 * level; k < 4 * level;) {
        const char id = static_cast<char>(rng() % 20), value = static_cast<char>(rng() % 16);
        for (size_t run = 1 + rng() % 40; run > 0 && k < 4 * level; --run, ++k)
            blocks[k] = id, data[k] = value;
    }
    for (size_t k = 4 * level; k < n; ++k) {
        blocks[k] = 17;
        data[k] = static_cast<char>(k / 19 % 4);
    }
    w.write("runs.schematic", nbt_file(48, 5, 6, blocks, data));
    std::optional<Binfo> r = w.hs().analyze_zq_schematic_file(w.schems("runs"));
    ASSERT_TRUE(r);
    const Binfo want = nbt_walked_cell_by_cell(w.hs(), size, blocks, data);
    EXPECT_EQ(r->nodenames, want.nodenames);
    EXPECT_EQ(r->cells, want.cells);
    EXPECT_EQ(r->param2, want.param2);
    EXPECT_EQ(r->bed_count, want.bed_count);
    EXPECT_EQ(r->bed_list, want.bed_list);
    EXPECT_GT(want.bed_count, 1);
}

// Data values of 16 and above, and more names than the fast table's cells can hold, go the
// slow way and must still give the cell-by-cell walk's record.
TEST(NbtFile, WideDataValuesAndManyNamesMatchTheCellByCellWalk) {
    WorldGame w;
    w.hs().bed_node_names.insert("default:cobble");
    struct Case {
        const char* base;
        Pos size;
        std::function<void(size_t k, size_t x, size_t level, char& id, char& value)> cell;
    };
    const Case cases[] = {
        // Runs of sixteen cells of one id whose data values differ by 16 only (3 and 19): the
        // same key once the data value's low bits are taken, on a level whose pairs are all
        // known already.
        {"run19", {48, 2, 3}, [](size_t k, size_t, size_t, char& id, char& value) {
             id = 5;
             value = k % 144 == 37 ? 19 : 3;
         }},
        // Values up to 255 on rows that select by them (5, 6, 12, 17, 18), on ids without a
        // row, and beside small ones on the same level; a bed among them.
        {"wide", {37, 4, 5}, [](size_t k, size_t, size_t level, char& id, char& value) {
             static const int IDS[] = {0, 4, 5, 6, 12, 17, 18, 19, 35, 200};
             id = static_cast<char>(IDS[(k * 7 + level) % 10]);
             value = static_cast<char>(level % 2 ? (k * 53) % 256 : k % 16);
         }},
        // 33,856 pairs on the first level, each a name of its own, then pairs with small data
        // values whose names come after the 32,768th.
        {"names", {184, 2, 184}, [](size_t k, size_t, size_t level, char& id, char& value) {
             const size_t at = k % (184 * 184);
             id = static_cast<char>(level == 0 ? 19 + at / 256 : 152 + at % 104);
             value = static_cast<char>(level == 0 ? at % 256 : at / 104 % 16);
         }},
    };
    for (const Case& c : cases) {
        const size_t W = static_cast<size_t>(c.size.x), L = static_cast<size_t>(c.size.z);
        const size_t n = W * static_cast<size_t>(c.size.y) * L;
        std::string blocks(n, '\0'), data(n, '\0');
        for (size_t k = 0; k < n; ++k) c.cell(k, k % W, k / (W * L), blocks[k], data[k]);
        w.write(std::string(c.base) + ".schematic",
                nbt_file(static_cast<unsigned>(c.size.x), static_cast<unsigned>(c.size.y),
                         static_cast<unsigned>(c.size.z), blocks, data));
        std::optional<Binfo> r = w.hs().analyze_zq_schematic_file(w.schems(c.base));
        ASSERT_TRUE(r) << c.base;
        const Binfo want = nbt_walked_cell_by_cell(w.hs(), c.size, blocks, data);
        EXPECT_EQ(r->nodenames, want.nodenames) << c.base;
        EXPECT_EQ(r->cells, want.cells) << c.base;
        EXPECT_EQ(r->param2, want.param2) << c.base;
        EXPECT_EQ(r->bed_count, want.bed_count) << c.base;
        EXPECT_EQ(r->bed_list, want.bed_list) << c.base;
    }
}

TEST(NbtFile, Conversions) {
    struct Case {
        int id, data;
        BlockConversion out;
    };
    const Case cases[] = {
        {0, 9, {"air", 0}},
        {1, 3, {"default:stone", 0}},
        {5, 7, {"default:wood", 0}},
        {5, 2, {"moretrees:birch_planks", 0}},
        {12, 1, {"default:desert_sand", 0}},
        {17, 3, {"default:jungletree", 0}},
        {18, 6, {"moretrees:birch_leaves", 0}},
        {18, 15, {"default:jungleleaves", 0}},
        {19, 3, {"zqland:19_3", 0}},
        {200, 0, {"zqland:200_0", 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandleSchematics::findZQ2QLConversion(c.id, c.data), c.out) << c.id;
}

TEST(NbtFile, BadStreams) {
    WorldGame w;
    const std::string blocks(4, '\x01');
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += nbt_head(10, "c");
    std::string list0 = nbt_head(9, "l") + std::string(1, '\0');
    put32(list0, 3);
    std::string big_count = nbt_head(7, "Blocks");
    put32(big_count, 0xFFFFFFFFu);
    const std::pair<const char*, std::string> cases[] = {
        {"sizes", nbt_file(2, 2, 2, blocks, blocks)},
        {"layout", nbt_file(2, 1, 2, blocks, blocks, false)},
        {"cut", nbt_file(2, 1, 2, blocks, blocks).substr(0, 30)},
        {"deep", deep},
        {"list0", nbt_compound("Schematic", list0)},
        {"count", nbt_compound("Schematic", big_count)},
        {"kind12", nbt_compound("Schematic", nbt_head(12, "x"))},
        {"gzip", std::string("\x1f\x8b\x08\x00", 4)},
    };
    for (const auto& [base, bytes] : cases) {
        w.write(std::string(base) + ".schematic", bytes);
        const std::string name = w.schems(base);
        EXPECT_FALSE(w.hs().analyze_zq_schematic_file(name)) << base;
        EXPECT_TRUE(w.game().logged("[analyze_zq_schematic_file] ERROR: Failed to analyze " +
                                    name + ".schematic"))
            << base;
    }
    EXPECT_FALSE(w.hs().analyze_zq_schematic_file(w.schems("missing")));
    EXPECT_FALSE(w.game().logged("missing.schematic"));
}

}  // namespace
}  // namespace tessera::handle_schematics::testing
