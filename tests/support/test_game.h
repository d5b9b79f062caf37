#pragma once
// TestGame: a fresh server with the packages a test asks for (or all), a small flat world or a
// generated one, a fixed seed, a clock that only moves when the test steps it, and readers for
// what a player saw.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class Server;
class Game;
struct Event;

struct TestGameOptions {
    // Package names to load, in the game's load order; empty loads none unless all_packages.
    std::vector<std::string> packages;
    bool all_packages = false;
    // "flat" (the default), "singlenode" or another generator kind.
    std::string mg_name = "flat";
    int64_t seed = 42;
    // Periodic actions and timers see every loaded section, not only those near players.
    bool all_sections_active = true;
    // A world folder to open (the world stays in memory when empty).
    std::optional<std::filesystem::path> world_dir;
    // Extra settings, applied before the packages load.
    std::vector<std::pair<std::string, std::string>> settings;
};

class TestGame {
public:
    explicit TestGame(TestGameOptions options = {});
    ~TestGame();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    Server& server() { return *server_; }
    Game& game() { return *game_; }

    // Registers a few plain block kinds for tests that load no package: "test:stone",
    // "test:dirt", "test:grass" (crumbly), "test:sand" (falling), "test:water" (liquid),
    // "test:torch" (light 13), with the mapgen_* aliases pointing at them.
    void register_fixture_nodes();
    // Emerges the area so its sections exist.
    void emerge(Pos minp, Pos maxp);
    // Fills the box with a block kind through the world's raw writer (no callbacks).
    void fill(Pos minp, Pos maxp, const std::string& name);

    ObjectRef join(const std::string& name);
    void leave(const std::string& name);
    ObjectRef player(const std::string& name);

    // Steps the server `count` times by `seconds`.
    void step(double seconds, int count = 1);

    // What a player saw (events to everyone included), as event lines of one kind.
    std::vector<std::string> seen(const std::string& player, const std::string& kind) const;
    std::vector<std::string> chat_lines(const std::string& player) const;
    std::vector<std::string> log_lines() const;
    bool logged(const std::string& text_part) const;

private:
    std::unique_ptr<Server> server_;
    std::unique_ptr<Game> game_;
};

}  // namespace tessera
