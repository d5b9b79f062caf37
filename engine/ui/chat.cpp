/*
 * Turns a line typed by a player into either a command run or a chat line, and records the
 * outgoing text as "chat" events. receive() is the entry for raw messages: it applies the size
 * limit, hands lines starting with '/' to execute(), and broadcasts the rest unless the handlers
 * stop it. execute() looks the name up in commands_, the table that the register, override and
 * unregister methods change, so a change takes effect from the next lookup.
 */
#include "engine/ui/chat.h"

#include "engine/media/events.h"

namespace tessera {

void Chat::send_player(const std::string& player, std::string_view text) {
    events_.record("chat", player, player + " " + std::string(text));
}

void Chat::send_all(std::string_view text) {
    events_.record("chat", "", "* " + std::string(text));
}

void Chat::register_chatcommand(const std::string& name, ChatCommand def) {
    // A command already registered under this name is replaced.
    commands_[name] = std::move(def);
}

bool Chat::override_chatcommand(std::string_view name,
                                const std::function<void(ChatCommand&)>& edit) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    // The edit works on the stored entry itself, so it must not unregister this command while it
    // holds the reference.
    edit(it->second);
    return true;
}

bool Chat::unregister_chatcommand(std::string_view name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    commands_.erase(it);
    return true;
}

const ChatCommand* Chat::get_chatcommand(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> Chat::chatcommand_names() const {
    std::vector<std::string> out;
    out.reserve(commands_.size());
    for (const auto& kv : commands_) out.push_back(kv.first);
    return out;
}

std::pair<bool, std::string> Chat::execute(const std::string& player, std::string_view line) {
    if (!line.empty() && line.front() == '/') line.remove_prefix(1);
    // Without a space, find gives npos and substr takes the whole line as the name. "/give  bob 5"
    // yields name "give" and param "bob 5": spaces before the parameter are dropped, later ones
    // stay.
    size_t space = line.find(' ');
    std::string name(line.substr(0, space));
    std::string param;
    if (space != std::string_view::npos) {
        size_t start = line.find_first_not_of(' ', space);
        if (start != std::string_view::npos) param = std::string(line.substr(start));
    }

    auto answer = [&](bool ok, std::string text) {
        if (!text.empty()) send_player(player, text);
        return std::pair<bool, std::string>{ok, std::move(text)};
    };

    auto it = commands_.find(name);
    if (it == commands_.end()) return answer(false, "Invalid command: /" + name);

    std::string missing;
    for (const std::string& priv : it->second.privs) {
        // With has_priv_ unset, each listed privilege counts as missing, so only commands that
        // list none can run.
        if (has_priv_ && has_priv_(player, priv)) continue;
        if (!missing.empty()) missing += ", ";
        missing += priv;
    }
    if (!missing.empty())
        return answer(false, "You don't have permission to run this command (missing privileges: " +
                                 missing + ").");

    // A copy: the command may unregister or replace itself while it runs.
    auto func = it->second.func;
    if (!func) return answer(false, "");
    auto [ok, text] = func(player, param);
    return answer(ok, std::move(text));
}

void Chat::receive(const std::string& player, const std::string& message) {
    // Counts bytes, not characters; 0 turns the limit off. Being first, the check covers commands
    // too.
    if (max_message_size_ > 0 && message.size() > max_message_size_) {
        send_player(player, "Your message (" + std::to_string(message.size()) +
                                " bytes) is longer than the " + std::to_string(max_message_size_) +
                                " bytes a chat message may have; it was not sent.");
        return;
    }
    if (!message.empty() && message.front() == '/') {
        execute(player, message);
        return;
    }
    // A true result means the message is not broadcast.
    if (handlers_.run_until_true(player, message)) return;
    send_all("<" + player + "> " + message);
}

}  // namespace tessera
