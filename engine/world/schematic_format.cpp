/*
 * Converts schematics to and from a compact binary file: a big-endian header with size, level
 * probabilities and name table, followed by one zlib stream holding the cells. In memory, cells
 * are three parallel arrays, with each id an index into the name table. decode_schematic reports
 * malformed input through its error text and an empty result, while encode_schematic throws after
 * validate_schematic finds a problem. The two must keep the same field order and body layout, or
 * files no longer read back.
 */
#include "engine/world/schematic_format.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/compress.h"

namespace tessera {

namespace {

constexpr std::string_view MAGIC = "QDFX";

// Reads big-endian fields, never past the end; every read reports whether the bytes were there.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    // Cannot wrap below zero, because pos_ advances only after a read has been found to fit.
    size_t remaining() const { return data_.size() - pos_; }
    bool u16(uint16_t& out) {
        if (remaining() < 2) return false;
        // Each char goes through uint8_t first, since a signed char of 0x80 or more would
        // otherwise spread its sign over the high byte. Bytes 0x01 0x2C read as 300.
        out = static_cast<uint16_t>((static_cast<uint8_t>(data_[pos_]) << 8) |
                                    static_cast<uint8_t>(data_[pos_ + 1]));
        pos_ += 2;
        return true;
    }
    // Hands out a view into the input, not a copy, so it lasts only as long as the file bytes do.
    // A failed read leaves the position and out unchanged.
    bool bytes(size_t n, std::string_view& out) {
        if (remaining() < n) return false;
        out = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    std::string_view rest() const { return data_.substr(pos_); }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

// Keeps only the low 16 bits; encode_schematic relies on validation to rule out larger values.
void put_u16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

// Returns the empty result so that a caller can report and leave in one statement; a null error
// drops the text.
std::optional<Schematic> fail(std::string* error, std::string text) {
    if (error) *error = "compact schematic: " + std::move(text);
    return std::nullopt;
}

std::string size_text(uint32_t x, uint32_t y, uint32_t z) {
    return std::to_string(x) + " x " + std::to_string(y) + " x " + std::to_string(z);
}

}  // namespace

// Every cell refers to name 0, the fill. The probability is always but without the force bit, so
// placement fills only air or unloaded cells unless forced as a whole.
Schematic Schematic::filled(Pos size, std::string fill) {
    Schematic s;
    s.size = size;
    s.names.push_back(std::move(fill));
    size_t n = s.volume();
    s.yslice_prob.assign(static_cast<size_t>(size.y > 0 ? size.y : 0), SCHEMATIC_PROB_ALWAYS);
    s.ids.assign(n, 0);
    s.probs.assign(n, SCHEMATIC_PROB_ALWAYS);
    s.param2.assign(n, 0);
    return s;
}

// Returns the index of an existing name or appends a new one. The search comes first, so a full
// table still resolves names it already holds; the scan is linear in the table size.
uint16_t Schematic::name_index(std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<uint16_t>(i);
    // The file stores the name count in 16 bits, so the table stops at 65535 names and the highest
    // index is 65534.
    if (names.size() >= 0xFFFF) throw std::length_error("schematic name table is full");
    names.emplace_back(name);
    return static_cast<uint16_t>(names.size() - 1);
}

std::optional<Schematic> decode_schematic(std::string_view bytes, std::string* error) {
    Reader in(bytes);
    std::string_view magic;
    if (!in.bytes(4, magic)) return fail(error, "file truncated in its magic");
    if (magic != MAGIC) return fail(error, "not a compact schematic (bad magic)");

    uint16_t version = 0, sx = 0, sy = 0, sz = 0;
    if (!in.u16(version)) return fail(error, "file truncated in its version");
    // From version 1 up, the only difference in reading is whether level probabilities are
    // present.
    if (version == 0) return fail(error, "unknown version 0");
    if (!in.u16(sx)) return fail(error, "file truncated in its width");
    if (!in.u16(sy)) return fail(error, "file truncated in its height");
    if (!in.u16(sz)) return fail(error, "file truncated in its depth");
    // Size limits are enforced before the cell arrays are allocated, so a short file cannot ask
    // for an arbitrary amount of memory through its header.
    if (sx == 0 || sy == 0 || sz == 0 || sx > SCHEMATIC_MAX_DIMENSION ||
        sy > SCHEMATIC_MAX_DIMENSION || sz > SCHEMATIC_MAX_DIMENSION)
        return fail(error, "impossible size " + size_text(sx, sy, sz));
    // Starting with size_t keeps the whole product out of int arithmetic.
    const size_t cells = size_t{sx} * sy * sz;
    if (cells > SCHEMATIC_MAX_CELLS)
        return fail(error, "size " + size_text(sx, sy, sz) + " has more than " +
                               std::to_string(SCHEMATIC_MAX_CELLS) + " cells");

    Schematic s;
    s.size = Pos(sx, sy, sz);
    if (version >= 3) {
        std::string_view probs;
        if (!in.bytes(sy, probs)) return fail(error, "file truncated in its level probabilities");
        s.yslice_prob.assign(probs.begin(), probs.end());
    } else {
        // Files before version 3 carry no level probabilities; 0xFF makes each level certain to be
        // placed.
        s.yslice_prob.assign(sy, 0xFF);
    }

    uint16_t count = 0;
    if (!in.u16(count)) return fail(error, "file truncated in its name count");
    if (count == 0) return fail(error, "name count is 0");
    // Each name takes at least its two length bytes.
    if (size_t{count} * 2 > in.remaining())
        return fail(error, "name count " + std::to_string(count) + " exceeds the file");
    s.names.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t len = 0;
        std::string_view name;
        if (!in.u16(len) || !in.bytes(len, name))
            return fail(error, "file truncated in name " + std::to_string(i + 1) + " of " +
                                   std::to_string(count));
        s.names.emplace_back(name);
    }

    if (in.remaining() == 0) return fail(error, "file truncated before its block data");
    // Straight into the cell arrays: the name indices (big-endian) are turned in place.
    s.ids.resize(cells);
    s.probs.resize(cells);
    s.param2.resize(cells);
    std::string inflate_error;
    // The stream is spread over three ranges in the order the encoder lays them out: 10 cells take
    // 20 bytes of ids, 10 of probabilities and 10 of param2.
    if (!zlib_inflate_exact(in.rest(), {{s.ids.data(), 2 * cells}, {s.probs.data(), cells}, {s.param2.data(), cells}},
                            &inflate_error))
        return fail(error, "block data: " + inflate_error);
    const auto* b = reinterpret_cast<const uint8_t*>(s.ids.data());
    for (size_t k = 0; k < cells; ++k) {
        // Both bytes of an id are read before the same element is overwritten, so the conversion
        // needs no second array and works on either host byte order. Bytes 0x01 0x02 become 258.
        const uint16_t id = static_cast<uint16_t>((b[2 * k] << 8) | b[2 * k + 1]);
        // Guarantees that every id in a decoded schematic has a name. The other two arrays need no
        // such check, as any byte value is allowed there.
        if (id >= count)
            return fail(error, "cell " + std::to_string(k) + " refers to name index " +
                                   std::to_string(id) + " of " + std::to_string(count) +
                                   " names");
        s.ids[k] = id;
    }
    return s;
}

// An empty string means valid. The checks build on each other: the size is bounded before the
// volume is computed, and the array lengths are compared before ids are examined.
std::string validate_schematic(const Schematic& s) {
    if (s.size.x <= 0 || s.size.y <= 0 || s.size.z <= 0 || s.size.x > SCHEMATIC_MAX_DIMENSION ||
        s.size.y > SCHEMATIC_MAX_DIMENSION || s.size.z > SCHEMATIC_MAX_DIMENSION)
        return "impossible size " + size_text(static_cast<uint32_t>(s.size.x),
                                              static_cast<uint32_t>(s.size.y),
                                              static_cast<uint32_t>(s.size.z));
    const size_t cells = s.volume();
    if (cells > SCHEMATIC_MAX_CELLS) return "too many cells";
    if (s.yslice_prob.size() != static_cast<size_t>(s.size.y))
        return "level probabilities do not match the height";
    if (s.ids.size() != cells || s.probs.size() != cells || s.param2.size() != cells)
        return "cell arrays do not match the size";
    if (s.names.empty()) return "no names";
    // The limits on names and their lengths come from the 16-bit fields that encode_schematic
    // writes.
    if (s.names.size() > 0xFFFF) return "more than 65535 names";
    for (const auto& n : s.names)
        if (n.size() > 0xFFFF) return "name longer than 65535 bytes";
    for (uint16_t id : s.ids)
        if (id >= s.names.size()) return "cell refers to a name index past the table";
    return {};
}

std::string encode_schematic(const Schematic& s) {
    if (std::string problem = validate_schematic(s); !problem.empty())
        throw std::invalid_argument("encode_schematic: " + problem);
    const size_t cells = s.volume();

    std::string out(MAGIC);
    put_u16(out, SCHEMATIC_VERSION);
    put_u16(out, static_cast<uint32_t>(s.size.x));
    put_u16(out, static_cast<uint32_t>(s.size.y));
    put_u16(out, static_cast<uint32_t>(s.size.z));
    // Written unconditionally, so SCHEMATIC_VERSION must be at least 3 for decode_schematic to
    // expect these bytes.
    out.append(s.yslice_prob.begin(), s.yslice_prob.end());
    put_u16(out, static_cast<uint32_t>(s.names.size()));
    for (const auto& n : s.names) {
        put_u16(out, static_cast<uint32_t>(n.size()));
        out += n;
    }

    // Four bytes per cell, grouped by array and not interleaved. For 10 cells, ids fill bytes 0 to
    // 19, probabilities 20 to 29 and param2 30 to 39.
    std::string body(4 * cells, '\0');
    for (size_t k = 0; k < cells; ++k) {
        // Splitting by shift and mask puts the high byte first whatever the host byte order.
        body[2 * k] = static_cast<char>(s.ids[k] >> 8);
        body[2 * k + 1] = static_cast<char>(s.ids[k] & 0xFF);
    }
    std::copy(s.probs.begin(), s.probs.end(), body.begin() + static_cast<ptrdiff_t>(2 * cells));
    std::copy(s.param2.begin(), s.param2.end(), body.begin() + static_cast<ptrdiff_t>(3 * cells));
    out += zlib_compress(body);
    return out;
}

}  // namespace tessera
