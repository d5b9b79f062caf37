#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <random>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/compress.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"

namespace tessera {
namespace {

class CodecTest : public ::testing::Test {
protected:
    CodecTest() {
        for (const char* name : {"test:stone", "test:chest", "test:furnace"}) {
            NodeDef d;
            d.name = name;
            reg.register_node(d);
        }
    }

    // `count` kinds more, named PREFIX0, PREFIX1, ...; their ids.
    std::vector<ContentId> register_kinds(const std::string& prefix, int count) {
        std::vector<ContentId> ids;
        for (int k = 0; k < count; ++k) {
            NodeDef d;
            d.name = prefix + std::to_string(k);
            reg.register_node(d);
            ids.push_back(reg.id_of(d.name));
        }
        return ids;
    }

    // A section using every part of the format.
    MapSection full_section(Pos spos) {
        MapSection s(spos);
        const ContentId stone = *reg.find_id("test:stone");
        for (int i = 0; i < SECTION_VOLUME; i += 3) s.set(i, MapNode{stone, static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i % 24)});
        s.set(100, MapNode{*reg.find_id("test:chest"), 15, 3});
        NodeMeta& m = s.get_meta(100);
        m.set_string("owner", "ann");
        m.set_string("text", "two\nlines \"quoted\"");
        m.inventory().set_size("main", 4);
        m.inventory().set_width("main", 2);
        m.inventory().set_stack("main", 1, ItemStack("test:stone", 33));
        s.get_meta(101).set_string("only", "field");
        s.get_meta(102);  // empty: not stored
        s.set_timer(100, {10, 2.5});
        s.set_timer(4095, {0.25, 0});
        s.objects().push_back({"test:cart", {1.5, -2.25, 3}, "{speed=2}"});
        s.objects().push_back({"test:item", {0, 0, 0}, ""});
        s.set_timestamp(1234.5);
        return s;
    }

    // Builds a blob around a hand-made payload.
    static std::string blob_of(const std::string& payload) {
        return std::string(1, static_cast<char>(SECTION_FORMAT_VERSION)) + zlib_compress(payload);
    }
    std::string payload_of(const MapSection& s) {
        std::string blob = encode_section(s, reg);
        return *zlib_decompress(std::string_view(blob).substr(1), MAX_SECTION_BYTES);
    }

    Registry reg;
};

TEST_F(CodecTest, RoundTripIsEqual) {
    MapSection s = full_section({3, -2, 7});
    SectionDecodeResult r = decode_section(encode_section(s, reg), {3, -2, 7}, reg);
    ASSERT_TRUE(r) << r.error;
    s.prune_empty_meta();
    EXPECT_TRUE(r.section->same_content(s));
    EXPECT_FALSE(r.section->dirty());
    EXPECT_EQ(r.section->find_meta(100)->inventory().get_width("main"), 2u);
    EXPECT_EQ(r.section->find_meta(100)->get_string("text"), "two\nlines \"quoted\"");
    EXPECT_EQ(r.section->find_meta(102), nullptr);
    // Encoding the decoded section gives the same bytes.
    EXPECT_EQ(encode_section(*r.section, reg), encode_section(s, reg));
}

// What the encoder wrote for full_section({3, -2, 7}) before it kept its tables between
// sections: stored worlds hold such bytes.
constexpr const char* EARLIER_FULL_SECTION_HEX =
        "01789ced9c4d4ac34000463f9baa6dfc2914dc87e2095a4110c4acbd4530230692496d466a114fe1853c82c7"
        "71a79926288858281415de14deb46f5ea7b34e43028572a67267952bad099464b3565cddd494b6ead7ff67e7"
        "0f9c01420821841042082184104208218410420821fc2dd6239076a4beb42f0dfc3fe9da967ad29e74e83375"
        "a55d29940ed6eb071bde9f9e9e9e9e9e9e9e9e9e9e9e9e9e9e7e55fff5f3503afaae5bdf071bde1f8fc7e3f1"
        "783c1e8fc7e3f178fccfbe538bd45f33f0170d54cead99d5eb4aacedd69333f76ee8e77919e699355534babd"
        "2b9d4947a7b5cdb3ca454592d9e8241a87a698ba45983953449fcf1b88269376a1a54d43b3bcf1c06f5fda7c"
        "e17ff63a3379ea8fd69ca619c7713377e3b741f3eee5a25d5a76fde5f9fc730c92996bf46b1b749e9bb917fb"
        "e8a19a1a939e8f1f3fbee10fa955e3f2297e07e155a8e0";

std::string from_hex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST_F(CodecTest, BytesOfTheEarlierEncoderDecodeEqualAndTheFormatIsUnchanged) {
    const std::string earlier = from_hex(EARLIER_FULL_SECTION_HEX);
    MapSection s = full_section({3, -2, 7});
    SectionDecodeResult r = decode_section(earlier, {3, -2, 7}, reg);
    ASSERT_TRUE(r) << r.error;
    s.prune_empty_meta();
    EXPECT_TRUE(r.section->same_content(s));
    // The same payload byte for byte; the deflated bytes too, with the zlib these were made by.
    const std::string earlier_payload =
        *zlib_decompress(std::string_view(earlier).substr(1), MAX_SECTION_BYTES);
    EXPECT_EQ(payload_of(s), earlier_payload);
    if (std::string_view(zlibVersion()) == "1.2.13") {
        EXPECT_EQ(encode_section(s, reg), earlier);
    }
}

// One encoder over sections of different kinds: what one section put in the id table must not
// show in the next one.
TEST_F(CodecTest, AReusedEncoderGivesEachSectionItsOwnTable) {
    const std::vector<ContentId> many = register_kinds("test:kind", 300);
    std::mt19937 rng(5);
    MapSection varied({1, 2, 3});
    for (int i = 0; i < SECTION_VOLUME; ++i)
        varied.set(i, MapNode{many[rng() % many.size()], static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    MapSection air({0, 0, 0});
    MapSection stone({4, 4, 4}, MapNode{*reg.find_id("test:stone"), 0, 0});
    stone.set(SECTION_VOLUME - 1, MapNode{many[299], 0, 0});

    SectionEncoder encoder;
    for (const MapSection* s : {&varied, &air, &stone, &varied, &stone}) {
        const std::string blob(encoder.encode(*s, reg));
        EXPECT_EQ(blob, encode_section(*s, reg));
        SectionDecodeResult r = decode_section(blob, s->pos(), reg);
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(r.section->same_content(*s));
    }
    // Air alone: a table of one name.
    EXPECT_EQ(static_cast<unsigned char>(payload_of(air)[0]), 1);
}

// What a save writes: the stride packing over sections shaped like generated land (layers at
// random heights, ores, light falling off under the surface, turned blocks) and over the
// extremes of one kind and of noise. Each must read back as the section, and as the very
// payload the zlib packing holds, so that either is the same stored format.
TEST_F(CodecTest, StridePackingReadsBackAsTheSameSectionAndPayload) {
    std::vector<ContentId> kinds = {CONTENT_AIR, *reg.find_id("test:stone"), *reg.find_id("test:chest"),
                                    *reg.find_id("test:furnace")};
    for (ContentId id : register_kinds("test:ground", 300)) kinds.push_back(id);
    std::mt19937 rng(11);
    auto land = [&](Pos spos, int kinds_used, int ore_in) {
        MapSection s(spos);
        // A gentle slope with a step here and there.
        int height[16][16];
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) height[z][x] = 6 + (x + z) / 6 + (rng() % 8 == 0);
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            const Pos p = MapSection::local_pos(i);
            const int below = height[p.z][p.x] - p.y;
            MapNode n;
            n.id = below > 0 ? kinds[1 + (below * kinds_used / 12) % kinds_used] : CONTENT_AIR;
            if (below > 2 && ore_in > 0 && rng() % ore_in == 0) n.id = kinds[4 + rng() % 300];
            n.param1 = static_cast<uint8_t>(below > 0 ? std::max(0, 15 + below * 3) & 15 : 15);
            n.param2 = static_cast<uint8_t>(below == 1 ? rng() % 4 : 0);
            s.set(i, n);
        }
        return s;
    };
    std::vector<MapSection> sections;
    for (int k = 0; k < 24; ++k) sections.push_back(land({k, 0, -k}, 1 + k % 4, k % 3 == 0 ? 0 : 40 / (k % 5 + 1)));
    sections.push_back(full_section({3, -2, 7}));
    sections.emplace_back(Pos{0, 1, 0});  // air
    sections.emplace_back(Pos{0, 2, 0}, MapNode{kinds[1], 0, 0});
    MapSection noise({0, 3, 0});
    for (int i = 0; i < SECTION_VOLUME; ++i)
        noise.set(i, MapNode{kinds[rng() % kinds.size()], static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    sections.push_back(std::move(noise));
    MapSection with_extras = land({9, 9, 9}, 2, 20);
    with_extras.get_meta(17).set_string("infotext", std::string(300, 'x') + "end");
    with_extras.set_timer(40, {5, 1.5});
    with_extras.objects().push_back({"test:item", {1, 2, 3}, std::string(600, 'y')});
    with_extras.set_timestamp(77);
    sections.push_back(std::move(with_extras));

    SectionEncoder strides(SectionPacking::Strides);
    SectionEncoder zlib(1);
    size_t stride_bytes = 0, zlib_bytes = 0;  // of the land
    for (size_t k = 0; k < sections.size(); ++k) {
        MapSection& s = sections[k];
        SCOPED_TRACE(pos_to_string(s.pos()));
        s.prune_empty_meta();
        const std::string blob(strides.encode(s, reg));
        const std::string reference(zlib.encode(s, reg));
        if (k < 24) {
            stride_bytes += blob.size();
            zlib_bytes += reference.size();
        }
        SectionDecodeResult r = decode_section(blob, s.pos(), reg);
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(r.section->same_content(s));
        EXPECT_EQ(blob[0], reference[0]);
        EXPECT_EQ(*zlib_decompress(std::string_view(blob).substr(1), MAX_SECTION_BYTES),
                  *zlib_decompress(std::string_view(reference).substr(1), MAX_SECTION_BYTES));
    }
    // Land packs to about what zlib's fastest level gives, not to the raw cells.
    EXPECT_LT(stride_bytes, zlib_bytes * 3 / 2);
}

// The section's own id table lists its kinds in the order they first appear, wherever a kind
// first shows up: after long runs of one kind, inside a stretch of mixed kinds, at its very
// first or last cell, or back after others.
TEST_F(CodecTest, TheIdTableListsKindsInTheOrderTheyFirstAppear) {
    const ContentId stone = *reg.find_id("test:stone"), chest = *reg.find_id("test:chest"),
                    furnace = *reg.find_id("test:furnace");
    struct Case {
        const char* what;
        std::vector<std::pair<int, ContentId>> cells;  // set in this order over air
    };
    const Case cases[] = {
        {"air only", {}},
        {"one cell at the start", {{0, stone}}},
        {"one cell at the end", {{SECTION_VOLUME - 1, chest}}},
        {"just after a long run", {{512, furnace}, {513, stone}}},
        {"the last of eight cells, then the first of the next", {{7, chest}, {8, furnace}, {4000, stone}}},
        {"mixed then a new kind among them", {{16, stone}, {17, chest}, {18, stone}, {19, furnace}, {21, chest}}},
        {"a later kind placed first in the section", {{3000, stone}, {2, furnace}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapSection s({0, 0, 0});
        for (const auto& [i, id] : c.cells) s.set(i, MapNode{id, 0, 0});
        std::vector<std::string> want;
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            const std::string name(reg.name_of(s.get(i).id));
            if (std::find(want.begin(), want.end(), name) == want.end()) want.push_back(name);
        }
        SectionEncoder strides(SectionPacking::Strides);
        const std::string blob(strides.encode(s, reg));
        const std::string payload = *zlib_decompress(std::string_view(blob).substr(1), MAX_SECTION_BYTES);
        std::vector<std::string> names;
        size_t at = 2;
        for (unsigned k = 0, count = static_cast<unsigned char>(payload[0]) | static_cast<unsigned char>(payload[1]) << 8;
             k < count; ++k) {
            const size_t len = static_cast<unsigned char>(payload[at]) | static_cast<unsigned char>(payload[at + 1]) << 8;
            names.push_back(payload.substr(at + 2, len));
            at += 2 + len;
        }
        EXPECT_EQ(names, want);
        SectionDecodeResult r = decode_section(blob, s.pos(), reg);
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(r.section->same_content(s));
        // The encoder forgets the section's table: once more, the same bytes.
        EXPECT_EQ(std::string(strides.encode(s, reg)), blob);
    }
}

TEST_F(CodecTest, NamesNotIdsAreStored) {
    MapSection s({0, 0, 0});
    s.fill(MapNode{*reg.find_id("test:furnace"), 0, 0});
    std::string blob = encode_section(s, reg);

    // A later run registers kinds in another order, renames the furnace through an alias,
    // and has lost the chest's package.
    Registry later;
    for (const char* name : {"test:oven", "test:stone"}) {
        NodeDef d;
        d.name = name;
        later.register_node(d);
    }
    later.register_alias("test:furnace", "test:oven");
    SectionDecodeResult r = decode_section(blob, {0, 0, 0}, later);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(later.name_of(r.section->get(0).id), "test:oven");

    MapSection c({0, 0, 0});
    c.set(5, MapNode{*reg.find_id("test:chest"), 0, 0});
    SectionDecodeResult rc = decode_section(encode_section(c, reg), {0, 0, 0}, later);
    ASSERT_TRUE(rc) << rc.error;
    const ContentId kept = rc.section->get(5).id;
    EXPECT_NE(kept, *later.find_id("test:stone"));
    // Saved again, the lost kind keeps its name.
    SectionDecodeResult back = decode_section(encode_section(*rc.section, later), {0, 0, 0}, reg);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(reg.name_of(back.section->get(5).id), "test:chest");
}

// Objects that carry a time of their own (one that walked into a section stored long before)
// are written in the format that keeps it; without one the earlier format is kept, which
// both readers take.
TEST_F(CodecTest, ObjectsStoredAtTimesOfTheirOwnKeepThem) {
    struct Case {
        const char* what;
        double first, second;  // stored times; the section's timestamp is 1234.5
        unsigned char version;
    };
    const Case cases[] = {
        {"no times of their own", TIMESTAMP_UNDEFINED, TIMESTAMP_UNDEFINED, SECTION_FORMAT_VERSION},
        {"the section's own time", 1234.5, TIMESTAMP_UNDEFINED, SECTION_FORMAT_VERSION},
        {"one earlier", 17.25, 1234.5, SECTION_FORMAT_VERSION_OBJECT_TIMES},
        {"both their own", 0, 1000, SECTION_FORMAT_VERSION_OBJECT_TIMES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapSection s = full_section({1, 2, 3});
        s.objects()[0].stored_time = c.first;
        s.objects()[1].stored_time = c.second;
        const std::string blob = encode_section(s, reg);
        EXPECT_EQ(static_cast<unsigned char>(blob[0]), c.version);
        SectionDecodeResult r = decode_section(blob, {1, 2, 3}, reg);
        ASSERT_TRUE(r) << r.error;
        if (c.version == SECTION_FORMAT_VERSION_OBJECT_TIMES) {
            EXPECT_EQ(r.section->objects(), s.objects());
            // Every cut of the longer records is refused too.
            for (size_t n = 0; n < blob.size(); n += 7)
                EXPECT_FALSE(decode_section(std::string_view(blob).substr(0, n), {1, 2, 3}, reg));
        } else {
            EXPECT_EQ(r.section->objects()[0].name, s.objects()[0].name);
            EXPECT_EQ(r.section->objects()[1].stored_time, TIMESTAMP_UNDEFINED);
        }
    }
    // A time that is not a number is refused.
    MapSection bad = full_section({0, 0, 0});
    bad.objects()[0].stored_time = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(decode_section(encode_section(bad, reg), {0, 0, 0}, reg));
}

TEST_F(CodecTest, EveryTruncationIsRejected) {
    const std::string blob = encode_section(full_section({0, 0, 0}), reg);
    for (size_t n = 0; n < blob.size(); ++n) {
        SectionDecodeResult r = decode_section(std::string_view(blob).substr(0, n), {0, 0, 0}, reg);
        EXPECT_FALSE(r) << "prefix " << n;
        EXPECT_FALSE(r.error.empty());
    }
    // Truncated payloads inside a sound zlib stream.
    const std::string payload = payload_of(full_section({0, 0, 0}));
    for (size_t n = 0; n < payload.size(); n += 97)
        EXPECT_FALSE(decode_section(blob_of(payload.substr(0, n)), {0, 0, 0}, reg)) << n;
    EXPECT_TRUE(decode_section(blob_of(payload), {0, 0, 0}, reg));
    EXPECT_FALSE(decode_section(blob_of(payload + "x"), {0, 0, 0}, reg));  // trailing bytes
}

TEST_F(CodecTest, WrongLengthsAndCountsAreRejected) {
    const std::string good = payload_of(full_section({0, 0, 0}));
    // Offsets of the fields to corrupt: after the name table and cells comes the metadata count.
    const uint16_t names = static_cast<uint8_t>(good[0]) | (static_cast<uint8_t>(good[1]) << 8);
    size_t at = 2;
    for (uint16_t k = 0; k < names; ++k)
        at += 2 + (static_cast<uint8_t>(good[at]) | (static_cast<uint8_t>(good[at + 1]) << 8));
    const size_t cells_at = at;
    const size_t meta_count_at = at + SECTION_VOLUME * 4;

    auto patched = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::string p = good;
        size_t i = offset;
        for (uint8_t b : bytes) p[i++] = static_cast<char>(b);
        return p;
    };
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"no names", patched(0, {0, 0})},
        {"too many names", patched(0, {0xff, 0xff})},
        {"name longer than data", patched(2, {0xff, 0xff})},
        {"cell id past table", patched(cells_at, {0xff, 0x00})},
        {"huge metadata count", patched(meta_count_at, {0xff, 0xff, 0xff, 0x7f})},
        {"metadata cell out of range", patched(meta_count_at + 4, {0x00, 0x10})},
        {"huge field count", patched(meta_count_at + 6, {0xff, 0xff, 0xff, 0xff})},
        {"field key longer than data", patched(meta_count_at + 10, {0xff, 0xff, 0xff, 0x0f})},
    };
    for (const Case& c : cases) {
        SectionDecodeResult r = decode_section(blob_of(c.payload), {0, 0, 0}, reg);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(r.error.find("Bad section data"), std::string::npos) << c.what;
    }
}

TEST_F(CodecTest, BadTimersObjectsAndDuplicatesAreRejected) {
    auto rejects = [&](MapSection s, const char* what) {
        EXPECT_FALSE(decode_section(encode_section(s, reg), {0, 0, 0}, reg)) << what;
    };
    MapSection nan_timer({0, 0, 0});
    nan_timer.set_timer(1, {std::numeric_limits<double>::quiet_NaN(), 0});
    rejects(std::move(nan_timer), "NaN timeout");
    MapSection zero_timer({0, 0, 0});
    zero_timer.set_timer(1, {0, 0});
    rejects(std::move(zero_timer), "zero timeout");
    MapSection bad_obj({0, 0, 0});
    bad_obj.objects().push_back({"x", {std::numeric_limits<double>::infinity(), 0, 0}, ""});
    rejects(std::move(bad_obj), "infinite object position");

    // The same cell's timer written twice.
    MapSection one({0, 0, 0});
    one.set_timer(9, {1, 0});
    std::string p = payload_of(one);
    // Timer records sit before the object count (4) and the timestamp (8).
    const size_t timer_at = p.size() - 12 - 18;
    std::string doubled = p.substr(0, timer_at - 4) + std::string("\x02\x00\x00\x00", 4) +
                          p.substr(timer_at, 18) + p.substr(timer_at);
    EXPECT_FALSE(decode_section(blob_of(doubled), {0, 0, 0}, reg));
}

TEST_F(CodecTest, BadVersionBadZlibAndInflateBombAreRejected) {
    std::string blob = encode_section(full_section({0, 0, 0}), reg);
    std::string wrong_version = blob;
    wrong_version[0] = 99;
    EXPECT_NE(decode_section(wrong_version, {0, 0, 0}, reg).error.find("version"), std::string::npos);

    std::string bad_zlib = blob;
    bad_zlib[1] ^= 0x55;
    bad_zlib[5] ^= 0xff;
    EXPECT_FALSE(decode_section(bad_zlib, {0, 0, 0}, reg));
    EXPECT_FALSE(decode_section(std::string(1, 1) + "not zlib at all", {0, 0, 0}, reg));

    // A few kilobytes that inflate past the cap.
    std::string bomb = blob_of(std::string(MAX_SECTION_BYTES + 1024, '\0'));
    EXPECT_LT(bomb.size(), 100000u);
    SectionDecodeResult r = decode_section(bomb, {0, 0, 0}, reg);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(CodecTest, RandomCorruptionNeverCrashes) {
    const std::string payload = payload_of(full_section({0, 0, 0}));
    std::mt19937 rng(7);
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
        std::string p = payload;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) p[rng() % p.size()] = static_cast<char>(rng());
        SectionDecodeResult r = decode_section(blob_of(p), {0, 0, 0}, reg);
        if (r) ++accepted;  // flips inside cell bytes or text are still well-formed
        else EXPECT_FALSE(r.error.empty());
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tessera
