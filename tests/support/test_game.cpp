/*
 * Builds a whole game in process for one test and gives the test short ways to drive it and read
 * it back. The constructor makes the server, gives it its settings, opens a world if asked, loads
 * the chosen packages and then attaches the clients; each stage works on what the ones before it
 * left. After that the helpers share that one server: kinds go into its registry, cells into its
 * world, and results come from its crafting system, event record and captured log. An oversized
 * grid or an unknown block kind is reported as a gtest failure, not an exception.
 */
#include "tests/support/test_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "client/client.h"
#include "client/shop.h"
#include "engine/content/craft.h"
#include "engine/content/drops.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/object_table.h"
#include "engine/server/console.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "game/packages.h"

namespace tessera {

// The old package name is copied before the body replaces it, so scopes can nest and each puts
// back what it found. The registry is held by reference and must outlive the scope.
PackageScope::PackageScope(Registry& registry, std::string package)
    : registry_(registry), before_(registry.current_package()) {
    registry_.set_current_package(std::move(package));
}

PackageScope::~PackageScope() { registry_.set_current_package(before_); }

TestGame::TestGame(TestGameOptions options) {
    ServerOptions so;
    // logged() and log_lines() read the captured text, so capture has to be on from the server's
    // start.
    so.capture_log = true;
    server_ = std::make_unique<Server>(so);
    Settings& s = server_->settings();
    s.set("mg_name", options.mg_name);
    s.set("fixed_map_seed", std::to_string(options.seed));
    s.set("fixed_wall_clock", std::to_string(options.wall_clock));
    // Set after the named options, so an entry here with the key "mg_name" or "fixed_map_seed" has
    // the last word. Nothing takes effect as a group until apply_settings below.
    for (const auto& [k, v] : options.settings) s.set(k, v);
    server_->apply_settings();
    if (options.all_sections_active) server_->set_all_sections_active(true);

    game_ = std::make_unique<Game>(*server_, game_mods_dir());
    std::vector<PackageEntry> all = game_packages();
    // The packages named and, through their entries, everything they require.
    std::set<std::string> wanted(options.packages.begin(), options.packages.end());
    // One backward pass is enough because the list is in load order, with a package after those it
    // depends on. With a, b needing a, and c needing b, asking for c adds b, and reaching b then
    // adds a. A forward pass would have gone by a before it was wanted.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (options.all_packages || wanted.count(it->name))
            wanted.insert(it->depends.begin(), it->depends.end());
    std::vector<PackageEntry> order;
    // Filtering the full list, rather than walking the wanted set, keeps the game's load order;
    // the set is sorted by name. The chosen entries are moved out, so the full list is not to be
    // read after this loop.
    for (auto& e : all)
        if (options.all_packages || wanted.count(e.name)) order.push_back(std::move(e));
    // As the server program does: the world's own settings are read before the packages load.
    if (options.world_dir) {
        std::string err;
        if (!server_->open_world(*options.world_dir, &err))
            throw std::runtime_error("TestGame: cannot open world: " + err);
    }
    game_->load(order);
    clients_ = std::make_unique<client::ClientPlatform>(*server_);
    client::install_shop(*clients_);
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them. Members go in reverse order of declaration: console, its stream,
// clients, game, and the server last, since the others were built on it.
TestGame::~TestGame() = default;

void TestGame::register_fixture_nodes() {
    Registry& reg = server_->registry();
    {
        // This scope ends with the inner block, so the aliases further down are registered under
        // whichever package was current when the method was called.
        PackageScope scope(reg);
        auto block = [&](const char* name, Groups groups) {
            NodeDef d;
            d.name = name;
            d.description = name;
            d.groups = std::move(groups);
            return d;
        };
        reg.register_node(block("test:stone", {{"cracky", 3}}));
        reg.register_node(block("test:dirt", {{"crumbly", 3}, {"soil", 1}}));
        reg.register_node(block("test:grass", {{"crumbly", 3}, {"soil", 1}}));
        reg.register_node(block("test:sand", {{"crumbly", 3}, {"falling_node", 1}}));
        NodeDef water = block("test:water", {{"water", 3}});
        water.drawtype = "liquid";
        water.walkable = false;
        water.pointable = false;
        water.diggable = false;
        water.buildable_to = true;
        water.liquidtype = LiquidType::Source;
        // Source and flowing kinds name each other as a pair. The flowing kind is copied from this
        // one and keeps both names, so they need setting only here, before the copy.
        water.liquid_alternative_source = "test:water";
        water.liquid_alternative_flowing = "test:water_flowing";
        water.drowning = 1;
        reg.register_node(water);
        NodeDef flowing = water;
        flowing.name = "test:water_flowing";
        flowing.drawtype = "flowingliquid";
        flowing.liquidtype = LiquidType::Flowing;
        flowing.paramtype2 = "flowingliquid";
        reg.register_node(flowing);
        NodeDef torch = block("test:torch", {{"dig_immediate", 3}, {"attached_node", 1}});
        torch.drawtype = "torchlike";
        torch.walkable = false;
        torch.sunlight_propagates = true;
        torch.paramtype = "light";
        torch.paramtype2 = "wallmounted";
        torch.light_source = 13;
        reg.register_node(torch);
    }
    reg.register_alias("mapgen_stone", "test:stone");
    reg.register_alias("mapgen_dirt", "test:dirt");
    reg.register_alias("mapgen_dirt_with_grass", "test:grass");
    reg.register_alias("mapgen_water_source", "test:water");
}

void TestGame::define_lamps() {
    for (int level = 1; level <= 14; ++level) {
        NodeDef lamp;
        lamp.name = "test:lamp_" + std::to_string(level);
        lamp.light_source = level;
        define_node(std::move(lamp));
    }
}

const NodeDef& TestGame::define_node(NodeDef def) {
    // The scope lasts until the registry has returned its reference, then the earlier package is
    // current again. The definition handed back is the registry's, not the moved-from argument.
    PackageScope scope(server_->registry());
    return server_->registry().register_node(std::move(def));
}

const ItemDef& TestGame::define_item(ItemDef def) {
    PackageScope scope(server_->registry());
    return server_->registry().register_craftitem(std::move(def));
}

const ItemDef& TestGame::define_tool(ItemDef def) {
    PackageScope scope(server_->registry());
    return server_->registry().register_tool(std::move(def));
}

void TestGame::seed_random(uint64_t seed) { server_->seed_random(seed); }

void TestGame::emerge(Pos minp, Pos maxp) { server_->emerge_area(minp, maxp); }

// Both corners are included and may come in any order, as each axis is sorted on its own: from x =
// 2 to x = 0 writes three cells. The cells get a light byte of 0, so a test that depends on light
// must set it separately.
void TestGame::fill(Pos minp, Pos maxp, const std::string& name) {
    World& w = server_->world();
    const ContentId id = server_->registry().id_of(name);
    for (int z = std::min(minp.z, maxp.z); z <= std::max(minp.z, maxp.z); ++z)
        for (int y = std::min(minp.y, maxp.y); y <= std::max(minp.y, maxp.y); ++y)
            for (int x = std::min(minp.x, maxp.x); x <= std::max(minp.x, maxp.x); ++x)
                w.set_raw_create({x, y, z}, MapNode{id, 0, 0});
}

Arena TestGame::arena(const std::string& floor, int radius, const std::string& player) {
    // Room enough above the floor for a player and what a test builds in front of them.
    constexpr int HEADROOM = 4;
    const Pos floor_min{-radius, -1, -radius}, floor_max{radius, -1, radius};
    // One cell of air is added on the sides and below. With radius 2 the box runs from (-3, -2,
    // -3) to (3, 4, 3), which is 7 x 7 x 7 cells.
    const Pos lo = floor_min - Pos{1, 1, 1}, hi = floor_max + Pos{1, HEADROOM + 1, 1};
    World& w = server_->world();
    const MapNode lit_air{CONTENT_AIR, make_light_byte(LIGHT_SUN, 0), 0};
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) w.set_raw_create({x, y, z}, lit_air);
    // The floor goes in after the air, which covers the floor's cells too and would otherwise
    // erase it.
    fill(floor_min, floor_max, floor);
    server_->env().set_time_of_day(0.5);
    ObjectRef p = join(player);
    // Cells are centred on whole coordinates, so the top face of the floor at y = -1 lies at y =
    // -0.5, where the feet belong.
    p.set_pos(Vec3{0, -0.5, 0});
    return Arena{p, floor_min, floor_max};
}

ObjectRef TestGame::join(const std::string& name, const std::string& language) {
    return server_->players().join(name, language);
}
void TestGame::leave(const std::string& name) { server_->players().leave(name); }
ObjectRef TestGame::player(const std::string& name) {
    return server_->objects().find_player(name);
}

Console& TestGame::console() {
    if (!console_) {
        // The stream comes first because the console is given a reference to it. Later calls reuse
        // both, so whatever the console remembers carries over from one run to the next.
        console_out_ = std::make_unique<std::ostringstream>();
        console_ = std::make_unique<Console>(*server_, *console_out_,
                                             game_console_commands(*game_, clients_.get()));
    }
    return *console_;
}

std::vector<std::string> TestGame::run_console(std::initializer_list<std::string_view> lines) {
    // This must precede any use of the stream, which does not exist until the console is made.
    // Clearing the stream then drops the output of earlier runs.
    Console& c = console();
    console_out_->str("");
    for (std::string_view line : lines) c.execute(line);
    std::vector<std::string> out;
    std::istringstream printed(console_out_->str());
    for (std::string l; std::getline(printed, l);) out.push_back(l);
    return out;
}

std::vector<std::string> TestGame::run_console(std::string_view script) {
    std::vector<std::string> out;
    for (size_t start = 0; start <= script.size();) {
        // The last line has no line feed, so a failed search is clamped to the script's end. For
        // "a\nb" the pieces are [0, 1) and [2, 3), and start = 4 ends the loop. An empty script
        // still runs one empty line, as does a trailing line feed.
        const size_t end = std::min(script.find('\n', start), script.size());
        // The braces select the list overload; a bare string_view would call this same method
        // again without end. That overload clears the stream each time, so the output is gathered
        // line by line.
        for (std::string& l : run_console({script.substr(start, end - start)}))
            out.push_back(std::move(l));
        start = end + 1;
    }
    return out;
}

CraftResult TestGame::craft(const std::vector<std::vector<std::string>>& rows) {
    std::vector<ItemStack> grid(9);
    // ADD_FAILURE only records the failure and carries on, so the return is what keeps an
    // oversized grid from being indexed past its nine cells.
    if (rows.size() > 3) {
        ADD_FAILURE() << rows.size() << " rows do not fit a 3 x 3 grid";
        return {};
    }
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() > 3) {
            ADD_FAILURE() << "row " << y << " of " << rows[y].size() << " cells is wider than 3";
            return {};
        }
        // Cells are stored row by row, so row 1, column 2 lands at index 5. Cells not given stay
        // empty stacks.
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (!rows[y][x].empty()) grid[y * 3 + x] = ItemStack(rows[y][x]);
    }
    return server_->crafting().get_craft_result(CraftMethod::Normal, 3, grid);
}

CraftResult TestGame::cook(const std::string& item) {
    return server_->crafting().get_craft_result(CraftMethod::Cooking, 1, {ItemStack(item)});
}

CraftResult TestGame::fuel(const std::string& item) {
    return server_->crafting().get_craft_result(CraftMethod::Fuel, 1, {ItemStack(item)});
}

double TestGame::burn(const std::string& item) {
    return fuel(item).time;
}

std::vector<ItemStack> TestGame::drops(const std::string& name, RandomGenerator& rng) {
    const NodeDef* def = server_->registry().find_node(name);
    if (!def) {
        ADD_FAILURE() << "no block kind " << name;
        return {};
    }
    return get_node_drops(*def, Node{name}, "", rng);
}

std::vector<ItemStack> TestGame::drops(const std::string& name) {
    // These draws come from the server's shared generator, so the result depends on the seed and
    // on what was drawn from it before.
    return drops(name, server_->random());
}

void TestGame::step(double seconds, int count) {
    for (int i = 0; i < count; ++i) server_->step(seconds);
}

std::vector<std::string> TestGame::seen(const std::string& player, const std::string& kind) const {
    std::vector<std::string> out;
    for (const Event& e : server_->events().seen_by(player, kind)) out.push_back(e.line());
    return out;
}

std::vector<std::string> TestGame::chat_lines(const std::string& player) const {
    std::vector<std::string> out;
    for (const Event& e : server_->events().seen_by(player, "chat")) out.push_back(e.text);
    return out;
}

std::vector<std::string> TestGame::log_lines() const { return server_->log().captured_text(); }

// Matches a piece of text anywhere within a single captured line; text running over two lines is
// not found.
bool TestGame::logged(const std::string& part) const {
    for (const auto& l : server_->log().captured_text())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace tessera
