// The building's six views, worked out from the file alone, and their drawing as image tiles.
// Each view is made in passes that follow the record's cell order (z, then y, then x), so a
// large building is read front to back rather than column by column.
#include "mods/handle_schematics/preview_images.h"

#include <algorithm>
#include <map>

#include "engine/content/registry.h"
#include "engine/ui/screen.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

// Turns a building record into six grids of name indices and later draws one of them as image
// elements. preview_image_create_views builds the grids from the record alone, so no block kinds
// or replacements are consulted until preview_image_uidesc runs. That call resolves each name
// index to an image once and then walks the chosen grid, emitting a tile for each cell with a
// usable index. The grids and the image table share the 1-based index of the record's name list,
// so a stored view has to be drawn with the record it was made from.
constexpr const char* TOO_BIG = "Sorry, this schematic is too big for a preview image.";
constexpr const char* UNKNOWN_NODE = "unknown_node.png";
constexpr const char* UNKNOWN_OBJECT = "unknown_object.png";

// Per name index (from 1; slot 0 is the empty cell): whether a view stops there. Torches are
// looked through so that the wall behind them shows.
std::vector<char> seen_table(const Binfo& record) {
    // One slot more than there are names, so a cell value indexes the table directly and 0, the
    // empty cell, reads as not seen.
    std::vector<char> seen(record.nodenames.size() + 1, 0);
    for (size_t i = 0; i < record.nodenames.size(); ++i) {
        const std::string& n = record.nodenames[i];
        seen[i + 1] = n != "air" && n != "ignore" && n != "mg:ignore" && n != "default:torch";
    }
    return seen;
}

// A cell index past the name list counts as not seen, so a bad index neither reads outside the
// table nor enters a view.
bool is_seen(const std::vector<char>& seen, uint16_t cell) {
    return cell < seen.size() && seen[cell];
}

// Negative sizes become 0 before the cast to size_t, which would otherwise turn them into a huge
// allocation. The -1 in each slot is what the passes test for "still open".
PreviewView empty_view(int rows, int columns) {
    return PreviewView(static_cast<size_t>(std::max(rows, 0)),
                       std::vector<int>(static_cast<size_t>(std::max(columns, 0)), -1));
}

// Sides 1 and 3 look along z; the first seen cell of each (x, y) line in scan order wins.
PreviewView view_along_z(const Binfo& r, const std::vector<char>& seen, bool from_front) {
    const int X = r.size.x, Y = r.size.y, Z = r.size.z;
    PreviewView v = empty_view(Y, X);
    for (int k = 1; k <= Z; ++k) {
        // The pass starts at the near face: z = 1 for side 1, z = Z for side 3. Since a filled
        // slot is never overwritten, this order alone decides which block hides the others.
        const int z = from_front ? k : Z - k + 1;
        for (int y = 1; y <= Y; ++y) {
            std::vector<int>& row = v[static_cast<size_t>(y - 1)];
            const uint16_t* line = &r.cells[r.index(1, y, z)];
            for (int x = 1; x <= X; ++x) {
                // From behind, left and right swap: with X = 5, x = 1 lands in column 5.
                const int c = from_front ? x : X - x + 1;
                int& slot = row[static_cast<size_t>(c - 1)];
                if (slot < 0 && is_seen(seen, line[x - 1])) slot = line[x - 1];
            }
        }
    }
    return v;
}

// Sides 2 and 4 look along x; each (y, z) line is one run of the record.
PreviewView view_along_x(const Binfo& r, const std::vector<char>& seen, bool from_low_x) {
    const int X = r.size.x, Y = r.size.y, Z = r.size.z;
    PreviewView v = empty_view(Y, Z);
    for (int z = 1; z <= Z; ++z) {
        // Seen from low x the z axis runs right to left: with Z = 4, z = 1 goes to column 4 and z
        // = 4 to column 1.
        const int c = from_low_x ? Z - z + 1 : z;
        for (int y = 1; y <= Y; ++y) {
            const uint16_t* line = &r.cells[r.index(1, y, z)];
            int found = -1;
            if (from_low_x) {
                for (int x = 0; x < X && found < 0; ++x)
                    if (is_seen(seen, line[x])) found = line[x];
            } else {
                for (int x = X - 1; x >= 0 && found < 0; --x)
                    if (is_seen(seen, line[x])) found = line[x];
            }
            // Each (y, z) pair is visited once, so the slot is written without a test; a line with
            // no seen block stores -1.
            v[static_cast<size_t>(y - 1)][static_cast<size_t>(c - 1)] = found;
        }
    }
    return v;
}

// The views take raw pointers into the cell array, so they need a cell count that matches the
// sizes exactly; a record failing this gets a view of -1 instead.
bool has_cells(const Binfo& r) {
    return r.size.x > 0 && r.size.y > 0 && r.size.z > 0 && r.cells.size() == r.volume();
}

}  // namespace

std::optional<PreviewView> preview_image_create_one_view(const Binfo& record, int side) {
    const size_t X = static_cast<size_t>(std::max(record.size.x, 0));
    const size_t Z = static_cast<size_t>(std::max(record.size.z, 0));
    // Sides 3 and 4 are limited by the footprint, the others by one length: 60 by 50 gives 3000,
    // over 2500, so sides 3 and 4 yield nothing while 1 and 2 are still made. The last branch
    // rejects other side numbers, which leaves only side 4 for the switch's default.
    const bool too_big = side == 1                ? X > PREVIEW_LIMIT
                         : side == 2              ? Z > PREVIEW_LIMIT
                         : side == 3 || side == 4 ? X * Z > PREVIEW_LIMIT
                                                  : true;
    if (too_big) return std::nullopt;
    if (!has_cells(record))
        return empty_view(record.size.y, side == 1 || side == 3 ? record.size.x : record.size.z);
    const std::vector<char> seen = seen_table(record);
    switch (side) {
        case 1:
            return view_along_z(record, seen, true);
        case 2:
            return view_along_x(record, seen, true);
        case 3:
            return view_along_z(record, seen, false);
        default:
            return view_along_x(record, seen, false);
    }
}

std::optional<PreviewView> preview_image_create_view_from_top(const Binfo& record, int top_layer) {
    const int X = record.size.x, Y = record.size.y, Z = record.size.z;
    if (static_cast<size_t>(std::max(Z, 0)) * static_cast<size_t>(std::max(Y, 0)) > PREVIEW_LIMIT)
        return std::nullopt;
    PreviewView v = empty_view(Z, X);
    if (!has_cells(record)) return v;
    const std::vector<char> seen = seen_table(record);
    // A top layer of 0 or less is not raised to 1: the loop below then never runs and the view
    // stays all -1.
    const int top = std::min(top_layer, Y);
    for (int z = 1; z <= Z; ++z) {
        std::vector<int>& row = v[static_cast<size_t>(z - 1)];
        // Going down from the top layer, the first seen block of each column stays and hides those
        // beneath it.
        for (int y = top; y >= 1; --y) {
            const uint16_t* line = &record.cells[record.index(1, y, z)];
            for (int x = 0; x < X; ++x)
                if (row[static_cast<size_t>(x)] < 0 && is_seen(seen, line[x]))
                    row[static_cast<size_t>(x)] = line[x];
        }
    }
    return v;
}

PreviewViews preview_image_create_views(const Binfo& record) {
    // Which stored side each of front, right, back, left is, by the building's turn.
    static constexpr int BY_ROTATION[4][4] = {
        {2, 1, 4, 3}, {1, 4, 3, 2}, {4, 3, 2, 1}, {3, 2, 1, 4}};
    const int turn = record.rotated == 90    ? 1
                     : record.rotated == 180 ? 2
                     : record.rotated == 270 ? 3
                                             : 0;
    std::array<std::optional<PreviewView>, 4> sides;
    for (int s = 1; s <= 4; ++s)
        sides[static_cast<size_t>(s - 1)] = preview_image_create_one_view(record, s);
    PreviewViews views;
    // Each row of BY_ROTATION names each side once, so no view is moved from twice. With turn 1
    // the front is side 1 and the right is side 4.
    for (size_t i = 0; i < 4; ++i)
        views[i] = std::move(sides[static_cast<size_t>(BY_ROTATION[turn][i] - 1)]);
    views[4] = preview_image_create_view_from_top(record, record.size.y);
    // Layer 1 lies at the vertical offset from the ground, so layer 2 - yoff is the one just above
    // ground height: with yoff = -3 it is layer 5, at -3 + 4 = 1. The floor view thus leaves out
    // upper storeys and roof.
    views[5] = preview_image_create_view_from_top(
        record, std::min(2 - record.yoff.value_or(0), record.size.y));
    return views;
}

namespace {

// The image of tile `tile_nr` of the block kind `id`; nothing when the id names no block kind.
std::optional<std::string> tile_image(const HandleSchematics& hs, ContentId id, int tile_nr) {
    const Registry& reg = hs.registry();
    if (id >= reg.id_count()) return std::nullopt;
    const NodeDef* def = hs.registered_node(reg.name_of(id));
    if (!def) return std::nullopt;
    const std::vector<Tile>& tiles = def->tiles;
    std::string name;
    if (!tiles.empty()) {
        const bool in_range = tile_nr >= 1 && static_cast<size_t>(tile_nr) <= tiles.size();
        name = tiles[in_range ? static_cast<size_t>(tile_nr - 1) : 0].name;
    }
    return name.empty() ? std::string(UNKNOWN_OBJECT) : name;
}

// The image name must arrive already escaped, as it is copied in unchanged; this lets a caller
// escape a name once and reuse it for many tiles.
std::string image_element(double x, double y, double w, double h, std::string_view escaped) {
    std::string out = "image[";
    out += screen_xy(x, y);
    out += ';';
    out += screen_xy(w, h);
    out += ';';
    out += escaped;
    out += ']';
    return out;
}

}  // namespace

std::string preview_image_draw_tile(const HandleSchematics& hs, std::optional<ContentId> id,
                                    std::optional<std::string_view> image, double x, double y,
                                    double w, double h, int tile_nr) {
    if (image) return image_element(x, y, w, h, escape(*image));
    if (!id) return "";
    const std::optional<std::string> name = tile_image(hs, *id, tile_nr);
    return name ? image_element(x, y, w, h, escape(*name)) : "";
}

namespace {

// What one name index is drawn as.
struct Drawn {
    // Nothing is the state of slot 0, and also of a name whose listed replacements all fail to
    // resolve; Unknown is for an unlisted name that has no block kind.
    enum Kind { Nothing, Unknown, Block } kind = Nothing;
    ContentId id = 0;
};

std::vector<Drawn> resolve_names(const HandleSchematics& hs, const Binfo& record,
                                 const ReplacementList& replacements) {
    const Registry& reg = hs.registry();
    auto existing = [&](std::string_view name) -> std::optional<ContentId> {
        const NodeDef* def = hs.node_defined(name);
        if (!def) return std::nullopt;
        return reg.find_id(def->name);
    };
    // A name may be listed with several targets, so they are collected in list order. The views
    // point into the caller's list, which outlives this map.
    std::map<std::string_view, std::vector<std::string_view>, std::less<>> targets;
    for (const auto& [source, target] : replacements) targets[source].push_back(target);
    std::vector<Drawn> drawn(record.nodenames.size() + 1);
    for (size_t i = 0; i < record.nodenames.size(); ++i) {
        const std::string& name = record.nodenames[i];
        Drawn& d = drawn[i + 1];
        if (auto it = targets.find(name); it != targets.end()) {
            // There is no early exit, so the last target that exists wins. When none does, the
            // original name is not tried and the cell is left undrawn.
            for (std::string_view t : it->second)
                if (std::optional<ContentId> id = existing(t)) d = {Drawn::Block, *id};
        } else if (std::optional<ContentId> id = existing(name)) {
            d = {Drawn::Block, *id};
        } else if (name != "air") {
            d.kind = Drawn::Unknown;
        }
    }
    return drawn;
}

}  // namespace

std::string preview_image_uidesc(const HandleSchematics& hs,
                                 const std::optional<std::string>& building_name,
                                 const ReplacementList& replacements, std::string_view side_name) {
    if (!building_name || !hs.build_chest) return "";
    auto it = hs.build_chest->building.find(*building_name);
    if (it == hs.build_chest->building.end() || !it->second.preview) return "";
    const Binfo& record = it->second.record;
    const PreviewViews& views = *it->second.preview;

    // Stays 0, the front, when no name matches.
    size_t side = 0;
    for (size_t i = 0; i < PREVIEW_SIDES.size(); ++i)
        if (PREVIEW_SIDES[i] == side_name) side = i;

    std::string out;
    for (size_t i = 0; i < PREVIEW_SIDES.size(); ++i) {
        const std::string x = std::to_string(1 + static_cast<int>(i) * 2);
        const std::string label(PREVIEW_SIDES[i]);
        if (i == side)
            out += "label[" + x + ",2.2;" + label + "]";
        else
            out += "button[" + x + ",2;2,0.5;preview;" + label + "]";
    }

    const bool from_top = side >= 4;
    // Held as doubles so that a size of 0 divides to infinity rather than being an integer
    // division by zero; the view of such a record holds no block, so that scale reaches no tile.
    const double X = record.size.x, Y = record.size.y, Z = record.size.z;
    // The smaller ratio makes both directions fit: from the top, X = 20 and Z = 10 give min(0.5,
    // 0.6) = 0.5.
    const double scale = from_top ? std::min(10 / X, 6 / Z) : std::min(6 / Y, 10 / Z);
    const int tile_nr = from_top ? 1 : 6;
    // The selector is returned along with the message, so the player can still switch to another
    // side.
    if (!views[side]) return out + "label[3,3;" + escape(TOO_BIG) + "]";

    // The escaped image of each name index, looked up once; empty: nothing is drawn.
    const std::vector<Drawn> drawn = resolve_names(hs, record, replacements);
    std::vector<std::string> image(drawn.size());
    for (size_t i = 1; i < drawn.size(); ++i) {
        if (drawn[i].kind == Drawn::Unknown) {
            image[i] = UNKNOWN_NODE;
        } else if (drawn[i].kind == Drawn::Block) {
            if (std::optional<std::string> name = tile_image(hs, drawn[i].id, tile_nr))
                image[i] = escape(*name);
        }
    }
    const PreviewView& view = *views[side];
    // 48 is only an estimate of the text per tile; a longer result still grows as needed.
    out.reserve(out.size() + view.size() * (view.empty() ? 0 : view[0].size()) * 48);
    for (size_t r = 0; r < view.size(); ++r) {
        const std::vector<int>& row = view[r];
        for (size_t c = 0; c < row.size(); ++c) {
            const int v = row[c];
            if (v < 1 || static_cast<size_t>(v) >= image.size() ||
                image[static_cast<size_t>(v)].empty())
                continue;
            // Screen y grows downwards, so subtracting from 9 puts row 0, the lowest layer, at the
            // bottom. At scale 0.5 the first tile sits at (0.5, 8.5) and measures 0.65 by 0.6,
            // while the next column starts 0.5 further on, so neighbouring tiles overlap.
            out += image_element(static_cast<double>(c + 1) * scale,
                                 9 - static_cast<double>(r + 1) * scale, 1.3 * scale, 1.2 * scale,
                                 image[static_cast<size_t>(v)]);
        }
    }
    return out;
}

}  // namespace tessera::handle_schematics
