// The guide's screen: the item grid with its search and paging, the chosen item's panels
// (title, recipes, usages, bookmarks), and the handler of what the screen submits.
#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/HUD/guide/text.h"

namespace tessera::recipedex {

namespace {

constexpr std::string_view SELECTED = "recipedex_selected.png";
constexpr std::string_view PANEL_BG = "recipedex_bg_full.png";
constexpr std::string_view FIRE = "recipedex_fire_anim.png";
constexpr std::string_view FURNACE = "recipedex_furnace_anim.png";
constexpr std::string_view HOVERED_SLOT = "#5A5A5A";

std::string xy(double x, double y) {
    return screen_xy(x, y);
}

// Characters of a UTF-8 text (continuation bytes not counted).
int text_length(std::string_view s) {
    int len = 0;
    // Bytes 128 to 191 are the continuation bytes. An e with an acute accent is the bytes 195 and
    // 169: the first counts, the second does not, so the length is 1.
    for (unsigned char c : s) len += c < 128 || c > 191;
    return len;
}

// Returns hypertext markup that is not yet escaped; callers pass the result through escape before
// putting it into an element.
std::string centred_bold(std::string_view text) {
    return "<global size=20 halign=center><b>" + std::string(text) + "</b></global>";
}

// Everything the drawing of one screen needs at hand.
struct Draw {
    // The references are borrowed from make_uidesc's arguments and constants, so a Draw must not
    // outlive that call; the text in `out` is its own.
    const Recipedex& dex;
    const GuideState& st;
    const Layout& lay;
    bool page;
    std::string out;

    void add(std::string_view element) { out += element; }
    // A player without a language code gets the translation for the empty language. The arguments
    // fill @1, @2 and so on in the template.
    std::string tr(std::string_view tmpl, std::initializer_list<std::string_view> args = {}) const {
        return dex.get_translator.translate_to(st.lang_code.value_or(""), tmpl, args);
    }
};

// The names styled here must match the buttons added later and the keys that fields() tests. The
// "previous" buttons reuse the "next" icon, mirrored by a texture modifier whose bracket is
// escaped so that it is not read as the start of another element.
void draw_style(Draw& d) {
    std::string next = "recipedex_next_icon.png", hover = "recipedex_next_icon_hover.png";
    std::string mirror = "^\\[transformFX";
    d.add(
        "style[filter;border=false]"
        "style_type[label,field;font_size=16]"
        "style_type[image_button;border=false]"
        "style_type[button;border=false;font=bold;font_size=18]"
        "style_type[item_image_button;border=false;bgimg_hovered=recipedex_selected.png;"
        "bgimg_pressed=recipedex_selected.png]"
        "style[search;fgimg=recipedex_search_icon.png;fgimg_hovered="
        "recipedex_search_icon_hover.png]"
        "style[clear;fgimg=recipedex_clear_icon.png;fgimg_hovered="
        "recipedex_clear_icon_hover.png]");
    d.add("style[prev_page,prev_recipe,prev_usage;fgimg=" + next + mirror +
          ";fgimg_hovered=" + hover + mirror + ";fgimg_pressed=" + hover + mirror + "]");
    d.add("style[next_page,next_recipe,next_usage;fgimg=" + next + ";fgimg_hovered=" + hover +
          ";fgimg_pressed=" + hover + "]");
    d.add(
        "background[5,5;1,1;gui_formbg_guide.png;true]"
        "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]"
        "bgcolor[#080808BB;true]"
        "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]");
}

void draw_grid(Draw& d) {
    const int ipp = d.lay.ipp;
    const double cw = d.page ? 0.88 : 0.86;
    // pagenum counts from 1. With 90 items a page, page 2 starts at index 90; a page past the end
    // of the list draws nothing.
    const size_t first = static_cast<size_t>((d.st.pagenum - 1) * ipp);
    for (size_t i = first; i < d.st.items.size() && i < first + ipp; ++i) {
        const std::string& item = d.st.items[i];
        // Taking the column straight from i works because both page sizes, 90 and 45, are
        // multiples of the 9 columns. Index 100 on page 2 of the large layout gives column 1 and,
        // from 100 % 90 = 10, row 1.
        const int c = static_cast<int>(i % 9), r = static_cast<int>((i % ipp) / 9);
        const std::string pos = xy((c + 1.12) * cw - 0.05, (r + 1 - 1.12 / 9) * 0.92 - 0.15);
        if (d.st.query_item == item) d.add("image[" + pos + ";1,1;" + std::string(SELECTED) + "]");
        // The "_inv" suffix keeps this button's name apart from a recipe cell or bookmark for the
        // same item; clicked_item takes it off again.
        d.add("item_image_button[" + pos + ";1,1;" + escape(item) + ";" + escape(item + "_inv") +
              ";]");
    }
}

// The replacement items the recipe leaves for a cell (its item, or its group text).
std::vector<std::string> replaced_in(const GuideRecipe& r, std::string_view cell) {
    // Keeps the order of the replacements and lists an item once even if several of them name it,
    // so that a cell carries one R mark for each distinct item.
    std::vector<std::string> out;
    for (const auto& [from, to] : r.replacements)
        if (from == cell && std::find(out.begin(), out.end(), to) == out.end()) out.push_back(to);
    return out;
}

// `right` is the x of the rightmost grid column, `b` the size of a cell and `s` the panel's
// vertical offset; together they place the arrow just past the grid.
void draw_output(Draw& d, const GuideRecipe& r, double right, double b, double s) {
    const Recipedex& dex = d.dex;
    const double yoff = d.lay.yoffset;
    const double icon_y = d.page ? yoff + 1.55 : yoff - 0.45 + s;
    const std::string icon_pos = xy(right + b + 0.1, icon_y);
    const bool shapeless = !r.custom && r.width == 0 && r.type == "normal";
    // Registered craft types are looked up first, so one registered under the name "cooking" would
    // take precedence over the furnace icon below. A shaped "normal" recipe gets no icon unless a
    // craft type has that name.
    if (auto it = dex.craft_types().find(r.type); it != dex.craft_types().end()) {
        d.add("image[" + icon_pos + ";0.5,0.5;" + escape(it->second.icon) + "]");
        d.add("tooltip[" + icon_pos + ";0.5,0.5;" + escape(it->second.description) + "]");
    } else if (shapeless) {
        d.add("image[" + icon_pos + ";0.5,0.5;recipedex_shapeless.png^\\[resize:16x16]");
        d.add("tooltip[" + icon_pos + ";0.5,0.5;" + escape(d.tr("Shapeless")) + "]");
    } else if (r.type == "cooking") {
        d.add("animated_image[" + icon_pos + ";0.5,0.5;;" + std::string(FURNACE) + ";8;180;1]");
        d.add("tooltip[" + icon_pos + ";0.5,0.5;" + escape(d.tr("Cooking")) + "]");
    }
    const double yo = d.page ? yoff + s + 2 : yoff + s;
    d.add("image[" + xy(right + b, yo + 0.2) + ";0.9,0.7;recipedex_arrow.png]");
    const double xo = right + b + 0.9;
    const std::string pos = xy(xo, yo);
    // A fuel record has an empty output, so a flame takes the place of the result and the function
    // ends before it reads an item name.
    if (r.type == "fuel") {
        d.add("animated_image[" + pos + ";1.1,1.1;;" + std::string(FIRE) + ";8;180;1]");
        return;
    }
    const std::string item = first_word(r.output);
    // On the guide's own screen the underscore keeps the output's button apart from a cell that
    // holds the same item; clicked_item strips it. The tooltip below must use the same name to
    // attach to this button.
    const std::string name = d.page ? item : "_" + item;
    d.add("image[" + pos + ";1.1,1.1;" + std::string(SELECTED) + "]");
    // The button gets the whole stack string while its name has just the item: "default:wood 4" is
    // drawn with the name "_default:wood".
    d.add("item_image_button[" + pos + ";1.1,1.1;" + escape(r.output) + ";" + escape(name) + ";]");
    d.add(dex.tooltip(name, item, d.st, r, true, {}, {}));
    // An output that is itself a fuel gets a second arrow and a flame to its right.
    if (dex.fuel_of(item)) {
        d.add("image[" + xy(xo + 1, d.page ? yoff + 2 + s : yoff + 0.1 + s) +
              ";0.6,0.4;recipedex_arrow.png]");
        d.add("animated_image[" + xy(xo + 1.6, d.page ? yoff + 1.85 + s : yoff + s) + ";0.6,0.6;;" +
              std::string(FIRE) + ";8;180;1]");
    }
}

void draw_recipe(Draw& d, const GuideRecipe& r, double s) {
    const Layout& lay = d.lay;
    // A width of 0 would divide by zero further down, so it becomes 1 here; the shapeless case
    // then picks its own width.
    int w = r.width > 0 ? r.width : 1;
    // Counts up to the last filled cell, so trailing empty cells add no rows while gaps inside the
    // grid keep their place: "a", "", "b", "" gives 3.
    size_t cells = 0;
    for (size_t i = 0; i < r.items.size(); ++i)
        if (!r.items[i].empty()) cells = i + 1;
    if (r.type == "cooking") {
        w = 1;
    } else if (!r.custom && r.width == 0) {
        const int k = static_cast<int>(cells);
        // Picks a compact shape for shapeless recipes: one ingredient takes one column, 2 to 4
        // take two columns, and 5 or more take three.
        w = k >= 2 && k <= 4 ? 2 : std::min(3, std::max(1, k));
    }
    // Rounds up, so a partly filled last row still counts: 7 cells in 3 columns give (7 + 2) / 3 =
    // 3 rows.
    const int h = static_cast<int>((cells + w - 1) / w);
    // A side longer than 10 leaves just the message with the size; neither the grid nor the output
    // is drawn.
    if (w > Recipedex::WH_LIMIT || h > Recipedex::WH_LIMIT) {
        const std::string pos = d.page ? xy(lay.xoffset - 1.5, lay.yoffset + 0.5)
                                       : xy(lay.xoffset - 1.6, lay.yoffset + s);
        d.add("label[" + pos + ";" +
              escape(d.tr("Recipe's too big to be displayed (@1x@2)",
                          {std::to_string(w), std::to_string(h)})) +
              "]");
        return;
    }
    const bool large = w > 3 || h > 3;
    // A large grid shrinks its cells to stay near the space of a 3 by 3 one: 5 columns give 3.0 /
    // 5 + 0.1 = 0.7 instead of 1.1. The height decides when the width is at most 3.
    const double b = large ? (w > 3 ? 3.0 / w + 0.1 : 3.0 / h + 0.1) : Recipedex::ITEM_BTN_SIZE;
    // Cells of a large grid get no slot image behind them, so a button border marks them instead.
    // It is switched off again after the loop, before the output is drawn.
    if (large) d.add("style_type[item_image_button;border=true]");
    double right = 0;
    for (int i = 1; i <= w * h; ++i) {
        // i counts from 1, c from 0 and row from 1. In a grid 3 wide, i = 5 gives c = 4 % 3 = 1
        // and row = 7 / 3 = 2.
        const int c = (i - 1) % w, row = (i + w - 1) / w;
        double x, y;
        if (large) {
            x = lay.xoffset - 3.65 + c * (b - 0.15);
            y = s + (row - 1) * (b - 0.1) + (d.page ? 6 : 0);
        } else {
            // The last column lands on xoffset - 1 whatever the width, which keeps the arrow and
            // output of small grids in one place. Vertically, one row sits at the layout's offset,
            // two rows at -1 and 0 from it, and three at -1, 0 and +1.
            x = lay.xoffset - w + c;
            y = row + lay.yoffset - std::min(2, h) + s + (d.page ? 2 : 0);
        }
        right = std::max(right, x);
        // w * h can exceed the number of items when the last row is not full; the rest are drawn
        // as empty cells.
        std::string text = static_cast<size_t>(i) <= r.items.size() ? r.items[i - 1] : "";
        // A leading colon is dropped before the group test and the replacement lookup, so
        // ":default:stick" is treated as "default:stick".
        if (!text.empty() && text[0] == ':') text.erase(0, 1);
        const std::string cell = first_word(text);
        const bool group = cell.rfind("group:", 0) == 0;
        const std::string groups = group ? cell.substr(6) : "";
        const std::string item = group ? d.dex.groups_to_item(groups) : cell;
        std::string label = group ? "\nG" : "";
        const std::vector<std::string> replaced = replaced_in(r, cell);
        for (size_t k = 0; k < replaced.size(); ++k) {
            if (!label.empty()) label = "\n" + label;
            // The label ends with one line for each mark and starts with as many line breaks as
            // there are marks. A group cell with one replacement goes from "\nG" to "\n\nG" and
            // then to "\n\nG\nR".
            label += "\nR";
        }
        std::string name = item;
        // Only the first group goes into the name: "group:wool" drawn as white wool becomes
        // "group|wool|wool:white", and clicked_item reads the item off the end. The tooltip below
        // still gets the full group list.
        if (group) name = "group|" + groups.substr(0, groups.find(',')) + "|" + item;
        const std::string pos = xy(x, y), size = xy(b, b);
        if (!large) d.add("image[" + pos + ";" + size + ";" + std::string(SELECTED) + "]");
        d.add("item_image_button[" + pos + ";" + size + ";" + escape(item) + ";" + escape(name) +
              ";" + escape(label) + "]");
        if (!cell.empty()) d.add(d.dex.tooltip(name, item, d.st, r, false, groups, replaced));
    }
    if (large) d.add("style_type[item_image_button;border=false]");
    draw_output(d, r, right, large ? b : Recipedex::ITEM_BTN_SIZE, s);
}

// The list must not be empty, since the index below is clamped between 1 and its size; draw_panels
// checks this before both of its calls.
void draw_list(Draw& d, const RecipeList& list, bool usages, double s) {
    const Layout& lay = d.lay;
    const int num = usages ? d.st.unum : d.st.rnum;
    const std::string count = std::to_string(list.size());
    const std::string counter = usages ? d.tr("Usage @1 of @2", {std::to_string(num), count})
                                       : d.tr("Recipe @1 of @2", {std::to_string(num), count});
    const int len = text_length(counter);
    // A counter longer than 13 characters moves left by 0.1 for each extra one, up to 0.9. "Recipe
    // 1 of 2" has 13 and stays put, "Recipe 1 of 12" has 14 and moves by 0.1.
    const double shift = len <= 13 ? 0 : std::min(0.9, 0.1 * (len - 13));
    const std::string at = d.page ? xy(lay.xoffset + 0.68 - shift, lay.yoffset + 3.2)
                                  : xy(lay.xoffset + 0.9 - shift, lay.yoffset + 1.3 + s);
    d.add("label[" + at + ";" + escape(counter) + "]");
    if (list.size() > 1) {
        const double xa = d.page ? lay.xoffset + 1.4 : lay.xoffset + 0.7;
        const double ya = d.page ? lay.yoffset + 3.6 : lay.yoffset + 2 + s;
        // The button names built from this are the prev_ and next_ keys that fields() tests, and
        // draw_style gives them their arrows.
        const std::string what = usages ? "usage" : "recipe";
        d.add("image_button[" + xy(xa - shift, ya) + ";0.8,0.8;;prev_" + what + ";]");
        d.add("image_button[" + xy(xa + 0.5, ya) + ";0.8,0.8;;next_" + what + ";]");
    }
    const size_t idx = static_cast<size_t>(std::clamp(num, 1, static_cast<int>(list.size())));
    draw_recipe(d, *list[idx - 1], s);
}

void draw_title(Draw& d, const std::string& item, double s) {
    std::string desc = d.dex.description_of(item, d.st.lang_code);
    if (desc.size() > 33) desc = desc.substr(0, 30) + "...";
    // A name of more than 40 bytes keeps its first 37 and gets three dots. The item element below
    // still uses the full name, which it needs to find the picture.
    std::string name = item.size() > 40 ? item.substr(0, 37) + "..." : item;
    d.add("hypertext[" + xy(9.05, s - 0.1) + ";5.85,1.2;item_title;" +
          escape("<item name=" + item +
                 " float=right width=64 height=64 rotate=yes>"
                 "<big><b>" +
                 desc + "</b></big>\n<mono><style color=#7bf>" + name + "</style></mono>") +
          "]");
    const auto& favs = d.st.favs;
    const bool marked = std::find(favs.begin(), favs.end(), item) != favs.end();
    const std::string pos = xy(8.25, s + 0.15);
    // With six bookmarks set, an item that is not among them gets the fav_no button instead.
    // fields() has no branch for that name, and as it holds no colon clicked_item finds no item in
    // it, so a click changes nothing.
    if (static_cast<int>(favs.size()) < Recipedex::MAX_FAVS || marked) {
        const std::string on = "recipedex_fav.png", off = "recipedex_fav_off.png";
        // Hovering or pressing shows the icon of the state that a click would lead to.
        const std::string& other = marked ? off : on;
        d.add("style[fav;fgimg_hovered=" + other + ";fgimg_pressed=" + other + "]");
        d.add("image_button[" + pos + ";0.5,0.45;" + (marked ? on : off) + ";fav;]");
        d.add("tooltip[fav;" + escape(d.tr(marked ? "Unmark this item" : "Mark this item")) + "]");
    } else {
        d.add("style[fav_no;fgimg_hovered=recipedex_no.png;fgimg_pressed=recipedex_no.png]");
        d.add("image_button[" + pos + ";0.5,0.45;recipedex_fav_off.png;fav_no;]");
        d.add("tooltip[fav_no;" +
              escape(d.tr("Cannot mark this item. Limit of bookmarks reached.")) + "]");
    }
}

void draw_bookmarks(Draw& d, double s) {
    d.add("label[" + xy(8.3, s - 0.15) + ";" + escape(d.tr("Bookmarks")) + "]");
    for (size_t k = 1; k <= d.st.favs.size(); ++k) {
        const std::string& fav = d.st.favs[k - 1];
        // k starts at 1, so the bookmarks run from x = 7.35 to 12.35 for the sixth.
        const std::string pos = xy(6.35 + static_cast<double>(k), s + 0.4);
        if (d.st.query_item == fav)
            d.add("image[" + pos + ";1.1,1.1;" + std::string(SELECTED) + "]");
        d.add("item_image_button[" + pos + ";1.1,1.1;" + escape(fav) + ";" + escape(fav) + ";]");
    }
}

// query_item must be set, as it is read without a check; make_uidesc calls this only when an item
// is chosen and at least one of its lists has entries.
void draw_panels(Draw& d) {
    const std::string& item = *d.st.query_item;
    if (d.page) {
        const bool usages = d.st.show_usages;
        // The inventory page has room for one list at a time, and show_usages picks which;
        // clicking the chosen item again switches it in fields().
        const auto& list = usages ? d.st.usages : d.st.recipes;
        if (!list.empty()) draw_list(d, list, usages, 0);
        return;
    }
    struct Panel {
        int kind;  // 0 title, 1 recipes, 2 usages, 3 bookmarks
        double height;
    };
    // Each panel starts 0.1 below the one before it, so the offsets come out as 0, 1.3, 4.9 and
    // 8.5. A change to one height moves the panels after it.
    const Panel panels[] = {{0, 1.2}, {1, 3.5}, {2, 3.5}, {3, 1.91}};
    double s = 0;
    for (const Panel& p : panels) {
        const RecipeList* list = p.kind == 1 ? &d.st.recipes : p.kind == 2 ? &d.st.usages : nullptr;
        if (list && !list->empty()) draw_list(d, *list, p.kind == 2, s);
        d.add("background9[" + xy(8.1, s - 0.2) + ";" + xy(6.6, p.height) + ";" +
              std::string(PANEL_BG) + ";false;10]");
        if (list && list->empty()) {
            d.add("hypertext[" + xy(8.29, d.lay.yoffset + s + 0.3) + ";6.8,1;;" +
                  escape(centred_bold(d.tr(p.kind == 1 ? "No recipes" : "No usages"))) + "]");
        } else if (p.kind == 0) {
            draw_title(d, item, s);
        } else if (p.kind == 3) {
            draw_bookmarks(d, s);
        }
        s += p.height + 0.1;
    }
}

}  // namespace

// Besides building the text this writes st.pagemax, which fields() later uses to wrap the page
// number, so a drawing has to come before paging can work.
std::string Recipedex::make_uidesc(const std::string&, GuideState& st, bool page) const {
    const Layout& lay = page ? PAGE_LAYOUT : OWN_LAYOUT;
    Draw d{*this, st, lay, page, {}};
    d.out.reserve(8192);
    const bool chosen = st.query_item && (!st.recipes.empty() || !st.usages.empty());
    if (!page) {
        d.add("size[" + xy(chosen ? 14.5 : 7.8, lay.lines - 0.3) + "]no_prepend[]bgcolor[#0000]");
        d.add("background9[-0.15,-0.2;8.1,10.4;" + std::string(PANEL_BG) + ";false;10]");
    }
    draw_style(d);
    // The field is refilled from the state so that a redraw keeps the search text. It comes back
    // in lower case, as fields() stores it. Pressing enter leaves the screen open.
    d.add("field[1.35,0.2;2.6,1;filter;;" + escape(st.filter) +
          "]field_close_on_enter[filter;false]");
    d.add("box[1,0;2.5,0.6;" + std::string(HOVERED_SLOT) + "]");
    d.add("image_button[3.6,-0.06;0.85,0.85;;search;]image_button[4.3,-0.06;0.85,0.85;;clear;]");
    if (page) d.add("container[0.2,0]");
    d.add(
        "image_button[6.1,-0.06;0.85,0.85;;prev_page;]image_button[7.85,-0.06;0.85,0.85;;next_page;"
        "]");
    // Rounds up and stays at 1 or more: 90 items at 90 a page give 1, 91 give 2 and an empty list
    // gives 1.
    st.pagemax = std::max(1, static_cast<int>((st.items.size() + lay.ipp - 1) / lay.ipp));
    d.add(
        "button[6.72,-0.06;1.36,0.85;pagenum;" +
        escape(colorize("#ff0", std::to_string(st.pagenum)) + " / " + std::to_string(st.pagemax)) +
        "]");
    if (page) d.add("container_end[]");
    if (st.items.empty()) {
        // The hint to collect items appears when recipe filters are set, items are listed at all
        // and no search is active; an empty result of a search gets the plain message.
        const bool collect = !recipe_filters_.empty() && !init_items_.empty() && st.filter.empty();
        d.add("hypertext[1.17,3;8.29,1;;" +
              escape(centred_bold(
                  d.tr(collect ? "Collect items to reveal more recipes" : "No item to show"))) +
              "]");
    }
    draw_grid(d);
    if (chosen) draw_panels(d);
    // `out` is a member of a local object, which a plain return would copy; the move hands the
    // buffer over instead.
    return std::move(d.out);
}

// Bookmarks, language and the progressive mode's fields survive. A caller that still needs the
// chosen item has to save it first, as show does.
void Recipedex::reset(GuideState& st) const {
    st.filter.clear();
    st.pagenum = st.rnum = st.unum = 1;
    st.query_item.reset();
    st.recipes.clear();
    st.usages.clear();
    st.show_usages = false;
    st.items = st.items_raw;
}

namespace {

// Changes ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through intact.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The item a clicked button names ("" when none does).
std::string clicked_item(const Fields& fields) {
    for (const auto& [name, value] : fields) {
        // Item names contain a colon while the guide's own controls, such as "search" or
        // "next_page", do not. Only field names are examined, so a colon typed into the search
        // text cannot pass for a click.
        if (name.find(':') == std::string::npos) continue;
        std::string item = name;
        if (item.size() > 4 && item.compare(item.size() - 4, 4, "_inv") == 0) {
            item.resize(item.size() - 4);
        } else if (item[0] == '_') {
            item.erase(0, 1);
        } else if (item.rfind("group|", 0) == 0) {
            // Walks back from the end over letters, digits, colons and underscores until the bar
            // stops it: "group|wool|wool:white" yields "wool:white".
            size_t start = item.size();
            while (start > 0) {
                const char c = item[start - 1];
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_')) break;
                --start;
            }
            item = item.substr(start);
        }
        return item;
    }
    return {};
}

void step_wrapping(int& num, int by, size_t count) {
    if (count == 0) return;
    const int n = static_cast<int>(count);
    // Works from 0 and adds n so that a negative remainder wraps as well. With 3 entries, stepping
    // back from 1 gives -1, then 2, then 3; stepping on from 3 gives 0, then 1.
    num = ((num - 1 + by) % n + n) % n + 1;
}

}  // namespace

// Returns true in each case, as callers pass in just the guide's own submissions. Branches that
// change nothing return early and skip the redraw at the end.
bool Recipedex::fields(const ObjectRef& player, GuideState& st, const Fields& f, bool page) {
    // Closing is handled first, so it makes no click sound and does not send the screen again.
    if (f.count("quit")) return true;
    const std::string name = player.get_player_name();
    const bool enter = f.count("key_enter_field") != 0;
    if (!enter) {
        SoundParams to_player;
        to_player.to_player = name;
        to_player.gain = 0.2;
        server().sounds().play({"recipedex_click"}, to_player, true);
    }
    auto has = [&](std::string_view k) { return f.find(k) != f.end(); };
    if (has("clear")) {
        reset(st);
    } else if (has("prev_recipe") || has("next_recipe")) {
        if (st.recipes.empty()) return true;
        step_wrapping(st.rnum, has("prev_recipe") ? -1 : 1, st.recipes.size());
    } else if (has("prev_usage") || has("next_usage")) {
        if (st.usages.empty()) return true;
        step_wrapping(st.unum, has("prev_usage") ? -1 : 1, st.usages.size());
    } else if ((enter && f.at("key_enter_field") == "filter") || has("search")) {
        auto it = f.find("filter");
        const std::string text = it == f.end() ? "" : lower(it->second);
        if (text.empty()) {
            reset(st);
        } else {
            if (text == st.filter) return true;
            st.filter = text;
            // The new result may have fewer pages than the one being viewed, so viewing restarts
            // at the first.
            st.pagenum = 1;
            search(st);
        }
    } else if (has("prev_page") || has("next_page") || has("pagenum")) {
        if (st.pagemax <= 1) return true;
        // Clicking the page number itself steps forward like next_page.
        step_wrapping(st.pagenum, has("prev_page") ? -1 : 1, static_cast<size_t>(st.pagemax));
    } else if (has("fav")) {
        if (!st.query_item) return true;
        auto at = std::find(st.favs.begin(), st.favs.end(), *st.query_item);
        if (at != st.favs.end())
            st.favs.erase(at);
        else if (static_cast<int>(st.favs.size()) < MAX_FAVS)
            st.favs.push_back(*st.query_item);
        else
            return true;
    } else {
        std::string item = clicked_item(f);
        if (item.empty()) return true;
        // Aliases are resolved before the comparison with query_item below, so a click on an old
        // name of the chosen item counts as the same item.
        item = server().registry().resolve(item);
        if (!is_shown(server().registry().find_item(item)) && !recipes_of(item)) return true;
        if (!page && st.query_item == item) return true;
        const bool shown_usages = st.show_usages;
        // On the inventory page a second click on the chosen item flips between recipes and
        // usages, and another item starts with its recipes. On the guide's own screen such a click
        // has already returned above.
        if (page) st.show_usages = st.query_item == item ? !st.show_usages : false;
        auto [recipes, usages] = get_recipes(item, &st, player);
        if (!recipes && !usages) {
            st.show_usages = shown_usages;
            return true;
        }
        // Undoes the flip when there are no usages to switch to: the flag returns to its old value
        // and the recipes stay on view.
        if (st.show_usages && !usages) {
            st.show_usages = shown_usages;
            return true;
        }
        st.query_item = item;
        st.recipes = recipes.value_or(RecipeList{});
        st.usages = usages.value_or(RecipeList{});
        // The new lists may be shorter than the old ones, so both counters start again at the
        // first entry.
        st.rnum = st.unum = 1;
    }
    refresh(player, st);
    return true;
}

}  // namespace tessera::recipedex
