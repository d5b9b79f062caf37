// NBT schematic files: the tag walk, the other game's block ids as block names, and the
// building read from the uncompressed stream.
#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/server/server.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

class NbtWalker {
public:
    explicit NbtWalker(std::string_view bytes) : in_(bytes) {}

    bool walk(NbtValues& out) {
        out_ = &out;
        while (pos_ < in_.size()) {
            uint8_t kind = 0;
            if (!u8(kind)) return false;
            if (kind == 0) return true;
            if (!named(kind, "", 0)) return false;
        }
        return true;
    }

private:
    static constexpr size_t MAX_DEPTH = 64;

    bool take(size_t n, std::string_view& out) {
        if (n > in_.size() - pos_) return false;
        out = in_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool be(size_t n, uint64_t& v) {
        std::string_view b;
        if (!take(n, b)) return false;
        v = 0;
        for (char c : b) v = (v << 8) | static_cast<uint8_t>(c);
        return true;
    }
    bool u8(uint8_t& v) {
        uint64_t x = 0;
        if (!be(1, x)) return false;
        v = static_cast<uint8_t>(x);
        return true;
    }

    bool named(uint8_t kind, std::string_view enclosing, size_t depth) {
        uint64_t len = 0;
        std::string_view name;
        if (!be(2, len) || !take(len, name)) return false;
        const bool keep = enclosing == "Schematic";
        return payload(kind, name, keep ? name : std::string_view(), depth);
    }

    // `keep` is the schematic value's name when the tag stands directly in "Schematic".
    bool payload(uint8_t kind, std::string_view name, std::string_view keep, size_t depth) {
        uint64_t v = 0;
        switch (kind) {
            case 1: case 2: case 3: case 4: case 5: case 6: {
                static constexpr size_t SIZES[] = {0, 1, 2, 4, 8, 4, 8};
                if (!be(SIZES[kind], v)) return false;
                if (keep == "Width") out_->width = v;
                else if (keep == "Height") out_->height = v;
                else if (keep == "Length") out_->length = v;
                return true;
            }
            case 7: case 8: {
                std::string_view bytes;
                if (!be(kind == 7 ? 4 : 2, v) || !take(v, bytes)) return false;
                if (kind == 7 && keep == "Blocks") out_->blocks = bytes;
                else if (kind == 7 && keep == "Data") out_->data = bytes;
                else if (kind == 8 && keep == "Materials") out_->materials = std::string(bytes);
                return true;
            }
            case 11: {
                std::string_view bytes;
                if (!be(4, v) || v > (in_.size() - pos_) / 4) return false;
                return take(v * 4, bytes);
            }
            case 9: {
                uint8_t elem = 0;
                if (!u8(elem) || !be(4, v)) return false;
                if (elem > 11 || (elem == 0 && v != 0)) return false;
                if (depth + 1 > MAX_DEPTH) return false;
                // Every element takes at least one byte except the empty compound's end.
                if (v > in_.size() - pos_) return false;
                for (uint64_t i = 0; i < v; ++i)
                    if (!payload(elem, name, std::string_view(), depth + 1)) return false;
                return true;
            }
            case 10: {
                if (depth + 1 > MAX_DEPTH) return false;
                for (;;) {
                    uint8_t k = 0;
                    if (!u8(k)) return false;
                    if (k == 0) return true;
                    if (k > 11) return false;
                    if (!named(k, name, depth + 1)) return false;
                }
            }
            default:
                return false;
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    NbtValues* out_ = nullptr;
};

enum Mode { P2_IGNORE = -1, P2_COPY = -2, P2_CONVERT = -3, P2_STAIR = -4, P2_SELECT = -5 };

struct ConversionRow {
    Mode mode;
    std::vector<const char*> targets;  // one target, or the choices by data value
};

const std::vector<ConversionRow>& conversion_rows() {
    static const char* const trees[] = {"default:tree", "moretrees:spruce_trunk",
                                        "moretrees:birch_trunk", "default:jungletree",
                                        "moretrees:acacia_trunk", "moretrees:oak_trunk"};
    static const std::vector<ConversionRow> rows = [] {
        std::vector<ConversionRow> r(19, ConversionRow{P2_IGNORE, {}});
        r[1] = {P2_IGNORE, {"default:stone"}};
        r[2] = {P2_IGNORE, {"default:dirt_with_grass"}};
        r[3] = {P2_IGNORE, {"default:dirt"}};
        r[4] = {P2_IGNORE, {"default:cobble"}};
        r[5] = {P2_SELECT,
                {"default:wood", "moretrees:spruce_planks", "moretrees:birch_planks",
                 "default:junglewood", "moretrees:acacia_planks", "moretrees:oak_planks"}};
        r[6] = {P2_SELECT,
                {"default:wood", "moretrees:spruce_sapling", "moretrees:birch_sapling",
                 "default:junglesapling", "moretrees:acacia_sapling", "moretrees:oak_sapling"}};
        r[7] = {P2_IGNORE, {"zqland:bedrock"}};
        r[8] = {P2_IGNORE, {"default:water_flowing"}};
        r[9] = {P2_IGNORE, {"default:water_source"}};
        r[10] = {P2_IGNORE, {"default:lava_flowing"}};
        r[11] = {P2_IGNORE, {"default:lava_source"}};
        r[12] = {P2_SELECT, {"default:sand", "default:desert_sand"}};
        r[13] = {P2_IGNORE, {"default:gravel"}};
        r[14] = {P2_IGNORE, {"default:stone_with_gold"}};
        r[15] = {P2_IGNORE, {"default:stone_with_iron"}};
        r[16] = {P2_IGNORE, {"default:stone_with_coal"}};
        r[17] = {P2_SELECT, {std::begin(trees), std::end(trees)}};
        std::vector<const char*> leaves;
        for (int i = 0; i < 16; ++i)
            leaves.push_back(i % 4 == 0   ? "default:leaves"
                             : i % 4 == 1 ? "moretrees:spruce_leaves"
                             : i % 4 == 2 ? "moretrees:birch_leaves"
                                          : "default:jungleleaves");
        r[18] = {P2_SELECT, leaves};
        return r;
    }();
    return rows;
}

// What a row's entries hold: the bits every one has, and the bits any one has.
struct RowSummary {
    uint32_t all, any;
};

// One file row of `w` cells into a record row, mirrored: record cell x (0-based) is file cell
// w - 1 - x. Each cell's entry is `pairs[id << 8 | data]` (the cell in bits 0-15, the orientation
// byte in bits 16-23); the row is written whole, whatever its entries hold.
RowSummary convert_row(const uint32_t* pairs, const uint8_t* blocks, const uint8_t* data,
                       size_t w, uint16_t* cells, uint8_t* param2) {
    size_t x = 0;
    uint32_t all = ~0u, any = 0;
#if defined(__SSE2__)
    __m128i v_all = _mm_set1_epi32(-1), v_any = _mm_setzero_si128();
    // The entries of record cells at .. at + 3, which are file cells w - 1 - at down to
    // w - 4 - at.
    auto four = [pairs, blocks, data, w](size_t at) {
        const size_t f = w - 1 - at;
        auto entry = [&](size_t i) {
            return static_cast<int>(pairs[uint32_t{blocks[f - i]} << 8 | data[f - i]]);
        };
        return _mm_set_epi32(entry(3), entry(2), entry(1), entry(0));
    };
    for (; x + 16 <= w; x += 16) {
        // Sixteen cells of one pair (air above and around a building, a wall's inside) take
        // one entry.
        const size_t f = w - 16 - x;
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + f));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + f));
        // The cells' keys as 16-bit lanes, the first eight and the last eight, and the first
        // key in every lane.
        const __m128i lo = _mm_unpacklo_epi8(dv, bv), hi = _mm_unpackhi_epi8(dv, bv);
        const __m128i first = _mm_shuffle_epi32(_mm_shufflelo_epi16(lo, 0), 0);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(lo, hi), _mm_cmpeq_epi16(lo, first));
        if (_mm_movemask_epi8(same) == 0xFFFF) {
            const uint32_t e = pairs[uint32_t{blocks[f]} << 8 | data[f]];
            const __m128i c = _mm_set1_epi16(static_cast<short>(e & 0xFFFF));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x + 8), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(param2 + x),
                             _mm_set1_epi8(static_cast<char>(e >> 16 & 0xFF)));
            all &= e;
            any |= e;
            continue;
        }
        const __m128i e0 = four(x), e1 = four(x + 4), e2 = four(x + 8), e3 = four(x + 12);
        v_all = _mm_and_si128(v_all, _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3)));
        v_any = _mm_or_si128(v_any, _mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3)));
        // The low 16 bits, sign-extended so that the signed pack keeps them as they are.
        auto cell = [](__m128i e) { return _mm_srai_epi32(_mm_slli_epi32(e, 16), 16); };
        auto turn = [](__m128i e) { return _mm_srli_epi32(_mm_slli_epi32(e, 8), 24); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x),
                         _mm_packs_epi32(cell(e0), cell(e1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x + 8),
                         _mm_packs_epi32(cell(e2), cell(e3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(param2 + x),
                         _mm_packus_epi16(_mm_packs_epi32(turn(e0), turn(e1)),
                                          _mm_packs_epi32(turn(e2), turn(e3))));
    }
    alignas(16) uint32_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v_all);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), v_any);
    for (int i = 0; i < 4; ++i) {
        all &= lanes[i];
        any |= lanes[4 + i];
    }
#endif
    // The row's last cells (all of a row shorter than 16).
    for (; x < w; ++x) {
        const size_t f = w - 1 - x;
        const uint32_t e = pairs[uint32_t{blocks[f]} << 8 | data[f]];
        cells[x] = static_cast<uint16_t>(e);
        param2[x] = static_cast<uint8_t>(e >> 16);
        all &= e;
        any |= e;
    }
    return {all, any};
}

int facing(int data) {
    switch (data) {
        case 0: return 3;
        case 1: return 1;
        case 2: return 0;
        case 3: return 2;
        default: return data;
    }
}

}  // namespace

bool walk_nbt(std::string_view bytes, NbtValues& out) {
    NbtWalker walker(bytes);
    return walker.walk(out);
}

BlockConversion HandleSchematics::findZQ2QLConversion(int blockid, int blockdata) {
    if (blockid == 0) return {"air", 0};
    const auto& rows = conversion_rows();
    if (blockid < 0 || static_cast<size_t>(blockid) >= rows.size() ||
        rows[static_cast<size_t>(blockid)].targets.empty())
        return {"zqland:" + std::to_string(blockid) + "_" + std::to_string(blockdata), 0};
    const ConversionRow& row = rows[static_cast<size_t>(blockid)];
    const std::string target = row.targets.front();
    auto p2 = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    switch (row.mode) {
        case P2_IGNORE: return {target, 0};
        case P2_COPY: return {target, p2(blockdata)};
        case P2_CONVERT: return {target, p2(facing(blockdata))};
        case P2_STAIR:
            if (blockdata >= 4) return {target + "upside_down", p2(facing(blockdata - 4))};
            return {target, p2(facing(blockdata))};
        case P2_SELECT: {
            const size_t i = blockdata >= 0 && static_cast<size_t>(blockdata) < row.targets.size()
                                 ? static_cast<size_t>(blockdata)
                                 : 0;
            return {row.targets[i], 0};
        }
    }
    return {target, 0};
}

// The cells of an NBT box into `r` (sized already), mirrored along x. Names join the list,
// and beds the bed list, in the order y, then x, then z; each (block id, data value) pair is
// converted once. The cells themselves are filled a level at a time in the order both arrays
// lie in memory: a level is walked in the listing order only when it holds a pair not met
// before, or a bed.
void HandleSchematics::fill_nbt_cells(Binfo& r, std::string_view blocks,
                                      std::string_view data) const {
    constexpr uint32_t KNOWN = 1u << 31, BED = 1u << 30;
    // Per pair (block id in the high byte, data value in the low): KNOWN, BED, the orientation
    // byte (bits 16-23) and the cell (0 for air). One table of every pair per thread, kept
    // between reads and put back to zeros entry by entry afterwards, so that a read touches
    // only the few lines of the pairs its box holds and finds each pair with a single load.
    thread_local std::unique_ptr<uint32_t[]> table = std::make_unique<uint32_t[]>(1u << 16);
    std::vector<uint16_t> met;
    struct Reset {
        uint32_t* table;
        const std::vector<uint16_t>& met;
        ~Reset() {
            for (uint16_t k : met) table[k] = 0;
        }
    } reset{table.get(), met};
    uint32_t* const pairs = table.get();
    auto entry = [&](uint8_t id, uint8_t value) -> uint32_t& {
        const uint16_t k = static_cast<uint16_t>(id << 8 | value);
        if (!(pairs[k] & KNOWN)) met.push_back(k);
        return pairs[k];
    };
    std::map<std::string, int, std::less<>> index_of;
    const size_t W = static_cast<size_t>(r.size.x), H = static_cast<size_t>(r.size.y),
                 L = static_cast<size_t>(r.size.z);
    const auto* b = reinterpret_cast<const uint8_t*>(blocks.data());
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    uint16_t* cells = r.cells.data();
    uint8_t* param2 = r.param2.data();
    for (size_t y = 0; y < H; ++y) {
        const size_t level = y * L * W;
        // File position (W - x, y - 1, z - 1) of the record cell (x, y, z), both 1-based.
        auto file_at = [&](size_t x, size_t z) { return level + (z - 1) * W + (W - x); };
        // The level's cells row by row; false when it holds a pair not met before (its cells
        // are then written again).
        bool beds = false;
        auto fill_level = [&] {
            uint32_t all = ~0u, any = 0;
            for (size_t z = 1; z <= L; ++z) {
                const RowSummary e = convert_row(pairs, b + file_at(W, z), d + file_at(W, z), W,
                                                 cells + ((z - 1) * H + y) * W,
                                                 param2 + ((z - 1) * H + y) * W);
                all &= e.all;
                any |= e.any;
            }
            beds = (any & BED) != 0;
            return (all & KNOWN) != 0;
        };
        if (!fill_level()) {
            // The level's new pairs in the listing order, then the level again.
            for (size_t x = 1; x <= W; ++x)
                for (size_t z = 1; z <= L; ++z) {
                    const size_t f = file_at(x, z);
                    uint32_t& e = entry(b[f], d[f]);
                    if (e & KNOWN) continue;
                    const BlockConversion c = findZQ2QLConversion(b[f], d[f]);
                    auto [it, added] = index_of.try_emplace(c.name, 0);
                    if (added) {
                        r.nodenames.push_back(c.name);
                        it->second = static_cast<int>(r.nodenames.size());
                    }
                    e = KNOWN | (bed_node_names.count(c.name) ? BED : 0);
                    if (c.name != "air")
                        e |= uint32_t{c.param2} << 16 | static_cast<uint32_t>(it->second);
                }
            fill_level();
        }
        if (!beds) continue;
        for (size_t x = 1; x <= W; ++x)
            for (size_t z = 1; z <= L; ++z) {
                const size_t f = file_at(x, z);
                if (!(pairs[uint32_t{b[f]} << 8 | d[f]] & BED)) continue;
                const BlockConversion c = findZQ2QLConversion(b[f], d[f]);
                ++r.bed_count;
                r.bed_list.push_back({static_cast<int>(x), static_cast<int>(y + 1),
                                      static_cast<int>(z), c.param2,
                                      static_cast<int>(registry().id_of(c.name))});
            }
    }
}

std::optional<Binfo> HandleSchematics::analyze_zq_schematic_file(const std::string& path) const {
    std::optional<std::string> bytes = read_building_file(path + ".schematic");
    if (!bytes) return std::nullopt;
    NbtValues v;
    const bool walked = walk_nbt(*bytes, v);
    Binfo r;
    const bool sound = walked && v.width && v.height && v.length && v.blocks && v.data &&
                       *v.width <= MAX_RECORD_SIDE && *v.height <= MAX_RECORD_SIDE &&
                       *v.length <= MAX_RECORD_SIDE &&
                       r.resize({static_cast<int>(*v.width), static_cast<int>(*v.height),
                                 static_cast<int>(*v.length)}) &&
                       v.blocks->size() == r.volume() && v.data->size() == r.volume();
    if (!sound) {
        server().log().warning("[analyze_zq_schematic_file] ERROR: Failed to analyze " + path +
                               ".schematic");
        return std::nullopt;
    }
    fill_nbt_cells(r, *v.blocks, *v.data);
    r.rotated = 90;
    return r;
}

}  // namespace tessera::handle_schematics
