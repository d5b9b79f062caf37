// Soils: the `soil` records that make the base dirts and desert sand tillable, the six tilled
// kinds, and the periodic action that wets soil near water and lets it dry and revert.
#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/farming/farming.h"

namespace tessera::farming {

// Reads the record that register_soils stores under the soil key. A missing or non-table value
// gives nullopt, and callers must still test the strings they need for emptiness.
std::optional<SoilRecord> soil_record(const NodeDef& def) {
    auto it = def.custom.find("soil");
    if (it == def.custom.end() || !it->second.is_table()) return std::nullopt;
    const Value& v = it->second;
    return SoilRecord{v.get("base").as_string(), v.get("dry").as_string(),
                      v.get("wet").as_string()};
}

namespace {

// Builds the table that soil_record reads, so the three keys must match in both places.
Value soil_value(const std::string& base, const std::string& dry, const std::string& wet) {
    Value v = Value::table();
    v.set("base", Value(base));
    v.set("dry", Value(dry));
    v.set("wet", Value(wet));
    return v;
}

// One row for a natural block that a hoe can till, with the soils it turns into.
struct TillableRow {
    const char* name;
    const char* dry;
    const char* wet;
};

// block kind                               dry soil                    wet soil
const TillableRow kTillable[] = {
    {"default:dirt",                        "farming:soil",             "farming:soil_wet"},
    {"default:dirt_with_grass",             "farming:soil",             "farming:soil_wet"},
    {"default:dirt_with_dry_grass",         "farming:soil",             "farming:soil_wet"},
    {"default:dirt_with_rainforest_litter", "farming:soil",             "farming:soil_wet"},
    {"default:dirt_with_coniferous_litter", "farming:soil",             "farming:soil_wet"},
    {"default:dry_dirt",                    "farming:dry_soil",         "farming:dry_soil_wet"},
    {"default:dry_dirt_with_dry_grass",     "farming:dry_soil",         "farming:dry_soil_wet"},
    {"default:desert_sand",                 "farming:desert_sand_soil", "farming:desert_sand_soil_wet"},
};

// One row for a tilled soil. The dry and wet forms name the same base and the same dry soil, so
// either can find its partner or fall back to natural ground.
struct SoilRow {
    const char* name;
    const char* description;
    const char* top;
    const char* side;
    const char* base;  // drop and revert target
    const char* dry;
    bool wet;
    bool sandy;  // desert sand soil: falls, sand sounds, fertile for `desert`
};

// name                            description             top                                        other faces                                     base                   dry                         wet    sandy
const SoilRow kSoils[] = {
    {"farming:soil",                 "Soil",                 "default_dirt.png^farming_soil.png",           "default_dirt.png",                               "default:dirt",        "farming:soil",             false, false},
    {"farming:soil_wet",             "Wet Soil",             "default_dirt.png^farming_soil_wet.png",       "default_dirt.png^farming_soil_wet_side.png",     "default:dirt",        "farming:soil",             true,  false},
    {"farming:dry_soil",             "Savanna Soil",         "default_dry_dirt.png^farming_soil.png",       "default_dry_dirt.png",                           "default:dry_dirt",    "farming:dry_soil",         false, false},
    {"farming:dry_soil_wet",         "Wet Savanna Soil",     "default_dry_dirt.png^farming_soil_wet.png",   "default_dry_dirt.png^farming_soil_wet_side.png", "default:dry_dirt",    "farming:dry_soil",         true,  false},
    {"farming:desert_sand_soil",     "Desert Sand Soil",     "farming_desert_sand_soil.png",                "default_desert_sand.png",                        "default:desert_sand", "farming:desert_sand_soil", false, true},
    {"farming:desert_sand_soil_wet", "Wet Desert Sand Soil", "farming_desert_sand_soil_wet.png",            "farming_desert_sand_soil_wet_side.png",          "default:desert_sand", "farming:desert_sand_soil", true,  true},
};

}  // namespace

// Marks the natural blocks as tillable and then registers the tilled soils. The natural blocks
// must already exist, because they are overridden and not created.
void Farming::register_soils() {
    Registry& reg = server().registry();
    for (const TillableRow& row : kTillable) {
        reg.override_node(row.name, [&row](NodeDef& def) {
            // A natural block is its own base, which differs from the soil made out of it: tilled
            // grass reverts to plain default:dirt and the grass is lost.
            def.custom["soil"] = soil_value(row.name, row.dry, row.wet);
        });
    }
    // The whole set of groups is replaced, so everything desert sand needs is repeated here. Soil
    // level 1 is the part that lets a hoe work on it.
    reg.override_node("default:desert_sand", [](NodeDef& def) {
        def.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"soil", 1}};
    });

    for (const SoilRow& row : kSoils) {
        NodeDef def;
        def.name = row.name;
        def.description = get_translator(row.description);
        def.tiles = {row.top, row.side};
        def.drop = DropSpec::item(row.base);
        // The field group is how the periodic action finds these blocks. The soil level steers the
        // rest: 2 accepts seeds, and 3 also lets the stages grow.
        def.groups = {{"crumbly", 3}, {"not_in_creative_inventory", 1}, {"field", 1},
                      {"soil", row.wet ? 3 : 2}};
        if (row.wet) def.groups["wet"] = 1;
        // The desert and grassland groups are matched against the fertility list of a seed, so
        // each soil accepts only the crops that name its group.
        if (row.sandy) {
            def.groups["falling_node"] = 1;
            def.groups["sand"] = 1;
            def.groups["desert"] = 1;
        } else {
            def.groups["grassland"] = 1;
        }
        def.sounds = row.sandy ? default_::node_sound_sand_defaults()
                               : default_::node_sound_dirt_defaults();
        const std::string dry = row.dry;
        // The wet name is formed from the dry one, as in farming:dry_soil and
        // farming:dry_soil_wet. A new pair in the table must follow that pattern, or the action
        // would place a block that does not exist.
        def.custom["soil"] = soil_value(row.base, dry, dry + "_wet");
        reg.register_node(std::move(def));
    }
}

// Registers the action that moves a field between its wet, dry and natural forms. A solid cover
// reverts the soil at once. Otherwise nearby water wets it, and a lack of water takes it down one
// form per run.
void Farming::register_soil_action() {
    // Keeps the compiled set of water blocks between runs, so it is not rebuilt for each soil
    // block.
    struct Filters {
        // The largest possible value serves as a revision that was never seen, which makes the
        // first run build the filter.
        uint64_t revision = ~uint64_t{0};
        std::unique_ptr<ContentFilter> water;
    };
    // A std::function must be copyable, and the unique_ptr inside is not. The shared pointer
    // solves that and lets all copies use one filter.
    auto filters = std::make_shared<Filters>();
    PeriodicAction action;
    action.label = "Farming soil";
    action.nodenames = {"group:field"};
    // Every 15 seconds a soil block has one chance in four, so it is handled about once a minute
    // on average.
    action.interval = 15;
    action.chance = 4;
    action.action = [this, filters](Pos pos, const Node& node, int, int) {
        Server& s = server();
        World& w = s.world();
        const Registry& reg = s.registry();
        const NodeDef* def = reg.find_node(node.name);
        const std::optional<SoilRecord> soil = def ? soil_record(*def) : std::nullopt;
        if (!soil || soil->base.empty() || soil->dry.empty() || soil->wet.empty()) return;
        const std::optional<Node> above = w.get_node_or_nil(pos + Pos{0, 1, 0});
        if (!above) return;
        const NodeDef* above_def = reg.find_node(above->name);
        // A walkable block that is no plant smothers the field, wet or dry. The stages are not
        // walkable and so never cause this.
        if (above_def && above_def->walkable && above_def->group("plant") == 0) {
            w.set_node(pos, Node{soil->base});
            return;
        }
        const int wet = def->group("wet");

        // The filter belongs to one state of the registry and is rebuilt after a change, since it
        // could otherwise miss newly registered water.
        if (filters->revision != reg.revision()) {
            filters->water =
                std::make_unique<ContentFilter>(reg, std::vector<std::string>{"group:water"});
            filters->revision = reg.revision();
        }
        bool water = false, unloaded = false;
        // Searches the cube of 7 by 7 by 7 cells around the soil, 342 without the soil itself.
        // Water may be up to three blocks away in each direction, above and below included. The
        // break leaves only the inner loop, so the outer two also test the flag.
        for (int dz = -3; dz <= 3 && !water; ++dz)
            for (int dy = -3; dy <= 3 && !water; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    if (dx == 0 && dy == 0 && dz == 0) continue;
                    const ContentId id = w.get_raw(pos + Pos{dx, dy, dz}).id;
                    // The cell is not loaded, so what it holds is unknown. The search goes on,
                    // because water found elsewhere still settles the matter.
                    if (id == CONTENT_IGNORE) unloaded = true;
                    if (filters->water->contains(id)) {
                        water = true;
                        break;
                    }
                }
        if (water) {
            // Soil that is already wet is left alone, which avoids a needless write to the world.
            if (wet == 0) w.set_node(pos, Node{soil->wet});
            return;
        }
        // Water could lie in the part that is not loaded, so the soil keeps its state. Without
        // this, fields at the edge of the loaded area would dry out.
        if (unloaded) return;
        // Dry soil returns to its base only when no plant or seed stands on it, so a planted field
        // stays tilled while it waits for water.
        if (wet == 0) {
            if (!above_def || (above_def->group("plant") == 0 && above_def->group("seed") == 0))
                w.set_node(pos, Node{soil->base});
        } else {
            // Wet soil first becomes dry and needs a later run to revert. For example,
            // farming:soil_wet turns into farming:soil and then, if nothing is planted, into
            // default:dirt.
            w.set_node(pos, Node{soil->dry});
        }
    };
    server().env().register_abm(std::move(action));
}

}  // namespace tessera::farming
