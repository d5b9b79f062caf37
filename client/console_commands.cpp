/*
 * Turns the console's shop, shopclick and advert commands into calls on the client platform and
 * prints what the client shows or requests. Each row binds a plain function to the platform, and
 * each function goes through client_of to check the player.
 */
#include "client/console_commands.h"

#include <string>

#include "client/client.h"
#include "engine/objects/object_ref.h"
#include "engine/ui/screen.h"

namespace tessera::client {

namespace {

using console::Run;

Client& client_of(ClientPlatform& platform, Run& r) {
    r.online(r.arg(0));
    Client* c = platform.client(r.arg(0));
    // The code relies on fail not returning, since c is dereferenced right after it.
    if (!c) Run::fail("player " + std::string(r.arg(0)) + " has no client");
    return *c;
}

void shop(ClientPlatform& platform, Run& r) {
    Client& c = client_of(platform, r);
    c.run_shop_screen_request();
    const std::string name(r.arg(0));
    const ClientScreen* s = c.shown();
    if (!s) {
        r.print("screen " + name + " shows nothing");
        return;
    }
    r.print("screen " + name + " shows " + Console::percent_encode(s->name));
    for (const std::string& l : screen_element_lines(s->text)) r.print("screen   " + l);
    r.print("screen " + name + " flag extra=" + (s->extra ? "true" : "false"));
}

void shopclick(ClientPlatform& platform, Run& r) {
    Client& c = client_of(platform, r);
    const std::string field(r.arg(1));
    // Submitting only appends requests, so those from this index on belong to this press: with 2
    // pending before and 3 after, only index 2 is printed.
    const size_t before = platform.pending().size();
    // A plain close sends "quit" as the screens of the server do.
    if (!c.submit(Fields{{field, field == "quit" ? "true" : ""}})) return r.done(false);
    const auto& pending = platform.pending();
    for (size_t i = before; i < pending.size(); ++i)
        r.print("shop " + pending[i].player + " requests " + std::to_string(pending[i].pack));
}

void advert(ClientPlatform& platform, Run& r) {
    const int pack = static_cast<int>(console::parse_whole(r.arg(1), "pack", 0, 7));
    // Called for its checks alone: a player without a client fails the command, while a missing
    // request is reported through done(false).
    client_of(platform, r);
    r.done(platform.report_advert_watched(r.arg(0), pack));
}

using Handler = void (*)(ClientPlatform&, Run&);

console::CommandRow row(ClientPlatform* platform, const char* usage, const char* summary,
                        Handler fn) {
    console::CommandRow out{usage, summary, {}};
    // Without a platform run stays empty, and the row carries only its usage and summary.
    if (platform) out.run = [platform, fn](Run& r) { fn(*platform, r); };
    return out;
}

}  // namespace

std::vector<console::CommandSection> console_commands(ClientPlatform* platform) {
    return {{"Client",
             {
                 row(platform, "shop NAME",
                     "opens the shop on NAME's client and prints the screen it shows", shop),
                 row(platform, "shopclick NAME FIELD",
                     "presses FIELD on the screen NAME's client shows (quit: closes it); prints "
                     "the adverts it asked",
                     shopclick),
                 row(platform, "advert NAME N",
                     "the advert network reports that NAME watched the advert of pack N (0..7)",
                     advert),
             }}};
}

}  // namespace tessera::client
