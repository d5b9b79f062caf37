#pragma once
// The `recipedex` package: the recipe guide. It notes recipes while the other packages
// register them, builds its caches once every package has loaded (recipes, usages, fuel, the
// listed items), and shows a player how an item is made and what it is good for, on a screen
// of its own ("recipedex") or as an inventory page ("recipedex:recipedex"). In progressive
// mode a player sees only the recipes whose every ingredient they have held.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/ui/screens.h"

namespace tessera {
class ObjectRef;
struct CraftRecipe;
struct ItemDef;
}  // namespace tessera

namespace tessera::recipedex {

// One recipe as the guide shows it.
struct GuideRecipe {
    // "normal" (shaped and shapeless registry recipes), "cooking", "fuel", or a craft type.
    std::string type;
    int width = 0;                   // grid columns; 0: a shapeless registry recipe
    std::vector<std::string> items;  // cells row after row; "" an empty cell
    std::string output;              // stack string ("default:wood 4"); fuel: ""
    std::vector<std::pair<std::string, std::string>> replacements;
    bool custom = false;             // made through register_craft (digging included)
    int rarity = 0;                  // > 1: a one-in-N drop
    std::vector<std::string> tools;  // one of them must dig (digging recipes)
    double cooktime = 0;             // cooking recipes
    double burntime = 0;             // fuel records
};
// The caches hold the records; lists point into them and stay valid until shutdown.
using RecipeList = std::vector<const GuideRecipe*>;

// A recipe filter: the list the previous filter returned and the player -> what stays.
using RecipeFilter = std::function<RecipeList(const RecipeList&, const ObjectRef& player)>;
// A search filter: item name and its values -> whether the item passes.
using SearchFilter =
    std::function<bool(const std::string& item, const std::vector<std::string>& values)>;

struct CraftType {
    std::string description;
    std::string icon;
};

// What register_craft takes: `grid` with `key`, or `items` as comma-separated rows.
struct CraftDef {
    std::string type;
    std::string output;  // "result" of the older form goes here too
    std::vector<std::string> grid;
    std::map<std::string, std::string, std::less<>> key;
    std::vector<std::string> items;
    std::string url;
    int rarity = 0;
    std::vector<std::string> tools;
};

// One connected player's view of the guide.
struct GuideState {
    std::string filter;
    int pagenum = 1;
    int pagemax = 1;
    std::vector<std::string> items;
    std::vector<std::string> items_raw;
    std::vector<std::string> favs;
    std::optional<std::string> lang_code;
    std::optional<std::string> query_item;
    RecipeList recipes, usages;
    int rnum = 1, unum = 1;
    bool show_usages = false;
    // progressive mode
    std::vector<std::string> inv_items;
    int known_recipes = 0;
    int discovered = 0;
    std::optional<bool> show_hud;  // nothing idle, true rising, false holding then falling
    double hud_timer = 0;
    int hud_ticks = 0;     // steps held, each 0.016 of hud_timer
    int hud_rise = 0;      // notice steps above its rest at 1 (0.0032 each); -1 below it
    std::vector<int> hud;  // background, book, text
};

// Layout constants of one way of showing the guide.
struct Layout {
    int rows, lines, ipp;
    double xoffset, yoffset;
};

class Recipedex : public Package {
public:
    static constexpr std::string_view SCREEN = "recipedex";
    static constexpr std::string_view PAGE = "recipedex:recipedex";
    static constexpr int MAX_FAVS = 6;
    static constexpr int WH_LIMIT = 10;
    static constexpr double ITEM_BTN_SIZE = 1.1;
    static constexpr double POLL_FREQ = 1.25;
    static constexpr double HUD_TIMER_MAX = 1.5;
    static constexpr Layout OWN_LAYOUT{9, 10, 90, 12.2, 1};
    static constexpr Layout PAGE_LAYOUT{9, 5, 45, 4.83, 4.9};

    explicit Recipedex(Game& game);
    ~Recipedex() override;
    void load() override;
    void on_mods_loaded() override;

    Translator get_translator{"recipedex"};

    // Group name -> the item drawn for a cell that asks for that single group.
    std::map<std::string, std::string, std::less<>> group_stereotypes;
    // Set before the build pass to export the caches; web access is never granted here, so
    // the export does not run.
    std::string export_url;

    // --- registration ------------------------------------------------------------------
    void register_craft_type(const std::string& name, CraftType def);
    void register_craft(const CraftDef& def);
    void register_craft(const std::vector<CraftDef>& defs);
    void add_recipe_filter(const std::string& name, RecipeFilter f);
    void set_recipe_filter(const std::string& name, RecipeFilter f);
    void remove_recipe_filter(const std::string& name);
    std::map<std::string, RecipeFilter, std::less<>>& get_recipe_filters() {
        return recipe_filters_;
    }
    void add_search_filter(const std::string& name, SearchFilter f);
    void remove_search_filter(const std::string& name);
    std::map<std::string, SearchFilter, std::less<>>& get_search_filters() {
        return search_filters_;
    }

    // Opens the guide for the player on the item; false (after a chat line) when nothing
    // can be shown. `show_usages` counts in page mode only.
    bool show(const std::string& name, const std::string& item, bool show_usages = false);

    // --- the model, read by the screen and the tests ------------------------------------
    const std::vector<std::string>& init_items() const { return init_items_; }
    const RecipeList* recipes_of(std::string_view item) const;
    const RecipeList* usages_of(std::string_view item) const;
    const GuideRecipe* fuel_of(std::string_view item) const;
    const std::map<std::string, CraftType, std::less<>>& craft_types() const {
        return craft_types_;
    }
    std::optional<int> toolrepair() const { return toolrepair_; }
    int recipe_count(std::string_view item) const;
    bool progressive() const { return progressive_; }
    bool page_mode() const { return page_mode_; }
    GuideState* state(std::string_view player);

    // Whether an item is listed, used as a group member and given usages.
    bool is_shown(const ItemDef* def) const;
    // A single group's representative unless `all`; else the first shown member ("" none).
    std::string groups_to_item(std::string_view groups) const;
    std::vector<std::string> groups_to_items(std::string_view groups) const;
    // The item's visible recipes and usages for the player (nothing: none visible).
    std::pair<std::optional<RecipeList>, std::optional<RecipeList>> get_recipes(
        std::string item, GuideState* state, const ObjectRef& player);
    RecipeList apply_recipe_filters(const RecipeList& list, const ObjectRef& player) const;
    // init_items reduced to those with a visible recipe or usage; counts them into the state.
    std::vector<std::string> get_filtered_items(const ObjectRef& player, GuideState* state);
    bool shows_repair(std::string_view item) const;

    // --- text (search, descriptions, tooltips) ------------------------------------------
    void search(GuideState& state);
    std::string description_of(std::string_view item, const std::optional<std::string>& lang) const;
    // The tooltip element of an item button of a recipe grid (a cell, or the output).
    std::string tooltip(const std::string& button, const std::string& item, const GuideState& st,
                        const GuideRecipe& recipe, bool output, std::string_view group,
                        const std::vector<std::string>& replaced) const;

    // --- screen -------------------------------------------------------------------------
    std::string make_uidesc(const std::string& player, GuideState& state, bool page) const;
    // The handler of the submitted fields; whether they were the guide's.
    bool fields(const ObjectRef& player, GuideState& state, const Fields& fields, bool page);
    void reset(GuideState& state) const;

private:
    void read_settings();
    void register_builtin();
    void note_recipe(const CraftRecipe& recipe);
    void build_caches();
    RecipeList cache_recipes(std::string_view item);
    void add_digging_recipes(const ItemDef& def);
    void get_usages(const GuideRecipe& recipe);
    void resolve_aliases();
    const GuideRecipe* keep(GuideRecipe r);
    void add_recipe(GuideRecipe r);

    void on_join(const ObjectRef& player);
    void on_leave(const ObjectRef& player);
    void refresh(const ObjectRef& player, GuideState& state);
    void show_outdated_notice(const std::string& player);
    void register_page();
    void register_craft_command();

    // progressive mode
    void load_progressive();
    void join_progressive(const ObjectRef& player, GuideState& st);
    void poll_new_items();
    void step_notice(double dtime);
    void save_progress(const std::string& name, const GuideState& state);
    bool known_ingredient(std::string_view cell, const GuideState& state) const;

    bool progressive_ = false;
    bool page_mode_ = false;
    std::deque<GuideRecipe> store_;
    std::map<std::string, RecipeList, std::less<>> recipes_cache_;
    std::map<std::string, RecipeList, std::less<>> usages_cache_;
    std::map<std::string, const GuideRecipe*, std::less<>> fuel_cache_;
    std::vector<std::string> init_items_;
    std::map<std::string, std::vector<std::string>, std::less<>> searches_;
    std::map<std::string, bool, std::less<>> searched_once_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>>
        fuel_replacements_;
    std::map<std::string, int, std::less<>> rcp_num_;
    std::optional<int> toolrepair_;
    std::map<std::string, CraftType, std::less<>> craft_types_;
    // Only while the build pass runs: registry recipes by output, newest first, and the shown
    // members of each group list, so that the pass reads the registries once.
    std::map<std::string, std::vector<const CraftRecipe*>, std::less<>> by_output_;
    std::map<std::string, std::vector<std::string>, std::less<>> members_;
    // Representatives by group list, so that drawing a group cell does not walk the registry;
    // dropped when the registry changes.
    mutable std::map<std::string, std::string, std::less<>> representatives_;
    mutable uint64_t representatives_revision_ = 0;
    std::map<std::string, RecipeFilter, std::less<>> recipe_filters_;
    std::map<std::string, SearchFilter, std::less<>> search_filters_;
    std::map<std::string, GuideState, std::less<>> pdata_;
};

}  // namespace tessera::recipedex
