// The package frame: detection of the other games, the privilege, the ownership test and the
// fixed order in which the parts of the package are set up.
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

// Later parts read what earlier ones built, so the order is fixed. A null step is a part
// whose operations are members of the class or free functions with no table to build (the
// file readers, the conversion of block ids, file access, the sidecar, the generator record,
// the flat-land search, the landscape backup, the scaffolding right-clicks, which the placement's
// block kinds call, the chest's replacement screen and its previews, which the chest's pages call).
const std::array<HS::LoadStep, HS::LOAD_STEP_COUNT>& HS::load_steps() {
    static const std::array<LoadStep, LOAD_STEP_COUNT> steps{{
        {"init", &HS::init_frame},
        {"replacements_global", &HS::init_global_replacements},
        {"mob_bed_detection", &HS::init_bed_detection},
        {"weditor_file", nullptr},
        {"analyze_qdf_file", nullptr},
        {"analyze_we_file", nullptr},
        {"translate_nodenames_for_zq_schematic", nullptr},
        {"analyze_zq_schematic_file", nullptr},
        {"analyze_file", nullptr},
        {"rotate", &HS::init_rotate},
        {"handle_schematics_misc", nullptr},
        {"save_restore", nullptr},
        {"handle_schematics_meta", nullptr},
        {"init", &HS::create_replacements_group},
        {"replacements_after_read_file", &HS::init_after_read_file},
        {"init", &HS::create_node_is_ground},
        {"replacements_discontinued_nodes", &HS::init_discontinued_nodes},
        {"replacements_moreblocks", &HS::init_moreblocks},
        {"replacements_wood", &HS::init_wood},
        {"replacements_realtest", &HS::init_realtest},
        {"replacements_orvo2", &HS::init_orvo2},
        {"replacements_farming", &HS::init_farming},
        {"replacements_roof", &HS::init_roof},
        {"replacements_get_table", nullptr},
        {"player_can_provide", &HS::init_player_can_provide},
        {"dirt_is_not_always_dirt", &HS::init_dirt_is_not_always_dirt},
        {"init", &HS::enable_placeholders},
        {"backup_landscape", nullptr},
        {"build_chest", &HS::init_build_chest},
        {"build_chest_handle_replacements", nullptr},
        {"build_chest_preview_image", nullptr},
        {"build_chest_add_schems_from_file", &HS::init_list_file},
        {"build_chest_add_schems_by_directory", &HS::add_files_to_menu_from_directory},
        {"place_buildings", &HS::init_place_buildings},
        {"nodes", nullptr},
        {"fill_chest", &HS::init_fill_chest},
        {"detect_flat_land_fast", nullptr},
        {"interface_generator_functions", nullptr},
    }};
    return steps;
}

HandleSchematics::HandleSchematics(Game& game) : Package(game) {}
HandleSchematics::~HandleSchematics() = default;

void HandleSchematics::load() {
    for (const LoadStep& step : load_steps())
        if (step.run) (this->*step.run)();
}

Registry& HandleSchematics::registry() const {
    return server().registry();
}

const NodeDef* HandleSchematics::registered_node(std::string_view name) const {
    const NodeDef* def = registry().find_node(name);
    return def && def->name == name ? def : nullptr;
}

const ItemDef* HandleSchematics::registered_item(std::string_view name) const {
    const ItemDef* def = registry().find_item(name);
    return def && def->name == name ? def : nullptr;
}

void HandleSchematics::init_frame() {
    Server& s = server();
    // An inventory package that brings its own creative privilege keeps it.
    if (!game().has_package("unified_inventory")) {
        s.privileges().register_privilege(
            std::string(PRIV_CREATIVE),
            {"Can place schematics directly without scaffolding", false, false, nullptr, nullptr});
    }
    modpath = game().package_folder(std::string(NAME));
    is_realtest = registered_node("oven:oven") && !registered_node("default:furnace") &&
                  registered_node("grounds:clay") && !registered_node("default:clay");
    is_orvo2 = game().has_package("tzo_core");
}

bool HandleSchematics::can_interact_with_node(const ObjectRef& player, Pos pos) const {
    if (!player.is_player()) return false;
    Server& s = server();
    const std::string name = player.get_player_name();
    if (s.privileges().has(name, "protection_bypass")) return true;
    const NodeMeta* meta = s.world().find_meta(pos);
    const std::string owner = meta ? meta->get_string("owner") : std::string();
    return !owner.empty() && owner == name;
}

void HandleSchematics::create_replacements_group() {
    replacements_group = std::make_unique<ReplacementsGroup>();
}

void HandleSchematics::create_node_is_ground() {
    replacements_group->node_is_ground = {};
}

void HandleSchematics::init_dirt_is_not_always_dirt() {
    also_acceptable = {};
}

void HandleSchematics::enable_placeholders() {
    enable_use_dirt_as_placeholder();
    enable_doors_open_closed();
}

}  // namespace tessera::handle_schematics
