// A building from a file placed on a level spot of a freshly generated chunk: its height
// chosen (water surface, lowest ground or the spot), the plot cleared above the ground, its
// wood taken from a tree that stood there, one buffer written back, then the chests filled.
#include <algorithm>
#include <cstdlib>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/voxel_buffer.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {

// Building types no loot row names.
constexpr const char* UNKNOWN_TYPE = "unknown";
// The trunk's place in a wood record (slot 4 counted from 1).
constexpr size_t WOOD_TRUNK = 3;

void set_heights(FlatLandPlot& plot, int ground, int yoff) {
    plot.pos.y = ground;
    plot.build_start.y = plot.plot_start.y = ground + yoff;
    plot.build_end.y = plot.plot_end.y = ground;
}

// The map column a cell (x, z) of the building's lowest layer goes on.
std::pair<int, int> column_of(const FlatLandPlot& plot, int x, int z) {
    const Pos s = plot.build_start, e = plot.build_end;
    if (plot.build_rotation == "0") return {s.x + x - 1, s.z + z - 1};
    if (plot.build_rotation == "90") return {s.x + z - 1, e.z - x + 1};
    if (plot.build_rotation == "180") return {e.x - x + 1, e.z - z + 1};
    return {e.x - z + 1, s.z + x - 1};
}

// The lowest ground (above the chunk's bottom, at most 1) under the wreck's lowest blocks.
int wreck_ground(const FlatLandPlot& plot, const Binfo& b, const Heightmap& hm, Pos minp,
                 Pos maxp) {
    const int chunksize = maxp.x - minp.x + 1;
    int target = 1;
    for (int x = 1; x <= b.size.x; ++x)
        for (int z = 1; z <= b.size.z; ++z) {
            const uint16_t n = b.cell(x, 1, z);
            if (n == 0 || n > b.nodenames.size() || b.nodenames[n - 1] == "air") continue;
            const auto [mx, mz] = column_of(plot, x, z);
            if (mx < minp.x || mx > maxp.x || mz < minp.z || mz > maxp.z) continue;
            const int h = heightmap_at(hm, (mz - minp.z) * chunksize + (mx - minp.x) + 1);
            if (h > minp.y && h < target) target = h;
        }
    return target;
}

}  // namespace

std::optional<FlatLandPlot> HS::place_schematic_on_flat_land(
    const Heightmap& heightmap, Pos minp, Pos maxp, int sizex, int sizez, int minheight,
    int maxheight, int margin_front, int margin_back, int margin_right, int margin_left,
    const std::string& filename, const std::optional<ReplacementList>& replacements, int,
    int initial_rotation, Binfo& binfo, bool allow_floating) {
    std::optional<FlatLandPlot> found = find_flat_land_for_building_with_border(
        heightmap, minp, maxp, sizex, sizez, minheight, maxheight, margin_front, margin_back,
        margin_right, margin_left, initial_rotation, allow_floating);
    if (!found) return std::nullopt;
    FlatLandPlot& plot = *found;
    if (!binfo.yoff) binfo.yoff = 0;
    if (!binfo.typ) binfo.typ = UNKNOWN_TYPE;
    const int yoff = *binfo.yoff;
    if (binfo.is_ship) set_heights(plot, 1, yoff);
    if (binfo.is_submerged) {
        set_heights(plot, wreck_ground(plot, binfo, heightmap, minp, maxp), yoff);
        plot.plot_start = plot.build_start;
        plot.plot_end = plot.build_end;
    }
    const int g = plot.pos.y;

    // The box of the plot with a rim of one cell, up to the chunk's top; it reaches further
    // where the building itself does (a buried floor, a tall roof), so that none of it is cut.
    const int ysize = binfo.ysize > 0 ? binfo.ysize : binfo.size.y;
    // It always holds the layer above the ground, where trees are looked for.
    const Pos p1{plot.plot_start.x - 1, std::min({plot.plot_start.y - 1, g + yoff, g - 1}),
                 plot.plot_start.z - 1};
    const Pos p2{plot.plot_end.x + 1, std::max({maxp.y, g + yoff + ysize, g + 1}),
                 plot.plot_end.z + 1};
    if (!within_map_limit(p1) || !within_map_limit(p2)) return std::nullopt;
    Server& s = server();
    s.emerge_area(p1, p2);
    VoxelBuffer vm(s.world(), p1, p2);
    const VoxelArea& a = vm.area();
    std::vector<ContentId>& data = vm.data();
    const Registry& reg = registry();

    // Only the first trunk found counts, whether a wood names it or not.
    MaterialChoices materials;
    std::optional<ContentId> trunk;
    for (int z = plot.plot_start.z; z <= plot.plot_end.z && !trunk; ++z)
        for (int x = plot.plot_start.x; x <= plot.plot_end.x && !trunk; ++x) {
            const ContentId id = data[a.index(x, g + 1, z)];
            if (id != CONTENT_IGNORE && reg.node(id).group("tree") > 0) trunk = id;
        }
    if (trunk)
        for (const auto& [wood, record] : replacements_group->wood->data)
            if (record.size() > WOOD_TRUNK && record[WOOD_TRUNK] == reg.node(*trunk).name) {
                materials.wood = wood;
                break;
            }
    ReplacementList list = replace_randomized(replacements.value_or(ReplacementList{}), materials);
    ReplacementsTable table = get_replacement_table(list);
    CidTable cid = get_cid_table(table);

    if (!binfo.is_submerged)
        for (int z = plot.plot_start.z; z <= plot.plot_end.z; ++z)
            for (int y = g + 2; y <= maxp.y; ++y)
                for (int x = plot.plot_start.x; x <= plot.plot_end.x; ++x) {
                    const size_t i = a.index(x, y, z);
                    data[i] = CONTENT_AIR;
                    vm.param2_data()[i] = 0;
                }

    PlacementPos start;
    start.pos = {plot.build_start.x, g, plot.build_start.z};
    start.brotate = std::atoi(plot.build_rotation.c_str()) / 90;
    start.bsizex = std::abs(plot.build_end.x - plot.build_start.x) + 1;
    start.bsizez = std::abs(plot.build_end.z - plot.build_start.z) + 1;
    plot.start_pos = FlatLandPlot::Start{start, filename, true};

    ExtraCalls extra;
    generate_building(start, vm, &binfo, table, cid, extra, false, false);
    vm.write();
    call_on_construct(extra.on_constr);
    call_door_setup(extra.door_b);
    fill_chests(extra.chests, nullptr, binfo.typ);
    return found;
}

}  // namespace tessera::handle_schematics
