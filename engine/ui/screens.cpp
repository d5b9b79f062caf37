/*
 * Holds one shown screen and one inventory screen per player, and decides which submitted fields
 * reach the handlers. show() and set_inventory_screen() store text and record an event.
 * accept_fields() checks a submission against that state before dispatch_fields() runs the
 * handlers, while close() calls dispatch_fields() directly with a lone quit field. Handlers may
 * change this same state, so it is settled before a dispatch or looked up again after it.
 */
#include "engine/ui/screens.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/media/events.h"
#include "engine/ui/screen.h"

namespace tessera {

std::string substitute_meta(std::string_view desc,
                            const std::function<std::string(std::string_view key)>& get) {
    // One pass from left to right, so inserted text is not searched again and a value that itself
    // holds `${b}` stays as text. With k = `x;y`, `a[${k}]` becomes `a[x\;y]`.
    std::string out;
    out.reserve(desc.size());
    size_t pos = 0;
    while (pos < desc.size()) {
        size_t open = desc.find("${", pos);
        if (open == std::string_view::npos) break;
        size_t close = desc.find('}', open + 2);
        // pos still stands before the unclosed `${`, so the append after the loop copies it
        // unchanged.
        if (close == std::string_view::npos) break;
        out.append(desc.substr(pos, open - pos));
        out += escape(get(desc.substr(open + 2, close - open - 2)));
        pos = close + 1;
    }
    out.append(desc.substr(pos));
    return out;
}

void Screens::show(const std::string& player, const std::string& screen_name, std::string text) {
    PlayerScreens& p = players_[player];
    // Raised even when the same screen name is shown again; accept_fields() compares this number,
    // since equal names would not reveal a new screen.
    ++p.show_serial;
    ++changes_;
    p.shown = ShownScreen{screen_name, std::move(text)};
    events_.record("screen", player, "show " + player + " " + screen_name);
}

bool Screens::close(const std::string& player, std::string_view screen_name) {
    auto it = players_.find(player);
    if (it == players_.end() || !it->second.shown) return false;
    if (!screen_name.empty() && it->second.shown->name != screen_name) return false;
    std::string name = std::move(it->second.shown->name);
    // Cleared before the handlers run, so a screen that one of them shows in answer to quit is not
    // wiped here. The name was moved out first because the event and the handlers still need it.
    it->second.shown.reset();
    ++changes_;
    events_.record("close", player, player + " " + name);
    dispatch_fields(player, name, Fields{{"quit", "true"}});
    return true;
}

const ShownScreen* Screens::shown(std::string_view player) const {
    auto it = players_.find(player);
    if (it == players_.end() || !it->second.shown) return nullptr;
    return &*it->second.shown;
}

void Screens::set_inventory_screen(const std::string& player, std::string text, std::string page) {
    PlayerScreens& p = players_[player];
    p.inventory = std::move(text);
    p.inventory_page = std::move(page);
    events_.record("screen", player, "inventory " + player);
}

const std::string& Screens::inventory_screen(std::string_view player) const {
    // Gives the returned reference something that outlives the call when the player has no entry.
    static const std::string none;
    auto it = players_.find(player);
    return it == players_.end() ? none : it->second.inventory;
}

const std::string& Screens::inventory_page(std::string_view player) const {
    static const std::string none;
    auto it = players_.find(player);
    return it == players_.end() ? none : it->second.inventory_page;
}

bool Screens::accept_fields(const std::string& player, const std::string& screen_name,
                            const Fields& fields, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // The limits are tested before the screen is looked up, and exactly MAX_FIELDS fields still
    // pass.
    if (fields.size() > MAX_FIELDS)
        return refuse(std::to_string(fields.size()) + " fields, more than " +
                      std::to_string(MAX_FIELDS));
    for (const auto& [key, value] : fields) {
        if (key.size() > MAX_FIELD_BYTES || value.size() > MAX_FIELD_BYTES)
            return refuse("field of " + std::to_string(std::max(key.size(), value.size())) +
                          " bytes, more than " + std::to_string(MAX_FIELD_BYTES));
    }

    bool is_inventory = screen_name.empty();
    auto it = players_.find(player);
    bool is_shown =
        it != players_.end() && it->second.shown && it->second.shown->name == screen_name;
    if (!is_inventory && !is_shown) {
        log_.info("Refused fields from " + player + " for screen \"" + screen_name +
                  "\": it is not shown to them");
        return refuse("screen not shown");
    }

    // Copied out because handlers may change or erase the entry; `it` is not used after the
    // dispatch.
    uint64_t serial = is_shown ? it->second.show_serial : 0;
    dispatch_fields(player, screen_name, fields);
    if (is_shown && fields.count("quit")) {
        // A handler may have shown the player a screen meanwhile; that one stays.
        auto again = players_.find(player);
        // If the serial was 4 and a handler called show(), it is now 5 and the new screen is kept,
        // whatever its name.
        if (again != players_.end() && again->second.show_serial == serial) {
            again->second.shown.reset();
            ++changes_;
        }
    }
    return true;
}

bool Screens::dispatch_fields(const std::string& player, const std::string& screen_name,
                              const Fields& fields) {
    return handlers_.run_until_true(player, screen_name, fields);
}

void Screens::remove_player(std::string_view player) {
    auto it = players_.find(player);
    if (it != players_.end()) players_.erase(it);
    // Counted even when the player had no entry, so a higher count does not prove that a shown
    // screen changed.
    ++changes_;
}

std::vector<std::pair<std::string, ShownScreen>> Screens::all_shown() const {
    std::vector<std::pair<std::string, ShownScreen>> out;
    for (const auto& [name, p] : players_)
        if (p.shown) out.emplace_back(name, *p.shown);
    return out;
}

}  // namespace tessera
