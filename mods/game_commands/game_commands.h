#pragma once
// The game's own chat commands: "killme", which kills the caller (with damage off, sends them
// where the respawn handlers put them).
#include <string>
#include <utility>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::game_commands {

class GameCommands : public Package {
public:
    explicit GameCommands(Game& game) : Package(game) {}
    void load() override;

    // (success, text for the caller)
    std::pair<bool, std::string> killme(const std::string& name);

    Translator S{"game_commands"};
};

}  // namespace tessera::game_commands
