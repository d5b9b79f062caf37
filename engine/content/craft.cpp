/*
 * Stores recipes and works out what a grid of stacks makes. Every registration passes through
 * register_craft, which checks and numbers the recipe, and then add, which prepares the shape used
 * for matching and tells the observers. A query scans the stored entries for the best match and
 * hands it to apply, which works on a copy of the stacks; tool repair is tried only when no normal
 * recipe matches. craft writes the outcome back to the inventory, while craft_predict runs the
 * same query and leaves the grid as it is.
 */
#include "engine/content/craft.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"

namespace tessera {

namespace {

// The six characters tested here are the ones that callers cut off with substr(6) to get the group
// part.
bool is_group(std::string_view cell) {
    return cell.substr(0, 6) == "group:";
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

const char* kind_word(CraftKind kind) {
    switch (kind) {
        case CraftKind::Shaped:
            return "shaped";
        case CraftKind::Shapeless:
            return "shapeless";
        case CraftKind::Cooking:
            return "cooking";
        case CraftKind::Fuel:
            return "fuel";
        case CraftKind::ToolRepair:
            return "tool repair";
    }
    return "";
}

// For messages: shaped recipe for "x", fuel recipe of "x" and the like.
std::string describe(const CraftRecipe& r) {
    std::string text = std::string(kind_word(r.kind)) + " recipe";
    // A fuel recipe has no output and is named by its ingredient. Tool repair has neither, so its
    // text is just "tool repair recipe".
    if (!r.output.empty())
        text += " for " + quoted(r.output);
    else if (!r.items.empty())
        text += " of " + quoted(r.items.front());
    return text;
}

RegistrationError recipe_error(std::string_view package, const CraftRecipe& r,
                               std::string_view why) {
    return RegistrationError(package_label(package) + ": " + describe(r) + " " + std::string(why));
}

// ToolRepair serves no method here, so the main search in get_craft_result passes it by and only
// the fallback after that search uses it.
bool kind_serves(CraftKind kind, CraftMethod method) {
    switch (method) {
        case CraftMethod::Normal:
            return kind == CraftKind::Shaped || kind == CraftKind::Shapeless;
        case CraftMethod::Cooking:
            return kind == CraftKind::Cooking;
        case CraftMethod::Fuel:
            return kind == CraftKind::Fuel;
    }
    return false;
}

bool has_output(CraftKind kind) {
    return kind == CraftKind::Shaped || kind == CraftKind::Shapeless || kind == CraftKind::Cooking;
}

struct Shape {
    int width = 0, height = 0;
    std::vector<std::string> cells;
};

// The cells inside the bounding box of the non-empty ones.
Shape trimmed(int width, const std::vector<std::string>& cells) {
    Shape s;
    if (width <= 0) return s;
    // Rounds up so that a short last row counts: 7 cells at width 3 give (7 + 2) / 3 = 3 rows.
    int height = static_cast<int>((cells.size() + width - 1) / width);
    // The box starts inside out, so the first filled cell sets all four sides, and maxx still at
    // -1 afterwards means that no cell was filled.
    int minx = width, maxx = -1, miny = height, maxy = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].empty()) continue;
        int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    if (maxx < 0) return s;
    s.width = maxx - minx + 1;
    s.height = maxy - miny + 1;
    // Empty cells inside the box are kept, since they are part of the pattern. With width 3 and
    // items at indexes 1 and 4, x stays at 1 and y runs from 0 to 1, so the shape is one wide and
    // two high.
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            s.cells.push_back(i < cells.size() ? cells[i] : std::string());
        }
    return s;
}

// Perfect matching of ingredients to grid stacks (both at most a few cells).
bool pair_off(const std::vector<std::vector<bool>>& fits) {
    // fits must be square. matches compares the two counts first, so giving every ingredient a
    // stack also uses up every stack.
    const size_t n = fits.size();
    std::vector<int> owner(n, -1);  // stack -> ingredient
    for (size_t i = 0; i < n; ++i) {
        // Marks the stacks already tried for this ingredient; without it place could go round
        // forever between two owners.
        std::vector<bool> seen(n, false);
        std::function<bool(size_t)> place = [&](size_t ing) {
            for (size_t s = 0; s < n; ++s) {
                if (!fits[ing][s] || seen[s]) continue;
                seen[s] = true;
                // A taken stack can still be won if its owner can move. Say ingredient 0 fits
                // stacks 0 and 1, and ingredient 1 fits only stack 0: ingredient 0 takes stack 0
                // first, then moves to stack 1 when ingredient 1 asks for it. Taking the first
                // free stack without this step would miss the match.
                if (owner[s] < 0 || place(static_cast<size_t>(owner[s]))) {
                    owner[s] = static_cast<int>(ing);
                    return true;
                }
            }
            return false;
        };
        if (!place(i)) return false;
    }
    return true;
}

}  // namespace

// The non-empty cells of a queried grid and their bounding box, found once per query.
struct Crafting::Grid {
    int width;
    // Held by reference, so the caller's vector must outlive the Grid.
    const std::vector<ItemStack>& items;
    std::vector<size_t> filled;
    int minx, maxx = -1, miny = std::numeric_limits<int>::max(), maxy = -1;

    // The width must be above zero because it divides every index; get_craft_result makes sure of
    // that. When all stacks are empty the box stays inside out, and matches returns before reading
    // it.
    Grid(int w, const std::vector<ItemStack>& grid_items)
        : width(w), items(grid_items), minx(w) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].empty()) continue;
            filled.push_back(i);
            int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, y);
            maxy = std::max(maxy, y);
        }
    }
};

struct Crafting::Entry {
    CraftRecipe recipe;
    Shape shape;  // shaped: trimmed cells; others: the ingredients in one row
    // How many cells name a group instead of an item; get_craft_result prefers the match with the
    // fewest.
    int group_cells = 0;
};

Crafting::Crafting(const Registry& reg) : reg_(reg) {}
Crafting::~Crafting() = default;

const CraftRecipe& Crafting::register_shaped(std::string output,
                                             const std::vector<std::vector<std::string>>& rows,
                                             CraftReplacements replacements) {
    CraftRecipe r;
    r.kind = CraftKind::Shaped;
    r.output = std::move(output);
    r.replacements = std::move(replacements);
    // Holds r by reference, so the message describes the recipe as filled in at the moment of the
    // throw. Kind and output are set before this for that reason.
    auto fail = [&](const char* why) { return recipe_error(reg_.current_package(), r, why); };
    if (rows.empty()) throw fail("has no rows");
    r.width = static_cast<int>(rows.front().size());
    for (const auto& row : rows) {
        if (row.empty()) throw fail("has an empty row");
        if (static_cast<int>(row.size()) != r.width) throw fail("has rows of different lengths");
        r.items.insert(r.items.end(), row.begin(), row.end());
    }
    return register_craft(std::move(r));
}

const CraftRecipe& Crafting::register_shapeless(std::string output, std::vector<std::string> items,
                                                CraftReplacements replacements) {
    CraftRecipe r;
    r.kind = CraftKind::Shapeless;
    r.output = std::move(output);
    r.items = std::move(items);
    r.replacements = std::move(replacements);
    return register_craft(std::move(r));
}

const CraftRecipe& Crafting::register_cooking(std::string output, std::string input,
                                              double cooktime, CraftReplacements replacements) {
    CraftRecipe r;
    r.kind = CraftKind::Cooking;
    r.output = std::move(output);
    r.items = {std::move(input)};
    r.cooktime = cooktime;
    r.replacements = std::move(replacements);
    return register_craft(std::move(r));
}

const CraftRecipe& Crafting::register_fuel(std::string input, double burntime,
                                           CraftReplacements replacements) {
    CraftRecipe r;
    r.kind = CraftKind::Fuel;
    r.items = {std::move(input)};
    r.burntime = burntime;
    r.replacements = std::move(replacements);
    return register_craft(std::move(r));
}

const CraftRecipe& Crafting::register_toolrepair(double additional_wear) {
    CraftRecipe r;
    r.kind = CraftKind::ToolRepair;
    r.additional_wear = additional_wear;
    return register_craft(std::move(r));
}

// Checks a recipe by its kind and resets the fields that the kind does not use. Every refusal
// throws before a serial is taken or anything is stored, so a rejected recipe leaves the list as
// it was.
const CraftRecipe& Crafting::register_craft(CraftRecipe r) {
    auto fail = [&](const char* why) { return recipe_error(reg_.current_package(), r, why); };
    const bool empty_cell =
        std::any_of(r.items.begin(), r.items.end(), [](const std::string& s) { return s.empty(); });
    if (has_output(r.kind) && ItemStack::from_string(r.output).empty())
        throw fail("has no valid output");
    switch (r.kind) {
        case CraftKind::Shaped:
            // Six cells at width 3 pass, seven leave a remainder and are refused. Single empty
            // cells are allowed in a shaped recipe, unlike in the other kinds.
            if (r.width <= 0 || r.items.empty() || r.items.size() % r.width != 0)
                throw fail("has no rectangular grid of cells");
            if (std::all_of(r.items.begin(), r.items.end(),
                            [](const std::string& s) { return s.empty(); }))
                throw fail("has only empty cells");
            break;
        case CraftKind::Shapeless:
            if (r.items.empty()) throw fail("has no ingredients");
            if (empty_cell) throw fail("has an empty ingredient");
            r.width = 0;
            break;
        case CraftKind::Cooking:
            if (r.items.size() != 1 || empty_cell) throw fail("needs exactly one ingredient");
            // Written as a negation so that NaN, for which every comparison is false, is refused
            // too.
            if (!(r.cooktime > 0) || !std::isfinite(r.cooktime))
                throw fail("has no positive cook time");
            r.width = 0;
            break;
        case CraftKind::Fuel:
            if (r.items.size() != 1 || empty_cell) throw fail("needs exactly one ingredient");
            if (!(r.burntime > 0) || !std::isfinite(r.burntime))
                throw fail("has no positive burn time");
            r.output.clear();
            r.width = 0;
            break;
        case CraftKind::ToolRepair:
            if (!std::isfinite(r.additional_wear)) throw fail("has no finite additional wear");
            r.output.clear();
            r.items.clear();
            r.width = 0;
            break;
    }
    // The first name is later matched like a recipe cell, so it may be a group. The second must
    // parse to a stack, because apply hands it out.
    for (const auto& [from, to] : r.replacements)
        if (from.empty() || ItemStack::from_string(to).empty())
            throw fail("has a malformed replacement");
    r.package = reg_.current_package();
    r.serial = next_serial_++;
    return add(std::move(r));
}

const CraftRecipe& Crafting::add(CraftRecipe recipe) {
    auto e = std::make_unique<Entry>();
    if (recipe.kind == CraftKind::Shaped) {
        // Trimming drops empty margins, so a recipe written with an empty first column matches the
        // same grids as one written without it.
        e->shape = trimmed(recipe.width, recipe.items);
    } else {
        e->shape.width = static_cast<int>(recipe.items.size());
        e->shape.height = recipe.items.empty() ? 0 : 1;
        e->shape.cells = recipe.items;
    }
    e->group_cells =
        static_cast<int>(std::count_if(e->shape.cells.begin(), e->shape.cells.end(),
                                       [](const std::string& c) { return is_group(c); }));
    e->recipe = std::move(recipe);
    // Each entry is allocated on its own, so the returned reference survives growth of the list
    // and ends when a clear function erases the entry. Storing comes before the observers, so a
    // query made by one of them already sees the recipe.
    entries_.push_back(std::move(e));
    const CraftRecipe& stored = entries_.back()->recipe;
    observers_.run_all(stored);
    return stored;
}

// Names are resolved on both sides, so an alias in the recipe or in the stack still matches. A
// group cell needs a registered item, since the groups are read from its definition.
bool Crafting::cell_matches(std::string_view cell, const ItemStack& stack) const {
    if (stack.empty() || cell.empty()) return false;
    if (is_group(cell)) {
        const ItemDef* def = reg_.find_item(stack.name());
        return def && in_all_groups(*def, cell.substr(6));
    }
    return reg_.resolve(cell) == reg_.resolve(stack.name());
}

bool Crafting::matches(const Entry& e, CraftMethod method, const Grid& grid) const {
    if (grid.filled.empty()) return false;

    if (method == CraftMethod::Normal && e.recipe.kind == CraftKind::Shaped) {
        // Only the size of the filled box is compared, not its place, so a small pattern can lie
        // anywhere in the grid.
        if (grid.maxx - grid.minx + 1 != e.shape.width ||
            grid.maxy - grid.miny + 1 != e.shape.height)
            return false;
        for (int y = 0; y < e.shape.height; ++y)
            for (int x = 0; x < e.shape.width; ++x) {
                const std::string& cell = e.shape.cells[static_cast<size_t>(y) * e.shape.width + x];
                // Shifts a recipe cell by the corner of the filled box. With five stacks at width
                // 3, of which indexes 2 and 4 are filled, the box starts at column 1 and row 0;
                // its lower right cell is (0 + 1) * 3 + (1 + 1) = 5, past the end, and counts as
                // empty.
                size_t i = static_cast<size_t>(grid.miny + y) * grid.width + (grid.minx + x);
                static const ItemStack none;
                const ItemStack& stack = i < grid.items.size() ? grid.items[i] : none;
                if (cell.empty() ? !stack.empty() : !cell_matches(cell, stack)) return false;
            }
        return true;
    }

    const auto& cells = e.shape.cells;
    const auto& filled = grid.filled;
    // Every filled cell must be an ingredient, so an extra stack spoils the match. For cooking and
    // fuel this means exactly one filled cell.
    if (filled.size() != cells.size()) return false;
    std::vector<std::vector<bool>> fits(cells.size(), std::vector<bool>(filled.size()));
    for (size_t c = 0; c < cells.size(); ++c)
        for (size_t s = 0; s < filled.size(); ++s)
            fits[c][s] = cell_matches(cells[c], grid.items[filled[s]]);
    return pair_off(fits);
}

CraftResult Crafting::apply(const Entry& e, CraftMethod method,
                            const std::vector<ItemStack>& items) const {
    const CraftRecipe& rec = e.recipe;
    CraftResult r;
    r.recipe_serial = rec.serial;
    r.decremented_input = items;
    if (!rec.output.empty()) r.item = ItemStack::from_string(rec.output, reg_);
    r.time = method == CraftMethod::Cooking ? rec.cooktime
             : method == CraftMethod::Fuel  ? rec.burntime
                                            : 0.0;
    // Each replacement pair serves one consumed item per craft, so two items that both leave
    // something behind need two pairs.
    std::vector<bool> used(rec.replacements.size(), false);
    for (auto& cell : r.decremented_input) {
        if (cell.empty()) continue;
        ItemStack consumed = cell.take_item(1);
        for (size_t j = 0; j < rec.replacements.size(); ++j) {
            if (used[j] || !cell_matches(rec.replacements[j].first, consumed)) continue;
            used[j] = true;
            ItemStack rep = ItemStack::from_string(rec.replacements[j].second, reg_);
            // The replacement takes the cell only if the last item has just left it. With a stack
            // of 2, one item remains in the cell and the replacement goes to the list for the
            // caller to place; for fuel it goes to the list in either case.
            if (method != CraftMethod::Fuel && cell.empty())
                cell = std::move(rep);
            else
                r.replacements.push_back(std::move(rep));
            break;
        }
    }
    return r;
}

std::optional<CraftResult> Crafting::repair(const Entry& e, const Grid& grid) const {
    const std::vector<ItemStack>& items = grid.items;
    const std::vector<size_t>& filled = grid.filled;
    if (filled.size() != 2) return std::nullopt;
    const ItemStack& a = items[filled[0]];
    const ItemStack& b = items[filled[1]];
    std::string name = reg_.resolve(a.name());
    if (name != reg_.resolve(b.name())) return std::nullopt;
    const ItemDef* def = reg_.find_item(name);
    if (!def || def->type != ItemType::Tool) return std::nullopt;

    // Adds up the life left in both tools plus the bonus, which a negative additional_wear gives.
    // Two tools at wear 60000 with -0.02 have 5536 + 5536 + 1311 = 12383 left, so the new wear is
    // 65536 - 12383 = 53153. Two unused tools come out below zero and are clamped to 0.
    const int64_t life = (65536 - int64_t{a.wear()}) + (65536 - int64_t{b.wear()}) +
                         std::llround(-e.recipe.additional_wear * 65536.0);
    const int64_t wear = std::clamp<int64_t>(65536 - life, 0, 65535);
    CraftResult r;
    r.recipe_serial = e.recipe.serial;
    r.item = ItemStack(name, 1, static_cast<uint16_t>(wear));
    r.decremented_input = items;
    r.decremented_input[filled[0]].take_item(1);
    r.decremented_input[filled[1]].take_item(1);
    return r;
}

CraftResult Crafting::get_craft_result(CraftMethod method, int width,
                                       const std::vector<ItemStack>& items) const {
    // Without a width the stacks count as a single row; the minimum of 1 keeps an empty vector
    // from causing a division by zero in Grid.
    if (width <= 0) width = std::max<int>(1, static_cast<int>(items.size()));
    const Grid grid(width, items);
    // A withdrawn item no longer burns through a group recipe, but a fuel recipe that names it and
    // was registered after the withdrawal still works.
    const bool withdrawn = method == CraftMethod::Fuel && grid.filled.size() == 1 &&
                           std::ranges::find(withdrawn_fuel_,
                                             reg_.resolve(items[grid.filled[0]].name())) !=
                               withdrawn_fuel_.end();
    const Entry* best = nullptr;
    for (const auto& e : entries_) {
        if (!kind_serves(e->recipe.kind, method)) continue;
        if (withdrawn && e->group_cells > 0) continue;
        // Fewer group cells win whatever the order: a recipe with 0 replaces one with 2, and a
        // later one with 2 cannot take its place back. Equal counts pass this test, so the newer
        // of the two wins.
        if (best && e->group_cells > best->group_cells) continue;
        if (!matches(*e, method, grid)) continue;
        best = e.get();  // registration order: a later equal one is newer
    }
    if (best) return apply(*best, method, items);
    if (method == CraftMethod::Normal) {
        // Walks backwards so that the newest tool repair recipe that gives a result is used.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if ((*it)->recipe.kind != CraftKind::ToolRepair) continue;
            if (auto r = repair(**it, grid)) return *r;
        }
    }
    CraftResult none;
    none.decremented_input = items;
    return none;
}

std::vector<CraftRecipe> Crafting::get_all_craft_recipes(std::string_view item) const {
    std::vector<CraftRecipe> out;
    const std::string target = reg_.resolve(item);
    // Newest first, an order that get_craft_recipe depends on when it takes the front one.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const CraftRecipe& r = (*it)->recipe;
        if (!has_output(r.kind)) continue;
        if (reg_.resolve(ItemStack::from_string(r.output).name()) == target) out.push_back(r);
    }
    return out;
}

std::optional<CraftRecipe> Crafting::get_craft_recipe(std::string_view item) const {
    auto all = get_all_craft_recipes(item);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// The pointers lead into the stored entries, so they must not be kept across a call that clears
// recipes.
std::vector<const CraftRecipe*> Crafting::all_recipes() const {
    std::vector<const CraftRecipe*> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(&e->recipe);
    return out;
}

size_t Crafting::clear_craft_by_output(std::string_view output) {
    ItemStack wanted = ItemStack::from_string(output);
    if (wanted.empty()) return 0;
    // Only the name counts: "x 4" also clears recipes that make one x, and aliases of x are
    // treated as x.
    const std::string target = reg_.resolve(wanted.name());
    size_t before = entries_.size();
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
        return has_output(e->recipe.kind) &&
               reg_.resolve(ItemStack::from_string(e->recipe.output).name()) == target;
    });
    return before - entries_.size();
}

size_t Crafting::clear_craft_by_recipe(CraftKind kind,
                                       const std::vector<std::vector<std::string>>& rows) {
    // Applied to the pattern and to the stored cells alike, so aliases compare equal. Group cells
    // are compared as written.
    auto normal = [&](const std::string& cell) {
        return cell.empty() || is_group(cell) ? cell : reg_.resolve(cell);
    };
    std::vector<std::string> flat;
    int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    for (const auto& row : rows) {
        // Rows of different lengths cannot equal a registered shape, so nothing is cleared.
        if (kind == CraftKind::Shaped && static_cast<int>(row.size()) != width) return 0;
        for (const auto& c : row)
            if (kind == CraftKind::Shaped || !c.empty()) flat.push_back(normal(c));
    }
    Shape pattern;
    if (kind == CraftKind::Shaped) {
        pattern = trimmed(width, flat);
    } else if (kind != CraftKind::ToolRepair) {
        // Order carries no meaning outside shaped recipes, so both sides are sorted. Sorting
        // follows the resolving of names, because an alias may sort differently from the name it
        // stands for.
        std::sort(flat.begin(), flat.end());
        pattern.cells = flat;
    }

    size_t before = entries_.size();
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
        if (e->recipe.kind != kind) return false;
        // There are no ingredients to compare, so the given rows are ignored and every tool repair
        // recipe goes.
        if (kind == CraftKind::ToolRepair) return true;
        std::vector<std::string> cells;
        for (const auto& c : e->shape.cells) cells.push_back(normal(c));
        if (kind == CraftKind::Shaped)
            return e->shape.width == pattern.width && e->shape.height == pattern.height &&
                   cells == pattern.cells;
        std::sort(cells.begin(), cells.end());
        return cells == pattern.cells;
    });
    return before - entries_.size();
}

size_t Crafting::withdraw_fuel(std::string_view item) {
    const std::string name = reg_.resolve(item);
    if (std::ranges::find(withdrawn_fuel_, name) == withdrawn_fuel_.end())
        withdrawn_fuel_.push_back(name);
    // Removes the fuel recipes that name the item, while the list above blocks the group ones at
    // query time. The return value counts only the removed recipes.
    return clear_craft_by_recipe(CraftKind::Fuel, {{name}});
}

std::vector<std::string> Crafting::unresolved_names(const Registry& reg) const {
    std::vector<std::string> out;
    // Remembers the answer for each group, since finding it may mean a scan of all registered
    // items.
    std::map<std::string, bool, std::less<>> group_known;
    auto known = [&](std::string_view name) {
        if (!is_group(name)) return reg.is_known(name);
        auto it = group_known.find(name);
        if (it != group_known.end()) return it->second;
        const auto items = reg.all_items();
        bool any = std::any_of(items.begin(), items.end(), [&](const ItemDef* def) {
            return in_all_groups(*def, name.substr(6));
        });
        group_known.emplace(std::string(name), any);
        return any;
    };
    for (const auto& e : entries_) {
        const CraftRecipe& r = e->recipe;
        auto report = [&](std::string_view name) {
            out.push_back(quoted(name) + " in the " + describe(r) + " of " +
                          package_label(r.package));
        };
        if (has_output(r.kind)) {
            // The output may carry a count, so it is parsed and only its name is looked up.
            std::string name = ItemStack::from_string(r.output).name();
            if (!known(name)) report(name);
        }
        for (const auto& cell : r.items)
            if (!cell.empty() && !known(cell)) report(cell);
        for (const auto& [from, to] : r.replacements) {
            if (!known(from)) report(from);
            std::string name = ItemStack::from_string(to).name();
            if (!known(name)) report(name);
        }
    }
    return out;
}

CraftOutcome Crafting::craft(Inventory& inv, std::string_view grid_list, const ObjectRef& player,
                             std::string_view overflow_list) {
    InventoryList* list = inv.find_list(grid_list);
    if (!list) return {};
    const int width = list->width() > 0 ? static_cast<int>(list->width()) : 3;
    // Copied before the grid changes, because the reactions below are given the grid as it was
    // before the craft.
    const std::vector<ItemStack> old_grid = list->stacks();
    CraftResult r = get_craft_result(CraftMethod::Normal, width, old_grid);
    if (!r.matched() || r.item.empty()) return {};
    // The ingredients are taken before the replacements are added, so add_item finds any room this
    // has freed when both lists are the same. What does not fit is returned in leftovers for the
    // caller to deal with.
    list->set_stacks(std::move(r.decremented_input));

    CraftOutcome out;
    for (const auto& rep : r.replacements) {
        ItemStack left = inv.add_item(overflow_list, rep);
        if (!left.empty()) out.leftovers.push_back(std::move(left));
    }
    ItemStack item = std::move(r.item);
    // Each reaction gets the item as the ones before it left it, and one that returns nothing
    // keeps it unchanged.
    on_craft_.each([&](const CraftReaction& fn) {
        if (auto changed = fn(item, player, old_grid, inv)) item = std::move(*changed);
    });
    out.item = std::move(item);
    return out;
}

// Uses the same width rule and the same query as craft, so both pick the same recipe for the same
// grid. The reduced grid and the replacements in the result are dropped; only the item goes
// through the predict reactions.
ItemStack Crafting::craft_predict(Inventory& inv, std::string_view grid_list,
                                  const ObjectRef& player) const {
    const InventoryList* list = inv.find_list(grid_list);
    if (!list) return {};
    const int width = list->width() > 0 ? static_cast<int>(list->width()) : 3;
    const std::vector<ItemStack> grid = list->stacks();
    CraftResult r = get_craft_result(CraftMethod::Normal, width, grid);
    if (!r.matched()) return {};
    ItemStack item = std::move(r.item);
    on_predict_.each([&](const CraftReaction& fn) {
        if (auto changed = fn(item, player, grid, inv)) item = std::move(*changed);
    });
    return item;
}

}  // namespace tessera
