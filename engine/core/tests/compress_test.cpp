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
