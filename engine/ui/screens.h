#pragma once
// The screens shown to each player and the fields they send back.
//
// A player has at most one shown screen (showing another replaces it) and always an
// inventory screen, which the player opens without asking the server; its screen name is "".
// Submitted fields are taken only for the screen the player was shown and has not closed
// since, or for the inventory screen; they then go to the submission handlers in
// registration order until one reports them handled.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handler_list.h"

namespace tessera {

class EventLog;
class Logger;

// The same alias as engine/content's, so that block callbacks take these fields as they are.
using Fields = std::map<std::string, std::string, std::less<>>;

struct ShownScreen {
    std::string name;
    std::string text;
};

// Replaces each `${key}` of a stored screen description with the escaped value of `key`, so
// that a stored value can never end its arg or add elements. A `${` without its `}` is kept.
std::string substitute_meta(std::string_view desc,
                            const std::function<std::string(std::string_view key)>& get);

class Screens {
public:
    // Limits on one submission, beyond which it is refused before any handler sees it.
    static constexpr size_t MAX_FIELD_BYTES = 64 * 1024;
    static constexpr size_t MAX_FIELDS = 256;

    // true: handled; the next handlers do not see the fields.
    using ReceiveFields = std::function<bool(const std::string& player,
                                             const std::string& screen_name, const Fields& fields)>;

    Screens(EventLog& events, Logger& log) : events_(events), log_(log) {}

    void show(const std::string& player, const std::string& screen_name, std::string text);
    // Closes the player's shown screen when it is `screen_name` ("" : whichever is shown):
    // the handlers get {"quit": "true"} for it and the screen is forgotten. False when no
    // such screen was shown.
    bool close(const std::string& player, std::string_view screen_name = {});
    // The screen the player sees now, or null.
    const ShownScreen* shown(std::string_view player) const;
    // Every shown screen with its player, in player name order.
    std::vector<std::pair<std::string, ShownScreen>> all_shown() const;
    // Grows whenever a screen is shown, closed or forgotten, so that a pass over the shown
    // screens can tell it has nothing new to look at.
    uint64_t changes() const { return changes_; }

    // `page`: the name of the page the text shows, for a framework of inventory pages ("" for
    // a screen that is not one of its pages); the console prints it.
    void set_inventory_screen(const std::string& player, std::string text, std::string page = {});
    // "" when none was set.
    const std::string& inventory_screen(std::string_view player) const;
    const std::string& inventory_page(std::string_view player) const;

    // A submission from the player. True when accepted (and handed to the handlers). Refused
    // for a screen the player was not shown or has closed (logged at info), or when a value
    // (or field name) is over MAX_FIELD_BYTES or there are more than MAX_FIELDS fields (not
    // logged here: `why` says which, for the caller's log). A submission holding "quit"
    // closes the screen once the handlers have seen it.
    bool accept_fields(const std::string& player, const std::string& screen_name,
                       const Fields& fields, std::string* why = nullptr);
    // Hands fields to the handlers without any check; true when one handled them.
    bool dispatch_fields(const std::string& player, const std::string& screen_name,
                         const Fields& fields);

    void register_on_player_receive_fields(ReceiveFields handler) {
        handlers_.add(std::move(handler));
    }

    // The player left: their screens are forgotten (no handler runs).
    void remove_player(std::string_view player);

private:
    struct PlayerScreens {
        uint64_t show_serial = 0;  // counts show() calls
        std::optional<ShownScreen> shown;
        std::string inventory;
        std::string inventory_page;
    };

    EventLog& events_;
    Logger& log_;
    std::map<std::string, PlayerScreens, std::less<>> players_;
    HandlerList<ReceiveFields> handlers_;
    uint64_t changes_ = 0;
};

}  // namespace tessera
