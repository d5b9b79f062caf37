// The roof group (slopes, flat pieces and corners) and the farming group (seed, growth
// stages and plant of a crop).
#include <algorithm>

#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

// Files a record under its first name, so the record must not be empty. The key goes into all in
// any case and into found when the block is defined, so materials of absent packages can still be
// replaced in a building.
void RoofGroup::add_material(std::vector<std::string> record) {
    const std::string key = record.front();
    all.push_back(key);
    if (hs_.node_defined(key)) found.push_back(key);
    data[key] = std::move(record);
}

// The positions in a record decide what replace_material pairs: the key, the flat piece, a base
// block, the roof block and, in the six-slot records, two corners. An empty string keeps a
// position open where a material has nothing for it; the cottages records stop after four.
void RoofGroup::construct_roof_type_list() {
    for (const char* m : {"straw", "reet", "wood", "slate", "red", "brown", "black"}) {
        const std::string s = m;
        add_material(
            {"cottages:roof_connector_" + s, "cottages:roof_flat_" + s, "", "cottages:roof_" + s});
    }
    for (const char* m : {"reed", "wetreed"}) {
        const std::string p = std::string("dryplants:") + m;
        add_material(
            {p + "_roof", p + "_slab", p, p + "_roof", p + "_roof_corner", p + "_roof_corner_2"});
    }
    for (const char* m : {"wood", "terracotta", "asphalt", "glass"}) {
        const std::string s = m;
        add_material({"dwellkit:shingle_side_" + s, "dwellkit:shingles_" + s, "",
                      "dwellkit:shingles_" + s, "dwellkit:shingle_inner_corner_" + s,
                      "dwellkit:shingle_outer_corner_" + s});
    }
    // This must follow the loop: indexing data with a key not yet added would create an empty
    // record, and glass[1] would lie outside it.
    std::vector<std::string>& glass = data["dwellkit:shingle_side_glass"];
    glass[1] = "dwellkit:skylight";
    glass[3] = "dwellkit:skylight";
    data["dwellkit:shingle_side_asphalt"][2] = "streets:asphalt";
}

void RoofGroup::replace_material(ReplacementList& replacements, const std::string& old_material,
                                 const std::string& new_material) const {
    const std::vector<std::string>* old_record = record(old_material);
    const std::vector<std::string>* new_record = record(new_material);
    if (!old_record || !new_record || old_material == new_material) return;
    // The shorter record sets the end: changing reed, with six slots, to straw, with four, leaves
    // the two corner names without a pair.
    for (size_t i = 0; i < old_record->size() && i < new_record->size(); ++i) {
        const std::string& old_name = (*old_record)[i];
        const std::string& new_name = (*new_record)[i];
        if (old_name.empty() || !hs_.node_defined(new_name)) continue;
        merge_pair(replacements, old_name, new_name);
    }
}

// Builds a crop's record as seed, stages 1 to 8 and plant. A crop counts as installed if its fruit
// item and first stage exist; stages that are not defined are then left out. Otherwise the assumed
// names go in, so that building files naming them can still be replaced.
void FarmingGroup::add_material(const std::string& fruit, const std::string& fruit_item,
                                const std::string& prefix, const std::string& seperator,
                                const std::string& postfix) {
    auto stage = [&](int n) { return prefix + fruit + seperator + std::to_string(n) + postfix; };
    const bool installed = hs_.registered_item(fruit_item) && hs_.node_defined(stage(1));
    if (installed) found.push_back(fruit_item);
    all.push_back(fruit_item);

    std::vector<std::string> record;
    // The seed slot is filled in every case, as a gap would shift the stages by one place; without
    // a seed item under either spelling the fruit item stands in.
    if (hs_.registered_item(prefix + fruit + "_seed"))
        record.push_back(prefix + fruit + "_seed");
    else if (hs_.registered_item(prefix + fruit + "seed"))
        record.push_back(prefix + fruit + "seed");
    else
        record.push_back(fruit_item);
    for (int n = 1; n <= 8; ++n)
        if (!installed || hs_.node_defined(stage(n))) record.push_back(stage(n));
    const std::string plant = prefix + fruit;
    if (!installed || hs_.node_defined(plant)) record.push_back(plant);

    // A family of another package under the same fruit item never displaces an installed one.
    const bool keep_installed =
        !installed && std::find(found.begin(), found.end(), fruit_item) != found.end();
    hs_.set_node_is_ground(record, false);
    if (!keep_installed) data[fruit_item] = std::move(record);
}

// Wheat and spelt share the fruit item farming:wheat. If wheat is installed and spelt is not,
// spelt's record is dropped; if both are installed, spelt comes later and takes the entry over.
void FarmingGroup::construct_farming_type_list() {
    add_material("wheat", "farming:wheat", "farming:", "_", "");
    add_material("cotton", "farming:cotton", "farming:", "_", "");
    add_material("pumpkin", "farming:pumpkin", "farming:", "_", "");
    add_material("flax", "farming:string", "farming:", "_", "");
    add_material("spelt", "farming:wheat", "farming:", "_", "");
    add_material("soy", "farming:soy", "farming:", "_", "");
    for (const char* fruit :
         {"strawberry", "raspberry", "carrot", "rhubarb", "cucumber", "pumpkin", "melon", "orange",
          "lemon", "peach", "walnut", "potato", "potatoe", "tomato", "corn"}) {
        const std::string plant = std::string("farming_plus:") + fruit;
        // These fruits are listed only when plant, first stage and fruit item exist, while coffee
        // and the crops further down go into all even when absent.
        if (hs_.node_defined(plant) && hs_.node_defined(plant + "_1") &&
            hs_.registered_item(plant + "_item"))
            add_material(fruit, plant + "_item", "farming_plus:", "_", "");
    }
    add_material("coffee", "farming_plus:coffee_beans", "farming_plus:", "_", "");
    const std::string further(FURTHER_FARMING_PREFIX);
    for (const char* fruit : {"carrot", "corn", "potato", "raspberry"})
        add_material(fruit, further + fruit, further, "", "");
}

void FarmingGroup::replace_material(ReplacementList& replacements, const std::string& old_material,
                                    const std::string& new_material) const {
    const std::vector<std::string>* old_record = record(old_material);
    const std::vector<std::string>* new_record = record(new_material);
    if (!old_record || !new_record || old_material == new_material) return;
    // With ten old slots and six new ones, old slots 0 to 5 are paired by position and 6 to 9 get
    // the name in new slot 5. Those last names are appended directly, not through merge_pair.
    for (size_t i = 0; i < old_record->size(); ++i) {
        const std::string& old_name = (*old_record)[i];
        if (i < new_record->size()) {
            if (hs_.node_defined((*new_record)[i]))
                merge_pair(replacements, old_name, (*new_record)[i]);
        } else if (!new_record->empty() && hs_.node_defined(new_record->back())) {
            // A plant with fewer stages stands in its last stage for the rest.
            replacements.emplace_back(old_name, new_record->back());
        }
    }
}

void HandleSchematics::init_roof() {
    replacements_group->roof = std::make_unique<RoofGroup>(*this);
    replacements_group->roof->construct_roof_type_list();
}

void HandleSchematics::init_farming() {
    replacements_group->farming = std::make_unique<FarmingGroup>(*this);
    replacements_group->farming->construct_farming_type_list();
}

}  // namespace tessera::handle_schematics
