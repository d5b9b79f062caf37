// Placing a building between two positions: the box read, written and written back, then
// what only the world can take (metadata cleared and restored, construct callbacks, doors,
// the scaffolding and dig-here metadata and the build chest's progress). Also the three block
// kinds scaffolding mode writes.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/server/console.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {

// A record without a positive ysize falls back to the height in size.
int record_ysize(const Binfo& b) {
    return b.ysize > 0 ? b.ysize : b.size.y;
}

// The box a placement reads: one cell more than the footprint in x and z, and room above
// the building for dig-here indicators.
std::pair<Pos, Pos> buffer_box(const PlacementPos& pos, const Binfo& b) {
    // Both corners are inclusive, so adding the full size already gives the extra cell. A 5 by 4
    // by 6 building at 0,0,0 fills x 0 to 4, y 0 to 3 and z 0 to 5, while the box ends at 5,5,6
    // and leaves two layers above the roof.
    return {pos.pos, pos.pos + Pos{pos.bsizex, record_ysize(b) + 1, pos.bsizez}};
}

// Gives quarter turns, and any text other than these three counts as no turn. Callers that want
// bad input refused must check it beforehand.
int rotation_of(std::string_view rotate) {
    if (rotate == "90") return 1;
    if (rotate == "180") return 2;
    if (rotate == "270") return 3;
    return 0;
}

// Needs an entry whose node_wanted is set, as it is dereferenced unchecked. The block is stored by
// name, under the keys that place_node_using_support_setup reads back on a right-click.
void write_scaffolding_meta(World& world, const ExtraCalls::Scaffolding& entry,
                            const std::string& infotext) {
    NodeMeta& meta = world.get_meta(entry.pos);
    meta.set_string("node_wanted", world.registry().name_of(*entry.node_wanted));
    meta.set_int("param2_wanted", entry.param2_wanted);
    meta.set_string("infotext", infotext);
}

// Stores the work list for a whole column, which dig_node_using_dig_here_indicator reads back
// click by click. Only y is kept per cell because the column shares the indicator's x and z. The
// chest position is written only when there is a chest.
void write_dig_here_meta(World& world, const ExtraCalls::Scaffolding& entry,
                         const std::optional<Pos>& chest) {
    NodeMeta& meta = world.get_meta(entry.pos);
    meta.set_string("infotext", entry.dig_down > 1
                                    ? "Dig " + std::to_string(entry.dig_down) + " blocks down here."
                                    : std::string("Dig the block below."));
    meta.set_string("dig_down", std::to_string(entry.dig_down));
    std::vector<Value> list;
    for (const WhatWhere& w : entry.what_where)
        list.push_back(Value::list({Value(w.y), Value(unsigned{w.id}), Value(unsigned{w.param2})}));
    meta.set_string("node_wanted_down_there", serialize(Value::list(std::move(list))));
    if (chest)
        meta.set_string("chest_pos", "(" + std::to_string(chest->x) + "," +
                                         std::to_string(chest->y) + "," +
                                         std::to_string(chest->z) + ")");
}

}  // namespace

// Tries the description of the dropped item, then the block's own, then "- ? -". A stone that
// drops cobble is therefore announced as cobble, unless its name is in direct_instead_of_drop.
std::string HS::scaffolding_infotext(ContentId wanted) const {
    const std::string& name = registry().name_of(wanted);
    std::string description;
    if (const NodeDef* def = node_defined(name)) {
        // What digging yields, unless the block is brought as it is; a kind dropping nothing
        // shows its own name.
        if (!direct_instead_of_drop.count(name)) {
            // Drops that are neither the block itself nor a single named item give an empty name
            // here, and the block's own description is used below.
            const std::string drop = def->drop.kind == DropSpec::Kind::Self ? def->name
                                     : def->drop.kind == DropSpec::Kind::Simple ? def->drop.simple
                                                                                : std::string();
            if (const ItemDef* item = drop.empty() ? nullptr : registered_item(drop))
                description = item->description;
        }
        if (description.empty()) description = def->description;
    }
    if (description.empty()) description = "- ? -";
    return "Needed: " + description;
}

// Dig-here entries carry no node_wanted and are passed over. This writes metadata only; the
// scaffolding block has to be put in place by the caller, as the dig-here click does just before
// calling.
void HS::setup_scaffolding(const ExtraCalls::Scaffolding& entry) const {
    if (!entry.node_wanted) return;
    write_scaffolding_meta(server().world(), entry, scaffolding_infotext(*entry.node_wanted));
}

void HS::call_on_construct(const std::map<ContentId, std::vector<Pos>>& on_constr) const {
    for (const auto& [id, positions] : on_constr) {
        const NodeDef* def = node_defined(registry().name_of(id));
        if (!def || !def->on_construct) continue;
        // This is a copy of the callback, so the calls below do not depend on the definition
        // staying as it was.
        const auto construct = def->on_construct;
        for (Pos p : positions) construct(p);
    }
}

// The positions are those of the lower door halves; the hidden block goes into the cell above. For
// a door in the top layer of the building that cell lies over the roof, still within the room
// buffer_box adds.
void HS::call_door_setup(const std::vector<ExtraCalls::Placed>& door_b) const {
    World& world = server().world();
    for (const ExtraCalls::Placed& door : door_b) {
        // Closed and hinged on the right, as the door framework reads a "_b" door without a
        // state; the older doors' `right` flag would make it open on the left.
        world.get_meta(door.pos).set_int("state", 2);
        world.set_node(door.pos + Pos{0, 1, 0}, Node{"doors:hidden", 0, 0});
    }
}

// Gives nothing when the box leaves the map, before any block is touched. Otherwise the blocks are
// written and the result lists what is still to be done in the world, which the caller has to
// carry out afterwards.
std::optional<BlockbufResult> HS::place_building_using_blockbuf(const PlacementPos& pos,
                                                                const Binfo& binfo,
                                                                ReplacementList replacement_list,
                                                                bool keep_ground,
                                                                bool scaffolding_only) {
    const auto [p1, p2] = buffer_box(pos, binfo);
    if (!within_map_limit(p1) || !within_map_limit(p2)) return std::nullopt;
    Server& s = server();
    // Cells without a section would take no block on the write-back.
    s.emerge_area(p1, p2);
    VoxelBuffer vm(s.world(), p1, p2);
    BlockbufResult result;
    // The list is moved into the result first and the tables are built from there, so the caller
    // gets back the list that was used.
    result.replacements = std::move(replacement_list);
    {
        ReplacementsTable table = get_replacement_table(result.replacements);
        CidTable cid = get_cid_table(table);
        result.missing_nodes = generate_building(pos, vm, &binfo, table, cid, result.extra_calls,
                                                 keep_ground, scaffolding_only);
    }
    // generate_building works on the buffer; the blocks reach the world here in one go.
    vm.write();
    return result;
}

// A returned text is the reason for a refusal. All those checks come before the first write, so a
// refused request leaves the world as it was.
std::optional<std::string> HS::place_building_from_file_or_cache(const PlaceRequest& q) {
    if (q.building_name.empty()) return std::string("No file name given. Cannot find the schematic.");
    Binfo record;
    if (q.binfo) {
        // A copy, because yoff, scm and axis are changed below and the caller's record must keep
        // its values.
        record = *q.binfo;
    } else {
        std::optional<Binfo> read = analyze_file(q.building_name);
        if (!read) return std::string(IMPORT_FAILED);
        record = std::move(*read);
    }
    // The start position holds the building's depth already.
    record.yoff = 0;
    record.scm = q.building_name;
    record.axis = q.axis;

    const int r = rotation_of(q.rotate);
    // Both corners belong to the building, hence the + 1: x from 10 to 14 is 5 cells. The box
    // grows from start_pos towards higher x and z, so start_pos has to be the lowest corner.
    const PlacementPos pos{q.start_pos, r, std::abs(q.end_pos.x - q.start_pos.x) + 1,
                           std::abs(q.end_pos.z - q.start_pos.z) + 1, q.mirror, 0};
    // The map check takes the whole box, since all of it is read. The protection check takes off
    // the extra cell in x and z but keeps the room above, so a neighbour's plot touching that
    // margin does not block the building.
    const auto [lo, hi] = buffer_box(pos, record);
    if (!within_map_limit(lo) || !within_map_limit(hi))
        return std::string("The building does not fit inside the map.");
    Server& s = server();
    // Every cell the placement may write, indicators and door tops included.
    if (!s.privileges().has(q.player_name, "protection_bypass") &&
        s.routines().is_area_protected(lo, hi - Pos{1, 0, 1}, q.player_name))
        return std::string("Part of this area is protected.");

    std::optional<BlockbufResult> result = place_building_using_blockbuf(
        pos, record, q.replacement_list, q.keep_ground, q.scaffolding_only);
    if (!result) return std::nullopt;
    const ExtraCalls& extra = result->extra_calls;
    World& world = s.world();
    // Clearing has to come first: done later, it would wipe the metadata that the door setup, the
    // restore and the scaffolding loop write.
    for (Pos p : extra.clear_meta)
        if (world.find_meta(p)) world.get_meta(p).clear();
    // Construct callbacks run before the restore, so saved metadata is applied after whatever they
    // set up.
    call_on_construct(extra.on_constr);
    call_door_setup(extra.door_b);
    // In scaffolding mode the wanted blocks are not standing yet, so there is nothing to give
    // their saved metadata to. Otherwise metadata held in the record wins over the ".meta" file
    // beside the building.
    if (!q.scaffolding_only) {
        if (!record.metadata.empty())
            restore_meta(std::nullopt, &record.metadata, q.start_pos, q.end_pos, r, q.mirror);
        else
            restore_meta(q.building_name + ".meta", nullptr, q.start_pos, q.end_pos, r, q.mirror);
    }

    int64_t nodes_to_dig = 0;
    // Caches one text per wanted kind, so a wall of a thousand equal blocks looks its description
    // up once.
    std::unordered_map<ContentId, std::string> infotexts;
    for (const ExtraCalls::Scaffolding& entry : extra.scaffolding) {
        // A set node_wanted marks scaffolding; an entry without one is a dig-here indicator, whose
        // dig_down adds to the chest's total.
        if (entry.node_wanted) {
            auto [it, fresh] = infotexts.try_emplace(*entry.node_wanted);
            if (fresh) it->second = scaffolding_infotext(*entry.node_wanted);
            write_scaffolding_meta(world, entry, it->second);
        } else {
            write_dig_here_meta(world, entry, q.plotmarker_pos);
            nodes_to_dig += entry.dig_down;
        }
    }
    if (q.plotmarker_pos) write_chest_progress(*q.plotmarker_pos, result->missing_nodes, nodes_to_dig);
    return std::nullopt;
}

// Replaces the chest's list of needed materials and both counters. Without missing nodes the list
// is emptied and nodes_to_place becomes 0.
void HS::write_chest_progress(Pos chest, const std::optional<MissingNodes>& missing,
                              int64_t nodes_to_dig) const {
    constexpr size_t NEEDED_SLOTS = 48;
    // Materials by what the player brings: the stages of one plant are one seed.
    std::map<std::string, int64_t> wanted;
    if (missing)
        for (const auto& [id, count] : *missing) {
            // Counts add up per item: 3 blocks of one growth stage and 5 of another become 8 of
            // the same seed. Blocks for which the player brings nothing give an empty name and are
            // left out.
            std::string item = get_what_player_can_provide(registry().name_of(id));
            if (!item.empty()) wanted[item] += count;
        }
    std::vector<ItemStack> needed(NEEDED_SLOTS);
    int64_t nodes_to_place = 0;
    size_t slot = 0;
    for (const auto& [item, count] : wanted) {
        // The map is sorted by name, so the first 48 items in that order get a slot. Later ones
        // appear neither in the list nor in nodes_to_place.
        if (slot == NEEDED_SLOTS) break;
        // Stack counts are 32 bits wide, so a larger sum is capped at 4294967295 instead of
        // wrapping. The total below adds the capped number and so matches the stacks.
        const auto n = static_cast<uint32_t>(
            std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
        needed[slot++] = ItemStack(item, n);
        nodes_to_place += n;
    }
    NodeMeta& meta = server().world().get_meta(chest);
    meta.set_int("nodes_to_dig", nodes_to_dig);
    meta.inventory().set_list("needed", std::move(needed));
    meta.set_int("nodes_to_place", nodes_to_place);
}

// Registers the three kinds from one table. They differ in name, text and tile, and plain SUPPORT
// has no right-click.
void HS::init_place_buildings() {
    // name          description                   tile
    static const std::array<std::array<const char*, 3>, 3> kinds = {{
        {SUPPORT, "Scaffolding", "handle_schematics_support.png"},
        {SUPPORT_SETUP, "Scaffolding for a wanted block", "handle_schematics_support_setup.png"},
        {DIG_HERE, "Dig here", "handle_schematics_dig_here.png"},
    }};
    Registry& reg = registry();
    for (const auto& [name, description, tile] : kinds) {
        NodeDef def;
        def.name = name;
        def.description = description;
        def.tiles = {tile};
        def.paramtype = "light";
        def.sunlight_propagates = true;
        def.is_ground_content = false;
        // Players take them down by hand; they stand for blocks that are not there yet.
        def.groups = {{"oddly_breakable_by_hand", 3}, {"not_in_creative_inventory", 1}};
        // Dropping nothing keeps scaffolding from turning into items when it is taken down.
        def.drop = DropSpec::nothing();
        if (def.name == SUPPORT_SETUP || def.name == DIG_HERE) {
            // The handler gets its own bool because def is moved into the registry below. It also
            // captures this, so the object must live as long as the registered kinds can be
            // clicked.
            const bool scaffolding = def.name == SUPPORT_SETUP;
            def.on_rightclick = [this, scaffolding](Pos pos, const Node&, const ObjectRef& clicker,
                                                    ItemStack stack, const PointedThing&)
                -> std::optional<ItemStack> {
                return scaffolding ? place_node_using_support_setup(pos, clicker, std::move(stack))
                                   : dig_node_using_dig_here_indicator(pos, clicker, std::move(stack));
            };
        }
        reg.register_node(std::move(def));
    }
}

std::vector<PackageCommand> HS::placement_commands() {
    return {package_command<HandleSchematics>(
        "placebuilding NAME BUILDING x,y,z ROTATION [scaffolding]",
        "places BUILDING (as `building` names it) with its lowest corner at x,y,z, turned by "
        "ROTATION (0, 90, 180 or 270), directly or as scaffolding, for the player NAME (whose "
        "protection counts): `placebuilding x,y,z x,y,z` (its two corners), or `placebuilding "
        "error TEXT` and `ok refused`",
        [](HandleSchematics& hs, console::Run& r) {
            if (r.args() != 4 && r.args() != 5) r.usage_error();
            if (r.args() == 5 && r.arg(4) != "scaffolding") r.usage_error();
            const std::string_view rotation = r.arg(3);
            // Checked strictly here because rotation_of would quietly treat an unknown value as 0.
            if (rotation != "0" && rotation != "90" && rotation != "180" && rotation != "270")
                r.fail("rotation " + console::in_quotes(rotation) + " is not 0, 90, 180 or 270");
            const Pos start = console::parse_cell(r.arg(2));
            PlaceRequest q;
            q.player_name = std::string(r.arg(0));
            q.building_name = hs.console_building_path(std::string(r.arg(1)));
            q.rotate = std::string(rotation);
            q.scaffolding_only = r.args() == 5;
            q.start_pos = q.end_pos = start;
            std::optional<Binfo> record = hs.analyze_file(q.building_name);
            // Starts out as the import error, which stands if the file cannot be read. Otherwise
            // the placement's answer replaces it, and that is empty on success.
            std::optional<std::string> error = std::string(IMPORT_FAILED);
            if (record) {
                // A quarter turn swaps width and depth. A building of size 5,3,8 at 10,5,20 ends
                // at 14,7,27 unturned and at 17,7,24 when turned by 90.
                const bool odd = rotation == "90" || rotation == "270";
                q.end_pos = start + Pos{(odd ? record->size.z : record->size.x) - 1,
                                        record->size.y - 1,
                                        (odd ? record->size.x : record->size.z) - 1};
                // Handing over the record spares a second read of the file. The pointer stays
                // valid because record outlives the call.
                q.binfo = &*record;
                error = hs.place_building_from_file_or_cache(q);
            }
            if (error) {
                r.print("placebuilding error " + *error);
                r.done(false);
                return;
            }
            r.print("placebuilding " + console::cell_text(q.start_pos) + " " +
                    console::cell_text(q.end_pos));
            r.done(true);
        })};
}

}  // namespace tessera::handle_schematics
