#pragma once
// TestGame: a fresh server with the packages a test asks for (or all), a small flat world or a
// generated one, test kinds defined inside a package scope, a console script run against it, a
// fixed seed, a clock that only moves when the test steps it, and readers for what a player saw.
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera {

namespace client {
class ClientPlatform;
}
class Server;
class Game;
class Console;
class Registry;
class RandomGenerator;
class ItemStack;
struct CraftResult;
struct Event;
struct NodeDef;
struct ItemDef;

struct TestGameOptions {
    // Package names to load, with the packages they require (their entries' `depends`, not
    // what they only follow), in the game's load order; empty loads none unless all_packages.
    std::vector<std::string> packages;
    bool all_packages = false;
    // "flat" (the default), "singlenode" or another generator kind.
    std::string mg_name = "flat";
    int64_t seed = 42;
    // The wall clock's start (calendar seconds); it then moves only with the steps.
    int64_t wall_clock = 1700000000;
    // Periodic actions and timers see every loaded section, not only those near players.
    bool all_sections_active = true;
    // A world folder to open (the world stays in memory when empty).
    std::optional<std::filesystem::path> world_dir;
    // Extra settings, applied before the packages load.
    std::vector<std::pair<std::string, std::string>> settings;
};

// While alive, what is registered counts as registered by `package`, as a package's own load
// would; the scope found before comes back at the end.
class PackageScope {
public:
    explicit PackageScope(Registry& registry, std::string package = "test");
    ~PackageScope();
    PackageScope(const PackageScope&) = delete;
    PackageScope& operator=(const PackageScope&) = delete;

private:
    Registry& registry_;
    std::string before_;
};

// A floor a few cells wide with a joined player standing on it; see TestGame::arena.
struct Arena {
    ObjectRef player;
    Pos floor_min, floor_max;
};

class TestGame {
public:
    explicit TestGame(TestGameOptions options = {});
    ~TestGame();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    Server& server() { return *server_; }
    Game& game() { return *game_; }
    // The players' in-process clients (made as they join), running the shop.
    client::ClientPlatform& clients() { return *clients_; }

    // Registers a few plain block kinds for tests that load no package: "test:stone",
    // "test:dirt", "test:grass" (crumbly), "test:sand" (falling), "test:water" (liquid),
    // "test:torch" (light 13), with the mapgen_* aliases pointing at them.
    void register_fixture_nodes();
    // Registers "test:lamp_1" to "test:lamp_14", each giving off the light of its number, so a
    // test can set the light at a cell to any level by placing one beside it.
    void define_lamps();
    // Each registers one kind inside the "test" package scope.
    const NodeDef& define_node(NodeDef def);
    const ItemDef& define_item(ItemDef def);
    const ItemDef& define_tool(ItemDef def);

    // Emerges the area so its sections exist.
    void emerge(Pos minp, Pos maxp);
    // A floor of `floor` blocks from (-radius, -1, -radius) to (radius, -1, radius) with air
    // around and above it, the time at noon and the air lit as in daylight, and `player` joined
    // standing on the floor's middle. Its sections are made directly rather than generated, so
    // a test that needs a few cells pays for those alone.
    Arena arena(const std::string& floor, int radius = 2, const std::string& player = "p");
    // Fills the box with a block kind through the world's raw writer (no callbacks).
    void fill(Pos minp, Pos maxp, const std::string& name);

    // The player's client reports `language` ("" : none), as a console player's does.
    ObjectRef join(const std::string& name, const std::string& language = "en");
    void leave(const std::string& name);
    ObjectRef player(const std::string& name);

    // Runs console lines (a script is split at line feeds) through the game's one console,
    // made on first use, and returns what they printed, one entry a line.
    std::vector<std::string> run_console(std::string_view script);
    std::vector<std::string> run_console(std::initializer_list<std::string_view> lines);
    Console& console();

    // What the crafting system answers a player's grid and a furnace, and what a dig leaves.
    // A normal craft of a 3 x 3 grid filled from the top left with rows of item names ("" is an
    // empty cell); more than three rows or columns fails the test and crafts nothing.
    CraftResult craft(const std::vector<std::vector<std::string>>& rows);
    // Cooking one `item`: the output and its cooking seconds.
    CraftResult cook(const std::string& item);
    // Burning one `item` as fuel: its seconds and what it leaves.
    CraftResult fuel(const std::string& item);
    // The seconds of that (0 when it is no fuel).
    double burn(const std::string& item);
    // What a block of kind `name` leaves when dug by hand, drawn from `rng` (without one, from
    // the server's generator); an unknown kind fails the test and leaves nothing.
    std::vector<ItemStack> drops(const std::string& name, RandomGenerator& rng);
    std::vector<ItemStack> drops(const std::string& name);

    // Reseeds the server's general random source (24301 unless a test says otherwise).
    void seed_random(uint64_t seed);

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
    std::unique_ptr<client::ClientPlatform> clients_;
    // Declared after the server: the console's log sink goes before the server does.
    std::unique_ptr<std::ostringstream> console_out_;
    std::unique_ptr<Console> console_;
};

}  // namespace tessera
