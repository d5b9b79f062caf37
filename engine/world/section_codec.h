#pragma once
// The stored form of a map section: a version byte followed by a zlib stream of the cells
// (with the section's own id -> name table, since names and not ids are stable between runs),
// metadata with inventories, timers, stored objects and the timestamp.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class MapSection;
class Registry;

// Version 2 adds the game time each stored object was stored at; a section whose objects all
// carry the section's own timestamp is written as version 1, which both read.
constexpr unsigned char SECTION_FORMAT_VERSION = 1;
constexpr unsigned char SECTION_FORMAT_VERSION_OBJECT_TIMES = 2;
// No section inflates past this, whatever its header says.
constexpr size_t MAX_SECTION_BYTES = 16u << 20;

// The name of every content id, by id: what an encoder off the main thread reads instead of the
// registry, which loads may change meanwhile. Ids past its end encode as "unknown".
using ContentNames = std::vector<std::string>;
ContentNames content_names(const Registry& registry);

// How an encoder deflates: through zlib at a level, or at the strides of the cells' rows and
// layers (deflate_at_strides), several times faster for a little more size. Both are zlib
// streams any reader of the format inflates.
enum class SectionPacking { Zlib, Strides };

// Encodes sections one after another with one id table, one output buffer and one deflate
// stream, so that a save of many sections sets them up once.
class SectionEncoder {
public:
    // zlib's level (-1 its default); any level reads back the same.
    explicit SectionEncoder(int zlib_level = -1);
    explicit SectionEncoder(SectionPacking packing);
    ~SectionEncoder();
    SectionEncoder(const SectionEncoder&) = delete;
    SectionEncoder& operator=(const SectionEncoder&) = delete;

    // The stored form; it stays valid until the next call.
    std::string_view encode(const MapSection& section, const Registry& registry);
    std::string_view encode(const MapSection& section, const ContentNames& names);

private:
    template <class NameOf>
    std::string_view encode_with(const MapSection& section, const NameOf& name_of);
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

// One section on its own (an encoder made for the call).
std::string encode_section(const MapSection& section, const Registry& registry);

struct SectionDecodeResult {
    std::unique_ptr<MapSection> section;  // null on failure
    std::string error;                    // why, when it failed
    explicit operator bool() const { return section != nullptr; }
};

// Never reads past the end: every count and length is checked against the bytes that remain.
// Names are resolved through aliases; a name no longer registered keeps an id of its own that
// reads as "unknown" and is written back under its name (hence the registry is not const).
SectionDecodeResult decode_section(std::string_view blob, Pos section_pos, Registry& registry);
// The same for the inflated payload (what follows the version byte, once decompressed) of the
// given format version.
SectionDecodeResult decode_section_payload(std::string_view payload, Pos section_pos,
                                           Registry& registry,
                                           unsigned char version = SECTION_FORMAT_VERSION);

}  // namespace tessera
