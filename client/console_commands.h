#pragma once
// The console's commands of the client half: opening the shop on a player's client, using its
// screen, and the advert network's report that an advert was watched.
#include <vector>

#include "engine/server/console.h"

namespace tessera::client {

class ClientPlatform;

// With a platform, the rows are bound to it; without, they describe the commands (for --help).
std::vector<console::CommandSection> console_commands(ClientPlatform* platform = nullptr);

}  // namespace tessera::client
