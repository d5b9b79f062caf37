#pragma once
// Chat: lines sent to players (recorded as "chat" events), chat message handlers and chat
// commands with their privilege check.
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handler_list.h"

namespace tessera {

class EventLog;

struct ChatCommand {
    std::string params;  // the parameter text shown in help, e.g. "<name> <privilege>"
    std::string description;
    std::set<std::string, std::less<>> privs;  // every one of them is needed
    // (player name, parameter text) -> (success, text sent back to the player; "" sends none)
    std::function<std::pair<bool, std::string>(const std::string& name, const std::string& param)>
        func;
};

class Chat {
public:
    // true: handled; later handlers and the broadcast do not see the message.
    using MessageHandler = std::function<bool(const std::string& name, const std::string& message)>;
    using PrivQuery = std::function<bool(const std::string& player, const std::string& priv)>;

    explicit Chat(EventLog& events) : events_(events) {}

    void send_player(const std::string& player, std::string_view text);
    void send_all(std::string_view text);

    // The owner answers whether a player holds a privilege; none does until it is installed.
    void set_priv_query(PrivQuery has_priv) { has_priv_ = std::move(has_priv); }

    // A second registration of a name replaces the first.
    void register_chatcommand(const std::string& name, ChatCommand def);
    // Edits a registered command in place; false when there is none of that name.
    bool override_chatcommand(std::string_view name, const std::function<void(ChatCommand&)>& edit);
    bool unregister_chatcommand(std::string_view name);
    const ChatCommand* get_chatcommand(std::string_view name) const;
    std::vector<std::string> chatcommand_names() const;

    // Runs "/name param" for the player and sends them the answer: the command's text, or
    // "Invalid command: /name", or "You don't have permission to run this command (missing
    // privileges: X, Y).". Returns (success, that text).
    std::pair<bool, std::string> execute(const std::string& player, std::string_view line);

    // Messages longer than this (in bytes) are refused with a line to the sender; 0: no limit.
    void set_max_message_size(size_t bytes) { max_message_size_ = bytes; }

    // Handlers run in registration order until one returns true.
    void register_on_chat_message(MessageHandler handler) { handlers_.add(std::move(handler)); }
    // A message typed by a player: a line starting with "/" runs as a command; any other goes
    // to the handlers and, when none handled it, to everyone as "<name> message". One longer
    // than the maximum size goes nowhere: the sender is told.
    void receive(const std::string& player, const std::string& message);

private:
    EventLog& events_;
    PrivQuery has_priv_;
    std::map<std::string, ChatCommand, std::less<>> commands_;
    HandlerList<MessageHandler> handlers_;
    size_t max_message_size_ = 0;
};

}  // namespace tessera
