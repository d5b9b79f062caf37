// Building one house into its buffer: floors, the wall ring with its windows, the roof, the
// path, and the ladder, door, lamps and chest at the places the walls kept free.
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/core/log.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/basic_houses/basic_houses.h"
#include "mods/basic_houses/hut_buffer.h"

namespace tessera::basic_houses {

// Lays the footprint out in rings: the path on the border, the walls one cell further in, floors
// and ceilings inside them. For sizex 10 and p.x 109, a is 9, the path lies at x 100 and 109, the
// walls at 101 and 108, and the floors span 102 to 107. Later pieces overwrite earlier ones, so
// the order of the calls matters.
std::optional<std::pair<Pos, Pos>> BasicHouses::simple_hut_place_hut(const HutSite& site,
                                                                     const HutMaterials& m,
                                                                     int chunk_top) {
    const Pos p = site.p2;
    const int a = site.sizex - 1, b = site.sizez - 1;
    if (a < 3 || b < 3 || a > 64 || b > 64) return std::nullopt;
    const int g = p.y;
    server().log().action("  Placing house at (" + std::to_string(p.x) + "," +
                          std::to_string(p.y) + "," + std::to_string(p.z) + ")");
    const Pos near{p.x - a, g, p.z - b};
    // Upper floors and the roof must not fall into cells without sections.
    if (site.ymax > chunk_top)
        server().emerge_area({near.x, chunk_top + 1, near.z}, {p.x, site.ymax, p.z});
    HutBuffer buf(server().world(), server().registry(), {near.x, g - 1, near.z},
                  {p.x, site.ymax, p.z}, chunk_top);

    std::vector<int> pattern = m.window_at_height;
    for (int f = 2; f <= m.floors; ++f) pattern.insert(pattern.end(), pattern.begin() + 1, pattern.begin() + 5);
    // The top ceiling lies at g + 4 * floors; this extra row without windows lets the walls rise
    // one block above it as a rim.
    if (m.flat_roof) pattern.push_back(0);
    const int rows = static_cast<int>(pattern.size());
    HutMaterials walls_m = m;
    walls_m.window_at_height = pattern;

    // build_two_walls adds 1 to this height, so its row 0 lands at g. The extents shrink by 2
    // because the walls stand one cell inside the border on both sides.
    const Pos corner{near.x + 1, g - 1, near.z + 1};
    const TwoWalls along_x = build_two_walls(corner, a - 2, b - 2, true, walls_m, rows, buf);
    // Both pairs include the corner columns. Those are never windows, and this second pair sets
    // their final orientation.
    const TwoWalls along_z = build_two_walls(corner, a - 2, b - 2, false, walls_m, rows, buf);

    // The roof starts level with the top ceiling and slopes across the shorter side, so the ridge
    // runs along the longer one. It covers the border cells too, and so overhangs the walls by one
    // block.
    const int r = g + 4 * m.floors;
    if (!m.flat_roof) {
        if (a < b) build_roof_and_gable({near.x, r, near.z}, site.ymax, a, b, true, m, 1, 3, buf);
        else build_roof_and_gable({near.x, r, near.z}, site.ymax, a, b, false, m, 0, 2, buf);
    }

    const int top_param = m.color.value_or(12);
    // Levels lie four rows apart: two floors give g, g + 4 and g + 8. The last is the top ceiling,
    // which under a flat roof is itself the roof and takes the wall block.
    for (int k = 0; k <= m.floors; ++k) {
        std::string block = k == 0 ? m.first_floor : m.ceiling;
        int param2 = 0;
        if (k == m.floors && k > 0) {
            block = m.flat_roof ? m.walls : m.ceiling;
            param2 = top_param;
        }
        for (int z = p.z - b + 2; z <= p.z - 2; ++z)
            for (int x = p.x - a + 2; x <= p.x - 2; ++x) buf.set({x, g + 4 * k, z}, block, param2);
    }

    for (int z = near.z; z <= p.z; ++z)
        for (int x = near.x; x <= p.x; ++x) {
            // Keeps just the border ring; the cell above the path is cleared so that it can be
            // walked on.
            if (x != near.x && x != p.x && z != near.z && z != p.z) continue;
            buf.set({x, g, z}, m.around_house, 0);
            buf.set_air({x, g + 1, z});
        }

    ReservedPlaces reserved;
    // get_random_place relies on this order: places 1 and 2 belong to the walls along x, 3 and 4
    // to those along z.
    reserved.positions = {along_x.s1, along_x.s2, along_z.s1, along_z.s2};
    reserved.odd = {along_x.odd, along_z.odd};
    // The ladder comes after the ceilings because it replaces one cell in each of them, and before
    // the door and chest because both must avoid its place.
    const int ladder_place = place_ladder(near, a, b, reserved, walls_m, rows, buf);
    place_door(near, a, b, reserved, walls_m, ladder_place, buf);
    place_chest(near, a, b, reserved, walls_m, ladder_place, buf);

    buf.vm.write();
    return std::make_pair(near, p);
}

// Builds two facing walls column by column. At each position at most one of the two can have a
// window, the walls taking turns, and at s1 and s2 neither has one. The caller needs those
// positions and the parity to find a blank stretch of wall for the ladder, door and chest.
TwoWalls BasicHouses::build_two_walls(Pos corner, int a, int b, bool along_x,
                                      const HutMaterials& m, int rows, HutBuffer& buf) {
    const size_t first = along_x ? 0 : 2;
    const NodeDef* glass_def = server().registry().find_node(m.glass);
    // A glass whose orientation byte is a fill level would show partly empty.
    const bool level_glass = glass_def && glass_def->paramtype2 == "glasslikeliquidlevel";
    // A palette colour uses the same byte as the orientation, so a coloured wall gives up its
    // orientation.
    auto wall_param = [&](size_t e) { return m.color.value_or(m.wall_orients[e]); };
    auto glass_param = [&](size_t e) { return level_glass ? 0 : m.glass_orients[e]; };

    // Positions 1 to n; the two walls face each other across the house.
    const int n = (along_x ? a : b) + 1;
    auto cell = [&](int k, bool second, int y) {
        if (along_x) return Pos{corner.x - 1 + k, y, second ? corner.z + b : corner.z};
        return Pos{second ? corner.x + a : corner.x, y, corner.z - 1 + k};
    };
    TwoWalls out;
    out.odd = draw(1, 2) == 1;
    // The range needs n of at least 6, which a side of 8 just gives (8 - 1 - 2 + 1 = 6).
    out.s1 = draw(3, n - 3);
    out.s2 = draw(3, n - 3);
    // The two places must differ. For n = 6 both draws are 3, the step down gives 2, which is too
    // close to the corner, and s2 becomes 4.
    if (out.s1 == out.s2) {
        out.s2 = out.s2 - 1;
        if (out.s2 < 3) out.s2 = 4;
    }
    for (int k = 1; k <= n; ++k) {
        bool window[2] = {false, false};
        if (k != 1 && k != n) {
            // With odd false, even positions belong to the first wall and odd ones to the second;
            // with odd true it is the reverse. Two neighbouring columns of one wall are thus never
            // both windows.
            const bool second = (k % 2 == 1) != out.odd;
            if (k != out.s1 && k != out.s2 && draw(1, 3) != 3) window[second ? 1 : 0] = true;
        }
        for (int w = 0; w < 2; ++w)
            for (int row = 0; row < rows; ++row) {
                const Pos c = cell(k, w == 1, corner.y + 1 + row);
                if (window[w] && m.window_at_height[static_cast<size_t>(row)] == 1)
                    buf.set(c, m.glass, glass_param(first + static_cast<size_t>(w)));
                else
                    buf.set(c, m.walls, wall_param(first + static_cast<size_t>(w)));
            }
    }
    return out;
}

// Raises the slopes from both edges, one row per step inward, then fills the triangles at the two
// ends. Steps that would reach ymax become a level cover of slabs at ymax, so a wide house gets a
// cut-off top instead of leaving its box.
void BasicHouses::build_roof_and_gable(Pos corner, int ymax, int a, int b, bool across_x,
                                       const HutMaterials& m, int orient1, int orient2,
                                       HutBuffer& buf) {
    const int r = corner.y;
    const int w = across_x ? a : b;
    const int half = w / 2;
    const int low = across_x ? corner.x : corner.z;
    const int high = low + w;
    const int along_lo = across_x ? corner.z : corner.x;
    const int along_hi = along_lo + (across_x ? b : a);
    // A line across the span at `s`, along the other extent from border to border.
    auto line = [&](int s, int y, const std::string& name, int param2) {
        for (int t = along_lo; t <= along_hi; ++t)
            buf.set(across_x ? Pos{s, y, t} : Pos{t, y, s}, name, param2);
    };
    for (int d = 0; d <= half; ++d) {
        if (r + d < ymax) {
            line(low + d, r + d, m.roof, orient1);
            line(high - d, r + d, m.roof, orient2);
        } else {
            line(low + d, ymax, m.roof_middle, 0);
            line(high - d, ymax, m.roof_middle, 0);
        }
    }
    // An even w has a single middle column where both slopes wrote their stair, the second over
    // the first; the slab replaces it, so this must follow the loop. For w = 8 that is low + 4.
    // For w = 7 the slopes end side by side at low + 3 and low + 4 and need no ridge.
    if (w % 2 == 0) line(low + half, r + half < ymax ? r + half : ymax, m.roof_middle, 0);
    const int gable_param = m.color.value_or(0);
    // The gables stand over the end walls, one cell in from the roof's edge. Each column ends just
    // under its stair: at d = 3 it fills r to r + 2 below the stair at r + 3. Row r is also the
    // top wall row under a saddle roof, and is replaced there.
    for (int end : {along_lo + 1, along_hi - 1})
        for (int d = 1; d <= half; ++d)
            for (int y = r; y <= r + d - 1 && y < ymax; ++y)
                for (int s : {low + d, high - d})
                    buf.set(across_x ? Pos{s, y, end} : Pos{end, y, s}, m.gable, gable_param);
}

RandomPlace BasicHouses::get_random_place(Pos near, int a, int b, const ReservedPlaces& reserved,
                                          std::optional<int> wanted, std::optional<int> avoid,
                                          int offset) {
    int i = draw(1, 4);
    // Steps to a neighbouring place instead of drawing again: avoiding 3 turns a 3 into 2,
    // avoiding 1 turns a 1 into 2. A wanted place overrides this.
    if (avoid && i == *avoid) i = i == 1 ? 2 : i - 1;
    if (wanted) i = *wanted;
    const int k = reserved.positions[static_cast<size_t>(i - 1)];
    const bool parity = k % 2 == 1;
    RandomPlace out;
    out.place = i;
    if (i <= 2) {
        // Picks the wall of the pair whose turn it was for a window at k. Its columns k - 1 and k
        // + 1 belong to the other wall's turn, so the place has solid wall on both sides. With odd
        // false and k = 4 that is the first wall.
        const bool first = reserved.odd[0] == parity;
        // An offset of 0 is the wall cell itself, 1 the cell just inside it.
        out.pos = {near.x + k, near.y, first ? near.z + 1 + offset : near.z + b - 1 - offset};
        out.wall_side = first ? 5 : 4;
    } else {
        const bool first = reserved.odd[1] == parity;
        out.pos = {first ? near.x + 1 + offset : near.x + a - 1 - offset, near.y, near.z + k};
        out.wall_side = first ? 3 : 2;
    }
    return out;
}

int BasicHouses::place_ladder(Pos near, int a, int b, const ReservedPlaces& reserved,
                              const HutMaterials& m, int rows, HutBuffer& buf) {
    std::optional<int> wanted;
    // Against a gable wall, where the roof space is highest.
    if (!m.flat_roof) wanted = a < b ? draw(1, 2) : draw(3, 4);
    const RandomPlace at = get_random_place(near, a, b, reserved, wanted, std::nullopt, 1);
    // Starts above the ground floor and ends in the top wall row: level with the top ceiling under
    // a saddle roof, one block above it on a flat roof.
    for (int y = near.y + 1; y <= near.y + rows - 1; ++y)
        buf.set({at.pos.x, y, at.pos.z}, ladder, at.wall_side);
    return at.place;
}

void BasicHouses::place_door(Pos near, int a, int b, const ReservedPlaces& reserved,
                             const HutMaterials& m, int ladder_place, HutBuffer& buf) {
    // Offset 0 puts the door into the wall, replacing its blocks. The ladder's place is avoided
    // because the ladder would stand directly behind the door.
    const RandomPlace at = get_random_place(near, a, b, reserved, std::nullopt, ladder_place, 0);
    const int g = near.y;
    buf.set({at.pos.x, g + 1, at.pos.z}, door_bottom, 0);
    buf.set({at.pos.x, g + 2, at.pos.z}, door_top, 0);
    buf.set({at.pos.x, g + 3, at.pos.z}, lamp, 0);
    // One lamp for each further floor, in the row below its ceiling: g + 7 for the second floor,
    // whose ceiling is at g + 8.
    for (int k = 2; k <= m.floors; ++k) buf.set({at.pos.x, g + 4 * k - 1, at.pos.z}, lamp, 0);
}

void BasicHouses::place_chest(Pos near, int a, int b, const ReservedPlaces& reserved,
                              const HutMaterials& m, int ladder_place, HutBuffer& buf) {
    if (draw(1, 2) == 2) return;
    // At the ladder's place the chest would take the same inner cell and cut the ladder.
    const RandomPlace at = get_random_place(near, a, b, reserved, std::nullopt, ladder_place, 1);
    // The chest stands on a ceiling, never on the ground floor, so it cannot block the door: k = 1
    // gives g + 5, and k equal to floors puts it above the top ceiling.
    const int k = draw(1, m.floors);
    const Pos cell{at.pos.x, near.y + 4 * k + 1, at.pos.z};
    int facing = 1;
    switch (at.wall_side) {
        case 5: facing = 2; break;
        case 4: facing = 0; break;
        case 3: facing = 3; break;
        // Wall side 2 is the one value left for this case.
        default: facing = 1; break;
    }
    // A cell above the chunk that the house may not take gets no chest (nor its fill).
    if (!buf.may_write(cell)) return;
    buf.set(cell, chest, facing);
    if (const NodeDef* def = server().registry().find_node(chest); def && def->on_construct)
        def->on_construct(cell);
    Inventory& inv = server().world().get_meta(cell).inventory();
    auto add = [&](const std::string& name, int count) {
        inv.add_item("main", ItemStack(name, static_cast<uint32_t>(count)));
    };
    // The count is drawn once, at the start of the loop, while each stack draws its own size.
    for (int n = draw(1, 4); n > 0; --n) add(m.walls, draw(1, 99));
    add(m.first_floor, draw(1, 49));
    for (int n = draw(1, 2); n > 0; --n) add(m.ceiling, draw(1, 99));
    add(m.glass, draw(1, 20));
    // A flat roof is made of the wall block, so the stairs and slabs are left out.
    if (!m.flat_roof) {
        add(m.roof, draw(1, 99));
        add(m.roof_middle, draw(1, 49));
    }
}

}  // namespace tessera::basic_houses
