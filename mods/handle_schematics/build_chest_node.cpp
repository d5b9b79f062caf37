// The block that opens the build chest: it faces away from its placer, starts with the menu as
// its stored screen, passes that screen's submits on with its own position, shows what a
// project still needs without letting anybody put or take, and stays while a project runs.
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {
constexpr size_t NEEDED_SLOTS = 48;
}  // namespace

void HS::register_build_chest_node() {
    NodeDef def;
    def.name = std::string(BUILD_CHEST);
    def.description = "Building box";
    // top, bottom, right, left, back, front
    def.tiles = {"handle_schematics_build_chest_top.png", "handle_schematics_build_chest_top.png",
                 "handle_schematics_build_chest_side.png", "handle_schematics_build_chest_side.png",
                 "handle_schematics_build_chest_side.png", "handle_schematics_build_chest_front.png"};
    def.paramtype2 = "facedir";
    def.is_ground_content = false;
    def.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    def.on_construct = [this](Pos pos) {
        NodeMeta& meta = server().world().get_meta(pos);
        meta.inventory().set_size(chest_key::NEEDED, NEEDED_SLOTS);
        meta.set_string(chest_key::STORED_SCREEN, build_chest_first_screen(pos));
    };
    def.on_receive_fields = [this](Pos pos, const std::string&, const Fields& fields,
                                   const ObjectRef& sender) {
        if (sender.is_player()) receive_stored_screen_fields(pos, fields, sender.get_player_name());
    };
    // The project's list is only shown.
    def.allow_metadata_inventory_put = [](Pos, const std::string&, int, const ItemStack&,
                                          const ObjectRef&) { return 0; };
    def.allow_metadata_inventory_take = [](Pos, const std::string&, int, const ItemStack&,
                                           const ObjectRef&) { return 0; };
    def.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int,
                                           int, const ObjectRef&) { return 0; };
    // Its owner (anybody while it has none) may take it, but not while a project stands:
    // the project's landscape backup and progress live in it.
    def.can_dig = [this](Pos pos, const ObjectRef& player) {
        const NodeMeta* meta = server().world().find_meta(pos);
        if (!meta) return true;
        const std::string owner = meta->get_string(chest_key::OWNER);
        const bool may = owner.empty() || (player.is_player() && player.get_player_name() == owner);
        return may && meta->get_string(chest_key::BACKUP).empty();
    };
    registry().register_node(std::move(def));
}

void HS::init_build_chest_screens() {
    // The kind and the handlers belong to the package's table the game loaded; another table
    // made in the same game (a part run again on its own) keeps to its store.
    if (registered_node(BUILD_CHEST)) return;
    register_build_chest_node();
    Server& s = server();
    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen_name, const Fields& fields) {
            return form_input_handler(player, screen_name, fields);
        });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& player, bool) {
        if (build_chest) build_chest->screen_context.erase(player.get_player_name());
    });
}

}  // namespace tessera::handle_schematics
