/*
 * Builds the two nodes of a creature pair and keeps the right one in place through a timer that
 * renews itself. A creature's timer is first started either by a player's placement or by the map
 * generation callback, one second ahead. From then on check_light reads the light, swaps the node
 * if the other kind fits, and starts the timer again. Nothing else here restarts it, so a creature
 * that never gets a first timer stays as it is.
 */
#include "mods/butterflies/creatures.h"

#include <optional>
#include <utility>

#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/core/translate.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"

namespace tessera::butterflies {

namespace {

bool creature_shows(const CreaturePair& pair, int light) {
    return pair.shows_in_bright ? light >= CREATURE_LIGHT_SWAP : light <= CREATURE_LIGHT_SWAP;
}

// A player's placement of any creature kind: only into air, with both cells allowed; the item
// is taken even under the creative query.
std::optional<ItemStack> place_creature(Server& s, ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Node) return stack;
    const std::string name = placer.get_player_name();
    Routines& r = s.routines();
    World& w = s.world();
    if (r.is_protected(pt.above, name) || r.is_protected(pt.under, name)) return stack;
    // Tests for air itself and not for buildable_to, so a butterfly can't replace water or another
    // creature although those may be replaceable.
    if (w.get_node(pt.above).name != "air") return stack;
    // The item is taken only after the node is set, so a failed set costs the player nothing.
    if (!w.set_node(pt.above, Node{stack.name()})) return stack;
    w.get_node_timer(pt.above).start(CREATURE_FIRST_CHECK);
    stack.take_item();
    return stack;
}

// The timer of either kind: the kind that fits the light now, and the next check.
void check_light(Server& s, const CreaturePair& pair, Pos pos) {
    World& w = s.world();
    const std::optional<int> light = s.lighting().get_node_light(pos, s.env().time_of_day());
    // Without a light value the node stays as it is, but the timer below still starts, so the
    // check is tried again 30 s later.
    if (light) {
        const Node now = w.get_node(pos);
        const std::string& wanted = creature_shows(pair, *light) ? pair.visible : pair.hidden;
        // param1 and param2 are carried over, so a rotation or other stored value survives any
        // number of swaps.
        if (now.name != wanted) w.swap_node(pos, Node{wanted, now.param1, now.param2});
    }
    w.get_node_timer(pos).start(CREATURE_CHECK_INTERVAL);
}

NodeDef common_def(Server& s, const CreaturePair& pair, const std::string& name) {
    NodeDef def;
    def.name = name;
    def.inventory_image = pair.image;
    def.wield_image = pair.image;
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.floodable = true;
    def.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return place_creature(s, std::move(stack), placer, pt);
    };
    // The pair is captured by value because the callback outlives the caller's loop variable. It
    // returns false since check_light has already set the next run itself, at 30 s and not at the
    // 1 s of the first one.
    def.on_timer = [&s, pair](Pos pos, double) {
        check_light(s, pair, pos);
        return false;
    };
    return def;
}

}  // namespace

void register_creature_pair(Server& s, const Translator& S, const CreaturePair& pair) {
    NodeDef visible = common_def(s, pair, pair.visible);
    visible.description = S(pair.visible_description);
    visible.drawtype = "plantlike";
    Tile tile(pair.animated_tile);
    tile.animation_frame_width = 16;
    tile.animation_frame_height = 16;
    tile.animation_length = pair.animation_length;
    visible.tiles = {tile};
    visible.waving = 1;
    visible.buildable_to = true;
    visible.light_source = pair.light_source;
    visible.selection_box.type = "fixed";
    visible.selection_box.fixed = {{-0.1, -0.1, -0.1, 0.1, 0.1, 0.1}};
    visible.groups = {{"catchable", 1}};
    s.registry().register_node(std::move(visible));

    NodeDef hidden = common_def(s, pair, pair.hidden);
    if (!pair.hidden_description.empty()) hidden.description = S(pair.hidden_description);
    hidden.drawtype = "airlike";
    hidden.buildable_to = pair.hidden_buildable_to;
    hidden.pointable = false;
    hidden.diggable = false;
    hidden.drop = DropSpec::nothing();
    hidden.groups = {{"not_in_creative_inventory", 1}};
    s.registry().register_node(std::move(hidden));
}

void start_timers_on_generation(Server& s, const std::vector<NoticedRule>& rules) {
    MapgenRegistry& reg = s.mapgen().registries();
    std::vector<std::pair<std::string, int>> keys;  // notice key, rise
    std::vector<DecorationId> ids;
    for (const NoticedRule& rule : rules) {
        const std::optional<DecorationId> id = reg.get_decoration_id(rule.name);
        if (!id) continue;
        ids.push_back(*id);
        keys.emplace_back(gen_notify_decoration_key(*id), rule.rise);
    }
    if (ids.empty()) return;
    reg.request_gen_notify(GENNOTIFY_DECORATION, ids);
    // The keys are copied into the callback, which runs long after this function has returned.
    s.callbacks().register_on_generated([&s, keys](Pos, Pos, uint32_t) {
        const GeneratedChunk& chunk = s.mapgen().last_chunk();
        // With a rise of 3, a notice at y 10 starts the timer at y 13: one up to the cell over the
        // surface, two more for the place offset.
        for (const auto& [key, rise] : keys)
            for (const Pos& n : chunk.notices(key))
                s.world().get_node_timer(n + Pos{0, rise, 0}).start(CREATURE_FIRST_CHECK);
    });
}

}  // namespace tessera::butterflies
