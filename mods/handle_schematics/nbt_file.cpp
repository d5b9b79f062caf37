// NBT schematic files: the tag walk, the other game's block ids as block names, and the
// building read from the uncompressed stream.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#if defined(__SSE2__) && defined(__x86_64__)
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

// Largest file buffer kept between reads.
constexpr size_t KEPT_BUFFER = size_t{4} << 20;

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

// What the record holds for one (block id, data value) pair.
struct PairEntry {
    uint16_t cell = 0;  // 1-based name index, 0 for air
    uint8_t param2 = 0;
    bool known = false;
    bool bed = false;
};

// The pairs of one read. Pairs with a data value below 16 (all of them in the files met in
// practice) are found by `id << 4 | data` in tables that stay in the first-level cache; those
// above are kept apart. `fast` gives the cell of a pair that the row fill may write as it is:
// known, no bed, orientation 0 and an index below SLOW; SLOW for every other pair.
class PairTable {
public:
    static constexpr uint16_t SLOW = 0x8000;

    PairTable() {
        std::fill(std::begin(fast_), std::end(fast_), SLOW);
        met_.reserve(4096);
    }

    const uint16_t* fast() const { return fast_; }
    // A pair not met before is unknown.
    PairEntry& entry(uint8_t id, uint8_t data) {
        return data < 16 ? narrow_[id << 4 | data] : wide_[static_cast<uint16_t>(id << 8 | data)];
    }
    // Takes the pair's entry once it is known: the row fill writes it from now on where it can.
    void learn(uint8_t id, uint8_t data, const PairEntry& e) {
        if (data >= 16) return;
        const unsigned k = id << 4 | data;
        met_.push_back(static_cast<uint16_t>(k));
        if (!e.bed && e.param2 == 0 && e.cell < SLOW) fast_[k] = e.cell;
    }
    // Back to no pair known; the tables stay allocated for the next read on this thread.
    void clear() {
        for (uint16_t k : met_) {
            fast_[k] = SLOW;
            narrow_[k] = PairEntry{};
        }
        met_.clear();
        wide_.clear();
    }

private:
    uint16_t fast_[4096];
    PairEntry narrow_[4096];
    std::vector<uint16_t> met_;
    std::unordered_map<uint16_t, PairEntry> wide_;
};

// One file row of `w` cells into a record row, mirrored: record cell x (0-based) is file cell
// w - 1 - x, written with `fast[id << 4 | (data & 15)]`. Adds the row's data bits to
// `data_bits` (a data value of 16 or more shows there).
void fill_row(const uint16_t* fast, const uint8_t* blocks, const uint8_t* data, size_t w,
              uint16_t* cells, uint8_t& data_bits) {
    size_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(15);
    __m128i dor = zero;
    // Four keys (16-bit lanes of `keys`) into cells at[0], at[-1], at[-2], at[-3].
    auto four = [fast](uint64_t keys, uint16_t* at) {
        at[0] = fast[keys & 0xFFFF];
        at[-1] = fast[keys >> 16 & 0xFFFF];
        at[-2] = fast[keys >> 32 & 0xFFFF];
        at[-3] = fast[keys >> 48];
    };
    for (; x + 16 <= w; x += 16) {
        const size_t f = w - 16 - x;
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + f));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + f));
        dor = _mm_or_si128(dor, dv);
        // Lane i of `lo` is the key of file cell f + i (record cell x + 15 - i), of `hi` that
        // of f + 8 + i (record cell x + 7 - i).
        const __m128i lo = _mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(bv, zero), 4),
                                        _mm_and_si128(_mm_unpacklo_epi8(dv, zero), low));
        const __m128i hi = _mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(bv, zero), 4),
                                        _mm_and_si128(_mm_unpackhi_epi8(dv, zero), low));
        // Sixteen cells of one pair (air above and around a building, a wall's inside) take
        // one entry.
        const __m128i first = _mm_shuffle_epi32(_mm_shufflelo_epi16(lo, 0), 0);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(lo, hi), _mm_cmpeq_epi16(lo, first));
        if (_mm_movemask_epi8(same) == 0xFFFF) {
            const uint16_t e = fast[_mm_cvtsi128_si32(lo) & 0xFFFF];
            const __m128i c = _mm_set1_epi16(static_cast<short>(e));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + x + 8), c);
            continue;
        }
        four(static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), cells + x + 15);
        four(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lo, lo))), cells + x + 11);
        four(static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), cells + x + 7);
        four(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(hi, hi))), cells + x + 3);
    }
    dor = _mm_or_si128(dor, _mm_srli_si128(dor, 8));
    dor = _mm_or_si128(dor, _mm_srli_si128(dor, 4));
    const uint32_t folded = static_cast<uint32_t>(_mm_cvtsi128_si32(dor));
    data_bits |= static_cast<uint8_t>(folded | folded >> 8 | folded >> 16 | folded >> 24);
#endif
    // The row's last cells (all of a row shorter than 16).
    for (; x < w; ++x) {
        const size_t f = w - 1 - x;
        data_bits |= data[f];
        cells[x] = fast[blocks[f] << 4 | (data[f] & 15)];
    }
}

// The bits of a row's cells.
uint16_t row_bits(const uint16_t* cells, size_t w) {
    size_t x = 0;
    uint32_t any = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    __m128i v = _mm_setzero_si128();
    for (; x + 8 <= w; x += 8)
        v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x)));
    v = _mm_or_si128(v, _mm_srli_si128(v, 8));
    v = _mm_or_si128(v, _mm_srli_si128(v, 4));
    any = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    any |= any >> 16;
#endif
    for (; x < w; ++x) any |= cells[x];
    return static_cast<uint16_t>(any);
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

// The cells of an NBT box into `r` (sized already, orientations 0), mirrored along x. Names
// join the list, and beds the bed list, in the order y, then x, then z; each (block id, data
// value) pair is converted once. The cells are filled a level at a time in the order both
// arrays lie in memory; a level is walked in the listing order only when it holds a pair not
// met before, a bed, a turned cell or a data value of 16 or more.
void HandleSchematics::fill_nbt_cells(Binfo& r, std::string_view blocks,
                                      std::string_view data) const {
    // One table a thread, kept between reads (a read touches only the few lines of the pairs
    // its box holds) and emptied afterwards, also when the read throws.
    thread_local const std::unique_ptr<PairTable> pairs = std::make_unique<PairTable>();
    struct Clear {
        PairTable* table;
        ~Clear() { table->clear(); }
    } clear{pairs.get()};
    PairTable* const table = pairs.get();
    const uint16_t* const fast = table->fast();
    std::map<std::string, int, std::less<>> index_of;
    const size_t W = static_cast<size_t>(r.size.x), H = static_cast<size_t>(r.size.y),
                 L = static_cast<size_t>(r.size.z);
    const auto* b = reinterpret_cast<const uint8_t*>(blocks.data());
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    uint16_t* const cells = r.cells.data();
    uint8_t* const param2 = r.param2.data();
    for (size_t y = 0; y < H; ++y) {
        const size_t level = y * L * W;
        // File position (W - x, y - 1, z - 1) of the record cell (x, y, z), both 1-based.
        auto file_at = [&](size_t x, size_t z) { return level + (z - 1) * W + (W - x); };
        auto row_at = [&](size_t z) { return ((z - 1) * H + y) * W; };
        // True when every cell of the level was written as the row fill writes it. The cells
        // are looked at once the whole level is written (cells read back at once would wait
        // on their stores).
        auto fill_level = [&] {
            uint16_t any = 0;
            uint8_t data_bits = 0;
            for (size_t z = 1; z <= L; ++z)
                fill_row(fast, b + file_at(W, z), d + file_at(W, z), W, cells + row_at(z),
                         data_bits);
            for (size_t z = 1; z <= L; ++z) any |= row_bits(cells + row_at(z), W);
            return !(any & PairTable::SLOW) && data_bits < 16;
        };
        if (fill_level()) continue;
        // A cell the row fill could not write: its pair learnt when new, a bed listed. True
        // when the row fill writes the pair from now on.
        auto meet = [&](size_t x, size_t z, uint8_t id, uint8_t value) {
            PairEntry& e = table->entry(id, value);
            if (!e.known) {
                const BlockConversion c = findZQ2QLConversion(id, value);
                auto [it, added] = index_of.try_emplace(c.name, 0);
                if (added) {
                    r.nodenames.push_back(c.name);
                    it->second = static_cast<int>(r.nodenames.size());
                }
                e.known = true;
                e.bed = bed_node_names.count(c.name) != 0;
                if (c.name != "air") {
                    e.cell = static_cast<uint16_t>(it->second);
                    e.param2 = c.param2;
                }
                table->learn(id, value, e);
            }
            if (e.bed) {
                ++r.bed_count;
                r.bed_list.push_back(
                    {static_cast<int>(x), static_cast<int>(y + 1), static_cast<int>(z), e.param2,
                     static_cast<int>(registry().id_of(findZQ2QLConversion(id, value).name))});
            }
            return value < 16 && fast[id << 4 | value] != PairTable::SLOW;
        };
        // The level's new pairs and beds in the listing order.
        bool plain = true;
        const uint8_t* const level_b = b + level;
        const uint8_t* const level_d = d + level;
        const size_t w = W, l = L;
        for (size_t x = 1; x <= w; ++x) {
            const uint8_t* const column_b = level_b + (w - x);
            const uint8_t* const column_d = level_d + (w - x);
            for (size_t z = 0;; ++z) {
                // The next cell of the column that the row fill could not write.
                size_t f = z * w;
                for (; z < l; ++z, f += w) {
                    const unsigned value = column_d[f];
                    if (value >= 16 || fast[column_b[f] << 4 | value] == PairTable::SLOW) break;
                }
                if (z == l) break;
                if (!meet(x, z + 1, column_b[f], column_d[f])) plain = false;
            }
        }
        if (plain && fill_level()) continue;
        // Cell by cell, orientations with them.
        for (size_t z = 1; z <= L; ++z) {
            const size_t row = row_at(z);
            for (size_t x = 1; x <= W; ++x) {
                const size_t f = file_at(x, z);
                const PairEntry& e = table->entry(b[f], d[f]);
                cells[row + x - 1] = e.cell;
                param2[row + x - 1] = e.param2;
            }
        }
    }
}

std::optional<Binfo> HandleSchematics::analyze_zq_schematic_file(const std::string& path) const {
    // The file's bytes in a buffer of this thread's, kept for the next read unless large: the
    // arrays are converted where they lie in it.
    thread_local std::string bytes;
    struct Release {
        ~Release() {
            if (bytes.capacity() > KEPT_BUFFER) std::string().swap(bytes);
        }
    } release;
    if (!read_building_file(path + ".schematic", bytes)) return std::nullopt;
    NbtValues v;
    const bool walked = walk_nbt(bytes, v);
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
