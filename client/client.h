#pragma once
// The client platform: one in-process client for each joined player, made when the player
// joins and dropped when the player leaves.
//
// A client has its own event lists (the shop request, the input of a screen it showed, the
// end of an advert), one shown screen, and the advert requests it made. The platform stands in
// for the advert network: a report that player P watched the advert of pack N is accepted only
// while P's client has a request for pack N pending; it consumes that request, tells P's client
// that the advert finished, then runs the server's shop-action list N with P. Nothing a client
// sends reaches the server's lists: that report is the only road to a grant.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handler_list.h"
#include "engine/ui/screens.h"

namespace tessera {
class Server;
}

namespace tessera::client {

class ClientPlatform;

struct ClientScreen {
    std::string name;
    std::string text;
    bool extra = false;  // the platform's extra display flag, recorded as shown
};

class Client {
public:
    using ShopScreenRequest = std::function<void()>;
    using ScreenInput = std::function<void(const std::string& screen_name, const Fields& fields)>;
    using AdvertFinished = std::function<void(bool success)>;

    Client(ClientPlatform& platform, std::string player);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& player() const { return player_; }

    // Each list runs in registration order.
    void register_on_shop_screen_request(ShopScreenRequest fn) { shop_request_.add(std::move(fn)); }
    void register_on_screen_input(ScreenInput fn) { screen_input_.add(std::move(fn)); }
    void register_on_advert_finished(AdvertFinished fn) { advert_finished_.add(std::move(fn)); }
    void run_shop_screen_request() { shop_request_.run_all(); }
    void run_advert_finished(bool success) { advert_finished_.run_all(success); }

    // The client setting `adverts_available`, read at each call.
    bool adverts_available() const;
    // Asks the platform to play the advert of pack N (0..7); another number asks nothing.
    void advert_request(int pack);

    // Showing replaces the shown screen; closing forgets it.
    void show_screen(std::string name, std::string text, bool extra);
    void close_screen() { shown_.reset(); }
    const ClientScreen* shown() const { return shown_ ? &*shown_ : nullptr; }
    // The player used the shown screen: it closes (every control of a client screen does) and
    // the input handlers get its name and `fields`. False, with nothing run, when no screen is
    // shown.
    bool submit(const Fields& fields);

private:
    ClientPlatform& platform_;
    std::string player_;
    std::optional<ClientScreen> shown_;
    HandlerList<ShopScreenRequest> shop_request_;
    HandlerList<ScreenInput> screen_input_;
    HandlerList<AdvertFinished> advert_finished_;
};

class ClientPlatform {
public:
    // What a new client runs first: the client's scripts register their handlers.
    using ClientStart = std::function<void(Client&)>;

    // Declares the "client" settings and follows the server's joins and leaves. The platform
    // must be made before the first player joins; it may go before the server.
    explicit ClientPlatform(Server& server);
    ~ClientPlatform();
    ClientPlatform(const ClientPlatform&) = delete;
    ClientPlatform& operator=(const ClientPlatform&) = delete;

    Server& server() const { return server_; }
    // Runs on every client made from now on, in registration order.
    void register_on_client_start(ClientStart fn) { client_start_.push_back(std::move(fn)); }

    // Null when the player has not joined.
    Client* client(std::string_view player) const;

    struct Request {
        std::string player;
        int pack;
    };
    // Requests waiting for their report, in the order they were made.
    const std::vector<Request>& pending() const { return pending_; }
    void add_request(const std::string& player, int pack);

    // "player watched the advert of pack N to the end": false, with nothing run, unless a
    // request of that player's client for that pack is pending.
    bool report_advert_watched(std::string_view player, int pack);

private:
    void join(const std::string& player);
    void leave(const std::string& player);

    Server& server_;
    std::map<std::string, std::unique_ptr<Client>, std::less<>> clients_;
    std::vector<ClientStart> client_start_;
    std::vector<Request> pending_;
    // The server's join and leave handlers outlive the platform; they reach it through this.
    std::shared_ptr<ClientPlatform*> self_;
};

}  // namespace tessera::client
