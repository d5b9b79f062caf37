// The renamings every building passes through: the after-read table, replacement lists and
// their table form, the global table, the material choice and the bed names.
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

void merge_pair(ReplacementList& list, const std::string& source, const std::string& target) {
    bool found = false;
    // All pairs of the source are changed, not just the first, because a later duplicate left
    // alone would still win when the list is used.
    for (ReplacementPair& pair : list) {
        if (pair.first != source) continue;
        pair.second = target;
        found = true;
    }
    if (!found) list.emplace_back(source, target);
}

// The result is also null for a known name whose group object has not been created, so callers
// need only the one check.
const ReplacementGroup* ReplacementsGroup::group(std::string_view name) const {
    if (name == "wood") return wood.get();
    if (name == "roof") return roof.get();
    if (name == "farming") return farming.get();
    return nullptr;
}

const std::vector<std::string>* ReplacementGroup::record(const std::string& material) const {
    // Empty names stand for empty slots in the records, so they must not be looked up as a
    // material.
    if (material.empty()) return nullptr;
    auto it = data.find(material);
    return it == data.end() ? nullptr : &it->second;
}

// Fills the table that node_defined, replace_global and apply_global_replacements consult. The
// water entry is made only when its target is registered; otherwise the name stays as it is.
void HandleSchematics::init_global_replacements() {
    global_replacement_table["mg_villages:torch"] = "default:torch";
    if (registered_node("default:mg_water_source"))
        global_replacement_table["default:water_source"] = "default:mg_water_source";
}

void HandleSchematics::init_bed_detection() {
    bed_node_names = {"cottages:bed_head", "beds:bed_top", "beds:fancy_bed_top",
                      "cottages:sleeping_mat_head"};
    for (const std::string& name : bed_node_names)
        if (const NodeDef* def = node_defined(name))
            bed_content_ids.insert(registry().id_of(def->name));
}

void HandleSchematics::init_after_read_file() {
    // Drops all aliases gathered so far, so it has to run before init_moreblocks and needs
    // replacements_group to exist.
    replacements_group->after_read_file = {};
}

// Each door material has four old names. Both top halves become "doors:hidden", and the bottom
// half takes the name of the door: "doors:door_wood_b_1" becomes "doors:door_wood_a" and
// "doors:door_wood_b_2" becomes "doors:door_wood_b".
void HandleSchematics::init_discontinued_nodes() {
    for (const char* m : {"wood", "steel", "glass", "obsidian"}) {
        const std::string door = std::string("doors:door_") + m;
        global_replacement_table[door + "_t_1"] = "doors:hidden";
        global_replacement_table[door + "_t_2"] = "doors:hidden";
        global_replacement_table[door + "_b_1"] = door + "_a";
        global_replacement_table[door + "_b_2"] = door + "_b";
    }
}

void HandleSchematics::init_moreblocks() {
    static const char* const materials[] = {"stone",
                                            "stone_block",
                                            "cobble",
                                            "mossycobble",
                                            "brick",
                                            "sandstone",
                                            "steelblock",
                                            "goldblock",
                                            "copperblock",
                                            "bronzeblock",
                                            "diamondblock",
                                            "tinblock",
                                            "desert_stone",
                                            "desert_stone_block",
                                            "desert_cobble",
                                            "meselamp",
                                            "glass",
                                            "tree",
                                            "wood",
                                            "jungletree",
                                            "junglewood",
                                            "pine_tree",
                                            "pine_wood",
                                            "acacia_tree",
                                            "acacia_wood",
                                            "aspen_tree",
                                            "aspen_wood",
                                            "obsidian",
                                            "obsidian_block",
                                            "obsidianbrick",
                                            "obsidian_glass",
                                            "stonebrick",
                                            "desert_stonebrick",
                                            "sandstonebrick",
                                            "silver_sandstone",
                                            "silver_sandstone_brick",
                                            "silver_sandstone_block",
                                            "desert_sandstone",
                                            "desert_sandstone_brick",
                                            "desert_sandstone_block",
                                            "sandstone_block",
                                            "coral_skeleton",
                                            "ice"};
    // Four aliases per material. In the corner shapes the word changes place:
    // "moreblocks:stair_wood_outer" leads to "stairs:stair_outer_wood".
    auto revert_shapes = [this](const std::string& b) {
        replacements_revert_alias("stairs:stair_" + b, "moreblocks:stair_" + b);
        replacements_revert_alias("stairs:stair_outer_" + b, "moreblocks:stair_" + b + "_outer");
        replacements_revert_alias("stairs:stair_inner_" + b, "moreblocks:stair_" + b + "_inner");
        replacements_revert_alias("stairs:slab_" + b, "moreblocks:slab_" + b);
    };
    for (const char* b : materials) revert_shapes(b);
    if (game().has_package("farming")) revert_shapes("straw");
    if (game().has_package("vuviv_irozudedo")) {
        replacements_revert_alias("prefab:concrete_stair", "technic:stair_concrete");
        replacements_revert_alias("prefab:concrete_slab", "technic:slab_concrete");
    }
}

void HandleSchematics::replacements_revert_alias(const std::string& orig_node_name,
                                                 const std::string& alias_name) {
    // The alias is the key and the original name the value, the reverse of the parameter order. A
    // second call with the same alias replaces the first.
    replacements_group->after_read_file[alias_name] = orig_node_name;
}

// A name with an entry in the global table is judged by its new name alone, even if the old one is
// registered too. The definition returned may thus carry another name than the one asked for.
const NodeDef* HandleSchematics::node_defined(std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = global_replacement_table.find(name);
    return registered_node(it == global_replacement_table.end() ? name : it->second);
}

// One step only: if the table held a -> b and b -> c, a would give b.
std::string HandleSchematics::replace_global(const std::string& name) const {
    auto it = global_replacement_table.find(name);
    return it == global_replacement_table.end() ? name : it->second;
}

// Changes the caller's list as well: the torch pair is appended to it, on each call. Being last,
// that pair overrides an earlier one for "default:torch".
ReplacementsTable HandleSchematics::get_replacement_table(ReplacementList& replacements) const {
    // A village's own torch does not melt snow; the global table turns it back at placement.
    if (registered_node("mg_villages:torch"))
        replacements.emplace_back("default:torch", "mg_villages:torch");
    ReplacementsTable result;
    // Later pairs overwrite earlier ones, which carries out the rule that the last pair of a
    // source counts. Pairs with an empty side stay in the list but do not reach the table.
    for (const ReplacementPair& pair : replacements)
        if (!pair.first.empty() && !pair.second.empty()) result.table[pair.first] = pair.second;
    // Points at the caller's list and does not copy it, so that list has to outlive the result.
    result.list = &replacements;
    return result;
}

ReplacementList& HandleSchematics::apply_global_replacements(ReplacementList& replacements) const {
    // Runs before the snapshot so that the pairs it merges count as the list's own below.
    if (is_realtest && replacements_group && replacements_group->realtest)
        replacements_group->realtest->replace(replacements);
    // Taken before any pair is appended, so that the appended pairs do not feed each other.
    std::map<std::string, std::string, std::less<>> snapshot;
    for (const ReplacementPair& pair : replacements) snapshot[pair.first] = pair.second;
    for (const auto& [old_name, new_name] : global_replacement_table) {
        // A pair of the list takes precedence over the global one. Otherwise both renamings are
        // joined into one pair, as a lookup takes a single step: with "doors:door_wood_a" ->
        // "doors:door_steel_a" in the list, the global "doors:door_wood_b_1" ->
        // "doors:door_wood_a" is appended as "doors:door_wood_b_1" -> "doors:door_steel_a".
        if (snapshot.count(old_name)) continue;
        auto renamed = snapshot.find(new_name);
        replacements.emplace_back(old_name, renamed == snapshot.end() ? new_name : renamed->second);
    }
    return replacements;
}

// Returns the material in force afterwards: the new one after a swap, else the old one, which is
// empty if the caller gave none and the call ended before the default was filled in.
std::optional<std::string> HandleSchematics::replace_material(
    ReplacementList& replacements, std::string_view material_type,
    std::optional<std::string> old_material, std::optional<std::string> new_material) {
    const ReplacementGroup* group =
        replacements_group ? replacements_group->group(material_type) : nullptr;
    if (!group) return old_material;
    // An empty text means "leave this family alone" and must be caught before the next test, which
    // would treat it as unregistered and draw a random material. A missing choice, by contrast,
    // asks for the draw.
    if (new_material && new_material->empty()) return old_material;
    if (!new_material || !registered_node(*new_material)) {
        if (group->found.empty()) return old_material;
        const int last = static_cast<int>(group->found.size()) - 1;
        new_material = group->found[static_cast<size_t>(server().random().next(0, last))];
    }
    if (!old_material) old_material = group->default_material();
    // A draw can hit the old material itself; the list then stays unchanged although a random
    // number was used.
    if (*new_material == *old_material) return old_material;
    group->replace_material(replacements, *old_material, *new_material);
    return new_material;
}

// Works on its own copy of the list. The chest pairs are appended and so override earlier pairs of
// the same sources.
ReplacementList HandleSchematics::replace_randomized(ReplacementList replacements,
                                                     const MaterialChoices& new_materials) {
    for (const char* chest :
         {"cottages:chest_private", "cottages:chest_work", "cottages:chest_storage"})
        replacements.emplace_back(chest, "default:chest");
    // The draws come in this order: wood, roof, farming.
    replace_material(replacements, "wood", std::nullopt, new_materials.wood);
    // An empty or registered choice uses no random number, so what one group is given also affects
    // the numbers the later groups draw.
    replace_material(replacements, "roof", std::nullopt, new_materials.roof);
    replace_material(replacements, "farming", std::nullopt, new_materials.farming);
    // Comes last so that its snapshot holds the family swaps; old names in the global table then
    // follow them to the newly chosen material.
    apply_global_replacements(replacements);
    return replacements;
}

void HandleSchematics::set_node_is_ground(const std::vector<std::string>& names, bool value) {
    Registry& reg = registry();
    for (const std::string& name : names) {
        if (name.empty()) continue;
        // Aliases are resolved first, and the id is taken from the definition's own name. Names
        // that are not registered are skipped without notice.
        const NodeDef* def = registered_node(reg.resolve(name));
        if (!def) continue;
        const ContentId id = reg.id_of(def->name);
        // False is stored as an entry too, not removed, and a later call for the same block
        // overrides an earlier one.
        if (id != CONTENT_IGNORE) replacements_group->node_is_ground[id] = value;
    }
}

}  // namespace tessera::handle_schematics
