#pragma once
// The compact schematic file: a box of cells with a name table, read and written byte for
// byte as the building-file package expects it.
//
// Layout (all numbers unsigned big-endian):
//   "QDFX", version (2), width X (2), height Y (2), depth Z (2),
//   from version 3 on: Y level probability bytes, bottom level first,
//   name count C (2), C times: length (2) and the name's bytes,
//   one zlib stream of 4 * X * Y * Z bytes: 2-byte name indices, then one probability byte
//   per cell, then one orientation byte per cell; cells z outermost, then y, x innermost.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

// A probability byte: the low seven bits are the chance out of 127 (0 never, 127 always),
// the high bit forces the cell over blocks that are not air. Level probabilities use the low
// seven bits alone.
constexpr uint8_t SCHEMATIC_PROB_MASK = 0x7F;
constexpr uint8_t SCHEMATIC_PROB_NEVER = 0x00;
constexpr uint8_t SCHEMATIC_PROB_ALWAYS = 0x7F;
constexpr uint8_t SCHEMATIC_FORCE_PLACE = 0x80;

constexpr uint16_t SCHEMATIC_VERSION = 3;
// Limits on what a file may declare, checked before anything is allocated.
constexpr int SCHEMATIC_MAX_DIMENSION = 2048;
constexpr size_t SCHEMATIC_MAX_CELLS = size_t{1} << 24;

struct Schematic {
    Pos size;                          // width X, height Y, depth Z
    std::vector<uint8_t> yslice_prob;  // one per level, bottom first
    std::vector<std::string> names;
    // Per cell, in file order: index into `names`, probability byte, orientation byte.
    std::vector<uint16_t> ids;
    std::vector<uint8_t> probs;
    std::vector<uint8_t> param2;

    // A box of `size` filled with the single name `fill`, every cell and level always placed
    // and not forced.
    static Schematic filled(Pos size, std::string fill = "air");

    size_t volume() const {
        return static_cast<size_t>(size.x) * static_cast<size_t>(size.y) *
               static_cast<size_t>(size.z);
    }
    // 0-based cell coordinates inside the box.
    size_t index(int x, int y, int z) const {
        return (static_cast<size_t>(z) * static_cast<size_t>(size.y) + static_cast<size_t>(y)) *
                   static_cast<size_t>(size.x) +
               static_cast<size_t>(x);
    }
    // The index of `name`, appending it when absent.
    uint16_t name_index(std::string_view name);

    bool operator==(const Schematic&) const = default;
};

// Parses file bytes; on a malformed file returns nothing and, when `error` is given, a text
// naming what is wrong. Versions 1 and 2 carry no level probabilities (all become 255);
// versions above 3 are read like 3.
std::optional<Schematic> decode_schematic(std::string_view bytes, std::string* error = nullptr);

// The file bytes, version 3. Throws std::invalid_argument when the struct is inconsistent
// (array lengths not matching the size, an index past the name table, a size out of limits,
// a name longer than 65535 bytes).
std::string encode_schematic(const Schematic& schematic);

// The consistency check of encode_schematic: empty when the struct is sound.
std::string validate_schematic(const Schematic& schematic);

}  // namespace tessera
