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

std::optional<int> light_now(Server& s, Pos pos) {
    return s.lighting().get_node_light(pos, s.env().time_of_day());
}

// The first cell above `pos` that is not `name`, unless the column from `pos` up already
// holds MAX_COLUMN blocks of it.
std::optional<Pos> column_top(World& w, Pos pos, const std::string& name) {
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
    if (!top || w.get_node(*top).name != "air") return false;
    std::optional<int> light = light_now(s, *top);
    if (!light || *light < GROW_LIGHT) return false;
    return w.set_node(*top, Node{name, 0, 0});
}

void register_rules(Default& d) {
    Server& s = d.server();
    Env& env = s.env();

    if (s.setting_table().get_bool("enable_lavacooling")) {
        PeriodicAction a;
        a.label = "Lava cooling";
        a.nodenames = {"default:lava_source", "default:lava_flowing"};
        a.neighbors = {"group:cools_lava", "group:water"};
        a.interval = 2;
        a.chance = 2;
        a.catch_up = false;
        a.action = [&d](Pos pos, const Node& node, int, int) { d.cool_lava(pos, node); };
        env.register_abm(std::move(a));
    }

    {
        PeriodicAction a;
        a.label = "Grow cactus";
        a.nodenames = {"default:cactus"};
        a.neighbors = {"group:sand"};
        a.interval = 12;
        a.chance = 83;
        a.action = [&d](Pos pos, const Node& node, int, int) { d.grow_cactus(pos, node); };
        env.register_abm(std::move(a));
    }

    {
        PeriodicAction a;
        a.label = "Grow papyrus";
        a.nodenames = {"default:papyrus"};
        a.neighbors = PAPYRUS_SOILS;
        a.interval = 14;
        a.chance = 71;
        a.action = [&d](Pos pos, const Node& node, int, int) { d.grow_papyrus(pos, node); };
        env.register_abm(std::move(a));
    }

    {
        PeriodicAction a;
        a.label = "Grass spread";
        a.nodenames = {"default:dirt"};
        a.neighbors = {"air", "group:grass", "group:dry_grass", "default:snow"};
        a.interval = 6;
        a.chance = 50;
        a.catch_up = false;
        a.action = [&s](Pos pos, const Node&, int, int) {
            World& w = s.world();
            const Pos above = pos.above();
            if (light_now(s, above).value_or(0) < GROW_LIGHT) return;
            // A covered neighbour wins over whatever stands on top.
            if (auto p = w.find_node_near(pos, 1, {"group:spreading_dirt_type"})) {
                w.set_node(pos, Node{w.get_node(*p).name, 0, 0});
                return;
            }
            const std::string top = w.get_node(above).name;
            const Registry& reg = s.registry();
            if (top == "default:snow") {
                w.set_node(pos, Node{"default:dirt_with_snow", 0, 0});
            } else if (reg.item_group(top, "grass") != 0) {
                w.set_node(pos, Node{"default:dirt_with_grass", 0, 0});
            } else if (reg.item_group(top, "dry_grass") != 0) {
                w.set_node(pos, Node{"default:dirt_with_dry_grass", 0, 0});
            }
        };
        env.register_abm(std::move(a));
    }

    {
        PeriodicAction a;
        a.label = "Grass covered";
        a.nodenames = {"group:spreading_dirt_type", "default:dry_dirt_with_dry_grass"};
        a.interval = 8;
        a.chance = 50;
        a.catch_up = false;
        a.action = [&s](Pos pos, const Node& node, int, int) {
            World& w = s.world();
            std::optional<Node> above = w.get_node_or_nil(pos.above());
            if (!above) return;
            const NodeDef* def = s.registry().find_node(above->name);
            if (!def) return;
            // Light-passing blocks keep the cover; liquids strip it as solid blocks do.
            if ((def->sunlight_propagates || def->paramtype == "light") && !def->is_liquid())
                return;
            w.set_node(pos, Node{node.name == "default:dry_dirt_with_dry_grass" ? "default:dry_dirt"
                                                                                : "default:dirt",
                                 0, 0});
        };
        env.register_abm(std::move(a));
    }

    {
        PeriodicAction a;
        a.label = "Moss growth";
        for (const MossRow& row : MOSS_TABLE) a.nodenames.emplace_back(row.cobble);
        a.neighbors = {"group:water"};
        a.interval = 16;
        a.chance = 200;
        a.catch_up = false;
        a.action = [&s](Pos pos, const Node& node, int, int) {
            for (const MossRow& row : MOSS_TABLE) {
                if (node.name != row.cobble) continue;
                s.world().set_node(pos, Node{row.mossy, 0, node.param2});
                return;
            }
        };
        env.register_abm(std::move(a));
    }
}

}  // namespace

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
        if (s.registry().item_group(s.world().get_node(pos.below()).name, "sand") == 0)
            return false;
        return grow_column(s, pos, "default:cactus");
    };

    d.grow_papyrus = [&s](Pos pos, const Node&) {
        World& w = s.world();
        const Pos soil = pos.below();
        const std::string soil_name = w.get_node(soil).name;
        bool on_dirt = false;
        for (const std::string& name : PAPYRUS_SOILS) on_dirt = on_dirt || soil_name == name;
        if (!on_dirt) return false;
        if (!w.find_node_near(soil, 3, {"group:water"})) return false;
        return grow_column(s, pos, "default:papyrus");
    };

    d.dig_up = [&s](Pos pos, const Node& node, const ObjectRef& digger) {
        if (!digger.is_valid()) return;
        const Pos up = pos.above();
        const Node above = s.world().get_node(up);
        if (above.name == node.name) s.routines().node_dig(up, above, digger);
    };

    d.get_inventory_drops = [&s](Pos pos, const std::string& inventory,
                                 std::vector<ItemStack>& drops) {
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta) return;
        for (const ItemStack& stack : meta->inventory().get_list(inventory)) {
            if (!stack.empty()) drops.push_back(stack);
        }
    };

    register_rules(d);
}

}  // namespace tessera::default_
