// The right-clicks on what a scaffolding project leaves in the world: a scaffolding block
// turns into its wanted block for the item the player brings, a dig-here block digs the
// blocks in the way below it, one click at a time from the top.
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {

// A whole number within [lo, hi], else nothing.
std::optional<int64_t> whole(const Value& v, double lo, double hi) {
    // Stored numbers come as doubles, so this rejects fractions, NaN and infinities before the
    // cast, and the range check keeps the cast itself defined as long as lo and hi fit an int64_t.
    // With bounds 0 and 255, 255 passes while 3.5 and 256 give nothing.
    if (!v.is_number()) return std::nullopt;
    const double d = v.as_number();
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return std::nullopt;
    return static_cast<int64_t>(d);
}

}  // namespace

// Scaffolding without metadata or without an owner is open to every valid clicker; an owner hands
// the decision to can_interact_with_node. An invalid clicker is refused first, so callers may use
// the clicker once this returns true.
bool HS::may_use_scaffolding(Pos pos, const ObjectRef& clicker) const {
    if (!clicker.is_valid()) return false;
    const NodeMeta* meta = server().world().find_meta(pos);
    return !meta || meta->get_string("owner").empty() || can_interact_with_node(clicker, pos);
}

// Returns the stack the player is left holding: one item shorter when the held stack paid,
// otherwise as it came in, even when the item was taken from the inventory.
ItemStack HS::place_node_using_support_setup(Pos pos, const ObjectRef& clicker,
                                             ItemStack itemstack) {
    Server& s = server();
    World& world = s.world();
    // The lowest block of a column of scaffolding is served first.
    while (true) {
        // Asked again for each block on the way down, since a lower one may have another owner. A
        // refusal anywhere ends the click with nothing changed. With scaffolding at y 5, 6 and 7,
        // a click on 7 ends up serving 5.
        if (!may_use_scaffolding(pos, clicker)) return itemstack;
        const Pos below = pos - Pos{0, 1, 0};
        if (world.get_node(below).name != SUPPORT_SETUP) break;
        pos = below;
    }
    const NodeMeta* meta = world.find_meta(pos);
    const std::string wanted = meta ? meta->get_string("node_wanted") : "";
    // A param2 outside 0 to 255 becomes 0 instead of being wrapped by the cast, which would turn
    // 300 into 44.
    const int64_t stored_p2 = meta ? meta->get_int("param2_wanted") : 0;
    const uint8_t param2 = stored_p2 >= 0 && stored_p2 <= 255 ? static_cast<uint8_t>(stored_p2) : 0;
    // Scaffolding that names no registered block can never be filled, so the click removes it and
    // costs nothing.
    if (wanted.empty() || !registered_node(wanted)) {
        world.set_node(pos, Node{"air", 0, 0});
        return itemstack;
    }
    // The item asked for can differ from the wanted block, as with seeds and buckets, so payment
    // goes by item and placement by wanted.
    const std::string item = get_what_player_can_provide(wanted);
    Inventory* inv = clicker.get_inventory();
    // The held stack pays first and works without an inventory. Only when it does not match is the
    // "main" list searched, and a miss there leaves the scaffolding standing.
    if (itemstack.name() == item && itemstack.count() > 0) {
        itemstack.take_item(1);
    } else if (!inv) {
        return itemstack;
    } else if (!inv->contains_item("main", ItemStack(item, 1))) {
        const ItemDef* def = registered_item(item);
        const std::string description =
            !def ? "-?-" : def->description.empty() ? item : def->description;
        if (clicker.is_player())
            s.chat().send_player(clicker.get_player_name(),
                                 "You have no " + description + " [" + item + "].");
        return itemstack;
    } else {
        inv->remove_item("main", ItemStack(item, 1));
    }
    const NodeDef* supplied = registered_node(item);
    if (clicker.is_player() && supplied && !supplied->description.empty())
        s.chat().send_player(clicker.get_player_name(), "Placed " + supplied->description + ".");
    // Runs while the scaffolding is still in place, and only with an inventory, because a returned
    // bucket has to go somewhere.
    if (inv) after_supply(pos, clicker, *inv, item, wanted, param2);
    world.remove_node(pos);
    world.set_node(pos, Node{wanted, 0, param2});
    return itemstack;
}

// Side effects of particular items: a filled bucket comes back empty, a seed gets wet soil below
// it, and one half of a bed brings the other.
void HS::after_supply(Pos pos, const ObjectRef& clicker, Inventory& inv, const std::string& item,
                      const std::string& wanted, uint8_t param2) {
    Server& s = server();
    World& world = s.world();
    if (item.starts_with("bucket:bucket_") && item != "bucket:bucket_empty")
        inv.add_item("main", ItemStack("bucket:bucket_empty", 1));
    const Pos below = pos - Pos{0, 1, 0};
    if (item.starts_with("farming:seed_")) {
        // Untilled ground: its soil record names the kind itself as its base.
        const NodeDef& ground = world.def_at(below);
        auto soil = ground.custom.find("soil");
        if (soil != ground.custom.end() && soil->second.is_table() &&
            soil->second.get("base").as_string() == ground.name) {
            // Tilled soil names another kind as its base and is left as it is. If the wet kind is
            // not registered, the ground stays untouched too.
            const std::string wet = soil->second.get("wet").as_string();
            if (registered_node(wet)) world.set_node(below, Node{wet, 0, 0});
        }
    }
    if (!wanted.starts_with("beds:")) return;
    std::string other;
    Pos at;
    // The suffix lengths, 7 and 4, cut the name back to its stem, so "beds:bed_bottom" leads to
    // "beds:bed_top". The top lies in the facing direction and the bottom opposite: with param2 1,
    // a bottom looks along direction 1 and a top along (1 + 2) % 4 = 3. Both halves keep the same
    // param2.
    if (wanted.ends_with("_bottom")) {
        other = wanted.substr(0, wanted.size() - 7) + "_top";
        at = pos + facedir_to_dir(param2 % 4);
    } else if (wanted.ends_with("_top")) {
        other = wanted.substr(0, wanted.size() - 4) + "_bottom";
        at = pos + facedir_to_dir((param2 + 2) % 4);
    } else {
        return;
    }
    // Only where nothing of a player's would be lost: the half paid for stands alone else.
    const Node there = world.get_node(at);
    const NodeDef& there_def = world.def_at(at);
    const bool free = there.name == "air" || there.name == SUPPORT || there.name == SUPPORT_SETUP ||
                      (there.name != "ignore" && there_def.buildable_to);
    if (!free || !registered_node(other)) return;
    // The earlier permission check covered only the clicked column, and this cell lies beside it.
    if (s.routines().is_protected(at, clicker.get_player_name())) return;
    world.set_node(at, Node{other, 0, param2});
}

ItemStack HS::dig_node_using_dig_here_indicator(Pos pos, const ObjectRef& clicker,
                                                ItemStack itemstack) {
    if (!may_use_scaffolding(pos, clicker)) return itemstack;
    Server& s = server();
    World& world = s.world();
    const NodeMeta* meta = world.find_meta(pos);
    std::vector<ExtraCalls::Scaffolding> entries;
    if (meta)
        if (std::optional<Value> list = deserialize(meta->get_string("node_wanted_down_there"),
                                                    nullptr, {.max_values = 100000})) {
            // Entries that do not read, or name no kind or a cell off this column, are skipped.
            for (size_t i = 1; list->is_table() && i <= list->list_size(); ++i) {
                // Each entry is {y, id, param2}, in the order write_dig_here_meta stores it; x and
                // z come from the indicator itself.
                const Value& e = list->get(Value(static_cast<int>(i)));
                if (!e.is_table() || e.list_size() != 3) continue;
                const auto y = whole(e.get(Value(1)), -MAP_LIMIT, pos.y);
                const auto id = whole(e.get(Value(2)), 0, 65535);
                const auto p2 = whole(e.get(Value(3)), 0, 255);
                if (!y || !id || !p2) continue;
                const ContentId cid = static_cast<ContentId>(*id);
                const std::string& name = registry().name_of(cid);
                // Air is a valid target: it means the cell only has to be emptied.
                if (cid != CONTENT_AIR &&
                    (name == "unknown" || name == "ignore" || !registered_node(name)))
                    continue;
                entries.push_back({{pos.x, static_cast<int>(*y), pos.z}, cid,
                                   static_cast<uint8_t>(*p2), 0, {}});
            }
        }
    // Each click does one step and returns. Say the indicator is at y 10, air is wanted at 9 and
    // stone at 8, and both cells are filled. The first two clicks dig 9 and 8, the third puts
    // scaffolding at 8, and the fourth finds nothing left and removes the indicator.
    for (size_t i = 1; i <= entries.size(); ++i) {
        const Pos cell = pos - Pos{0, static_cast<int>(i), 0};
        const Node node = world.get_node(cell);
        // Scaffolding from an earlier click counts as done; without this skip the next click would
        // dig it up again.
        if (node.name == SUPPORT_SETUP) continue;
        for (const ExtraCalls::Scaffolding& e : entries) {
            if (e.pos.y != cell.y) continue;
            if (node.name != "air") {
                s.routines().node_dig(cell, node, clicker);
                return itemstack;
            }
            if (*e.node_wanted != CONTENT_AIR) {
                world.set_node(cell, Node{SUPPORT_SETUP, 0, 0});
                setup_scaffolding(e);
                return itemstack;
            }
        }
    }
    world.set_node(pos, Node{"air", 0, 0});
    // The last entry may be for the indicator's own cell, which can take its scaffolding only
    // after the indicator is gone.
    if (!entries.empty() && entries.back().pos.y == pos.y &&
        *entries.back().node_wanted != CONTENT_AIR) {
        world.set_node(pos, Node{SUPPORT_SETUP, 0, 0});
        setup_scaffolding(entries.back());
    }
    return itemstack;
}

}  // namespace tessera::handle_schematics
