#pragma once
// A small game for the guide's tests: the guide with a few test items and recipes, built the
// way the game builds it once every package has loaded.
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/HUD/guide/recipedex.h"
#include "tests/support/test_game.h"

namespace tessera::recipedex {

inline TestGameOptions guide_options(
    bool with_default, std::vector<std::pair<std::string, std::string>> settings = {}) {
    TestGameOptions o;
    o.packages = {"pockui", "recipedex"};
    if (with_default) o.packages.push_back("default");
    o.mg_name = "singlenode";
    o.settings = std::move(settings);
    return o;
}

inline ItemDef item(const std::string& name, const std::string& description, Groups groups = {}) {
    ItemDef d;
    d.name = name;
    d.description = description;
    d.groups = std::move(groups);
    return d;
}

// The guide loaded alone: test kinds and recipes are added, then `build()` runs the build pass
// (the one at load found nothing to list).
class GuideFixture {
public:
    explicit GuideFixture(bool progressive_mode)
        : GuideFixture(std::vector<std::pair<std::string, std::string>>{
              {"recipedex_progressive_mode", progressive_mode ? "true" : "false"}}) {}
    explicit GuideFixture(std::vector<std::pair<std::string, std::string>> settings = {})
        : g(guide_options(false, std::move(settings))),
          dex(g.game().get<Recipedex>()),
          craft(g.server().crafting()) {}

    void define(const std::string& name, const std::string& description, Groups groups = {}) {
        g.define_item(item(name, description, std::move(groups)));
    }
    void build() { dex.on_mods_loaded(); }

    // The standard set: a log, planks of two kinds (group wood), a stick, a hidden item.
    void define_wood_set() {
        define("test:log", "Log", {{"tree", 1}});
        define("test:plank", "Plank", {{"wood", 1}});
        define("test:plank2", "Dark plank", {{"wood", 1}});
        define("test:stick", "Stick");
        define("test:hidden", "Hidden", {{"not_in_craft_guide", 1}});
        PackageScope scope(g.server().registry());
        craft.register_shapeless("test:plank 4", {"test:log"});
        craft.register_shaped("test:stick 4", {{"group:wood"}, {"group:wood"}});
        craft.register_fuel("test:log", 30);
        craft.register_shapeless("test:hidden", {"test:stick"});
    }

    TestGame g;
    Recipedex& dex;
    Crafting& craft;
};

}  // namespace tessera::recipedex
