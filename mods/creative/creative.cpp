/*
 * Gives creative play to a whole world or to single players who hold a privilege. At load it wraps
 * the server's replaceable routines: each wrapper keeps the earlier function and falls back to it
 * when its own rule does not apply. The wrapped creative query is the one source of truth, asked
 * again when a node is placed, when drops are handed over and when the inventory homepage is
 * chosen. A change of the privilege refreshes the player's inventory page.
 */
#include "mods/creative/creative.h"

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/host/game.h"
#include "mods/pockui/pockui.h"

namespace tessera::creative {

namespace {

// The hand of a world in creative mode: every block digs in 42 s divided by the level
// difference to 256, about 0.17 s, and nothing wears.
ToolCapabilities creative_hand_caps() {
    ToolCapabilities caps;
    caps.full_punch_interval = 0.5;
    caps.max_drop_level = 3;
    const GroupCap any{{{1, 42.0}, {2, 42.0}, {3, 42.0}}, 0, 256};
    for (const char* group : {"crumbly", "cracky", "snappy", "choppy", "oddly_breakable_by_hand"})
        caps.groupcaps[group] = any;
    // Rating 3 takes no time whatever the level, while rating 2 gets the same 42 s base as the
    // other groups.
    caps.groupcaps["dig_immediate"] = GroupCap{{{2, 42.0}, {3, 0.0}}, 0, 256};
    caps.damage_groups["fleshy"] = 10;
    return caps;
}

}  // namespace

// The table holds a function and not a finished list, so the registry is not read here and items
// registered after construction can still appear.
Creative::Creative(Game& game)
    : Package(game),
      all_items_(std::make_shared<ItemTable>(
          ItemTable{[&reg = game.server().registry()] { return reg.all_items(); }})) {}


// Goes through the routine that load wraps, so the answer covers the privilege as well as the
// world's own setting.
bool Creative::is_enabled_for(const std::string& name) const {
    return server().routines().is_creative_enabled(name);
}

// The work is deferred and keeps only the name, so the player is looked up afresh and skipped if
// gone by then. A player on a creative page is sent to the homepage, since a revoke may have taken
// that page away; on other pages the form is only rebuilt.
void Creative::follow_privilege_change(const std::string& name) {
    server().env().after(0, [this, name] {
        ObjectRef player = server().players().get(name);
        if (!player.is_valid()) return;
        if (pockui_->get_page(player).starts_with(PAGE_PREFIX))
            pockui_->set_page(player, pockui_->get_homepage_name(player));
        else
            pockui_->set_player_inventory_uidesc(player);
    });
}

void Creative::redefine_hand() {
    server().registry().override_item("", [](ItemDef& hand) {
        hand.range = 10;
        hand.tool_capabilities = creative_hand_caps();
    });
}

void Creative::load() {
    Server& s = server();
    Routines& routines = s.routines();
    pockui_ = &game().get<pockui::Pockui>();

    // The reactions are observers rather than the definition's own, so that a later package
    // registering the privilege again does not take them away.
    s.privileges().register_privilege(
        std::string(PRIV),
        {get_translator("Allow player to use creative inventory"), false, false, nullptr, nullptr});
    auto follow = [this](const std::string& name, const std::string&, const std::string& priv) {
        if (priv == PRIV) follow_privilege_change(name);
    };
    s.privileges().register_on_priv_grant(follow);
    s.privileges().register_on_priv_revoke(follow);

    // Copied before the routine is replaced; a wrapper that looked the routine up when called
    // would call itself without end.
    auto world_query = routines.is_creative_enabled;
    routines.is_creative_enabled = [world_query, &s](const std::string& name) {
        if (name.empty()) return world_query(name);
        return s.players().has_priv(name, std::string(PRIV)) || world_query(name);
    };
    // The hand is one shared item definition, so it changes only when the world itself is
    // creative. The privilege alone does not bring the stronger hand.
    if (routines.is_creative_enabled("")) redefine_hand();

    s.callbacks().register_on_placenode([this](Pos, const Node&, const ObjectRef& placer,
                                               const Node&, const ItemStack&, const PointedThing&) {
        return placer.is_player() && is_enabled_for(placer.get_player_name());
    });

    auto hand_over = routines.handle_node_drops;
    routines.handle_node_drops = [this, hand_over](Pos pos, const std::vector<ItemStack>& drops,
                                                   const ObjectRef& digger) {
        // Diggers that are not players, and players without creative, get the earlier handler
        // unchanged.
        if (!digger.is_player() || !is_enabled_for(digger.get_player_name())) {
            hand_over(pos, drops, digger);
            return;
        }
        Inventory* inv = digger.get_inventory();
        if (!inv) return;
        // A creative player has endless stacks: one of each is enough, and nothing is dropped.
        for (const ItemStack& item : drops)
            if (!inv->contains_item("main", item, true)) inv->add_item("main", item);
    };

    register_trash();
    register_tab("all", get_translator("All"), all_items_);

    auto home = pockui_->get_homepage_name;
    pockui_->get_homepage_name = [this, home](const ObjectRef& player) {
        // Ends in the same "all" the tab above was registered under, so the two have to change
        // together. Once creative is off for a player, the earlier homepage applies again.
        if (is_enabled_for(player.get_player_name())) return std::string(PAGE_PREFIX) + "all";
        return home(player);
    };
}

}  // namespace tessera::creative
