// The guide's model: notes taken while recipes are registered, the build pass over every
// loaded package, custom recipes, craft types, recipe filters and the queries the screen uses.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/server/server.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/HUD/guide/text.h"

namespace tessera::recipedex {

namespace {

bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

GuideRecipe from_registry(const CraftRecipe& r) {
    GuideRecipe g;
    g.output = r.output;
    g.replacements = r.replacements;
    g.items = r.items;
    switch (r.kind) {
        case CraftKind::Shaped:
            g.type = "normal";
            g.width = r.width;
            break;
        case CraftKind::Shapeless:
            g.type = "normal";
            // Width 0 marks the recipe as shapeless, because shaped and shapeless recipes share
            // the type "normal".
            g.width = 0;
            break;
        // build_caches indexes shaped, shapeless and cooking recipes and skips the other kinds, so
        // what cache_recipes passes into this branch is cooking.
        default:
            g.type = "cooking";
            g.width = 1;
            g.cooktime = r.cooktime;
            break;
    }
    return g;
}

// Deep equality with the recipe type left out (an alias's recipes against its target's).
bool same_recipe(const GuideRecipe& a, const GuideRecipe& b) {
    // The comparison is by value because cache_recipes stores new copies on each call, so two
    // entries made from one registered recipe have different addresses.
    return a.width == b.width && a.items == b.items && a.output == b.output &&
           a.replacements == b.replacements && a.custom == b.custom && a.rarity == b.rarity &&
           a.tools == b.tools && a.cooktime == b.cooktime && a.burntime == b.burntime;
}

// The cells of a row text of the `items` form: runs of name characters, each its first word.
std::vector<std::string> row_cells(std::string_view row) {
    std::vector<std::string> cells;
    std::string run;
    bool in_run = false;
    auto flush = [&] {
        // A separator with no run before it adds no cell, so "a:x,,a:y" gives two cells and not
        // three. A run made of spaces alone still counts as a run, because a space is a name
        // character.
        if (in_run) cells.push_back(first_word(run));
        run.clear();
        in_run = false;
    };
    for (char c : row) {
        const bool name_char =
            std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == ' ';
        if (name_char) {
            run += c;
            in_run = true;
        } else {
            flush();
        }
    }
    flush();
    return cells;
}

}  // namespace

// Takes ownership of a recipe and returns the pointer that the caches hold. Those pointers are
// kept for as long as the caches live, so store_ must be a container whose elements stay in place
// when it grows.
const GuideRecipe* Recipedex::keep(GuideRecipe r) {
    store_.push_back(std::move(r));
    return &store_.back();
}

// Decides whether the guide may show an item. A null definition counts as not shown, so callers
// can pass the result of find_item directly. The groups hide an item at exactly 1; another rating
// leaves it visible.
bool Recipedex::is_shown(const ItemDef* def) const {
    return def && !def->description.empty() && def->group("not_in_craft_guide") != 1 &&
           def->group("not_in_creative_inventory") != 1;
}

// Keeps a count of recipes for each item name and remembers what build_caches can't get from a
// craft result: the replacements of fuels. Tool repair has no output to count, so it just sets the
// repair percentage.
void Recipedex::note_recipe(const CraftRecipe& r) {
    if (r.kind == CraftKind::ToolRepair) {
        // An additional wear of -0.02 becomes 2. A later tool repair recipe overwrites an earlier
        // one, and a result of 0 makes shows_repair answer false.
        toolrepair_ = static_cast<int>(std::lround(-100 * r.additional_wear));
        return;
    }
    // Recipes count under their output without its amount. A fuel without an output counts under
    // the item burnt, provided it has exactly one.
    std::string name;
    if (!r.output.empty())
        name = first_word(r.output);
    else if (r.kind == CraftKind::Fuel && r.items.size() == 1)
        name = r.items[0];
    if (name.empty()) return;
    std::vector<std::string> names;
    // A group name is spread over the shown items that carry all its groups. The registry is read
    // at this moment, so items registered after the recipe aren't counted for it.
    if (starts_with(name, "group:")) {
        for (const ItemDef* def : server().registry().all_items())
            if (is_shown(def) && in_all_groups(*def, std::string_view(name).substr(6)))
                names.push_back(def->name);
    } else {
        names.push_back(name);
    }
    for (const std::string& n : names) {
        ++rcp_num_[n];
        // For several fuel recipes on one item, the replacements noted last win. build_caches
        // attaches them to the fuel entry it makes.
        if (r.kind == CraftKind::Fuel && !r.replacements.empty())
            fuel_replacements_[n] = r.replacements;
    }
}

int Recipedex::recipe_count(std::string_view item) const {
    auto it = rcp_num_.find(item);
    return it == rcp_num_.end() ? 0 : it->second;
}

void Recipedex::register_craft_type(const std::string& name, CraftType def) {
    if (name.empty()) {
        server().log().error("recipedex.register_craft_type(): name missing");
        return;
    }
    craft_types_[name] = std::move(def);
}

void Recipedex::add_recipe(GuideRecipe r) {
    // The key is taken first because the next line moves r away. It is the output's first word as
    // written, with no alias resolved.
    const std::string out = first_word(r.output);
    recipes_cache_[out].push_back(keep(std::move(r)));
}

void Recipedex::register_craft(const std::vector<CraftDef>& defs) {
    if (defs.empty()) {
        server().log().error("recipedex.register_craft(): craft definition missing");
        return;
    }
    for (const CraftDef& d : defs) register_craft(d);
}

// Turns a custom definition into a GuideRecipe and caches it under its output. Definitions come
// from other packages and from add_digging_recipes; one that fails a check is logged and dropped,
// with nothing stored.
void Recipedex::register_craft(const CraftDef& def) {
    Logger& log = server().log();
    if (!def.url.empty()) {
        // Web access is never granted to this package.
        log.error("recipedex.register_craft(): Unable to reach " + def.url + ".");
        log.error("To fetch recipes from an address, the server administrator must grant the");
        log.error("package recipedex web access in the server's settings.");
        return;
    }
    // Tells an entirely blank definition from one that merely lacks its output, so that the log
    // names the right cause.
    if (def.output.empty() && def.type.empty() && def.grid.empty() && def.items.empty()) {
        log.error("recipedex.register_craft(): craft definition missing");
        return;
    }
    if (first_word(def.output).empty()) {
        log.error("recipedex.register_craft(): output missing");
        return;
    }
    GuideRecipe r;
    r.type = def.type;
    r.output = def.output;
    r.custom = true;
    r.rarity = def.rarity;
    r.tools = def.tools;
    // The grid form wins when both forms are filled in. Each character is looked up in the key,
    // and an unknown character or the missing end of a short row becomes an empty cell. Rows "AB"
    // and "A" give width 2 and the cells A, B, A, empty.
    if (!def.grid.empty()) {
        size_t width = 0;
        for (const std::string& row : def.grid) width = std::max(width, row.size());
        for (const std::string& row : def.grid)
            for (size_t c = 0; c < width; ++c) {
                auto it = c < row.size() ? def.key.find(std::string(1, row[c])) : def.key.end();
                r.items.push_back(it == def.key.end() ? std::string() : it->second);
            }
        r.width = static_cast<int>(width);
    } else {
        std::vector<std::vector<std::string>> rows;
        size_t width = 0;
        for (const std::string& row : def.items) {
            rows.push_back(row_cells(row));
            // The width is the largest number of filled cells in a row, so cells that came out
            // empty don't widen the recipe.
            size_t filled = 0;
            for (const std::string& c : rows.back()) filled += !c.empty();
            width = std::max(width, filled);
        }
        for (auto& row : rows) {
            // Short rows are padded so that row[c] exists for each column up to the width. The max
            // keeps resize from cutting a longer row.
            row.resize(std::max(width, row.size()));
            for (size_t c = 0; c < width; ++c) r.items.push_back(row[c]);
        }
        r.width = static_cast<int>(width);
    }
    add_recipe(std::move(r));
}

void Recipedex::add_recipe_filter(const std::string& name, RecipeFilter f) {
    if (name.empty()) return server().log().error("recipedex.add_recipe_filter(): name missing");
    if (!f) return server().log().error("recipedex.add_recipe_filter(): function missing");
    recipe_filters_[name] = std::move(f);
}

// Replaces all filters with this one, including the progressive filter if it was added before. The
// check on f comes first, so a missing function leaves the present filters alone.
void Recipedex::set_recipe_filter(const std::string& name, RecipeFilter f) {
    if (!f) return server().log().error("recipedex.set_recipe_filter(): function missing");
    recipe_filters_.clear();
    recipe_filters_[name] = std::move(f);
}

void Recipedex::remove_recipe_filter(const std::string& name) {
    recipe_filters_.erase(name);
}

RecipeList Recipedex::apply_recipe_filters(const RecipeList& list, const ObjectRef& player) const {
    RecipeList out = list;
    // Each filter gets the list the previous one returned, so a recipe dropped by one is not
    // offered to the next.
    for (const auto& [name, f] : recipe_filters_) out = f(out, player);
    return out;
}

// --- the build pass ---------------------------------------------------------------------

RecipeList Recipedex::cache_recipes(std::string_view item) {
    // What the recipe query gives for the item (newest first), from the pass's index.
    std::vector<const CraftRecipe*> recs;
    // by_output_ is filled at the start of build_caches and cleared at its end, so this finds
    // recipes during that pass alone. Its keys are resolved names, hence the resolve here; an
    // alias therefore yields its target's recipes.
    if (auto it = by_output_.find(server().registry().resolve(item)); it != by_output_.end())
        recs = it->second;
    // Recipes with replacements read oldest first, so that the k-th shown is the k-th made.
    const bool noted = std::any_of(recs.begin(), recs.end(),
                                   [](const CraftRecipe* r) { return !r->replacements.empty(); });
    // One recipe with replacements is enough to turn the whole list round. The reversal works on a
    // copy, so the index keeps its order for later calls.
    if (noted) std::reverse(recs.begin(), recs.end());
    RecipeList out;
    for (const CraftRecipe* r : recs) out.push_back(keep(from_registry(*r)));
    return out;
}

// Registers what digging a node yields as custom recipes with the node as the single ingredient.
// Items that aren't nodes have no drops and are left alone.
void Recipedex::add_digging_recipes(const ItemDef& def) {
    const auto* node = dynamic_cast<const NodeDef*>(&def);
    if (!node) return;
    const DropSpec& drop = node->drop;
    auto digging = [&](std::string output, const DropEntry* entry) {
        CraftDef d;
        d.type = "digging";
        d.items = {def.name};
        d.output = std::move(output);
        if (entry) {
            d.tools = entry->tools;
            // A rarity of 1 or less is a certain drop and stays "digging". A rarity of 4 becomes
            // "digging_chance" with rarity 4.
            if (entry->rarity > 1) {
                d.type = "digging_chance";
                d.rarity = static_cast<int>(std::lround(entry->rarity));
            }
        }
        register_craft(d);
    };
    if (drop.kind == DropSpec::Kind::Simple) {
        ItemStack s = ItemStack::from_string(drop.simple);
        // A node that drops itself is no recipe worth showing, whatever the amount. The table form
        // below differs: there a node dropping two or more of itself is kept.
        if (!s.empty() && s.name() != def.name) digging(drop.simple, nullptr);
        return;
    }
    if (drop.kind != DropSpec::Kind::Table) return;
    // Counts the certain entries met so far. With max_items 1 and the entries certain, certain,
    // rare, the first is used, the second is skipped because 1 < 1 fails, and the rare one is
    // still used. A negative max_items means no limit.
    int sure = 0;
    for (const DropEntry& e : drop.items) {
        const bool has_rarity = e.rarity > 1;
        const bool used = has_rarity || drop.max_items < 0 || sure < drop.max_items;
        if (!has_rarity) ++sure;
        if (!used) continue;
        for (const std::string& text : e.items) {
            ItemStack s = ItemStack::from_string(text);
            if (s.empty() || (s.name() == def.name && s.count() <= 1)) continue;
            digging(s.name() + " " + std::to_string(s.count()), &e);
        }
    }
}

// Files a recipe under each shown item that can serve as an ingredient. The caches keep the
// address of the argument, so it must be a recipe held in store_, not a temporary.
void Recipedex::get_usages(const GuideRecipe& recipe) {
    const Registry& reg = server().registry();
    // Items that already have this recipe. Without it, a recipe using one item in nine cells would
    // be listed nine times among that item's usages.
    std::set<std::string, std::less<>> received;
    for (const std::string& raw : recipe.items) {
        if (raw.empty()) continue;
        std::string cell = reg.resolve(raw[0] == ':' ? raw.substr(1) : raw);
        if (starts_with(cell, "group:")) {
            // Expanding a group scans the whole registry, so the members are remembered for the
            // rest of the pass. They are shown items already, as groups_to_items filters them.
            auto members = members_.find(cell);
            if (members == members_.end())
                members =
                    members_.emplace(cell, groups_to_items(std::string_view(cell).substr(6))).first;
            for (const std::string& member : members->second) {
                if (!received.insert(member).second) continue;
                GuideRecipe copy = recipe;
                // Each member gets its own copy with the group replaced by that member in all
                // cells holding the same text. Two cells "group:wood" both become "a:oak" in the
                // copy for a:oak, while cells naming other groups stay.
                for (std::string& c : copy.items)
                    if (c == raw) c = member;
                RecipeList& list = usages_cache_[member];
                list.insert(list.begin(), keep(std::move(copy)));
            }
        } else if (is_shown(reg.find_item(cell)) && !received.count(cell)) {
            received.insert(cell);
            RecipeList& list = usages_cache_[cell];
            list.insert(list.begin(), &recipe);
        }
    }
}

// Makes registered recipes reachable under old names and adds to the target those its list lacks.
// It needs by_output_ still filled and init_items_ already collected, so build_caches calls it
// after the candidates and before the final sort.
void Recipedex::resolve_aliases() {
    std::set<std::string, std::less<>> listed(init_items_.begin(), init_items_.end());
    std::vector<std::pair<std::string, std::string>> aliases(server().registry().aliases().begin(),
                                                             server().registry().aliases().end());
    std::sort(aliases.begin(), aliases.end());
    for (const auto& [old_name, target] : aliases) {
        RecipeList old_list = cache_recipes(old_name);
        if (old_list.empty()) continue;
        recipes_cache_[old_name] = old_list;
        RecipeList& list = recipes_cache_[target];
        for (const GuideRecipe* r : old_list) {
            const bool dup = std::any_of(list.begin(), list.end(),
                                         [&](const GuideRecipe* o) { return same_recipe(*o, *r); });
            // A target that went through build_caches usually has these recipes already. One that
            // was left out there, because it had custom recipes beforehand or isn't shown,
            // receives them here.
            if (!dup) list.push_back(r);
        }
        if (!target.empty() && listed.insert(target).second) init_items_.push_back(target);
    }
}

// Fills the recipe, fuel and usage caches in an order that matters: the output index first, then
// recipes for all items, then usages, which read the finished recipe lists, and last the list of
// items and the aliases.
void Recipedex::build_caches() {
    const Registry& reg = server().registry();
    for (const CraftRecipe* r : server().crafting().all_recipes()) {
        if (r->kind != CraftKind::Shaped && r->kind != CraftKind::Shapeless &&
            r->kind != CraftKind::Cooking)
            continue;
        // Parsing the output strips its amount, and resolving it files recipes for an alias under
        // the real item.
        auto& list = by_output_[reg.resolve(ItemStack::from_string(r->output).name())];
        list.insert(list.begin(), r);  // registration order in, newest first out
    }
    // Names with custom recipes from before the pass; registry recipes aren't added to them in the
    // loop below. The snapshot is needed because add_digging_recipes adds entries to the same
    // cache, and an item would otherwise lose its registry recipes for being a drop.
    std::set<std::string, std::less<>> existed;
    for (const auto& [name, list] : recipes_cache_) existed.insert(name);
    std::vector<std::string> candidates;
    for (const ItemDef* def : reg.all_items()) {
        if (def->name.empty() || !is_shown(def)) continue;
        const std::string& name = def->name;
        add_digging_recipes(*def);
        if (!fuel_cache_.count(name)) {
            CraftResult fr =
                server().crafting().get_craft_result(CraftMethod::Fuel, 1, {ItemStack(name)});
            if (fr.time > 0) {
                GuideRecipe f;
                f.type = "fuel";
                f.width = 1;
                f.items = {name};
                f.burntime = fr.time;
                if (auto it = fuel_replacements_.find(name); it != fuel_replacements_.end())
                    f.replacements = it->second;
                fuel_cache_[name] = keep(std::move(f));
            }
        }
        if (!existed.count(name)) {
            RecipeList regs = cache_recipes(name);
            if (!regs.empty()) {
                RecipeList& list = recipes_cache_[name];
                // Registry recipes go in front, so digging recipes that were already added for
                // this item follow them.
                list.insert(list.begin(), regs.begin(), regs.end());
            }
        }
        candidates.push_back(name);
    }
    for (const std::string& name : candidates) {
        if (auto it = recipes_cache_.find(name); it != recipes_cache_.end())
            for (const GuideRecipe* r : RecipeList(it->second)) get_usages(*r);
        // Added at the end, after the crafts, which get_usages inserts at the front.
        if (auto f = fuel_cache_.find(name); f != fuel_cache_.end())
            usages_cache_[name].push_back(f->second);
    }
    for (const std::string& name : candidates)
        if (recipes_of(name) || usages_of(name)) init_items_.push_back(name);
    resolve_aliases();
    std::sort(init_items_.begin(), init_items_.end());
    by_output_.clear();
    members_.clear();
}

// --- queries ------------------------------------------------------------------------------

const RecipeList* Recipedex::recipes_of(std::string_view item) const {
    auto it = recipes_cache_.find(item);
    return it == recipes_cache_.end() || it->second.empty() ? nullptr : &it->second;
}

const RecipeList* Recipedex::usages_of(std::string_view item) const {
    auto it = usages_cache_.find(item);
    return it == usages_cache_.end() || it->second.empty() ? nullptr : &it->second;
}

const GuideRecipe* Recipedex::fuel_of(std::string_view item) const {
    auto it = fuel_cache_.find(item);
    return it == fuel_cache_.end() ? nullptr : it->second;
}

// Picks one item to stand for a group or a comma-separated set of groups, or returns an empty
// string when no shown item fits. The fixed stereotypes apply to single groups; otherwise the
// first match in registry order is taken.
std::string Recipedex::groups_to_item(std::string_view groups) const {
    const Registry& reg = server().registry();
    if (groups.find(',') == std::string_view::npos) {
        auto it = group_stereotypes.find(groups);
        if (it != group_stereotypes.end() && is_shown(reg.find_item(it->second))) return it->second;
    }
    // Remembered answers hold for one registry revision, since a newly registered item could
    // change them.
    if (representatives_revision_ != reg.revision()) {
        representatives_.clear();
        representatives_revision_ = reg.revision();
    }
    if (auto it = representatives_.find(groups); it != representatives_.end()) return it->second;
    std::string found;
    for (const ItemDef* def : reg.all_items())
        if (is_shown(def) && in_all_groups(*def, groups)) {
            found = def->name;
            break;
        }
    // Failures are stored too, as an empty string, which spares repeated scans for a group without
    // members.
    representatives_.emplace(std::string(groups), found);
    return found;
}

std::vector<std::string> Recipedex::groups_to_items(std::string_view groups) const {
    std::vector<std::string> out;
    for (const ItemDef* def : server().registry().all_items())
        if (is_shown(def) && in_all_groups(*def, groups)) out.push_back(def->name);
    return out;
}

bool Recipedex::shows_repair(std::string_view item) const {
    const ItemDef* def = server().registry().find_item(item);
    return toolrepair_ && def && def->type == ItemType::Tool && def->group("disable_repair") != 1;
}

// Returns the recipes and usages of an item, each absent when its list is empty. Both can be
// absent even when usages exist, if the filters remove them all.
std::pair<std::optional<RecipeList>, std::optional<RecipeList>> Recipedex::get_recipes(
    std::string item, GuideState* state, const ObjectRef& player) {
    item = server().registry().resolve(item);
    RecipeList recipes;
    if (const RecipeList* rl = recipes_of(item)) recipes = apply_recipe_filters(*rl, player);
    const RecipeList* ul = usages_of(item);
    if (recipes.empty() && !ul) return {};
    // Page mode shows one side at a time, so the state is switched to the side that has something.
    // With both present, the player's choice stands.
    if (page_mode_ && state) {
        if (recipes.empty())
            state->show_usages = true;
        else if (!ul)
            state->show_usages = false;
    }
    RecipeList usages;
    if (ul)
        usages =
            page_mode_ && state && !state->show_usages ? *ul : apply_recipe_filters(*ul, player);
    auto opt = [](RecipeList l) { return l.empty() ? std::nullopt : std::optional(std::move(l)); };
    return {opt(std::move(recipes)), opt(std::move(usages))};
}

// Lists the items with at least one recipe or usage left after filtering and writes the total to
// known_recipes. A recipe counts once under its output and again under each ingredient, so one
// recipe making X from Y adds 2 when both are listed.
std::vector<std::string> Recipedex::get_filtered_items(const ObjectRef& player, GuideState* state) {
    std::vector<std::string> out;
    int count = 0;
    for (const std::string& name : init_items_) {
        size_t n = 0;
        if (const RecipeList* rl = recipes_of(name)) n += apply_recipe_filters(*rl, player).size();
        if (const RecipeList* ul = usages_of(name)) n += apply_recipe_filters(*ul, player).size();
        if (n > 0) out.push_back(name);
        count += static_cast<int>(n);
    }
    if (state) state->known_recipes = count;
    return out;
}

}  // namespace tessera::recipedex
