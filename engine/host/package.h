#pragma once
// A package of the game: a class that is its table. It takes the Game it lives in, registers
// its content in load() and keeps its per-world state as members.
#include <string>

namespace tessera {

class Game;
class Server;

class Package {
public:
    explicit Package(Game& game) : game_(game) {}
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    virtual ~Package() = default;

    // Registers the package's content; a thrown exception stops the load.
    virtual void load() = 0;
    // Runs once every package has loaded.
    virtual void on_mods_loaded() {}

    Game& game() const { return game_; }
    Server& server() const;

private:
    Game& game_;
};

}  // namespace tessera
