// The configuration: the world's "armor.conf" read as data, the settings, the material switches.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "tests/support/test_game.h"

namespace tessera::plated {
namespace {

namespace fs = std::filesystem;
using Conf = std::vector<std::pair<std::string, std::string>>;

struct Loaded {
    Loaded(Conf settings, const std::string& conf_file = "") {
        dir = fs::temp_directory_path() /
              ("plated_conf_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!conf_file.empty()) std::ofstream(dir / "armor.conf") << conf_file;
        g = std::make_unique<TestGame>(
            TestGameOptions{.packages = {"player_api", "default", "plated"},
                            .mg_name = "singlenode",
                            .world_dir = dir,
                            .settings = std::move(settings)});
    }
    ~Loaded() {
        g.reset();
        fs::remove_all(dir);
    }
    Plated& armor() { return g->game().get<Plated>(); }
    bool logged(const std::string& s) {
        for (const std::string& l : g->server().log().captured_text())
            if (l.find(s) != std::string::npos) return true;
        return g->logged(s);
    }
    static inline int serial = 0;
    fs::path dir;
    std::unique_ptr<TestGame> g;
};

TEST(ArmourConfig, TheWorldFileIsReadAsDataAndBadLinesAreSkipped) {
    Loaded l({}, R"(-- older settings
ARMOR_INIT_DELAY = 5 -- seconds
ARMOR_DROP = false
ARMOR_SET_ELEMENTS = "head torso"
ARMOR_LEVEL_MULTIPLIER = os.exit(1)
ARMOR_HEAL_MULTIPLIER = "two"
armor_set_multiplier = 3
ARMOR_NO_SUCH_KEY = 4
ARMOR_MATERIALS = {
  steel = "default:steel_ingot", -- the only metal
  wood = "group:wood--planks",
}
ARMOR_FIRE_NODES = {{"default:lava_source", 5, 8}}
just some words
)");
    const Config& c = l.armor().config;
    EXPECT_EQ(c.init_delay, 5);
    EXPECT_FALSE(c.drop);
    EXPECT_EQ(c.set_elements, (std::vector<std::string>{"head", "torso"}));
    EXPECT_EQ(c.level_multiplier, 1);
    EXPECT_EQ(c.heal_multiplier, 1);
    EXPECT_DOUBLE_EQ(c.set_multiplier, 1.1);
    EXPECT_EQ(l.armor().materials.size(), 2u);
    EXPECT_EQ(l.armor().materials["wood"], "group:wood--planks");
    ASSERT_EQ(l.armor().fire_nodes.size(), 1u);
    EXPECT_EQ(l.armor().fire_nodes[0].protection, 5);
    const std::string file = (l.dir / "armor.conf").string();
    for (int line : {5, 6, 7, 14})
        EXPECT_TRUE(l.logged(file + ":" + std::to_string(line) + ":")) << line;
    EXPECT_FALSE(l.logged(file + ":8:"));  // an unknown key is ignored
    const Registry& reg = l.g->server().registry();
    EXPECT_NE(reg.find_item("plated:helmet_steel"), nullptr);
    EXPECT_EQ(reg.find_item("plated:helmet_bronze"), nullptr);
    EXPECT_EQ(reg.find_item("plated:helmet_leather"), nullptr);  // the table replaced them all
}

TEST(ArmourConfig, SettingsOverrideByTheTypeOfTheKey) {
    Loaded l({{"armor_init_delay", "soon"},
              {"armor_init_times", "3"},
              {"armor_punch_damage", "false"},
              {"armor_set_elements", "head"},
              {"armor_material_diamond", "false"},
              {"armor_material_leather", "false"}},
             "ARMOR_INIT_DELAY = 4\n");
    const Config& c = l.armor().config;
    EXPECT_EQ(c.init_delay, 4);  // a number that does not parse keeps the value
    EXPECT_EQ(c.init_times, 3);
    EXPECT_FALSE(c.punch_damage);
    EXPECT_EQ(c.set_elements, std::vector<std::string>{"head"});
    const Registry& reg = l.g->server().registry();
    EXPECT_EQ(reg.find_item("plated:boots_diamond"), nullptr);
    EXPECT_NE(reg.find_item("plated:boots_leather"), nullptr);
    EXPECT_NE(reg.find_item("plated:boots_admin"), nullptr);
    EXPECT_TRUE(l.g->server().crafting().get_all_craft_recipes("plated:helmet_diamond").empty());
    EXPECT_FALSE(l.g->server().crafting().get_all_craft_recipes("plated:helmet_gold").empty());
}

TEST(ArmourConfig, TheGameHasSevenMaterialsAndItsCatalogueHoldsTogether) {
    Loaded l({});
    Plated& armor = l.armor();
    EXPECT_EQ(armor.materials.size(), 7u);
    EXPECT_FALSE(armor.materials.count("mithril"));
    EXPECT_FALSE(armor.materials.count("crystal"));
    const Registry& reg = l.g->server().registry();
    for (const auto& [name, piece] : armor.pieces) {
        const ItemDef* item = reg.find_item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->type, ItemType::Tool) << name;
        EXPECT_TRUE(armor.get_element(name).has_value()) << name;
        EXPECT_EQ(item->inventory_image, "plated_inv_" + name.substr(7) + ".png");
        const bool admin = name.ends_with("_admin");
        EXPECT_EQ(l.g->server().crafting().get_all_craft_recipes(name).empty(), admin) << name;
    }
    EXPECT_EQ(armor.pieces.size(), 32u);
    EXPECT_EQ(reg.resolve("adminboots"), "plated:boots_admin");
    EXPECT_EQ(reg.find_item("plated:chestplate_steel")->description, "Steel Chestplate");
    // The fuels among them.
    EXPECT_EQ(l.g->burn("plated:boots_bone"), 13);
    EXPECT_EQ(l.g->burn("plated:chestplate_bone"), 16);
    EXPECT_EQ(l.g->burn("plated:helmet_leather"), 6);
    EXPECT_EQ(l.g->burn("plated:helmet_steel"), 0);
}

}  // namespace
}  // namespace tessera::plated
