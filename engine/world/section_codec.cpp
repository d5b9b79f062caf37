#include "engine/world/section_codec.h"

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/compress.h"
#include "engine/world/map.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessera {

// Payload (little-endian), deflated after the version byte:
//   u16 name count, names (u16 length + bytes): local id = position in this table
//   4096 x u16 local id, 4096 x u8 param1, 4096 x u8 param2
//   u32 metadata count; each: u16 cell, u32 field count, fields (u32 len key, u32 len value),
//       u32 len inventory text
//   u32 timer count; each: u16 cell, f64 timeout, f64 elapsed
//   u32 object count; each: u32 len name, f64 x, y, z, u32 len staticdata
//       (version 2: then f64 game time it was stored at)
//   f64 timestamp

namespace {

// Appends little-endian values to a buffer that keeps its capacity between sections.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out_.append(b, 2);
    }
    void u32(uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out_.append(b, 4);
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    void str16(std::string_view s) {
        u16(static_cast<uint16_t>(s.size()));
        out_.append(s);
    }
    void str32(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    // n bytes to fill in place.
    char* grow(size_t n) {
        const size_t at = out_.size();
        out_.resize(at + n);
        return out_.data() + at;
    }

private:
    std::string& out_;
};

class Reader {
public:
    explicit Reader(std::string_view d) : d_(d) {}
    size_t remaining() const { return d_.size() - pos_; }
    bool u8(uint8_t& v) {
        if (remaining() < 1) return false;
        v = static_cast<uint8_t>(d_[pos_++]);
        return true;
    }
    bool u16(uint16_t& v) {
        uint8_t a, b;
        if (!u8(a) || !u8(b)) return false;
        v = static_cast<uint16_t>(a | (b << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        uint16_t a, b;
        if (!u16(a) || !u16(b)) return false;
        v = a | (static_cast<uint32_t>(b) << 16);
        return true;
    }
    bool u64(uint64_t& v) {
        uint32_t a, b;
        if (!u32(a) || !u32(b)) return false;
        v = a | (static_cast<uint64_t>(b) << 32);
        return true;
    }
    bool f64(double& v) {
        uint64_t bits;
        if (!u64(bits)) return false;
        v = std::bit_cast<double>(bits);
        return true;
    }
    bool bytes(size_t n, std::string_view& out) {
        if (remaining() < n) return false;
        out = d_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool str16(std::string_view& out) {
        uint16_t n;
        return u16(n) && bytes(n, out);
    }
    bool str32(std::string_view& out) {
        uint32_t n;
        return u32(n) && bytes(n, out);
    }

private:
    std::string_view d_;
    size_t pos_ = 0;
};

SectionDecodeResult fail(std::string message) {
    SectionDecodeResult r;
    r.error = "Bad section data: " + std::move(message);
    return r;
}

}  // namespace

// Where the payload repeats itself. The ids, two bytes a cell: the cell before in x, the cell
// behind, the cell below, and a repeated byte (runs of id 0, whose bytes are all zero). The
// one-byte lights and orientations: the cell before, below and behind. Elsewhere any of these.
constexpr uint16_t ID_STRIDES[] = {2, 512, 32, 1};
constexpr uint16_t PARAM_STRIDES[] = {1, 16, 256};
constexpr uint16_t ANY_STRIDES[] = {2, 1, 512, 32, 256, 16};

struct SectionEncoder::Scratch {
    // Content id -> local id + 1 (0: not in the section yet), for every id there can be. Only
    // the entries of `order` are set while a section is encoded, and they are cleared after.
    std::vector<uint16_t> local = std::vector<uint16_t>(size_t{std::numeric_limits<ContentId>::max()} + 1, 0);
    std::vector<ContentId> order;
    uint16_t cells[SECTION_VOLUME];
    std::string payload;
    std::string blob;
    // What deflate_at_strides writes into, kept at its largest size.
    std::unique_ptr<char[]> packed;
    size_t packed_room = 0;
    std::optional<Deflater> deflater;  // for the zlib packing only
};

SectionEncoder::SectionEncoder(int zlib_level) : scratch_(std::make_unique<Scratch>()) {
    scratch_->deflater.emplace(zlib_level);
}
SectionEncoder::SectionEncoder(SectionPacking packing) : scratch_(std::make_unique<Scratch>()) {
    if (packing == SectionPacking::Zlib) scratch_->deflater.emplace(-1);
}
SectionEncoder::~SectionEncoder() = default;

namespace {

template <class NameOf>
void write_cells(Writer& w, const MapSection& section, const NameOf& name_of,
                 std::vector<uint16_t>& local, std::vector<ContentId>& order, uint16_t* cells) {
    const ContentId* ids = section.ids();
    // The section's own id table, in order of first appearance. Cells mostly come in runs of
    // one kind, which keep the id found for the run's first cell.
    order.clear();
    ContentId run_id = ids[0];
    uint16_t run_local = 0;
    order.push_back(run_id);
    local[run_id] = 1;
    int i = 0;
#if defined(__SSE2__)
    // Eight cells at a time while they go on with the run's kind.
    static_assert(sizeof(ContentId) == 2 && SECTION_VOLUME % 8 == 0);
    while (i < SECTION_VOLUME) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(eight, _mm_set1_epi16(static_cast<short>(run_id)))) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_set1_epi16(static_cast<short>(run_local)));
            i += 8;
            continue;
        }
        // Mixed kinds: each through the table, no guessing where the kind changes.
        for (const int end = i + 8; i < end; ++i) {
            uint16_t& slot = local[ids[i]];
            if (slot == 0) [[unlikely]] {
                order.push_back(ids[i]);
                slot = static_cast<uint16_t>(order.size());
            }
            cells[i] = static_cast<uint16_t>(slot - 1);
        }
        run_id = ids[i - 1];
        run_local = cells[i - 1];
    }
#endif
    for (; i < SECTION_VOLUME; ++i) {
        const ContentId id = ids[i];
        if (id != run_id) {
            uint16_t& slot = local[id];
            if (slot == 0) {
                order.push_back(id);
                slot = static_cast<uint16_t>(order.size());
            }
            run_id = id;
            run_local = static_cast<uint16_t>(slot - 1);
        }
        cells[i] = run_local;
    }
    w.u16(static_cast<uint16_t>(order.size()));
    for (ContentId id : order) {
        w.str16(name_of(id));
        local[id] = 0;
    }
    char* out = w.grow(size_t{SECTION_VOLUME} * 2);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, cells, size_t{SECTION_VOLUME} * 2);
    } else {
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            out[2 * i] = static_cast<char>(cells[i]);
            out[2 * i + 1] = static_cast<char>(cells[i] >> 8);
        }
    }
    std::memcpy(w.grow(SECTION_VOLUME), section.param1s(), SECTION_VOLUME);
    std::memcpy(w.grow(SECTION_VOLUME), section.param2s(), SECTION_VOLUME);
}

// Whether some stored object carries a time of its own (else the section's timestamp stands
// for all of them, as in version 1: the object table reads an unknown time so).
bool has_object_times(const MapSection& section) {
    for (const StoredObject& o : section.objects())
        if (o.stored_time != TIMESTAMP_UNDEFINED && o.stored_time != section.timestamp()) return true;
    return false;
}

void write_extras(Writer& w, const MapSection& section, bool object_times) {
    uint32_t meta_count = 0;
    for (const auto& kv : section.metas())
        if (!kv.second.empty()) ++meta_count;
    w.u32(meta_count);
    for (const auto& [i, meta] : section.metas()) {
        if (meta.empty()) continue;
        w.u16(i);
        w.u32(static_cast<uint32_t>(meta.fields().size()));
        for (const auto& [k, v] : meta.fields()) {
            w.str32(k);
            w.str32(v);
        }
        w.str32(meta.inventory().to_text());
    }

    const auto& timers = section.timers();
    w.u32(static_cast<uint32_t>(timers.size()));
    for (const auto& [i, t] : timers) {
        w.u16(i);
        w.f64(t.timeout);
        w.f64(t.elapsed);
    }

    w.u32(static_cast<uint32_t>(section.objects().size()));
    for (const StoredObject& o : section.objects()) {
        w.str32(o.name);
        w.f64(o.pos.x);
        w.f64(o.pos.y);
        w.f64(o.pos.z);
        w.str32(o.staticdata);
        if (object_times) w.f64(o.stored_time);
    }
    w.f64(section.timestamp());
}

}  // namespace

template <class NameOf>
std::string_view SectionEncoder::encode_with(const MapSection& section, const NameOf& name_of) {
    Scratch& s = *scratch_;
    s.payload.clear();
    // Cells, lights and orientations, plus room for a short name table and a few extras.
    s.payload.reserve(size_t{SECTION_VOLUME} * 4 + 1024);
    Writer w(s.payload);
    write_cells(w, section, name_of, s.local, s.order, s.cells);
    const size_t ids_at = s.payload.size() - size_t{SECTION_VOLUME} * 4;
    const bool object_times = has_object_times(section);
    write_extras(w, section, object_times);
    const char version = static_cast<char>(object_times ? SECTION_FORMAT_VERSION_OBJECT_TIMES
                                                        : SECTION_FORMAT_VERSION);
    if (!s.deflater) {
        const size_t room = 1 + deflate_at_strides_bound(s.payload.size());
        if (room > s.packed_room) {
            s.packed = std::make_unique_for_overwrite<char[]>(room);
            s.packed_room = room;
        }
        s.packed[0] = version;
        const StridePart parts[] = {{ids_at, ANY_STRIDES},
                                    {ids_at + size_t{SECTION_VOLUME} * 2, ID_STRIDES},
                                    {ids_at + size_t{SECTION_VOLUME} * 4, PARAM_STRIDES},
                                    {s.payload.size(), ANY_STRIDES}};
        return {s.packed.get(), 1 + deflate_at_strides(s.payload, parts, s.packed.get() + 1)};
    }
    s.blob.assign(1, version);
    s.deflater->compress(s.payload, s.blob);
    return s.blob;
}

std::string_view SectionEncoder::encode(const MapSection& section, const Registry& registry) {
    return encode_with(section, [&](ContentId id) -> std::string_view { return registry.name_of(id); });
}

std::string_view SectionEncoder::encode(const MapSection& section, const ContentNames& names) {
    return encode_with(section, [&](ContentId id) -> std::string_view {
        return id < names.size() ? std::string_view(names[id]) : std::string_view(names.at(CONTENT_UNKNOWN));
    });
}

ContentNames content_names(const Registry& registry) {
    ContentNames names(registry.id_count());
    for (size_t id = 0; id < names.size(); ++id) names[id] = registry.name_of(static_cast<ContentId>(id));
    return names;
}

std::string encode_section(const MapSection& section, const Registry& registry) {
    SectionEncoder encoder;
    return std::string(encoder.encode(section, registry));
}

SectionDecodeResult decode_section(std::string_view blob, Pos section_pos, Registry& registry) {
    if (blob.empty()) return fail("empty");
    const auto version = static_cast<unsigned char>(blob[0]);
    if (version != SECTION_FORMAT_VERSION && version != SECTION_FORMAT_VERSION_OBJECT_TIMES)
        return fail("unsupported version " + std::to_string(version));
    std::string zerr;
    std::optional<std::string> payload = zlib_decompress(blob.substr(1), MAX_SECTION_BYTES, &zerr);
    if (!payload) return fail("compressed stream: " + zerr);
    return decode_section_payload(*payload, section_pos, registry, version);
}

SectionDecodeResult decode_section_payload(std::string_view payload, Pos section_pos,
                                           Registry& registry, unsigned char version) {
    Reader r(payload);

    uint16_t name_count;
    if (!r.u16(name_count)) return fail("truncated name table");
    if (name_count == 0 || name_count > SECTION_VOLUME) return fail("name count out of range");
    // Each name takes at least its two length bytes.
    if (r.remaining() < size_t{name_count} * 2) return fail("name table longer than the data");
    std::vector<ContentId> ids(name_count);
    for (uint16_t k = 0; k < name_count; ++k) {
        std::string_view name;
        if (!r.str16(name)) return fail("truncated name");
        ids[k] = registry.id_for_stored_name(name);
    }

    auto section = std::make_unique<MapSection>(section_pos);
    if (r.remaining() < size_t{SECTION_VOLUME} * 4) return fail("truncated cells");
    uint16_t bad_id = 0;
    section->rewrite_ids([&](ContentId* cell_ids) {
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            uint16_t c = 0;
            r.u16(c);
            if (c >= name_count) {
                bad_id = c;
                return;
            }
            cell_ids[i] = ids[c];
        }
    });
    if (bad_id >= name_count)
        return fail("cell names id " + std::to_string(bad_id) + " past the table");
    std::string_view p1, p2;
    r.bytes(SECTION_VOLUME, p1);
    r.bytes(SECTION_VOLUME, p2);
    std::memcpy(section->param1s(), p1.data(), SECTION_VOLUME);
    std::memcpy(section->param2s(), p2.data(), SECTION_VOLUME);

    uint32_t meta_count;
    if (!r.u32(meta_count)) return fail("truncated metadata count");
    if (meta_count > SECTION_VOLUME || r.remaining() < size_t{meta_count} * 10)
        return fail("metadata count out of range");
    for (uint32_t m = 0; m < meta_count; ++m) {
        uint16_t cell;
        uint32_t field_count;
        if (!r.u16(cell) || !r.u32(field_count)) return fail("truncated metadata");
        if (cell >= SECTION_VOLUME) return fail("metadata cell out of range");
        if (section->find_meta(cell)) return fail("metadata given twice for one cell");
        if (r.remaining() / 8 < field_count) return fail("field count longer than the data");
        NodeMeta& meta = section->get_meta(cell);
        for (uint32_t f = 0; f < field_count; ++f) {
            std::string_view k, v;
            if (!r.str32(k) || !r.str32(v)) return fail("truncated field");
            if (k.empty()) return fail("field without a key");
            meta.set_string(k, v);
        }
        std::string_view inv_text;
        if (!r.str32(inv_text)) return fail("truncated inventory");
        meta.inventory().set_registry(&registry);
        if (!inv_text.empty())
            if (auto err = meta.inventory().load_text(inv_text)) return fail("inventory: " + *err);
    }

    uint32_t timer_count;
    if (!r.u32(timer_count)) return fail("truncated timer count");
    if (timer_count > SECTION_VOLUME || r.remaining() / 18 < timer_count)
        return fail("timer count out of range");
    for (uint32_t t = 0; t < timer_count; ++t) {
        uint16_t cell = 0;
        NodeTimerState st;
        r.u16(cell);
        r.f64(st.timeout);
        r.f64(st.elapsed);
        if (cell >= SECTION_VOLUME) return fail("timer cell out of range");
        if (!std::isfinite(st.timeout) || !std::isfinite(st.elapsed) || !(st.timeout > 0))
            return fail("timer with a bad timeout or elapsed time");
        if (section->find_timer(cell)) return fail("timer given twice for one cell");
        section->set_timer(cell, st);
    }

    uint32_t object_count;
    if (!r.u32(object_count)) return fail("truncated object count");
    if (r.remaining() / 32 < object_count) return fail("object count longer than the data");
    for (uint32_t o = 0; o < object_count; ++o) {
        StoredObject obj;
        std::string_view name, data;
        if (!r.str32(name) || !r.f64(obj.pos.x) || !r.f64(obj.pos.y) || !r.f64(obj.pos.z) ||
            !r.str32(data))
            return fail("truncated object");
        if (!std::isfinite(obj.pos.x) || !std::isfinite(obj.pos.y) || !std::isfinite(obj.pos.z))
            return fail("object at a position that is not a number");
        if (version == SECTION_FORMAT_VERSION_OBJECT_TIMES) {
            if (!r.f64(obj.stored_time)) return fail("truncated object");
            if (!std::isfinite(obj.stored_time))
                return fail("object stored at a time that is not a number");
        }
        obj.name = name;
        obj.staticdata = data;
        section->objects().push_back(std::move(obj));
    }

    double stamp;
    if (!r.f64(stamp)) return fail("truncated timestamp");
    if (!std::isfinite(stamp)) return fail("timestamp is not a number");
    if (r.remaining() != 0) return fail(std::to_string(r.remaining()) + " bytes after the end");
    section->set_timestamp(stamp);
    section->set_dirty(false);

    SectionDecodeResult out;
    out.section = std::move(section);
    return out;
}

}  // namespace tessera
