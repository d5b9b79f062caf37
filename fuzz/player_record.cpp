// The keys packages keep in a player record (hunger, home, armour, guide, wielded-item display),
// as a hand-edited record may hold them: the input is their values, separated by NUL bytes, in
// the order of KEYS. A join, a few steps, "/home" and a leave run without a fault, the player
// stays within the map and what the packages store reads back as they wrote it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/ui/chat.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/game_server.h"
#include "mods/PLAYER/plated/plated/plated.h"

using namespace tessera;

namespace {

const char* const KEYS[] = {"tzo_hunger:hunger",  "tzo_hunger:saturation", "tzo_hunger:exhaustion",
                            "sethome:home",       "plated_inventory",      "inv_items",
                            "known_recipes",      "show_wielded_item",     "player_physics_locked"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::GameServer& g = fuzz::game_server();
    Server& s = *g.server;
    Players& players = s.players();
    static const bool joined_once = [&] {
        players.join("p");
        players.leave("p");
        return true;
    }();
    (void)joined_once;

    std::string_view rest = fuzz::text_of(data, size);
    for (const char* key : KEYS) {
        const size_t cut = rest.find('\0');
        players.set_record("p", key, std::string(rest.substr(0, cut)));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    ObjectRef p = players.join("p");
    fuzz::check(p.is_valid(), "the player joins");
    p.set_pos({0, 0, 0});
    players.grant("p", "home");
    for (int i = 0; i < 3; ++i) s.step(0.05);
    s.chat().execute("p", "/home");
    s.step(0.05);
    fuzz::check(p.get_pos() && p.get_pos()->within_map_limit(), "the player stays within the map");
    const std::string armour = players.get_record("p", plated::Plated::RECORD_KEY);
    if (!armour.empty())
        fuzz::check(plated::Plated::deserialize_inventory_list(armour).has_value() ||
                        !players.get_record("p", plated::Plated::UNREAD_KEY).empty(),
                    "the stored armour reads, or what did not read is kept aside");
    players.leave("p");
    players.set_record("p", plated::Plated::UNREAD_KEY, "");
    return 0;
}
