// The guide's screen: recipe grids (shapeless widths, large and too-big recipes), counters,
// paging, bookmarks, and what submitted fields may and may not change.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/objects/object_ref.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "mods/HUD/guide/tests/guide_fixture.h"
#include "mods/pockui/pockui.h"

namespace tessera::recipedex {
namespace {

// Holds one parsed screen. The lookups return pointers into elements, so they hold only as long as
// this object lives and is not assigned a new screen.
struct Drawn {
    std::vector<ScreenElement> elements;
    std::vector<const ScreenElement*> all(std::string_view name) const {
        return find_elements(elements, name);
    }
    // Searches the elements of one kind for a field name and gives the first match, or nullptr
    // when the screen has no such button. Tests use the null result to check that a button is not
    // drawn.
    const ScreenElement* named(std::string_view kind, std::string_view field) const {
        for (const ScreenElement* e : all(kind))
            if (e->arg(3) == field) return e;  // the field name of buttons of both kinds
        return nullptr;
    }
};

// Turns an element's number text into a double; std::stod throws on text that does not start with
// a number, which fails the test.
double num(const std::string& s) {
    return std::stod(s);
}

// Fixture with a built guide, the joined player "ann" and her state. Tests change the state
// directly through st, then either draw from it or submit fields against it.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        f.define_wood_set();
        // Gives test:i0 to test:i11. names() repeats these twelve, so a list of any length holds
        // only registered items.
        for (int i = 0; i < 12; ++i) f.define("test:i" + std::to_string(i), "Item");
        f.build();
        player = f.g.join("ann");
        st = f.dex.state("ann");
    }
    // The screen with one chosen item whose only recipe is `r`.
    Drawn draw_recipe(GuideRecipe r, int count = 1, int rnum = 1) {
        // The pointers from an earlier call die here, so st->recipes has to be refilled from the
        // new copies before anything is drawn.
        recipes.clear();
        for (int i = 0; i < count; ++i) recipes.push_back(r);
        st->query_item = "test:stick";
        st->recipes.clear();
        for (const GuideRecipe& x : recipes) st->recipes.push_back(&x);
        st->rnum = rnum;
        return draw();
    }
    // Builds the description straight from the state and parses it. Nothing is sent to the player
    // this way, so a draw does not add to the screens that submit() counts.
    Drawn draw() { return {parse_screen(f.dex.make_uidesc("ann", *st, false))}; }
    // Cells of the recipes panel (item buttons left of the output, in the panel's rows).
    std::vector<const ScreenElement*> cells(const Drawn& d) {
        std::vector<const ScreenElement*> out;
        for (const ScreenElement* e : d.all("item_image_button")) {
            const double x = num(e->item(0, 0)), y = num(e->item(0, 1));
            // The bounds pick the recipes panel out of all item buttons. rfind('_', 0) can only
            // match at position 0, so names that begin with an underscore are left out and do not
            // count as ingredient cells.
            if (x >= 8 && y > 0.5 && y < 4.8 && e->arg(3).rfind('_', 0) != 0) out.push_back(e);
        }
        return out;
    }
    // Tells whether the fields made the guide send the player a new screen. It compares the number
    // of screens seen before and after and ignores what fields() itself returns.
    bool submit(const Fields& fields) {
        const size_t shown = f.g.seen("ann", "screen").size();
        f.dex.fields(player, *st, fields, false);
        return f.g.seen("ann", "screen").size() > shown;
    }
    std::vector<std::string> names(int n) {
        std::vector<std::string> out;
        // The index wraps at 12, so entry 12 is test:i0 again and a list of 91 contains repeated
        // names.
        for (int i = 0; i < n; ++i) out.push_back("test:i" + std::to_string(i % 12));
        return out;
    }

    GuideFixture f;
    ObjectRef player;
    // Points at the state that the guide keeps for "ann", so a change made here is what the next
    // draw or submit works on.
    GuideState* st = nullptr;
    // Owns the recipes that st->recipes points to; they must stay in place for as long as the
    // state is drawn.
    std::deque<GuideRecipe> recipes;
};

// The recipes leave width unset, and the grid has to follow from the number of ingredients alone.
TEST_F(ScreenTest, ShapelessWidthsAndRows) {
    const struct {
        int ingredients, w, h;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {6, 3, 2}, {9, 3, 3}};
    for (const auto& c : cases) {
        GuideRecipe r;
        r.type = "normal";
        r.output = "test:plank";
        r.items.assign(c.ingredients, "test:log");
        const Drawn d = draw_recipe(r);
        const auto cs = cells(d);
        // The whole grid is counted, blank cells too: three ingredients make a 2 by 2 grid and so
        // four buttons, five make 3 by 2 and so six.
        ASSERT_EQ(static_cast<int>(cs.size()), c.w * c.h) << c.ingredients;
        // Starts beyond any cell position so that the first cell replaces it.
        double minx = 99;
        for (const ScreenElement* e : cs) minx = std::min(minx, num(e->item(0, 0)));
        // The grid grows to the left from a fixed right edge: with width 3 the leftmost cell
        // starts three units left of xoffset, with width 1 only one unit.
        EXPECT_DOUBLE_EQ(minx, Recipedex::OWN_LAYOUT.xoffset - c.w) << c.ingredients;
        // The shapeless icon beside the output.
        const auto images = d.all("image");
        EXPECT_TRUE(std::any_of(images.begin(), images.end(), [](const ScreenElement* e) {
            return e->arg(2).rfind("recipedex_shapeless.png", 0) == 0;
        }));
    }
}

// Sixteen items at width 4 make a 4 by 4 grid, which is still drawn but with smaller cells; a
// width of 11 is replaced by a message.
TEST_F(ScreenTest, LargeRecipesHaveBorderedSmallCellsAndTooBigOnesOnlyALabel) {
    GuideRecipe big;
    big.type = "normal";
    big.width = 4;
    big.output = "test:plank";
    big.items.assign(16, "test:log");
    Drawn d = draw_recipe(big);
    const auto cs = cells(d);
    ASSERT_EQ(cs.size(), 16u);
    // The first size component is compared as text, so the way the number is written counts as
    // well.
    EXPECT_EQ(cs[0]->item(1, 0), "0.85");
    const auto styles = d.all("style_type");
    EXPECT_TRUE(std::any_of(styles.begin(), styles.end(), [](const ScreenElement* e) {
        return e->raw == "style_type[item_image_button;border=true]";
    }));
    GuideRecipe wide = big;
    // Eleven items at width 11 fill a single row, hence the 11x1 in the expected label.
    wide.width = 11;
    wide.items.assign(11, "test:log");
    d = draw_recipe(wide);
    EXPECT_TRUE(cells(d).empty());
    const auto labels = d.all("label");
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const ScreenElement* e) {
        return e->arg(1) == "Recipe's too big to be displayed (11x1)";
    }));
}

// The shift is 0.1 for each digit beyond one in both numbers together. Recipe 10 of 100 has five
// digits, three more than the minimum of two, so it moves by 0.3; 1000 of 1000 has eight and moves
// by 0.6.
TEST_F(ScreenTest, CounterShiftsLeftWithItsLength) {
    GuideRecipe r;
    r.type = "normal";
    r.width = 1;
    r.output = "test:plank";
    r.items = {"test:log"};
    const struct {
        int count, rnum;
        double shift;
    } cases[] = {{2, 1, 0}, {10, 10, 0.2}, {100, 10, 0.3}, {1000, 1000, 0.6}};
    for (const auto& c : cases) {
        const Drawn d = draw_recipe(r, c.count, c.rnum);
        const ScreenElement* label = nullptr;
        for (const ScreenElement* e : d.all("label"))
            if (e->arg(1).rfind("Recipe ", 0) == 0) label = e;
        ASSERT_TRUE(label);
        // At 1000 of 1000 the label is expected at 13.1 - 0.6 = 12.5. The tolerance absorbs the
        // rounding of positions that pass through text.
        EXPECT_NEAR(num(label->item(0, 0)), 12.2 + 0.9 - c.shift, 1e-9) << label->arg(1);
        const ScreenElement* prev = nullptr;
        for (const ScreenElement* e : d.all("image_button"))
            if (e->arg(3) == "prev_recipe") prev = e;
        ASSERT_TRUE(prev);
        // The button moves by the same shift as the label and so stays 0.2 to the left of it,
        // however long the counter gets.
        EXPECT_NEAR(num(prev->item(0, 0)), 12.2 + 0.7 - c.shift, 1e-9);
    }
}

// A cooking recipe has a single cell, and its tooltip is found by the item name that the cell's
// button uses as its field.
TEST_F(ScreenTest, CookingCellShowsItsTimeAndTheFurnace) {
    GuideRecipe r;
    r.type = "cooking";
    r.width = 1;
    r.cooktime = 3;
    r.output = "test:plank";
    r.items = {"test:log"};
    const Drawn d = draw_recipe(r);
    ASSERT_EQ(cells(d).size(), 1u);
    const auto tips = d.all("tooltip");
    EXPECT_TRUE(std::any_of(tips.begin(), tips.end(), [](const ScreenElement* e) {
        // Only the words before the value are looked for, because a colour escape stands between
        // them and the number.
        return e->arg(0) == "test:log" && e->arg(1).find("Cooking time: ") != std::string::npos;
    }));
    const auto anim = d.all("animated_image");
    EXPECT_TRUE(std::any_of(anim.begin(), anim.end(), [](const ScreenElement* e) {
        return e->arg(3) == "recipedex_furnace_anim.png";
    }));
}

// In this layout 90 items fill one page and the 91st opens a second. Paging past either end wraps
// round, and the field pagenum acts like a step forward.
TEST_F(ScreenTest, PagesWrapAndOnePageDoesNothing) {
    st->items_raw = st->items = names(91);
    // Drawing works out pagemax from the list, so it has to come before the fields that turn
    // pages.
    draw();
    EXPECT_EQ(st->pagemax, 2);
    const struct {
        const char* field;
        int from, to;
    } cases[] = {{"next_page", 2, 1}, {"prev_page", 1, 2}, {"pagenum", 1, 2}, {"next_page", 1, 2}};
    for (const auto& c : cases) {
        // Each case sets its own start page, so it does not depend on where the case before it
        // ended.
        st->pagenum = c.from;
        EXPECT_TRUE(submit({{c.field, ""}}));
        EXPECT_EQ(st->pagenum, c.to) << c.field;
    }
    st->items_raw = st->items = names(90);
    st->pagenum = 1;
    // Draws again so that pagemax matches the shorter list before the button is tried.
    draw();
    EXPECT_FALSE(submit({{"next_page", ""}}));
    EXPECT_EQ(st->pagenum, 1);
}

TEST_F(ScreenTest, BookmarksUpToSixAndAMarkedItemCanAlwaysBeUnmarked) {
    // A button in the item list is named after its item with "_inv" added; submitting it chooses
    // the item without that ending.
    ASSERT_TRUE(submit({{"test:stick_inv", ""}}));
    ASSERT_EQ(st->query_item, "test:stick");
    // Six bookmarks without the chosen stick: the list is full, so the screen offers fav_no in
    // place of fav.
    st->favs = {"test:i0", "test:i1", "test:i2", "test:i3", "test:i4", "test:i5"};
    Drawn d = draw();
    EXPECT_TRUE(d.named("image_button", "fav_no"));
    EXPECT_FALSE(d.named("image_button", "fav"));
    EXPECT_FALSE(submit({{"fav", ""}}));  // forged: nothing changes
    EXPECT_EQ(st->favs.size(), 6u);
    // Still six bookmarks, but the chosen item is now one of them, so the button has to come back
    // to allow its removal.
    st->favs.back() = "test:stick";
    d = draw();
    EXPECT_TRUE(d.named("image_button", "fav"));
    EXPECT_TRUE(submit({{"fav", ""}}));
    EXPECT_EQ(st->favs.size(), 5u);
    // The same field works as a switch: the first submit took the stick out, and with five left
    // this one adds it again at the end.
    EXPECT_TRUE(submit({{"fav", ""}}));
    EXPECT_EQ(st->favs.back(), "test:stick");
    // Bookmarks are drawn in the panel, the chosen one framed.
    d = draw();
    EXPECT_TRUE(d.named("item_image_button", "test:stick"));
}

// Clients may send any field at any time, so each set is submitted with nothing chosen and must
// give no new screen, no bookmark and no chosen item.
TEST_F(ScreenTest, ForgedOrStaleFieldsChangeNothing) {
    // The last set reports Enter in a field other than the filter, which must not start a search.
    const Fields forged[] = {
        {{"fav", ""}},          // nothing chosen
        {{"next_recipe", ""}},  // nothing chosen
        {{"prev_usage", ""}},
        {{"pagenum", ""}},          // one page
        {{"test:absent_inv", ""}},  // unknown item
        {{"test:hidden_inv", ""}},  // registered but not shown
        {{"fav_no", ""}},
        {{"filter", ""}, {"key_enter_field", "other"}},
    };
    for (const Fields& fields : forged) {
        draw();
        EXPECT_FALSE(submit(fields)) << fields.begin()->first;
        EXPECT_TRUE(st->favs.empty());
        EXPECT_FALSE(st->query_item);
    }
}

TEST_F(ScreenTest, ClickSoundToTheSubmitterButNotOnEnter) {
    // A second player is present so that a sound sent to everyone would be noticed.
    f.g.join("bob");
    // Enter in the filter field searches and shows a new screen but plays no click.
    EXPECT_TRUE(submit({{"filter", "stick"}, {"key_enter_field", "filter"}}));
    EXPECT_TRUE(f.g.seen("ann", "sound").empty());
    EXPECT_EQ(st->items, (std::vector<std::string>{"test:stick"}));
    // The case of the letters makes no difference, so this equals the last search and no new
    // screen is sent. The button press is still heard, which accounts for the one sound expected
    // below.
    EXPECT_FALSE(submit({{"filter", "STICK"}, {"search", ""}}));  // the same search again
    EXPECT_EQ(f.g.seen("ann", "sound").size(), 1u);
    EXPECT_TRUE(f.g.seen("bob", "sound").empty());
}

TEST_F(ScreenTest, TypedTextIsEscapedIntoTheScreen) {
    // The text contains the characters that end an element, part its arguments or escape others.
    // Unescaped, it would break the screen apart.
    ASSERT_TRUE(submit({{"filter", "a];b,c\\"}, {"search", ""}}));
    const std::string desc = f.dex.make_uidesc("ann", *st, false);
    const auto elements = parse_screen(desc);
    for (const ScreenElement& e : elements) EXPECT_FALSE(e.malformed()) << e.raw;
    const ScreenElement* field = find_elements(elements, "field").at(0);
    // Parsing undoes the escaping, so the argument must equal what was typed.
    EXPECT_EQ(field->arg(4), "a];b,c\\");
    EXPECT_TRUE(st->items.empty());
    // The empty list says so.
    EXPECT_NE(desc.find("No item to show"), std::string::npos);
}

// The second argument of join is the client's language. An empty one gets the notice at join,
// while a player joined with the default gets no screen.
TEST(OutdatedClient, APlayerWithoutLanguageIsToldAtJoin) {
    GuideFixture f;
    f.build();
    f.g.join("ann", "");
    f.g.join("bob");
    const ShownScreen* shown = f.g.server().screens().shown("ann");
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->text.find("Your Quarnel client is outdated."), std::string::npos);
    EXPECT_FALSE(f.g.server().screens().shown("bob"));
}

}  // namespace
}  // namespace tessera::recipedex

namespace tessera::recipedex {
namespace {

TEST(PageMode, TheGuideIsAnInventoryPageOfFortyFiveItemsAndClicksFlipThePanel) {
    GuideFixture f(
        std::vector<std::pair<std::string, std::string>>{{"recipedex_pockui_only", "true"}});
    f.define_wood_set();
    // Fifty items are more than one page of 45, so the button count below shows that the page is
    // cut.
    for (int i = 0; i < 50; ++i) f.define("test:i" + std::to_string(i), "Item");
    {
        // The recipes are registered within a package scope that closes before build() runs. Each
        // of them uses a stick, which gives the stick its usages.
        PackageScope scope(f.g.server().registry());
        for (int i = 0; i < 50; ++i)
            f.craft.register_shapeless("test:i" + std::to_string(i), {"test:stick"});
    }
    f.build();
    ASSERT_TRUE(f.dex.page_mode());
    ObjectRef p = f.g.join("ann");
    // The guide has to be the player's current page before the inventory screen is read, since
    // that screen shows the page selected.
    f.g.game().get<pockui::Pockui>().set_page(p, std::string(Recipedex::PAGE));
    GuideState* st = f.dex.state("ann");
    const std::string screen = f.g.server().screens().inventory_screen("ann");
    // Nothing is chosen yet, so the item buttons are just those of the first page.
    EXPECT_EQ(find_elements(parse_screen(screen), "item_image_button").size(), 45u);
    // The stick has a recipe and usages: the first click shows its recipe, the second its
    // usages, another item shows recipes again.
    ASSERT_TRUE(f.dex.fields(p, *st, {{"test:stick_inv", ""}}, true));
    EXPECT_FALSE(st->show_usages);
    f.dex.fields(p, *st, {{"test:stick_inv", ""}}, true);
    EXPECT_TRUE(st->show_usages);
    f.dex.fields(p, *st, {{"test:i3_inv", ""}}, true);
    EXPECT_FALSE(st->show_usages);
    EXPECT_EQ(st->query_item, "test:i3");
    // Only a client that reports a language gets the tab.
    f.g.join("bob", "");
    const pockui::PageDef* page = f.g.game().get<pockui::Pockui>().find_page(Recipedex::PAGE);
    pockui::PageContext ctx;
    // Both players are asked about the same page with an empty context, so the answers can differ
    // only by player.
    EXPECT_TRUE(page->is_in_nav(*page, p, ctx));
    EXPECT_FALSE(page->is_in_nav(*page, f.g.player("bob"), ctx));
}

}  // namespace
}  // namespace tessera::recipedex
