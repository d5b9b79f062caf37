// The wood group: families of planks, trunk, leaves, sapling and what is made of them, for
// the woods of this game and of the worlds building files come from.
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

// Slot numbers as the record's legend counts them, from 1.
enum Slot : size_t {
    // The index into a record is the slot number minus one, so PLANKS sits at index 2. Positions
    // are what replace_material pairs, which is why a slot has to hold the same kind of block in
    // each family.
    BASE = 1,
    // BASE and PREFIX describe the family and are not block names; replace_material starts behind
    // them.
    PREFIX,
    PLANKS,
    TRUNK,
    LEAVES,
    SAPLING,
    STAIR,
    SLAB,
    FENCE,
    GATE_OPEN,
    GATE_CLOSED,
    // From here on the patterns supply just the inner and outer stair; the other slots stay empty
    // unless add_family_slots fills them.
    LADDER,
    DOOR_T_1,
    DOOR_T_2,
    DOOR_B_1,
    DOOR_B_2,
    BOOKSHELF,
    CHEST,
    CHEST_LOCKED,
    STAIR_UPSIDE_DOWN,
    SLAB_UPSIDE_DOWN,
    TRAPDOOR_OPEN,
    TRAPDOOR,
    STAIR_INNER,
    STAIR_OUTER,
    // In the trees: and tzo_core: branches of add_family_slots this slot and the next repeat the
    // lower door halves DOOR_B_1 and DOOR_B_2; the base wood has separate names for them.
    DOOR_A,
    DOOR_B,
    // This is slot 28, the highest, so SLOTS must be at least 28 for the writes at slot minus one
    // to stay inside the record.
    DOOR_TOP
};

struct WoodRow {
    // An empty base is valid: with the prefix default: and the ending wood it gives default:wood,
    // beside default:junglewood for jungle.
    std::vector<std::string> bases;
    // Put before planks, trunk, leaves and sapling; the stair, slab, fence and gate patterns carry
    // their own package names.
    std::string prefix;
    // Filled by position with eight pairs of text, before and after the base, so a string left out
    // of a row would shift those behind it.
    WoodNames names;
};

// The slots a record of the base wood, the log-and-planks trees or the "tzo_" game adds to
// (and overrides in) the pattern's names.
void add_family_slots(std::vector<std::string>& s, const std::string& t, const std::string& prefix,
                      const WoodNames& n) {
    // The name is taken by value, so a call that passes another slot of s copies it before
    // writing. The source slot therefore has to be filled first, and a later change to it is not
    // passed on.
    auto set = [&s](Slot slot, std::string name) { s[slot - 1] = std::move(name); };
    // At most one branch applies. Jungle in default: matches none, as its base is not empty, and
    // neither do mangrove, palm and conifer in trees:, whose planks lack the _planks ending. Their
    // remaining slots stay empty, and replace_material passes over them.
    if (prefix == "default:" && t.empty()) {
        set(GATE_OPEN, "doors:gate_wood_open");
        set(GATE_CLOSED, "doors:gate_wood_closed");
        set(LADDER, "default:ladder");
        set(DOOR_T_1, "doors:door_wood_t_1");
        set(DOOR_T_2, "doors:door_wood_t_2");
        set(DOOR_B_1, "doors:door_wood_b_1");
        set(DOOR_B_2, "doors:door_wood_b_2");
        set(BOOKSHELF, "default:bookshelf");
        set(CHEST, "default:chest");
        set(CHEST_LOCKED, "default:chest_locked");
        set(STAIR_UPSIDE_DOWN, "stairs:stair_woodupside_down");
        set(SLAB_UPSIDE_DOWN, "stairs:slab_woodupside_down");
        set(TRAPDOOR_OPEN, "doors:trapdoor_open");
        set(TRAPDOOR, "doors:trapdoor");
        set(STAIR_INNER, "stairs:stair_inner_wood");
        set(STAIR_OUTER, "stairs:stair_outer_wood");
        set(DOOR_A, "doors:door_wood_a");
        set(DOOR_B, "doors:door_wood_b");
        set(DOOR_TOP, "doors:hidden");
    } else if (prefix == "trees:" && n.planks_post == "_planks" && n.trunk_post == "_log") {
        set(LADDER, "trees:" + t + "_ladder");
        set(DOOR_T_1, "doors:door_" + t + "_t_1");
        set(DOOR_T_2, "doors:door_" + t + "_t_2");
        set(DOOR_B_1, "doors:door_" + t + "_b_1");
        set(DOOR_B_2, "doors:door_" + t + "_b_2");
        set(BOOKSHELF, "decorations:bookshelf_" + t);
        set(CHEST, "trees:" + t + "_chest");
        set(CHEST_LOCKED, "trees:" + t + "_chest_locked");
        set(STAIR_UPSIDE_DOWN, "trees:" + t + "_planks_stair_upside_down");
        set(SLAB_UPSIDE_DOWN, "trees:" + t + "_planks_slab_upside_down");
        set(TRAPDOOR_OPEN, "hatches:" + t + "_hatch_opened_top");
        set(TRAPDOOR, "hatches:" + t + "_hatch_opened_bottom");
        set(STAIR_INNER, "stairs:stair_inner_" + t + "_wood");
        set(STAIR_OUTER, "stairs:stair_outer_" + t + "_wood");
        set(DOOR_A, s[DOOR_B_1 - 1]);
        set(DOOR_B, s[DOOR_B_2 - 1]);
        set(DOOR_TOP, "doors:hidden");
    } else if (prefix == "tzo_core:") {
        set(GATE_CLOSED, "tzo_fences:" + t + "_fence_gate");
        set(LADDER, "tzo_core:ladder");
        set(DOOR_T_1, "tzo_doors:" + t + "_door_t_1");
        set(DOOR_T_2, "tzo_doors:" + t + "_door_t_2");
        set(DOOR_B_1, "tzo_doors:" + t + "_door_b_1");
        set(DOOR_B_2, "tzo_doors:" + t + "_door_b_2");
        set(BOOKSHELF, "tzo_books:bookshelf");
        set(CHEST, "tzo_chests:chest");
        set(CHEST_LOCKED, "tzo_chests:chest");
        set(STAIR_UPSIDE_DOWN, "stairs:stair_" + t + "upside_down");
        set(SLAB_UPSIDE_DOWN, "stairs:slab_" + t + "upside_down");
        set(TRAPDOOR_OPEN, "doors:" + t + "_trapdoor_open");
        set(TRAPDOOR, "doors:" + t + "_trapdoor");
        set(STAIR_INNER, "stairs:stair_inner_" + t);
        set(DOOR_A, s[DOOR_B_1 - 1]);
        set(DOOR_B, s[DOOR_B_2 - 1]);
        set(DOOR_TOP, s[DOOR_T_1 - 1]);
    }
}

// The registrations in order; a row of the fruit-tree package takes the stair names of the
// extra-shapes package when that is present.
std::vector<WoodRow> wood_rows(bool extra_shapes) {
    // bases | prefix | planks, trunk, leaves, sapling, stair, slab, fence, gate: before, after
    return {
        {{"", "jungle"},
         "default:",
         {"", "wood", "", "tree", "", "leaves", "", "sapling", "stairs:stair_", "wood",
          "stairs:slab_", "wood", "default:fence_", "wood", "doors:gate_", "wood"}},
        {{"pine"},
         "default:",
         {"", "_wood", "", "_tree", "", "_needles", "", "_sapling", "stairs:stair_", "wood",
          "stairs:slab_", "wood", "default:fence_", "_wood", "doors:gate_", "_wood"}},
        {{"acacia", "aspen"},
         "default:",
         {"", "_wood", "", "_tree", "", "_leaves", "", "_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "default:fence_", "_wood", "doors:gate_", "_wood"}},
        {{"savanna", "pine"},
         "mg:",
         {"", "wood", "", "tree", "", "leaves", "", "sapling", "stairs:stair_", "wood",
          "stairs:slab_", "wood", "NONE", "", "NONE", ""}},
        {{"beech", "apple_tree", "oak", "sequoia", "birch", "palm", "spruce", "willow",
          "rubber_tree", "fir"},
         "moretrees:",
         {"", "_planks", "", "_trunk", "", "_leaves", "", "_sapling",
          extra_shapes ? "moretrees:stair_" : "stairs:stair_moretrees_", "_planks",
          extra_shapes ? "moretrees:slab_" : "stairs:slab_moretrees_", "_planks", "NONE", "",
          "NONE", ""}},
        {{"acacia", "redwood", "birch"},
         "ethereal:",
         {"", "_wood", "", "_trunk", "", "_leaves", "", "_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "", "ethereal:", "gate"}},
        {{"frost"},
         "ethereal:",
         {"", "_wood", "", "_tree", "", "_leaves", "", "_tree_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "wood", "ethereal:", "woodgate"}},
        {{"yellow"},
         "ethereal:",
         {"", "_wood", "", "_trunk", "", "leaves", "", "_tree_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "wood", "ethereal:", "gate"}},
        {{"banana"},
         "ethereal:",
         {"", "_wood", "", "_trunk", "", "leaves", "", "_tree_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "", "ethereal:", "gate"}},
        {{"palm"},
         "ethereal:",
         {"", "_wood", "", "_trunk", "", "leaves", "", "_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "", "ethereal:", "gate"}},
        {{"willow"},
         "ethereal:",
         {"", "_wood", "", "_trunk", "", "_twig", "", "_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "ethereal:fence_", "", "ethereal:", "gate"}},
        {{"mushroom"},
         "ethereal:",
         {"", "_pore", "", "_trunk", "", "", "", "_sapling", "stairs:stair_", "_trunk",
          "stairs:slab_", "_trunk", "ethereal:fence_", "", "ethereal:", "gate"}},
        {{"ash", "aspen", "birch", "maple", "chestnut", "pine", "spruce"},
         "trees:",
         {"", "_planks", "", "_log", "", "_leaves", "", "_sapling", "trees:", "_planks_stair",
          "trees:", "_planks_slab", "fences:", "_fence", "NONE", ""}},
        {{"oak", "birch", "willow", "fir", "mirabelle", "cherry", "plum", "beech", "ginkgo",
          "lavender"},
         "forest:",
         {"", "_wood", "", "_tree", "", "_leaves", "", "_sapling", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "NONE", "", "NONE", ""}},
        {{"mangrove", "palm", "conifer"},
         "trees:",
         {"wood_", "", "tree_", "", "leaves_", "", "sapling_", "", "stairs:stair_", "_wood",
          "stairs:slab_", "_wood", "NONE", "", "NONE", ""}},
        {{"jungle", "spruce", "acacia", "birch"},
         "tzo_core:",
         {"", "wood", "", "tree", "", "leaves", "", "sapling", "tzo_stairs:stair_", "wood",
          "tzo_stairs:slab_", "wood", "tzo_fences:", "_fence", "tzo_fences:", "_fence_gate"}},
        {{""},
         "tzo_core:",
         {"", "wood", "", "tree", "", "leaves", "", "sapling", "tzo_stairs:stair_", "wood",
          "tzo_stairs:slab_", "wood", "tzo_fences:", "fence", "tzo_fences:", "fence_gate"}},
        {{"dark"},
         "tzo_core:",
         {"", "wood", "", "tree", "", "leaves", "", "sapling", "tzo_stairs:stair_", "wood",
          "tzo_stairs:slab_", "wood", "tzo_fences:", "_oak_fence",
          "tzo_fences:", "_oak_fence_gate"}},
    };
}

}  // namespace

// Makes one record per base by setting the base between two pieces of text. For pine in default:
// this gives default:pine_wood, default:pine_tree, default:pine_needles, stairs:stair_pinewood and
// doors:gate_pine_wood_open. The planks name is the key, so a later record with the same planks
// would replace the earlier one.
void WoodGroup::add_material(const std::vector<std::string>& candidates,
                             const std::string& mod_prefix, const WoodNames& n) {
    for (const std::string& t : candidates) {
        std::vector<std::string> s(SLOTS);
        auto set = [&s](Slot slot, std::string name) { s[slot - 1] = std::move(name); };
        const std::string planks = mod_prefix + n.planks_pre + t + n.planks_post;
        // Woods that are not installed are listed here too, so they can be the old material of a
        // building.
        all.push_back(planks);
        if (hs_.node_defined(planks)) found.push_back(planks);
        // Rows with NONE still produce text, such as NONEoak_open, not an empty slot; as a new
        // name it is used only if node_defined accepts it.
        const std::string gate = n.gate_pre + t + n.gate_post;
        set(BASE, t);
        set(PREFIX, mod_prefix);
        set(PLANKS, planks);
        set(TRUNK, mod_prefix + n.trunk_pre + t + n.trunk_post);
        set(LEAVES, mod_prefix + n.leaves_pre + t + n.leaves_post);
        set(SAPLING, mod_prefix + n.sapling_pre + t + n.sapling_post);
        set(STAIR, n.stair_pre + t + n.stair_post);
        set(SLAB, n.slab_pre + t + n.slab_post);
        set(FENCE, n.fence_pre + t + n.fence_post);
        set(GATE_OPEN, gate + "_open");
        set(GATE_CLOSED, gate + "_closed");
        set(STAIR_INNER, n.stair_pre + "inner_" + t + n.stair_post);
        set(STAIR_OUTER, n.stair_pre + "outer_" + t + n.stair_post);
        // Comes after the patterns because a family may override them: the closed jungle gate of
        // tzo_core: becomes tzo_fences:jungle_fence_gate in place of
        // tzo_fences:jungle_fence_gate_closed.
        add_family_slots(s, t, mod_prefix, n);
        // Needs the finished record, and has to come before s is moved into data.
        hs_.set_node_is_ground(s, false);
        data[planks] = std::move(s);
    }
}

void WoodGroup::construct_wood_type_list() {
    // The package decides whether the moretrees: row uses moretrees:stair_ or
    // stairs:stair_moretrees_ names, so its presence must be known before the rows are built.
    const std::vector<WoodRow> rows = wood_rows(hs_.game().has_package("moreblocks"));
    for (const WoodRow& row : rows) {
        add_material(row.bases, row.prefix, row.names);
        // With an empty base, add_family_slots yields door names such as tzo_doors:_door_t_1. They
        // are replaced after add_material has stored the record; before that, indexing data would
        // create an empty record and the writes below would lie outside it.
        if (row.prefix == "tzo_core:" && row.bases == std::vector<std::string>{""}) {
            // The plain wood of that game names its doors after the material, not the base.
            std::vector<std::string>& s = data["tzo_core:wood"];
            s[DOOR_T_1 - 1] = "tzo_doors:wooden_door_t_1";
            s[DOOR_T_2 - 1] = "tzo_doors:wooden_door_t_2";
            s[DOOR_B_1 - 1] = "tzo_doors:wooden_door_b_1";
            s[DOOR_B_2 - 1] = "tzo_doors:wooden_door_b_2";
            // DOOR_A, DOOR_B and DOOR_TOP hold copies of the earlier door names, so changing the
            // slots above does not change them; they are set again here.
            s[DOOR_A - 1] = "tzo_doors:wooden_door_b_1";
            s[DOOR_B - 1] = "tzo_doors:wooden_door_b_2";
            s[DOOR_TOP - 1] = "tzo_doors:wooden_door_t_1";
        }
    }
}

// Records have SLOTS entries on both sides, so no length test is needed. Changing default:wood to
// default:pine_wood can turn default:tree into default:pine_tree, but leaves doors and chests
// alone, because pine's slots for them are empty.
void WoodGroup::replace_material(ReplacementList& replacements, const std::string& old_material,
                                 const std::string& new_material) const {
    const std::vector<std::string>* old_record = record(old_material);
    const std::vector<std::string>* new_record = record(new_material);
    if (!old_record || !new_record || old_material == new_material) return;
    for (size_t i = PLANKS - 1; i < SLOTS; ++i) {
        const std::string& old_name = (*old_record)[i];
        const std::string& new_name = (*new_record)[i];
        // An undefined new name is skipped, so no pair leads to a block that cannot be placed.
        if (old_name.empty() || new_name.empty() || !hs_.node_defined(new_name)) continue;
        merge_pair(replacements, old_name, new_name);
    }
}

// Builds the group and then collects the registered saplings of its woods, by name and by id. The
// list has to be complete first, as the loop reads the finished records, including the overrides.
void HandleSchematics::init_wood() {
    replacements_group->wood = std::make_unique<WoodGroup>(*this);
    WoodGroup& wood = *replacements_group->wood;
    wood.construct_wood_type_list();
    for (const auto& [planks, record] : wood.data) {
        const std::string& sapling = record[SAPLING - 1];
        // Records also name saplings of absent packages; testing first keeps them out of both sets
        // and away from id_of.
        if (!registered_node(sapling)) continue;
        is_sapling.names.insert(sapling);
        is_sapling.ids.insert(registry().id_of(sapling));
    }
}

}  // namespace tessera::handle_schematics
