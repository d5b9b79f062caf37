#pragma once
// Recipes: shaped, shapeless, cooking, fuel and tool repair; grid matching, queries, removal
// and the craft operation with its reactions.
//
// A recipe cell names an item or "group:a,b" (any item rated non-zero in every listed group).
// Names in recipes and in grids are resolved through aliases when matched, so a recipe may
// name items of packages that load later; unresolved_names() reports what never appeared.
//
// Matching a grid (normal method): the bounding box of the grid's non-empty cells must equal a
// shaped recipe's cells after trimming its empty border rows and columns (no mirroring), or
// the non-empty cells must pair off one to one with a shapeless recipe's ingredients. When
// several recipes match, the most specific wins: the one with the fewest group cells (so a
// recipe naming an item beats one naming a group), then the newest. Tool repair applies only
// when no other recipe matches. Cooking and fuel queries take a grid with exactly one
// non-empty cell and follow the same preference, so the fuel recipe of an item beats those of
// its groups.
//
// Replacements: each (input, stack string) pair replaces one consumed input that matches its
// input name or group. In normal and cooking results a replacement takes the consumed cell's
// place when that cell runs empty, and is listed in `replacements` otherwise; fuel results
// always list it (a furnace puts it with its output, never back into the fuel slot).
//
// Tool repair: two tools of the same name and no other item give one tool whose remaining
// life is the sum of both plus the bonus (-additional_wear) * 65536, wear clamped to 0..65535.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/item_stack.h"
#include "engine/core/handler_list.h"

namespace tessera {

class Registry;
class Inventory;
class ObjectRef;

enum class CraftMethod { Normal, Cooking, Fuel };
enum class CraftKind { Shaped, Shapeless, Cooking, Fuel, ToolRepair };

// (input item name or "group:x", replacement stack string)
using CraftReplacements = std::vector<std::pair<std::string, std::string>>;

struct CraftRecipe {
    CraftKind kind = CraftKind::Shaped;
    std::string output;              // stack string; "" for fuel and tool repair
    int width = 0;                   // shaped: columns; others: 0
    std::vector<std::string> items;  // shaped: cells row by row ("" empty); others: ingredients
    CraftReplacements replacements;
    double cooktime = 0;         // cooking: seconds
    double burntime = 0;         // fuel: seconds
    double additional_wear = 0;  // tool repair: negative is a bonus
    std::string package;         // the package that registered it
    uint64_t serial = 0;         // registration order: newer is larger

    int height() const {
        return width > 0 ? static_cast<int>((items.size() + width - 1) / width) : 0;
    }
};

struct CraftResult {
    ItemStack item;                            // empty: nothing matched
    double time = 0;                           // cook time or burn time; 0 when nothing matched
    std::vector<ItemStack> replacements;       // replacement stacks that took no cell's place
    std::vector<ItemStack> decremented_input;  // the grid after one craft (unchanged: no match)
    uint64_t recipe_serial = 0;                // the recipe that matched (0: none)
    bool matched() const { return recipe_serial != 0; }
};

struct CraftOutcome {
    ItemStack item;                    // the crafted stack after the reactions (empty: none)
    std::vector<ItemStack> leftovers;  // replacements the overflow list could not take
};

class Crafting {
public:
    static constexpr double DEFAULT_COOKTIME = 3.0;

    explicit Crafting(const Registry& reg);
    Crafting(const Crafting&) = delete;
    Crafting& operator=(const Crafting&) = delete;
    ~Crafting();

    // --- registration (RegistrationError for a malformed recipe, naming the package) -----
    // The returned reference stays valid until that recipe is cleared.
    const CraftRecipe& register_shaped(std::string output,
                                       const std::vector<std::vector<std::string>>& rows,
                                       CraftReplacements replacements = {});
    const CraftRecipe& register_shapeless(std::string output, std::vector<std::string> items,
                                          CraftReplacements replacements = {});
    const CraftRecipe& register_cooking(std::string output, std::string input,
                                        double cooktime = DEFAULT_COOKTIME,
                                        CraftReplacements replacements = {});
    const CraftRecipe& register_fuel(std::string input, double burntime,
                                     CraftReplacements replacements = {});
    const CraftRecipe& register_toolrepair(double additional_wear);
    // Any kind; package and serial are filled in here.
    const CraftRecipe& register_craft(CraftRecipe recipe);

    // Observers run after every registration, in registration order (the recipe guide notes
    // repair bonuses and replacements this way).
    using RecipeObserver = std::function<void(const CraftRecipe&)>;
    void on_register_craft(RecipeObserver fn) { observers_.add(std::move(fn)); }

    // --- queries -------------------------------------------------------------------------
    CraftResult get_craft_result(CraftMethod method, int width,
                                 const std::vector<ItemStack>& items) const;
    // Every shaped, shapeless and cooking recipe whose output is `item`, newest first.
    std::vector<CraftRecipe> get_all_craft_recipes(std::string_view item) const;
    // The newest of those.
    std::optional<CraftRecipe> get_craft_recipe(std::string_view item) const;
    // Every recipe in registration order.
    std::vector<const CraftRecipe*> all_recipes() const;

    // --- removal (returns how many recipes went) -----------------------------------------
    size_t clear_craft_by_output(std::string_view output);
    // Recipes of `kind` with these cells: for shaped, the rows as registered (compared after
    // trimming); for the other kinds all cells taken together as the ingredients (in any
    // order for shapeless). Names are compared after alias resolution; a group cell matches
    // only the same group text, so clearing an item's fuel recipe keeps its groups' ones.
    size_t clear_craft_by_recipe(CraftKind kind, const std::vector<std::vector<std::string>>& rows);
    // Takes one item out of fuel while the other members of its groups keep burning: its own
    // fuel recipes go (their count is returned) and group fuel recipes, registered before or
    // after, no longer serve it. Being about the item itself, the withdrawal beats the groups'
    // recipes as an item's fuel recipe does; one registered for the item later serves again.
    size_t withdraw_fuel(std::string_view item);

    // Item and group names in recipes that no registered item answers, each with the recipe
    // and package it comes from.
    std::vector<std::string> unresolved_names(const Registry& reg) const;

    // --- crafting ------------------------------------------------------------------------
    // A reaction may replace the crafted stack (nullopt keeps it). Reactions run in
    // registration order, each seeing the previous one's stack; one registered during a
    // dispatch runs from the next craft on.
    using CraftReaction = std::function<std::optional<ItemStack>(
        ItemStack result, const ObjectRef& player, const std::vector<ItemStack>& old_grid,
        Inventory& inv)>;
    void register_on_craft(CraftReaction fn) { on_craft_.add(std::move(fn)); }
    void register_craft_predict(CraftReaction fn) { on_predict_.add(std::move(fn)); }

    // Takes one craft from list `grid_list` of `inv` (a list without a width counts as three
    // wide): consumes one of each input, puts replacements in place or into
    // `overflow_list`, then runs the craft reactions. The caller places the returned stack.
    CraftOutcome craft(Inventory& inv, std::string_view grid_list, const ObjectRef& player,
                       std::string_view overflow_list = "main");
    // What craft() would give, through the predict reactions; the grid is not changed.
    ItemStack craft_predict(Inventory& inv, std::string_view grid_list,
                            const ObjectRef& player) const;

private:
    struct Entry;
    struct Grid;
    const CraftRecipe& add(CraftRecipe recipe);
    bool cell_matches(std::string_view cell, const ItemStack& stack) const;
    bool matches(const Entry& e, CraftMethod method, const Grid& grid) const;
    CraftResult apply(const Entry& e, CraftMethod method,
                      const std::vector<ItemStack>& items) const;
    std::optional<CraftResult> repair(const Entry& e, const Grid& grid) const;

    const Registry& reg_;
    std::vector<std::unique_ptr<Entry>> entries_;  // registration order
    std::vector<std::string> withdrawn_fuel_;      // resolved names; a handful at most
    uint64_t next_serial_ = 1;
    HandlerList<RecipeObserver> observers_;
    HandlerList<CraftReaction> on_craft_;
    HandlerList<CraftReaction> on_predict_;
};

}  // namespace tessera
