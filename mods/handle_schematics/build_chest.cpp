// The build chest's building store and menu tree, the two loaders that fill them at start-up,
// and where a chosen building goes beside the chest.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/world/node_meta.h"
#include "engine/ui/screen.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {

// NO_DATA answers for a name the store does not know, UNREADABLE for a known one whose file gives
// no record.
constexpr const char* NO_DATA = "No data found for this building.";
constexpr const char* UNREADABLE = "Unable to read data file of this building.";
constexpr const char* LIST_FILE = "list_of_schematics.txt";

// A placeholder for the store: it has a name and type but no size. The file is read later, when
// get_start_pos finds the size missing, so start-up does not parse each building.
BuildingEntry stub(const std::string& scm) {
    BuildingEntry e;
    e.record.scm = scm;
    e.record.typ = "nn";
    return e;
}

// Keeps empty parts, so "a//b" gives "a", "" and "b". An empty line gives one empty part; the
// result is never empty.
std::vector<std::string> split_keep_empty(const std::string& line, char sep) {
    std::vector<std::string> out;
    size_t begin = 0;
    for (;;) {
        const size_t at = line.find(sep, begin);
        out.push_back(line.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos) return out;
        begin = at + 1;
    }
}

// Removes one ending at most: "hut.we.qdf" becomes "hut.we".
std::string strip_list_extension(const std::string& s) {
    for (std::string_view ext : {".qdf", ".we", ".schematic"})
        if (s.ends_with(ext)) return s.substr(0, s.size() - ext.size());
    return s;
}

}  // namespace

// Text that is missing or is not a table gives an empty path, and labels that are not strings are
// left out. The list counts from 1.
std::vector<std::string> current_path_of(const NodeMeta& meta) {
    std::vector<std::string> path;
    std::optional<Value> v = deserialize(meta.get_string(chest_key::CURRENT_PATH));
    if (!v || !v->is_table()) return path;
    const size_t n = v->list_size();
    for (size_t i = 1; i <= n; ++i) {
        const Value& label = v->get(Value(static_cast<double>(i)));
        if (label.is_string()) path.push_back(label.as_string());
    }
    return path;
}

void set_current_path(NodeMeta& meta, const std::vector<std::string>& path) {
    std::vector<Value> labels(path.begin(), path.end());
    meta.set_string(chest_key::CURRENT_PATH, serialize(Value::list(std::move(labels))));
}

// A later entry under the same name replaces the earlier one. An empty name is dropped.
void BuildChest::add_building(const std::string& name, BuildingEntry entry) {
    if (name.empty()) return;
    building[name] = std::move(entry);
}

// Walks down from the root and creates only the nodes that are not there yet, so paths with a
// common beginning share their branches and adding a path twice changes nothing.
void BuildChest::add_entry(const std::vector<std::string>& path) {
    MenuNode* node = &menu;
    for (const std::string& label : path) {
        std::unique_ptr<MenuNode>& child = node->children[label];
        if (!child) child = std::make_unique<MenuNode>();
        node = child.get();
    }
}

// An empty path finds the root itself; an unknown label at any depth gives null.
const MenuNode* BuildChest::find(const std::vector<std::string>& path) const {
    const MenuNode* node = &menu;
    for (const std::string& label : path)
        if (!(node = node->child(label))) return nullptr;
    return node;
}

// Splits at either line-end character and skips empty pieces. In "a\r\nb" the gap between the two
// characters has length 0, so the result is just "a" and "b".
std::vector<std::string> list_file_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > i) lines.emplace_back(text.substr(i, stop - i));
        i = stop + 1;
    }
    return lines;
}

// Works out the menu path and store name for one line. "a/b/mods/foo/hut.we" has "mods" as segment
// 3, so the path is "main", "mods", "foo", "hut" and then the full name without its ending. The
// last label is the key under which the store holds the building.
std::optional<ListFileEntry> list_file_entry(const std::string& line, const std::string& prefix) {
    if (line.empty()) return std::nullopt;
    const std::vector<std::string> parts = split_keep_empty(line, '/');
    const size_t n = parts.size();
    // 1-based positions; the first segment is never tested.
    size_t k = 2;
    // Searches from the end, so the last "mods" or "worlds" wins. With neither found k stays 2,
    // and just the first segment is left out of the menu.
    for (size_t i = n; i >= 2; --i)
        if (parts[i - 1] == "mods" || parts[i - 1] == "worlds") {
            k = i;
            break;
        }
    ListFileEntry e;
    e.scm = strip_list_extension(parts[n - 1]);
    e.building_name = prefix + strip_list_extension(line);
    // A line that is only an ending (".qdf") names no building: the store would keep nothing
    // under it, so the menu gets no entry that leads nowhere.
    if (e.building_name.empty()) return std::nullopt;
    e.path.push_back("main");
    // A bare file name has no folders to show, so the line itself, ending included, becomes the
    // label.
    if (n == 1) {
        e.path.push_back(line);
        e.path.push_back(e.building_name);
        return e;
    }
    for (size_t i = k; i < n; ++i) e.path.push_back(parts[i - 1]);
    e.path.push_back(e.scm);
    e.path.push_back(e.building_name);
    return e;
}

// Starts with an empty store and menu, then adds the two top branches before the screens are set
// up.
void HS::init_build_chest() {
    build_chest = std::make_unique<BuildChest>();
    build_chest->add_entry({"main"});
    build_chest->add_entry({"save a building"});
    init_build_chest_screens();
}

// Needs init_build_chest to have run, because add_files_to_menu uses the chest without checking
// that it exists.
void HS::init_list_file() {
    add_files_to_menu(std::string(NAME) + "/" + LIST_FILE, "");
}

// `list_file` lies under the read-only package folder.
void HS::add_files_to_menu(const std::string& list_file, const std::string& prefix) {
    std::optional<std::string> text = server().files().read_file("mods", list_file);
    // A list file that cannot be read adds nothing and is not reported.
    if (!text) return;
    for (const std::string& line : list_file_lines(*text)) {
        std::optional<ListFileEntry> e = list_file_entry(line, prefix);
        if (!e) continue;
        if (!building_name_reachable(e->building_name)) {
            server().log().warning("[handle_schematics] " + list_file + ": \"" + line +
                                   "\" lies outside the package folders and the world's "
                                   "schems folder; it is not offered.");
            continue;
        }
        build_chest->add_entry(e->path);
        build_chest->add_building(e->building_name, stub(e->scm));
    }
}

// Offers the building files in the world's schems folder. Does nothing without world storage or a
// chest. "hut.qdf" and "hut.we" share one base name and so one menu entry; analyze_file later
// tries the .qdf first.
void HS::add_files_to_menu_from_directory() {
    const WorldStorage* storage = server().storage();
    if (!storage || !build_chest) return;
    std::optional<std::vector<DirEntry>> entries =
        server().files().list_dir(WorldStorage::ROOT, "schems");
    if (!entries) return;
    const std::string folder = storage->dir().string() + "/schems/";
    for (const DirEntry& file : *entries) {
        if (file.is_directory) continue;
        std::optional<std::string> base;
        // A name can end in only one of these, as ".wem" does not end in ".we", so their order
        // does not matter.
        for (std::string_view ext : {".qdf", ".we", ".wem", ".schematic"})
            if (file.name.ends_with(ext)) {
                base = file.name.substr(0, file.name.size() - ext.size());
                break;
            }
        if (!base) continue;
        const char* root = base->starts_with("backup_") ? "landscape backups" : "import from world";
        build_chest->add_entry({root, "-current world-", *base, folder + *base});
        build_chest->add_building(folder + *base, stub(*base));
    }
}

// Pairs of name index and cell count, most frequent first. With two names and cells 2, 2, 1, 0 the
// result is (2, 2), (1, 1). Names that no cell uses stay in with count 0, and equal counts keep
// the order of the name list.
NodeStatistic HS::count_nodes(const Binfo& record) {
    NodeStatistic stat;
    const int names = static_cast<int>(record.nodenames.size());
    for (int i = 1; i <= names; ++i) stat.emplace_back(i, 0);
    // Skips 0, the empty cell, and indices beyond the name list, which would otherwise write
    // outside stat.
    for (uint16_t cell : record.cells)
        if (cell >= 1 && cell <= names) ++stat[cell - 1].second;
    std::stable_sort(stat.begin(), stat.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return stat;
}

// Reads a building's file and fills its store entry with record, node counts and preview. An
// unknown name gets a blank entry first. When the file gives no record that entry stays without a
// size, and the result is null.
const BuildingEntry* HS::read_building(const std::string& building_name) {
    if (!build_chest || building_name.empty()) return nullptr;
    auto it = build_chest->building.find(building_name);
    if (it == build_chest->building.end())
        it = build_chest->building.emplace(building_name, BuildingEntry{}).first;
    // No package of this game sets a generator, so every entry is read from its file.
    BuildingData data;
    // Copied out before the read, because analyze_file replaces this store entry. The values fill
    // in a record whose file does not name them.
    data.scm = it->second.record.scm;
    data.typ = it->second.record.typ;
    std::optional<Binfo> record = analyze_file(building_name, {}, false, data);
    if (!record) return nullptr;
    BuildingEntry entry;
    entry.statistic = count_nodes(*record);
    entry.preview = preview_image_create_views(*record);
    entry.record = std::move(*record);
    entry.read = true;
    // Overwrites the plain entry that analyze_file has just stored with one that also has the
    // counts, the preview and the read mark.
    BuildingEntry& stored = build_chest->building[building_name];
    stored = std::move(entry);
    return &stored;
}

// Finds the box beside the chest for a given facing, moving start_pos in place. For size (5, 4,
// 7), no rotation and a chest at (0, 0, 0), param2 0 gives x 0 to 6 and z 1 to 5; param2 3 gives x
// -5 to -1 and z 0 to 6. The chest's own column stays outside the box in all four facings.
StartPosResult HS::translate_param2_to_rotation(int param2, Pos& start_pos, Pos size, int rotated,
                                                int burried, const std::vector<int>* orients,
                                                std::optional<int> yoff) {
    int r = rotated;
    // A first orientation other than 0 takes precedence over rotated, and an empty list counts as
    // no rotation. A first orientation of 0 leaves rotated in force.
    if (orients && (orients->empty() || (*orients)[0] != 0)) {
        const int o = orients->empty() ? -1 : (*orients)[0];
        r = o == 1 ? 90 : o == 2 ? 180 : o == 3 ? 270 : 0;
    }
    Pos m = size;
    if (r == 90 || r == 270) std::swap(m.x, m.z);
    // Applied only without a yoff; get_start_pos has already lowered the start by yoff otherwise,
    // and the building would sink twice.
    if (burried != 0 && !yoff) start_pos.y -= burried;
    int rotate = 0;
    switch (param2) {
        case 0: rotate = 270; start_pos.z += 1; break;
        case 1: start_pos.z += 1 - m.z; start_pos.x += 1; break;
        case 2:
            rotate = 90;
            start_pos.z -= m.x;
            start_pos.x += 1 - m.z;
            break;
        case 3: rotate = 180; start_pos.x -= m.x; break;
        default: break;
    }
    rotate += r;
    // The facing and the building's own rotation can add up to 270 + 270 = 540, which becomes 180.
    if (rotate >= 360) rotate -= 360;
    // Done after the shifts above, which count on the sizes before this swap.
    if (param2 == 0 || param2 == 2) std::swap(m.x, m.z);
    StartPosResult out;
    out.rotate = rotate;
    out.start_pos = start_pos;
    out.end_pos = {start_pos.x + m.x - 1, start_pos.y + m.y - 1, start_pos.z + m.z - 1};
    out.max = m;
    return out;
}

// Takes the building and facing from the arguments, or from the chest's metadata and node when
// they are not given. On success the chest's project data is written anew; on failure the metadata
// is left alone and the second value holds the message.
HS::StartPosOrMessage HS::get_start_pos(Pos chest_pos, std::optional<std::string> building_name,
                                        std::optional<int> param2) {
    NodeMeta& meta = server().world().get_meta(chest_pos);
    const std::string name = building_name ? *building_name
                                           : meta.get_string(chest_key::BUILDING_NAME);
    if (!build_chest) return {std::nullopt, NO_DATA};
    auto it = build_chest->building.find(name);
    if (it == build_chest->building.end()) return {std::nullopt, NO_DATA};
    const BuildingEntry* entry = &it->second;
    // Entries made from a list have no size yet, so the first use reads the file here.
    if (!entry->has_size() && !(entry = read_building(name))) return {std::nullopt, UNREADABLE};
    const Binfo& r = entry->record;
    Pos start = chest_pos;
    if (r.yoff) start.y += *r.yoff - 1;
    const int facing = param2 ? *param2 : server().world().get_node(chest_pos).param2;
    const StartPosResult res = translate_param2_to_rotation(facing, start, r.size, r.rotated,
                                                            r.burried, &r.orients, r.yoff);
    meta.set_string(chest_key::START_POS, pos_table_text(res.start_pos));
    // The stored end is one layer above the box: a building 4 high that starts at y 10 ends at 13
    // and is stored as 14.
    meta.set_string(chest_key::END_POS,
                    pos_table_text({res.end_pos.x, res.end_pos.y + 1, res.end_pos.z}));
    meta.set_string(chest_key::ROTATE, std::to_string(res.rotate));
    // Mirroring and replacements chosen for an earlier building must not carry over to this one.
    meta.set_int(chest_key::MIRROR, 0);
    meta.set_string(chest_key::REPLACEMENTS, serialize(Value::table()));
    return {res.start_pos, ""};
}

// Empty text until the building has been read, as this method does not read it itself. The height
// goes last, so size (5, 4, 7) shows as 5 x 7 x 4.
std::string HS::show_size_data(const std::string& building_name) const {
    if (!build_chest || building_name.empty()) return "";
    auto it = build_chest->building.find(building_name);
    if (it == build_chest->building.end() || !it->second.has_size()) return "";
    const size_t slash = building_name.rfind('/');
    const std::string short_name =
        slash == std::string::npos ? building_name : building_name.substr(slash + 1);
    const Pos s = it->second.record.size;
    return "label[0.1,9.1;Selected building:]label[3.0,9.1;" + escape(short_name) +
           "]label[0.1,9.6;Size ( wide x length x height ):]label[3.0,9.6;" +
           std::to_string(s.x) + " x " + std::to_string(s.z) + " x " + std::to_string(s.y) + "]";
}

// Turns the two kinds of marker node in the project's box into air and leaves the other nodes
// alone. Without two valid stored corners nothing happens.
void HS::abort_project_remove_indicators(const NodeMeta& meta) {
    const std::optional<Pos> a = stored_corner(meta, chest_key::START_POS);
    const std::optional<Pos> b = stored_corner(meta, chest_key::END_POS);
    if (!a || !b) return;
    World& world = server().world();
    // Sorted per axis, so the loops cover the box whichever corner was stored as the start.
    const Pos lo{std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z)};
    const Pos hi{std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z)};
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                const Node n = world.get_node({x, y, z});
                if (n.name == "handle_schematics:dig_here" ||
                    n.name == "handle_schematics:support_setup")
                    world.set_node({x, y, z}, Node{"air", 0, 0});
            }
}

}  // namespace tessera::handle_schematics
