#include "engine/core/compress.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessera {

namespace {

constexpr size_t CHUNK = 64 * 1024;

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

struct Deflater::Stream {
    z_stream zs{};
    bool ready = false;
};

Deflater::Deflater(int level) : stream_(std::make_unique<Stream>()) {
    stream_->ready = deflateInit(&stream_->zs, std::clamp(level, -1, 9)) == Z_OK;
}

Deflater::~Deflater() {
    if (stream_->ready) deflateEnd(&stream_->zs);
}

bool Deflater::compress(std::string_view data, std::string& out) {
    z_stream& zs = stream_->zs;
    if (!stream_->ready || deflateReset(&zs) != Z_OK) return false;
    const size_t start = out.size();
    size_t used = start;
    size_t offset = 0;
    int rc = Z_OK;
    do {
        if (zs.avail_in == 0 && offset < data.size()) {
            size_t take = std::min<size_t>(data.size() - offset, std::numeric_limits<uInt>::max());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            zs.avail_in = static_cast<uInt>(take);
            offset += take;
        }
        const int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
        // Room for the whole rest at once, so a buffer that fits in one call takes one call.
        if (out.size() - used < CHUNK / 4) {
            const size_t rest = deflateBound(&zs, static_cast<uLong>(data.size() - offset + zs.avail_in));
            out.resize(used + std::max<size_t>(rest, CHUNK / 4));
        }
        const size_t room = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, flush);
        used += room - zs.avail_out;
    } while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR);
    if (rc != Z_STREAM_END) {
        out.resize(start);
        return false;
    }
    out.resize(used);
    return true;
}

std::string zlib_compress(std::string_view data, int level) {
    Deflater deflater(level);
    std::string out;
    deflater.compress(data, out);
    return out;
}

namespace {

constexpr uint32_t ADLER_MOD = 65521;
// The most bytes whose sums fit in 32 bits before they are reduced.
constexpr size_t ADLER_RUN = 5552;

// Deflate's fixed codes, each already bit-reversed (the stream is read from the low bit up, a
// code from its high bit), with the extra bits of a length or distance placed above the code.
struct Code {
    uint32_t bits = 0;
    uint8_t count = 0;
};

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr size_t MAX_MATCH = 258;
constexpr size_t MIN_MATCH = 3;
constexpr size_t MAX_DISTANCE = 32768;

constexpr uint32_t reversed(uint32_t code, int count) {
    uint32_t r = 0;
    for (int i = 0; i < count; ++i) r |= ((code >> i) & 1u) << (count - 1 - i);
    return r;
}

// The fixed code of a literal/length symbol (0..287).
constexpr Code fixed_symbol(int sym) {
    if (sym < 144) return {reversed(0x30 + sym, 8), 8};
    if (sym < 256) return {reversed(0x190 + sym - 144, 9), 9};
    if (sym < 280) return {reversed(sym - 256, 7), 7};
    return {reversed(0xC0 + sym - 280, 8), 8};
}

struct FixedCodes {
    std::array<Code, 256> literal{};
    std::array<Code, MAX_MATCH + 1> length{};  // by match length, MIN_MATCH up
    Code end_of_block;

    constexpr FixedCodes() {
        for (int v = 0; v < 256; ++v) literal[v] = fixed_symbol(v);
        end_of_block = fixed_symbol(256);
        for (size_t len = MIN_MATCH; len <= MAX_MATCH; ++len) {
            int k = 28;
            while (LENGTH_BASE[k] > len) --k;
            // 258 has a code of its own, though 227 + 31 would also reach it.
            if (len == MAX_MATCH) k = 28;
            const Code c = fixed_symbol(257 + k);
            length[len] = {c.bits | static_cast<uint32_t>(len - LENGTH_BASE[k]) << c.count,
                           static_cast<uint8_t>(c.count + LENGTH_EXTRA[k])};
        }
    }
};

constexpr FixedCodes FIXED{};

constexpr Code distance_code(size_t distance) {
    int k = 29;
    while (DISTANCE_BASE[k] > distance) --k;
    return {reversed(static_cast<uint32_t>(k), 5) | static_cast<uint32_t>(distance - DISTANCE_BASE[k]) << 5,
            static_cast<uint8_t>(5 + DISTANCE_EXTRA[k])};
}

// Bits from the low end up, straight into a buffer with room for all of them.
class BitSink {
public:
    explicit BitSink(unsigned char* out) : out_(out) {}
    void put(uint32_t bits, int count) {
        acc_ |= static_cast<uint64_t>(bits) << used_;
        used_ += count;
        if (used_ >= 32) {
            const uint32_t word = static_cast<uint32_t>(acc_);
            for (int i = 0; i < 4; ++i) out_[i] = static_cast<unsigned char>(word >> (8 * i));
            out_ += 4;
            acc_ >>= 32;
            used_ -= 32;
        }
    }
    // Pads to a whole byte; where the stream ended.
    unsigned char* finish() {
        while (used_ > 0) {
            *out_++ = static_cast<unsigned char>(acc_);
            acc_ >>= 8;
            used_ = std::max(0, used_ - 8);
        }
        return out_;
    }

private:
    unsigned char* out_;
    uint64_t acc_ = 0;
    int used_ = 0;
};

// How many bytes from `a` on equal those from `b` on, up to `cap`.
inline size_t common_length(const unsigned char* a, const unsigned char* b, size_t cap) {
    size_t n = 0;
#if defined(__SSE2__)
    while (n + 16 <= cap) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
        if (const unsigned differ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xffffu)
            return n + static_cast<size_t>(std::countr_zero(differ));
        n += 16;
    }
#endif
    while (n + 8 <= cap) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + static_cast<size_t>(std::countr_zero(diff)) / 8;
            else
                return n + static_cast<size_t>(std::countl_zero(diff)) / 8;
        }
        n += 8;
    }
    while (n < cap && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

uint32_t adler32_of(std::string_view data, uint32_t adler) {
    uint64_t a = adler & 0xffffu, b = adler >> 16;
    auto* p = reinterpret_cast<const unsigned char*>(data.data());
    size_t n = data.size();
#if defined(__SSE2__)
    // Sixteen bytes a step: for a run of m bytes x_j, a grows by the sum of x_j and b by m times
    // the old a plus the sum of (m - j) x_j, split into the sums of whole steps before each step
    // (times 16) and each byte's weight 16..1 within its step.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto lanes = [](__m128i v) {
        alignas(16) uint32_t l[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
        return uint64_t{l[0]} + l[1] + l[2] + l[3];
    };
    while (n >= 16) {
        const size_t steps = std::min(n, ADLER_RUN) / 16;
        __m128i sum = zero, before = zero, weighted = zero;
        for (size_t k = 0; k < steps; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            before = _mm_add_epi32(before, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_low));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_high));
        }
        b += a * (16 * steps) + 16 * lanes(before) + lanes(weighted);
        a += lanes(sum);
        a %= ADLER_MOD;
        b %= ADLER_MOD;
        p += 16 * steps;
        n -= 16 * steps;
    }
#endif
    while (n > 0) {
        const size_t run = std::min(n, ADLER_RUN);
        for (size_t i = 0; i < run; ++i) {
            a += p[i];
            b += a;
        }
        a %= ADLER_MOD;
        b %= ADLER_MOD;
        p += run;
        n -= run;
    }
    return static_cast<uint32_t>(b << 16 | a);
}

size_t deflate_at_strides_bound(size_t size) {
    // A literal takes at most 9 bits, a repeat at most 31 for its 3 or more bytes; then the
    // block's 3 bits and its end, the header and the checksum.
    return size + size / 2 + 16;
}

size_t deflate_at_strides(std::string_view data, std::span<const StridePart> parts, char* out) {
    // Every distance of every part, once each; a part is the set of those it uses.
    struct Stride {
        size_t distance;
        Code code;
    };
    constexpr size_t MAX_STRIDES = 16;
    std::array<Stride, MAX_STRIDES> strides{};
    size_t stride_count = 0;
    struct Part {
        size_t end;
        unsigned uses;
        size_t farthest;  // its longest distance
    };
    std::array<Part, 16> used{};
    size_t part_count = 0;
    for (const StridePart& part : parts) {
        if (part_count == used.size()) break;
        Part& u = used[part_count++];
        u = {part.end, 0, 0};
        for (uint16_t d : part.distances) {
            if (d < 1 || d > MAX_DISTANCE) continue;
            size_t k = 0;
            while (k < stride_count && strides[k].distance != d) ++k;
            if (k == stride_count) {
                if (stride_count == MAX_STRIDES) continue;
                strides[stride_count++] = {d, distance_code(d)};
            }
            u.uses |= 1u << k;
            u.farthest = std::max<size_t>(u.farthest, d);
        }
    }
    // Past the last part, its distances go on.
    if (part_count == 0) used[part_count++] = {0, 0, 0};
    used[part_count - 1].end = std::numeric_limits<size_t>::max();

    auto* base = reinterpret_cast<unsigned char*>(out);
    // Deflate with a 32 KB window, no dictionary; the check bits make the pair a multiple of 31.
    base[0] = 0x78;
    base[1] = 0x01;
    BitSink sink(base + 2);
    sink.put(0b011, 3);  // the last block, with the fixed codes

    auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    const unsigned all_strides = (1u << stride_count) - 1;
    size_t i = 0;
    size_t last = 0;  // the stride that matched last is tried first
    const Part* part = used.data();

    // Strides are tried from the last one matched on; the longest repeat wins, the earlier in
    // that order on a tie. A set of strides as bits, turned so that bit 0 is the last one's.
    auto in_order = [&](unsigned set) {
        return last == 0 ? set : ((set >> last) | (set << (stride_count - last))) & all_strides;
    };
    auto first_in = [&](unsigned order) {
        const size_t s = last + static_cast<size_t>(std::countr_zero(order));
        return s >= stride_count ? s - stride_count : s;
    };
    auto put_literal = [&](unsigned char byte) {
        const Code& c = FIXED.literal[byte];
        sink.put(c.bits, c.count);
    };
    auto put_repeat = [&](size_t len, size_t s) {
        const Code& len_code = FIXED.length[len];
        const Code& dist_code = strides[s].code;
        sink.put(len_code.bits | dist_code.bits << len_code.count, len_code.count + dist_code.count);
        last = s;
    };

    while (i < n) {
        while (i >= part->end) ++part;
        const unsigned uses = part->uses;
        const bool all_reach = i >= part->farthest;
#if defined(__SSE2__)
        // Sixteen bytes from here against the sixteen one stride back, for every stride at
        // once: which strides repeat the next three bytes, how far each repeat goes within
        // the sixteen, and where the next repeat can start when none starts here.
        constexpr size_t WIDE = 16;
        if (n - i >= WIDE + 2) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            unsigned same[MAX_STRIDES];
            unsigned starts = 0, candidates = 0;
            for (unsigned left = uses; left != 0; left &= left - 1) {
                const size_t k = static_cast<size_t>(std::countr_zero(left));
                // A stride longer than the bytes before here repeats nothing yet.
                if (!all_reach && strides[k].distance > i) continue;
                const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - strides[k].distance));
                const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, back)));
                same[k] = m;
                const unsigned start = m & m >> 1 & m >> 2;  // bits 0..13 hold
                starts |= start;
                candidates |= (start & 1u) << k;
            }
            if (candidates == 0) {
                // Literals up to the next place where some repeat starts, at most 14 on (one
                // where a longer stride begins to reach, or the part may end).
                const size_t run = all_reach && part->end - i >= WIDE
                                       ? static_cast<size_t>(std::countr_zero(starts | 1u << (WIDE - 2)))
                                       : 1;
                for (size_t j = 0; j < run; ++j) put_literal(in[i + j]);
                i += run;
                continue;
            }
            const size_t cap = std::min(MAX_MATCH, n - i);
            size_t best_len = 0, best = 0;
            for (unsigned order = in_order(candidates); order != 0 && best_len < cap; order &= order - 1) {
                const size_t s = first_in(order);
                size_t len;
                if (same[s] != 0xffffu) {
                    len = static_cast<size_t>(std::countr_zero(~same[s]));
                } else {
                    const unsigned char* from = in + i - strides[s].distance;
                    // Only a longer repeat is of use: it must hold the byte the best one ended at.
                    if (best_len > WIDE && from[best_len] != in[i + best_len]) continue;
                    len = WIDE + common_length(in + i + WIDE, from + WIDE, cap - WIDE);
                }
                if (len > best_len) {
                    best_len = len;
                    best = s;
                }
            }
            put_repeat(best_len, best);
            i += best_len;
            continue;
        }
#endif
        // Near the start and the end: stride by stride.
        const size_t cap = std::min(MAX_MATCH, n - i);
        size_t best_len = 0, best = 0;
        if (cap >= MIN_MATCH) {
            unsigned candidates = 0;
            for (unsigned left = uses; left != 0; left &= left - 1) {
                const size_t k = static_cast<size_t>(std::countr_zero(left));
                const size_t d = strides[k].distance;
                if (d <= i && std::memcmp(in + i, in + i - d, MIN_MATCH) == 0) candidates |= 1u << k;
            }
            for (unsigned order = in_order(candidates); order != 0 && best_len < cap; order &= order - 1) {
                const size_t s = first_in(order);
                const unsigned char* from = in + i - strides[s].distance;
                if (best_len > 0 && from[best_len] != in[i + best_len]) continue;
                const size_t len = MIN_MATCH + common_length(in + i + MIN_MATCH, from + MIN_MATCH, cap - MIN_MATCH);
                if (len > best_len) {
                    best_len = len;
                    best = s;
                }
            }
        }
        if (best_len >= MIN_MATCH) {
            put_repeat(best_len, best);
            i += best_len;
        } else {
            put_literal(in[i]);
            ++i;
        }
    }
    sink.put(FIXED.end_of_block.bits, FIXED.end_of_block.count);
    unsigned char* end = sink.finish();
    const uint32_t check = adler32_of(data);
    for (int k = 3; k >= 0; --k) *end++ = static_cast<unsigned char>(check >> (8 * k));
    return static_cast<size_t>(end - base);
}

void deflate_at_strides(std::string_view data, std::span<const uint16_t> distances, std::string& out) {
    const size_t start = out.size();
    out.resize(start + deflate_at_strides_bound(data.size()));
    const StridePart whole[] = {{data.size(), distances}};
    out.resize(start + deflate_at_strides(data, whole, out.data() + start));
}

std::optional<std::string> zlib_decompress(std::string_view data, size_t max_output,
                                           std::string* error) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        set_error(error, "inflate could not start");
        return std::nullopt;
    }
    std::string out;
    size_t offset = 0;
    char buf[CHUNK];
    int rc = Z_OK;
    while (true) {
        if (zs.avail_in == 0 && offset < data.size()) {
            size_t take = std::min<size_t>(data.size() - offset, std::numeric_limits<uInt>::max());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            zs.avail_in = static_cast<uInt>(take);
            offset += take;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t produced = sizeof buf - zs.avail_out;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            set_error(error, std::string("corrupt compressed data") +
                                 (zs.msg ? std::string(": ") + zs.msg : ""));
            inflateEnd(&zs);
            return std::nullopt;
        }
        if (produced > max_output - out.size()) {
            set_error(error, "inflated data exceeds the limit of " + std::to_string(max_output) +
                                 " bytes");
            inflateEnd(&zs);
            return std::nullopt;
        }
        out.append(buf, produced);
        if (rc == Z_STREAM_END) break;
        // No progress possible: the input ran out before the stream ended.
        if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && offset >= data.size() && produced == 0)) {
            set_error(error, "compressed data is truncated");
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    bool trailing = zs.avail_in > 0 || offset < data.size();
    inflateEnd(&zs);
    if (trailing) {
        set_error(error, "unexpected data after the end of the compressed stream");
        return std::nullopt;
    }
    return out;
}

namespace {

// One inflate call's outcome, with the stream's own error text.
bool inflate_failed(z_stream& zs, int rc, std::string* error) {
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        set_error(error, std::string("corrupt compressed data") + (zs.msg ? std::string(": ") + zs.msg : ""));
        return true;
    }
    return false;
}

}  // namespace

bool zlib_inflate_exact(std::string_view data, std::initializer_list<InflateTarget> targets,
                        std::string* error) {
    size_t want = 0;
    for (const InflateTarget& t : targets) want += t.size;
    if (data.size() > std::numeric_limits<uInt>::max()) {
        set_error(error, "compressed data is too large");
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        set_error(error, "inflate could not start");
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    size_t got = 0;
    int rc = Z_OK;
    auto fail = [&](std::string text) {
        set_error(error, std::move(text));
        inflateEnd(&zs);
        return false;
    };
    for (const InflateTarget& t : targets) {
        auto* out = static_cast<Bytef*>(t.data);
        size_t left = t.size;
        while (left > 0) {
            if (rc == Z_STREAM_END)
                return fail("inflates to " + std::to_string(got) + " bytes, expected " + std::to_string(want));
            const uInt room = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
            zs.next_out = out;
            zs.avail_out = room;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (inflate_failed(zs, rc, error)) {
                inflateEnd(&zs);
                return false;
            }
            const size_t produced = room - zs.avail_out;
            out += produced;
            left -= produced;
            got += produced;
            if (rc == Z_BUF_ERROR || (rc != Z_STREAM_END && produced == 0 && zs.avail_in == 0))
                return fail("compressed data is truncated");
        }
    }
    // Every target is full: the stream must end here.
    while (rc != Z_STREAM_END) {
        Bytef probe;
        zs.next_out = &probe;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (inflate_failed(zs, rc, error)) {
            inflateEnd(&zs);
            return false;
        }
        if (zs.avail_out == 0) return fail("inflates past the expected " + std::to_string(want) + " bytes");
        if (rc == Z_BUF_ERROR || (rc != Z_STREAM_END && zs.avail_in == 0))
            return fail("compressed data is truncated");
    }
    const bool trailing = zs.avail_in > 0;
    inflateEnd(&zs);
    if (trailing) {
        set_error(error, "unexpected data after the end of the compressed stream");
        return false;
    }
    return true;
}

}  // namespace tessera
