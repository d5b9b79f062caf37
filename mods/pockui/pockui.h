#pragma once
// The `pockui` package: the player's inventory screen as a set of pages with tabs. Packages
// register pages; the framework keeps, per player, which page is open and which tabs were
// shown, rebuilds the inventory screen from the open page, switches pages when a tab is
// chosen and hands every other submission of the inventory screen to the open page.
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/translate.h"
#include "engine/core/value.h"
#include "engine/ui/screens.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class Server;
}  // namespace tessera

namespace tessera::pockui {

// A definition error (a page without a name or screen, a name taken or unknown, a missing home
// page): it stops the load, or the game when it happens later.
class PockuiError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One player's state of the framework.
struct PageContext {
    std::string page;                     // the open page
    std::vector<std::string> nav;         // pages that had a tab when the screen was last built
    std::vector<std::string> nav_titles;  // their titles, same order
    int nav_idx = 1;                      // from 1; 1 when the open page has no tab
    // Fields pages keep for themselves.
    std::map<std::string, Value, std::less<>> extra;
};

struct PageDef;
// Every callback gets the definition itself first.
using PageGet =
    std::function<std::string(const PageDef& self, const ObjectRef& player, PageContext& context)>;
using PageTest =
    std::function<bool(const PageDef& self, const ObjectRef& player, PageContext& context)>;
using PageEvent =
    std::function<void(const PageDef& self, const ObjectRef& player, PageContext& context)>;
// What it returns is what the framework reports for the submission (true: handled).
using PageFields = std::function<bool(const PageDef& self, const ObjectRef& player,
                                      PageContext& context, const Fields& fields)>;

struct PageDef {
    std::string name;  // set by the framework
    std::string title;
    PageGet get;         // required
    PageTest is_in_nav;  // empty: the page always has a tab
    PageEvent on_enter;  // the page becomes the open page through set_page
    PageEvent on_leave;  // another page replaces it through set_page
    PageFields on_player_receive_fields;
};

// The size of a page's screen.
struct ScreenSize {
    double width = 10;
    double height = 9.1;
};


class Pockui : public Package {
public:
    static constexpr std::string_view CRAFTING_PAGE = "pockui:crafting";
    static constexpr std::string_view NAV_FIELD = "pockui_nav_tabs";

    explicit Pockui(Game& game);
    void load() override;


    // The translator of the text domain "pockui".
    Translator get_translator{"pockui"};

    // true: the framework drives the inventory screen. Others read it before asking for a
    // rebuild of a player's inventory screen.
    bool enabled = true;

    // The page a player lands on. Replaceable: a replacement may call the rule it replaced.
    std::function<std::string(const ObjectRef& player)> get_homepage_name;

    // --- pages ------------------------------------------------------------------------------
    // Stores the page under `name` at the end of the tab order. Throws PockuiError for an
    // empty name, a page without `get`, or a name already registered.
    void register_page(const std::string& name, PageDef def);
    // Lets `edit` change the fields of a registered page (its name stays). Throws PockuiError
    // for an empty name, an empty edit or an unknown page.
    void override_page(const std::string& name, const std::function<void(PageDef&)>& edit);
    // null when no page has that name.
    const PageDef* find_page(std::string_view name) const;
    // The pages in registration order (the tab order).
    std::vector<const PageDef*> pages_unordered() const;

    // --- screens ----------------------------------------------------------------------------
    // The tab header for these titles with `current_idx` (from 1) selected; "" for fewer than
    // two titles, so that a lone page shows no tabs.
    std::string get_nav_fs(const ObjectRef& player, const PageContext& context,
                           const std::vector<std::string>& nav, int current_idx) const;
    // size, the tab header of the context, the themed player inventory when show_inv, then
    // `content`.
    std::string make_uidesc(const ObjectRef& player, const PageContext& context,
                            std::string_view content, bool show_inv, ScreenSize size = {}) const;
    // The screen of the player's open page; records the tabs in the context. A context on a
    // page nobody registered is moved to the home page (with a warning); when the home page is
    // the missing one, "" with an error.
    std::string get_uidesc(const ObjectRef& player, PageContext& context);

    // --- per player -------------------------------------------------------------------------
    // Created on the home page when missing.
    PageContext& get_or_create_context(const ObjectRef& player);
    void set_context(const ObjectRef& player, PageContext context);
    // null when the player has none.
    PageContext* find_context(std::string_view player_name);
    // Builds the screen from `context` (the player's own, created when missing, when null)
    // and makes it the player's inventory screen.
    void set_player_inventory_uidesc(const ObjectRef& player, PageContext* context = nullptr);
    // Opens a registered page: the old page's on_leave, the new page's on_enter, then the
    // inventory screen is rebuilt. Throws PockuiError for an unknown page.
    void set_page(const ObjectRef& player, const std::string& pagename);
    // The open page, or the home page when the player has no context.
    std::string get_page(const ObjectRef& player);

private:
    // The inventory screen's submissions; never reports them handled unless the open page
    // handles them itself.
    bool receive_fields(const std::string& player_name, const std::string& screen_name,
                        const Fields& fields);
    void register_crafting_page();

    // A deque, so that a page stays where it is while others are registered.
    std::deque<PageDef> pages_;
    std::map<std::string, PageDef*, std::less<>> by_name_;
    std::map<std::string, PageContext, std::less<>> contexts_;
};

}  // namespace tessera::pockui
