#pragma once
// Placing schematics into the world (through a bulk buffer) and making them from an area.
//
// Placement: the lowest corner of the (turned) box goes to `pos`, or the box is centred on
// `pos` along the axes named by the flags "place_center_x", "place_center_y" and
// "place_center_z". Per level and per cell the probability (low seven bits, out of 127) is
// drawn; a cell that is not forced (high bit, or force_placement) only fills air or unloaded
// cells. Cells named "ignore" and names that are no registered block kind leave the world as
// it is. A quarter turn takes +Z to +X, as one step of a facing value does, and turns the
// orientation byte of facing and wall-side kinds with it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/world/schematic_format.h"

namespace tessera {

class World;
class VoxelBuffer;
class RandomGenerator;
struct NodeDef;

enum class Rotation { R0, R90, R180, R270, Random };

// "0", "90", "180", "270" or "random"; nothing for any other text.
std::optional<Rotation> parse_rotation(std::string_view text);

struct PlaceFlags {
    bool center_x = false, center_y = false, center_z = false;
};
// A comma-separated list of flag names; unknown names are ignored.
PlaceFlags parse_place_flags(std::string_view flags);

using NameReplacements = std::map<std::string, std::string, std::less<>>;

// The box a placement covers (after the turn, which must not be Random, and centring).
struct PlacementBox {
    Pos minp, maxp;
};
PlacementBox schematic_box(Pos pos, const Schematic& schematic, Rotation rotation,
                           const PlaceFlags& flags);

// The orientation byte of a block of this kind after `quarter_turns` turns about the vertical.
uint8_t rotate_param2(const NodeDef& def, uint8_t param2, int quarter_turns);

// Places into a buffer; cells outside the buffer's area are skipped. `random` draws the turn
// (for Random) and the probabilities; it may be null when neither needs a draw.
void place_schematic_on_buffer(VoxelBuffer& buffer, Pos pos, const Schematic& schematic,
                               Rotation rotation, RandomGenerator* random,
                               const NameReplacements& replacements = {},
                               bool force_placement = false, std::string_view flags = "");

// Reads the box into a buffer, places, and writes it back (light recomputed, liquids told).
void place_schematic(World& world, Pos pos, const Schematic& schematic, Rotation rotation,
                     RandomGenerator* random, const NameReplacements& replacements = {},
                     bool force_placement = false, std::string_view flags = "");
// The same from file bytes; a malformed file places nothing and returns false with the
// reason in `error`.
bool place_schematic(World& world, Pos pos, std::string_view file_bytes, Rotation rotation,
                     RandomGenerator* random, std::string* error = nullptr,
                     const NameReplacements& replacements = {}, bool force_placement = false,
                     std::string_view flags = "");

// A probability byte for one world cell of the area (cells not listed get 255: always,
// forced, as the saved-building writer marks them).
struct SchematicCellProb {
    Pos pos;
    uint8_t prob;
};
// A probability byte for one level, counted from the bottom of the area (0-based).
struct SchematicSliceProb {
    int ypos;
    uint8_t prob;
};

// The box p1..p2 (corners in any order) as a schematic; unloaded cells become "ignore".
// Entries outside the box are ignored. The box must fit the format's limits
// (std::invalid_argument otherwise).
Schematic create_schematic(const World& world, Pos p1, Pos p2,
                           const std::vector<SchematicCellProb>& probability_list = {},
                           const std::vector<SchematicSliceProb>& slice_prob_list = {});
// The same in file form.
std::string create_schematic_file(const World& world, Pos p1, Pos p2,
                                  const std::vector<SchematicCellProb>& probability_list = {},
                                  const std::vector<SchematicSliceProb>& slice_prob_list = {});

}  // namespace tessera
