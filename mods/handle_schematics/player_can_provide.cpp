// What a player is asked for when a scaffolding wants a block: the block itself, a listed
// substitute (a seed for a grown plant, a bucket for a liquid) or what the block drops.
#include "engine/content/registry.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

void HandleSchematics::init_player_can_provide() {
    // Digging these yields something else, yet a player can make or find them as they are.
    direct_instead_of_drop = {"default:stone", "default:desert_stone", "default:clay"};
    auto& by_name = player_can_provide.by_name;
    for (int n = 1; n <= 5; ++n) by_name["default:grass_" + std::to_string(n)] = "default:grass_1";
    for (int n = 1; n <= 8; ++n) {
        by_name["farming:wheat_" + std::to_string(n)] = "farming:seed_wheat";
        by_name["farming:cotton_" + std::to_string(n)] = "farming:seed_cotton";
    }
    by_name["default:water_source"] = "bucket:bucket_water";
    by_name["default:river_water_source"] = "bucket:bucket_river_water";
    by_name["default:lava_source"] = "bucket:bucket_lava";
    // By id, so that a placement compares two cells without names: a seed and every stage of
    // its plant share one id here.
    for (const auto& [wanted, supplied] : by_name) {
        if (!registered_node(wanted) || !registered_node(supplied)) continue;
        const ContentId supplied_id = registry().id_of(supplied);
        player_can_provide.by_id[registry().id_of(wanted)] = supplied_id;
        player_can_provide.by_id[supplied_id] = supplied_id;
    }
}

std::string HandleSchematics::get_what_player_can_provide(const std::string& node_wanted) const {
    if (direct_instead_of_drop.count(node_wanted)) return node_wanted;
    auto substitute = player_can_provide.by_name.find(node_wanted);
    if (substitute != player_can_provide.by_name.end()) return substitute->second;
    if (const NodeDef* def = node_defined(node_wanted)) {
        // Only a plain item name counts; the empty name is the hand (the block drops nothing).
        if (def->drop.kind == DropSpec::Kind::Simple && registered_item(def->drop.simple))
            return def->drop.simple;
    }
    return node_wanted;
}

}  // namespace tessera::handle_schematics
