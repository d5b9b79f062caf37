#include "engine/core/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "engine/core/random.h"

namespace tessera {
namespace {

std::string sample_data(size_t n) {
    PcgRandom r(5);
    std::string s;
    s.reserve(n);
    // Half text, half noise: compresses some, exercises both paths.
    for (size_t i = 0; i < n; ++i) s += i % 2 ? static_cast<char>(r.next_raw()) : "abcabc"[i % 6];
    return s;
}

TEST(Compress, RoundTrips) {
    for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(300000)}) {
        std::string data = sample_data(n);
        for (int level : {-1, 0, 1, 9}) {
            std::string packed = zlib_compress(data, level);
            std::string error;
            auto back = zlib_decompress(packed, data.size(), &error);
            ASSERT_TRUE(back) << n << " level " << level << ": " << error;
            EXPECT_EQ(*back, data);
        }
    }
    std::string zeros(1 << 20, '\0');
    EXPECT_LT(zlib_compress(zeros).size(), zeros.size() / 100);
}

std::string random_bytes(size_t n, uint64_t seed) {
    PcgRandom r(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(r.next_raw());
    return s;
}

TEST(Compress, ChecksumIsZlibsOverEveryLengthAndContinues) {
    // Lengths around the sixteen-byte steps and the runs between reductions; bytes of 0xFF give
    // the largest sums.
    for (size_t n : {0, 1, 15, 16, 17, 31, 5551, 5552, 5553, 5568, 11104, 100003}) {
        for (const std::string& data : {random_bytes(n, n), std::string(n, '\xff'), std::string(n, '\0')}) {
            const uLong want = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size()));
            ASSERT_EQ(adler32_of(data), want) << n << " bytes from " << int(n ? data[0] : 0);
            const size_t cut = n / 3;
            EXPECT_EQ(adler32_of(std::string_view(data).substr(cut), adler32_of(std::string_view(data).substr(0, cut))),
                      want)
                << n;
        }
    }
}

TEST(Compress, StrideDeflateIsAZlibStreamOfTheSameBytes) {
    // Rows of 16 cells two bytes each, layers of 512 bytes: what the strides are for.
    std::string layered(16384, '\0');
    for (size_t i = 0; i < layered.size(); ++i) layered[i] = static_cast<char>(i % 512 < 200 ? (i % 2 ? 0 : 7) : 'a' + (i % 512) / 32);
    std::string speckled = layered;
    PcgRandom r(9);
    for (int k = 0; k < 300; ++k) speckled[r.next_raw() % speckled.size()] = static_cast<char>(r.next_raw());
    // Repeats of exactly 3 bytes at the farthest distance, a changed byte between: each
    // repeat costs more bits than its bytes would as literals.
    std::string far = random_bytes(32768, 4) + random_bytes(32768, 4);
    for (size_t i = 32768 + 3; i < far.size(); i += 4) far[i] = static_cast<char>(far[i] ^ 0x5a);

    const std::vector<uint16_t> cells = {2, 1, 512, 32, 256, 16};
    const std::vector<uint16_t> farthest = {32768, 3};
    const std::vector<uint16_t> none = {};
    const std::vector<uint16_t> out_of_range = {0, 32769};  // past what deflate can say: ignored
    struct Case {
        const char* what;
        std::string data;
        const std::vector<uint16_t>& distances;
    };
    const Case cases[] = {
        {"empty", "", cells},
        {"one byte", "x", cells},
        {"three bytes", "aaa", cells},
        {"a long run", std::string(100000, '\xff'), cells},
        {"a run at distances that do not fit", std::string(1000, 'q'), out_of_range},
        {"layers", layered, cells},
        {"speckled layers", speckled, cells},
        {"noise, every literal", random_bytes(70000, 3), cells},
        {"no distances", sample_data(3000), none},
        {"repeats at the farthest distance", far, farthest},
        {"text", sample_data(300000), cells},
    };
    for (const Case& c : cases) {
        std::string out = "kept";
        deflate_at_strides(c.data, c.distances, out);
        ASSERT_EQ(out.substr(0, 4), "kept") << c.what;
        const std::string_view stream = std::string_view(out).substr(4);
        std::string error;
        auto back = zlib_decompress(stream, c.data.size(), &error);
        ASSERT_TRUE(back) << c.what << ": " << error;
        EXPECT_EQ(*back, c.data) << c.what;
        // zlib's own one-call reader agrees.
        std::string again(c.data.size(), '\0');
        uLongf got = static_cast<uLongf>(again.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(again.data()), &got,
                             reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                  Z_OK)
            << c.what;
        EXPECT_EQ(again.substr(0, got), c.data) << c.what;
    }
    // Runs and layers shrink as they should.
    std::string run, layers;
    deflate_at_strides(std::string(100000, '\xff'), cells, run);
    deflate_at_strides(layered, cells, layers);
    EXPECT_LT(run.size(), 100000u / 100);
    EXPECT_LT(layers.size(), layered.size() / 20);
}

// Inflates a stream through our reader and through zlib's own one-call reader; both must
// give `want`.
void expect_inflates_to(std::string_view stream, const std::string& want, const std::string& what) {
    std::string error;
    auto back = zlib_decompress(stream, want.size(), &error);
    ASSERT_TRUE(back) << what << ": " << error;
    EXPECT_EQ(*back, want) << what;
    std::string again(want.size() + 1, '\0');
    uLongf got = static_cast<uLongf>(again.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(again.data()), &got, reinterpret_cast<const Bytef*>(stream.data()),
                         static_cast<uLong>(stream.size())),
              Z_OK)
        << what;
    EXPECT_EQ(again.substr(0, got), want) << what;
}

// Data made of what the stride packing meets: repeats at one of the strides (some just 3 or 4
// bytes, some far past the longest repeat deflate can say), runs, single changed bytes and
// noise, cut at any length; parts with distances of their own and ends anywhere, past the
// data too. Every stream inflates back exactly.
TEST(Compress, StrideDeflateWithPartsInflatesBackForAnyMixOfRepeats) {
    PcgRandom r(41);
    const std::vector<uint16_t> pool = {1, 2, 3, 16, 32, 256, 512, 4096, 32768};
    for (int round = 0; round < 400; ++round) {
        // Lengths around the ends of the sixteen-byte steps as often as long ones.
        const size_t n = round % 4 == 0 ? r.next_raw() % 40 : round % 4 == 1 ? r.next_raw() % 600 : r.next_raw() % 20000;
        std::string data;
        data.reserve(n);
        while (data.size() < n) {
            const uint32_t kind = r.next_raw() % 5;
            const size_t len = kind == 0 ? 1 + r.next_raw() % 4 : 1 + r.next_raw() % 400;
            const size_t d = pool[r.next_raw() % pool.size()];
            for (size_t k = 0; k < len && data.size() < n; ++k) {
                if (kind <= 1 && data.size() >= d)
                    data += data[data.size() - d];
                else if (kind == 2)
                    data += static_cast<char>(round);
                else if (kind == 3)
                    data += static_cast<char>(r.next_raw());
                else
                    data += data.empty() ? 'a' : static_cast<char>(data.back() ^ (k % 7 == 0));
            }
        }
        std::vector<std::vector<uint16_t>> distances(1 + r.next_raw() % 4);
        std::vector<StridePart> parts;
        size_t end = 0;
        for (auto& ds : distances) {
            for (size_t k = r.next_raw() % 5; k > 0; --k) ds.push_back(pool[r.next_raw() % pool.size()]);
            end += r.next_raw() % (n / 2 + 2);
            parts.push_back({end, ds});
        }
        const std::string what = "round " + std::to_string(round) + ", " + std::to_string(n) + " bytes";
        std::string out(deflate_at_strides_bound(n), '\0');
        out.resize(deflate_at_strides(data, parts, out.data()));
        expect_inflates_to(out, data, what);
        if (HasFatalFailure()) return;
    }
}

// A part finds repeats at its own distances only: each half of this data repeats at a distance
// the other half's part does not look at, and a repeat starts right where its part begins.
TEST(Compress, StrideDeflatePartsLookAtTheirOwnDistances) {
    const std::string noise = random_bytes(1000, 8);
    std::string data = noise;                                                  // 0..999: noise
    for (size_t i = 1000; i < 3000; ++i) data += data[i - 700];               // 1000..2999: at 700
    for (size_t i = 3000; i < 5000; ++i) data += data[i - 1000];              // 3000..4999: at 1000
    const std::vector<uint16_t> none = {}, at_700 = {700}, at_1000 = {1000};
    struct Case {
        const char* what;
        std::vector<StridePart> parts;
        bool repeats_found;  // the 4,000 repeated bytes take a few bytes, else about their own size
    };
    const Case cases[] = {
        {"each part its distance", {{1000, none}, {3000, at_700}, {5000, at_1000}}, true},
        {"the last part's distance goes on", {{1000, none}, {3000, at_700}, {3000, at_1000}}, true},
        {"swapped: the repeats are missed", {{1000, none}, {3000, at_1000}, {5000, at_700}}, false},
        {"no parts", {}, false},
    };
    for (const Case& c : cases) {
        std::string out(deflate_at_strides_bound(data.size()), '\0');
        out.resize(deflate_at_strides(data, c.parts, out.data()));
        expect_inflates_to(out, data, c.what);
        if (c.repeats_found)
            EXPECT_LT(out.size(), 1200u) << c.what;
        else
            EXPECT_GT(out.size(), 3000u) << c.what;
    }
}

TEST(Compress, RefusesOutputPastTheCap) {
    std::string data(100000, 'x');
    std::string packed = zlib_compress(data);
    EXPECT_TRUE(zlib_decompress(packed, data.size()));
    std::string error;
    EXPECT_EQ(zlib_decompress(packed, data.size() - 1, &error), std::nullopt);
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
    EXPECT_EQ(zlib_decompress(packed, 0), std::nullopt);
    EXPECT_TRUE(zlib_decompress(zlib_compress(""), 0));
}

TEST(Compress, TruncatedOrCorruptDataIsAnError) {
    std::string data = sample_data(5000);
    std::string packed = zlib_compress(data);
    for (size_t cut = 0; cut < packed.size(); ++cut) {
        std::string error;
        EXPECT_EQ(zlib_decompress(packed.substr(0, cut), 1 << 20, &error), std::nullopt) << cut;
        EXPECT_FALSE(error.empty());
    }
    for (size_t i = 0; i < packed.size(); ++i) {
        std::string bad = packed;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        // Padding bits after the last block carry nothing; any other change must be caught.
        auto r = zlib_decompress(bad, 1 << 20);
        EXPECT_TRUE(!r || *r == data) << "byte " << i << " of " << packed.size();
    }
    std::string error;
    EXPECT_EQ(zlib_decompress(packed + "junk", 1 << 20, &error), std::nullopt);
    EXPECT_NE(error.find("after the end"), std::string::npos) << error;
    EXPECT_EQ(zlib_decompress("not zlib at all", 1 << 20), std::nullopt);
}

TEST(Compress, InflatesExactlyIntoBuffersOfKnownSize) {
    const std::string data = sample_data(300000);
    const std::string packed = zlib_compress(data);
    // Split over three buffers, as a reader of fixed-size arrays does.
    std::string a(100001, '?'), b(7, '?'), c(data.size() - 100008, '?');
    std::string error;
    ASSERT_TRUE(zlib_inflate_exact(packed, {{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}}, &error))
        << error;
    EXPECT_EQ(a + b + c, data);
    EXPECT_TRUE(zlib_inflate_exact(zlib_compress(""), {}));

    struct Case {
        const char* what;
        std::string bytes;
        size_t size;
        const char* message;
    };
    const Case cases[] = {
        {"holds more", packed, data.size() - 1, "past the expected"},
        {"holds less", packed, data.size() + 1, "expected"},
        {"cut short", packed.substr(0, packed.size() / 2), data.size(), "truncated"},
        {"cut in its trailer", packed.substr(0, packed.size() - 2), data.size(), "truncated"},
        {"data after its end", packed + "junk", data.size(), "after the end"},
        {"not zlib", "not zlib at all", 10, "corrupt"},
        {"empty", "", 10, "truncated"},
    };
    for (const Case& k : cases) {
        std::string out(k.size, '\0'), message;
        EXPECT_FALSE(zlib_inflate_exact(k.bytes, {{out.data(), out.size()}}, &message)) << k.what;
        EXPECT_NE(message.find(k.message), std::string::npos) << k.what << ": " << message;
    }
}

}  // namespace
}  // namespace tessera
