/*
 * Stamps a schematic into the world, turned, centred and thinned by chance as asked, and captures
 * a box of the world as a schematic. Placement from file bytes decodes first, then joins the world
 * overload, which settles the turn, reads the target box into a VoxelBuffer, runs
 * place_schematic_on_buffer on it and writes it back. Both steps derive the box through
 * schematic_box from the same position, turn and flags, so these have to agree. A random turn is
 * resolved before the box is computed, since schematic_box treats Random as no turn.
 */
#include "engine/world/schematic.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// One quarter turn about the vertical: +Z goes to +X.
constexpr Pos turn(Pos v) { return {v.z, v.y, -v.x}; }

// The top direction of each facing axis group (axis order of the facing value).
constexpr std::array<Pos, 6> FACING_TOPS = {Pos{0, 1, 0},  Pos{0, 0, 1}, Pos{0, 0, -1},
                                            Pos{1, 0, 0},  Pos{-1, 0, 0}, Pos{0, -1, 0}};

// FACEDIR_TURNS[q][f]: facing f turned q quarter turns, found by turning its front and top.
struct FacedirTurns {
    std::array<std::array<uint8_t, 24>, 4> table{};
    FacedirTurns() {
        for (int f = 0; f < 24; ++f) table[0][f] = static_cast<uint8_t>(f);
        // One quarter turn is found by search: front and top together pin down a single facing, so
        // the g whose two directions equal the turned pair is the answer.
        for (int f = 0; f < 24; ++f) {
            Pos front = turn(facedir_to_dir(f));
            Pos top = turn(FACING_TOPS[f / 4]);
            for (int g = 0; g < 24; ++g)
                if (facedir_to_dir(g) == front && FACING_TOPS[g / 4] == top) table[1][f] = static_cast<uint8_t>(g);
        }
        // Further turns are compositions of the first, so row q needs row q - 1 finished:
        // table[2][f] is table[1] applied to table[1][f].
        for (int q = 2; q < 4; ++q)
            for (int f = 0; f < 24; ++f) table[q][f] = table[1][table[q - 1][f]];
    }
};

// Built on the first call and shared from then on; initialisation of a local static is thread-safe
// in C++.
const FacedirTurns& facedir_turns() {
    static const FacedirTurns turns;
    return turns;
}

// Wall sides 2..5 (+X, -X, +Z, -Z) after one quarter turn; top and bottom stay.
constexpr std::array<uint8_t, 8> WALLMOUNTED_TURN = {0, 1, 5, 4, 2, 3, 6, 7};

enum class Param2Kind { None, Facedir, FourDir, Wallmounted };

// The colour variants turn like their plain forms, because rotate_by_kind changes only the low
// orientation bits. A paramtype2 not listed here gives None, and its byte is then never altered by
// a turn.
Param2Kind param2_kind(const NodeDef& def) {
    const std::string& t = def.paramtype2;
    if (t == "facedir" || t == "colorfacedir") return Param2Kind::Facedir;
    if (t == "4dir" || t == "color4dir") return Param2Kind::FourDir;
    if (t == "wallmounted" || t == "colorwallmounted") return Param2Kind::Wallmounted;
    return Param2Kind::None;
}

// Expects q in 0..3: it indexes the facing table and counts the wall-side steps. Bits above the
// orientation field pass through unchanged.
uint8_t rotate_by_kind(Param2Kind kind, uint8_t p2, int q) {
    switch (kind) {
        case Param2Kind::None:
            return p2;
        case Param2Kind::Facedir: {
            int f = p2 & 31;
            // Five bits can hold 24..31, but the table has 24 columns; such values are returned as
            // they are.
            if (f >= 24) return p2;
            return static_cast<uint8_t>((p2 & ~31) | facedir_turns().table[q][f]);
        }
        case Param2Kind::FourDir:
            // The addition wraps within two bits while the upper six are kept: 0x83 turned twice
            // gives 0x81, as (3 + 2) & 3 is 1.
            return static_cast<uint8_t>((p2 & ~3) | ((p2 + q) & 3));
        case Param2Kind::Wallmounted: {
            uint8_t w = p2 & 7;
            // One table step per quarter turn: side 4 (+Z) goes to 2 (+X) and then to 5 (-Z) for q
            // = 2.
            for (int i = 0; i < q; ++i) w = WALLMOUNTED_TURN[w];
            return static_cast<uint8_t>((p2 & ~7) | w);
        }
    }
    return p2;
}

// Random counts as 0 here, so it must be replaced by a drawn turn before this is called.
int quarter_turns(Rotation r) {
    switch (r) {
        case Rotation::R90: return 1;
        case Rotation::R180: return 2;
        case Rotation::R270: return 3;
        default: return 0;
    }
}

Rotation from_quarter_turns(int q) {
    static constexpr Rotation R[4] = {Rotation::R0, Rotation::R90, Rotation::R180, Rotation::R270};
    return R[q & 3];
}

// Draws a number only when the outcome is open: never and always are settled without touching the
// generator. A chance of 64 passes on draws 1 to 64 of 127. Without a generator, every chance
// other than never passes.
bool draw_passes(uint8_t prob, RandomGenerator* random) {
    int chance = prob & SCHEMATIC_PROB_MASK;
    if (chance == SCHEMATIC_PROB_NEVER) return false;
    if (chance == SCHEMATIC_PROB_ALWAYS || !random) return true;
    return random->next(1, SCHEMATIC_PROB_ALWAYS) <= chance;
}

}  // namespace

// The match is exact: no spaces are trimmed and no other multiples of 90 are accepted.
std::optional<Rotation> parse_rotation(std::string_view text) {
    if (text == "0") return Rotation::R0;
    if (text == "90") return Rotation::R90;
    if (text == "180") return Rotation::R180;
    if (text == "270") return Rotation::R270;
    if (text == "random") return Rotation::Random;
    return std::nullopt;
}

// Takes one word off the front per pass. Spaces around a word are trimmed, so "place_center_x,
// place_center_z" sets both flags; empty words match nothing.
PlaceFlags parse_place_flags(std::string_view flags) {
    PlaceFlags f;
    while (!flags.empty()) {
        size_t comma = flags.find(',');
        std::string_view word = flags.substr(0, comma);
        // The last word has no comma after it; emptying the view then ends the loop.
        flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        if (word == "place_center_x") f.center_x = true;
        else if (word == "place_center_y") f.center_y = true;
        else if (word == "place_center_z") f.center_z = true;
    }
    return f;
}

// Both corners of the result are inclusive. A turn by 90 or 270 degrees swaps width and depth, and
// centring uses the swapped size.
PlacementBox schematic_box(Pos pos, const Schematic& s, Rotation rotation, const PlaceFlags& flags) {
    bool swapped = rotation == Rotation::R90 || rotation == Rotation::R270;
    Pos extent{swapped ? s.size.z : s.size.x, s.size.y, swapped ? s.size.x : s.size.z};
    // With an even extent the spare cell lies on the positive side: 4 wide at x = 10 covers 9..12,
    // while 5 wide covers 8..12.
    if (flags.center_x) pos.x -= (extent.x - 1) / 2;
    if (flags.center_y) pos.y -= (extent.y - 1) / 2;
    if (flags.center_z) pos.z -= (extent.z - 1) / 2;
    return {pos, pos + extent - Pos{1, 1, 1}};
}

uint8_t rotate_param2(const NodeDef& def, uint8_t param2, int quarter_turns) {
    // The mask brings any count into the 0..3 that rotate_by_kind needs: 5 becomes 1 and -1
    // becomes 3.
    return rotate_by_kind(param2_kind(def), param2, quarter_turns & 3);
}

void place_schematic_on_buffer(VoxelBuffer& buffer, Pos pos, const Schematic& schematic,
                               Rotation rotation, RandomGenerator* random,
                               const NameReplacements& replacements, bool force_placement,
                               std::string_view flags) {
    // Only the shape is checked here; an index past the name table reads as "ignore".
    const size_t cells = schematic.volume();
    // The loops below index these arrays without further size checks, so a mismatch ends the call
    // with the buffer untouched.
    if (schematic.size.x <= 0 || schematic.size.y <= 0 || schematic.size.z <= 0 ||
        schematic.ids.size() != cells || schematic.probs.size() != cells ||
        schematic.param2.size() != cells ||
        schematic.yslice_prob.size() != static_cast<size_t>(schematic.size.y))
        return;
    // The turn is the first draw, followed by the levels and then the cells. Keeping this order
    // keeps results the same for a given generator state. A caller that already settled the turn
    // causes no draw here.
    if (rotation == Rotation::Random) rotation = from_quarter_turns(random ? random->next(0, 3) : 0);
    const int q = quarter_turns(rotation);
    const PlacementBox box = schematic_box(pos, schematic, rotation, parse_place_flags(flags));

    // Names resolved once: content id (ignore for cells that leave the world alone) and, for
    // a turn, how each orientation byte turns.
    const Registry& reg = buffer.world().registry();
    // Starting from ignore means that a name the registry does not know needs no case of its own:
    // its cells are skipped like "ignore" cells.
    std::vector<ContentId> ids(schematic.names.size(), CONTENT_IGNORE);
    std::vector<std::array<uint8_t, 256>> p2_turned(q != 0 ? schematic.names.size() : 0);
    for (size_t i = 0; i < schematic.names.size(); ++i) {
        std::string_view name = schematic.names[i];
        // Replacements are applied once, not chained: with a to b and b to c, a cell named a
        // becomes b. The view then points into the map's string, which outlives the loop.
        if (auto it = replacements.find(name); it != replacements.end()) name = it->second;
        auto id = reg.find_id(name);
        if (id) ids[i] = *id;
        if (q != 0) {
            Param2Kind kind = id ? param2_kind(reg.node(*id)) : Param2Kind::None;
            // All 256 byte values are worked out per name, so the cell loop needs only a lookup,
            // whatever the kind.
            for (int v = 0; v < 256; ++v) p2_turned[i][v] = rotate_by_kind(kind, static_cast<uint8_t>(v), q);
        }
    }

    const Schematic& s = schematic;
    const int sx = s.size.x, sy = s.size.y, sz = s.size.z;
    const Pos extent = box.maxp - box.minp + Pos{1, 1, 1};  // the turned size

    std::vector<bool> level_on(static_cast<size_t>(sy));
    // All levels are drawn before any cell, bottom to top, so a dropped level does not shift the
    // draws of the levels above it.
    for (int y = 0; y < sy; ++y) level_on[y] = draw_passes(s.yslice_prob[y], random);

    const VoxelArea& area = buffer.area();
    // When the whole box lies in the buffer, the index simply advances along a row; otherwise each
    // cell is tested and indexed separately.
    const bool inside = area.contains(VoxelArea(box.minp, box.maxp));
    const ContentId* name_ids = ids.data();
    const size_t name_count = ids.size();
    const std::array<uint8_t, 256>* p2_of = p2_turned.data();
    ContentId* out = buffer.data().data();
    uint8_t* out_p2 = buffer.param2_data().data();
    // A mask of 0xFF makes any nonzero probability byte count as forced; otherwise only the force
    // bit does.
    const uint8_t force_mask = force_placement ? 0xFF : SCHEMATIC_FORCE_PLACE;

    // The buffer is filled row by row. Unturned, a buffer row is a source row; turned, the
    // source level is first gathered into a compact x-by-z slice and read across it, which
    // keeps the reads within a few kilobytes instead of striding through the whole schematic.
    const size_t slice_cells = static_cast<size_t>(sx) * static_cast<size_t>(sz);
    std::vector<uint16_t> slice_ids(q != 0 ? slice_cells : 0);
    std::vector<uint8_t> slice_probs(slice_ids.size()), slice_p2(slice_ids.size());

    for (int y = 0; y < sy; ++y) {
        if (!level_on[y]) continue;
        const uint16_t* src_ids = s.ids.data();
        const uint8_t* src_probs = s.probs.data();
        const uint8_t* src_p2 = s.param2.data();
        if (q != 0) {
            for (int z = 0; z < sz; ++z) {
                // The slice is packed as z * sx + x, the layout that the start and step values for
                // turned rows rely on.
                const size_t from = s.index(0, y, z), to = static_cast<size_t>(z) * static_cast<size_t>(sx);
                std::copy_n(s.ids.data() + from, sx, slice_ids.data() + to);
                std::copy_n(s.probs.data() + from, sx, slice_probs.data() + to);
                std::copy_n(s.param2.data() + from, sx, slice_p2.data() + to);
            }
            src_ids = slice_ids.data();
            src_probs = slice_probs.data();
            src_p2 = slice_p2.data();
        }
        for (int tz = 0; tz < extent.z; ++tz) {
            // Source index of the row's first cell and the step per buffer cell.
            ptrdiff_t k = 0, step = 1;
            // For one turn, buffer cell (tx, tz) reads source x = sx - 1 - tz, z = tx. With sx = 3
            // and sz = 2, row tz = 0 starts at k = 2 and steps by 3, reading cells 2 and 5. Two
            // turns walk a row backwards; three walk a column from the far end.
            switch (q) {
                case 0: k = static_cast<ptrdiff_t>(s.index(0, y, tz)); break;
                case 1: k = sx - 1 - tz; step = sx; break;
                case 2: k = static_cast<ptrdiff_t>(sz - 1 - tz) * sx + sx - 1; step = -1; break;
                case 3: k = static_cast<ptrdiff_t>(sz - 1) * sx + tz; step = -sx; break;
                default: break;
            }
            const Pos row_start = box.minp + Pos{0, y, tz};
            // The row start may lie outside the buffer, so its index is computed only when the
            // whole box fits.
            size_t at = inside ? area.index(row_start) : 0;
            // The steps sit in the loop header so that a skipped cell still advances k and at. k
            // is signed because a negative step can take it below zero after the last cell, where
            // it is no longer used.
            for (int tx = 0; tx < extent.x; ++tx, k += step, ++at) {
                if (!inside) {
                    // Only part of the box is in the buffer.
                    Pos p = row_start + Pos{tx, 0, 0};
                    if (!area.contains(p)) continue;
                    at = area.index(p);
                }
                const size_t i = static_cast<size_t>(k);
                const uint8_t prob = src_probs[i];
                const uint8_t chance = prob & SCHEMATIC_PROB_MASK;
                if (chance == SCHEMATIC_PROB_NEVER) continue;
                const uint16_t name = src_ids[i];
                if (name >= name_count) continue;
                const ContentId id = name_ids[name];
                if (id == CONTENT_IGNORE) continue;
                if (!(prob & force_mask) && out[at] != CONTENT_AIR && out[at] != CONTENT_IGNORE)
                    continue;
                // The draw comes last, so cells that are skipped, occupied or outside the buffer
                // use up no random number. Moving it up would change which cells later draws
                // affect.
                if (chance != SCHEMATIC_PROB_ALWAYS && !draw_passes(prob, random)) continue;
                out[at] = id;
                // The turned table exists only for q != 0, so the unturned case copies the source
                // byte directly.
                out_p2[at] = q != 0 ? p2_of[name][src_p2[i]] : src_p2[i];
            }
        }
    }
}

void place_schematic(World& world, Pos pos, const Schematic& s, Rotation rotation,
                     RandomGenerator* random, const NameReplacements& replacements,
                     bool force_placement, std::string_view flags) {
    // An invalid schematic places nothing, and the caller is not told.
    if (!validate_schematic(s).empty()) return;
    // The turn is drawn here so that the buffer covers the box it gives.
    if (rotation == Rotation::Random) rotation = from_quarter_turns(random ? random->next(0, 3) : 0);
    PlacementBox box = schematic_box(pos, s, rotation, parse_place_flags(flags));
    VoxelBuffer buffer(world, box.minp, box.maxp);
    // The original pos and flags are passed on, not box.minp: the callee computes the box itself,
    // and a shifted position would be centred twice.
    place_schematic_on_buffer(buffer, pos, s, rotation, random, replacements, force_placement, flags);
    buffer.write();
}

// True means that the bytes decoded, not that any cell changed: chances, occupied cells and
// unknown names can still leave the world as it was.
bool place_schematic(World& world, Pos pos, std::string_view file_bytes, Rotation rotation,
                     RandomGenerator* random, std::string* error,
                     const NameReplacements& replacements, bool force_placement,
                     std::string_view flags) {
    auto s = decode_schematic(file_bytes, error);
    if (!s) return false;
    place_schematic(world, pos, *s, rotation, random, replacements, force_placement, flags);
    return true;
}

Schematic create_schematic(const World& world, Pos p1, Pos p2,
                           const std::vector<SchematicCellProb>& probability_list,
                           const std::vector<SchematicSliceProb>& slice_prob_list) {
    const VoxelArea area(p1, p2);
    const Pos size = area.extent();
    // Checked before any array is sized, so an oversized box costs no allocation.
    if (size.x > SCHEMATIC_MAX_DIMENSION || size.y > SCHEMATIC_MAX_DIMENSION ||
        size.z > SCHEMATIC_MAX_DIMENSION || area.volume() > SCHEMATIC_MAX_CELLS)
        throw std::invalid_argument("create_schematic: area " + pos_to_string(size) +
                                    " exceeds the schematic size limits");
    Schematic s;
    s.size = size;
    const size_t cells = area.volume();
    s.ids.resize(cells);
    s.probs.assign(cells, 0xFF);
    s.param2.resize(cells);
    s.yslice_prob.assign(static_cast<size_t>(size.y), 0xFF);

    const Registry& reg = world.registry();
    std::vector<int> index_of_id;  // content id -> name index, -1 unseen
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                MapNode n = world.get_raw(area.MinEdge + Pos{x, y, z});
                // The lookup table grows to the highest id met. Cells with ids 7, 3, 7 get name
                // indices 0, 1, 0, so names are listed in order of first appearance and without
                // repeats.
                if (n.id >= index_of_id.size()) index_of_id.resize(static_cast<size_t>(n.id) + 1, -1);
                if (index_of_id[n.id] < 0) {
                    index_of_id[n.id] = static_cast<int>(s.names.size());
                    s.names.push_back(reg.name_of(n.id));
                }
                size_t i = s.index(x, y, z);
                s.ids[i] = static_cast<uint16_t>(index_of_id[n.id]);
                s.param2[i] = n.param2;
            }
    // These positions are world coordinates and are made relative to the lowest corner. The byte
    // replaces the default whole, force bit included, and a later entry for the same cell wins.
    for (const auto& e : probability_list)
        if (area.contains(e.pos)) {
            Pos r = e.pos - area.MinEdge;
            s.probs[s.index(r.x, r.y, r.z)] = e.prob;
        }
    // Levels are already relative to the bottom, unlike the cell positions above; the sign is
    // checked before the cast to an unsigned index.
    for (const auto& e : slice_prob_list)
        if (e.ypos >= 0 && e.ypos < size.y) s.yslice_prob[static_cast<size_t>(e.ypos)] = e.prob;
    return s;
}

// Throws std::invalid_argument for an oversized box, and also when the result fails the encoder's
// validation.
std::string create_schematic_file(const World& world, Pos p1, Pos p2,
                                  const std::vector<SchematicCellProb>& probability_list,
                                  const std::vector<SchematicSliceProb>& slice_prob_list) {
    return encode_schematic(create_schematic(world, p1, p2, probability_list, slice_prob_list));
}

}  // namespace tessera
