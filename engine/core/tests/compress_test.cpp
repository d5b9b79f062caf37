#include "engine/core/compress.h"

#include <gtest/gtest.h>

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
