#pragma once
// The shop on the client: the shop screen with its eight pack cards, and its input, which asks
// the platform for the advert of the pack pressed. It grants nothing itself; the server grants
// once the platform reports the advert watched.
#include <array>
#include <string>
#include <string_view>

#include "engine/ui/screens.h"

namespace tessera::client {

class Client;
class ClientPlatform;

inline constexpr std::string_view SHOP_SCREEN = "builtin:shop";

// Card field name of each pack, in pack order.
inline constexpr std::array<std::string_view, 8> SHOP_CARDS = {
    "btn_starterpack", "btn_hunterpack",    "btn_warriorpack", "btn_bonearmor",
    "btn_builderpack", "btn_furniturepack", "btn_consolepack", "btn_pcpack",
};

// The shop screen, every card active or every card inactive (then all submit "btn_no").
std::string shop_screen(bool adverts_available);
// The pack of the first card field present, in pack order; -1 without one.
int pressed_pack(const Fields& fields);

// Registers the shop's handlers on the client.
void start_shop(Client& client);
// Every client the platform makes from now on runs the shop.
void install_shop(ClientPlatform& platform);

}  // namespace tessera::client
