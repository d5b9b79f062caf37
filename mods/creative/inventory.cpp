// The creative pages: per-player item lists in loose inventories, the shared trash slot, and
// the page with its paging buttons.
#include <algorithm>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/core/log.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/world/detached.h"
#include "engine/world/world.h"
#include "mods/creative/creative.h"
#include "mods/default/default.h"
#include "mods/pockui/pockui.h"

namespace tessera::creative {

namespace {

// How the platform writes coloured text: everything after the sequence in that colour.
std::string colorize(std::string_view colour, std::string_view text) {
    std::string out = "\x1b(c@";
    out += colour;
    out += ')';
    out += text;
    // Ending with a switch to white keeps text appended after the result, such as the slash and
    // page total on the creative page, out of `colour`.
    out += "\x1b(c@#FFFFFF)";
    return out;
}

// Where the item list begins when the player pages back from `start_i`.
size_t page_back(size_t start_i, size_t size) {
    constexpr size_t N = Creative::PAGE_ITEMS;
    // A full page lies before this one, so 64 goes to 32.
    if (start_i >= N) return start_i - N;
    // From the first page the step wraps to the start of the last page: 70 items give 70 - 70 % 32
    // = 64, and 5 items give 0.
    size_t last = size - size % N;
    // An exact multiple would land just past the last item: 64 items give 64, which is pulled back
    // to 32. For 32 or 0 items the size check gives 0 and keeps the unsigned subtraction from
    // wrapping round.
    if (last == size) last = size > N ? size - N : 0;
    return last;
}

}  // namespace

// Only looks, where state_for would make a state. The pointer leads into a std::map entry, so it
// stays valid while other players are added.
const CreativeState* Creative::state_of(std::string_view player_name) const {
    auto it = states_.find(player_name);
    return it == states_.end() ? nullptr : &it->second;
}

CreativeState& Creative::init_creative_inventory(const std::string& player_name) {
    DetachedCallbacks cb;
    cb.allow_move = [](Inventory&, const std::string&, int, const std::string&, int, int,
                       const ObjectRef&) { return 0; };
    cb.allow_put = [](Inventory&, const std::string&, int, const ItemStack&, const ObjectRef&) {
        return 0;
    };
    // An endless source for a player under the creative query, closed to anyone else.
    cb.allow_take = [this](Inventory&, const std::string&, int, const ItemStack&,
                           const ObjectRef& player) {
        // -1 hands the item out and leaves the slot as it was, 0 refuses. The query is asked at
        // each take, so revoking the privilege closes a list that was made earlier.
        return is_enabled_for(player.get_player_name()) ? -1 : 0;
    };
    cb.on_take = [this](Inventory&, const std::string&, int, const ItemStack& stack,
                        const ObjectRef& player) {
        if (!stack.empty())
            server().log().action(player.get_player_name() + " takes " + stack.name() +
                                  " from creative inventory");
    };
    server().world().detached().create(std::string(INVENTORY_PREFIX) + player_name, std::move(cb),
                                       player_name);
    // Assigning over an existing entry resets its size, place and table, so the next
    // update_creative_inventory call fills the new inventory again.
    return states_.insert_or_assign(player_name, CreativeState{}).first->second;
}

// An existing state is returned untouched, which keeps a returning player's place; calling
// init_creative_inventory directly would reset it.
CreativeState& Creative::state_for(const std::string& player_name) {
    auto it = states_.find(player_name);
    return it != states_.end() ? it->second : init_creative_inventory(player_name);
}

// The table's function runs once, at the first request, and its filtered result is kept. What the
// function would return later has no effect on the selection. The returned reference stays valid
// because map entries do not move.
const std::vector<std::string>& Creative::selection(const std::shared_ptr<const ItemTable>& items) {
    auto it = selections_.find(items);
    if (it != selections_.end()) return it->second;
    std::vector<std::string> names;
    // Only the group value 1 hides an item, so one rated 2 is listed. An item with an empty
    // description is left out as well.
    for (const ItemDef* def : items->items())
        if (def->group("not_in_creative_inventory") != 1 && !def->description.empty())
            names.push_back(def->name);
    // std::string compares bytes as unsigned, which is the order the list is shown in.
    std::sort(names.begin(), names.end());
    // std::unique drops only equal neighbours, so it relies on the sort above; a table that yields
    // a name twice still fills one slot.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return selections_.emplace(items, std::move(names)).first->second;
}

void Creative::update_creative_inventory(const std::string& player_name,
                                         const std::shared_ptr<const ItemTable>& items) {
    CreativeState& state = state_for(player_name);
    // Tables are compared by address, so two tables with equal items count as different. The early
    // return also leaves start_i alone, as does the refill below: resetting the place is the job
    // of the page's on_enter.
    if (state.items == items) return;
    state.items = items;
    const std::vector<std::string>& names = selection(items);
    std::vector<ItemStack> stacks;
    stacks.reserve(names.size());
    for (const std::string& n : names) stacks.emplace_back(n, 1);
    DetachedInventory* inv =
        server().world().detached().find(std::string(INVENTORY_PREFIX) + player_name);
    if (inv) inv->inventory().set_list("main", std::move(stacks));
    state.size = names.size();
}

void Creative::register_trash() {
    DetachedCallbacks cb;
    // Returning the full count accepts the whole stack, from any player.
    cb.allow_put = [](Inventory&, const std::string&, int, const ItemStack& stack,
                      const ObjectRef&) { return static_cast<int>(stack.count()); };
    // Accepted whole, then gone.
    cb.on_put = [](Inventory& inv, const std::string& list, int index, const ItemStack&,
                   const ObjectRef&) {
        // The slot must be empty again after each put, because all players share it.
        inv.set_stack(list, static_cast<size_t>(index), ItemStack());
    };
    server()
        .world()
        .detached()
        .create(std::string(TRASH), std::move(cb))
        .inventory()
        .set_size("main", 1);
}

// The page's callbacks capture `this`, so the package object must outlive the registered page. The
// `get` callback also holds the table, which keeps it alive as long as the page.
void Creative::register_tab(const std::string& name, const std::string& title,
                            std::shared_ptr<const ItemTable> items) {
    using pockui::PageContext;
    using pockui::PageDef;
    PageDef page;
    page.title = title;
    page.is_in_nav = [this](const PageDef&, const ObjectRef& player, PageContext&) {
        return is_enabled_for(player.get_player_name());
    };
    page.get = [this, items](const PageDef&, const ObjectRef& player, PageContext& context) {
        const std::string pname = player.get_player_name();
        // Must come before the lookup below: it makes a missing state, and at() throws when there
        // is none.
        update_creative_inventory(pname, items);
        const CreativeState& state = states_.at(pname);
        const size_t pagenum = state.start_i / PAGE_ITEMS + 1;
        // Rounds up, so a partly filled page counts: 70 items give 101 / 32 = 3, and 64 give 95 /
        // 32 = 2.
        const size_t pagemax = (state.size + PAGE_ITEMS - 1) / PAGE_ITEMS;
        const std::string list = escape("detached:" + std::string(INVENTORY_PREFIX) + pname);
        std::string content = "label[6.6,4.45;" + colorize("#FFFF00", std::to_string(pagenum)) +
                              "/" + std::to_string(pagemax) + "]";
        content += default_::frame_style(default_::FORMBG_CREATIVE);
        content += "image[1.1,4.2;0.8,0.8;creative_trash_icon.png]";
        content += default_::frame_slot_colours();
        content += "list[detached:" + std::string(TRASH) + ";main;1,4.1;1,1;]";
        content += "listring[]";
        content += "image_button[5.5,4.1;1,1;btn_page_prev.png;creative_prev;]";
        content += "image_button[7.6,4.1;1,1;btn_page_next.png;creative_next;]";
        content += default_::frame_close_button(10);
        content += "tooltip[quit;" + escape(get_translator("Close")) + "]";
        content += "tooltip[creative_prev;" + escape(get_translator("Previous page")) + "]";
        content += "tooltip[creative_next;" + escape(get_translator("Next page")) + "]";
        content += "listring[current_player;main]";
        content += "listring[" + list + ";main]";
        // The last argument is the index of the first slot shown. Paging therefore changes only
        // this number, while the inventory keeps the whole list.
        content += "list[" + list + ";main;0.5,0.1;8,4;" + std::to_string(state.start_i) + "]";
        content += uidesc_add;
        return pockui_->make_uidesc(player, context, content, true);
    };
    page.on_enter = [this](const PageDef&, const ObjectRef& player, PageContext&) {
        // No state is made here: a first visitor gets one from `get`, with start_i already 0.
        if (auto it = states_.find(player.get_player_name()); it != states_.end())
            it->second.start_i = 0;
    };
    page.on_player_receive_fields = [this](const PageDef&, const ObjectRef& player,
                                           PageContext& context, const Fields& fields) {
        // Closing ends the handling before any sound or paging, even when a paging button arrives
        // in the same fields.
        if (fields.count("quit")) return false;
        const std::string pname = player.get_player_name();
        CreativeState& state = state_for(pname);
        // Heard by the player who clicked, not by everyone on the server.
        SoundParams to_clicker;
        to_clicker.to_player = pname;
        const SimpleSound click{"click"};
        // Played for any field that gets this far; a paging button adds a second click below.
        server().sounds().play(click, to_clicker, true);
        size_t start_i = state.start_i;
        if (fields.count("creative_prev")) {
            server().sounds().play(click, to_clicker, true);
            start_i = page_back(start_i, state.size);
        } else if (fields.count("creative_next")) {
            server().sounds().play(click, to_clicker, true);
            start_i += PAGE_ITEMS;
            // Wraps to the first page: with 64 items, 32 + 32 = 64 is already past the end, and
            // with 70 the step from 64 reaches 96.
            if (start_i >= state.size) start_i = 0;
        }
        state.start_i = start_i;
        // The new start must be stored before this redraw, since the page text is built from the
        // state.
        pockui_->set_player_inventory_uidesc(player, &context);
        return false;
    };
    pockui_->register_page(std::string(PAGE_PREFIX) + name, std::move(page));
}

}  // namespace tessera::creative
