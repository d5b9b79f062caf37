// Plants: the seed, harvest item and stages derived from a plant definition, setting seeds on
// tilled soil and growing them on block timers.
#include <functional>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/farming/farming.h"

namespace tessera::farming {

namespace {

const Pos UP{0, 1, 0};

// Gives the name of the block this one grows into, or an empty string when growth ends here. The
// static string exists so that a reference can be returned in both cases.
const std::string& next_plant(const NodeDef& def) {
    static const std::string none;
    auto it = def.custom.find("next_plant");
    return it == def.custom.end() ? none : it->second.as_string();
}

// Reads a whole number from the custom fields of a block, with the fallback for blocks that lack
// the key.
int int_field(const NodeDef& def, const char* key, int fallback) {
    auto it = def.custom.find(key);
    return it == def.custom.end() ? fallback : static_cast<int>(it->second.as_int(fallback));
}

// A flat box over the full cell, from -8/16 to -5/16 and so 3/16 high. Seeds and all stages share
// it, which keeps the selection low however tall the plant looks.
NodeBox plant_box() {
    NodeBox box;
    box.type = "fixed";
    box.fixed = {{-0.5, -0.5, -0.5, 0.5, -5.0 / 16, 0.5}};
    return box;
}

// Stores what default_grow_plant reads back later. Both light limits are dereferenced without a
// check, so the defaults must be filled in before this is called.
void set_plant_fields(NodeDef& def, const PlantDef& plant, const std::string& next) {
    // The last stage gets no next_plant, and that absence is what stops the growth.
    if (!next.empty()) def.custom["next_plant"] = Value(next);
    def.custom["minlight"] = Value(*plant.minlight);
    def.custom["maxlight"] = Value(*plant.maxlight);
    if (plant.place_param2) def.custom["place_param2"] = Value(*plant.place_param2);
}

// Stage i of the plant mod:plant.
NodeDef stage_def(const PlantDef& plant_def, const std::string& mod, const std::string& plant,
                  int i, std::function<bool(Pos, double)> on_timer) {
    const int steps = *plant_def.steps;
    const std::string harvest = mod + ":" + plant;
    const std::string seed = mod + ":seed_" + plant;
    NodeDef stage;
    stage.name = ":" + harvest + "_" + std::to_string(i);
    stage.drawtype = "plantlike";
    stage.waving = 1;
    stage.tiles = {mod + "_" + plant + "_" + std::to_string(i) + ".png"};
    stage.paramtype = "light";
    stage.paramtype2 = plant_def.paramtype2;
    // A definition without the value gives -1 here, while the growing code falls back to 0 for
    // such a plant.
    stage.place_param2 = plant_def.place_param2.value_or(-1);
    stage.walkable = false;
    stage.buildable_to = true;
    stage.selection_box = plant_box();
    stage.sounds = default_::node_sound_leaves_defaults();
    // The plant group keeps the soil action from reverting the ground below. The last group is
    // named after the plant and holds the stage, so the third wheat stage has wheat = 3.
    stage.groups = {{"snappy", 3}, {"flammable", 2}, {"plant", 1},
                    {"not_in_creative_inventory", 1}, {"attached_node", 1}, {plant, i}};
    set_plant_fields(stage, plant_def,
                     i < steps ? harvest + "_" + std::to_string(i + 1) : std::string());
    // Each item is listed twice, once with denominator r and once with 2r. At stage 1 of 8 these
    // are 8 and 16. At stage 8 they are 1 and 2, so a ripe plant gives one harvest item and one
    // seed for certain and has an even chance of a second of each.
    const double r = stage_rarity(i, steps);
    stage.drop.kind = DropSpec::Kind::Table;
    for (const auto& [item, rarity] : {std::pair{harvest, r}, std::pair{harvest, 2 * r},
                                       std::pair{seed, r}, std::pair{seed, 2 * r}}) {
        DropEntry entry;
        entry.items = {item};
        entry.rarity = rarity;
        stage.drop.items.push_back(std::move(entry));
    }
    stage.on_timer = std::move(on_timer);
    return stage;
}

}  // namespace

double stage_rarity(int stage, int steps) {
    // A plant with one stage is ripe at once, and the guard also avoids dividing by zero. With
    // four steps the formula below gives 8, about 5.67, about 3.33 and 1.
    if (steps <= 1) return 1;
    return 8.0 - 7.0 * (stage - 1) / (steps - 1);
}

// Used after a seed is set and after each growth step that has another to follow.
int Farming::growth_delay() { return server().random().next(166, 286); }
// Used when a plant could not grow yet, and by the load action to restart timers. It is shorter,
// so a plant responds soon after its conditions improve.
int Farming::retry_delay() { return server().random().next(40, 80); }

// Sets a seed on tilled soil and starts its growth. An unsuitable spot returns the stack
// unchanged, a protected one returns nullopt, and a success returns the stack with one seed fewer
// outside creative mode.
std::optional<ItemStack> Farming::default_place_seed(ItemStack stack, const ObjectRef& placer,
                                                     const PointedThing& pt,
                                                     const std::string& plantname) {
    if (pt.type != PointedThing::Type::Node) return stack;
    Server& s = server();
    World& w = s.world();
    Routines& routines = s.routines();
    const std::string name = placer.get_player_name();
    for (Pos cell : {pt.under, pt.above}) {
        if (routines.is_protected(cell, name)) {
            routines.record_protection_violation(cell, name);
            return std::nullopt;
        }
    }
    const std::optional<Node> under = w.get_node_or_nil(pt.under);
    const std::optional<Node> above = w.get_node_or_nil(pt.above);
    if (!under || !above) return stack;
    const NodeDef* under_def = s.registry().find_node(under->name);
    const NodeDef* above_def = s.registry().find_node(above->name);
    if (!under_def || !above_def) return stack;
    // Only the top face of a block accepts a seed, and the cell there must hold something that may
    // be replaced, such as air.
    if (pt.above != pt.under + UP || !above_def->buildable_to) return stack;
    // Level 2 is dry tilled soil and level 3 is wet, so untilled ground with level 1 is refused.
    // Dry soil is enough for a seed, though the stages after it need wet soil.
    if (under_def->group("soil") < 2) return stack;

    s.log().action(name + " places node " + plantname + " at " + pos_to_string(pt.above));
    // The last value is the wallmounted direction for the floor, so the flat seed picture lies on
    // the soil.
    w.set_node(pt.above, Node{plantname, 0, 1});
    // The timer belongs to the block now in the cell, so it is started after set_node.
    w.get_node_timer(pt.above).start(growth_delay());
    if (!routines.is_creative_enabled(name)) stack.take_item(1);
    return stack;
}

// Runs when a growth timer fires and advances the plant by one step, tries again later, or stops.
// Seeds look only at the groups of the ground, while stages need wet soil and suitable light. The
// timer does not repeat by itself, so a path that starts none ends the growth for now.
void Farming::default_grow_plant(Pos pos, double) {
    Server& s = server();
    World& w = s.world();
    const Node node = w.get_node(pos);
    const NodeDef* def = s.registry().find_node(node.name);
    if (!def) return;
    const std::string& next = next_plant(*def);
    if (next.empty()) return;
    NodeTimer timer = w.get_node_timer(pos);
    const std::optional<Node> below = w.get_node_or_nil(pos - UP);

    // Replaces the block with the next stage. The timer is started again only if that stage can
    // grow further, so a ripe plant costs no more timer calls.
    auto grow = [&](const NodeDef& from) {
        const int param2 = int_field(from, "place_param2", 0);
        w.swap_node(pos, Node{next, 0, static_cast<uint8_t>(param2)});
        const NodeDef* grown = s.registry().find_node(next);
        if (grown && !next_plant(*grown).empty()) timer.start(growth_delay());
    };

    // Only seeds carry this field, so its presence tells a seed from a stage.
    if (auto fertility = def->custom.find("fertility"); fertility != def->custom.end()) {
        if (!below) {
            timer.start(retry_delay());
            return;
        }
        const NodeDef* below_def = s.registry().find_node(below->name);
        const size_t n = fertility->second.list_size();
        // The value list counts from 1, unlike a vector. One matching group is enough: a cotton
        // seed on desert sand soil fails on grassland and then matches desert.
        for (size_t i = 1; below_def && i <= n; ++i) {
            if (below_def->group(fertility->second.get(Value(i)).as_string()) != 0) {
                grow(*def);
                return;
            }
        }
        // No timer is started on ground that does not match, so the seed stays as it is until the
        // load action starts its timer again.
        return;
    }

    // Wet soil has level 3. On dry or unknown ground the stage is kept and tried again, so a field
    // that dries out pauses its crop without killing it.
    const NodeDef* below_def = below ? s.registry().find_node(below->name) : nullptr;
    if (!below_def || below_def->group("soil") < 3) {
        timer.start(retry_delay());
        return;
    }
    const std::optional<int> light = s.lighting().get_node_light(pos, s.env().time_of_day());
    // Both limits are inclusive. Cotton grows at light 13 and 14 only, and an unknown light level
    // counts as unsuitable.
    if (!light || *light < int_field(*def, "minlight", 1) ||
        *light > int_field(*def, "maxlight", 14)) {
        timer.start(retry_delay());
        return;
    }
    grow(*def);
}

// Creates everything a crop needs from one definition: the seed block, the harvest item, the
// stages and a load action. Missing fields are filled in and written back to the caller. It
// returns the seed and harvest names, or nullopt when no usable number of steps is given.
std::optional<PlantNames> Farming::default_register_plant(const std::string& name, PlantDef& def) {
    Server& s = server();
    const size_t colon = name.find(':');
    // The part before the colon becomes the prefix of every derived name. "farming:wheat" gives
    // farming:seed_wheat, farming:wheat and farming:wheat_1 up to farming:wheat_8.
    const std::string mod = colon == std::string::npos ? std::string() : name.substr(0, colon);
    const std::string plant = colon == std::string::npos ? name : name.substr(colon + 1);

    if (!def.description) def.description = get_translator("Seed");
    if (!def.harvest_description) {
        std::string text = plant;
        // Only a plain lower-case letter is raised, so "wheat" becomes "Wheat" and other first
        // characters stay.
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        def.harvest_description = text;
    }
    if (!def.inventory_image) def.inventory_image = "unknown_item.png";
    // The number of steps is the one field without a default.
    if (!def.steps) return std::nullopt;
    // A plant without a stage would have a seed growing into nothing.
    if (*def.steps < 1) {
        s.log().warning("farming: plant \"" + name + "\" has " + std::to_string(*def.steps) +
                        " steps; nothing registered");
        return std::nullopt;
    }
    if (!def.minlight) def.minlight = 1;
    if (!def.maxlight) def.maxlight = 14;
    if (!def.fertility) def.fertility = std::vector<std::string>{};
    if (!def.groups) def.groups = Groups{{"flammable", 2}};
    // Stored after the defaults are in place, under the name without its prefix. A second plant
    // with the same short name replaces this record.
    registered_plants[plant] = def;

    const int steps = *def.steps;
    const std::string seed = mod + ":seed_" + plant;
    const std::string harvest = mod + ":" + plant;
    auto stage_name = [&](int i) { return harvest + "_" + std::to_string(i); };

    // Returning false keeps the timer from repeating, because grow_plant decides on the next
    // delay. The call goes through the member, so a replaced grow_plant also serves plants
    // registered earlier.
    const auto on_timer = [this](Pos pos, double elapsed) {
        grow_plant(pos, elapsed);
        return false;
    };
    NodeDef seed_def;
    seed_def.name = ":" + seed;
    seed_def.description = *def.description;
    seed_def.tiles = {*def.inventory_image};
    seed_def.inventory_image = *def.inventory_image;
    seed_def.wield_image = *def.inventory_image;
    seed_def.drawtype = "signlike";
    seed_def.paramtype = "light";
    seed_def.paramtype2 = "wallmounted";
    seed_def.walkable = false;
    seed_def.sunlight_propagates = true;
    seed_def.selection_box = plant_box();
    seed_def.groups = {{"seed", 1}, {"snappy", 3}, {"attached_node", 1}, {"flammable", 2}};
    // The fertility names are stored twice: as groups on the seed for others to query, and as the
    // list that default_grow_plant walks through.
    std::vector<Value> fertility;
    for (const std::string& group : *def.fertility) {
        seed_def.groups[group] = 1;
        fertility.emplace_back(group);
    }
    seed_def.custom["fertility"] = Value::list(std::move(fertility));
    set_plant_fields(seed_def, def, stage_name(1));
    seed_def.on_timer = on_timer;
    seed_def.sounds.dig = SimpleSound{"", 0};
    seed_def.sounds.dug = SimpleSound{"default_grass_footstep", 0.2};
    seed_def.sounds.place = SimpleSound{"default_place_node", 0.25};
    default_::node_sound_dirt_defaults(seed_def.sounds);
    seed_def.on_place = [this, seed](ItemStack stack, const ObjectRef& placer,
                                     const PointedThing& pt) -> std::optional<ItemStack> {
        // The pointed block gets the click first, so a chest or door still opens with a seed in
        // hand. If it handled the click without returning a stack, the player keeps the present
        // one.
        if (auto handled = server().routines().pass_rightclick(stack, placer, pt))
            return handled->has_value() ? *handled : stack;
        return place_seed(std::move(stack), placer, pt, seed);
    };
    s.registry().register_node(std::move(seed_def));

    // The harvest shares its name with the plant and has no stage number. For the carrot,
    // register_items later turns this plain item into food.
    ItemDef harvest_def;
    harvest_def.name = ":" + harvest;
    harvest_def.description = *def.harvest_description;
    harvest_def.inventory_image = mod + "_" + plant + ".png";
    harvest_def.groups = *def.groups;
    s.registry().register_craftitem(std::move(harvest_def));

    for (int i = 1; i <= steps; ++i)
        s.registry().register_node(stage_def(def, mod, plant, i, on_timer));

    // Restarts timers on seeds and unfinished stages when their part of the world loads, so a
    // plant left without a running timer is tried again. For wheat the list holds the seed and
    // stages 1 to 7, as stage 8 has nothing to grow into.
    LoadAction start;
    start.name = mod + ":start_nodetimer_" + plant;
    start.label = "Start growing " + plant;
    start.nodenames = {seed};
    for (int i = 1; i < steps; ++i) start.nodenames.push_back(stage_name(i));
    start.action = [this](Pos pos, const Node&, double) {
        server().world().get_node_timer(pos).start(retry_delay());
    };
    s.env().register_lbm(std::move(start));

    return PlantNames{seed, harvest};
}

}  // namespace tessera::farming
