// Reading a building file of any format into a completed record, and the empty record a
// generator builds into.
#include "engine/core/log.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

// Tries the .qdf reader first, then the .we reader, then the .schematic reader, and completes
// whichever record comes back. Returns nothing when there is no name, when no reader accepts the
// file, or when the record has no width. The name carries no extension.
std::optional<Binfo> HandleSchematics::analyze_file(std::optional<std::string> file_name,
                                                    Pos origin_offset, bool store_as_qdf,
                                                    const BuildingData& data,
                                                    bool no_build_chest_entry) {
    if (!file_name && data.qdf_path && data.scm) file_name = *data.qdf_path + *data.scm;
    if (!file_name) {
        server().log().warning("[handle_schematics] ERROR: No file name given to analyze.");
        return std::nullopt;
    }
    const std::string& name = *file_name;
    std::optional<Binfo> record = analyze_qdf_file(name);
    if (!record) {
        record = analyze_we_file(name, origin_offset);
        if (!record) record = analyze_zq_schematic_file(name);
        if (!record) {
            server().log().warning("[handle_schematics] ERROR: Failed to import file \"" + name +
                                   "\"[.qdf|.we|.wem|.schematic]");
            return std::nullopt;
        }
        // The import is written out and read back, so the caller gets what the .qdf reader makes
        // of the file. A failed read-back fails the whole call.
        if (store_as_qdf) {
            store_qdf_file(name, *record);
            record = analyze_qdf_file(name);
            if (!record) return std::nullopt;
        }
        // For an imported file the callback lists are rebuilt from its node names, so they are
        // emptied first to avoid double entries.
        record->on_constr.clear();
        record->after_place_node.clear();
        for (const std::string& n : record->nodenames) note_callbacks(*record, n);
    }
    Binfo& r = *record;
    // A width of 0 marks a record without contents, which is of no use to a caller.
    if (r.size.x == 0) return std::nullopt;
    r.is_qdf = true;
    r.sizex = r.size.x;
    r.sizez = r.size.z;
    r.ysize = r.size.y;
    if (!data.orients) {
        r.orients.clear();
        // Turns the stored rotation in degrees into the quarter-turn number that
        // translate_param2_to_rotation reads: 90 becomes 1, 270 becomes 3. Both quarter turns also
        // set axis to 1. Another angle leaves the list empty.
        switch (r.rotated) {
            case 0: r.orients = {0}; break;
            case 90: r.orients = {1}; r.axis = 1; break;
            case 180: r.orients = {2}; break;
            case 270: r.orients = {3}; r.axis = 1; break;
            default: break;
        }
    }
    // A building with 2 buried layers gets 1 - 2 = -1. get_start_pos then adds yoff - 1 = -2 to
    // the height, which sinks it by those 2 layers.
    if (!data.yoff) r.yoff = 1 - r.burried;
    r.is_qdf = false;
    // The caller's data fills what the record lacks.
    if (!r.scm) r.scm = data.scm;
    if (!r.typ) r.typ = data.typ;
    if (data.orients && r.orients.empty()) r.orients = *data.orients;
    if (data.yoff && !r.yoff) r.yoff = data.yoff;
    r.is_ship = r.is_ship || data.is_ship;
    r.is_submerged = r.is_submerged || data.is_submerged;
    // Runs after the caller's flags and yoff are merged in, since both decide whether and how far
    // cells are given up to the world.
    if (r.is_submerged || (r.is_ship && r.yoff && *r.yoff < 0)) fill_ignore(r);
    // Cells refer to names by index, so changing a name in place changes each cell that uses it
    // without touching the cells.
    if (replacements_group)
        for (std::string& n : r.nodenames)
            if (auto it = replacements_group->after_read_file.find(n);
                it != replacements_group->after_read_file.end())
                n = it->second;
    // The store gets a copy of the finished record, which replaces an earlier one under the same
    // name.
    if (build_chest) {
        BuildingEntry entry;
        entry.record = r;
        build_chest->add_building(name, std::move(entry));
        // A package that reads its buildings while it loads offers them under its own name;
        // once loading is over no package is loading and nothing is added.
        const std::string& package = game().loading_package();
        if (!no_build_chest_entry && data.scm && !package.empty())
            build_chest->add_entry({"main", package, package, *data.scm, name});
    }
    return record;
}

// Cells the placement must leave as the world has them: every empty or air cell of a wreck,
// and the empty cells of a ship's hull below the water reached from the sides.
void HandleSchematics::fill_ignore(Binfo& r) const {
    // Name indices count from 1 and 0 means the name is absent, so the size of the list after a
    // push is the new name's index.
    const int air = r.last_index_of("air");
    int ignore = std::max(r.last_index_of("ignore"), r.last_index_of("mg:ignore"));
    if (ignore == 0) {
        r.nodenames.push_back("mg:ignore");
        ignore = static_cast<int>(r.nodenames.size());
    }
    if (!r.yoff) r.yoff = 0;
    const auto ig = static_cast<uint16_t>(ignore);
    if (r.is_submerged) {
        for (size_t k = 0; k < r.cells.size(); ++k)
            if (r.cells[k] == 0 || (air != 0 && r.cells[k] == air)) {
                r.cells[k] = ig;
                r.param2[k] = 0;
            }
        return;
    }
    // Highest layer that can be under water, counted from 1. With yoff -2 this is 1 + 2 = 3, so
    // layers 1 to 3 are looked at, or fewer if the ship is lower than that.
    const int top = std::min(1 - *r.yoff, r.size.y);
    if (top < 1) return;
    std::vector<char> flooded(r.cells.size(), 0);
    // Floods an empty cell that lies on the outer wall of the box or touches a flooded cell above
    // or beside it. Wall cells are settled first, which keeps the x and z neighbour lookups inside
    // the box; y < top does the same upwards. Cells holding air are not flooded, only those with
    // index 0.
    auto visit = [&](int x, int y, int z) {
        const size_t k = r.index(x, y, z);
        if (r.cells[k] != 0) return;
        bool flood = x == 1 || x == r.size.x || z == 1 || z == r.size.z;
        if (!flood) {
            flood = (y < top && flooded[r.index(x, y + 1, z)]) || flooded[r.index(x - 1, y, z)] ||
                    flooded[r.index(x + 1, y, z)] || flooded[r.index(x, y, z - 1)] ||
                    flooded[r.index(x, y, z + 1)];
        }
        if (!flood) return;
        flooded[k] = 1;
        r.cells[k] = ig;
        r.param2[k] = 0;
    };
    // Top layer first, because water passes down from the layer above. This sweep carries it
    // towards higher x and z.
    for (int y = top; y >= 1; --y)
        for (int x = 1; x <= r.size.x; ++x)
            for (int z = 1; z <= r.size.z; ++z) visit(x, y, z);
    // The second sweep runs the other way, to reach cells whose flooded neighbour has a higher x
    // or z and was not yet marked the first time.
    for (int y = top; y >= 1; --y)
        for (int z = r.size.z; z >= 1; --z)
            for (int x = r.size.x; x >= 1; --x) visit(x, y, z);
}

// Turns "schems/hut" into a path inside the world folder. Other names, and all names when there is
// no world storage, pass through unchanged.
std::string HandleSchematics::console_building_path(const std::string& name) const {
    if (name.starts_with("schems/") && server().storage())
        return server().storage()->dir().string() + "/" + name;
    return name;
}

std::vector<PackageCommand> HandleSchematics::console_commands() {
    std::vector<PackageCommand> rows = {package_command<HandleSchematics>(
        "building NAME",
        "reads the building NAME (a path without extension under mods/, or schems/BASE in the "
        "world folder) and prints `building NAME size=X,Y,Z names=N rotated=R burried=B beds=K "
        "metadata=M`, or `building NAME none`",
        [](HandleSchematics& hs, console::Run& r) {
            if (r.args() != 1) r.fail("usage: building NAME");
            const std::string arg(r.arg(0));
            // With a build chest present, this read also puts the building into its store.
            std::optional<Binfo> b = hs.analyze_file(hs.console_building_path(arg));
            if (!b) {
                r.print("building " + arg + " none");
            } else {
                r.print("building " + arg + " size=" + std::to_string(b->size.x) + "," +
                        std::to_string(b->size.y) + "," + std::to_string(b->size.z) +
                        " names=" + std::to_string(b->nodenames.size()) +
                        " rotated=" + std::to_string(b->rotated) +
                        " burried=" + std::to_string(b->burried) +
                        " beds=" + std::to_string(b->bed_count) +
                        " metadata=" + std::to_string(b->metadata.size()));
            }
            r.done(true);
        })};
    for (PackageCommand& row : placement_commands()) rows.push_back(std::move(row));
    return rows;
}

// Gives a generator an empty volume to fill through fake_vm_set_node_at. If the size is refused
// the record has size 0, and a caller can tell by that. A yoff of 1 means no shift in height.
Binfo HandleSchematics::create_fake_vm(int sizex, int sizey, int sizez) const {
    Binfo r;
    if (!r.resize({sizex, sizey, sizez})) r.resize({0, 0, 0});
    r.scm = "Procedurally generated structure";
    r.sizex = r.size.x;
    r.sizez = r.size.z;
    r.ysize = r.sizey = r.size.y;
    r.orients = {0};
    r.yoff = 1;
    r.is_fake_vm = true;
    return r;
}

// Positions outside the volume and nodes without a name are ignored. A missing param2 is set to 0
// in the caller's node as well, since it is passed by reference.
void HandleSchematics::fake_vm_set_node_at(Binfo& r, Pos pos, FakeNode& node) const {
    if (!r.contains(pos.x, pos.y, pos.z) || node.name.empty()) return;
    if (!node.param2) node.param2 = 0;
    int index = r.last_index_of(node.name);
    if (index == 0) {
        // Cells hold 16-bit indices that start at 1, so 65535 names is the limit. One more would
        // get index 65536, which wraps to 0, the empty cell.
        if (r.nodenames.size() >= 0xFFFF) return;
        r.nodenames.push_back(node.name);
        index = static_cast<int>(r.nodenames.size());
        note_callbacks(r, node.name);
    }
    if (bed_node_names.count(node.name)) {
        ++r.bed_count;
        r.bed_list.push_back({pos.x, pos.y, pos.z, *node.param2, index});
    }
    r.set_cell(pos.x, pos.y, pos.z, static_cast<uint16_t>(index), *node.param2);
}

}  // namespace tessera::handle_schematics
