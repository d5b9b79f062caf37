// Blocks a placement may leave standing where another is wanted: stone and the like under
// wanted dirt, ground under wanted grass, and a block beside what it drops (gates and
// trapdoors open and closed, the two parts of one door).
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

// The pair is one-way: name2 may stay where name1 is wanted, not the reverse, so a caller who
// wants both directions calls twice. Both names pass through the global replacements first. An
// empty, equal or undefined name ends the call silently, which lets the lists below name blocks
// that a given game lacks.
void HandleSchematics::add_also_acceptable(const std::string& name1, const std::string& name2) {
    if (name1.empty() || name2.empty() || name1 == name2) return;
    const std::string wanted = replace_global(name1);
    const std::string acceptable = replace_global(name2);
    const NodeDef* def1 = node_defined(wanted);
    const NodeDef* def2 = node_defined(acceptable);
    if (!def1 || !def2) return;
    // A block the player supplies as it is never stands in for another, nor the reverse.
    if (direct_instead_of_drop.count(wanted) || direct_instead_of_drop.count(acceptable)) return;
    // Ids come from the definitions' own names, so two names that lead to one block give equal ids
    // and are dropped, instead of a block being stored as standing for itself.
    const ContentId id1 = registry().id_of(def1->name);
    const ContentId id2 = registry().id_of(def2->name);
    if (id1 == id2) return;
    // Writer::decide looks up the wanted id here and keeps the standing block if its id is in
    // is_ok. Adding the same pair again changes nothing.
    also_acceptable[id1].is_ok.insert(id2);
}

void HandleSchematics::enable_use_dirt_as_placeholder() {
    static const char* const under_dirt[] = {"default:stone",
                                             "default:stone_with_coal",
                                             "default:stone_with_iron",
                                             "default:stone_with_copper",
                                             "default:stone_with_mese",
                                             "default:stone_with_diamond",
                                             "default:stone_with_gold",
                                             "default:stone_with_tin",
                                             "default:desert_stone",
                                             "default:mese",
                                             "default:cobble",
                                             "default:mossycobble",
                                             "default:sandstone",
                                             "default:silver_sandstone",
                                             "default:dirt_with_dry_grass",
                                             "default:dirt_with_grass",
                                             "default:dirt_with_rainforest_litter",
                                             "default:dirt_with_coniferous_litter",
                                             "default:dirt_with_grass_footsteps",
                                             "default:permafrost",
                                             "default:permafrost_with_moss",
                                             "default:permafrost_with_stones"};
    // The wanted grass block is in its own list too; add_also_acceptable drops that pair. Plain
    // dirt is listed here and grass in under_dirt, so those two stand for each other, while stone
    // is accepted only for dirt.
    static const char* const under_grass[] = {"default:gravel",
                                              "default:sand",
                                              "default:desert_sand",
                                              "default:silver_sand",
                                              "default:dirt_with_dry_grass",
                                              "default:dirt_with_grass",
                                              "default:dirt_with_rainforest_litter",
                                              "default:dirt_with_coniferous_litter",
                                              "default:dirt_with_snow",
                                              "default:dirt",
                                              "default:snowblock",
                                              "default:ice"};
    for (const char* name : under_dirt) add_also_acceptable("default:dirt", name);
    for (const char* name : under_grass) add_also_acceptable("default:dirt_with_grass", name);
}

namespace {

// A drop naming one item as a plain name (no count, no list); null otherwise.
const std::string* single_drop_name(const NodeDef& def) {
    if (def.drop.kind != DropSpec::Kind::Simple) return nullptr;
    if (def.drop.simple.find(' ') != std::string::npos) return nullptr;
    return &def.drop.simple;
}

}  // namespace

void HandleSchematics::enable_doors_open_closed() {
    for (const NodeDef* def : registry().all_nodes()) {
        const std::string* drop_ptr = single_drop_name(*def);
        // A block that drops itself has no second block to be paired with.
        if (!drop_ptr || *drop_ptr == def->name) continue;
        const std::string k = def->name;
        const std::string drop = *drop_ptr;
        // The drop is itself a block, as when an open gate drops the closed one: two calls make
        // the pair hold both ways. A block the player supplies directly goes on to the door test
        // instead.
        if (node_defined(drop) && !direct_instead_of_drop.count(k)) {
            add_also_acceptable(k, drop);
            add_also_acceptable(drop, k);
            continue;
        }
        if (!registered_item(drop)) continue;
        // Door parts drop an item whose name is their common stem. If "doors:x_a" drops "doors:x",
        // the stem gives _a, _b, _open and _closed, and k is the first of them. The loops below
        // then try all 16 ordered pairs; the four equal ones and those with an undefined part are
        // dropped by add_also_acceptable.
        const std::array<std::string, 4> parts{drop + "_a", drop + "_b", drop + "_open",
                                               drop + "_closed"};
        bool is_part = false;
        for (const std::string& part : parts) is_part = is_part || part == k;
        if (!is_part) continue;
        for (const std::string& first : parts)
            for (const std::string& second : parts) add_also_acceptable(first, second);
    }
}

}  // namespace tessera::handle_schematics
