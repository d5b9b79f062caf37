// The guide's model: the build pass (listed items, recipes, usages, fuel, digging, aliases),
// the notes taken at registration, custom recipes, filters and their error lines.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "mods/HUD/guide/tests/guide_fixture.h"

namespace tessera::recipedex {
namespace {

// Turns each recipe into "type output", in list order. A null list gives an empty vector, so a
// comparison with this result can't tell "no list" from "empty list". A record without an output
// keeps the space after its type, as in "fuel ".
std::vector<std::string> outputs(const RecipeList* list) {
    std::vector<std::string> out;
    if (list)
        for (const GuideRecipe* r : *list) out.push_back(r->type + " " + r->output);
    return out;
}

// An item has to pass two tests to be listed: it is shown, and it has a recipe or a usage.
// test:lonely passes only the first, while test:hidden and test:blank pass only the second. The
// order is by byte value, so the 'B' of test:Bark (0x42) comes before the 'l' of test:log (0x6C).
TEST(BuildPass, ListsShownItemsThatHaveRecipesOrUsagesInByteOrder) {
    GuideFixture f;
    f.define_wood_set();
    f.define("test:Bark", "Bark");  // upper case sorts first in byte order
    f.define("test:lonely", "Nothing makes or uses it");
    f.define("test:blank", "");
    {
        PackageScope scope(f.g.server().registry());
        f.craft.register_shapeless("test:Bark", {"test:log"});
        f.craft.register_shapeless("test:blank", {"test:log"});
    }
    f.build();
    // The hidden item and the one without description have recipes but are not shown.
    EXPECT_EQ(f.dex.init_items(), (std::vector<std::string>{"test:Bark", "test:log", "test:plank",
                                                            "test:plank2", "test:stick"}));
}

// The sticks are made from two group:wood cells. The build pass writes that recipe out for each
// member of the group, so a lookup on either plank finds a version naming that plank and never the
// group itself.
TEST(BuildPass, GroupCellsGiveEveryMemberItsOwnCopyAtTheFrontOnce) {
    GuideFixture f;
    f.define_wood_set();
    {
        PackageScope scope(f.g.server().registry());
        // Names plank twice and the group once: plank still receives it once.
        f.craft.register_shapeless("test:log", {"test:plank", "test:plank", "group:wood"});
    }
    f.build();
    for (const std::string plank : {"test:plank", "test:plank2"}) {
        // The result is a pointer that is null when an item has no usages, so the assertion has to
        // come before the list is walked.
        const RecipeList* uses = f.dex.usages_of(plank);
        ASSERT_TRUE(uses) << plank;
        const auto stick = std::find_if(uses->begin(), uses->end(), [](const GuideRecipe* r) {
            return r->output == "test:stick 4";
        });
        ASSERT_NE(stick, uses->end()) << plank;
        // Both group cells hold the plank that was looked up: {test:plank, test:plank} for the
        // one, {test:plank2, test:plank2} for the other.
        EXPECT_EQ((*stick)->items, (std::vector<std::string>{plank, plank}));
        // test:plank fits all three cells of the log recipe and test:plank2 only the group cell,
        // yet both must end with a count of 1. Adding a usage per matching cell would give
        // test:plank three.
        EXPECT_EQ(std::count_if(uses->begin(), uses->end(),
                                [](const GuideRecipe* r) { return r->output == "test:log"; }),
                  1)
            << plank;
    }
    // The log's own usages: the planks recipe, then its fuel record last.
    EXPECT_EQ(outputs(f.dex.usages_of("test:log")),
              (std::vector<std::string>{"normal test:plank 4", "fuel "}));
    EXPECT_EQ(f.dex.fuel_of("test:log")->burntime, 30);
}

// Guards the pairing of recipes with the replacements noted at registration. Three recipes for mud
// are registered and the first is removed, so the notes for the second and third have to stay with
// their own recipes although their positions in the list have moved.
TEST(BuildPass, EachRecipeShowsTheReplacementsItWasRegisteredWith) {
    GuideFixture f;
    f.define("test:bucket", "Bucket");
    f.define("test:water", "Water bucket");
    f.define("test:mud", "Mud");
    f.define("test:dirt", "Dirt");
    {
        PackageScope scope(f.g.server().registry());
        f.craft.register_shapeless("test:mud", {"test:dirt", "test:dirt"});
        f.craft.register_shapeless("test:mud", {"test:dirt", "test:water"},
                                   {{"test:water", "test:bucket"}});
        f.craft.register_shapeless("test:mud", {"test:dirt", "test:dirt", "test:dirt"});
        // Removing the oldest shifted recipe-number notes onto the wrong recipe.
        f.craft.clear_craft_by_recipe(CraftKind::Shapeless, {{"test:dirt", "test:dirt"}});
        // Fuel records carry replacements as well, and they are read back through fuel_of()
        // instead of the recipe list.
        f.craft.register_fuel("test:water", 5, {{"test:water", "test:bucket"}});
    }
    f.build();
    const RecipeList* mud = f.dex.recipes_of("test:mud");
    ASSERT_TRUE(mud);
    // Two of the three registered recipes remain. The size is asserted so that the indexing below
    // can't run past the end.
    ASSERT_EQ(mud->size(), 2u);
    // With replacements the list reads oldest first.
    EXPECT_EQ((*mud)[0]->items, (std::vector<std::string>{"test:dirt", "test:water"}));
    EXPECT_EQ((*mud)[0]->replacements.size(), 1u);
    EXPECT_TRUE((*mud)[1]->replacements.empty());
    EXPECT_EQ(f.dex.fuel_of("test:water")->replacements,
              (std::vector<std::pair<std::string, std::string>>{{"test:water", "test:bucket"}}));
    // The count is still 3 although the list holds 2: it follows registrations and does not go
    // down when a recipe is cleared.
    EXPECT_EQ(f.dex.recipe_count("test:mud"), 3);
}

// The counterpart of the mud test: no recipe of the stick has replacements, so the one registered
// last, from a log, comes before the "test:stick 4" of the standard set.
TEST(BuildPass, RecipesWithoutReplacementsReadNewestFirst) {
    GuideFixture f;
    f.define_wood_set();
    {
        PackageScope scope(f.g.server().registry());
        f.craft.register_shapeless("test:stick", {"test:log"});
    }
    f.build();
    EXPECT_EQ(outputs(f.dex.recipes_of("test:stick")),
              (std::vector<std::string>{"normal test:stick", "normal test:stick 4"}));
}

TEST(BuildPass, DiggingRecipesFromEveryFormOfDropRule) {
    GuideFixture f;
    f.define("test:gem", "Gem");
    f.define("test:pick", "Pick");
    f.define("test:axe", "Axe");
    struct Case {
        const char* node;
        DropSpec drop;
        std::vector<std::string> want;  // recipes of the dropped items: type, output, rarity
    };
    // Builds a drop table from its entries. The maximum stays at -1 unless a case passes one,
    // which only test:capped does.
    auto table = [](std::vector<DropEntry> entries, int max = -1) {
        DropSpec d;
        d.kind = DropSpec::Kind::Table;
        d.items = std::move(entries);
        d.max_items = max;
        return d;
    };
    // Each wanted string is type, output and rarity. A certain drop is "digging" with rarity 0,
    // and a rarity of 1 counts as certain, so test:sure gives "digging test:gem 1 0". A higher
    // rarity is kept and changes the type: 20 gives "digging_chance test:gem 1 20". Table entries
    // written without a count come out with an explicit 1. In test:capped the gem uses up the
    // maximum of 1, the pick is dropped, and the axe stays because it has a rarity of 3.
    const Case cases[] = {
        {"test:ore", DropSpec::item("test:gem 2"), {"digging test:gem 2 0"}},
        // The string form skips the block itself whatever the count; the table form keeps 2.
        {"test:self_string", DropSpec::item("test:self_string 2"), {}},
        {"test:self_table", table({{{"test:self_table 2"}}}), {"digging test:self_table 2 0"}},
        {"test:self_one", table({{{"test:self_one"}}}), {}},
        {"test:leafy",
         table({{{"test:gem"}, 20}, {{"test:leafy"}}}),
         {"digging_chance test:gem 1 20"}},
        {"test:sure", table({{{"test:gem"}, 1}}), {"digging test:gem 1 0"}},
        // Past the maximum only entries with a rarity count.
        {"test:capped",
         table({{{"test:gem"}}, {{"test:pick"}}, {{"test:axe"}, 3}}, 1),
         {"digging test:gem 1 0", "digging_chance test:axe 1 3"}},
    };
    for (const Case& c : cases) {
        // Each case gets a game of its own. Several blocks drop test:gem, and in a shared game
        // their recipes would all turn up in the same list.
        GuideFixture g;
        g.define("test:gem", "Gem");
        g.define("test:pick", "Pick");
        g.define("test:axe", "Axe");
        NodeDef n;
        n.name = c.node;
        n.description = "Block";
        n.drop = c.drop;
        g.g.define_node(n);
        g.build();
        std::vector<std::string> got;
        // The block itself is looked up too, since the self-dropping cases differ only in whether
        // it has a recipe. Items without recipes give a null list and are skipped.
        for (const std::string& out : {std::string("test:gem"), std::string("test:pick"),
                                       std::string("test:axe"), std::string(c.node)})
            if (const RecipeList* l = g.dex.recipes_of(out))
                for (const GuideRecipe* r : *l) {
                    EXPECT_TRUE(r->custom);
                    // A digging recipe has a single ingredient, the block that is dug.
                    EXPECT_EQ(r->items, std::vector<std::string>{c.node});
                    got.push_back(r->type + " " + r->output + " " + std::to_string(r->rarity));
                }
        // Recipes are gathered item by item, not in the order of the drop table, so both sides are
        // sorted and only the contents are compared.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.node;
    }
}

TEST(BuildPass, DiggingRecipeKeepsItsTools) {
    GuideFixture f;
    f.define("test:gem", "Gem");
    NodeDef n;
    n.name = "test:ore";
    n.description = "Ore";
    n.drop.kind = DropSpec::Kind::Table;
    // The entry lists its items, its rarity and its tools. Neither tool is defined in this game,
    // so the test also shows that the names reach the recipe without having to match an item.
    n.drop.items = {{{"test:gem"}, 1, {"test:pick", "test:axe"}}};
    f.g.define_node(n);
    f.build();
    ASSERT_TRUE(f.dex.recipes_of("test:gem"));
    EXPECT_EQ(f.dex.recipes_of("test:gem")->front()->tools,
              (std::vector<std::string>{"test:pick", "test:axe"}));
    // The ore's one usage is its digging recipe.
    EXPECT_EQ(outputs(f.dex.usages_of("test:ore")), std::vector<std::string>{"digging test:gem 1"});
}

// Without an alias test:hidden stays out of the list because of its group. An alias pointing to it
// brings it in, and a second alias to the same target must add neither another entry nor another
// copy of its recipe.
TEST(BuildPass, AnAliasAddsItsTargetOnceAndNoEqualRecipeTwice) {
    GuideFixture f;
    f.define_wood_set();
    {
        PackageScope scope(f.g.server().registry());
        f.g.server().registry().register_alias("test:old_hidden", "test:hidden");
        f.g.server().registry().register_alias("test:older_hidden", "test:hidden");
    }
    f.build();
    const auto& items = f.dex.init_items();
    EXPECT_EQ(std::count(items.begin(), items.end(), "test:hidden"), 1);
    EXPECT_EQ(f.dex.recipes_of("test:hidden")->size(), 1u);
}

TEST(BuildPass, WithTheBaseGame) {
    // No build() is needed here: the default package is loaded with the guide, so the build pass
    // at load already finds items to list.
    TestGame g(guide_options(true));
    Recipedex& dex = g.game().get<Recipedex>();
    // The coal lump keeps its crafting recipe and then lists the ore's digging recipe.
    const RecipeList* coal = dex.recipes_of("default:coal_lump");
    ASSERT_TRUE(coal);
    // With fewer than two recipes, front() and back() would be the same one and the checks on the
    // order would mean nothing.
    ASSERT_GE(coal->size(), 2u);
    EXPECT_EQ(coal->front()->type, "normal");
    EXPECT_EQ(coal->back()->type, "digging");
    EXPECT_EQ(coal->back()->items, std::vector<std::string>{"default:stone_with_coal"});
    // The base package's tool repair: -0.02 additional wear.
    EXPECT_EQ(dex.toolrepair(), 2);
    EXPECT_TRUE(dex.shows_repair("default:pick_wood"));
    EXPECT_FALSE(dex.shows_repair("default:stick"));
    // Whole-registry invariants: every listed item is shown and has something to show.
    const Registry& reg = g.server().registry();
    // An empty list would let the sort check and the loop below pass without testing anything.
    ASSERT_FALSE(dex.init_items().empty());
    EXPECT_TRUE(std::is_sorted(dex.init_items().begin(), dex.init_items().end()));
    for (const std::string& name : dex.init_items()) {
        EXPECT_TRUE(dex.recipes_of(name) || dex.usages_of(name)) << name;
        // Names found among the aliases are exempt, because an alias can list an item that
        // is_shown() would turn down.
        if (!reg.aliases().count(name)) {
            EXPECT_TRUE(dex.is_shown(reg.find_item(name))) << name;
        }
    }
    EXPECT_EQ(dex.groups_to_item("wood"), "default:wood");
    // A group for which no item is found gives an empty string, so callers have to check for that
    // before using the result as an item name.
    EXPECT_EQ(dex.groups_to_item("mesecon_conductor_craftable"), "");
}

// build() is not called, so these lookups have to work from the item definitions and not from the
// lists of the build pass.
TEST(GroupsToItems, StereotypeFirstThenTheFirstShownMember) {
    GuideFixture f;
    f.define_wood_set();
    // This stereotype wins over test:plank, which would otherwise come first. The one for "tree"
    // names an item that doesn't exist, so the lookup falls back to test:log.
    f.dex.group_stereotypes["wood"] = "test:plank2";
    f.dex.group_stereotypes["tree"] = "test:absent";
    EXPECT_EQ(f.dex.groups_to_item("wood"), "test:plank2");
    EXPECT_EQ(f.dex.groups_to_item("tree"), "test:log");
    // Groups joined by a comma must all be on the same item. The planks have only wood and the log
    // only tree, so nothing matches, and the stereotypes of the single groups are not used.
    EXPECT_EQ(f.dex.groups_to_item("wood,tree"), "");
    // The plural form returns all members and ignores the stereotype: test:plank still comes
    // first.
    EXPECT_EQ(f.dex.groups_to_items("wood"),
              (std::vector<std::string>{"test:plank", "test:plank2"}));
}

// Custom recipes are found as soon as they are registered, without a build pass. Both ways of
// writing one end as a flat list of cells, row by row, with short rows filled up by empty strings.
TEST(CustomRecipes, GridWithKeyAndItemRows) {
    GuideFixture f;
    f.define_wood_set();
    CraftDef grid;
    grid.output = "test:log";
    // The longest row sets the width, here 2. "ab" gives plank and stick, "b" gives stick and one
    // empty cell, so four cells in all.
    grid.grid = {"ab", "b"};
    grid.key = {{"a", "test:plank"}, {"b", "test:stick"}};
    f.dex.register_craft(grid);
    CraftDef rows;
    rows.type = "digging";
    rows.output = "test:log 2";
    // Each string is one row with its cells split at commas, and the space after a comma is
    // dropped. The count in "test:log 2" doesn't matter for filing: the recipe is found under
    // test:log.
    rows.items = {"test:plank, test:stick", "test:stick"};
    f.dex.register_craft(rows);
    const RecipeList* log = f.dex.recipes_of("test:log");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ((*log)[0]->width, 2);
    EXPECT_EQ((*log)[0]->items,
              (std::vector<std::string>{"test:plank", "test:stick", "test:stick", ""}));
    EXPECT_EQ((*log)[1]->width, 2);
    EXPECT_EQ((*log)[1]->items,
              (std::vector<std::string>{"test:plank", "test:stick", "test:stick", ""}));
    EXPECT_TRUE((*log)[1]->custom);
}

// Every call here must return normally after logging its message. The checks after the loop then
// compare the guide's registries with what they hold at the start.
TEST(Registration, BadArgumentsLogTheirErrorAndStoreNothing) {
    GuideFixture f;
    Recipedex& dex = f.dex;
    auto keep_all = [](const RecipeList& l, const ObjectRef&) { return l; };
    CraftDef no_output;
    // Having items makes this definition incomplete but not empty, so it gets "output missing"
    // where a blank CraftDef gets "craft definition missing".
    no_output.items = {"test:a"};
    CraftDef by_address;
    by_address.url = "http://example.invalid/r.json";
    struct Case {
        std::function<void()> call;
        const char* error;
    };
    const Case cases[] = {
        {[&] { dex.register_craft_type("", {}); }, "recipedex.register_craft_type(): name missing"},
        {[&] { dex.add_recipe_filter("", keep_all); },
         "recipedex.add_recipe_filter(): name missing"},
        {[&] { dex.add_recipe_filter("f", {}); },
         "recipedex.add_recipe_filter(): function missing"},
        {[&] { dex.set_recipe_filter("f", {}); },
         "recipedex.set_recipe_filter(): function missing"},
        {[&] { dex.add_search_filter("", [](auto&, auto&) { return true; }); },
         "recipedex.add_search_filter(): name missing"},
        {[&] { dex.add_search_filter("s", {}); },
         "recipedex.add_search_filter(): function missing"},
        {[&] { dex.register_craft(CraftDef{}); },
         "recipedex.register_craft(): craft definition missing"},
        {[&] { dex.register_craft(std::vector<CraftDef>{}); },
         "recipedex.register_craft(): craft definition missing"},
        {[&] { dex.register_craft(no_output); }, "recipedex.register_craft(): output missing"},
        {[&] { dex.register_craft(by_address); },
         "recipedex.register_craft(): Unable to reach http://example.invalid/r.json."},
        {[&] { dex.show("", "test:a"); }, "recipedex.show(): player name missing"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_TRUE(f.g.logged(c.error)) << c.error;
    }
    EXPECT_TRUE(f.g.logged("web access"));
    // Craft types and search filters start with built-in entries, so their unchanged sizes are 2
    // and 1, while the recipe filters start empty.
    EXPECT_EQ(dex.craft_types().size(), 2u);  // digging and digging_chance
    EXPECT_TRUE(dex.get_recipe_filters().empty());
    EXPECT_EQ(dex.get_search_filters().size(), 1u);  // groups
    EXPECT_FALSE(dex.recipes_of("test:a"));
}

TEST(RecipeFilters, SetReplacesEveryEarlierFilterAndTheyRunInTurn) {
    GuideFixture f;
    f.define_wood_set();
    f.build();
    ObjectRef p = f.g.join("ann");
    auto drop_first = [](const RecipeList& l, const ObjectRef&) {
        // The check for an empty list is needed because begin() + 1 would otherwise lie past the
        // end.
        return l.empty() ? l : RecipeList(l.begin() + 1, l.end());
    };
    f.dex.add_recipe_filter("a", drop_first);
    f.dex.add_recipe_filter("b", drop_first);
    const RecipeList& log_uses = *f.dex.usages_of("test:log");
    // The log has two usages, the planks recipe and its fuel record. Filter "a" leaves one and
    // "b", working on the result of "a", leaves none. Run separately on the full list, each would
    // leave one.
    EXPECT_TRUE(f.dex.apply_recipe_filters(log_uses, p).empty());
    // Unlike add_recipe_filter(), this call accepts an empty name. The pass-through filter now
    // stands alone, and the two usages coming back show that filtering worked on a copy and left
    // the guide's own list intact.
    f.dex.set_recipe_filter("", [](const RecipeList& l, const ObjectRef&) { return l; });
    EXPECT_EQ(f.dex.get_recipe_filters().size(), 1u);
    EXPECT_EQ(f.dex.apply_recipe_filters(log_uses, p).size(), 2u);
    f.dex.set_recipe_filter("none",
                            [](const RecipeList&, const ObjectRef&) { return RecipeList{}; });
    GuideState* st = f.dex.state("ann");
    // A filter that returns nothing for every item leaves the player with an empty item list and a
    // recipe count of 0.
    EXPECT_TRUE(f.dex.get_filtered_items(p, st).empty());
    EXPECT_EQ(st->known_recipes, 0);
}

}  // namespace
}  // namespace tessera::recipedex
