/*
 * Builds the tabbed inventory screen from registered pages and handles what players send back from
 * it. A context per player holds the current page and the tabs last shown. get_uidesc refreshes
 * the tabs, then calls the page's get, which can use make_uidesc to wrap its content; the result
 * is sent as the player's inventory screen. Submitted fields go the other way, through
 * receive_fields, to a page change or to the current page's handler. Contexts last from first use
 * until the player leaves.
 */
#include "mods/pockui/pockui.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/host/game.h"
#include "mods/default/default.h"

namespace tessera::pockui {

namespace {

// Where the themed player inventory sits on a 10 x 9.1 page.
constexpr double STORAGE_X = 1, STORAGE_Y = 5.15;
// Five slots one unit wide run from 2.5 to 7.5, which centres them on the width of 10. The slot
// backgrounds and the hotbar list share this origin, so they move together.
constexpr double HOTBAR_X = 2.5, HOTBAR_Y = 8.15;

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The themed player inventory: a slot background behind each hotbar slot, the hotbar row
// (slots 1 to 5) at the bottom and the storage rows (slots 6 to 29) above it.
std::string themed_inventory() {
    std::string out;
    for (int i = 0; i < 5; ++i)
        out += "image[" + screen_xy(HOTBAR_X + i, HOTBAR_Y) + ";1,1;gui_hb_bg.png]";
    return out + default_::player_main_rows(STORAGE_X, STORAGE_Y, HOTBAR_X, HOTBAR_Y);
}

// A tab number as the client sends it: a whole number with optional blanks around it; 0
// for anything else.
size_t parse_tab(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading blanks itself; the loop below accepts trailing spaces and tabs. Text
    // without a number leaves end at begin.
    double v = std::strtod(begin, &end);
    if (end == begin) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    // The range is checked before the cast, which would be undefined for a value too large for
    // size_t. So " 2 " gives 2, while "2.5", "2x", "0" and "inf" give 0.
    if (*end != '\0' || !std::isfinite(v) || v < 1 || v != std::floor(v) || v > 1e9) return 0;
    return static_cast<size_t>(v);
}

}  // namespace

Pockui::Pockui(Game& game) : Package(game) {
    // The default home page is the one load registers. The player is passed in, so a different
    // function can choose a home page per player.
    get_homepage_name = [](const ObjectRef&) { return std::string(CRAFTING_PAGE); };
}


// --- pages -------------------------------------------------------------------------------------

void Pockui::register_page(const std::string& name, PageDef def) {
    if (name.empty()) throw PockuiError("Invalid pockui page. Requires a name");
    if (!def.get) throw PockuiError("Invalid pockui page. Def requires a get function.");
    if (by_name_.count(name))
        throw PockuiError("Attempt to register already registered pockui page " + in_quotes(name));
    def.name = name;
    // by_name_ keeps the address of the stored page, so pages_ must not move its elements when it
    // grows. The order of registration is also the order of the tabs.
    pages_.push_back(std::move(def));
    by_name_[name] = &pages_.back();
}

void Pockui::override_page(const std::string& name, const std::function<void(PageDef&)>& edit) {
    if (name.empty()) throw PockuiError("Invalid pockui page override. Requires a name");
    if (!edit) throw PockuiError("Invalid pockui page override. Requires a def[inition] table");
    auto it = by_name_.find(name);
    if (it == by_name_.end())
        throw PockuiError("Attempt to override pockui page " + in_quotes(name) +
                          " which does not exist.");
    // Edits the stored page in place, so pointers handed out earlier see the change. The edit must
    // leave get set, because get_uidesc calls it without a check.
    edit(*it->second);
    it->second->name = name;  // the page stays filed under its name
}

const PageDef* Pockui::find_page(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

std::vector<const PageDef*> Pockui::pages_unordered() const {
    std::vector<const PageDef*> out;
    out.reserve(pages_.size());
    for (const PageDef& p : pages_) out.push_back(&p);
    return out;
}

// --- screens -----------------------------------------------------------------------------------

std::string Pockui::get_nav_fs(const ObjectRef&, const PageContext&,
                               const std::vector<std::string>& nav, int current_idx) const {
    // A single tab leaves nothing to switch to, so no header is drawn.
    if (nav.size() < 2) return {};
    std::string captions;
    for (size_t i = 0; i < nav.size(); ++i) {
        if (i > 0) captions += ',';
        // Titles are escaped one by one and the separating commas are added outside, so a comma in
        // a title isn't taken for a separator.
        captions += escape(nav[i]);
    }
    return "tabheader[0,0;" + std::string(NAV_FIELD) + ";" + captions + ";" +
           std::to_string(current_idx) + ";true;false]";
}

std::string Pockui::make_uidesc(const ObjectRef& player, const PageContext& context,
                                std::string_view content, bool show_inv, ScreenSize size) const {
    std::string out = "size[" + screen_xy(size.width, size.height) + "]";
    // The tabs come from the context, so get_uidesc must have refreshed it before a page's get
    // calls this.
    out += get_nav_fs(player, context, context.nav_titles, context.nav_idx);
    if (show_inv) out += themed_inventory();
    out += content;
    return out;
}

std::string Pockui::get_uidesc(const ObjectRef& player, PageContext& context) {
    // Two rounds at most: a missing page moves the context to the home page, which exists.
    for (;;) {
        std::vector<std::string> nav, nav_titles;
        // Counts from 1, as the tab header does. It stays 1 when the current page isn't among the
        // tabs.
        int nav_idx = 1;
        for (PageDef& pdef : pages_) {
            if (pdef.is_in_nav && !pdef.is_in_nav(pdef, player, context)) continue;
            nav.push_back(pdef.name);
            nav_titles.push_back(pdef.title);
            if (pdef.name == context.page) nav_idx = static_cast<int>(nav.size());
        }
        // Stored before the page is drawn, because make_uidesc reads the titles, and kept
        // afterwards, because receive_fields turns a tab number back into a name with nav. The two
        // lists must stay parallel.
        context.nav = std::move(nav);
        context.nav_titles = std::move(nav_titles);
        context.nav_idx = nav_idx;

        auto it = by_name_.find(context.page);
        // A registered "404" page stands in for a missing one, and the context then keeps the
        // missing name. The switch to the home page below happens when there is no such page
        // either.
        if (it == by_name_.end()) it = by_name_.find("404");
        if (it != by_name_.end()) return it->second->get(*it->second, player, context);

        const std::string home = get_homepage_name(player);
        if (context.page == home) {
            server().log().error("[pockui] Couldn't find " + in_quotes(home) +
                                 ", which is also the old page");
            return {};
        }
        const std::string missing = context.page;
        context.page = home;
        if (!by_name_.count(home)) throw PockuiError("[pockui] Invalid homepage");
        server().log().warning("[pockui] Couldn't find " + in_quotes(missing) +
                               " so switching to homepage");
    }
}

// --- per player --------------------------------------------------------------------------------

PageContext& Pockui::get_or_create_context(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    auto it = contexts_.find(name);
    if (it != contexts_.end()) return it->second;
    PageContext context;
    // The home page is asked for once, when the context is created; a later change of home leaves
    // existing contexts where they are.
    context.page = get_homepage_name(player);
    return contexts_.insert_or_assign(name, std::move(context)).first->second;
}

void Pockui::set_context(const ObjectRef& player, PageContext context) {
    contexts_.insert_or_assign(player.get_player_name(), std::move(context));
}

PageContext* Pockui::find_context(std::string_view player_name) {
    auto it = contexts_.find(player_name);
    return it == contexts_.end() ? nullptr : &it->second;
}

void Pockui::set_player_inventory_uidesc(const ObjectRef& player, PageContext* context) {
    PageContext& ctx = context ? *context : get_or_create_context(player);
    // Built in its own statement because get_uidesc may move ctx to the home page, and ctx.page
    // must be read after that.
    std::string desc = get_uidesc(player, ctx);
    server().screens().set_inventory_screen(player.get_player_name(), std::move(desc), ctx.page);
}

void Pockui::set_page(const ObjectRef& player, const std::string& pagename) {
    PageDef* next = nullptr;
    if (auto it = by_name_.find(pagename); it != by_name_.end()) next = it->second;
    // Thrown before any hook runs or the context changes, so a wrong name leaves the player's page
    // as it was.
    if (!next) throw PockuiError("[pockui] set_page: unknown page " + in_quotes(pagename));
    PageContext& context = get_or_create_context(player);
    // on_leave runs while the context still names the old page, and on_enter once it names the new
    // one. Both also run when the page is set to itself.
    if (auto it = by_name_.find(context.page); it != by_name_.end() && it->second->on_leave)
        it->second->on_leave(*it->second, player, context);
    context.page = pagename;
    if (next->on_enter) next->on_enter(*next, player, context);
    set_player_inventory_uidesc(player, &context);
}

std::string Pockui::get_page(const ObjectRef& player) {
    if (const PageContext* c = find_context(player.get_player_name())) return c->page;
    return get_homepage_name(player);
}

bool Pockui::receive_fields(const std::string& player_name, const std::string& screen_name,
                            const Fields& fields) {
    if (!screen_name.empty() || !enabled) return false;
    ObjectRef player = server().players().get(player_name);
    if (!player.is_valid()) return false;
    PageContext* context = find_context(player_name);
    if (!context) {
        // Without a context there is no page to give the fields to, so they are dropped and a
        // fresh screen is sent.
        set_player_inventory_uidesc(player);
        return false;
    }
    if (auto tab = fields.find(NAV_FIELD); tab != fields.end() && !context->nav.empty()) {
        const size_t id = parse_tab(tab->second);
        if (id > 0 && id <= context->nav.size()) {
            // Copied, not referenced: set_page redraws the screen, which replaces context->nav
            // while the name is still in use. Tab 2 is nav[1].
            const std::string page = context->nav[id - 1];
            // The stored tab list may name a page that isn't registered, for which set_page would
            // throw.
            if (by_name_.count(page)) set_page(player, page);
        }
        return false;
    }
    auto it = by_name_.find(context->page);
    if (it == by_name_.end() || !it->second->on_player_receive_fields) return false;
    return it->second->on_player_receive_fields(*it->second, player, *context, fields);
}

// --- loading -----------------------------------------------------------------------------------

void Pockui::register_crafting_page() {
    PageDef page;
    page.title = get_translator("Craft");
    page.get = [this](const PageDef&, const ObjectRef& player, PageContext& context) {
        // Built at the first drawing and shared by all players, so it must hold nothing that
        // depends on the player; make_uidesc adds that part each time.
        static const std::string content = default_::frame_style(default_::FORMBG_CRAFTING) +
                                           "list[current_player;craft;2,1;3,3;]"
                                           "list[current_player;craftpreview;6,2;1,1;]"
                                           "image[5,2;1,1;pockui_crafting_arrow.png]"
                                           "listring[current_player;main]"
                                           "listring[current_player;craft]" +
                                           default_::frame_close_button(10);
        return make_uidesc(player, context, content, true);
    };
    register_page(std::string(CRAFTING_PAGE), std::move(page));
}

void Pockui::load() {
    Server& s = server();
    // Comes before the join hook, since the default home page must exist when the first screen is
    // drawn.
    register_crafting_page();

    s.callbacks().register_on_joinplayer([this](const ObjectRef& player, std::optional<int64_t>) {
        if (enabled) set_player_inventory_uidesc(player);
    });
    // A returning player therefore starts on the home page again.
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { contexts_.erase(player.get_player_name()); });
    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen, const Fields& fields) {
            return receive_fields(player, screen, fields);
        });
}

}  // namespace tessera::pockui
