/*
 * Turns a table of periodic rules into block actions that the environment runs, and fills in the
 * replaceable functions of the `default` table. Growth, cooling, cover and moss each act on the
 * one cell they are handed, and where light matters it is read at the current time of day. Cactus
 * and papyrus share one column check that limits their height. The registered actions and the
 * stored functions hold references to the Default and Server objects, which must outlive them.
 */
#include "mods/default/world_rules.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// Cactus and papyrus columns stop at this many blocks.
constexpr int MAX_COLUMN = 4;
// Plants grow and dirt takes cover only in daylight or near a bright lamp.
constexpr int GROW_LIGHT = 13;

// The dirt kinds papyrus grows on (also its neighbour list).
const std::vector<std::string> PAPYRUS_SOILS = {
    "default:dirt",
    "default:dirt_with_grass",
    "default:dirt_with_dry_grass",
    "default:dirt_with_rainforest_litter",
    "default:dry_dirt",
    "default:dry_dirt_with_dry_grass",
};

struct MossRow {
    const char* cobble;
    const char* mossy;
};
// cobblestone kind            mossy kind
constexpr MossRow MOSS_TABLE[] = {
    {"default:cobble",            "default:mossycobble"},
    {"stairs:slab_cobble",        "stairs:slab_mossycobble"},
    {"stairs:stair_cobble",       "stairs:stair_mossycobble"},
    {"stairs:stair_inner_cobble", "stairs:stair_inner_mossycobble"},
    {"stairs:stair_outer_cobble", "stairs:stair_outer_mossycobble"},
    {"walls:cobble",              "walls:mossycobble"},
};

// The first cell above `pos` that is not `name`, unless the column from `pos` up already
// holds MAX_COLUMN blocks of it.
std::optional<Pos> column_top(World& w, Pos pos, const std::string& name) {
    // A column of 3 returns the cell above its third block; a column of 4 or more stops the loop
    // at the limit and gives nothing. If `pos` holds another block, `pos` itself comes back.
    int height = 0;
    while (w.get_node(pos).name == name && height < MAX_COLUMN) {
        ++height;
        pos = pos.above();
    }
    if (height == MAX_COLUMN) return std::nullopt;
    return pos;
}

// Puts one more block of `name` on the column starting at `pos`: the cell on top must be air
// and lit enough.
bool grow_column(Server& s, Pos pos, const std::string& name) {
    World& w = s.world();
    std::optional<Pos> top = column_top(w, pos, name);
    // The cell on top may hold any other block, such as a ceiling, so the height test alone is not
    // enough.
    if (!top || w.get_node(*top).name != "air") return false;
    if (!lit_enough(s, *top, GROW_LIGHT)) return false;
    return w.set_node(*top, Node{name, 0, 0});
}

void spread_grass(Default& d, Pos pos, const Node&) {
    Server& s = d.server();
    World& w = s.world();
    const Pos above = pos.above();
    if (!lit_enough(s, above, GROW_LIGHT)) return;
    // A covered neighbour wins over whatever stands on top.
    if (auto p = w.find_node_near(pos, 1, {"group:spreading_dirt_type"})) {
        w.set_node(pos, Node{w.get_node(*p).name, 0, 0});
        return;
    }
    // With no covered neighbour, only snow or a plant on top gives a cover; otherwise the dirt
    // stays as it is.
    const std::string top = w.get_node(above).name;
    const Registry& reg = s.registry();
    if (top == "default:snow") {
        w.set_node(pos, Node{"default:dirt_with_snow", 0, 0});
    } else if (reg.item_group(top, "grass") != 0) {
        w.set_node(pos, Node{"default:dirt_with_grass", 0, 0});
    } else if (reg.item_group(top, "dry_grass") != 0) {
        w.set_node(pos, Node{"default:dirt_with_dry_grass", 0, 0});
    }
}

void uncover_grass(Default& d, Pos pos, const Node& node) {
    Server& s = d.server();
    World& w = s.world();
    std::optional<Node> above = w.get_node_or_nil(pos.above());
    // An unloaded cell above, or one of an unknown kind, leaves the cover in place until a later
    // run can judge it.
    if (!above) return;
    const NodeDef* def = s.registry().find_node(above->name);
    if (!def) return;
    // Light-passing blocks keep the cover; liquids strip it as solid blocks do.
    if ((def->sunlight_propagates || def->paramtype == "light") && !def->is_liquid()) return;
    // Dry soil goes back to its own bare kind; every other kind in the rule's list becomes plain
    // dirt.
    w.set_node(pos, Node{node.name == "default:dry_dirt_with_dry_grass" ? "default:dry_dirt"
                                                                        : "default:dirt",
                         0, 0});
}

void grow_moss(Default& d, Pos pos, const Node& node) {
    for (const MossRow& row : MOSS_TABLE) {
        if (node.name != row.cobble) continue;
        // param2 is carried over so that stairs and slabs keep the way they are turned.
        d.server().world().set_node(pos, Node{row.mossy, 0, node.param2});
        return;
    }
}

// Built from MOSS_TABLE so that the rule's trigger list and the rows grow_moss searches cannot
// drift apart.
std::vector<std::string> moss_cobbles() {
    std::vector<std::string> out;
    for (const MossRow& row : MOSS_TABLE) out.emplace_back(row.cobble);
    return out;
}

bool lavacooling_enabled(Server& s) {
    return s.setting_table().get_bool("enable_lavacooling");
}

// The rules that are replaceable members are looked up at every run, so that replacing one
// changes the rule.
void cool_lava_rule(Default& d, Pos pos, const Node& node) { d.cool_lava(pos, node); }
void grow_cactus_rule(Default& d, Pos pos, const Node& node) { d.grow_cactus(pos, node); }
void grow_papyrus_rule(Default& d, Pos pos, const Node& node) { d.grow_papyrus(pos, node); }

// One rule as plain data. The functions are bare pointers without state, so the Default object is
// handed to them at each run.
struct PeriodicRow {
    const char* label;
    double interval;
    int chance;
    bool catch_up;
    bool (*enabled)(Server&);  // null: always registered
    void (*action)(Default&, Pos, const Node&);
    std::vector<std::string> nodenames;
    std::vector<std::string> neighbors;
};

// label            interval chance catch_up enabled              action
//     nodenames, neighbors
const std::vector<PeriodicRow> PERIODIC_ROWS = {
    {"Lava cooling",  2,  2,   false, lavacooling_enabled, cool_lava_rule,
        {"default:lava_source", "default:lava_flowing"}, {"group:cools_lava", "group:water"}},
    {"Grow cactus",   12, 83,  true,  nullptr,             grow_cactus_rule,
        {"default:cactus"}, {"group:sand"}},
    {"Grow papyrus",  14, 71,  true,  nullptr,             grow_papyrus_rule,
        {"default:papyrus"}, PAPYRUS_SOILS},
    // Also dirt with snow, under snow.
    {"Grass spread",  6,  50,  false, nullptr,             spread_grass,
        {"default:dirt"}, {"air", "group:grass", "group:dry_grass", "default:snow"}},
    {"Grass covered", 8,  50,  false, nullptr,             uncover_grass,
        {"group:spreading_dirt_type", "default:dry_dirt_with_dry_grass"}, {}},
    {"Moss growth",   16, 200, false, nullptr,             grow_moss,
        moss_cobbles(), {"group:water"}},
};

void register_rules(Default& d) {
    Env& env = d.server().env();
    for (const PeriodicRow& row : PERIODIC_ROWS) {
        // The setting is asked once, at registration; changing it later neither adds nor drops the
        // rule.
        if (row.enabled && !row.enabled(d.server())) continue;
        PeriodicAction a;
        a.label = row.label;
        a.nodenames = row.nodenames;
        a.neighbors = row.neighbors;
        a.interval = row.interval;
        a.chance = row.chance;
        a.catch_up = row.catch_up;
        // The function pointer is copied but d is held by reference, so the Default object has to
        // live as long as the actions. The two trailing numbers are dropped, as no rule here uses
        // them.
        a.action = [&d, action = row.action](Pos pos, const Node& node, int, int) {
            action(d, pos, node);
        };
        env.register_abm(std::move(a));
    }
}

}  // namespace

bool lit_enough(Server& s, Pos pos, int min_light) {
    const std::optional<int> light = s.lighting().get_node_light(pos, s.env().time_of_day());
    return light && *light >= min_light;
}

bool regrow_when_lit(Server& s, Pos pos, int min_light, double retry, const std::string& grown) {
    if (!lit_enough(s, pos, min_light)) {
        // The timer is started afresh here because the false returned below would otherwise end
        // the waiting.
        s.world().get_node_timer(pos).start(retry);
        return false;
    }
    s.world().set_node(pos, Node{grown});
    return false;
}

void load_world_rules(Default& d) {
    Server& s = d.server();

    d.cool_lava = [&s](Pos pos, const Node& node) {
        s.world().set_node(pos, Node{node.name == "default:lava_source" ? "default:obsidian"
                                                                         : "default:stone",
                                     0, 0});
        SoundParams params;
        params.pos = Vec3(pos);
        params.gain = 0.25;
        params.max_hear_distance = 16;
        s.sounds().play(SimpleSound{"default_cool_lava"}, params, true);
    };

    d.grow_cactus = [&s](Pos pos, const Node& node) {
        // A cactus lying on its side does not grow.
        if (node.param2 >= 4) return false;
        // Sand is required directly below `pos`, so in a column only the lowest block makes it
        // grow; the blocks above it rest on cactus and stop here.
        if (s.registry().item_group(s.world().get_node(pos.below()).name, "sand") == 0)
            return false;
        return grow_column(s, pos, "default:cactus");
    };

    d.grow_papyrus = [&s](Pos pos, const Node&) {
        World& w = s.world();
        const Pos soil = pos.below();
        const std::string soil_name = w.get_node(soil).name;
        bool on_dirt = false;
        // The rule's neighbour list only says that such soil is somewhere next to the plant, so
        // the block directly below is compared here by exact name.
        for (const std::string& name : PAPYRUS_SOILS) on_dirt = on_dirt || soil_name == name;
        if (!on_dirt) return false;
        // The search is centred on the soil, one cell below the plant, so only the lowest block of
        // a column gets this far.
        if (!w.find_node_near(soil, 3, {"group:water"})) return false;
        return grow_column(s, pos, "default:papyrus");
    };

    d.dig_up = [&s](Pos pos, const Node& node, const ObjectRef& digger) {
        if (!digger.is_valid()) return;
        const Pos up = pos.above();
        const Node above = s.world().get_node(up);
        // The kind comes from the node passed in, because the cell at `pos` has already been dug.
        // A block of another kind above ends the chain.
        if (above.name == node.name) s.routines().node_dig(up, above, digger);
    };

    d.get_inventory_drops = [&s](Pos pos, const std::string& inventory,
                                 std::vector<ItemStack>& drops) {
        // A cell without metadata adds nothing. `drops` is appended to and not cleared, so a
        // caller can gather several lists in it.
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta) return;
        for (const ItemStack& stack : meta->inventory().get_list(inventory)) {
            if (!stack.empty()) drops.push_back(stack);
        }
    };

    // The functions above are set before this call: a rule that ran while d.cool_lava was still
    // empty would throw std::bad_function_call.
    register_rules(d);
}

}  // namespace tessera::default_
