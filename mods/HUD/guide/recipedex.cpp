// The package's frame: settings, the built-in craft types and search filter, the per-player
// states, showing the guide (own screen or inventory page) and the "craft" chat command.
#include "mods/HUD/guide/recipedex.h"

#include <cmath>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/pockui/pockui.h"

namespace tessera::recipedex {

namespace {

// Kept apart from the translated text, so the prefix reads the same in each language.
constexpr std::string_view CHAT_PREFIX = "[recipedex] ";

}  // namespace

// Keys are bare group names: draw_recipe cuts "group:" off a cell before it calls groups_to_item,
// so "group:wool" arrives there as "wool". The map is a public member and can still be changed
// after construction.
Recipedex::Recipedex(Game& game) : Package(game) {
    // group, the item drawn for it
    group_stereotypes = {
        {"dye", "dye:white"},
        {"wool", "wool:white"},
        {"wood", "default:wood"},
        {"tree", "default:tree"},
        {"sand", "default:sand"},
        {"glass", "default:glass"},
        {"stick", "default:stick"},
        {"stone", "default:stone"},
        {"leaves", "default:leaves"},
        {"coal", "default:coal_lump"},
        {"vessel", "vessels:glass_bottle"},
        {"flower", "flowers:dandelion_yellow"},
        {"water_bucket", "bucket:bucket_water"},
        {"mesecon_conductor_craftable", "mesecons:wire_00000000_off"},
    };
}

Recipedex::~Recipedex() = default;

// Null for a player who has not joined or has already left. The pointer reaches into a map node,
// which other joins and leaves do not move, so it holds until on_leave erases this player's entry.
GuideState* Recipedex::state(std::string_view player) {
    auto it = pdata_.find(player);
    return it == pdata_.end() ? nullptr : &it->second;
}

// Has to run before the rest of load, which branches on page_mode_ and progressive_.
void Recipedex::read_settings() {
    SettingTable& t = server().setting_table();
    // key, type, default, min, max, help
    t.declare(
        "recipedex",
        {
            {"recipedex_progressive_mode", SettingType::Bool, "false", 0, 0,
             "the recipe guide shows only recipes whose every ingredient the player has held"},
            {"recipedex_pockui_only", SettingType::Bool, "false", 0, 0,
             "the recipe guide is a page of the inventory screen instead of a screen of its own"},
        });
    progressive_ = t.get_bool("recipedex_progressive_mode");
    // Page mode needs both the setting and the inventory package; with the setting on but no such
    // package the guide keeps its own screen. register_page relies on this when it fetches the
    // package without a check.
    page_mode_ = t.get_bool("recipedex_pockui_only") && game().find<pockui::Pockui>() != nullptr;
}

void Recipedex::register_builtin() {
    register_craft_type("digging", {get_translator("Digging"), "recipedex_steelpick.png"});
    register_craft_type("digging_chance",
                        {get_translator("Digging (by chance)"), "recipedex_mesepick.png"});
    // An item passes when it has all the named groups: with groups wool and flammable, the values
    // "wool, flammable" let it through and "wool, dye" do not. An empty value list passes any
    // registered item. The group's presence is tested, its value is not read.
    add_search_filter("groups",
                      [this](const std::string& item, const std::vector<std::string>& groups) {
                          const ItemDef* def = server().registry().find_item(item);
                          if (!def) return false;
                          for (const std::string& g : groups)
                              if (!def->groups.count(g)) return false;
                          return true;
                      });
}

// A refused filter is logged and leaves the table as it was. A filter under a name already taken
// replaces the earlier one, the built-in "groups" included.
void Recipedex::add_search_filter(const std::string& name, SearchFilter f) {
    if (name.empty()) return server().log().error("recipedex.add_search_filter(): name missing");
    if (!f) return server().log().error("recipedex.add_search_filter(): function missing");
    search_filters_[name] = std::move(f);
}

void Recipedex::remove_search_filter(const std::string& name) {
    search_filters_.erase(name);
}

void Recipedex::load() {
    Server& s = server();
    read_settings();
    register_builtin();
    s.crafting().on_register_craft([this](const CraftRecipe& r) { note_recipe(r); });
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { on_join(player); });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { on_leave(player); });
    // Handles the guide's own screen, hence the fixed false for `page`; the inventory page submits
    // through the handler set in register_page. False means the submission was not handled here:
    // another screen's name, or a player without a state.
    s.screens().register_on_player_receive_fields(
        [this](const std::string& name, const std::string& screen, const Fields& f) {
            if (screen != SCREEN) return false;
            GuideState* st = state(name);
            ObjectRef player = server().players().get(name);
            return st && player.is_valid() && fields(player, *st, f, false);
        });
    if (page_mode_) register_page();
    register_craft_command();
    if (progressive_) load_progressive();
}

void Recipedex::on_mods_loaded() {
    build_caches();
}

void Recipedex::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    GuideState& st = pdata_[name];
    // Assigning a fresh state clears whatever an entry left under this name still held.
    st = GuideState{};
    st.items = st.items_raw = init_items_;
    const std::string lang = player.player() ? player.player()->get_language() : "";
    // lang_code stays unset when the client reports no language. That absence brings up the notice
    // below and keeps the inventory page out of the player's navigation.
    if (!lang.empty()) st.lang_code = lang;
    if (!st.lang_code) show_outdated_notice(name);
    if (progressive_) join_progressive(player, st);
}

void Recipedex::on_leave(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    // Saving comes before the erase, which destroys the state that st points to.
    if (GuideState* st = state(name); st && progressive_) save_progress(name, *st);
    pdata_.erase(name);
}

// The text is a plain literal that bypasses the translator, as this player has no language code to
// translate for.
void Recipedex::show_outdated_notice(const std::string& player) {
    server().screens().show(
        player, std::string(SCREEN),
        "size[8.6,1.3]image[1,0;1,1;recipedex_book.png]"
        "label[2,0;Your Quarnel client is outdated.\nGet the latest client version to use the "
        "recipe guide.]"
        "button_exit[3.8,0.8;1,1;;OK]"
        "background[5,5;1,1;gui_formbg_guide.png;true]"
        "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]"
        "bgcolor[#080808BB;true]listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]");
}

// Callers change the state first and then call this. In page mode the whole inventory screen is
// set again, and the page's get callback looks the state up by name instead of taking `st` from
// here.
void Recipedex::refresh(const ObjectRef& player, GuideState& st) {
    const std::string name = player.get_player_name();
    if (page_mode_) {
        if (auto* ui = game().find<pockui::Pockui>()) ui->set_player_inventory_uidesc(player);
        return;
    }
    server().screens().show(name, std::string(SCREEN), make_uidesc(name, st, false));
}

void Recipedex::register_page() {
    auto& ui = game().get<pockui::Pockui>();
    pockui::PageDef page;
    page.title = get_translator("Recipe");
    page.is_in_nav = [this](const pockui::PageDef&, const ObjectRef& player, pockui::PageContext&) {
        GuideState* st = state(player.get_player_name());
        return st && st->lang_code.has_value();
    };
    page.get = [this, &ui](const pockui::PageDef&, const ObjectRef& player,
                           pockui::PageContext& context) {
        GuideState* st = state(player.get_player_name());
        if (!st) return std::string();
        return ui.make_uidesc(player, context, make_uidesc(player.get_player_name(), *st, true),
                              false);
    };
    // With recipe filters the visible items can differ between two visits, so the raw list is
    // computed anew on entry and the current search run again over it. The null state leaves the
    // player's counters alone. Without filters the list is kept as it is.
    page.on_enter = [this](const pockui::PageDef&, const ObjectRef& player, pockui::PageContext&) {
        GuideState* st = state(player.get_player_name());
        if (!st || recipe_filters_.empty()) return;
        st->items_raw = get_filtered_items(player, nullptr);
        search(*st);
    };
    page.on_player_receive_fields = [this](const pockui::PageDef&, const ObjectRef& player,
                                           pockui::PageContext&, const Fields& f) {
        GuideState* st = state(player.get_player_name());
        return st && fields(player, *st, f, true);
    };
    ui.register_page(std::string(PAGE), std::move(page));
}

bool Recipedex::show(const std::string& name, const std::string& item, bool show_usages) {
    if (name.empty()) {
        server().log().error("recipedex.show(): player name missing");
        return false;
    }
    GuideState* st = state(name);
    ObjectRef player = server().players().get(name);
    if (!st || !player.is_valid()) return false;
    // Saved before reset clears it, because an unknown item falls back to the previous choice.
    const std::optional<std::string> before = st->query_item;
    reset(*st);
    std::string chosen = server().registry().is_known(item) ? item : before.value_or("");
    auto [recipes, usages] = get_recipes(chosen, st, player);
    if (!recipes && !usages) {
        const std::string target = server().registry().resolve(chosen);
        // Separates two kinds of failure by looking past the filters: `none` means that neither
        // cache has an entry under the resolved name, otherwise recipes or usages exist but are
        // hidden from this player.
        const bool none = recipes_cache_.find(target) == recipes_cache_.end() &&
                          usages_cache_.find(target) == usages_cache_.end();
        // An unregistered block with nothing chosen before is named as the unknown item it is.
        const std::string described = description_of(chosen.empty() ? item : chosen, st->lang_code);
        const std::string text = get_translator.translate_to(
            st->lang_code.value_or(""), none ? "No recipe or usage for this item"
                                             : "You don't know a recipe or usage for this item");
        server().chat().send_player(name, std::string(CHAT_PREFIX) + text + ": " + described);
        return false;
    }
    st->query_item = chosen;
    // One of the two lists may be missing; it is stored empty, and the guide's own screen then
    // shows "No recipes" or "No usages" in its panel.
    st->recipes = recipes.value_or(RecipeList{});
    st->usages = usages.value_or(RecipeList{});
    if (page_mode_) st->show_usages = show_usages;
    refresh(player, *st);
    return true;
}

void Recipedex::register_craft_command() {
    ChatCommand cmd;
    cmd.description = get_translator("Show recipe(s) of the pointed node");
    cmd.func = [this](const std::string& name, const std::string&) -> std::pair<bool, std::string> {
        ObjectRef player = server().players().get(name);
        std::optional<Vec3> pos = player.get_pos();
        // Covers a name with no player object behind it; the command then fails with an empty
        // message.
        if (!pos || !player.player()) return {false, ""};
        Vec3 eye = *pos;
        eye.y += 1.625;
        const Vec3 dir = player.player()->look_dir();
        // Samples the line of sight at whole distances from 1 to 10 and takes the first node that
        // is not air. From an eye at (0, 1.625, 0) looking along (0, 0, 1), step 3 tests the point
        // (0, 1.625, 3), rounded to a node position.
        for (int i = 1; i <= 10; ++i) {
            const Vec3 p{eye.x + dir.x * i, eye.y + dir.y * i, eye.z + dir.z * i};
            const Node node = server().world().get_node(p.round());
            if (node.name == "air") continue;
            // The result is not passed on, since show sends its own chat line when the node has
            // nothing to show.
            show(name, node.name);
            return {true, ""};
        }
        return {false, std::string(CHAT_PREFIX) + get_translator("No node pointed")};
    };
    server().chat().register_chatcommand("craft", std::move(cmd));
}

}  // namespace tessera::recipedex
