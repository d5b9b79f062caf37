/*
 * Keeps one client for each joined player, in step with the server's joins and leaves, and one
 * list of pending adverts that all of them share. A press travels from submit through the input
 * handlers to advert_request, which adds to that list; report_advert_watched takes the entry off
 * again and then runs the shop action.
 */
#include "client/client.h"

#include <algorithm>

#include "engine/core/setting_table.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"

namespace tessera::client {

Client::Client(ClientPlatform& platform, std::string player)
    : platform_(platform), player_(std::move(player)) {}

bool Client::adverts_available() const {
    return platform_.server().setting_table().get_bool("adverts_available");
}

void Client::advert_request(int pack) {
    if (pack < 0 || pack >= Callbacks::SHOP_PACKS) return;
    platform_.add_request(player_, pack);
}

void Client::show_screen(std::string name, std::string text, bool extra) {
    shown_ = ClientScreen{std::move(name), std::move(text), extra};
}

bool Client::submit(const Fields& fields) {
    if (!shown_) return false;
    // The name is moved out before the reset destroys it. Closing before the handlers run means
    // that a screen shown by a handler stays open.
    const std::string name = std::move(shown_->name);
    shown_.reset();
    screen_input_.run_all(name, fields);
    return true;
}

ClientPlatform::ClientPlatform(Server& server)
    : server_(server), self_(std::make_shared<ClientPlatform*>(this)) {
    // key, type, default, min, max, help
    server.setting_table().declare("client", {
        {"adverts_available", SettingType::Bool, "true", 0, 0,
         "the client can show rewarded adverts now (the shop's cards are active)"},
    });
    std::weak_ptr<ClientPlatform*> self = self_;
    server.callbacks().register_on_joinplayer(
        [self](const ObjectRef& player, std::optional<int64_t>) {
            if (auto p = self.lock(); p && *p) (*p)->join(player.get_player_name());
        });
    server.callbacks().register_on_leaveplayer([self](const ObjectRef& player, bool) {
        if (auto p = self.lock(); p && *p) (*p)->leave(player.get_player_name());
    });
}

// A handler that has already locked the pointer sees null here instead of a platform being
// destroyed.
ClientPlatform::~ClientPlatform() { *self_ = nullptr; }

Client* ClientPlatform::client(std::string_view player) const {
    auto it = clients_.find(player);
    return it == clients_.end() ? nullptr : it->second.get();
}

void ClientPlatform::add_request(const std::string& player, int pack) {
    if (client(player)) pending_.push_back({player, pack});
}

bool ClientPlatform::report_advert_watched(std::string_view player, int pack) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Request& r) {
        return r.player == player && r.pack == pack;
    });
    Client* c = client(player);
    ObjectRef p = server_.objects().find_player(std::string(player));
    if (it == pending_.end() || !c || !p.is_valid()) return false;
    // Erased before any handler runs: a handler that requests another advert may grow the list and
    // invalidate the iterator, and a second report inside a handler finds this request used up.
    pending_.erase(it);
    c->run_advert_finished(true);
    server_.callbacks().run_shop_action(pack, p);
    return true;
}

void ClientPlatform::join(const std::string& player) {
    auto made = std::make_unique<Client>(*this, player);
    Client& c = *made;
    // Stored before the start functions run, so they can already find this client through the
    // platform.
    clients_[player] = std::move(made);
    for (const ClientStart& start : client_start_) start(c);
}

void ClientPlatform::leave(const std::string& player) {
    std::erase_if(pending_, [&](const Request& r) { return r.player == player; });
    clients_.erase(player);
}

}  // namespace tessera::client
