#include "tests/support/test_game.h"

#include <algorithm>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "game/packages.h"

namespace tessera {

TestGame::TestGame(TestGameOptions options) {
    ServerOptions so;
    so.capture_log = true;
    server_ = std::make_unique<Server>(so);
    Settings& s = server_->settings();
    s.set("mg_name", options.mg_name);
    s.set("fixed_map_seed", std::to_string(options.seed));
    for (const auto& [k, v] : options.settings) s.set(k, v);
    server_->apply_settings();
    if (options.all_sections_active) server_->set_all_sections_active(true);

    game_ = std::make_unique<Game>(*server_, TESSERA_MODS_DIR);
    std::vector<PackageEntry> order;
    for (auto& e : game_packages()) {
        if (options.all_packages ||
            std::find(options.packages.begin(), options.packages.end(), e.name) !=
                options.packages.end())
            order.push_back(std::move(e));
    }
    // As the server program does: the world's own settings are read before the packages load.
    if (options.world_dir) {
        std::string err;
        if (!server_->open_world(*options.world_dir, &err))
            throw std::runtime_error("TestGame: cannot open world: " + err);
    }
    game_->load(order);
}

TestGame::~TestGame() = default;

void TestGame::register_fixture_nodes() {
    Registry& reg = server_->registry();
    const std::string before = reg.current_package();
    reg.set_current_package("test");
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
    reg.set_current_package(before);
    reg.register_alias("mapgen_stone", "test:stone");
    reg.register_alias("mapgen_dirt", "test:dirt");
    reg.register_alias("mapgen_dirt_with_grass", "test:grass");
    reg.register_alias("mapgen_water_source", "test:water");
}

void TestGame::emerge(Pos minp, Pos maxp) { server_->emerge_area(minp, maxp); }

void TestGame::fill(Pos minp, Pos maxp, const std::string& name) {
    World& w = server_->world();
    const ContentId id = server_->registry().id_of(name);
    for (int z = std::min(minp.z, maxp.z); z <= std::max(minp.z, maxp.z); ++z)
        for (int y = std::min(minp.y, maxp.y); y <= std::max(minp.y, maxp.y); ++y)
            for (int x = std::min(minp.x, maxp.x); x <= std::max(minp.x, maxp.x); ++x)
                w.set_raw_create({x, y, z}, MapNode{id, 0, 0});
}

ObjectRef TestGame::join(const std::string& name) { return server_->players().join(name); }
void TestGame::leave(const std::string& name) { server_->players().leave(name); }
ObjectRef TestGame::player(const std::string& name) {
    return server_->objects().find_player(name);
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

bool TestGame::logged(const std::string& part) const {
    for (const auto& l : server_->log().captured_text())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace tessera
