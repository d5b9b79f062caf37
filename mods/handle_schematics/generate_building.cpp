// Writing a building into a bulk buffer: its names translated once, then one pass over its
// columns on block ids, turned, mirrored and keeping the local ground where asked, or as
// scaffolding and dig-here indicators counting what is still missing.
#include <algorithm>
#include <unordered_map>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/voxel_buffer.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

// A kind that is not registered holds air in the table. Leaving those entries out keeps
// translate_nodenames from taking air for a chest. The same id may appear twice, which does no
// harm to the search there.
std::vector<ContentId> CidTable::chest_like() const {
    std::vector<ContentId> out;
    for (ContentId id : {c_chest, c_bookshelf, c_chest_locked, c_chest_shelf, c_chest_ash,
                         c_chest_aspen, c_chest_birch, c_chest_maple, c_chest_chestnut,
                         c_chest_pine, c_chest_spruce})
        if (id != c_air) out.push_back(id);
    return out;
}

// The steps are the replacement, one alias step, a return to the original name if the result is no
// registered block, a second alias step and the global replacements. If stone is to become a block
// this game lacks, stone itself is used. An empty name gives CONTENT_IGNORE; a name that leads to
// no block gives CONTENT_AIR, so callers must test for air before they compare ids.
ContentId HS::get_content_id_replaced(std::string_view name,
                                      const ReplacementsTable& replacements) const {
    if (name.empty()) return CONTENT_IGNORE;
    const Registry& reg = registry();
    auto alias_step = [&reg](std::string n) {
        auto it = reg.aliases().find(n);
        return it == reg.aliases().end() ? n : it->second;
    };
    std::string n(name);
    if (auto it = replacements.table.find(n); it != replacements.table.end()) n = it->second;
    n = alias_step(std::move(n));
    if (!registered_node(n) && registered_node(name)) n = std::string(name);
    n = replace_global(alias_step(std::move(n)));
    const NodeDef* def = registered_node(n);
    return def ? reg.id_of(def->name) : CONTENT_AIR;
}

// Every named entry goes through the replacements, so an id here is that of the block which takes
// the kind's place in this building, not of the kind itself. The table therefore fits only the
// replacements it was made with.
CidTable HS::get_cid_table(const ReplacementsTable& replacements) const {
    // entry                          block kind
    static const std::pair<ContentId CidTable::*, const char*> rows[] = {
        {&CidTable::c_dirt, "default:dirt"},
        {&CidTable::c_dirt_with_grass, "default:dirt_with_grass"},
        {&CidTable::c_plotmarker, "mg_villages:plotmarker"},
        {&CidTable::c_mob_spawner, "mg_villages:mob_spawner"},
        {&CidTable::c_chest, "default:chest"},
        {&CidTable::c_bookshelf, "default:bookshelf"},
        {&CidTable::c_chest_locked, "default:chest_locked"},
        {&CidTable::c_chest_shelf, "cottages:shelf"},
        {&CidTable::c_chest_ash, "trees:chest_ash"},
        {&CidTable::c_chest_aspen, "trees:chest_aspen"},
        {&CidTable::c_chest_birch, "trees:chest_birch"},
        {&CidTable::c_chest_maple, "trees:chest_maple"},
        {&CidTable::c_chest_chestnut, "trees:chest_chestnut"},
        {&CidTable::c_chest_pine, "trees:chest_pine"},
        {&CidTable::c_chest_spruce, "trees:chest_spruce"},
        {&CidTable::c_sign, "default:sign_wall"},
        {&CidTable::c_torch, "default:torch"},
        {&CidTable::c_torch_ceiling, "default:torch_ceiling"},
        {&CidTable::c_torch_wall, "default:torch_wall"},
        {&CidTable::c_gravel, "default:gravel"},
        {&CidTable::c_stone, "default:stone"},
        {&CidTable::c_snow, "default:snow"},
        {&CidTable::c_snowblock, "default:snowblock"},
        {&CidTable::c_dirt_with_snow, "default:dirt_with_snow"},
        {&CidTable::c_desert_sand, "default:desert_sand"},
        {&CidTable::c_desert_stone, "default:desert_stone"},
        {&CidTable::c_silver_sand, "default:silver_sand"},
        {&CidTable::c_silver_sandstone, "default:silver_sandstone"},
        {&CidTable::c_sand, "default:sand"},
        {&CidTable::c_sandstone, "default:sandstone"},
        {&CidTable::c_tree, "default:tree"},
        {&CidTable::c_jtree, "default:jungletree"},
        {&CidTable::c_ptree, "default:pine_tree"},
        {&CidTable::c_atree, "default:acacia_tree"},
        {&CidTable::c_asptree, "default:aspen_tree"},
        {&CidTable::c_water, "default:water_source"},
        {&CidTable::c_stone_with_coal, "default:stone_with_coal"},
        {&CidTable::c_ice, "default:ice"},
        {&CidTable::c_msnow_soil, "moresnow:snow_soil"},
    };
    static const char* const snow_shapes[] = {
        "moresnow:snow_top",         "moresnow:snow_fence_top",      "moresnow:snow_stair_top",
        "moresnow:snow_slab_top",    "moresnow:snow_panel_top",      "moresnow:snow_micro_top",
        "moresnow:snow_outer_stair_top", "moresnow:snow_inner_stair_top",
        "moresnow:snow_ramp_top",    "moresnow:snow_ramp_outer_top", "moresnow:snow_ramp_inner_top"};
    CidTable cid;
    cid.c_air = CONTENT_AIR;
    cid.c_ignore = CONTENT_IGNORE;
    for (const auto& [member, name] : rows) cid.*member = get_content_id_replaced(name, replacements);
    // The bound is the size of c_msnow, so snow_shapes must hold at least as many names, and the
    // place of a name there is its index in the array.
    for (size_t i = 0; i < cid.c_msnow.size(); ++i)
        cid.c_msnow[i] = get_content_id_replaced(snow_shapes[i], replacements);
    // Without the ethereal package both clay entries keep the value that CidTable gives them.
    if (game().has_package("ethereal")) {
        cid.c_ethereal_clay_red = get_content_id_replaced("bakedclay:red", replacements);
        cid.c_ethereal_clay_orange = get_content_id_replaced("bakedclay:orange", replacements);
    }
    return cid;
}

namespace {

constexpr std::string_view WORKPLACE_MARKER = "mg_villages:mob_workplace_marker";

bool is_cottage_chest(std::string_view name) {
    return name == "cottages:chest_private" || name == "cottages:chest_work" ||
           name == "cottages:chest_storage";
}

bool is_glasslike(const NodeDef& def) {
    return def.drawtype == "glasslike" || def.drawtype == "glasslike_framed" ||
           def.drawtype == "glasslike_framed_optional";
}

}  // namespace

// The result runs parallel to binfo.nodenames: a cell holding n uses entry n - 1. All work on
// names is done here once per name, so the pass over the cells compares only ids and flags.
std::vector<NewNode> HS::translate_nodenames(const Binfo& binfo,
                                             const ReplacementsTable& replacements,
                                             const CidTable& cid, bool mirror_x,
                                             bool mirror_z) const {
    const Registry& reg = registry();
    const std::vector<ContentId> chests = cid.chest_like();
    std::vector<NewNode> out(binfo.nodenames.size());
    for (size_t i = 0; i < binfo.nodenames.size(); ++i) {
        const std::string& stored = binfo.nodenames[i];
        NewNode& e = out[i];
        std::string current = stored;
        // Mirroring comes before the replacements, so a replacement has to name the mirrored block
        // to take effect on it.
        if (mirror_x || mirror_z)
            if (auto it = mirrored_node.find(current); it != mirrored_node.end())
                current = it->second;
        if (auto it = replacements.table.find(current); it != replacements.table.end())
            current = it->second;
        // The special kinds are recognised by the stored name or by the replaced one, so a
        // replacement does not hide a chest, bookshelf, bed or workplace.
        auto either = [&](std::string_view n) { return stored == n || current == n; };
        if (is_cottage_chest(stored)) {
            // The chest is placed as a plain default chest, whatever the replacements say, but its
            // stored name travels on as the chest's typ_name, from which fill_chest_random chooses
            // the loot.
            e.special_chest = stored;
            current = "default:chest";
        } else if (is_cottage_chest(current)) {
            e.special_chest = current;
        } else if (either("default:chest")) {
            e.special_chest = "default:chest";
        } else if (either("default:bookshelf")) {
            e.special_chest = "default:bookshelf";
        } else if (bed_node_names.count(stored) || bed_node_names.count(current)) {
            e.is_bed = true;
        } else if (either(WORKPLACE_MARKER)) {
            e.is_workplace_marker = true;
        }
        const NodeDef* def = node_defined(current);
        if (!def) {
            // An ignored entry leaves the standing block in place. Its new_content stays unset, so
            // decide must test ignore before it reads the id. The name "mg:ignore" asks for this
            // on purpose and gives no warning.
            e.ignore = true;
            if (current != "mg:ignore")
                server().log().warning("ERROR: Did not find a suitable replacement for " +
                                       stored + " (suggested but inexistant: " + current +
                                       "). Building: " + binfo.scm.value_or("") + ".");
            continue;
        }
        current = def->name;  // the global table applied
        const ContentId id = reg.id_of(current);
        e.new_node_name = current;
        e.new_content = id;
        e.on_construct = static_cast<bool>(def->on_construct);
        // Air never stands for a class: an entry of a kind that is not registered holds it.
        if (id != CONTENT_AIR && id == cid.c_dirt_with_grass) {
            e.is_grass = true;
        } else if (id != CONTENT_AIR && id == cid.c_dirt) {
            e.is_dirt = true;
        } else if (is_sapling.ids.count(id)) {
            e.is_tree = true;
        } else if (std::find(chests.begin(), chests.end(), id) != chests.end()) {
            e.is_chestlike = true;
        } else if (id != CONTENT_AIR && id == cid.c_sign) {
            e.is_sign = true;
        } else if (stored.starts_with("doors:") && current.starts_with("doors:")) {
            // A doors: block with neither ending, such as a trapdoor, gets no flag, yet it does
            // not reach the glass and torch tests.
            e.is_door_a = current.ends_with("_a");
            e.is_door_b = current.ends_with("_b");
        } else if (is_glasslike(*def)) {
            e.set_param2_to_0 = true;
        } else if (current == "mg_villages:torch" || current == "default:torch") {
            e.is_torch = true;
        }
        // Stairs and doors of other games may declare no facing; theirs turn all the same.
        std::string_view mode = def->paramtype2;
        if (stored.starts_with("stairs:") || stored.starts_with("doors:")) mode = "facedir";
        if (mode == "facedir" || mode == "wallmounted")
            if (auto it = rotation_table.find(mode); it != rotation_table.end())
                e.paramtype2 = &it->second;
    }
    return out;
}

namespace {

// One call's pass over the buffer.
struct Writer {
    const HS& hs;
    const Binfo& b;
    const PlacementPos& pos;
    VoxelBuffer& vm;
    const CidTable& cid;
    ExtraCalls& extra;
    const std::vector<NewNode>& new_nodes;
    bool keep_ground, scaffolding_only, mirror_x, mirror_z;
    int r, yoff, ysize;
    ContentId c_snow, c_dirt_with_grass, c_dirt_with_snow;
    ContentId c_support, c_support_setup, c_dig_here;
    const VoxelArea& a = vm.area();
    std::vector<ContentId>& data = vm.data();
    std::vector<uint8_t>& param2 = vm.param2_data();
    MissingNodes missing{};
    // Indicator cell (buffer index) -> its entries in extra.scaffolding.
    std::unordered_map<size_t, std::vector<size_t>> indicators{};
    // The column being worked.
    bool snow = false;
    ContentId ground = 0;

    // The building's row and column (from 1) of footprint offset dx, dz.
    std::pair<int, int> row_and_column(int dx, int dz) const {
        const int bx = pos.bsizex, bz = pos.bsizez;
        switch (r) {
            case 0: return {mirror_x ? bx - dx : dx + 1, mirror_z ? bz - dz : dz + 1};
            case 1: return {mirror_x ? dz + 1 : bz - dz, mirror_z ? bx - dx : dx + 1};
            case 2: return {mirror_x ? dx + 1 : bx - dx, mirror_z ? dz + 1 : bz - dz};
            default: return {mirror_x ? bz - dz : dz + 1, mirror_z ? dx + 1 : bx - dx};
        }
    }

    bool is_scaffolding(ContentId c) const { return c == c_support || c == c_support_setup; }

    // A seed and the stages of its plant share one supplied id.
    bool same_plant(ContentId w, ContentId e) const {
        const auto& by_id = hs.player_can_provide.by_id;
        auto iw = by_id.find(w);
        if (iw == by_id.end()) return false;
        auto ie = by_id.find(e);
        return ie != by_id.end() && ie->second == iw->second;
    }

    // Works one column from the bottom up. The order matters: the ground layer sets snow and
    // ground for the layers above it, and dig() may put an indicator into a cell that the pass has
    // yet to reach.
    void column(int dx, int dz) {
        const int x = pos.pos.x + dx, z = pos.pos.z + dz;
        if (x < a.MinEdge.x || x > a.MaxEdge.x || z < a.MinEdge.z || z > a.MaxEdge.z) return;
        const auto [xoff, zoff] = row_and_column(dx, dz);
        snow = false;
        // Layers below the ground layer are written before the local ground has been read, so kept
        // grass there is plain grass: with yoff -2 this holds for the two lowest layers.
        ground = c_dirt_with_grass;
        if (scaffolding_only) {
            // Indicators of an earlier run within the building's layers are made anew.
            for (int dy = 0; dy < ysize; ++dy) {
                const int y = pos.pos.y + dy + yoff;
                if (!a.contains(x, y, z)) continue;
                const size_t i = a.index(x, y, z);
                if (data[i] != c_dig_here) continue;
                data[i] = CONTENT_AIR;
                param2[i] = 0;
                extra.clear_meta.push_back({x, y, z});
            }
        }
        for (int dy = 0; dy < ysize; ++dy) {
            const int y = pos.pos.y + dy + yoff;
            if (!a.contains(x, y, z)) continue;
            // Layers in the record count from 1, hence dy + 1. The ground layer is the one at
            // pos.pos.y: with yoff -2 it is the third.
            cell({x, y, z}, a.index(x, y, z), xoff, dy + 1, zoff, yoff + dy == 0);
        }
    }

    void cell(Pos p, size_t i, int xoff, int layer, int zoff, bool ground_layer) {
        const ContentId e_id = data[i];
        if (ground_layer) {
            // Snow counts if the ground is snowy dirt or has snow on top. The cell above still
            // holds the old world, since the pass has not reached it. Without the tests for air,
            // an unregistered snow block would make any air above the ground count as snow.
            snow = (c_dirt_with_snow != CONTENT_AIR && e_id == c_dirt_with_snow) ||
                   (c_snow != CONTENT_AIR && p.y < a.MaxEdge.y && data[i + a.ystride()] == c_snow);
            ground = e_id;
        }
        // Cells beyond the record, and names past its list, are no block.
        const NewNode* entry = nullptr;
        uint8_t stored_p2 = 0;
        if (b.contains(xoff, layer, zoff)) {
            const size_t k = b.index(xoff, layer, zoff);
            const uint16_t ni = b.cells[k];
            // A cell value of 0 means no block, and 1 is the first name. Without an entry the
            // wanted block stays air, so outside scaffolding mode the cell is emptied.
            if (ni >= 1 && ni <= new_nodes.size()) entry = &new_nodes[ni - 1];
            stored_p2 = b.param2[k];
        }
        ContentId w = CONTENT_AIR;
        uint8_t p2 = 0;
        if (entry) decide(*entry, e_id, stored_p2, w, p2);
        // In scaffolding mode the wanted block is only compared with the standing one. follow_up
        // is not reached, so no chests, signs or doors are listed.
        if (scaffolding_only) {
            scaffold(p, i, e_id, w, p2);
            return;
        }
        data[i] = w;
        param2[i] = p2;
        if (entry) follow_up(*entry, p, w, p2);
    }

    // The per-cell rule: the block and orientation byte a cell with a block gets.
    void decide(const NewNode& e, ContentId e_id, uint8_t stored_p2, ContentId& w,
                uint8_t& p2) const {
        // The rules run in order and later ones override earlier ones. An ignored entry has no
        // new_content to read.
        w = e.ignore ? e_id : *e.new_content;
        if (e.is_grass && keep_ground)
            w = ground;
        else if (e.is_dirt && e_id != CONTENT_AIR)
            w = e_id;
        // A plot marker or mob spawner already standing survives the building. The tests for air
        // and ignore matter because an unregistered kind holds air in the table, which would match
        // every empty cell.
        if (e_id != CONTENT_IGNORE && e_id != CONTENT_AIR &&
            (e_id == cid.c_plotmarker || e_id == cid.c_mob_spawner))
            w = e_id;
        if (w != CONTENT_IGNORE && e_id != CONTENT_IGNORE) {
            auto ok = hs.also_acceptable.find(w);
            // With w set to the standing block, scaffold() sees no difference, so an acceptable
            // block is neither marked for digging nor counted as missing.
            if (ok != hs.also_acceptable.end() && ok->second.is_ok.count(e_id)) w = e_id;
        }
        // The stored byte selects the torch before any turning: 0 is the ceiling torch, 1 the
        // standing one and the rest the wall torch. Coming last, this also overrides a kept block.
        if (e.is_torch)
            w = stored_p2 == 0 ? cid.c_torch_ceiling : stored_p2 == 1 ? cid.c_torch : cid.c_torch_wall;
        p2 = stored_p2;
        // The table is read by stored byte, then by turn, then by mirroring: 0 for none, 1 for
        // mirror_x, 2 for mirror_z. A byte beyond the table is written as stored.
        if (e.paramtype2 && p2 < e.paramtype2->size()) {
            const auto& triple = (*e.paramtype2)[p2][static_cast<size_t>(r)];
            p2 = static_cast<uint8_t>(triple[mirror_x ? 1 : mirror_z ? 2 : 0]);
        }
        if (e.set_param2_to_0) p2 = 0;
    }

    void follow_up(const NewNode& e, Pos p, ContentId w, uint8_t p2) {
        if (e.on_construct) extra.on_constr[w].push_back(p);
        // Beds and workplaces are listed once per position, even if the caller passes the same
        // ExtraCalls to several runs. The other lists take a new entry each time.
        auto taken = [p](const std::vector<ExtraCalls::Placed>& list) {
            return std::any_of(list.begin(), list.end(),
                               [p](const ExtraCalls::Placed& q) { return q.pos == p; });
        };
        if (e.is_tree)
            extra.trees.push_back({p, w, snow});
        else if (e.is_chestlike)
            extra.chests.push_back({p, w, pos.building_nr, e.special_chest});
        else if (e.is_sign)
            extra.signs.push_back({p, w, pos.building_nr});
        else if (e.is_door_a)
            extra.door_a.push_back({p, w, p2});
        else if (e.is_door_b)
            extra.door_b.push_back({p, w, p2});
        else if (e.is_bed && !taken(extra.beds))
            extra.beds.push_back({p, w, p2});
        else if (e.is_workplace_marker && !taken(extra.workplaces))
            extra.workplaces.push_back({p, w, p2});
    }

    // The scaffolding rule, with w and p2 what the per-cell rule wants and e_id what stands.
    void scaffold(Pos p, size_t i, ContentId e_id, ContentId w, uint8_t p2) {
        const bool plant = same_plant(w, e_id);
        if (w != e_id && e_id != CONTENT_AIR && !is_scaffolding(e_id) && !plant) {
            dig(p, w, p2);
        } else if (w != CONTENT_AIR && w != CONTENT_IGNORE &&
                   (e_id == CONTENT_AIR || is_scaffolding(e_id))) {
            extra.scaffolding.push_back({p, w, p2, 0, {}});
            data[i] = c_support_setup;
            param2[i] = 0;
        } else if (w == CONTENT_AIR && is_scaffolding(e_id)) {
            extra.clear_meta.push_back(p);
            data[i] = CONTENT_AIR;
            param2[i] = 0;
        }
        // Counted for wrong blocks and empty cells alike. A cell that only has to be dug free
        // wants air and is not counted, and neither is a plant at another stage of growth.
        if (e_id != w && w != CONTENT_AIR && w != CONTENT_IGNORE && !plant) ++missing[w];
    }

    // What stands at p must go: the first free cell above (or an indicator) takes note.
    void dig(Pos p, ContentId w, uint8_t p2) {
        for (int h = p.y; h <= a.MaxEdge.y; ++h) {
            const size_t j = a.index(p.x, h, p.z);
            const ContentId c = data[j];
            if (c != CONTENT_AIR && c != c_dig_here && !is_scaffolding(c)) continue;
            if (c != c_dig_here) {
                // The index is taken before push_back, so it is that of the entry about to be
                // added. Indices stay valid as the vector grows, where pointers would not.
                indicators[j].push_back(extra.scaffolding.size());
                extra.scaffolding.push_back(
                    {{p.x, h, p.z}, std::nullopt, 0, h - p.y, {{p.y, w, p2}}});
            } else if (auto it = indicators.find(j); it != indicators.end()) {
                for (size_t k : it->second) extra.scaffolding[k].what_where.push_back({p.y, w, p2});
            }
            data[j] = c_dig_here;
            param2[j] = 0;
            return;
        }
    }
};

}  // namespace

// Only a scaffolding run returns counts, and an empty result then means that nothing is missing. A
// normal run returns nullopt after writing, just as refused input does, so nullopt does not tell
// the two apart. extra_calls is added to and not cleared.
std::optional<MissingNodes> HS::generate_building(const PlacementPos& pos, VoxelBuffer& vm,
                                                  const Binfo* binfo,
                                                  const ReplacementsTable& replacements,
                                                  CidTable& cid, ExtraCalls& extra_calls,
                                                  bool keep_ground, bool scaffolding_only) const {
    if (!binfo || binfo->is_qdf) return std::nullopt;
    const Binfo& b = *binfo;
    // The pass reads cells and param2 with one index, so both must cover the full volume of the
    // record.
    if (b.cells.empty() || b.cells.size() != b.volume() || b.param2.size() != b.volume())
        return std::nullopt;
    const VoxelArea& a = vm.area();
    if (a.empty() || pos.bsizex < 1 || pos.bsizez < 1) return std::nullopt;
    // Coarse test that skips a building far from the buffer before its names are translated.
    // column() and the contains() calls make the exact test for each cell.
    if (pos.pos.x > a.MaxEdge.x || pos.pos.x + pos.bsizex < a.MinEdge.x ||
        pos.pos.z > a.MaxEdge.z || pos.pos.z + pos.bsizez < a.MinEdge.z)
        return std::nullopt;

    auto id_of = [&](const char* name) { return get_content_id_replaced(name, replacements); };
    // Written into the caller's table. get_cid_table has no row for river water, so that entry
    // gets its value here.
    cid.c_water_source = id_of("default:water_source");
    cid.c_river_water_source = id_of("default:river_water_source");
    cid.c_ice = id_of("default:ice");

    // Brings any turn into 0 to 3, negative ones included: -1 gives 3 and 5 gives 1.
    int r = ((pos.brotate % 4) + 4) % 4;
    bool mirror_x = false, mirror_z = false;
    // At most one mirror flag is ever set, which decide() relies on when it picks from the table.
    // The half turn sets none, so block names are then not swapped for mirrored ones.
    if (pos.mirror) {
        // Mirrored along both axes is a half turn.
        if (b.axis == 1)
            mirror_x = true;
        else if (b.axis == 3)
            r = (r + 2) % 4;
        else
            mirror_z = true;
    }
    // Has to come after the mirror flags are settled, since they decide which names are swapped.
    const std::vector<NewNode> new_nodes =
        translate_nodenames(b, replacements, cid, mirror_x, mirror_z);

    Writer w{*this,
             b,
             pos,
             vm,
             cid,
             extra_calls,
             new_nodes,
             keep_ground,
             scaffolding_only,
             mirror_x,
             mirror_z,
             r,
             b.yoff.value_or(0),
             b.ysize > 0 ? b.ysize : b.size.y,
             id_of("default:snow"),
             id_of("default:dirt_with_grass"),
             id_of("default:dirt_with_snow"),
             id_of(SUPPORT),
             id_of(SUPPORT_SETUP),
             id_of(DIG_HERE)};
    // Columns do not affect each other, but the lists in extra_calls grow in this order, and
    // fill_chests draws its loot in list order.
    for (int dx = 0; dx < pos.bsizex; ++dx)
        for (int dz = 0; dz < pos.bsizez; ++dz) w.column(dx, dz);
    if (!scaffolding_only) return std::nullopt;
    // The move is written out because a member of a local object would otherwise be copied into
    // the result.
    return std::move(w.missing);
}

}  // namespace tessera::handle_schematics
